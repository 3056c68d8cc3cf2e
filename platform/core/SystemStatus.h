// The machine's memory figures (GlobalMemoryStatus) and the process's count of GDI objects
// (GetGuiResources), with hooks so that tests can fix both.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>

namespace platform {

struct MemoryStatus {
  uint64_t TotalPhys = 0;
  uint64_t AvailPhys = 0;
  uint64_t TotalPageFile = 0;  // swap
  uint64_t AvailPageFile = 0;
};

// From /proc/meminfo (MemTotal, MemAvailable, SwapTotal, SwapFree); zeros when unreadable.
MemoryStatus GlobalMemoryStatus();

// The GDI objects this process holds: the bitmaps of CreateDibSection24 not yet deleted.
uint32_t GdiObjectCount();
// Called by the bitmap functions.
void CountGdiObject(int32_t delta);

namespace status_detail {
// Figures that replace the real ones while set (an empty function: the real one); only the
// tests set them (platform/core/tests/FakeSystemStatus.h).
struct Sources {
  std::mutex lock;
  std::function<MemoryStatus()> memory;
  std::function<uint32_t()> gdi;
};
Sources& Fakes();
}  // namespace status_detail

}  // namespace platform
