#include "platform/memory/PrivateHeap.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_set>

#include "platform/core/LastError.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define VISTREL_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define VISTREL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define VISTREL_POISON(p, n) ((void)(p), (void)(n))
#define VISTREL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif
#include "platform/memory/MemoryFaultState.h"

namespace platform {

namespace {

// Small blocks (the values of data elements, records, list nodes) live in slabs of one block
// size each: a slab is a 16 KiB block of the C allocator aligned to its size, so the slab of a
// block is its address rounded down. A slab keeps a bit per block that is handed out, which
// lets a heap tell its own live blocks from anything else. Larger blocks come from the C
// allocator one by one and are kept in a set.
constexpr std::size_t kSlabSize = 16384;
constexpr std::size_t kGrain = 16;
constexpr std::size_t kLargestSmall = 1024;
constexpr std::size_t kClassCount = 32;
constexpr std::size_t kMaxBlocks = kSlabSize / kGrain;

// Size classes: 16-byte steps to 256, 32-byte steps to 512, 64-byte steps to 1024.
std::size_t ClassOf(std::size_t size) {
  if (size <= 256) return (size + 15) / 16 - 1;       // 0..15
  if (size <= 512) return 16 + (size - 257) / 32;     // 16..23
  return 24 + (size - 513) / 64;                      // 24..31
}

std::size_t ClassSize(std::size_t cls) {
  if (cls < 16) return (cls + 1) * 16;
  if (cls < 24) return 256 + (cls - 15) * 32;
  return 512 + (cls - 23) * 64;
}

struct Slab {
  Slab* prev = nullptr;  // in the heap's list of slabs with free blocks of this class
  Slab* next = nullptr;
  void* freeList = nullptr;  // freed blocks, each holding the next one's address
  unsigned char* first = nullptr;
  uint32_t blockSize = 0;
  uint32_t capacity = 0;
  uint32_t used = 0;
  uint32_t bumped = 0;  // blocks handed out from the untouched end so far
  uint32_t cls = 0;
  bool listed = false;
  uint64_t live[kMaxBlocks / 64] = {};
};

constexpr std::size_t kFirstOffset = (sizeof(Slab) + kGrain - 1) / kGrain * kGrain;

Slab* SlabOf(const void* block) {
  return reinterpret_cast<Slab*>(reinterpret_cast<std::uintptr_t>(block) & ~(kSlabSize - 1));
}

}  // namespace

struct PrivateHeap {
  std::mutex lock;
  std::unordered_set<Slab*> slabs;
  Slab* open[kClassCount] = {};  // per class, the slabs that have a free block
  std::unordered_set<void*> large;

  void Link(Slab* s) {
    s->prev = nullptr;
    s->next = open[s->cls];
    if (s->next != nullptr) s->next->prev = s;
    open[s->cls] = s;
    s->listed = true;
  }
  void Unlink(Slab* s) {
    if (s->prev != nullptr) s->prev->next = s->next;
    else open[s->cls] = s->next;
    if (s->next != nullptr) s->next->prev = s->prev;
    s->prev = s->next = nullptr;
    s->listed = false;
  }

  Slab* NewSlab(std::size_t cls) {
    void* memory = std::aligned_alloc(kSlabSize, kSlabSize);
    if (memory == nullptr) return nullptr;
    auto* s = new (memory) Slab();
    s->cls = static_cast<uint32_t>(cls);
    s->blockSize = static_cast<uint32_t>(ClassSize(cls));
    s->first = static_cast<unsigned char*>(memory) + kFirstOffset;
    s->capacity = static_cast<uint32_t>((kSlabSize - kFirstOffset) / s->blockSize);
    // Under AddressSanitizer only the bytes asked for are reachable, as with the C allocator.
    VISTREL_POISON(s->first, kSlabSize - kFirstOffset);
    try {
      slabs.insert(s);
    } catch (...) {
      std::free(memory);
      return nullptr;
    }
    Link(s);
    return s;
  }

  void* TakeSmall(std::size_t size) {
    const std::size_t cls = ClassOf(size);
    Slab* s = open[cls];
    if (s == nullptr && (s = NewSlab(cls)) == nullptr) return nullptr;
    void* block;
    if (s->freeList != nullptr) {
      block = s->freeList;
      VISTREL_UNPOISON(block, sizeof(void*));
      s->freeList = *static_cast<void**>(block);
    } else {
      block = s->first + static_cast<std::size_t>(s->bumped++) * s->blockSize;
    }
    const std::size_t index = (static_cast<unsigned char*>(block) - s->first) / s->blockSize;
    s->live[index / 64] |= uint64_t{1} << (index % 64);
    if (++s->used == s->capacity) Unlink(s);
    VISTREL_UNPOISON(block, s->blockSize);
    std::memset(block, 0, s->blockSize);
    VISTREL_POISON(static_cast<unsigned char*>(block) + size, s->blockSize - size);
    return block;
  }

  // The slab and index of a live small block of this heap, or null.
  Slab* FindSmall(const void* block, std::size_t* index) const {
    Slab* s = SlabOf(block);
    if (slabs.count(s) == 0) return nullptr;
    const auto* p = static_cast<const unsigned char*>(block);
    if (p < s->first) return nullptr;
    const std::size_t offset = static_cast<std::size_t>(p - s->first);
    if (offset % s->blockSize != 0 || offset / s->blockSize >= s->bumped) return nullptr;
    *index = offset / s->blockSize;
    if ((s->live[*index / 64] & (uint64_t{1} << (*index % 64))) == 0) return nullptr;
    return s;
  }

  void FreeSmall(Slab* s, void* block, std::size_t index) {
    s->live[index / 64] &= ~(uint64_t{1} << (index % 64));
    VISTREL_UNPOISON(block, sizeof(void*));
    *static_cast<void**>(block) = s->freeList;
    s->freeList = block;
    VISTREL_POISON(block, s->blockSize);
    --s->used;
    if (!s->listed) Link(s);
    // An empty slab goes back unless it is the only one with room for its class, so that a
    // block taken and freed in turn does not make and free a slab each time.
    if (s->used == 0 && (open[s->cls] != s || s->next != nullptr)) {
      Unlink(s);
      slabs.erase(s);
      VISTREL_UNPOISON(s->first, kSlabSize - kFirstOffset);
      s->~Slab();
      std::free(s);
    }
  }

  ~PrivateHeap() {
    for (Slab* s : slabs) {
      VISTREL_UNPOISON(s->first, kSlabSize - kFirstOffset);
      s->~Slab();
      std::free(s);
    }
    for (void* block : large) std::free(block);
  }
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
  delete heap;
  faults::liveHeaps.fetch_sub(1);
  return true;
}

void* HeapAlloc(PrivateHeap* heap, std::size_t size) {
  if (heap == nullptr || faults::heapAlloc) return nullptr;
  if (size == 0) size = 1;
  if (size <= kLargestSmall) {
    std::lock_guard<std::mutex> guard(heap->lock);
    return heap->TakeSmall(size);
  }
  void* block = std::calloc(1, size);
  if (block == nullptr) return nullptr;
  try {
    std::lock_guard<std::mutex> guard(heap->lock);
    heap->large.insert(block);
  } catch (...) {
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
    std::size_t index = 0;
    if (Slab* s = heap->FindSmall(block, &index)) {
      heap->FreeSmall(s, block, index);
      return true;
    }
    if (heap->large.erase(block) == 0) {
      SetLastError(err::InvalidParameter);
      return false;
    }
  }
  std::free(block);
  return true;
}

bool HeapValidate(PrivateHeap* heap, const void* block) {
  if (heap == nullptr) return false;
  std::lock_guard<std::mutex> guard(heap->lock);
  if (block == nullptr) return true;  // the whole heap: always consistent here
  std::size_t index = 0;
  return heap->FindSmall(block, &index) != nullptr || heap->large.count(const_cast<void*>(block)) != 0;
}

std::size_t HeapCompact(PrivateHeap* heap) {
  if (heap == nullptr) SetLastError(err::InvalidHandle);
  return 0;
}

}  // namespace platform
