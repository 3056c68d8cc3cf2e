/*
 * Answers each query from a replacement function if one is set, otherwise from the real source:
 * /proc/meminfo, read anew on each call, or an atomic counter that CountGdiObject moves.
 */
#include "platform/core/SystemStatus.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace platform {
namespace {

std::atomic<int64_t> gGdiObjects{0};

MemoryStatus ReadMemInfo() {
  MemoryStatus status;
  FILE* f = std::fopen("/proc/meminfo", "r");
  if (f == nullptr) return status;
  char line[256];
  while (std::fgets(line, sizeof line, f)) {
    unsigned long long kib = 0;
    char name[64];
    // The width 63 leaves room in name for the terminating zero; lines without a number after the
    // colon are skipped.
    if (std::sscanf(line, "%63[^:]: %llu", name, &kib) != 2) continue;
    // The file counts in KiB: 2048 becomes 2097152 bytes.
    const uint64_t bytes = uint64_t(kib) * 1024u;
    if (std::strcmp(name, "MemTotal") == 0) status.TotalPhys = bytes;
    else if (std::strcmp(name, "MemAvailable") == 0) status.AvailPhys = bytes;
    else if (std::strcmp(name, "SwapTotal") == 0) status.TotalPageFile = bytes;
    else if (std::strcmp(name, "SwapFree") == 0) status.AvailPageFile = bytes;
  }
  std::fclose(f);
  return status;
}

}  // namespace

namespace status_detail {
Sources& Fakes() {
  static Sources sources;
  return sources;
}
}  // namespace status_detail

MemoryStatus GlobalMemoryStatus() {
  std::function<MemoryStatus()> source;
  {
    status_detail::Sources& fakes = status_detail::Fakes();
    std::lock_guard<std::mutex> lock(fakes.lock);
    // Copied under the lock but called after its release, so a source that takes this
    // non-recursive mutex itself does not deadlock.
    source = fakes.memory;
  }
  return source ? source() : ReadMemInfo();
}

uint32_t GdiObjectCount() {
  std::function<uint32_t()> source;
  {
    status_detail::Sources& fakes = status_detail::Fakes();
    std::lock_guard<std::mutex> lock(fakes.lock);
    source = fakes.gdi;
  }
  if (source) return source();
  const int64_t n = gGdiObjects.load();
  // A negative total reads as 0 instead of wrapping to a huge count.
  return n < 0 ? 0u : uint32_t(n);
}

void CountGdiObject(int32_t delta) { gGdiObjects += delta; }

}  // namespace platform
