// The set of live blocks of a private heap: addresses in one open-addressed table (8 bytes a
// slot, at most half full), so that tracking a block costs no allocation of its own. A node-based
// set paid a 32-byte node and a bucket for each block, some 2 MB for the 50,000 values of a
// file set's records. The table shrinks again when most of its blocks are gone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

class BlockSet {
 public:
  // False when the table cannot grow (no memory); the set is then unchanged.
  bool Insert(const void* block);
  // False when the block is not in the set.
  bool Erase(const void* block);
  bool Contains(const void* block) const;
  std::size_t Size() const { return size_; }
  template <class F>
  void ForEach(F f) const {
    for (uintptr_t slot : slots_)
      if (slot > kTombstone) f(reinterpret_cast<void*>(slot));
  }

 private:
  static constexpr uintptr_t kEmpty = 0, kTombstone = 1;  // never a block's address
  static constexpr std::size_t kMinimumSlots = 16;

  std::size_t Home(uintptr_t key) const;
  // The slot holding key, or the number of slots when none does.
  std::size_t Find(uintptr_t key) const;
  // Rebuilds the table with that many slots (a power of two), dropping the tombstones.
  bool Rebuild(std::size_t slots);

  std::vector<uintptr_t> slots_;
  std::size_t size_ = 0;
  std::size_t tombstones_ = 0;
};

}  // namespace platform
