// The addition gate: a sum of two number pictures; the grown-up taps the answer on one of the
// answer buttons (ClickParental sending CheckAnswer). A right answer opens the guarded object, a
// wrong one closes the gate; every opening asks a new question, so the right button moves.
#pragma once

#include <vector>

#include "platform/registry.h"
#include "platform/scheduler.h"
#include "platform/sprite.h"

namespace bz {

class AdditionParentalPanel : public Behaviour {
  BZ_BEHAVIOUR(AdditionParentalPanel, Behaviour)
 public:
  ObjRef lhs, rhs;                 // number pictures of the question (sprite renderers)
  ObjRef ans;                      // picture of the tapped answer
  ObjRef btns;                     // the answer buttons
  std::vector<Sprite> imges;       // entry k shows k + 1 (at least 6)
  std::vector<Sprite> ansImg;      // entry k shows the answer k + 1
  ObjRef activeObject;             // opened by a right answer (optional)
  ObjRef deActive;                 // closed at the end (optional: else the gate itself)
  std::vector<ObjRef> _AllValues;  // pulsed one after another after a tap
  ObjRef _panel2;                  // closed with the gate (optional)

  int answer = 0;
  static int rightAnswers;  // in this run (the monkey runs read it)

  void CheckAnswer(int val);
  void DeativeObj(GameObject* o);

 protected:
  void onEnable() override;

 private:
  Task result(bool right);
  void close();
  bool answering_ = false;
  std::vector<Vec3> baseScales_;
};

// An answer button (needs a BoxCollider2D): a tap sends SendMessageToTraget with IntParameter to
// TragetObject. No press scale, no sound; IntParameter -1 sends nothing.
class ClickParental : public Behaviour {
  BZ_BEHAVIOUR(ClickParental, Behaviour)
 public:
  ObjRef TragetObject;
  std::string SendMessageToTraget;
  int IntParameter = -1;

 protected:
  void update() override;
};

}  // namespace bz
