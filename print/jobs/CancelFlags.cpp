/*
 * Keeps one flag in a function-local static shared by its callers.
 */
#include "print/jobs/CancelFlags.h"

#include "viewer/handoff/CancelFlag.h"

namespace vistrel::print {

uint8_t PrintCancelFlag(int request) {
  static handoff::TCancelFlag flag;
  return flag.Request(request) ? 1 : 0;
}

}  // namespace vistrel::print
