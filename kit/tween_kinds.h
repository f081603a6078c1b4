// The easing and loop kinds that scene files give the tween behaviours, and how a loop kind
// becomes the loops of a tween. Scene files write a kind by its name or its number.
#pragma once

#include <string>
#include <vector>

#include "platform/easing.h"
#include "platform/registry.h"
#include "platform/tween.h"

// Names as in platform/easing.h, in number order (0 easeInQuad ... 32 punch).
template <>
struct bz::EnumNames<bz::Ease> {
  static const std::vector<std::string>& names() {
    static const std::vector<std::string> n = [] {
      std::vector<std::string> v;
      for (int i = 0; i < bz::kEaseCount; ++i) v.push_back(bz::easeName(bz::Ease(i)));
      return v;
    }();
    return n;
  }
};

namespace bz {

// 0 none: one pass; 1 loop: endless, each pass from the start; 2 pingPong: endless, there and
// back; 3 toAndFro: there and back once, then it stops where it began.
enum class LoopKind { none, loop, pingPong, toAndFro };

// Applies a loop kind to a tween that was just made.
inline TweenHandle& applyLoops(TweenHandle& t, LoopKind k) {
  switch (k) {
    case LoopKind::none:
      break;
    case LoopKind::loop:
      t.setLoops(-1, LoopType::Restart);
      break;
    case LoopKind::pingPong:
      t.setLoops(-1, LoopType::Yoyo);
      break;
    case LoopKind::toAndFro:
      t.setLoops(2, LoopType::Yoyo);
      break;
  }
  return t;
}

}  // namespace bz

BZ_ENUM_NAMES(bz::LoopKind, "none", "loop", "pingPong", "toAndFro")
