// The sound effects of the app, by number: each value is the index of its clip in the
// sound service's `sounds` (content/sounds/<name>.ogg). Scene files name them as written.
#pragma once

#include <string>

#include "platform/registry.h"

namespace bz {

// clang-format off
enum class SoundName {
  wrongEffect, clickObject, collision, itemMovein, objScale,                 //  0
  itemmoveout, ketch, placesound, eating, cart,                              //  5
  train, horn, monkey, monkey2, bird1,                                       // 10
  bird2, cat1, cat2, treasurebox, move,                                      // 15
  move1, truck, click, babywrong1, babywrong2,                               // 20
  babywrong3, correct1, correct2, correct3, yay,                             // 25
  circusjmp, jmp, celbartion, windSound, handpump,                           // 30
  celebaration2, parrot, eatingcelebrate, dog, rabit,                        // 35
  wow1, wow2, rabit1x, pantring, girlmain,                                   // 40
  boymain, catmain, rabitmain, chestAppers, chestshake,                      // 45
};
// clang-format on

inline constexpr int kSoundNameCount = 50;

// "collision" for SoundName::collision; "#n" for a number outside the table.
std::string soundNameText(SoundName s);

}  // namespace bz

BZ_ENUM_NAMES(bz::SoundName, "wrongEffect", "clickObject", "collision", "itemMovein", "objScale",
              "itemmoveout", "ketch", "placesound", "eating", "cart", "train", "horn", "monkey", "monkey2",
              "bird1", "bird2", "cat1", "cat2", "treasurebox", "move", "move1", "truck", "click",
              "babywrong1", "babywrong2", "babywrong3", "correct1", "correct2", "correct3", "yay",
              "circusjmp", "jmp", "celbartion", "windSound", "handpump", "celebaration2", "parrot",
              "eatingcelebrate", "dog", "rabit", "wow1", "wow2", "rabit1x", "pantring", "girlmain", "boymain",
              "catmain", "rabitmain", "chestAppers", "chestshake")
