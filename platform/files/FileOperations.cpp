#include "platform/files/FileOperations.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/core/LastError.h"
#include "platform/files/DiskSteps.h"
#include "platform/files/OpenFileTable.h"
#include "platform/files/SafeFileWrite.h"

namespace platform {

namespace {

constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

bool Fail() {
  SetLastErrorFromErrno();
  return false;
}

bool Fail(uint32_t code) {
  SetLastError(code);
  return false;
}

bool CopyContent(int from, int to) {
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const ssize_t n = ::read(from, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(to, buffer.data() + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return false;
      done += w;
    }
  }
}

// Copies the user extended attributes (the attribute word and a stored creation time).
void CopyStoredAttributes(int from, int to) {
  for (const char* name : {"user.vistrel.attributes", "user.vistrel.creationtime"}) {
    char value[64];
    const ssize_t n = ::fgetxattr(from, name, value, sizeof value);
    if (n > 0) ::fsetxattr(to, name, value, static_cast<size_t>(n), 0);
  }
}

bool OpenWithoutDeleteSharing(const struct stat& st) {
  return files_detail::OpenWithoutShare(st.st_dev, st.st_ino, 0x4);
}

}  // namespace

bool CopyFile(const std::string& existing, const std::string& target, bool failIfExists) {
  struct stat src {};
  struct stat dst {};
  if (existing.empty() || target.empty()) return Fail(err::PathNotFound);
  if (::stat(existing.c_str(), &src) != 0) return Fail();
  if (!S_ISREG(src.st_mode)) return Fail(err::AccessDenied);
  if (::stat(target.c_str(), &dst) == 0) {
    if (failIfExists) return Fail(err::FileExists);
    if (S_ISDIR(dst.st_mode) || (dst.st_mode & kWriteBits) == 0) return Fail(err::AccessDenied);
    if (dst.st_dev == src.st_dev && dst.st_ino == src.st_ino) return Fail(err::SharingViolation);
  }
  // O_NONBLOCK and a second look at what opened: a pipe put under the name since the check is
  // refused, never waited for.
  const int from = ::open(existing.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (from < 0) return Fail();
  struct stat opened {};
  if (::fstat(from, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    ::close(from);
    return Fail(err::AccessDenied);
  }
  // The copy is written as every file is: into a temporary of the target's folder, flushed, then
  // given the target's name (never replacing one when failIfExists); a copy cut short, by an
  // error or a kill, leaves the target as it was and nothing of its own.
  SafeFileWrite copy(target, failIfExists ? SafeFileWrite::Existing::NeverReplace : SafeFileWrite::Existing::Replace);
  copy.KeepReplacedAccess(false);  // a copy takes its source's mode and attributes, as below
  if (copy.Create() == kInvalidFileHandle) {
    const uint32_t error = GetLastError();
    ::close(from);
    return Fail(error);
  }
  const int to = copy.Descriptor();
  bool ok = CopyContent(from, to);
  int e = errno;
  if (ok) {
    CopyStoredAttributes(from, to);
    const struct timespec times[2] = {src.st_atim, src.st_mtim};
    ok = ::futimens(to, times) == 0 && ::fchmod(to, src.st_mode & 07777) == 0;
    e = errno;
  }
  ::close(from);
  if (!ok) {
    copy.Discard();
    return Fail(ErrorFromErrno(e));
  }
  if (!copy.Commit()) {
    const uint32_t error = GetLastError();
    copy.Discard();
    return Fail(error);
  }
  SetLastError(err::Success);
  return true;
}

bool MoveFile(const std::string& existing, const std::string& target, uint32_t flags) {
  struct stat src {};
  if (existing.empty() || target.empty()) return Fail(err::PathNotFound);
  if (::lstat(existing.c_str(), &src) != 0) return Fail();
  if (OpenWithoutDeleteSharing(src)) return Fail(err::SharingViolation);
  const bool replace = flags & move_flags::ReplaceExisting;
  struct stat dst {};
  if (replace && ::stat(target.c_str(), &dst) == 0 &&
      !(dst.st_dev == src.st_dev && dst.st_ino == src.st_ino) &&
      (S_ISDIR(dst.st_mode) || (dst.st_mode & kWriteBits) == 0))
    return Fail(err::AccessDenied);
  if (::renameat2(AT_FDCWD, existing.c_str(), AT_FDCWD, target.c_str(),
                  replace ? 0 : RENAME_NOREPLACE) == 0) {
    SetLastError(err::Success);
    return true;
  }
  if (errno == EEXIST) return Fail(err::AlreadyExists);
  if (errno != EXDEV) return Fail();
  if (!(flags & move_flags::CopyAllowed) || S_ISDIR(src.st_mode)) return Fail(err::NotSameDevice);
  if (!CopyFile(existing, target, !replace)) {
    if (GetLastError() == err::FileExists) SetLastError(err::AlreadyExists);
    return false;
  }
  if (::unlink(existing.c_str()) != 0) return Fail();
  SetLastError(err::Success);
  return true;
}

namespace {
// The process's umask as /proc tells it (reading it with umask() would change it meanwhile for
// the other threads); -1 when it cannot be read.
int ProcessUmask() {
  static const int mask = [] {
    FILE* status = std::fopen("/proc/self/status", "re");
    if (status == nullptr) return -1;
    char line[256];
    int value = -1;
    while (std::fgets(line, sizeof line, status) != nullptr)
      if (std::sscanf(line, "Umask: %o", &value) == 1) break;
    std::fclose(status);
    return value;
  }();
  return mask;
}
}  // namespace

bool ReadyForReuse(const std::string& path, bool closed) {
  const int mask = ProcessUmask();
  if (path.empty() || mask < 0) return false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == ::geteuid() &&
            st.st_gid == ::getegid() && ::flistxattr(fd, nullptr, 0) == 0;
  // A write lease is granted only while no other descriptor, of any process, has the file
  // open: a reader or mapping of the old file must keep seeing its bytes.
  ok = ok && ::fcntl(fd, F_SETLEASE, F_WRLCK) == 0;
  if (ok) ::fcntl(fd, F_SETLEASE, F_UNLCK);
  ok = ok && ::fchmod(fd, closed ? 0600 : 0666 & ~static_cast<mode_t>(mask)) == 0;
  ::close(fd);
  return ok;
}

namespace {
// DeleteFile's work; with `plainOnly` anything but a plain file (a link too) is refused.
bool Delete(const std::string& path, bool plainOnly) {
  struct stat st {};
  if (path.empty()) return Fail(err::PathNotFound);
  if (::lstat(path.c_str(), &st) != 0) return Fail();
  if (S_ISDIR(st.st_mode) || (plainOnly && !S_ISREG(st.st_mode))) return Fail(err::AccessDenied);
  if (!S_ISLNK(st.st_mode) && (st.st_mode & kWriteBits) == 0) return Fail(err::AccessDenied);
  if (OpenWithoutDeleteSharing(st)) return Fail(err::SharingViolation);
  if (::unlink(path.c_str()) != 0) return Fail();
  SetLastError(err::Success);
  return true;
}
}  // namespace

bool DeleteFile(const std::string& path) { return Delete(path, false); }

bool DeletePlainFile(const std::string& path) { return Delete(path, true); }

bool CreateDirectory(const std::string& path) {
  if (path.empty()) return Fail(err::PathNotFound);
  // A missing parent is a missing path, as Win32 reports it.
  if (::mkdir(path.c_str(), 0777) != 0) return errno == ENOENT ? Fail(err::PathNotFound) : Fail();
  SetLastError(err::Success);
  return true;
}

bool RemoveDirectory(const std::string& path) {
  if (path.empty()) return Fail(err::PathNotFound);
  if (::rmdir(path.c_str()) != 0) {
    if (errno == ENOTEMPTY || errno == EEXIST) return Fail(err::DirNotEmpty);
    return errno == ENOENT ? Fail(err::PathNotFound) : Fail();
  }
  SetLastError(err::Success);
  return true;
}

bool FullPath(const std::string& path, std::string* out) {
  std::string whole;
  if (path.empty() || path[0] != '/') {
    char* cwd = ::getcwd(nullptr, 0);
    if (!cwd) return Fail();
    whole = cwd;
    std::free(cwd);
    whole += '/';
  }
  whole += path;
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= whole.size()) {
    size_t end = whole.find('/', start);
    if (end == std::string::npos) end = whole.size();
    const std::string part = whole.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string result;
  for (const auto& part : parts) result += "/" + part;
  const bool trailing = !path.empty() && path.back() == '/';
  if (result.empty() || trailing) result += '/';
  *out = result;
  SetLastError(err::Success);
  return true;
}

bool ResolvedPath(const std::string& path, std::string* out) {
  if (path.empty()) return Fail(err::PathNotFound);
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return Fail();
  *out = resolved;
  std::free(resolved);
  SetLastError(err::Success);
  return true;
}

bool GetFileId(const std::string& path, FileId* id) {
  struct stat st {};
  if (path.empty()) return Fail(err::PathNotFound);
  if (::stat(path.c_str(), &st) != 0) return Fail();
  id->device = st.st_dev;
  id->inode = st.st_ino;
  SetLastError(err::Success);
  return true;
}

namespace {
// Opens the path read-only, runs the flush on its descriptor and closes it again.
template <class Flush>
bool FlushByPath(const std::string& path, int flags, Flush flush) {
  DiskStepAhead(DiskStep::Flush);
  if (path.empty()) return Fail(err::PathNotFound);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | flags);
  if (fd < 0) return Fail();
  const bool ok = flush(fd) == 0;
  const int error = errno;
  ::close(fd);
  if (!ok) {
    SetLastErrorFromErrno(error);
    return false;
  }
  SetLastError(err::Success);
  return true;
}

// The fault a test sets fails the flush after the open, as a failing disk does.
int FaultOr(int result) {
  const int fault = SafeFileWrite::DataFlushFault().load();
  if (fault == 0) return result;
  errno = fault;
  return -1;
}
}  // namespace

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool FlushFileSystem(const std::string& path) {
  return FlushByPath(path, 0, [](int fd) { return FaultOr(::syncfs(fd)); });
}

bool FlushFileData(const std::string& path) {
  return FlushByPath(path, 0, [](int fd) { return FaultOr(::fdatasync(fd)); });
}

bool FlushFolder(const std::string& folder) {
  if (const int fault = SafeFileWrite::FolderFlushFault().load(); fault != 0) {
    SetLastErrorFromErrno(fault);
    errno = fault;
    return false;
  }
  // As a single write's: a folder that may not be read, or a file system that does not flush
  // folders, is left to the system; any other failure (EIO) is one of the disk.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) DiskStepAhead(DiskStep::Flush);
  const int error = fd < 0 ? errno : ::fsync(fd) == 0 ? 0 : errno;
  if (fd >= 0) ::close(fd);
  if (error == 0 || error == EACCES || error == EINVAL || error == EROFS) {
    SetLastError(err::Success);
    return true;
  }
  SetLastErrorFromErrno(error);
  errno = error;
  return false;
}

}  // namespace platform
