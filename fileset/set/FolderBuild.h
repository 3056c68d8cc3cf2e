// The build of a file set from every Part 10 file below a folder, into a new record tree. The
// folder is listed (only regular files inside it); a DICOMDIR and a writer's temporary are passed
// over; a name no Referenced File ID can hold, a path longer than the system takes, a file that
// cannot be read and a file that is no DICOM file are left out with their reason; the others are
// read ahead and placed in the tree in the list's order (TanFilePlacer), each one placed told to
// the caller, each refused one left out (and moved to the reject folder when asked).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "fileset/dicomdir/TanDicomDirObject.h"
#include "fileset/set/FileSetPass.h"
#include "fileset/set/LeftOutFiles.h"
#include "platform/vcl/TStringList.h"

namespace ORN_dicom {

class TanFolderBuild {
 public:
  // What the build fills, the file set's own: its record tree (replaced by a new one as the
  // build begins), its validity (true once a file is added) and its last error text.
  struct TanTarget {
    std::unique_ptr<TanDicomDirObject>& dicomDir;
    bool& valid;
    std::string& lastError;
  };

  // The folder as a full path without a trailing separator, and with one.
  TanFolderBuild(const std::string& folder, const std::string& folderWithSeparator, TanTarget target,
                 TanLeftOutFiles& leftOut, const TanPassHandlers& handlers);
  TanFolderBuild(const TanFolderBuild&) = delete;
  TanFolderBuild& operator=(const TanFolderBuild&) = delete;

  // False when a file could not be added, read or named, or the folder not opened. Files
  // refused by the tree are moved to the reject folder with moveRejected.
  bool Run(bool moveRejected);

 private:
  bool AddFiles(TStringList& list, bool moveRejected);
  // Leaves out a listed file whose name the set cannot use (control characters or a backslash,
  // which no Referenced File ID names; a path longer than the system takes) with the reason:
  // a line in the reject log (or the left-out log); the file is not moved.
  void RefuseName(const std::string& entry, const std::string& reason);
  // Logs a listed file that cannot be read; it is neither added nor moved.
  void LogNotReadable(const std::string& entry);

  const std::string& FFolder;
  const std::string& FFolderWithSeparator;
  std::unique_ptr<TanDicomDirObject>& FDicomDir;
  bool& FValid;
  std::string& FLastError;
  TanLeftOutFiles& FLeftOut;
  const TanPassHandlers& FHandlers;
};

}  // namespace ORN_dicom
