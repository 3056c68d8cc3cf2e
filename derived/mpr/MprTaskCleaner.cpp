#include "derived/mpr/MprTaskCleaner.h"

#include <cstdint>
#include <vector>

#include "derived/keyimages/KeyImageCleaner.h"
#include "platform/files/FileAttributes.h"
#include "platform/files/FileOperations.h"
#include "platform/files/FindFiles.h"

namespace vistrel {

namespace {

namespace attr = platform::attr;

struct Entry {
  std::string Name;
  uint32_t Word = 0;
};

std::vector<Entry> EntriesOf(const std::string& folder) {
  std::vector<Entry> entries;
  platform::FindData data;
  platform::FindHandle find = platform::FindFirstFile(folder + "/*", &data);
  if (find == platform::kInvalidFindHandle) return entries;
  do {
    if (data.name != "." && data.name != "..") entries.push_back({data.name, data.attributes});
  } while (platform::FindNextFile(find, &data));
  platform::FindClose(find);
  return entries;
}

// Eight upper-case hexadecimal digits: how a run numbers its task folders and slices.
bool IsNumber(const std::string& name) {
  return name.size() == 8 && name.find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

bool HasSuffix(const std::string& name, const std::string& suffix) {
  return name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// A folder itself: a link to one carries the reparse bit as well.
bool IsFolder(const Entry& e) { return e.Word == attr::Directory; }
bool IsPlainFile(const Entry& e) { return !(e.Word & (attr::Directory | attr::Device | attr::ReparsePoint)); }

bool IsEngineFolder(const Entry& e) {
  const std::string prefix = kMprEngineFolderPrefix;
  return IsFolder(e) && e.Name.compare(0, prefix.size(), prefix) == 0 && IsNumber(e.Name.substr(prefix.size()));
}

bool IsEngineFile(const Entry& e) {
  const bool half = HasSuffix(e.Name, ".part") && IsNumber(e.Name.substr(0, e.Name.size() - 5));
  const bool marker = e.Name == "success" || e.Name == "cancel" || e.Name == "error";
  return (IsNumber(e.Name) || half || marker) && IsPlainFile(e);
}

int DeleteFiles(const std::string& folder, bool (*ours)(const Entry&)) {
  int deleted = 0;
  for (const Entry& e : EntriesOf(folder))
    if (ours(e) && platform::DeleteFile(folder + "/" + e.Name)) ++deleted;
  return deleted;
}

}  // namespace

int RemoveEndedMprTasks(const std::string& processFolder) {
  int deleted = 0;
  for (const Entry& task : EntriesOf(processFolder)) {
    if (!IsFolder(task) || !IsNumber(task.Name)) continue;
    const std::string folder = processFolder + "/" + task.Name;
    for (const Entry& e : EntriesOf(folder)) {
      if (!IsEngineFolder(e)) continue;
      deleted += DeleteFiles(folder + "/" + e.Name, IsEngineFile);
      platform::RemoveDirectory(folder + "/" + e.Name);  // only when empty
    }
    // The slice the run was writing when it ended.
    deleted += DeleteFiles(folder, [](const Entry& e) { return IsNumber(e.Name) && IsPlainFile(e); });
    deleted += orn_key_images::RemoveFinishedKeyImages(folder, true);
  }
  return deleted;
}

int RemoveWhatAnEndedRunLeft(const std::string& processFolder) {
  const int tasks = RemoveEndedMprTasks(processFolder);
  return tasks + orn_key_images::RemoveFinishedKeyImages(processFolder, true);
}

}  // namespace vistrel
