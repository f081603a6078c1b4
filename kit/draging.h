// The puzzle piece: it follows one finger, lifted `moveAway` above where it was grabbed, and when
// the finger lifts it either stays with the target that took it or flies back to where it was
// picked up; a drop that a target refused first shows the wrong-drop effect (sound, angry and sad
// faces, a shake on the wrong place).
//
// The piece never decides whether a drop is right. A target reacts when the held piece enters
// its trigger area (the piece needs a BoxCollider2D and a Rigidbody2D, kinematic or dynamic with
// gravity 0, for that) and either
//   takes it:  disables this Draging and normally the piece's box collider, sets check = false,
//              and then moves the piece itself; or
//   refuses:   writes its own world position into wrongPos and sets wrongCheck = true; the piece
//              runs the wrong-drop effect when the finger lifts, wherever it is by then.
// take() and refuse() below do just that. For a new turn a game makes the piece takeable again.
//
// Timing: a wrong drop takes 1.3 s from the release until the piece can be grabbed again, a plain
// release 0.3 s (its collider is off meanwhile, so a returning piece touches nothing).
#pragma once

#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/scheduler.h"
#include "platform/sprite.h"

namespace bz {

class Collider2D;

class Draging : public Behaviour {
  BZ_BEHAVIOUR(Draging, Behaviour)
 public:
  Vec3 Initial_posoition;              // rest position, recorded at each press (local with islocal)
  Vec2 offset;                         // piece minus finger at the press, moveAway added to y
  float moveAway = 0;                  // lift while held, world units
  bool check = false;                  // held and following the finger
  ObjRef clickOff;                     // deactivated on press, activated on release
  ObjRef clickOff1;                    // deactivated on press for good
  ObjRef clickOn;                      // activated on press, deactivated on release
  std::vector<Sprite> spriteToChange;  // none, or [at rest, held]
  bool changeSorting = false;
  int sortingLayer = 0;  // the sorting order while held
  std::string msg;       // the match label; "small" / "big" also pick the face that turns sad
  bool wrongCheck = false;
  Vec3 wrongPos;                   // world position of the target that refused the piece
  float floatjumpVal = 1;          // jump height of the flight back after a plain release
  bool notwrongShowAtpos = false;  // shake where released instead of on the refusing target
  ObjRef wrongExp;                 // activated on each wrong drop
  int initlsort = 0;               // sorting order saved at the press
  ObjRef indicateObj;              // highlight that grows and brightens while held
  bool islocal = false;            // rest position and flight back in local coordinates
  bool isExp = false;              // a wrong drop also turns the first face sad

  // The target's side: take() makes the piece no longer takeable nor held; refuse() marks the
  // drop as wrong at the target standing at `at` (world).
  void take();
  void refuse(Vec3 at);

 protected:
  void awake() override;
  void update() override;

 private:
  void press(Vec2 finger);
  void release();
  Task WrongEffect();
  void flyBack(float height);
};

// The Draging of a piece in the child's hand (enabled and held) that `other` belongs to, or null:
// a piece at rest or on its way back is left alone.
Draging* heldPiece(Collider2D& other);

// Whether a piece can be taken by a finger: its Draging and its box collider on or off.
void setPieceTakeable(GameObject* piece, bool on);

}  // namespace bz
