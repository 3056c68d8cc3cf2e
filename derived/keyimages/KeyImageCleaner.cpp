#include "derived/keyimages/KeyImageCleaner.h"

#include <algorithm>
#include <optional>

#include "derived/keyimages/KeyImageFiles.h"
#include "fileset/proxy/KeyObjectSaver.h"
#include "platform/files/FileAttributes.h"
#include "platform/files/FileOperations.h"
#include "platform/files/FindFiles.h"
#include "platform/files/FolderEntries.h"
#include "platform/files/OwnFolders.h"
#include "platform/process/Process.h"
#include "platform/process/ProcessSnapshot.h"

namespace orn_key_images {

namespace {

// The names of the entries of the folder that match the mask and whose attribute word is
// exactly `word`; a link never is one of them.
std::vector<std::string> EntriesWithWord(const std::string& folder, const std::string& mask, uint32_t word) {
  std::vector<std::string> names;
  std::vector<platform::FolderEntry> entries;
  platform::ListFolderEntries(folder, entries);
  for (const platform::FolderEntry& entry : entries)
    if (entry.attributes == word && platform::MaskMatches(mask, entry.name)) names.push_back(entry.name);
  return names;
}

std::string WithoutTrailingSeparator(std::string path) {
  if (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
  return path;
}

}  // namespace

bool TanKeyImageCleanerImplementation::IsProcessRunning(const std::string& name, int32_t* count) {
  const std::optional<std::vector<int32_t>> counts = platform::CountRunningProcesses({name}, platform::NameCase::Exact);
  if (count) *count = counts ? counts->front() : 0;
  // No snapshot: as if another instance ran, so nothing is cleaned under it.
  return !counts || counts->front() >= 2;
}

std::vector<std::string> TanKeyImageCleanerImplementation::FindStaleFolders(const std::string& root) {
  std::vector<std::string> stale;
  for (const std::string& name :
       EntriesWithWord(WithoutTrailingSeparator(root), std::string(24, '?'), platform::attr::Directory)) {
    // Any folder of that name length that is no live process's own (a name that does not read
    // as one is none's); the cleaning removes only key-image files and empty folders in it.
    if (!ORN_key_images::IsLiveProcessFolder(WithoutTrailingSeparator(root) + "/" + name)) stale.push_back(name);
  }
  return stale;
}

bool TanKeyImageCleanerImplementation::CountTransientFiles(const std::string& folder, int32_t* count) {
  const size_t found = EntriesWithWord(WithoutTrailingSeparator(folder), std::string("*") + ORN_key_images::kKeyImageExtension,
                                       platform::attr::Hidden)
                           .size();
  if (count) *count = int32_t(found);
  return found > 0;
}

bool TanKeyImageCleanerImplementation::HasStaleTransientFiles(const std::string& root, int32_t* count) {
  int32_t total = 0;
  for (const std::string& folder : FindStaleFolders(root)) {
    int32_t here = 0;
    CountTransientFiles(WithoutTrailingSeparator(root) + "/" + folder, &here);
    total += here;
    if (total > 0 && !count) break;
  }
  if (count) *count = total;
  return total > 0;
}

bool TanKeyImageCleanerImplementation::StartCleaner(uint32_t sessionLow, uint32_t sessionHigh,
                                                    const std::string& saverPath, const std::string& root,
                                                    bool removeOnly) {
  return StartKeyObjectCleaner(saverPath, root, sessionLow, sessionHigh,
                               removeOnly ? ORN_key_images::kSaverRemove : ORN_key_images::kSaverArchiveAndRemove);
}

bool StartKeyObjectCleaner(const std::string& saverPath, const std::string& root, uint32_t sessionLow,
                           uint32_t sessionHigh, int mode) {
  const std::string commandLine =
      ORN_key_images::BuildSaverCommandLine(saverPath, 0, 0, WithoutTrailingSeparator(root), mode, sessionLow,
                                            sessionHigh);
  platform::Process::Options options;
  options.suspended = true;
  options.hidden = true;
  std::unique_ptr<platform::Process> process = platform::Process::Start(commandLine, options);
  if (!process) return false;
  process->Resume();
  return true;
}

int RemoveFinishedKeyImages(const std::string& folder, bool removeTransient) {
  const std::string base = WithoutTrailingSeparator(folder);
  // A link in place of the folder leads elsewhere: never entered.
  if (base.empty() || !platform::IsFolderNoLink(base)) return 0;
  int deleted = 0;
  std::vector<std::string> names = EntriesWithWord(base, std::string("*") + ORN_key_images::kKeyImageExtension,
                                                   platform::attr::Offline);
  if (removeTransient) {
    for (std::string& name :
         EntriesWithWord(base, std::string("*") + ORN_key_images::kKeyImageExtension, platform::attr::Hidden))
      names.push_back(std::move(name));
  }
  for (const std::string& name : names) {
    const std::string path = base + "/" + name;
    platform::SetFileAttributes(path, platform::attr::Normal);
    if (platform::DeleteFile(path)) ++deleted;
  }
  // Only an empty folder goes: anything left is someone's work. A process folder gone loses its
  // record.
  if (platform::RemoveDirectory(base)) ORN_key_images::ForgetProcessFolder(base);
  return deleted;
}

}  // namespace orn_key_images
