// The COM task allocator, as far as the memory code uses it (CoGetMalloc(1), HeapMinimize,
// Release). A small interface of our own; the COM layer proper lives elsewhere.
#pragma once

#include <cstdint>

namespace platform {

class ITaskAllocator {
 public:
  // Gives free memory of the allocator back to the system.
  virtual void HeapMinimize() = 0;
  // Ends one reference obtained from GetTaskAllocator; returns the references left.
  virtual uint32_t Release() = 0;

 protected:
  ~ITaskAllocator() = default;
};

// The process's task allocator with one more reference, or null when it is unavailable.
ITaskAllocator* GetTaskAllocator();

// For a program that reads file after file and then ends (an export): HeapMinimize gives
// nothing back from here on, so the memory freed with one file serves the next instead of going
// back to the system and being faulted in again (each trim also flushes every processor's TLB
// while the program's other threads run).
void KeepFreedHeapMemory();

}  // namespace platform
