// The save of a file set built from a folder, all or nothing. Under the folder's lock (which the
// savers of key images take too), what a saver listed in the DICOMDIR on the disk since the tree
// was read is added first; then the pixel-data pass gives every image its index (and the Patient
// ID the records gave it) in a temporary beside it, the other files given a Patient ID and the
// DICOMDIR follow, and only once every one is written and on the disk do they replace their
// targets (TanCommitBatch::CommitAllOrNone). On failure every file is as it was, and the error
// text gives the reason and says so (or names the files that could not be put back).
#pragma once

#include <functional>
#include <string>

#include "fileset/dicomdir/TanDicomDirObject.h"
#include "fileset/set/FileSetPass.h"

namespace ORN_dicom {

class TanFolderSave {
 public:
  // Adds a file of the folder (a full path) to the file set, as its AddFile does.
  using TAddFile = std::function<void(const std::string& path)>;

  // The tree and the folder it was built from, as a full path without a trailing separator
  // and with one.
  TanFolderSave(TanDicomDirObject& dicomDir, const std::string& folder, const std::string& folderWithSeparator,
                TAddFile addFile, const TanPassHandlers& handlers);

  // False with the reason in LastError.
  bool Run();
  const std::string& LastError() const { return FLastError; }

 private:
  // Adds each instance that the DICOMDIR on the disk lists and the tree does not (neither its
  // SOP instance nor its file), when its file is a regular file inside the folder.
  void KeepListedMeanwhile();

  TanDicomDirObject& FDicomDir;
  const std::string& FFolder;
  const std::string& FFolderWithSeparator;
  TAddFile FAddFile;
  const TanPassHandlers& FHandlers;
  std::string FLastError;
};

}  // namespace ORN_dicom
