// The files a folder build or AddFile leaves out of the record tree, each with its reason, and
// where they are told. With a reject folder (made when the first file needs it) a file that
// could not be added is moved there, or only named where it must stay, with a line in its log
// "DicomkDirErrors.log"; without one, a file left out stays where it is and is named in the
// left-out log, when the caller gave one. Entries of a listing are named relative to the file
// set's folder, which this reads from the file set at each call.
#pragma once

#include <string>
#include <vector>

#include "dicom/entities/tree/TanGeneralDirectoryInfo.h"

namespace ORN_dicom {

// A file that a build or AddFile left out of the record tree: its path and why.
struct TanLeftOutFile {
  std::string path;
  std::string reason;
  bool duplicate = false;  // another file holds the same SOP instance
};

class TanLeftOutFiles {
 public:
  static constexpr const char* kRejectLogName = "DicomkDirErrors.log";

  // folder and folderWithSeparator are the file set's own, read when a file is left out.
  TanLeftOutFiles(const std::string& folder, const std::string& folderWithSeparator, std::string rejectFolder);
  TanLeftOutFiles(const TanLeftOutFiles&) = delete;
  TanLeftOutFiles& operator=(const TanLeftOutFiles&) = delete;

  const std::string& RejectFolder() const { return FRejectFolder; }
  bool HasRejectFolder() const { return !FRejectFolder.empty(); }
  void SetLeftOutLog(const std::string& logPath) { FLeftOutLog = logPath; }
  const std::vector<TanLeftOutFile>& Files() const { return FFiles; }
  void Clear() { FFiles.clear(); }

  // Leaves out a listed file that stays where it is, with the reason: kept in the list and
  // named in the reject log (or the left-out log).
  void LeaveInPlace(const std::string& entry, const std::string& reason);
  // A listed file that cannot be read, so cannot be copied either: it stays where it is, named
  // in the reject folder's log.
  void NotReadable(const std::string& entry, const std::string& reason);
  // Keeps a file left out with its reason, and names it in the left-out log when there is no
  // reject folder to take it.
  void LeaveOut(const std::string& entry, const std::string& reason, bool duplicate = false);
  // Moves (or, with move clear, only logs) a file that could not be added.
  void Reject(const std::string& entry, const std::string& reason, bool move);
  // Files that left the tree because a newer file holds the same instance.
  void RejectDisplaced(const std::vector<TanDuplicateFile>& displaced, bool move);

 private:
  const std::string& FFolder;
  const std::string& FFolderWithSeparator;
  std::string FRejectFolder;
  std::string FLeftOutLog;
  std::vector<TanLeftOutFile> FFiles;
};

}  // namespace ORN_dicom
