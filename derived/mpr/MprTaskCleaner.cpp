#include "derived/mpr/MprTaskCleaner.h"

#include <cstdint>
#include <vector>

#include "derived/keyimages/KeyImageCleaner.h"
#include "derived/keyimages/KeyImageFiles.h"
#include "platform/files/FileAttributes.h"
#include "platform/files/FileOperations.h"
#include "platform/files/FolderEntries.h"
#include "platform/files/OwnFolders.h"

namespace vistrel {

namespace {

namespace attr = platform::attr;

using Entry = platform::FolderEntry;

std::vector<Entry> EntriesOf(const std::string& folder) {
  std::vector<Entry> entries;
  platform::ListFolderEntries(folder, entries);
  return entries;
}

// Eight upper-case hexadecimal digits: how a run numbers its task folders and slices.
bool IsNumber(const std::string& name) {
  return name.size() == 8 && name.find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

bool HasSuffix(const std::string& name, const std::string& suffix) {
  return name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// A folder itself (a link to one is listed as a link), with no stored bits.
bool IsFolder(const Entry& e) { return e.kind == platform::EntryKind::Folder && e.attributes == attr::Directory; }
bool IsPlainFile(const Entry& e) { return e.kind == platform::EntryKind::File; }

bool IsEngineFolder(const Entry& e) {
  const std::string prefix = kMprEngineFolderPrefix;
  return IsFolder(e) && e.name.compare(0, prefix.size(), prefix) == 0 && IsNumber(e.name.substr(prefix.size()));
}

bool IsEngineFile(const Entry& e) {
  const bool half = HasSuffix(e.name, ".part") && IsNumber(e.name.substr(0, e.name.size() - 5));
  const bool marker = e.name == "success" || e.name == "cancel" || e.name == "error";
  return (IsNumber(e.name) || half || marker) && IsPlainFile(e);
}

int DeleteFiles(const std::string& folder, bool (*ours)(const Entry&)) {
  int deleted = 0;
  for (const Entry& e : EntriesOf(folder))
    if (ours(e) && platform::DeleteFile(folder + "/" + e.name)) ++deleted;
  return deleted;
}

}  // namespace

int RemoveEndedMprTasks(const std::string& processFolder) {
  int deleted = 0;
  // A link in place of the folder leads elsewhere: never entered.
  if (!platform::IsFolderNoLink(processFolder)) return 0;
  for (const Entry& task : EntriesOf(processFolder)) {
    if (!IsFolder(task) || !IsNumber(task.name)) continue;
    const std::string folder = processFolder + "/" + task.name;
    for (const Entry& e : EntriesOf(folder)) {
      if (!IsEngineFolder(e)) continue;
      deleted += DeleteFiles(folder + "/" + e.name, IsEngineFile);
      platform::RemoveDirectory(folder + "/" + e.name);  // only when empty
    }
    // The slice the run was writing when it ended.
    deleted += DeleteFiles(folder, [](const Entry& e) { return IsNumber(e.name) && IsPlainFile(e); });
    deleted += orn_key_images::RemoveFinishedKeyImages(folder, true);
  }
  return deleted;
}

int RemoveWhatAnEndedRunLeft(const std::string& processFolder) {
  // Only a folder the program recorded as a run's own: the root may hold the user's folders.
  if (!ORN_key_images::IsRecordedProcessFolder(processFolder)) return 0;
  const int tasks = RemoveEndedMprTasks(processFolder);
  return tasks + orn_key_images::RemoveFinishedKeyImages(processFolder, true);
}

}  // namespace vistrel
