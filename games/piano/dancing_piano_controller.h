// The dance keyboard. While a finger that landed on a tile is down, the dancer dances, the
// second animation runs, the background moves (finger 0) and the music plays; a tile's effect
// object (its child 0) shows while a finger holds it. When the last finger lifts, the dancer
// rests, the second animation freezes and the music fades out over 2 s.
#pragma once

#include "platform/animation.h"
#include "platform/audio_source.h"
#include "platform/registry.h"

namespace bz {

class DancingPianoController : public Behaviour {
  BZ_BEHAVIOUR(DancingPianoController, Behaviour)
 public:
  Ref<Animator> anim;   // the dancer: integer "anim", 0 dancing, 1 at rest
  Ref<Animator> anim2;  // optional: runs while playing, frozen at rest
  ObjRef bgMove;        // optional: moved by its MoveTweenHelper_paino while finger 0 plays
  ObjRef soundeffect;   // the music's audio source
  AudioClip clip;       // the music
  ObjRef clickParticle;
  int val = 0;

  ObjRef currentTile, currentTile1;  // tile under finger 0 / 1
  bool isClicked1 = false, isClicked2 = false;
  static bool sound;  // the music is fading out

  void PlayParticles(Vec3 temp);

 protected:
  void update() override;

 private:
  AudioSource* music() const;
  void began(int finger, GameObject* hit, Vec3 at);
  void moved(int finger, GameObject* hit, Vec3 at);
  void ended(int finger);
  void dance();
};

}  // namespace bz
