// The fruit game's one controller, on the catcher (an object with a trigger area): it spawns the
// fruits from the pool, catches those that enter its area, raises the fill bar of each kind and
// shows the end once every kind has stopped coming. The balloon game uses it the same way, its
// balloons calling FillBar when tapped.
//
// Kinds and bars: "apple" 0, "lemon" 1, "orange" 2, "grapes" 3, "pineapple" 4. A bar is full once
// its local y has risen to 0; the second child of the bar's parent is its full mark.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/scheduler.h"

namespace bz {

class AudioSource;

class Fruitdetection : public Behaviour {
  BZ_BEHAVIOUR(Fruitdetection, Behaviour)
 public:
  std::vector<ObjRef> toBefilled;  // the five bars, in kind order
  std::vector<std::string> tags;   // the kinds that still come
  std::vector<Vec3> position;      // spawn points (local to the pool's object)
  float spawnerSpeed = 1;          // seconds between two spawns
  Ref<AudioSource> audioSource;    // the catch sound
  ObjRef AnimEnd;                  // shown at the end (the level clear)
  int spawnValue = 0;              // index into tags drawn last

  static Ref<Fruitdetection> Instance;

  // The bar of a kind, or -1 for a string that is not one of the five.
  static int barOf(const std::string& kind);
  // Bar `index` of toBefilled, or null when there is no such bar.
  GameObject* bar(int index) const;
  // A bar counts as full from this local y on. Steps of 0.2 added in single precision end a
  // hair below 0 (five from -1 reach -3e-8), so "0 or more" is read with a little slack.
  static constexpr float kFullFrom = -1e-3f;
  static constexpr float kStep = 0.2f;

  // Pops `detector` (its effect plays, it is hidden and can no longer be caught) and raises bar
  // `index` a step, or shows the bar's full mark when it is full already.
  void FillBar(GameObject* detector, int index);
  // Spawns a fruit of the kind at a random spawn point while its bar `obj` is not full, else
  // retires the kind.
  void SpawnNewObject(GameObject* obj, const std::string& tag, const std::vector<Vec3>& points,
                      float quaternion);
  void PlaySound();
  void SelectionScreen();

  void onTriggerEnter(Collider2D& other) override;

 protected:
  void awake() override;
  void start() override;

 private:
  Task spawner();
  void warnOnce(const std::string& what);  // scene mistakes: one line each, not one a spawn
  std::set<std::string> warned_;
};

}  // namespace bz
