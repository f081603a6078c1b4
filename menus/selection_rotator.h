// The page titles and voices of the selection screen's page view. The title of the selected
// page rises and its spoken name plays; dragging the pages plays a left or right swipe sound on
// this object's own audio source, once per swipe (and again when the finger turns back). The page view
// reports each newly settled page to the shared `instance` (TargetedPanel) and sends IsScolered while a
// finger drags it (scene data).
#pragma once

#include <vector>

#include "platform/animation.h"
#include "platform/audio_source.h"
#include "platform/page_view.h"
#include "platform/registry.h"

namespace bz {

class SelectionRotator : public Behaviour, public PageReceiver {
  BZ_BEHAVIOUR(SelectionRotator, Behaviour)
 public:
  ObjRef pos;                              // the page view's moving content
  std::vector<Ref<Animator>> textAnim;     // one title per page: "selectiontextup" / "selectiontext"
  std::vector<AudioClip> soundsSelection;  // one spoken name per page (English)
  // The spoken names in Arabic, used instead while "language" is not 1 (empty: always English).
  std::vector<AudioClip> soundsSelectionAr;
  Ref<AudioSource> src;   // plays the spoken names
  AudioClip left, right;  // swipe sounds

  // The page-title controller the page view reports to: the first live one.
  static Ref<SelectionRotator> instance;

  void TargetedPanel(int val, int lastval) override;
  void IsScolered();

 protected:
  void onEnable() override;

 private:
  void raise(int page, const char* state);
  void speak(int page);

  Vec3 posch;                             // local position of `pos` when last seen
  bool check = false;                     // armed by the first IsScolered
  double lastScroll_ = -1;                // engine time of the last IsScolered
  const AudioClip* lastSwipe_ = nullptr;  // the swipe sound played last
};

}  // namespace bz
