#include "platform/files/FolderEntries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/core/LastError.h"
#include "platform/files/FileAttributes.h"
#include "platform/files/OpenFileTable.h"

namespace platform {

bool ListFolderEntries(const std::string& folder, std::vector<FolderEntry>& entries) {
  entries.clear();
  // No name is no folder (never the current one: a walk from an empty setting stays nowhere).
  const int fd = folder.empty() ? -1 : ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder.empty()) errno = ENOENT;
  if (fd < 0) {
    SetLastError(errno == ENOENT || errno == ENOTDIR ? err::PathNotFound : ErrorFromErrno(errno));
    return false;
  }
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    SetLastErrorFromErrno();
    ::close(fd);
    return false;
  }
  const std::string prefix = folder + "/";
  while (const dirent* d = ::readdir(dir)) {
    const std::string name = d->d_name;
    if (name == "." || name == "..") continue;
    FolderEntry entry;
    entry.name = name;
    struct stat st {};
    // Relative to the open folder: no link is followed, and a long path needs no resolving.
    if (::fstatat(fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;  // gone since the folder was read
      entries.push_back(std::move(entry));
      continue;
    }
    if (S_ISLNK(st.st_mode)) {
      entry.kind = EntryKind::Link;
      entry.attributes = attr::ReparsePoint;
    } else {
      entry.kind = S_ISDIR(st.st_mode) ? EntryKind::Folder : S_ISREG(st.st_mode) ? EntryKind::File : EntryKind::Other;
      entry.attributes = files_detail::AttributeWord(prefix + name, st, false);
    }
    entries.push_back(std::move(entry));
  }
  ::closedir(dir);
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  SetLastError(err::Success);
  return true;
}

}  // namespace platform
