// The temporaries our writers fill beside a target before renaming them over it:
// ".<name>.<pid>.<serial>.part", or ".vt.<pid>.<serial>.part" when the target's name leaves no
// room within one file-name length. A killed writer leaves its temporary behind; such a file is
// never taken for a user's file, and a later writer in its folder removes it once the process
// named in it has ended.
#pragma once

#include <cstdint>
#include <string>

namespace ORN_std {

// The longest name of one folder entry, in bytes.
constexpr std::size_t kMaxFileNameLength = 255;

// The temporary of a writer of this process for the target, in the target's folder.
std::string WriterTemporaryName(const std::string& target, uint32_t serial);
// Whether a file name (no folder) is a writer's temporary, of this or an earlier naming
// (".<name>.<number>.part").
bool IsWriterTemporaryName(const std::string& fileName);
// The process id a temporary's name holds; 0 when the name holds none.
uint32_t WriterTemporaryProcess(const std::string& fileName);
// Removes the temporaries in the folder ("" the current one) whose writer process has ended;
// a folder is looked through at most once a minute. The number removed.
int CleanStaleWriterTemporaries(const std::string& folder);
// Looks through every folder again on the next clean (for tests).
void ForgetCleanedFolders();

}  // namespace ORN_std
