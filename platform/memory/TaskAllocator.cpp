#include "platform/memory/TaskAllocator.h"

#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdint>

#include "platform/core/LastError.h"
#include "platform/memory/MemoryFaultState.h"

namespace platform {

namespace {

std::atomic<bool> g_keepFreedMemory{false};

// One process-wide allocator over the C heap; it is never destroyed, so holders released
// during static destruction still find it.
class TaskAllocator final : public ITaskAllocator {
 public:
  // A trim walks the whole C heap and hands its free pages back page run by page run (each
  // a system call that flushes every processor's TLB), so calls that follow one another
  // closely (a minimize after every file of a folder) share one trim: at most one per interval.
  void HeapMinimize() override {
    faults::minimizeCalls.fetch_add(1);
    if (g_keepFreedMemory.load()) return;
    const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now().time_since_epoch()).count();
    int64_t last = lastTrim_.load();
    if (last != 0 && now - last < kTrimIntervalMs) return;
    if (!lastTrim_.compare_exchange_strong(last, now)) return;  // another thread trims now
    malloc_trim(0);
  }
  uint32_t Release() override { return refs_.fetch_sub(1) - 1; }
  void AddRef() { refs_.fetch_add(1); }

 private:
  static constexpr int64_t kTrimIntervalMs = 50;
  std::atomic<uint32_t> refs_{1};
  std::atomic<int64_t> lastTrim_{0};
};

}  // namespace

ITaskAllocator* GetTaskAllocator() {
  if (faults::taskAllocator) {
    SetLastError(err::OutOfMemory);
    return nullptr;
  }
  static auto* allocator = new TaskAllocator();
  allocator->AddRef();
  return allocator;
}

void KeepFreedHeapMemory() { g_keepFreedMemory.store(true); }

}  // namespace platform
