// Peak memory of a piece of work, measured in a child process of its own for tests.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

namespace vistrel_tests {

// Runs work() in a forked child and gives how far the child's peak resident memory grew
// meanwhile, in MiB (at most 249, passed back as the child's exit code); -1 when work()
// answered false or the child did not end by itself.
template <class Work>
int PeakMemoryGrowthMiB(Work work) {
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    if (!work()) _exit(250);
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    _exit(static_cast<int>(std::min<long>((after.ru_maxrss - before.ru_maxrss) / 1024, 249)));
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) > 249) return -1;
  return WEXITSTATUS(status);
}

}  // namespace vistrel_tests
