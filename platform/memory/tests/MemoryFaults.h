// Test hooks of the memory stand-in: make the next calls fail as an exhausted system would.
// Each setting holds until it is changed; ScopedMemoryFaults resets all of them on exit.
#pragma once

#include <cstdint>

#include "platform/memory/MemoryFaultState.h"

namespace platform::testing {

inline void SetHeapCreateFails(bool fails) { faults::heapCreate = fails; }  // HeapCreate gives null
inline void SetHeapAllocFails(bool fails) { faults::heapAlloc = fails; }    // every heap is full
inline void SetPageReserveFails(bool fails) { faults::pageReserve = fails; }  // ReservePages / AllocatePages give null
inline void SetPageCommitFails(bool fails) { faults::pageCommit = fails; }    // CommitPages / AllocatePages fail
inline void SetTaskAllocatorUnavailable(bool unavailable) { faults::taskAllocator = unavailable; }
inline void ResetMemoryFaults() {
  faults::heapCreate = false;
  faults::heapAlloc = false;
  faults::pageReserve = false;
  faults::pageCommit = false;
  faults::taskAllocator = false;
}

class ScopedMemoryFaults {
 public:
  ScopedMemoryFaults() { ResetMemoryFaults(); }
  ~ScopedMemoryFaults() { ResetMemoryFaults(); }
  ScopedMemoryFaults(const ScopedMemoryFaults&) = delete;
  ScopedMemoryFaults& operator=(const ScopedMemoryFaults&) = delete;
};

// Private heaps created and not yet destroyed; HeapMinimize calls on the task allocator so far.
inline int32_t LiveHeapCount() { return faults::liveHeaps.load(); }
inline uint32_t TaskAllocatorMinimizeCalls() { return faults::minimizeCalls.load(); }

}  // namespace platform::testing
