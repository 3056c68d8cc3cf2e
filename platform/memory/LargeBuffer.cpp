#include "platform/memory/LargeBuffer.h"

#include <sys/mman.h>

#include <algorithm>

namespace platform {

namespace {
constexpr std::size_t kHugePage = std::size_t(2) << 20;
}

void LargeBufferUnmap::operator()(void* p) const {
  if (p) munmap(p, Bytes);
}

void* MapLargeBuffer(std::size_t bytes, std::size_t& mapped) {
  mapped = 0;
  if (bytes > SIZE_MAX - 2 * kHugePage) return nullptr;
  const std::size_t size = (std::max<std::size_t>(bytes, 1) + kHugePage - 1) / kHugePage * kHugePage;
  // A huge page more than asked for, then the ends trimmed so that the buffer starts on one:
  // the system puts huge pages only where the address allows.
  void* raw = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto at = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t start = (at + kHugePage - 1) / kHugePage * kHugePage;
  const std::size_t before = start - at;
  if (before != 0) munmap(raw, before);
  munmap(reinterpret_cast<char*>(start) + size, kHugePage - before);  // never empty: before < kHugePage
  // Only a wish: where the system has no huge pages to give, small ones serve as before.
  madvise(reinterpret_cast<void*>(start), size, MADV_HUGEPAGE);
  mapped = size;
  return reinterpret_cast<void*>(start);
}

}  // namespace platform
