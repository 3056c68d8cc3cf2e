/*
 * Reads the limit pair and writes it back with only the soft value changed, which needs no
 * privilege.
 */
#include "platform/files/OpenFileLimit.h"

#include <sys/resource.h>

namespace platform {

bool RaiseOpenFileLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
  // Equal after an earlier success, so repeated calls change nothing.
  if (limit.rlim_cur == limit.rlim_max) return true;
  limit.rlim_cur = limit.rlim_max;
  return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

}  // namespace platform
