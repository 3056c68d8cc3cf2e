// For tests: whether memory is still mapped, to see a buffer given back to the system.
#pragma once

#include <sys/mman.h>

#include <cerrno>
#include <cstdint>

namespace vistrel_test {

// Whether the page holding p is mapped in this process (mincore fails with ENOMEM where not).
inline bool PageMapped(const void* p) {
  unsigned char resident = 0;
  void* page = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(p) & ~uintptr_t(4095));
  return mincore(page, 4096, &resident) == 0 || errno != ENOMEM;
}

}  // namespace vistrel_test
