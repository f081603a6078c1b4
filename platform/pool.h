// Block pools for scene objects and behaviours.
//
// The update loop walks every behaviour and its object each frame; with one heap allocation
// each, they lie scattered among strings and vectors. GameObject and Behaviour take their
// memory from here instead: blocks of one size class come from shared chunks, and a freed
// block is handed out again lowest address first, so the objects of a scene that is built
// in one go lie next to each other, in creation order, also after earlier scenes were freed.
//
// Each kind has its own chunks, so objects lie next to objects and behaviours next to
// behaviours. Blocks are rounded up to 16 bytes; 64-byte blocks (GameObject) are line-aligned.
// Blocks larger than kPoolLargest bytes come from the heap. Thread-safe: scenes are built on
// worker threads. Chunks are kept for the life of the process.
#pragma once

#include <cstddef>

namespace bz {

inline constexpr std::size_t kPoolLargest = 1024;

enum class PoolKind { Objects, ObjectParts, Behaviours, Count };

void* poolAllocate(PoolKind kind, std::size_t size);
void poolRelease(PoolKind kind, void* p, std::size_t size) noexcept;

// Blocks handed out and not released, of every size class (for tests).
std::size_t poolLiveBlocks();

}  // namespace bz
