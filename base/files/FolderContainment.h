// Whether a path stays inside a folder once every symbolic link is resolved: the file set
// opens, rewrites and moves only files that do, whatever names a folder or a DICOMDIR holds.
#pragma once

#include <string>
#include <utility>

namespace ORN_std {

// The folder's absolute path with every symbolic link resolved, without a trailing separator;
// "" when it does not exist.
std::string ResolvedFolder(const std::string& folder);
// True when the resolved path lies strictly below the resolved folder (both as
// ResolvedFolder gives them).
bool IsBelow(const std::string& resolvedFolder, const std::string& resolvedPath);
// True when the path names an existing regular file (not a folder, FIFO or device) whose
// resolved path lies below the resolved folder; that path goes to `resolved` when given.
bool IsRegularFileInside(const std::string& resolvedFolder, const std::string& path, std::string* resolved = nullptr);

// IsRegularFileInside for the many files of one pass over a file set: the resolved path of the
// last parent folder is kept, so a file whose name is no symbolic link costs its attribute
// query instead of a link lookup for every component of its path. A file that is a link, a
// name with "." or "..", or a parent that cannot be resolved goes the whole way. Keep one only
// for the length of a pass: a folder turned into a link meanwhile is not noticed by it.
class TanContainedFiles {
 public:
  explicit TanContainedFiles(std::string resolvedFolder) : FRoot(std::move(resolvedFolder)) {}
  bool IsRegularFileInside(const std::string& path, std::string* resolved = nullptr);

 private:
  std::string FRoot;
  std::string FParent;          // the last parent folder as given
  std::string FParentResolved;  // and resolved; empty when none is kept
};

}  // namespace ORN_std
