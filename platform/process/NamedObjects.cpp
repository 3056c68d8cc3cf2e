#include "platform/process/NamedObjects.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <mutex>

#include "platform/core/LastError.h"
#include "platform/files/Lock.h"
#include "platform/files/OwnFolders.h"

namespace platform::named {

namespace {

// How long a joiner or leaver waits for the folder's guard: far longer than any join or leave
// holds it (a process stopped while it holds it would otherwise stop every other one for good).

// The folder's guard, which every joiner and leaver of every process holds while it joins or
// leaves; each holder has a lock of its own open file, so threads of one process exclude each
// other as processes do. Earlier versions of our programs, which may run beside this one over the
// same folder, take the guard with flock alone: it is flocked too.
platform::Lock TakeGuard() {
  return platform::Lock::File(Folder() + "/.guard", platform::Lock::Mode::Exclusive, GuardWaitMs().load(),
                              platform::Lock::EarlierVersions::Flock);
}

// Removes what processes that ended without leaving (killed, crashed) left behind: objects
// nobody holds, and half-written window entries of processes that no longer run. Runs once
// per process, with the guard held.
// The folder is this user's own (checked when it was chosen), and a link in it is never opened
// nor taken for an object.
void SweepStaleObjects() {
  DIR* dir = ::opendir(Folder().c_str());
  if (!dir) return;
  const std::string windows = "win-" + NamespaceTag() + "-";
  while (dirent* d = ::readdir(dir)) {
    const std::string name = d->d_name;
    const std::string path = Folder() + "/" + name;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) continue;
    if (name.rfind("win-", 0) == 0) {
      // Only entries of this PID namespace name processes this process can look at.
      if (name.rfind(windows, 0) == 0 && name.ends_with(".new") && S_ISREG(st.st_mode)) {
        const auto pid = static_cast<pid_t>(std::strtoull(name.c_str() + windows.size(), nullptr, 16) >> 32);
        if (pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH) ::unlink(path.c_str());
      }
      continue;
    }
    const std::string sockets = "q-" + NamespaceTag() + "-";
    if (name.rfind(sockets, 0) == 0) {
      // The window-message socket of a process of this namespace that has ended.
      const auto pid = static_cast<pid_t>(std::strtoul(name.c_str() + sockets.size(), nullptr, 10));
      if (S_ISSOCK(st.st_mode) && pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH) ::unlink(path.c_str());
      continue;
    }
    if (name.rfind("event-", 0) != 0 && name.rfind("map-", 0) != 0) continue;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(path.c_str());
    ::close(fd);
  }
  ::closedir(dir);
}


}  // namespace

std::atomic<uint32_t>& GuardWaitMs() {
  static std::atomic<uint32_t> waitMs{60000};
  return waitMs;
}

const std::string& Folder() {
  // Never destroyed: a named object held by a static object leaves while the program ends,
  // which may be after a static string here would have been destroyed.
  static const std::string& folder = *new std::string([] {
    // A folder chosen by a process of this user before (its children share its objects).
    if (const char* chosen = std::getenv(kFolderVariable); chosen && chosen[0] == '/' && platform::IsOwnFolder(chosen))
      return std::string(chosen);
    std::string base = "/dev/shm";
    struct stat st {};
    if (::stat(base.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) base = "/tmp";
    std::string f = base + "/vistrel-" + std::to_string(::getuid());
    ::mkdir(f.c_str(), 0700);
    if (!platform::IsOwnFolder(f)) {
      // Someone else's, open to others or a link: the objects go to a folder of this process's
      // own making, which the processes it starts find through the environment.
      std::fprintf(stderr, "%s is not this user's own folder; named objects go elsewhere\n", f.c_str());
      std::string pattern = base + "/vistrel-" + std::to_string(::getuid()) + "-XXXXXX";
      f = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    return f;
  }());
  return folder;
}

std::string FolderEntryForChildren() {
  const std::string& folder = Folder();
  return folder.empty() ? std::string() : std::string(kFolderVariable) + "=" + folder;
}

const std::string& NamespaceTag() {
  static const std::string& tag = *new std::string([] {
    struct stat st {};
    return ::stat("/proc/self/ns/pid", &st) == 0 ? std::to_string(static_cast<unsigned long long>(st.st_ino))
                                                  : std::string("0");
  }());
  return tag;
}

std::string SocketPath(uint32_t pid) { return Folder() + "/q-" + NamespaceTag() + "-" + std::to_string(pid); }

std::string PathOf(const std::string& kind, const std::string& name) {
  std::string escaped;
  for (const char c : name) {
    if (c == '/') escaped += "%2F";
    else if (c == '%') escaped += "%25";
    else escaped += c;
  }
  return Folder() + "/" + kind + "-" + escaped;
}

Joined Join(const std::string& path, const std::function<int()>& open,
            const std::function<bool(int fd)>& init) {
  const platform::Lock guard = TakeGuard();
  if (!guard.Held()) {
    // Not joined: the last error tells why (err::Timeout while another holds the guard).
    return {};
  }
  static std::once_flag swept;
  std::call_once(swept, SweepStaleObjects);
  Joined j;
  const int fd = open();
  if (fd < 0) {
    SetLastErrorFromErrno();
    return j;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    j.fresh = true;
    if (!init(fd)) {
      const int e = errno;
      ::unlink(path.c_str());
      ::close(fd);
      SetLastErrorFromErrno(e);
      return j;
    }
  }
  // Downgrading is not atomic, but every joiner and leaver holds the guard meanwhile.
  if (::flock(fd, LOCK_SH) != 0) {
    SetLastErrorFromErrno();
    ::close(fd);
    return j;
  }
  j.fd = fd;
  return j;
}

void Leave(int fd, const std::string& path) {
  if (fd < 0) return;
  // Without the guard the file stays: the next creator, or a sweep, finds it held by nobody.
  const platform::Lock guard = TakeGuard();
  if (guard.Held() && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    // Still the file we joined? A stale object may have been replaced under the same name.
    struct stat mine {}, named {};
    if (::fstat(fd, &mine) == 0 && ::stat(path.c_str(), &named) == 0 && mine.st_ino == named.st_ino &&
        mine.st_dev == named.st_dev)
      ::unlink(path.c_str());
  }
  ::close(fd);
}

}  // namespace platform::named
