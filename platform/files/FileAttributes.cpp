/*
 * Builds a file's attribute word from two sources, the mode and type that stat gives and a hex
 * text in an extended attribute, and writes a word back to the same two places. GetFileAttributes
 * joins both sources, while GetFileTypeAttributes uses TypeWord alone and leaves the extended
 * attribute unread. Reading and writing share StoredMask and DefaultStored, so a default that the
 * writer leaves out is what the reader fills in.
 */
#include "platform/files/FileAttributes.h"

#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/core/LastError.h"
#include "platform/files/OpenFileTable.h"

namespace platform {

namespace {

constexpr char kAttributeName[] = "user.vistrel.attributes";
constexpr uint32_t kStoredBits = attr::Hidden | attr::System | attr::Archive | attr::Temporary |
                                 attr::Offline | attr::NotContentIndexed;
constexpr uint32_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

// A folder's read-only bit has to be stored, because TypeWord derives that bit from the mode for
// non-folders only.
uint32_t StoredMask(bool directory) {
  return directory ? kStoredBits | attr::ReadOnly : kStoredBits;
}
uint32_t DefaultStored(bool directory) { return directory ? 0 : attr::Archive; }

// The stored bits, or the default when the file has none (or the file system keeps none).
uint32_t ReadStored(const std::string& path, bool directory) {
  char text[32] = {};
  // getxattr adds no terminator, so one byte is kept back for it. A value longer than 31 bytes
  // makes the call fail and so reads as the default.
  const ssize_t n = ::getxattr(path.c_str(), kAttributeName, text, sizeof text - 1);
  if (n <= 0) return DefaultStored(directory);
  text[n] = '\0';
  // Base 16 accepts the 0x prefix: "0x00000022" gives 0x22, hidden and archive. The mask drops
  // bits that only the file's type may set.
  return static_cast<uint32_t>(std::strtoul(text, nullptr, 16)) & StoredMask(directory);
}

}  // namespace

namespace files_detail {

uint32_t TypeWord(const struct stat& st, bool isSymlink) {
  const bool directory = S_ISDIR(st.st_mode);
  uint32_t word = 0;
  if (directory)
    word |= attr::Directory;
  else if ((st.st_mode & kWriteBits) == 0)
    word |= attr::ReadOnly;
  if (!directory && !S_ISREG(st.st_mode)) word |= attr::Device;
  if (isSymlink) word |= attr::ReparsePoint;
  return word;
}

uint32_t AttributeWord(const std::string& path, const struct stat& st, bool isSymlink) {
  const uint32_t word = ReadStored(path, S_ISDIR(st.st_mode)) | TypeWord(st, isSymlink);
  return word == 0 ? attr::Normal : word;
}

}  // namespace files_detail

namespace {
// The answer for a path whose status could not be read, with the reason as the last error.
uint32_t AttributesNotRead(const std::string& path) {
  // No system call was made for an empty path, so errno would still hold some older failure.
  if (path.empty())
    SetLastError(err::PathNotFound);
  else
    SetLastErrorFromErrno();
  return kInvalidFileAttributes;
}
}  // namespace

uint32_t GetFileAttributes(const std::string& path) {
  struct stat st {};
  struct stat link {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return AttributesNotRead(path);
  const bool isSymlink = ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
  SetLastError(err::Success);
  return files_detail::AttributeWord(path, st, isSymlink);
}

uint32_t GetFileTypeAttributes(const std::string& path) {
  struct stat link {};
  if (path.empty() || ::lstat(path.c_str(), &link) != 0) return AttributesNotRead(path);
  // For anything but a link, lstat has already described the file itself, which saves the second
  // call.
  struct stat st = link;
  const bool isSymlink = S_ISLNK(link.st_mode);
  if (isSymlink && ::stat(path.c_str(), &st) != 0) {
    SetLastErrorFromErrno();  // a dangling link names no file, as GetFileAttributes says
    return kInvalidFileAttributes;
  }
  SetLastError(err::Success);
  const uint32_t word = files_detail::TypeWord(st, isSymlink);
  return word == 0 ? attr::Normal : word;
}

bool SetFileAttributes(const std::string& path, uint32_t attributes) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) {
    if (path.empty())
      SetLastError(err::PathNotFound);
    else
      SetLastErrorFromErrno();
    return false;
  }
  const bool directory = S_ISDIR(st.st_mode);
  const uint32_t stored = attributes & StoredMask(directory);
  // The default is kept as no attribute at all. For a file, archive (0x20) removes the attribute,
  // while normal (0x80) masks to 0 and is written as "0x00000000"; without that text the file
  // would read back as archive.
  if (stored == DefaultStored(directory)) {
    if (::removexattr(path.c_str(), kAttributeName) != 0 && errno != ENODATA && errno != ENOTSUP) {
      SetLastErrorFromErrno();
      return false;
    }
  } else {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", stored);
    // The 10 bytes are "0x" and eight digits, without the terminator. A refusal returns before the
    // chmod below, so the mode stays as it was.
    if (::setxattr(path.c_str(), kAttributeName, text, 10, 0) != 0) {
      SetLastError(errno == ENOTSUP ? err::NotSupported : ErrorFromErrno(errno));
      return false;
    }
  }
  if (!directory) {
    const bool readOnly = attributes & attr::ReadOnly;
    const bool isReadOnly = (st.st_mode & kWriteBits) == 0;
    if (readOnly != isReadOnly) {
      // Setting read-only turns 0664 into 0444; clearing it turns 0444 into 0644. The 07777 mask
      // takes off the file type bits that st_mode also carries.
      const mode_t mode = readOnly ? (st.st_mode & ~kWriteBits) : (st.st_mode | S_IWUSR);
      if (::chmod(path.c_str(), mode & 07777) != 0) {
        SetLastErrorFromErrno();
        return false;
      }
    }
  }
  SetLastError(err::Success);
  return true;
}

}  // namespace platform
