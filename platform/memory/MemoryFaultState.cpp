/*
 * Defines the process-wide failure switches, all off at first, and two counters that start at
 * zero.
 */
#include "platform/memory/MemoryFaultState.h"

namespace platform::faults {
std::atomic<bool> heapCreate{false};
std::atomic<bool> heapAlloc{false};
std::atomic<bool> pageReserve{false};
std::atomic<bool> pageCommit{false};
std::atomic<bool> taskAllocator{false};
std::atomic<int32_t> liveHeaps{0};
std::atomic<uint32_t> minimizeCalls{0};
}  // namespace platform::faults
