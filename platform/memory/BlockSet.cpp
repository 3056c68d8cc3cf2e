#include "platform/memory/BlockSet.h"

#include <new>

namespace platform {

std::size_t BlockSet::Home(uintptr_t key) const {
  // Blocks are 16-byte aligned: the low bits say nothing. Fibonacci hashing spreads the rest.
  const uint64_t h = static_cast<uint64_t>(key >> 4) * 0x9E3779B97F4A7C15ull;
  return static_cast<std::size_t>(h >> 32) & (slots_.size() - 1);
}

std::size_t BlockSet::Find(uintptr_t key) const {
  if (slots_.empty()) return 0;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = Home(key);; i = (i + 1) & mask) {
    if (slots_[i] == key) return i;
    if (slots_[i] == kEmpty) return slots_.size();
  }
}

bool BlockSet::Rebuild(std::size_t slots) {
  std::vector<uintptr_t> old;
  try {
    old.assign(slots, kEmpty);
  } catch (const std::bad_alloc&) {
    return false;
  }
  old.swap(slots_);
  tombstones_ = 0;
  const std::size_t mask = slots_.size() - 1;
  for (uintptr_t key : old) {
    if (key <= kTombstone) continue;
    std::size_t i = Home(key);
    while (slots_[i] != kEmpty) i = (i + 1) & mask;
    slots_[i] = key;
  }
  return true;
}

bool BlockSet::Insert(const void* block) {
  const auto key = reinterpret_cast<uintptr_t>(block);
  // At most half of the slots in use, tombstones included: probes stay short.
  if ((size_ + tombstones_ + 1) * 2 > slots_.size()) {
    std::size_t slots = kMinimumSlots;
    while (slots < (size_ + 1) * 4) slots *= 2;
    if (!Rebuild(slots)) return false;
  }
  // The key goes into the first tombstone on its probe, once the probe shows it is absent.
  const std::size_t mask = slots_.size() - 1;
  std::size_t free = slots_.size();
  std::size_t i = Home(key);
  for (; slots_[i] != kEmpty; i = (i + 1) & mask) {
    if (slots_[i] == key) return true;
    if (slots_[i] == kTombstone && free == slots_.size()) free = i;
  }
  if (free != slots_.size()) {
    i = free;
    --tombstones_;
  }
  slots_[i] = key;
  ++size_;
  return true;
}

bool BlockSet::Erase(const void* block) {
  const std::size_t i = Find(reinterpret_cast<uintptr_t>(block));
  if (i >= slots_.size()) return false;
  slots_[i] = kTombstone;
  --size_;
  ++tombstones_;
  // A table mostly empty gives its memory back (a failed rebuild keeps the larger one).
  if (slots_.size() > kMinimumSlots && size_ * 8 < slots_.size()) {
    std::size_t slots = kMinimumSlots;
    while (slots < size_ * 4) slots *= 2;
    Rebuild(slots);
  }
  return true;
}

bool BlockSet::Contains(const void* block) const {
  return Find(reinterpret_cast<uintptr_t>(block)) < slots_.size();
}

}  // namespace platform
