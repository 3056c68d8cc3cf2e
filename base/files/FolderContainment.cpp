/*
 * Decides whether a path leads to a regular file below a given folder once links are resolved. The
 * comparison itself is plain text, so folder and path must both be resolved before it.
 * TanContainedFiles remembers the last parent folder it resolved, which saves work for a run of
 * files in one folder, and hands the unusual paths to the free function.
 */
#include "base/files/FolderContainment.h"

#include "platform/files/FileAttributes.h"
#include "platform/files/FileOperations.h"

namespace ORN_std {

std::string ResolvedFolder(const std::string& folder) {
  std::string resolved;
  if (!platform::ResolvedPath(folder.empty() ? "." : folder, &resolved)) return std::string();
  while (resolved.size() > 1 && resolved.back() == '/') resolved.pop_back();
  return resolved;
}

bool IsBelow(const std::string& resolvedFolder, const std::string& resolvedPath) {
  if (resolvedFolder.empty()) return false;
  // The closing slash keeps siblings apart: "/a/b" becomes "/a/b/", which "/a/bc" does not start
  // with. The folder itself does not count as below.
  const std::string prefix = resolvedFolder == "/" ? resolvedFolder : resolvedFolder + "/";
  return resolvedPath.size() > prefix.size() && resolvedPath.compare(0, prefix.size(), prefix) == 0;
}

bool IsRegularFileInside(const std::string& resolvedFolder, const std::string& path, std::string* resolved) {
  std::string target;
  if (path.empty() || !platform::ResolvedPath(path, &target) || !IsBelow(resolvedFolder, target)) return false;
  const uint32_t attributes = platform::GetFileTypeAttributes(target);
  if (attributes == platform::kInvalidFileAttributes ||
      (attributes & (platform::attr::Directory | platform::attr::Device)) != 0)
    return false;
  if (resolved != nullptr) *resolved = target;
  return true;
}

bool TanContainedFiles::IsRegularFileInside(const std::string& path, std::string* resolved) {
  const std::size_t slash = path.find_last_of('/');
  const std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
  // A leaf of ".." would look as if it lay below its parent when joined as text, so such paths are
  // resolved whole.
  if (FRoot.empty() || leaf.empty() || leaf == "." || leaf == "..")
    return ORN_std::IsRegularFileInside(FRoot, path, resolved);
  const std::string parent = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
  // An empty result means the last attempt failed, so the same parent is tried again.
  if (parent != FParent || FParentResolved.empty()) {
    FParent = parent;
    if (!platform::ResolvedPath(parent, &FParentResolved)) FParentResolved.clear();
    while (FParentResolved.size() > 1 && FParentResolved.back() == '/') FParentResolved.pop_back();
    if (FParentResolved.empty()) return ORN_std::IsRegularFileInside(FRoot, path, resolved);
  }
  // Attributes of the name itself: a link is resolved the whole way, anything else lies
  // where its parent does.
  const uint32_t attributes = platform::GetFileTypeAttributes(path);
  if (attributes == platform::kInvalidFileAttributes) return false;
  if ((attributes & platform::attr::ReparsePoint) != 0) return ORN_std::IsRegularFileInside(FRoot, path, resolved);
  if ((attributes & (platform::attr::Directory | platform::attr::Device)) != 0) return false;
  std::string target = FParentResolved == "/" ? "/" + leaf : FParentResolved + "/" + leaf;
  if (!IsBelow(FRoot, target)) return false;
  if (resolved != nullptr) *resolved = std::move(target);
  return true;
}

}  // namespace ORN_std
