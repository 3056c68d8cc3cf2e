// The folders of work handed to a stack's engine and of the jobs around it: a folder with all
// its missing parents, unique numbered folders (job and task folders, the engine's working
// folders), and deleting a folder tree. Paths use '/'; a folder path given out ends without a
// separator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vistrel::handoff {

// Paths of the engine's working folders must stay below this length: the requests to the
// engine hold the folder in a field of 260 bytes with its NUL.
inline constexpr size_t kMaxRenderFolderLength = 260;

// Creates the folder and every missing parent; true when it exists afterwards.
bool ForceFolder(const std::string& path);

// base, '/' unless base ends with one, prefix, a counter as 8 upper-case hex digits, suffix:
// the first counter whose folder could be made. Empty text when none could be made.
std::string CreateUniqueFolder(const std::string& base, const std::string& prefix, const std::string& suffix);

// An engine working folder "TEM_XXXXXXXX" below the base; false when it could not be made or
// its path is too long for the engine's request (a folder made but too long stays on disk).
bool CreatePrintTempFolder(const std::string& base, std::string& path);

// Deletes the folder with everything in it; an entry that cannot be deleted is left and the
// walk goes on, so it never loops. A link is removed, never followed. True when the folder is
// gone.
bool DeleteFolderTree(const std::string& path);

// Eight upper-case hexadecimal digits.
std::string Hex8(uint32_t value);

bool FileExists(const std::string& path);
bool FolderExists(const std::string& path);

}  // namespace vistrel::handoff
