#include "engine/core/routine_frame_pool.h"

#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace airlift {

namespace {

constexpr int kClasses = 7;  // 64, 128, ... 4096 bytes
static_assert(RoutineFramePool::kSmallestBlock << (kClasses - 1) == RoutineFramePool::kLargestBlock);

struct FreeBlock {
  FreeBlock* next;
};

// A free block is poisoned under AddressSanitizer, so that a routine frame used after it
// ended is still reported, as it would be without the pool.
void Poison(FreeBlock* block, size_t size) {
#if defined(__SANITIZE_ADDRESS__)
  ASAN_POISON_MEMORY_REGION(block, size);
#else
  (void)block;
  (void)size;
#endif
}
void Unpoison(FreeBlock* block, size_t size) {
#if defined(__SANITIZE_ADDRESS__)
  ASAN_UNPOISON_MEMORY_REGION(block, size);
#else
  (void)block;
  (void)size;
#endif
}

size_t BlockSize(int c) { return RoutineFramePool::kSmallestBlock << c; }

// Set once the thread's pool is gone (a frame may be freed later, by a static object's
// destructor): blocks then go straight back to the heap.
thread_local bool poolGone = false;

struct Pool {
  FreeBlock* heads[kClasses] = {};
  int counts[kClasses] = {};
  ~Pool() {
    poolGone = true;
    for (int c = 0; c < kClasses; ++c) {
      while (FreeBlock* block = heads[c]) {
        Unpoison(block, BlockSize(c));
        heads[c] = block->next;
        ::operator delete(block);
      }
    }
  }
};

// -1 for a frame larger than the largest class.
int ClassOf(size_t size) {
  size_t block = RoutineFramePool::kSmallestBlock;
  for (int c = 0; c < kClasses; ++c, block <<= 1) {
    if (size <= block) return c;
  }
  return -1;
}

Pool& ThisThread() {
  thread_local Pool pool;
  return pool;
}

}  // namespace

void* RoutineFramePool::Allocate(size_t size) {
  const int c = ClassOf(size);
  if (c < 0) return ::operator new(size);
  if (poolGone) return ::operator new(BlockSize(c));
  Pool& pool = ThisThread();
  if (FreeBlock* block = pool.heads[c]) {
    Unpoison(block, BlockSize(c));
    pool.heads[c] = block->next;
    --pool.counts[c];
    return block;
  }
  return ::operator new(BlockSize(c));
}

void RoutineFramePool::Release(void* block, size_t size) noexcept {
  const int c = ClassOf(size);
  if (c < 0 || poolGone) return ::operator delete(block);
  Pool& pool = ThisThread();
  auto* free = static_cast<FreeBlock*>(block);
  free->next = pool.heads[c];
  Poison(free, BlockSize(c));
  pool.heads[c] = free;
  ++pool.counts[c];
}

void RoutineFramePool::Reserve() {
  if (poolGone) return;
  Pool& pool = ThisThread();
  for (int c = 0; c < kClasses; ++c) {
    while (pool.counts[c] < kReservedPerClass) {
      auto* block = static_cast<FreeBlock*>(::operator new(BlockSize(c)));
      block->next = pool.heads[c];
      Poison(block, BlockSize(c));
      pool.heads[c] = block;
      ++pool.counts[c];
    }
  }
}

}  // namespace airlift
