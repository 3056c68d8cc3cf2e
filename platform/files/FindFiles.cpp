/*
 * Lists a folder against a wildcard mask and hands the matches out one at a time. The first call
 * does all the disk work: it reads the folder, filters and sorts the names, describes each one and
 * stores the result as a snapshot under a new key. Later calls only look that key up and step
 * through the snapshot, so changes on disk after the first call don't show. The table of snapshots
 * is shared by all threads under one mutex, and a snapshot stays in memory until its handle is
 * closed.
 */
#include "platform/files/FindFiles.h"

#include <dirent.h>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/core/LastError.h"
#include "platform/files/FileAttributes.h"
#include "platform/files/OpenFileTable.h"
#include "platform/text/CForm.h"

namespace platform {

namespace {

struct Search {
  std::vector<FindData> entries;
  // Index of the entry the next call returns; equal to the number of entries once the listing is
  // used up.
  size_t next = 0;
};

std::mutex g_mutex;
std::unordered_map<intptr_t, std::unique_ptr<Search>> g_searches;
// Grows by 4 for each search and is never wound back, so a closed handle does not come to mean a
// later search.
intptr_t g_nextKey = 0x2000;

// Matches the rest of the mask from m against the rest of the name from n. Only a star recurses,
// trying each possible end of its run: for "a*b" and "aXbb" the tries at 1 and 2 fail, and the one
// at 3 uses up both strings.
bool MatchFrom(const std::string& mask, size_t m, const std::string& name, size_t n) {
  while (m < mask.size()) {
    const char c = mask[m];
    if (c == '*') {
      while (m < mask.size() && mask[m] == '*') ++m;
      if (m == mask.size()) return true;
      for (size_t k = n; k <= name.size(); ++k)
        if (MatchFrom(mask, m, name, k)) return true;
      return false;
    }
    // The name has run out while the mask still wants a character, so "ab?" does not match "ab";
    // "ab*" does, through the star branch.
    if (n == name.size()) return false;
    if (c != '?' && AsciiLower(c) != AsciiLower(name[n])) return false;
    ++m;
    ++n;
  }
  return n == name.size();
}

bool Describe(const std::string& folder, const std::string& name, FindDetail detail, FindData* out) {
  const std::string path = folder + name;
  struct stat link {};
  if (::lstat(path.c_str(), &link) != 0) {
    if (errno != ENAMETOOLONG) return false;  // gone since the folder was read
    // Its path is longer than the system takes: the entry is kept, plain, so that a caller
    // can name it instead of passing it over.
    *out = FindData{};
    out->name = name;
    out->attributes = attr::Normal;
    return true;
  }
  struct stat st = link;
  const bool isSymlink = S_ISLNK(link.st_mode);
  // A failed stat leaves nothing usable in st, so the link's own status is put back, and the size
  // is then the link's own.
  if (isSymlink && ::stat(path.c_str(), &st) != 0) st = link;  // a dangling link stays a link
  out->name = name;
  out->size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
  if (detail == FindDetail::Basic) {
    const uint32_t word = files_detail::TypeWord(st, isSymlink);
    out->attributes = word == 0 ? attr::Normal : word;
    return true;
  }
  out->attributes = files_detail::AttributeWord(path, st, isSymlink);
  out->lastAccessTime = FileTimeFromUnix(st.st_atim.tv_sec, st.st_atim.tv_nsec);
  out->lastWriteTime = FileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  // Three sources, each overriding the one before: last write time, birth time, then the stored
  // attribute.
  out->creationTime = out->lastWriteTime;
  struct statx sx {};
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME))
    out->creationTime = FileTimeFromUnix(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec);
  // Zero-filled and read one byte short, so the text is terminated for strtoull whatever its
  // length.
  char stored[32] = {};
  const ssize_t n =
      ::getxattr(path.c_str(), "user.vistrel.creationtime", stored, sizeof stored - 1);
  if (n > 0) out->creationTime = FileTime{std::strtoull(stored, nullptr, 10)};
  return true;
}

}  // namespace

bool MaskMatches(const std::string& mask, const std::string& name) {
  // The matcher alone would demand a dot for "*.*" and pass over a name such as "Makefile".
  if (mask == "*.*" || mask == "*") return true;
  return MatchFrom(mask, 0, name, 0);
}

FindHandle FindFirstFile(const std::string& pattern, FindData* data) {
  return FindFirstFile(pattern, data, FindDetail::Full);
}

FindHandle FindFirstFile(const std::string& pattern, FindData* data, FindDetail detail) {
  const auto slash = pattern.rfind('/');
  const std::string folder =
      slash == std::string::npos ? std::string() : pattern.substr(0, slash + 1);
  const std::string mask = pattern.substr(folder.size());
  if (mask.empty()) {
    SetLastError(err::FileNotFound);
    return kInvalidFindHandle;
  }
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) {
    SetLastError(errno == ENOENT || errno == ENOTDIR ? err::PathNotFound : ErrorFromErrno(errno));
    return kInvalidFindHandle;
  }
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    if (MaskMatches(mask, entry->d_name)) names.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  // Ranks are needed because plain byte order would put a name such as "!a" ahead of ".".
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const int ra = a == "." ? 0 : (a == ".." ? 1 : 2);
    const int rb = b == "." ? 0 : (b == ".." ? 1 : 2);
    return ra != rb ? ra < rb : a < b;
  });
  auto search = std::make_unique<Search>();
  for (const auto& name : names) {
    FindData entry;
    if (Describe(folder, name, detail, &entry)) search->entries.push_back(std::move(entry));
  }
  // Also reached when names matched but every one was gone by the time it was described.
  if (search->entries.empty()) {
    SetLastError(err::FileNotFound);
    return kInvalidFindHandle;
  }
  *data = search->entries[0];
  search->next = 1;
  std::lock_guard<std::mutex> lock(g_mutex);
  const intptr_t key = g_nextKey;
  g_nextKey += 4;
  g_searches.emplace(key, std::move(search));
  SetLastError(err::Success);
  return static_cast<FindHandle>(key);
}

bool FindNextFile(FindHandle handle, FindData* data) {
  // Held through the copy, so a close on another thread cannot free the snapshot while it is being
  // read.
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_searches.find(static_cast<intptr_t>(handle));
  if (it == g_searches.end()) {
    SetLastError(err::InvalidHandle);
    return false;
  }
  Search& search = *it->second;
  if (search.next >= search.entries.size()) {
    SetLastError(err::NoMoreFiles);
    return false;
  }
  *data = search.entries[search.next++];
  SetLastError(err::Success);
  return true;
}

bool FindClose(FindHandle handle) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_searches.erase(static_cast<intptr_t>(handle)) == 0) {
    SetLastError(err::InvalidHandle);
    return false;
  }
  SetLastError(err::Success);
  return true;
}

}  // namespace platform
