// Memory for one large array that is read across in long strides (a volume's voxels, read along
// its rows, columns and slices alike): mapped on its own, in 2 MiB pages where the system gives
// them, so that a read across thousands of rows does not wait on the translation of as many
// small pages. The pages are made when first written, on the thread that writes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {

// Unmaps what MapLargeBuffer mapped.
struct LargeBufferUnmap {
  std::size_t Bytes = 0;
  void operator()(void* p) const;
};

template <class T>
using LargeBuffer = std::unique_ptr<T[], LargeBufferUnmap>;

// `bytes` (rounded up to whole 2 MiB pages, reported in `mapped`) starting on a 2 MiB boundary,
// reading as zero. Null when the system refuses or the size does not fit in the address space.
void* MapLargeBuffer(std::size_t bytes, std::size_t& mapped);

template <class T>
LargeBuffer<T> AllocateLargeBuffer(std::size_t count) {
  if (count > SIZE_MAX / sizeof(T)) return {};
  std::size_t mapped = 0;
  T* p = static_cast<T*>(MapLargeBuffer(count * sizeof(T), mapped));
  return LargeBuffer<T>(p, LargeBufferUnmap{mapped});
}

}  // namespace platform
