// The entries of one folder as they stand, for walks that must not leave their tree: a
// symbolic link is listed as a link and nothing of its target is read, so a walk that enters
// only folders never follows a link into another tree, and a cleaner never mistakes a link to
// a file for the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

enum class EntryKind {
  File,
  Folder,
  Link,        // a symbolic link, to whatever it points at, or to nothing
  Other,       // a device, pipe or socket
  Unreadable,  // its status cannot be read (a folder that may be listed but not searched)
};

struct FolderEntry {
  std::string name;
  EntryKind kind = EntryKind::Unreadable;
  // The attribute word (FileAttributes.h) of a file, folder or other entry; the reparse-point
  // bit alone for a link; 0, which no attribute word is, for an unreadable entry.
  uint32_t attributes = 0;
};

// The entries of the folder sorted by name (byte order), without "." and "..". The folder
// itself is named as the caller gives it. False with the last error set and no entries when it
// cannot be listed (a missing folder, no folder or an empty name: ERROR_PATH_NOT_FOUND).
bool ListFolderEntries(const std::string& folder, std::vector<FolderEntry>& entries);

}  // namespace platform
