// Room for the values of one large read, in 2 MiB pages where the system gives them.
//
// A DICOMDIR of 20,000 images makes some 40,000 values at once, each too long to be held inside
// its element. From the small heap, every 4 KiB page of them is touched for the first time one
// at a time, and on a virtual machine each such page fault costs tens of microseconds: most of
// the read. While a Scope is open on a thread, the values that thread makes and that would take
// a small-heap block take their bytes from the arena instead (bytes never handed out before,
// so they read as zero), and fall back to the small heap once it is full.
//
// A thread-local scope rather than a parameter: the values are made deep inside the element
// reader, which has no reason to know where their bytes come from.
//
// Each value in the arena holds it; the arena is unmapped when the last holder lets go. Room a
// value frees is not handed out again: an arena serves one read, whose values mostly live as
// long as one another (the file set's records).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/memory/LargeBuffer.h"

namespace ORN_dicom {

class TanValueArena {
 public:
  // An arena of at least that many bytes, held once by the caller; null when the system refuses
  // the memory.
  static TanValueArena* Make(std::size_t bytes);

  TanValueArena(const TanValueArena&) = delete;
  TanValueArena& operator=(const TanValueArena&) = delete;

  void Hold() { FHolders.fetch_add(1, std::memory_order_relaxed); }
  // Lets go of one hold; the last one frees the arena. Any thread may let go.
  void Release();

  // length zero bytes on an 8-byte boundary, or null when the arena has no room for them. Only
  // the thread of the scope takes from an arena.
  unsigned char* Take(uint32_t length);

  std::size_t Size() const { return FBytes.get_deleter().Bytes; }
  // Whether p points into the arena's room.
  bool Holds(const void* p) const;

  // The arena the values made on this thread take their bytes from while the scope is open (the
  // scope does not hold it); scopes nest, and the one before comes back when a scope closes.
  class Scope {
   public:
    explicit Scope(TanValueArena* arena);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    TanValueArena* FPrevious;
  };
  // The arena of the innermost open scope on this thread, or null.
  static TanValueArena* Current();

 private:
  explicit TanValueArena(platform::LargeBuffer<unsigned char> bytes) : FBytes(std::move(bytes)) {}
  ~TanValueArena() = default;

  platform::LargeBuffer<unsigned char> FBytes;
  std::size_t FUsed = 0;
  std::atomic<uint32_t> FHolders{1};
};

}  // namespace ORN_dicom
