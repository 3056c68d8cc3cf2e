// Folder listing with Win32 masks: find-first, find-next, close.
//
// Entries come sorted by name (byte order), "." and ".." first, as NTFS returns them, so the
// order of a listing does not depend on the file system. Masks match without regard to letter
// case, as on Windows: "*" any run of characters, "?" one character, and "*.*" every name, also
// names without a dot. Each entry carries its attribute word (FileAttributes.h; a symbolic link
// carries the bits of its target plus the reparse-point bit), 64-bit size and three times.
#pragma once

#include <cstdint>
#include <string>

#include "platform/files/FileTime.h"

namespace platform {

enum class FindHandle : intptr_t {};
inline constexpr FindHandle kInvalidFindHandle = static_cast<FindHandle>(-1);

struct FindData {
  uint32_t attributes = 0;
  FileTime creationTime;
  FileTime lastAccessTime;
  FileTime lastWriteTime;
  uint64_t size = 0;
  std::string name;
};

// The pattern is a folder, "/" and a mask, or a mask alone for the current folder. No match
// fails with ERROR_FILE_NOT_FOUND, a missing folder with ERROR_PATH_NOT_FOUND. An entry whose
// path is longer than the system takes is found as a plain entry with no size, type or times.
FindHandle FindFirstFile(const std::string& pattern, FindData* data);
// What each entry carries: everything, or (Basic, as FindExInfoBasic spares work) the name,
// the size and only the bits of the attribute word that the file type gives (folder,
// read-only, device, link): no stored bits (hidden, system, archive) and no times, three
// system calls fewer an entry, for walks over large folders that need no more.
enum class FindDetail { Full, Basic };
FindHandle FindFirstFile(const std::string& pattern, FindData* data, FindDetail detail);
// ERROR_NO_MORE_FILES after the last entry.
bool FindNextFile(FindHandle handle, FindData* data);
bool FindClose(FindHandle handle);

bool MaskMatches(const std::string& mask, const std::string& name);

}  // namespace platform
