// The one lock between processes of this program (and between objects of one process): a lock
// of a folder itself or of a lock file, held while the object lives and released by the system
// when its holder dies, however it dies. Every lock is waited for at most a given time, then
// given up with a reason that names what was locked: no wait on another program has no end.
//
// A lock file is locked with an open-file-description lock (fcntl F_OFD_SETLK on its first
// byte), which a local file system and NFS both keep, shared or exclusive, between processes
// and between two objects of one process alike. A folder is locked with flock of the folder
// opened read-only (it can be opened no other way); NFS refuses that lock, as it locks only a
// file open for writing, so on a folder whose file system refuses it the lock file
// `kFolderLockFile` in the folder is locked instead, made at that moment and open to the group
// and others as far as the folder lets them write in it (with the folder's group), since it is
// never removed and would otherwise refuse every other user of a shared folder. Every process that
// reaches the folder through the same file system locks it the same way. (A process on the NFS
// server itself, on its local file system, takes the folder's flock, which the clients' locks of
// the lock file do not meet: a folder is shared between the server and its clients only through
// NFS mounts on both.)
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/files/FileFailure.h"

namespace platform {

// The lock file in a folder whose file system cannot lock the folder itself.
constexpr const char* kFolderLockFile = ".vistrel.lock";

class Lock {
 public:
  enum class Mode { Exclusive, Shared };
  // Whether an exclusive lock also holds the file's flock: files that earlier versions of our
  // programs lock with flock alone (the writers' journals, the named objects' guard) take both,
  // so that such a program and this one exclude each other.
  enum class EarlierVersions { Ignored, Flock };

  // An exclusive lock of the folder itself, opened without following a link at its name ("/."
  // at its end reaches a folder given by a link); on a file system that refuses it, of the lock
  // file `kFolderLockFile` in it. The last error tells another holder (err::Timeout) from a lock
  // that cannot be taken at all (a lock file this user may not open: err::AccessDenied).
  static Lock Folder(const std::string& folder, uint32_t waitMs);
  // A lock of the lock file at `path`, made (mode 0600) when missing; never through a link, nor
  // on anything but a plain file (a FIFO there is refused, never waited on).
  static Lock File(const std::string& path, Mode mode, uint32_t waitMs,
                   EarlierVersions earlier = EarlierVersions::Ignored);
  // A lock of a file the caller opened (for an exclusive lock, open for writing); the lock keeps
  // a descriptor of its own on it. `label` names it in the reason of a failure.
  static Lock Descriptor(int fd, Mode mode, uint32_t waitMs, const std::string& label,
                         EarlierVersions earlier = EarlierVersions::Ignored);

  Lock() = default;
  Lock(Lock&& other) noexcept;
  Lock& operator=(Lock&& other) noexcept;
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
  ~Lock();

  bool Held() const { return FFd >= 0; }
  // Why the lock is not held, naming what was locked (its Text); its code is the last error the
  // failing call left (err::Timeout when another holder kept it past the wait).
  const FileFailure& Failure() const { return FFailure; }
  // Whether anyone but this object holds a lock on the same file now: another process, or
  // another object of this process. True when it cannot be told (not held): the caller then
  // holds back.
  bool OthersPresent() const;
  // Whether the lock is on the folder's lock file (its folder refused a lock of its own).
  bool OnLockFile() const { return FOnLockFile; }

 private:
  Lock(int fd, bool onLockFile) : FFd(fd), FOnLockFile(onLockFile) {}
  static Lock Failed(FileFailure failure);

  int FFd = -1;
  bool FOnLockFile = false;
  FileFailure FFailure;
};

namespace lock_detail {
// The call that locks a folder (flock's signature) when one is set; null: flock. Only tests set
// it, to stand for a file system that refuses it (NFS answers EBADF or ENOLCK).
using FolderLockCall = int (*)(int fd, int operation);
std::atomic<FolderLockCall>& FolderLockCallSlot();
}  // namespace lock_detail

}  // namespace platform
