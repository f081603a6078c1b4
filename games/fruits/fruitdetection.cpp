/*
 * Runs a level as a loop between random spawns and rising bars, tied together by the list of kinds
 * still coming. The spawner coroutine wakes every spawnerSpeed seconds, draws an entry of tags and
 * either asks the pool for a copy or, once that kind's bar is full, drops the entry. Catches come
 * from outside the loop, through the trigger handler or a balloon's tap, and meet in FillBar,
 * which raises the bar but leaves tags alone, so a full kind leaves only at its next draw. When
 * tags is empty the loop schedules the end and stops.
 */
#include "games/fruits/fruitdetection.h"

#include <algorithm>

#include "games/fruits/pooling_furits.h"
#include "platform/audio_source.h"
#include "platform/log.h"
#include "platform/particles.h"
#include "platform/physics.h"
#include "platform/random.h"
#include "platform/sprite.h"

namespace bz {

Ref<Fruitdetection> Fruitdetection::Instance;

BZ_REGISTER(Fruitdetection) {
  c.field("toBefilled", &Fruitdetection::toBefilled);
  c.field("tags", &Fruitdetection::tags);
  c.field("position", &Fruitdetection::position);
  c.field("spawnerSpeed", &Fruitdetection::spawnerSpeed);
  c.field("audioSource", &Fruitdetection::audioSource);
  c.field("AnimEnd", &Fruitdetection::AnimEnd);
  c.field("spawnValue", &Fruitdetection::spawnValue);
  c.staticField("Instance", &Fruitdetection::Instance);
  c.op("PlaySound", &Fruitdetection::PlaySound);
  c.op("SelectionScreen", &Fruitdetection::SelectionScreen);
}

int Fruitdetection::barOf(const std::string& kind) {
  static const char* const kinds[] = {"apple", "lemon", "orange", "grapes", "pineapple"};
  for (int i = 0; i < 5; ++i)
    if (kind == kinds[i]) return i;
  return -1;
}

GameObject* Fruitdetection::bar(int index) const {
  return index >= 0 && size_t(index) < toBefilled.size() ? toBefilled[size_t(index)].get() : nullptr;
}

void Fruitdetection::awake() { Instance = this; }

void Fruitdetection::warnOnce(const std::string& what) {
  if (warned_.insert(what).second) log(obj().path() + ": Fruitdetection: " + what);
}

void Fruitdetection::start() { startSequence(spawner()); }

Task Fruitdetection::spawner() {
  for (;;) {
    co_await wait(spawnerSpeed);
    if (!tags.empty()) {
      spawnValue = rng().range(0, int(tags.size()));
      // A copy, not a reference into tags: the erase below shifts the strings while it still
      // compares them with this one.
      const std::string kind = tags[size_t(spawnValue)];
      const int index = barOf(kind);
      if (index < 0) {
        warnOnce("\"" + kind +
                 "\" in tags is not one of the five kinds; it spawns nothing and never stops coming");
      } else if (GameObject* b = bar(index)) {
        SpawnNewObject(b, kind, position, 0);
      } else {
        // Without its bar the kind could never fill up: it leaves, so the level still ends.
        warnOnce("no bar " + std::to_string(index) + " in toBefilled for \"" + kind +
                 "\"; the kind stops coming");
        std::erase(tags, kind);
      }
    }
    // Checked outside the draw, so a level that starts with no kinds also ends, after one wait.
    if (tags.empty()) {
      invoke("SelectionScreen", 0.5);
      co_return;
    }
  }
}

void Fruitdetection::SpawnNewObject(GameObject* obj, const std::string& tag, const std::vector<Vec3>& points,
                                    float quaternion) {
  if (!obj) return;
  if (obj->localPosition().y < kFullFrom) {
    PoolingFurits* pool = PoolingFurits::Instance.get();
    if (!pool || points.empty()) {
      warnOnce(pool ? "no spawn points in position; nothing spawns"
                    : "no PoolingFurits in the scene; nothing spawns");
      return;
    }
    pool->SpawnfromPool(tag, points[size_t(rng().range(0, int(points.size())))], quaternion);
  } else {
    // Takes out one entry only: a kind listed twice has to be drawn once more, with its bar full,
    // before it is gone.
    auto it = std::find(tags.begin(), tags.end(), tag);
    if (it != tags.end()) tags.erase(it);
  }
}

void Fruitdetection::FillBar(GameObject* detector, int index) {
  if (!detector) return;
  // Like a particle system's own play, the systems under it go too (a burst and its confetti).
  if (GameObject* fx = detector->child(0)) {
    std::vector<ParticleSystem*> systems;
    fx->getAllInChildren(systems);
    for (ParticleSystem* ps : systems) ps->play();
  }
  // A pooled copy stays hidden and without its collider until SpawnfromPool hands it out again and
  // turns both back on.
  if (auto* sr = detector->get<SpriteRenderer>()) {
    sr->setEnabled(false);
  } else if (GameObject* look = detector->child(1)) {
    look->setActive(false);
  }
  if (auto* col = detector->get<Collider2D>()) col->setEnabled(false);

  GameObject* b = bar(index);
  if (!b) {
    warnOnce("no bar " + std::to_string(index) + " in toBefilled to fill");
    return;
  }
  Vec3 p = b->localPosition();
  if (p.y < kFullFrom) {
    // From -1, five catches bring the bar to about -3e-8, which passes kFullFrom; a sixth, by a
    // copy still in flight, takes the other branch and shows the mark.
    p.y += kStep;
    b->setLocalPosition(p);
  } else if (GameObject* holder = b->parent()) {
    if (GameObject* mark = holder->child(1)) mark->setActive(true);
  }
}

void Fruitdetection::PlaySound() {
  if (AudioSource* src = audioSource.get()) src->play();
}

void Fruitdetection::SelectionScreen() {
  if (GameObject* end = AnimEnd.get()) {
    end->setActive(true);
  } else {
    warnOnce("AnimEnd is not set; the level has no end to show");
  }
}

void Fruitdetection::onTriggerEnter(Collider2D& other) {
  GameObject& o = other.obj();
  const int bar = barOf(o.tag());
  // Objects whose tag is not a kind pass through without a pop or a sound.
  if (bar < 0) return;
  FillBar(&o, bar);
  PlaySound();
}

}  // namespace bz
