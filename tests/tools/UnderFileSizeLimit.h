// Runs a write in a child process whose files cannot grow past `bytes` (the write fails there as
// on a full disk, without filling one): the child's answer, or false when it ended otherwise.
// Tests of writers that must keep the old file whole when a write is cut short use it.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>

namespace vistrel_tests {

// 1 when the write returned true, 0 when it returned false, -1 when the child did not end so.
inline int WriteUnderFileSizeLimit(rlim_t bytes, const std::function<bool()>& write) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead of ending the child
    const rlimit limit{bytes, bytes};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::_exit(write() ? 1 : 0);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status) == 1 ? 1 : WEXITSTATUS(status) == 0 ? 0 : -1;
}

}  // namespace vistrel_tests
