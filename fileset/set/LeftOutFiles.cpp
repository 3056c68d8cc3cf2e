#include "fileset/set/LeftOutFiles.h"

#include <utility>

#include "base/files/FolderContainment.h"
#include "fileset/set/FileSetFiles.h"
#include "platform/files/FileAttributes.h"
#include "platform/files/FileOperations.h"

namespace ORN_dicom {

using namespace fileset_files;

TanLeftOutFiles::TanLeftOutFiles(const std::string& folder, const std::string& folderWithSeparator,
                                 std::string rejectFolder)
    : FFolder(folder), FFolderWithSeparator(folderWithSeparator), FRejectFolder(std::move(rejectFolder)) {}

void TanLeftOutFiles::LeaveInPlace(const std::string& entry, const std::string& reason) {
  FFiles.push_back({FFolderWithSeparator + entry, reason});
  std::string log = FLeftOutLog;
  if (!FRejectFolder.empty()) {
    FRejectFolder = MakeRejectFolder(FRejectFolder);
    log = FRejectFolder.empty() ? std::string() : FRejectFolder + "/" + kRejectLogName;
  }
  // Shown with its control characters escaped: the name must not break the log's lines.
  if (!log.empty()) AppendLeftInPlaceLog(reason, FFolderWithSeparator + PrintableName(entry), log);
}

void TanLeftOutFiles::NotReadable(const std::string& entry, const std::string& reason) {
  LeaveOut(entry, reason);
  if (FRejectFolder.empty()) return;
  FRejectFolder = MakeRejectFolder(FRejectFolder);
  if (!FRejectFolder.empty()) AppendLeftInPlaceLog(reason, entry, FRejectFolder + "/" + kRejectLogName);
}

void TanLeftOutFiles::RejectDisplaced(const std::vector<TanDuplicateFile>& displaced, bool move) {
  for (const TanDuplicateFile& file : displaced) {
    if (file.path.empty()) continue;
    LeaveOut(file.path, file.reason, true);
    if (!FRejectFolder.empty()) Reject(file.path, file.reason, move);
  }
}

void TanLeftOutFiles::LeaveOut(const std::string& entry, const std::string& reason, bool duplicate) {
  const std::string path = entry.empty() || entry[0] == '/' ? entry : FFolderWithSeparator + entry;
  FFiles.push_back({path, reason, duplicate});
  // With a reject folder the file's line goes to that folder's log as it is moved.
  if (FRejectFolder.empty() && !FLeftOutLog.empty()) AppendLeftInPlaceLog(reason, path, FLeftOutLog);
}

void TanLeftOutFiles::Reject(const std::string& entry, const std::string& reason, bool move) {
  FRejectFolder = MakeRejectFolder(FRejectFolder);
  if (FRejectFolder.empty()) return;
  const std::string log = FRejectFolder + "/" + kRejectLogName;
  // A file named relative to the file-set folder moves only when it lies inside the folder; a
  // symbolic link moves as the link (renamed, never replaced by a copy of its target).
  uint32_t flags = platform::move_flags::CopyAllowed;
  if (move && !entry.empty() && entry[0] != '/') {
    if (!ORN_std::IsRegularFileInside(ORN_std::ResolvedFolder(FFolder), entry)) {
      AppendNotMovedLog(reason, entry, log);
      return;
    }
    const uint32_t attributes = platform::GetFileAttributes(entry);
    if (attributes != platform::kInvalidFileAttributes && (attributes & platform::attr::ReparsePoint)) flags = 0;
  }
  const std::string target = RejectTarget(FRejectFolder, entry);
  const bool moved = !move || platform::MoveFile(entry, target, flags);
  if (moved)
    AppendErrorLog(reason + "[ file: " + FileNameOf(target) + "]\n", log);
  else
    AppendNotMovedLog(reason, entry, log);
}

}  // namespace ORN_dicom
