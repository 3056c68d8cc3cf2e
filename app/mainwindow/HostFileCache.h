// The copies of the host's files that a session run hands its engines (processes of their own,
// which cannot ask the host). They live in a folder of the run's own making in the temporary
// folder, a new one for each run: a name an earlier run used (its process id come again) may
// hold its copies of other files under the same patient and file IDs. Each copy is kept per
// patient under its file ID and made once in the run. The copies outlive the run: an export
// job it started may still be reading them.
#pragma once

#include <functional>
#include <ostream>
#include <set>
#include <string>

namespace vistrel_main {

class THostFileCache {
 public:
  // Writes the file's content; false when it could not be had or written.
  using TWriter = std::function<bool(std::ostream&)>;

  // The run's folder is made in `parent`, the temporary folder unless one is given.
  explicit THostFileCache(std::string parent = std::string());

  // The path of the copy of the patient's file: the one made before in this run, else a new
  // one that `write` fills. Empty when the file ID would lead out of the folder (absolute, "..")
  // or the copy could not be made (nothing of it is left then).
  std::string CopyOf(const std::string& patientID, const std::string& fileID, const TWriter& write);

  // The run's folder, empty before the first copy.
  const std::string& Folder() const { return FFolder; }

 private:
  // Makes the folders of `relative` below the run's folder that are missing; false when one
  // cannot be made or is not a real folder.
  bool MakeFolders(const std::string& relative);

  std::string FParent;
  std::string FFolder;
  std::set<std::string> FCopies;  // full paths of the copies made
};

}  // namespace vistrel_main
