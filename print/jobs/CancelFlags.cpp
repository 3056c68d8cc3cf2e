#include "print/jobs/CancelFlags.h"

#include <atomic>

namespace vistrel::print {

namespace {

// Atomic, so a read from another thread (a test's or a watcher's) is never torn.
uint8_t Apply(std::atomic<uint8_t>& flag, int request) {
  if (request == 0) flag = 0;
  if (request == 1) flag = 1;
  return flag;
}

std::atomic<uint8_t> printCancel{0};
std::atomic<uint8_t> mprCancel{0};

}  // namespace

uint8_t PrintCancelFlag(int request) { return Apply(printCancel, request); }
uint8_t MprCancelFlag(int request) { return Apply(mprCancel, request); }

}  // namespace vistrel::print
