// The fields of a number value: up to 8 bytes of them (one UL, FL or FD, up to four US) are
// held in the store itself, more in one heap block that doubles as it grows. Most number
// elements hold one value, and a file set keeps tens of thousands of them in its records: a
// heap block each would cost more than the value. The interface is the part of std::vector
// the number sets use; reserve and push_back throw std::bad_alloc when memory is short.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <new>
#include <type_traits>

namespace ORN_dicom {

template <class Field>
class TanFieldStore {
  static_assert(std::is_trivially_copyable_v<Field> && std::is_trivially_destructible_v<Field> &&
                alignof(Field) == 1);

 public:
  static constexpr uint32_t kInlineCount = 8 / sizeof(Field);

  TanFieldStore() = default;
  TanFieldStore(const TanFieldStore& other) { *this = other; }
  TanFieldStore& operator=(const TanFieldStore& other) {
    if (this == &other) return *this;
    clear();
    reserve(other.FCount);
    for (uint32_t i = 0; i < other.FCount; ++i) new (Slot(i)) Field(other[i]);
    FCount = other.FCount;
    return *this;
  }
  ~TanFieldStore() {
    if (!IsInline()) std::free(FHeap);
  }

  uint32_t size() const { return FCount; }
  bool empty() const { return FCount == 0; }
  uint32_t capacity() const { return FCapacity; }

  Field& operator[](uint32_t i) { return *std::launder(reinterpret_cast<Field*>(Slot(i))); }
  const Field& operator[](uint32_t i) const { return *std::launder(reinterpret_cast<const Field*>(Slot(i))); }

  void reserve(uint32_t n) {
    if (n <= FCapacity) return;
    auto* block = static_cast<unsigned char*>(std::malloc(std::size_t{n} * sizeof(Field)));
    if (block == nullptr) throw std::bad_alloc();
    for (uint32_t i = 0; i < FCount; ++i) new (block + std::size_t{i} * sizeof(Field)) Field((*this)[i]);
    if (!IsInline()) std::free(FHeap);
    FHeap = block;
    FCapacity = n;
  }

  void push_back(const Field& f) {
    if (FCount == FCapacity) reserve(FCapacity < 0x80000000u ? FCapacity * 2 : 0xFFFFFFFFu);
    new (Slot(FCount)) Field(f);
    ++FCount;
  }

  // Forgets the values; the room stays, as with std::vector.
  void clear() { FCount = 0; }

 private:
  bool IsInline() const { return FCapacity <= kInlineCount; }
  unsigned char* Slot(uint32_t i) { return (IsInline() ? FInline : FHeap) + std::size_t{i} * sizeof(Field); }
  const unsigned char* Slot(uint32_t i) const {
    return (IsInline() ? FInline : FHeap) + std::size_t{i} * sizeof(Field);
  }

  union {
    unsigned char* FHeap;
    unsigned char FInline[8];
  };
  uint32_t FCount = 0;
  uint32_t FCapacity = kInlineCount;
};

}  // namespace ORN_dicom
