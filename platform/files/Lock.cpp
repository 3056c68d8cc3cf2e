#include "platform/files/Lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>
#include <utility>

#include "platform/core/LastError.h"

namespace platform {

namespace {

// What a file system answers for a lock it does not keep on a folder: NFS locks only a file open
// for writing (EBADF), or none on a folder at all (ENOLCK); others answer that they cannot.
bool RefusedByFileSystem(int error) {
  return error == EBADF || error == ENOLCK || error == EOPNOTSUPP || error == EINVAL;
}

int TryFlock(int fd) {
  const lock_detail::FolderLockCall call = lock_detail::FolderLockCallSlot().load();
  return call ? call(fd, LOCK_EX | LOCK_NB) : ::flock(fd, LOCK_EX | LOCK_NB);
}

int TryRangeLock(int fd, Lock::Mode mode) {
  struct flock lock {};
  lock.l_type = mode == Lock::Mode::Exclusive ? F_WRLCK : F_RDLCK;
  lock.l_whence = SEEK_SET;
  lock.l_len = 1;
  return ::fcntl(fd, F_OFD_SETLK, &lock);
}

// Tries `attempt` (0, or -1 with errno) until it succeeds, fails for another reason than a
// holder, or the wait is over; the steps grow from 1 to 50 ms, so a short hold costs little and
// a long one few wake-ups. The errno of the last attempt, 0 on success.
template <typename Attempt>
int WaitFor(uint32_t waitMs, Attempt attempt) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  auto step = std::chrono::milliseconds(1);
  for (;;) {
    if (attempt() == 0) return 0;
    const int error = errno;
    if (error != EWOULDBLOCK && error != EAGAIN && error != EACCES && error != EINTR) return error;
    const auto now = std::chrono::steady_clock::now();
    if (now >= end) return EWOULDBLOCK;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(step, end - now));
    step = std::min(step * 2, std::chrono::milliseconds(50));
  }
}

// Why a lock was not had: another holder past the wait, or the system's refusal.
FileFailure NotHad(const std::string& what, int error, uint32_t waitMs) {
  if (error == EWOULDBLOCK) return FileFailure::Of(FileFailure::Kind::LockHeld, what, waitMs);
  return FileFailure::System(FileFailure::Kind::LockRefused, what, error);
}

// Who else may open a folder's lock file: the group and others, each as far as the folder lets
// them write in it, and the folder's group. Every user who may change the folder may then lock
// it; a lock file closed to them would refuse them for good, as it is never removed.
struct Sharing {
  mode_t bits = 0;
  gid_t group = static_cast<gid_t>(-1);  // none: the group is left as the file was made
};

Sharing SharingOf(int folder) {
  Sharing sharing;
  struct stat st {};
  if (::fstat(folder, &st) != 0) return sharing;
  if (st.st_mode & S_IWGRP) {
    sharing.bits |= S_IRGRP | S_IWGRP;
    sharing.group = st.st_gid;
  }
  if (st.st_mode & S_IWOTH) sharing.bits |= S_IROTH | S_IWOTH;
  return sharing;
}

// Gives a lock file of this user the sharing it lacks (the umask took it from a file made now, or
// an earlier version made it 0600); never takes access away. A step the system refuses (a group
// this user is not in) leaves the file as it is: it still locks for this user.
void Share(int fd, const struct stat& st, const Sharing& sharing) {
  if (st.st_uid != ::geteuid()) return;
  if (sharing.group != static_cast<gid_t>(-1) && st.st_gid != sharing.group) (void)::fchown(fd, static_cast<uid_t>(-1), sharing.group);
  if ((st.st_mode & sharing.bits) != sharing.bits) (void)::fchmod(fd, (st.st_mode & 07777) | sharing.bits);
}

// Opens a lock file (made 0600 when missing, plus the sharing given) without following a link and
// without waiting on a FIFO; only a plain file is kept. Read-write, or for a shared lock read-only
// when the file may not be written. -1 with errno.
int OpenLockFile(int folder, const std::string& name, Lock::Mode mode, const Sharing& sharing = {}) {
  const int flags = O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  int fd = ::openat(folder, name.c_str(), O_RDWR | flags, 0600);
  if (fd < 0 && errno == EACCES && mode == Lock::Mode::Shared) fd = ::openat(folder, name.c_str(), O_RDONLY | flags, 0600);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  if (sharing.bits != 0) Share(fd, st, sharing);
  return fd;
}

}  // namespace

Lock Lock::Failed(FileFailure failure) {
  Lock lock;
  lock.FFailure = std::move(failure);
  SetLastError(lock.FFailure.code);
  return lock;
}

Lock Lock::Folder(const std::string& folder, uint32_t waitMs) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return Failed(NotHad(folder, errno, waitMs));
  const int error = WaitFor(waitMs, [&] { return TryFlock(fd); });
  if (error == 0) {
    SetLastError(err::Success);
    return Lock(fd, false);
  }
  if (!RefusedByFileSystem(error)) {
    ::close(fd);
    return Failed(NotHad(folder, error, waitMs));
  }
  // The folder's file system keeps no lock on a folder: its lock file is locked instead.
  const int file = OpenLockFile(fd, kFolderLockFile, Mode::Exclusive, SharingOf(fd));
  const int openError = errno;
  ::close(fd);
  const std::string lockFile = folder + "/" + kFolderLockFile;
  if (file < 0) return Failed(NotHad(lockFile, openError, waitMs));
  Lock lock = Descriptor(file, Mode::Exclusive, waitMs, lockFile);
  ::close(file);
  lock.FOnLockFile = lock.Held();
  return lock;
}

Lock Lock::File(const std::string& path, Mode mode, uint32_t waitMs, EarlierVersions earlier) {
  const int fd = OpenLockFile(AT_FDCWD, path, mode);
  if (fd < 0) return Failed(NotHad(path, errno, waitMs));
  Lock lock = Descriptor(fd, mode, waitMs, path, earlier);
  ::close(fd);
  return lock;
}

Lock Lock::Descriptor(int fd, Mode mode, uint32_t waitMs, const std::string& label, EarlierVersions earlier) {
  const int own = fd < 0 ? -1 : ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return Failed(NotHad(label, fd < 0 ? EBADF : errno, waitMs));
  const auto start = std::chrono::steady_clock::now();
  int error = WaitFor(waitMs, [&] { return TryRangeLock(own, mode); });
  if (error == 0 && earlier == EarlierVersions::Flock && mode == Mode::Exclusive) {
    // The flock within what is left of the wait; it lasts while the lock's descriptor is open.
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    const uint32_t left = spent.count() >= waitMs ? 0 : waitMs - static_cast<uint32_t>(spent.count());
    error = WaitFor(left, [&] { return ::flock(own, LOCK_EX | LOCK_NB); });
  }
  if (error != 0) {
    ::close(own);
    return Failed(NotHad(label, error, waitMs));
  }
  SetLastError(err::Success);
  return Lock(own, false);
}

Lock::Lock(Lock&& other) noexcept
    : FFd(other.FFd), FOnLockFile(other.FOnLockFile), FFailure(std::move(other.FFailure)) {
  other.FFd = -1;
}

Lock& Lock::operator=(Lock&& other) noexcept {
  if (this != &other) {
    if (FFd >= 0) ::close(FFd);
    FFd = other.FFd;
    FOnLockFile = other.FOnLockFile;
    FFailure = std::move(other.FFailure);
    other.FFd = -1;
  }
  return *this;
}

Lock::~Lock() {
  if (FFd >= 0) ::close(FFd);
}

bool Lock::OthersPresent() const {
  if (FFd < 0) return true;
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_len = 1;
  if (::fcntl(FFd, F_OFD_GETLK, &probe) != 0) return true;
  return probe.l_type != F_UNLCK;
}

namespace lock_detail {
std::atomic<FolderLockCall>& FolderLockCallSlot() {
  static std::atomic<FolderLockCall> call{nullptr};
  return call;
}
}  // namespace lock_detail

}  // namespace platform
