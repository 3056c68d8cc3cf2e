#include "app/mainwindow/HostFileCache.h"

#include <cctype>
#include <filesystem>
#include <sstream>

#include "platform/files/FileOperations.h"
#include "platform/files/OwnFolders.h"
#include "platform/files/SafeFileWrite.h"

namespace vistrel_main {

THostFileCache::THostFileCache(std::string parent) : FParent(std::move(parent)) {}

std::string THostFileCache::CopyOf(const std::string& patientID, const std::string& fileID, const TWriter& write) {
  std::string patient = patientID;
  for (char& c : patient)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  if (patient.empty()) patient = "_";
  std::string relative = fileID;
  for (char& c : relative)
    if (c == '\\') c = '/';
  if (relative.empty() || relative.find("..") != std::string::npos || relative[0] == '/') return std::string();
  relative = patient + "/" + relative;

  if (FFolder.empty()) {
    std::string parent = FParent;
    if (parent.empty()) {
      std::error_code error;
      parent = std::filesystem::temp_directory_path(error).string();
      if (error) return std::string();
    }
    FFolder = platform::MakeNewOwnFolder(parent, "vistrel-host-");
    if (FFolder.empty()) return std::string();
  }
  const std::string path = FFolder + "/" + relative;
  if (FCopies.count(path)) return path;
  const size_t slash = relative.find_last_of('/');
  if (!MakeFolders(relative.substr(0, slash))) return std::string();

  // Takes its name only when whole and on the disk, never over an entry that is there.
  // Written through the temporary's own descriptor, never reopened by a name.
  std::ostringstream content;
  if (!write(content)) return std::string();
  platform::SafeFileWrite copy(path, platform::SafeFileWrite::Existing::NeverReplace);
  if (copy.Create() == platform::kInvalidFileHandle || !copy.Write(content.view()) || !copy.Commit())
    return std::string();
  FCopies.insert(path);
  return path;
}

bool THostFileCache::MakeFolders(const std::string& relative) {
  for (size_t end = relative.find('/'); ; end = relative.find('/', end + 1)) {
    const std::string folder = FFolder + "/" + relative.substr(0, end);
    if (!platform::CreateDirectory(folder) && !platform::IsFolderNoLink(folder)) return false;
    if (end == std::string::npos) return true;
  }
}

}  // namespace vistrel_main
