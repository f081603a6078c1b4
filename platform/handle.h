// Generation-checked handles.
//
// Every object and behaviour gets a slot in a process-wide table when it is registered.
// A handle is (slot index, generation); freeing a slot bumps its generation, so a handle
// kept past its target's life (in a static field, a tween, a sequence, a list) looks the
// slot up, sees another generation and reads as unset. Index 0 is never used: a
// default-constructed handle is null. The tables are process-wide on purpose: static
// fields outlive scenes and even engines in tests, and stale handles must stay stale.
#pragma once

#include <cstdint>
#include <vector>

namespace bz {

struct Id {
  uint32_t index = 0;
  uint32_t gen = 0;
  constexpr explicit operator bool() const { return index != 0; }
  constexpr bool operator==(const Id&) const = default;
  constexpr uint64_t key() const { return (uint64_t(gen) << 32) | index; }
};

template <class T>
class SlotTable {
 public:
  SlotTable() { slots_.push_back({nullptr, 1}); }

  Id add(T* ptr) {
    uint32_t index;
    if (!free_.empty()) {
      index = free_.back();
      free_.pop_back();
    } else {
      index = uint32_t(slots_.size());
      slots_.push_back({nullptr, 1});
    }
    slots_[index].ptr = ptr;
    return {index, slots_[index].gen};
  }

  void remove(Id id) {
    if (!valid(id)) return;
    slots_[id.index].ptr = nullptr;
    ++slots_[id.index].gen;
    free_.push_back(id.index);
  }

  T* get(Id id) const { return valid(id) ? slots_[id.index].ptr : nullptr; }

  size_t liveCount() const { return slots_.size() - 1 - free_.size(); }

 private:
  bool valid(Id id) const {
    return id.index != 0 && id.index < slots_.size() && slots_[id.index].gen == id.gen && slots_[id.index].ptr;
  }
  struct Slot {
    T* ptr;
    uint32_t gen;
  };
  std::vector<Slot> slots_;
  std::vector<uint32_t> free_;
};

}  // namespace bz
