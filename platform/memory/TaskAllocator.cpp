#include "platform/memory/TaskAllocator.h"

#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "platform/core/LastError.h"
#include "platform/memory/MemoryFaultState.h"

namespace platform {

namespace {

// One process-wide allocator over the C heap; it is never destroyed, so holders released
// during static destruction still find it.
class TaskAllocator final : public ITaskAllocator {
 public:
  // A trim walks the whole C heap and hands its free pages back page run by page run (each
  // a system call that flushes every processor's TLB), and the pages that the next file
  // allocates fault in again. So calls that follow one another closely (a minimize after
  // every file of a folder) share one look at the heap, at most one per interval, and the
  // heap is trimmed only when at least kTrimStep bytes were freed since its highest use after
  // the last trim: the free memory a minimize leaves in place stays below that step.
  void HeapMinimize() override {
    faults::minimizeCalls.fetch_add(1);
    const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now().time_since_epoch()).count();
    int64_t last = lastLook_.load();
    if (last != 0 && now - last < kTrimIntervalMs) return;
    if (!lastLook_.compare_exchange_strong(last, now)) return;  // another thread looks now
    std::lock_guard<std::mutex> guard(lock_);
    const std::size_t inUse = mallinfo2().uordblks;
    if (inUse > highestUse_) highestUse_ = inUse;
    if (highestUse_ - inUse < kTrimStep) return;
    malloc_trim(0);
    faults::trims.fetch_add(1);
    highestUse_ = inUse;
  }
  uint32_t Release() override { return refs_.fetch_sub(1) - 1; }
  void AddRef() { refs_.fetch_add(1); }

 private:
  static constexpr int64_t kTrimIntervalMs = 50;
  static constexpr std::size_t kTrimStep = std::size_t{1} << 18;  // 256 KiB
  std::atomic<uint32_t> refs_{1};
  std::atomic<int64_t> lastLook_{0};
  std::mutex lock_;
  std::size_t highestUse_ = 0;  // bytes in use at most since the last trim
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

}  // namespace platform
