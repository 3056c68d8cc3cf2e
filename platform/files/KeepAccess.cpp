#include "platform/files/KeepAccess.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/files/DiskSteps.h"
#include "platform/files/OpenFileTable.h"

namespace platform::files_detail {

namespace {

constexpr const char* kAccessList = "system.posix_acl_access";
// Tied to a program's bytes: a rewrite never hands it on.
constexpr std::string_view kCapabilities = "security.capability";
// The security module's label of the new file is the module's to give; it is copied where the
// module lets it, but never removed.
constexpr std::string_view kSecurityPrefix = "security.";
// Names and values are at most 64 KiB each on Linux; a few tries cover one that grows meanwhile.
constexpr int kTries = 4;

// What a listxattr or getxattr-like call fills (asked for its size first, then with room);
// nullopt with errno when it fails.
std::optional<std::string> Fetch(const std::function<ssize_t(char*, size_t)>& call) {
  for (int attempt = 0; attempt < kTries; ++attempt) {
    const ssize_t size = call(nullptr, 0);
    if (size < 0) return std::nullopt;
    std::string buffer(static_cast<size_t>(size), '\0');
    if (size == 0) return buffer;
    const ssize_t got = call(buffer.data(), buffer.size());
    if (got >= 0) {
      buffer.resize(static_cast<size_t>(got));
      return buffer;
    }
    if (errno != ERANGE) return std::nullopt;
  }
  errno = ERANGE;
  return std::nullopt;
}

// The names of a listxattr answer; an empty list for a file system without extended attributes.
std::optional<std::vector<std::string>> Names(const std::function<ssize_t(char*, size_t)>& list) {
  const std::optional<std::string> text = Fetch(list);
  if (!text) {
    if (errno == ENOTSUP) return std::vector<std::string>();
    return std::nullopt;
  }
  std::vector<std::string> names;
  for (size_t start = 0; start < text->size();) {
    const size_t end = text->find('\0', start);
    const size_t stop = end == std::string::npos ? text->size() : end;
    if (stop > start) names.emplace_back(*text, start, stop - start);
    start = stop + 1;
  }
  return names;
}

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Makes the extended attributes of `to` those of the file at `from` (a path); false when the
// access list may differ: the old one could not be read or set, or one the new file got from
// its folder could not be removed.
bool CopyAttributes(const std::string& from, int to) {
  const std::optional<std::vector<std::string>> old =
      Names([&](char* buffer, size_t size) { return ::listxattr(from.c_str(), buffer, size); });
  if (!old) return false;
  bool listKept = true;
  for (const std::string& name : *old) {
    if (name == kCapabilities) continue;
    const std::optional<std::string> value =
        Fetch([&](char* buffer, size_t size) { return ::getxattr(from.c_str(), name.c_str(), buffer, size); });
    const bool set = value && ::fsetxattr(to, name.c_str(), value->data(), value->size(), 0) == 0;
    if (!set && name == kAccessList) listKept = false;
  }
  const std::optional<std::vector<std::string>> now =
      Names([&](char* buffer, size_t size) { return ::flistxattr(to, buffer, size); });
  if (!now) return false;
  for (const std::string& name : *now) {
    if (Contains(*old, name) || std::string_view(name).substr(0, kSecurityPrefix.size()) == kSecurityPrefix) continue;
    if (::fremovexattr(to, name.c_str()) != 0 && name == kAccessList) listKept = false;
  }
  return listKept;
}

}  // namespace

bool KeepAccessOf(int folder, const std::string& leaf, int to) {
  DiskStepAhead(DiskStep::Access);
  // Opened for its path alone: a file this process may not read still has its access kept.
  const int from = ::openat(folder, leaf.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (from < 0) return true;
  struct stat was {}, now {};
  if (::fstat(from, &was) != 0 || !S_ISREG(was.st_mode) || ::fstat(to, &now) != 0) {
    ::close(from);
    return true;
  }
  mode_t mode = was.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO);
  if (now.st_uid != was.st_uid || now.st_gid != was.st_gid) {
    // A group is kept where the owner could not be (EPERM for anyone but root).
    if (::fchown(to, was.st_uid, was.st_gid) != 0 && ::fchown(to, static_cast<uid_t>(-1), was.st_gid) != 0) {
    }
    if (::fstat(to, &now) != 0) now.st_gid = static_cast<gid_t>(-1);
  }
  if (now.st_gid != was.st_gid) mode &= ~S_IRWXG;
  // Through the descriptor's /proc link, which reaches the file itself, never a link's target.
  if (!CopyAttributes(DescriptorPath(from), to)) mode &= ~S_IRWXG;
  ::close(from);
  // Last: with an access list, the group bits are its mask, which the old mode shows.
  return ::fchmod(to, mode) == 0;
}

}  // namespace platform::files_detail
