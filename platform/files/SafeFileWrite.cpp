#include "platform/files/SafeFileWrite.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/core/LastError.h"
#include "platform/files/DiskSteps.h"
#include "platform/files/FileOperations.h"
#include "platform/files/KeepAccess.h"
#include "platform/files/OpenFileTable.h"
#include "platform/files/RemoveOnInterrupt.h"
#include "platform/files/WriterJournal.h"

namespace platform {

namespace {

constexpr std::size_t kMaxFileNameLength = 255;
constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;


// A file system that cannot make unnamed files answers one of these (older kernels EISDIR).
bool NoUnnamedFiles(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

// The path a descriptor's folder has now, every link resolved; empty when /proc cannot tell.
std::string ResolvedFolder(int folder) {
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink(files_detail::DescriptorPath(folder).c_str(), buffer, sizeof buffer - 1);
  if (n <= 0 || buffer[0] != '/') return std::string();
  std::string path(buffer, static_cast<std::size_t>(n));
  return path == "/" ? std::string() : path;  // the root's entries get "/" + name
}

// Opens the folder `name` in `parent` without following a link: readable where it may be read,
// else for the steps that need no read (O_PATH). -1 with errno.
int OpenFolderIn(int parent, const char* name, bool& readable) {
  int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  readable = fd >= 0;
  if (fd < 0 && errno == EACCES) fd = ::openat(parent, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  return fd;
}

// The folder at an absolute path, reached from the root one part at a time without following a
// link on the way: a link left at a folder's place is not that folder. -1 with errno.
int OpenFolderWithoutLinks(const std::string& path, bool& readable) {
  readable = false;
  if (path.empty() || path[0] != '/') {
    errno = ENOENT;
    return -1;
  }
  int folder = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (path == "/") {
    if (folder >= 0) ::close(folder);
    folder = OpenFolderIn(AT_FDCWD, "/", readable);
    return folder;
  }
  for (std::size_t start = 1; folder >= 0;) {
    const std::size_t slash = path.find('/', start);
    const bool last = slash == std::string::npos;
    const std::string part = path.substr(start, last ? std::string::npos : slash - start);
    int next = -1;
    if (part.empty() || part == "." || part == "..")
      errno = ENOENT;
    else
      next = last ? OpenFolderIn(folder, part.c_str(), readable)
                  : ::openat(folder, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int error = errno;
    ::close(folder);
    errno = error;
    if (last || next < 0) return next;
    folder = next;
    start = slash + 1;
  }
  return -1;
}

bool IsFolder(int fd, uint64_t device, uint64_t inode) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && static_cast<uint64_t>(st.st_dev) == device && static_cast<uint64_t>(st.st_ino) == inode;
}

}  // namespace

std::atomic<bool>& SafeFileWrite::NameEveryTemporary() {
  static std::atomic<bool> named{false};
  return named;
}

SafeFileWrite::SafeFileWrite(std::string target, Existing existing) : target_(std::move(target)), existing_(existing) {
  const std::size_t slash = target_.find_last_of('/');
  leaf_ = slash == std::string::npos ? target_ : target_.substr(slash + 1);
}

SafeFileWrite::~SafeFileWrite() {
  Discard();
  if (folder_ >= 0 && !folderIsHeld_) ::close(folder_);
}

// A batch's hold of a folder: one descriptor for all of its writes in that folder, closed with
// the last of them that uses it.
class SafeFileWrite::HeldFolder {
 public:
  HeldFolder(int fd, bool readable, uint64_t device, uint64_t inode)
      : fd(fd), readable(readable), device(device), inode(inode) {}
  ~HeldFolder() { ::close(fd); }
  HeldFolder(const HeldFolder&) = delete;
  HeldFolder& operator=(const HeldFolder&) = delete;

  const int fd;
  const bool readable;
  const uint64_t device, inode;
};

// Something at a name that must not be replaced gives ERROR_FILE_EXISTS (EEXIST's code), as
// creating it fails.
bool SafeFileWrite::Fail() {
  const int error = errno;
  return Fail(error, ErrorFromErrno(error));
}

bool SafeFileWrite::Fail(int systemError, uint32_t code) {
  failure_ = FileFailure::System(FileFailure::Kind::WriteRefused, target_, systemError, code);
  SetLastError(failure_.code);
  return false;
}

bool SafeFileWrite::OpenFolder() {
  if (folder_ >= 0) return true;
  if (leaf_.empty() || leaf_ == "." || leaf_ == "..") return Fail(ENOENT, err::PathNotFound);
  const std::string folder = FolderOf(target_);
  // Read access lets the folder be flushed; a folder that may be written but not read is
  // still written into, unflushed.
  folder_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  folderReadable_ = folder_ >= 0;
  if (folder_ < 0 && errno == EACCES) folder_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folder_ < 0) {
    const int error = errno;
    return Fail(error, error == ENOENT || error == ENOTDIR ? err::PathNotFound : ErrorFromErrno(error));
  }
  folderPath_ = ResolvedFolder(folder_);
  struct stat st {};
  if (::fstat(folder_, &st) == 0) {
    folderDevice_ = static_cast<uint64_t>(st.st_dev);
    folderInode_ = static_cast<uint64_t>(st.st_ino);
    folderFileSystem_ = FileSystemId(folder_);
  }
  // The folder it is in: where a folder renamed meanwhile is looked for.
  if (::fstatat(folder_, "..", &st, 0) == 0) {
    parentDevice_ = static_cast<uint64_t>(st.st_dev);
    parentInode_ = static_cast<uint64_t>(st.st_ino);
  }
  return true;
}

// A closed temporary's folder, opened again by the path it resolved to when the temporary was
// made, without following a link; only that folder (its identity) counts: one moved away, or
// another (or a link) put at its path, fails with ENOENT, as a folder gone does. A held folder
// is used as it is. For a step that may be made `anywhere`, the folder is reached wherever it
// was moved: held, or, not held, renamed in the folder it was in; else only while its path
// still leads to it.
bool SafeFileWrite::ReachFolder(bool anywhere) {
  if (folder_ >= 0) return true;
  if (held_) {
    if (!anywhere && !PathLeadsToFolder()) {
      errno = ENOENT;
      return false;
    }
    folder_ = held_->fd;
    folderReadable_ = held_->readable;
    folderIsHeld_ = true;
    return true;
  }
  if (folderPath_.empty()) {
    errno = ENOENT;
    return false;
  }
  bool readable = false;
  int fd = OpenFolderWithoutLinks(folderPath_, readable);
  if (fd >= 0 && !IsFolder(fd, folderDevice_, folderInode_)) {
    ::close(fd);
    fd = -1;
  }
  if (fd < 0 && anywhere) fd = FindMovedFolder(readable);
  if (fd < 0) {
    errno = ENOENT;
    return false;
  }
  folder_ = fd;
  folderReadable_ = readable;
  return true;
}

bool SafeFileWrite::PathLeadsToFolder() const {
  bool readable = false;
  const int fd = OpenFolderWithoutLinks(folderPath_, readable);
  const bool same = fd >= 0 && IsFolder(fd, folderDevice_, folderInode_);
  if (fd >= 0) ::close(fd);
  return same;
}

// A folder not held that is no longer at its path is looked for in the folder it was in (that
// one, by its identity, at its own path): a folder renamed there (the user renaming folders
// while the save runs) is found by its identity among its entries. One moved elsewhere is out
// of reach (-1): nothing but a descriptor held from the first write could follow it.
int SafeFileWrite::FindMovedFolder(bool& readable) {
  const std::size_t slash = folderPath_.find_last_of('/');
  if (parentInode_ == 0 || slash == std::string::npos) return -1;
  bool parentReadable = false;
  const int parent = OpenFolderWithoutLinks(slash == 0 ? "/" : folderPath_.substr(0, slash), parentReadable);
  if (parent < 0) return -1;
  int found = -1;
  const auto openFound = [&](const char* name) {
    const int fd = OpenFolderIn(parent, name, readable);
    if (fd >= 0 && !IsFolder(fd, folderDevice_, folderInode_)) {
      ::close(fd);
      return -1;
    }
    return fd;
  };
  if (IsFolder(parent, parentDevice_, parentInode_)) {
    if (!movedName_.empty()) found = openFound(movedName_.c_str());
    const int listing = found >= 0 ? -1 : ::openat(parent, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (DIR* dir = listing >= 0 ? ::fdopendir(listing) : nullptr) {
      while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (static_cast<uint64_t>(entry->d_ino) != folderInode_ || name == "." || name == "..") continue;
        found = openFound(name.c_str());
        if (found < 0) continue;
        movedName_ = name;
        break;
      }
      ::closedir(dir);
    } else if (listing >= 0) {
      ::close(listing);
    }
  }
  ::close(parent);
  return found;
}

// A closed temporary holds no descriptor between steps (the root folder, which has no path to
// reopen it by, stays open).
void SafeFileWrite::LetGoOfFolder() {
  if (steps_ > 0 || folder_ < 0) return;
  if (folderIsHeld_) {
    folder_ = -1;  // the hold's, which keeps it
    folderIsHeld_ = false;
    return;
  }
  if (!closed_ || folderPath_.empty()) return;
  ::close(folder_);
  folder_ = -1;
}

std::shared_ptr<SafeFileWrite::HeldFolder> SafeFileWrite::HoldFolder() {
  if (folderPath_.empty()) return nullptr;
  // While the temporary is open, the folder it was made in is held as it is, wherever its path
  // leads now; else it is opened again by its path, and only that folder.
  const bool open = folder_ >= 0 && !folderIsHeld_;
  bool readable = folderReadable_;
  const int fd = open ? ::fcntl(folder_, F_DUPFD_CLOEXEC, 0) : OpenFolderWithoutLinks(folderPath_, readable);
  if (fd < 0) return nullptr;
  struct stat st {};
  rlimit limit {};
  // Only the folder the temporary was made in; and a hold leaves at least half of the process's
  // descriptors to the steps themselves (a hold is a help, never a need).
  const bool same = ::fstat(fd, &st) == 0 && static_cast<uint64_t>(st.st_dev) == folderDevice_ &&
                    static_cast<uint64_t>(st.st_ino) == folderInode_;
  const bool room = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 &&
                    (limit.rlim_cur == RLIM_INFINITY || static_cast<rlim_t>(fd) < limit.rlim_cur / 2);
  if (!same || !room) {
    ::close(fd);
    return nullptr;
  }
  held_ = std::make_shared<HeldFolder>(fd, readable, folderDevice_, folderInode_);
  return held_;
}

bool SafeFileWrite::UseHeldFolder(std::shared_ptr<HeldFolder> held) {
  if (!held || held->device != folderDevice_ || held->inode != folderInode_ || folderPath_.empty()) return false;
  held_ = std::move(held);
  return true;
}

void SafeFileWrite::LetGoOfHeldFolder() {
  if (folderIsHeld_ && steps_ == 0) {
    folder_ = -1;
    folderIsHeld_ = false;
  }
  held_.reset();
}

FileIdentity SafeFileWrite::FolderIdentity() const { return {folderDevice_, folderInode_, folderFileSystem_}; }

// One step of a closed temporary (a publish, a swap, a flush, a removal): its folder reached
// for the step and let go of after it.
class SafeFileWrite::FolderForStep {
 public:
  explicit FolderForStep(SafeFileWrite& write, bool anywhere = false) : write_(write) {
    ++write_.steps_;
    reached_ = write_.ReachFolder(anywhere);
  }
  ~FolderForStep() {
    --write_.steps_;
    write_.LetGoOfFolder();
  }
  FolderForStep(const FolderForStep&) = delete;
  FolderForStep& operator=(const FolderForStep&) = delete;
  bool Reached() const { return reached_; }

 private:
  SafeFileWrite& write_;
  bool reached_ = false;
};

std::string SafeFileWrite::KeptPath() {
  if (named_.empty()) return std::string();
  const std::string folder = FolderNow();
  return folder.empty() ? std::string() : folder + "/" + named_;
}

std::string SafeFileWrite::FolderNow() {
  const FolderForStep folder(*this, true);
  if (!folder.Reached()) return std::string();
  const std::string path = ResolvedFolder(folder_);
  return path.empty() ? folderPath_ : path;
}

bool SafeFileWrite::FolderInPlace() {
  const FolderForStep folder(*this);
  return folder.Reached();
}

bool SafeFileWrite::FlushItsFolder(bool anywhere) {
  const FolderForStep folder(*this, anywhere);
  if (!folder.Reached() || !FlushFolder()) return Fail();
  return true;
}

void SafeFileWrite::Keep() {
  if (!named_.empty()) {
    const FolderForStep folder(*this, true);
    if (!folder.Reached()) recorded_ = false;  // left recorded for the next start's clean-up
  }
  Forget();
}

// A new name for a recorded temporary of the target: ".<name>.vtmp-<16 random hex>", or
// ".vtmp-<16 random hex>" where that would pass one file name's length.
std::string SafeFileWrite::NewTemporaryName() const {
  const std::string tail = ".vtmp-" + NewWriterTemporaryToken();
  return 1 + leaf_.size() + tail.size() > kMaxFileNameLength ? tail : "." + leaf_ + tail;
}

// Records the full path of a temporary's name before anything is made under it. The name is
// recorded only where the folder's resolved path is known and a journal can be had; without a
// record no file is made under it (recorded_ stays false, errno EACCES), since a kill would leave
// it for ever.
std::string SafeFileWrite::Record(const std::string& name) {
  const std::string full = folderPath_ + "/" + name;
  FileFailure refused;
  recorded_ = !folderPath_.empty() && RecordWriterTemporary(full, &refused);
  if (recorded_) return full;
  // A journal that cannot be had names the state folder: the write had been refused with the
  // target's name and EACCES, though the target and its folder could be written.
  if (refused.kind == FileFailure::Kind::RecordRefused) {
    failure_ = refused;
    SetLastError(failure_.code);
  } else {
    Fail(EACCES, err::AccessDenied);
  }
  errno = EACCES;
  return full;
}

void SafeFileWrite::Unrecord(const std::string& full) {
  if (recorded_ && !leaveRecorded_) ForgetWriterTemporary(full);
  recorded_ = false;
}

void SafeFileWrite::Named(const std::string& name, const std::string& full) {
  named_ = name;
  const std::size_t slash = target_.find_last_of('/');
  name_ = (slash == std::string::npos ? std::string() : target_.substr(0, slash + 1)) + named_;
  interruptSlot_ = RemoveOnInterrupt(full);
}

// Records, then makes, a temporary with a random name in the folder: the unnamed temporary
// takes the name (linked through its /proc link, which needs no privilege), else a new file is
// made under it.
bool SafeFileWrite::MakeNamed() {
  for (int attempt = 0; attempt < 8; ++attempt) {
    const std::string name = NewTemporaryName();
    const std::string full = Record(name);
    if (!recorded_) return false;  // the failure is the record's
    bool made;
    if (fd_ >= 0) {
      DiskStepAhead(DiskStep::Link);
      made = ::linkat(AT_FDCWD, files_detail::DescriptorPath(fd_).c_str(), folder_, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
    } else {
      const bool replacing = ReplacesAFile();
      DiskStepAhead(DiskStep::Create);
      fd_ = ::openat(folder_, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, replacing ? 0600 : 0666);
      made = fd_ >= 0;
      if (made && replacing) files_detail::KeepAccessOf(folder_, leaf_, fd_);
    }
    if (made) {
      Named(name, full);
      return true;
    }
    const int error = errno;
    Unrecord(full);
    errno = error;
    if (error != EEXIST) break;
  }
  return Fail();
}

// Whether the temporary will replace a plain file that hands it its access. Such a temporary is
// made closed to all but its owner and given the old file's access before it holds a byte: a
// batch's temporary has a name beside its target for as long as the batch waits, and none may
// open the new content of a file closed to them meanwhile. (KeepAccessOf never leaves it open to
// more than the old file; where it cannot give the old bits the temporary stays closed.)
bool SafeFileWrite::ReplacesAFile() const {
  struct stat st {};
  return existing_ == Existing::Replace && keepAccess_ &&
         ::fstatat(folder_, leaf_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

bool SafeFileWrite::MakeTemporary() {
  // An unnamed file takes its name through its /proc link: without /proc it gets a name now.
  static const bool procUsable = ::access("/proc/self/fd", X_OK) == 0;
  if (procUsable && !NameEveryTemporary()) {
    const bool replacing = ReplacesAFile();
    DiskStepAhead(DiskStep::Create);
    fd_ = ::openat(folder_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, replacing ? 0600 : 0666);
    if (fd_ >= 0) {
      if (replacing) files_detail::KeepAccessOf(folder_, leaf_, fd_);
      name_ = files_detail::DescriptorPath(fd_);
      return true;
    }
    if (!NoUnnamedFiles(errno)) return Fail();
  }
  return MakeNamed();
}

FileHandle SafeFileWrite::Create(uint32_t access, uint32_t flags) {
  Discard();
  closed_ = false;
  if (!OpenFolder() || !MakeTemporary()) return kInvalidFileHandle;
  const int copy = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) {
    Fail();
    Discard();
    return kInvalidFileHandle;
  }
  handle_ = files_detail::AdoptDescriptor(copy, access, flags, name_);
  if (handle_ == kInvalidFileHandle) {
    Fail(EIO, GetLastError());
    Discard();
  }
  return handle_;
}

// Moves the spare's file beside this target under a recorded name and readies it to be written
// over; false when it cannot be taken (the spare then still holds it, or it is gone).
bool SafeFileWrite::TakeOver(SafeFileWrite& spare) {
  Discard();
  closed_ = false;
  if (spare.named_.empty() || !OpenFolder()) return false;
  spare.Close();
  const FolderForStep spareFolder(spare);
  struct stat st {};
  if (spare.fd_ >= 0 || !spareFolder.Reached() ||
      ::fstatat(spare.folder_, spare.named_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
    return false;
  const std::string name = NewTemporaryName();
  const std::string full = Record(name);
  if (!recorded_) return false;
  DiskStepAhead(DiskStep::Rename);
  if (::renameat2(spare.folder_, spare.named_.c_str(), folder_, name.c_str(), RENAME_NOREPLACE) != 0) {
    Unrecord(full);
    return false;
  }
  spare.Forget();
  Named(name, full);
  const bool replacing = ReplacesAFile();
  if (!ReadyForReuse(name_, replacing)) {
    Discard();
    return false;
  }
  if (replacing) {
    const int fd = ::openat(folder_, named_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      files_detail::KeepAccessOf(folder_, leaf_, fd);
      ::close(fd);
    }
  }
  reused_ = true;
  return true;
}

bool SafeFileWrite::CreateClosed() {
  // A writer that fills the temporary by name (streams, libraries) meets the file-size limit
  // as an error too, not as a signal that ends the process.
  files_detail::IgnoreFileSizeSignal();
  if (std::unique_ptr<SafeFileWrite> spare = std::move(spare_); spare && TakeOver(*spare)) return true;
  Discard();
  closed_ = false;
  return OpenFolder() && MakeTemporary();
}

bool SafeFileWrite::Write(const void* data, std::size_t size) {
  if (fd_ < 0) {
    errno = EBADF;
    return Fail();
  }
  files_detail::IgnoreFileSizeSignal();
  for (std::size_t done = 0; done < size;) {
    DiskStepAhead(DiskStep::Write);
    const ssize_t n = ::write(fd_, static_cast<const char*>(data) + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return Fail();
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The file at the target's name, when one is replaced, hands its owner, group, extended
// attributes and permission bits to the temporary (KeepAccess.h); a new file keeps those it
// was made with. False when the temporary might be left open to more than the old file.
bool SafeFileWrite::GiveReplacedAccess() {
  if (existing_ != Existing::Replace || !keepAccess_) return true;
  const int fd = fd_ >= 0 ? fd_ : ::openat(folder_, named_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Fail();
  const bool kept = files_detail::KeepAccessOf(folder_, leaf_, fd);
  if (!kept) Fail();
  if (fd != fd_) ::close(fd);
  return kept;
}

// Gives the temporary the target's name: the unnamed one is linked, a named one renamed.
bool SafeFileWrite::TakeTargetName() {
  struct stat st {};
  if (existing_ == Existing::NeverReplace) {
    if (named_.empty()) {
      DiskStepAhead(DiskStep::Link);
      if (::linkat(AT_FDCWD, files_detail::DescriptorPath(fd_).c_str(), folder_, leaf_.c_str(), AT_SYMLINK_FOLLOW) != 0)
        return Fail();
    } else {
      DiskStepAhead(DiskStep::Rename);
      if (::renameat2(folder_, named_.c_str(), folder_, leaf_.c_str(), RENAME_NOREPLACE) != 0) {
        // A file system without that flag: a link never replaces either.
        if (errno != EINVAL || ::linkat(folder_, named_.c_str(), folder_, leaf_.c_str(), 0) != 0) return Fail();
        DiskStepAhead(DiskStep::Remove);
        ::unlinkat(folder_, named_.c_str(), 0);
      }
    }
  } else {
    // A folder or a read-only file at the name is not replaced, as MoveFile refuses it.
    if (::fstatat(folder_, leaf_.c_str(), &st, 0) == 0 && (S_ISDIR(st.st_mode) || (st.st_mode & kWriteBits) == 0)) {
      return Fail(S_ISDIR(st.st_mode) ? EISDIR : EACCES, err::AccessDenied);
    }
    if (!GiveReplacedAccess()) return false;
    if (named_.empty() && !MakeNamed()) return false;
    DiskStepAhead(DiskStep::Rename);
    if (::renameat(folder_, named_.c_str(), folder_, leaf_.c_str()) != 0) return Fail();
  }
  Forget();
  SetLastError(err::Success);
  return true;
}

bool SafeFileWrite::Commit() {
  if (!HoldsFile()) {
    errno = ENOENT;
    return Fail();
  }
  const FolderForStep folder(*this);
  if (!folder.Reached()) {
    Fail();
    Discard();  // kept under its recorded name for the next start's clean-up
    return false;
  }
  if (handle_ != kInvalidFileHandle) CloseFile(handle_);
  handle_ = kInvalidFileHandle;
  // A temporary whose descriptor was closed (a batch's, a spare's) is opened again to flush it.
  int fd = fd_;
  if (fd < 0) fd = ::openat(folder_, named_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  const int fault = DataFlushFault().load();
  if (fault != 0) errno = fault;
  if (fd >= 0) DiskStepAhead(DiskStep::Flush);
  const bool flushed = fd >= 0 && fault == 0 && ::fsync(fd) == 0;
  if (!flushed) Fail();
  if (fd >= 0 && fd != fd_) ::close(fd);
  // A file replaced is swapped with the temporary and kept under the temporary's name until the
  // new name is on the disk, so that a folder that cannot be flushed leaves the old file whole.
  const bool named = flushed && (existing_ == Existing::Replace ? PublishKeepingOld() : TakeTargetName());
  if (!named) {
    const uint32_t error = GetLastError();
    if (!(flushed && existing_ == Existing::NeverReplace && failure_.systemError == EEXIST)) Discard();
    SetLastError(error);
    return false;
  }
  if (!FlushFolder()) {
    const int error = errno;
    // The old file goes back to its name and the new one is removed; a new file stays (there
    // is nothing else to keep), and the failure is told all the same.
    if (HoldsFile()) {
      DiskStepAhead(DiskStep::Exchange);
      if (::renameat2(folder_, named_.c_str(), folder_, leaf_.c_str(), RENAME_EXCHANGE) != 0) Keep();
    }
    Discard();
    errno = error;
    return Fail();
  }
  Discard();  // the old file, under the temporary's name
  SetLastError(err::Success);
  return true;
}

// The new name is on the disk only once the folder is. A folder open for its path alone, or on
// a file system that does not flush folders, is left to the system; any other failure (EIO) is
// one of the disk, which the commit tells.
bool SafeFileWrite::FlushFolder() {
  const int fault = FolderFlushFault().load();
  if (fault != 0) {
    errno = fault;
    return false;
  }
  if (!folderReadable_) return true;
  DiskStepAhead(DiskStep::Flush);
  if (::fsync(folder_) == 0) return true;
  return errno == EINVAL || errno == EROFS || errno == EBADF;
}

std::atomic<int>& SafeFileWrite::FolderFlushFault() {
  static std::atomic<int> fault{0};
  return fault;
}

std::atomic<int>& SafeFileWrite::ExchangeFault() {
  static std::atomic<int> fault{0};
  return fault;
}

// Swaps the temporary's recorded name with the target's; false with errno.
bool SafeFileWrite::ExchangeNames() {
  DiskStepAhead(DiskStep::Exchange);
  const int fault = ExchangeFault().load();
  if (fault != 0) errno = fault;
  const bool swapped =
      fault == 0 && ::renameat2(folder_, named_.c_str(), folder_, leaf_.c_str(), RENAME_EXCHANGE) == 0;
  cannotExchange_ = !swapped && errno == EINVAL;
  return swapped;
}

std::atomic<int>& SafeFileWrite::DataFlushFault() {
  static std::atomic<int> fault{0};
  return fault;
}

bool SafeFileWrite::Retarget(const std::string& target) {
  const std::size_t slash = target.find_last_of('/'), own = target_.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash);
  if (folder != (own == std::string::npos ? std::string() : target_.substr(0, own))) return false;
  target_ = target;
  leaf_ = slash == std::string::npos ? target : target.substr(slash + 1);
  return true;
}

void SafeFileWrite::Close() {
  if (handle_ != kInvalidFileHandle) CloseFile(handle_);
  handle_ = kInvalidFileHandle;
  if (fd_ >= 0) {
    StartWriteBack(fd_);
    if (named_.empty() && !MakeNamed()) return;  // stays unnamed and open: Publish names it
    ::close(fd_);
    fd_ = -1;
  } else if (!closed_ && !named_.empty() && folder_ >= 0) {
    // A spare's file taken over, filled by name.
    const int fd = ::openat(folder_, named_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      StartWriteBack(fd);
      ::close(fd);
    }
  }
  // A spare's file taken over (filled by name) is closed as well.
  if (named_.empty()) return;
  closed_ = true;
  LetGoOfFolder();
}

// The bytes go to the disk's queue now, unwaited (a failure shows when they are waited for).
void SafeFileWrite::StartWriteBack(int fd) { ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE); }

bool SafeFileWrite::WriteDataOut() {
  if (!HoldsFile()) {
    errno = ENOENT;
    return Fail();
  }
  if (const int fault = DataFlushFault().load(); fault != 0) return Fail(fault, ErrorFromErrno(fault));
  if (fd_ >= 0) return WaitForData(fd_);  // still open: unnamed until it is published
  const FolderForStep folder(*this, true);
  if (!folder.Reached()) return Fail();
  const int fd = ::openat(folder_, named_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Fail();
  const bool written = WaitForData(fd);
  ::close(fd);
  return written;
}

// A file system without ranges written out (EINVAL, ESPIPE, ENOSYS) leaves it to the flush.
bool SafeFileWrite::WaitForData(int fd) {
  if (::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER) == 0)
    return true;
  return errno == EINVAL || errno == ESPIPE || errno == ENOSYS || Fail();
}

bool SafeFileWrite::Publish() {
  if (handle_ != kInvalidFileHandle) CloseFile(handle_);
  handle_ = kInvalidFileHandle;
  if (!HoldsFile()) {
    errno = ENOENT;
    return Fail();
  }
  const FolderForStep folder(*this);
  if (folder.Reached() ? TakeTargetName() : Fail()) return true;
  // The target's old file, kept under the recorded name by a swap, is never removed for a
  // publish that failed: it stays, for the caller to keep.
  if (holdsOld_) return false;
  const uint32_t error = GetLastError();
  Discard();
  SetLastError(error);
  return false;
}

bool SafeFileWrite::PublishKeepingOld(bool orNothing) {
  // The old file going back to its name is put back wherever its folder was moved.
  const FolderForStep folder(*this, holdsOld_);
  Close();
  if (!folder.Reached()) return Publish();  // which fails and keeps the temporary recorded
  struct stat st {};
  // Only a regular file the writer could replace is kept: never a folder or a link's target.
  if (!named_.empty() && fd_ < 0 && existing_ == Existing::Replace &&
      ::fstatat(folder_, leaf_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
      (st.st_mode & kWriteBits) != 0 && !files_detail::OpenWithoutShare(st.st_dev, st.st_ino, share::Delete) &&
      GiveReplacedAccess()) {
    if (!LetGoOfInterrupt()) return Fail();
    if (ExchangeNames()) {
      reused_ = false;  // the recorded name now holds the target's old file (or, put back, the new)
      holdsOld_ = !holdsOld_;
      SetLastError(err::Success);
      return true;
    }
    if (orNothing) return Fail();
  }
  return Publish();
}

// POSIX has no rename that replaces a name only while it holds a given file: the look before the
// swap and the swap are two steps, and another program may put anything at the name between
// them. So the swap comes first (RENAME_EXCHANGE moves entries, never following a link nor
// opening a FIFO) and the look after it, at what the swap took, which now sits under our own
// recorded name where no other program writes; what is not the file expected goes back at once.
// Between the two swaps the target's name holds the whole new file, never a part of one. What
// no name can show is a write through a descriptor another program opened on the old file
// before: that reaches the old file wherever its name is, as with any replacement by rename.
SafeFileWrite::Exchange SafeFileWrite::ExchangeIfUnchanged(const FileStamp& expected) {
  const FolderForStep folder(*this, holdsOld_);
  Close();
  if (named_.empty() || fd_ >= 0 || existing_ != Existing::Replace || !expected.Known()) {
    errno = EINVAL;
    Fail();
    return Exchange::Failed;
  }
  if (!folder.Reached()) {
    Fail();
    return Exchange::Failed;
  }
  struct stat st {};
  if (::fstatat(folder_, named_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    Fail();
    return Exchange::Failed;
  }
  const dev_t newDevice = st.st_dev;
  const ino_t newInode = st.st_ino;
  // The old file's access goes to the new one first (from the entry at the name, which is only
  // kept when it proves to be the file expected); a target open without share-delete stays.
  if (::fstatat(folder_, leaf_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
      files_detail::OpenWithoutShare(st.st_dev, st.st_ino, share::Delete)) {
    Fail(ETXTBSY, err::SharingViolation);
    return Exchange::Failed;
  }
  if (!GiveReplacedAccess()) return Exchange::Failed;
  if (!LetGoOfInterrupt()) {
    Fail();
    return Exchange::Failed;
  }
  if (!ExchangeNames()) {
    if (errno == ENOENT) return Exchange::Changed;  // nothing at the target's name any more
    Fail();
    return Exchange::Failed;
  }
  const bool same = ::fstatat(folder_, named_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
                    static_cast<uint64_t>(st.st_dev) == expected.Identity.Device &&
                    static_cast<uint64_t>(st.st_ino) == expected.Identity.Inode &&
                    static_cast<uint64_t>(st.st_size) == expected.Size &&
                    static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec == expected.Modified;
  if (same) {
    reused_ = false;  // the recorded name now holds the target's old file (or, put back, the new)
    holdsOld_ = !holdsOld_;
    SetLastError(err::Success);
    return Exchange::Swapped;
  }
  // Not the file expected: back at once. The recorded name must then hold our own new file
  // again; anything else there is another program's, put at the target's name meanwhile, and
  // stays where it is, out of this object's hands.
  DiskStepAhead(DiskStep::Exchange);
  const bool back = ::renameat2(folder_, named_.c_str(), folder_, leaf_.c_str(), RENAME_EXCHANGE) == 0;
  if (back && ::fstatat(folder_, named_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == newDevice &&
      st.st_ino == newInode)
    return Exchange::Changed;
  Forget();
  return Exchange::ChangedNotRestored;
}

// The recorded name is about to take an old file (a swap): from here on no interrupt removes
// it; the next start's clean-up settles it from the journal. False (errno EINTR) when an
// interrupt is removing it already: the process is ending, and nothing may move to that name.
bool SafeFileWrite::LetGoOfInterrupt() {
  const bool free = KeepOnInterrupt(interruptSlot_);
  interruptSlot_ = -1;
  if (!free) errno = EINTR;
  return free;
}

// The temporary is no longer this object's: renamed to the target, or removed.
void SafeFileWrite::Forget() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!named_.empty()) Unrecord(folderPath_ + "/" + named_);
  named_.clear();
  name_.clear();
  KeepOnInterrupt(interruptSlot_);
  interruptSlot_ = -1;
  reused_ = false;
  holdsOld_ = false;
}

void SafeFileWrite::Discard() {
  const uint32_t error = GetLastError();
  const int systemError = errno;
  if (handle_ != kInvalidFileHandle) CloseFile(handle_);
  handle_ = kInvalidFileHandle;
  if (!named_.empty()) {
    // Its own file goes from its folder wherever that was moved.
    const FolderForStep folder(*this, true);
    if (folder.Reached()) {
      DiskStepAhead(DiskStep::Remove);
      ::unlinkat(folder_, named_.c_str(), 0);
    }
    else
      recorded_ = false;  // its folder out of reach: it stays recorded for the next start's clean-up
  }
  Forget();
  errno = systemError;
  SetLastError(error);
}

bool SafeFileWrite::RemovePublished(const FileStamp& made) {
  if (HoldsFile() || !made.Known()) {
    errno = EINVAL;
    return Fail();
  }
  const FolderForStep folder(*this, true);
  if (!folder.Reached()) return Fail();
  struct stat st {};
  if (::fstatat(folder_, leaf_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return Fail();
  if (!S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_dev) != made.Identity.Device ||
      static_cast<uint64_t>(st.st_ino) != made.Identity.Inode || static_cast<uint64_t>(st.st_size) != made.Size ||
      static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec != made.Modified) {
    errno = EEXIST;  // another file than the one published
    return Fail();
  }
  DiskStepAhead(DiskStep::Remove);
  return ::unlinkat(folder_, leaf_.c_str(), 0) == 0 || Fail();
}

bool WriteFileSafely(const std::string& target, std::string_view bytes, FileFailure* failure,
                     SafeFileWrite::Existing existing) {
  SafeFileWrite file(target, existing);
  const bool ok = file.CreateClosed() && file.Write(bytes) && file.Commit();
  if (!ok && failure != nullptr) *failure = file.Failure();
  return ok;
}

}  // namespace platform
