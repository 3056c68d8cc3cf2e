// A process-wide cancel request of a job that hands work to an engine (print, reconstruction):
// a cancel click sets it, the job's waits poll it while they serve messages. Atomic, so a read
// from another thread (a test's, a watcher's) is never torn.
#pragma once

#include <atomic>

namespace vistrel::handoff {

class TCancelFlag {
 public:
  // 0 clears the request, 1 sets it, any other value only reads it; returns the flag after the
  // call.
  bool Request(int request) {
    if (request == 0) FSet = false;
    if (request == 1) FSet = true;
    return FSet;
  }

 private:
  std::atomic<bool> FSet{false};
};

}  // namespace vistrel::handoff
