#pragma once

#include <cstddef>

namespace airlift {

// Where the frames of timed routines live: blocks kept in free lists by size class (powers of
// two up to kLargestBlock bytes) and reused, so that starting a routine during play allocates
// nothing once the classes hold enough blocks. Reserve fills them before play; a frame larger
// than the largest class comes from the heap as usual, and a class that runs dry takes a new
// block from it (kept afterwards). One
// pool per thread, static by design: a coroutine frame is allocated before any object that
// could own the pool exists.
class RoutineFramePool {
 public:
  static constexpr size_t kSmallestBlock = 64;  // bytes
  static constexpr size_t kLargestBlock = 4096;
  // Blocks Reserve keeps in each class: more routines of one size than are ever alive at once.
  static constexpr int kReservedPerClass = 16;

  static void* Allocate(size_t size);
  static void Release(void* block, size_t size) noexcept;
  // Fills every class up to kReservedPerClass free blocks.
  static void Reserve();
};

}  // namespace airlift
