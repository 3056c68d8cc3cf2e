// The copies of the host's files that a session run hands its engines (processes of their own,
// which cannot ask the host). They live in a folder of this cache's own making inside the run's
// process folder (named by the process's creation time and id and recorded as the program's
// own, as the key-image folders are), below "vistrel-host-<user id>" in the temporary folder:
// a name an earlier run used never holds this run's copies. Each copy is kept per patient under
// its file ID and made once in the run. The copies are the patient's images: they go when the
// session ends (RemoveCopies, also with the cache), and what a killed run left goes at a later
// start once its process has ended (RemoveEndedRunsCopies).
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

  // The copies go below `parent`, the temporary folder unless one is given.
  explicit THostFileCache(std::string parent = std::string());
  ~THostFileCache();
  THostFileCache(const THostFileCache&) = delete;
  THostFileCache& operator=(const THostFileCache&) = delete;

  // The path of the copy of the patient's file: the one made before in this run, else a new
  // one that `write` fills. Empty when the file ID would lead out of the folder (absolute, "..")
  // or the copy could not be made (nothing of it is left then).
  std::string CopyOf(const std::string& patientID, const std::string& fileID, const TWriter& write);
  // Why the last CopyOf failed here, with the system's text ("the folder /x cannot be made: No
  // such file or directory"); empty after a success, a refused file ID, or a writer that failed
  // (whose own code tells why).
  const std::string& LastFailure() const { return FLastFailure; }

  // Removes every copy with the cache's folder, and the run's folder once no other cache of the
  // run holds one in it. A later copy makes a new folder.
  void RemoveCopies();

  // The cache's folder, empty before the first copy.
  const std::string& Folder() const { return FFolder; }

  // Removes the folders of ended runs below `parent` (the temporary folder unless one is given)
  // with their copies: only a run's folder the program recorded as its own whose process has
  // ended; anything else there stays. Nothing goes while another run of this user is present on
  // the folder of runs (each run holds its presence lock from its first copy or this call to its
  // end, RunPresence.h). The number of folders removed.
  static int RemoveEndedRunsCopies(const std::string& parent = std::string());

 private:
  // Makes the folders of `relative` below the cache's folder that are missing; false when one
  // cannot be made or is not a real folder.
  bool MakeFolders(const std::string& relative);

  std::string FParent;
  std::string FRunFolder;  // the run's process folder
  std::string FFolder;     // this cache's folder in it
  std::set<std::string> FCopies;  // full paths of the copies made
  std::string FLastFailure;
};

}  // namespace vistrel_main
