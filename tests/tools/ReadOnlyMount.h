// A folder made read-only for one process, as a write-protected disk or a file system remounted
// read-only after errors is: the system refuses every change in it with EROFS, whatever the
// user's rights (root's too). Done in a mount namespace of the process's own, so nothing outside
// it sees the change; that needs CAP_SYS_ADMIN (the tests run as root), and a test that cannot
// have it skips (ReadOnlyMountsWork).
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace vistrel_tests {

// Gives the calling process (a forked child) a mount namespace of its own; false where it may not.
inline bool PrivateMounts() {
  return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// Makes `folder` read-only in the calling process's namespace (after PrivateMounts): a bind
// mount of it over itself, remounted read-only.
inline bool MountReadOnly(const std::string& folder) {
  return ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
         ::mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

// Whether a forked child can make `folder` read-only, and the system then refuses a new file in
// it with EROFS.
inline bool ReadOnlyMountsWork(const std::string& folder) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (!PrivateMounts() || !MountReadOnly(folder)) ::_exit(1);
    const int fd = ::open((folder + "/probe").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ::_exit(fd < 0 && errno == EROFS ? 0 : 2);
  }
  int status = 0;
  return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace vistrel_tests
