/*
 * Hands out fixed-size blocks cut from large chunks, with a free list for each pair of kind and
 * size class. An allocation takes the lowest freed block of its class or else cuts the next one
 * from the current chunk; a release works out the same class from the size and puts the block
 * back. One mutex guards the shared state, and sizes above kPoolLargest bypass it for the heap.
 * Under AddressSanitizer, released blocks first wait in a queue.
 */
#include "platform/pool.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <mutex>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define BZ_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BZ_POOL_ASAN 1
#endif
#endif
#ifdef BZ_POOL_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace bz {
namespace {

constexpr std::size_t kPoolGrain = 16;
constexpr std::size_t kPoolChunkBytes = 64 * 1024;
constexpr std::size_t kPoolChunkAlign = 64;
#ifdef BZ_POOL_ASAN
// Under AddressSanitizer a freed block stays poisoned for a while before it is reused, so a
// use after free still reads poisoned memory, as with the heap.
constexpr std::size_t kPoolQuarantine = 4096;
#endif

struct PoolClass {
  std::vector<char*> free;  // a min-heap by address
  char* next = nullptr;
  char* end = nullptr;
#ifdef BZ_POOL_ASAN
  std::deque<char*> quarantine;
#endif
};

struct Pools {
  std::mutex mutex;
  PoolClass classes[size_t(PoolKind::Count)][kPoolLargest / kPoolGrain];
  std::vector<void*> chunks;  // reachable for the leak checker; never freed
  std::size_t live = 0;
};

// Never destroyed: objects kept in statics may be freed after any static destructor ran.
Pools& pools() {
  static auto* p = new Pools;
  return *p;
}

// Sizes 1 to 16 give class 0, 17 gives 1 and 1024 gives 63, the last index. Size 0 counts as 1.
std::size_t poolClassOf(std::size_t size) { return (std::max<std::size_t>(size, 1) - 1) / kPoolGrain; }

void poolFreeBlock(PoolClass& c, char* block) {
  c.free.push_back(block);
  std::push_heap(c.free.begin(), c.free.end(), std::greater<>());
}

}  // namespace

void* poolAllocate(PoolKind kind, std::size_t size) {
  if (size > kPoolLargest) return ::operator new(size);
  std::size_t index = poolClassOf(size);
  std::size_t block = (index + 1) * kPoolGrain;
  Pools& p = pools();
  char* out;
  {
    std::lock_guard lock(p.mutex);
    PoolClass& c = p.classes[size_t(kind)][index];
    if (!c.free.empty()) {
      std::pop_heap(c.free.begin(), c.free.end(), std::greater<>());
      out = c.free.back();
      c.free.pop_back();
    } else {
      if (!c.next || std::size_t(c.end - c.next) < block) {
        // Rounds down to whole blocks, so a chunk is used up without a remainder: 48-byte blocks
        // give 65536 / 48 = 1365 blocks, or 65520 bytes.
        std::size_t bytes = std::max(kPoolChunkBytes, block * 16) / block * block;
        char* chunk = static_cast<char*>(::operator new(bytes, std::align_val_t(kPoolChunkAlign)));
        p.chunks.push_back(chunk);
#ifdef BZ_POOL_ASAN
        ASAN_POISON_MEMORY_REGION(chunk, bytes);
#endif
        c.next = chunk;
        c.end = chunk + bytes;
      }
      out = c.next;
      c.next += block;
    }
    ++p.live;
  }
#ifdef BZ_POOL_ASAN
  // Opens just the requested bytes: for 20 in a 32-byte block the last 12 stay poisoned, so
  // overruns show up.
  ASAN_UNPOISON_MEMORY_REGION(out, size);
#endif
  return out;
}

// Kind and size must match the allocation: they alone select the free list, as the block itself
// stores neither.
void poolRelease(PoolKind kind, void* ptr, std::size_t size) noexcept {
  if (!ptr) return;
  if (size > kPoolLargest) {
    ::operator delete(ptr);
    return;
  }
  char* block = static_cast<char*>(ptr);
  Pools& p = pools();
  std::lock_guard lock(p.mutex);
  PoolClass& c = p.classes[size_t(kind)][poolClassOf(size)];
  --p.live;
#ifdef BZ_POOL_ASAN
  ASAN_POISON_MEMORY_REGION(block, (poolClassOf(size) + 1) * kPoolGrain);
  c.quarantine.push_back(block);
  if (c.quarantine.size() <= kPoolQuarantine) return;
  block = c.quarantine.front();
  c.quarantine.pop_front();
#endif
  poolFreeBlock(c, block);
}

std::size_t poolLiveBlocks() {
  Pools& p = pools();
  std::lock_guard lock(p.mutex);
  return p.live;
}

}  // namespace bz
