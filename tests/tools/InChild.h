// Runs a body in a forked child process, which ends with the body's answer as its exit code (or
// is killed in it): what another process sees or does, apart from the test's own state.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace vistrel_tests {

// The child's wait status (WIFEXITED, WEXITSTATUS, WIFSIGNALED read it).
inline int InChild(const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(body());
  int status = 0;
  ::waitpid(child, &status, 0);
  return status;
}

}  // namespace vistrel_tests
