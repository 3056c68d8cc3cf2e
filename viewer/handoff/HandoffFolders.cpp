/*
 * Makes, numbers and deletes folders through the std::filesystem calls that report errors by code.
 * The codes are not read: each function judges by what stands on disk afterwards.
 * CreateUniqueFolder tries to make the bare folder first and turns to ForceFolder only once its
 * search has stopped, and CreatePrintTempFolder puts the length limit on top of it.
 */
#include "viewer/handoff/HandoffFolders.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace vistrel::handoff {

namespace fs = std::filesystem;

std::string Hex8(uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

bool FileExists(const std::string& path) {
  std::error_code error;
  return !path.empty() && fs::is_regular_file(path, error);
}

bool FolderExists(const std::string& path) {
  std::error_code error;
  return !path.empty() && fs::is_directory(path, error);
}

bool ForceFolder(const std::string& path) {
  std::string folder = path;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (folder.empty()) return false;
  std::error_code error;
  fs::create_directories(folder, error);
  return FolderExists(folder);
}

std::string CreateUniqueFolder(const std::string& base, const std::string& prefix, const std::string& suffix) {
  std::string root = base;
  if (root.empty() || root.back() != '/') root += '/';
  std::string path;
  for (uint64_t counter = 0; counter <= 0xFFFFFFFFull; ++counter) {
    path = root + prefix + Hex8(uint32_t(counter)) + suffix;
    std::error_code error;
    // True only when this very call made the folder, so two callers racing for one number cannot
    // both get it here.
    if (fs::create_directory(path, error)) return path;
    // Only a folder at the name tries the next number; any other failure (a missing parent, a
    // plain file or a link to nothing at the name) ends the search, and the folder is forced.
    if (!FolderExists(path)) break;
  }
  // With a missing parent the search stops at counter 0 and the whole path is made here. After the
  // last counter the path is an existing folder, so the result is empty.
  if (!FolderExists(path) && ForceFolder(path)) return path;
  return {};
}

bool CreatePrintTempFolder(const std::string& base, std::string& path) {
  const std::string folder = CreateUniqueFolder(base, "TEM_", "");
  if (folder.empty() || folder.size() >= kMaxRenderFolderLength) return false;
  path = folder;
  return true;
}

bool DeleteFolderTree(const std::string& path) {
  std::string folder = path;
  // With the slash left on, the status below would look through a link at its target.
  if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  std::error_code error;
  if (!fs::is_directory(fs::symlink_status(folder, error))) return !fs::exists(folder, error);
  fs::remove_all(folder, error);
  return !fs::exists(fs::symlink_status(folder, error));
}

}  // namespace vistrel::handoff
