/*
 * Hands out zeroed blocks from the C allocator and records each address in its heap's set under
 * the heap's lock. Freeing and validating consult that set, so a pointer the heap does not hold is
 * turned down without being dereferenced, and destroying the heap walks the set to free what is
 * left.
 */
#include "platform/memory/PrivateHeap.h"

#include <cstdlib>
#include <mutex>
#include <new>

#include "platform/core/LastError.h"
#include "platform/memory/BlockSet.h"
#include "platform/memory/MemoryFaultState.h"

namespace platform {

// Blocks come from the C allocator; the heap keeps the set of its live blocks so that it can
// validate a block and free them all when destroyed.
struct PrivateHeap {
  std::mutex lock;
  BlockSet blocks;
};

PrivateHeap* HeapCreate() {
  if (faults::heapCreate) {
    SetLastError(err::NotEnoughMemory);
    return nullptr;
  }
  auto* heap = new (std::nothrow) PrivateHeap();
  if (heap == nullptr) {
    SetLastError(err::NotEnoughMemory);
    return nullptr;
  }
  faults::liveHeaps.fetch_add(1);
  return heap;
}

bool HeapDestroy(PrivateHeap* heap) {
  if (heap == nullptr) {
    SetLastError(err::InvalidHandle);
    return false;
  }
  // Walked without the lock, so no other thread may still be using the heap.
  heap->blocks.ForEach([](void* block) { std::free(block); });
  delete heap;
  faults::liveHeaps.fetch_sub(1);
  return true;
}

void* HeapAlloc(PrivateHeap* heap, std::size_t size) {
  if (heap == nullptr || faults::heapAlloc) return nullptr;
  // A request for 0 bytes still gets a block of its own, so null always means failure.
  void* block = std::calloc(1, size == 0 ? 1 : size);
  if (block == nullptr) return nullptr;
  bool tracked = false;
  {
    std::lock_guard<std::mutex> guard(heap->lock);
    tracked = heap->blocks.Insert(block);
  }
  if (!tracked) {
    std::free(block);
    return nullptr;
  }
  return block;
}

bool HeapFree(PrivateHeap* heap, void* block) {
  if (heap == nullptr || block == nullptr) {
    SetLastError(err::InvalidParameter);
    return false;
  }
  {
    std::lock_guard<std::mutex> guard(heap->lock);
    if (!heap->blocks.Erase(block)) {
      SetLastError(err::InvalidParameter);
      return false;
    }
  }
  // Freed only after its entry is gone: otherwise calloc could give another thread the same
  // address while the set still listed it.
  std::free(block);
  return true;
}

bool HeapValidate(PrivateHeap* heap, const void* block) {
  if (heap == nullptr) return false;
  std::lock_guard<std::mutex> guard(heap->lock);
  if (block == nullptr) return true;  // the whole heap: always consistent here
  return heap->blocks.Contains(block);
}

std::size_t HeapCompact(PrivateHeap* heap) {
  if (heap == nullptr) SetLastError(err::InvalidHandle);
  return 0;
}

}  // namespace platform
