#include "fileset/set/FolderBuild.h"

#include <utility>
#include <vector>

#include "base/files/TiaFileManager.h"
#include "fileset/set/FileSetFiles.h"
#include "fileset/set/TanFilePlacer.h"
#include "platform/files/FileOperations.h"

namespace ORN_dicom {

using namespace fileset_files;

TanFolderBuild::TanFolderBuild(const std::string& folder, const std::string& folderWithSeparator, TanTarget target,
                               TanLeftOutFiles& leftOut, const TanPassHandlers& handlers)
    : FFolder(folder),
      FFolderWithSeparator(folderWithSeparator),
      FDicomDir(target.dicomDir),
      FValid(target.valid),
      FLastError(target.lastError),
      FLeftOut(leftOut),
      FHandlers(handlers) {}

bool TanFolderBuild::Run(bool moveRejected) {
  // A folder that cannot be made current is refused: listing on would
  // build the file set of whatever folder is current. Of the files listed, these are passed
  // over or left out with their reason (logged, never moved): a DICOMDIR (it describes files
  // and is none); a writer's temporary (a copy of an image being written, which would be
  // indexed twice or moved away under its writer); a name no Referenced File ID can hold, or a
  // path longer than the system takes (the passes could not reach the file again); a file that
  // cannot be read (named, so that it does not vanish from the build unseen).
  TanCurrentFolder current(FFolder);
  if (current.Failed()) {
    // The build still replaces what was open: left in place, the file set read before stood
    // valid under the new folder, shown and saved as that folder's.
    FDicomDir.reset(new TanDicomDirObject());
    FValid = false;
    FLastError = "Cannot open the folder \"" + FFolder + "\".";
    return false;
  }
  // Only regular files inside the folder are listed: a link out of it is not followed, and a
  // FIFO or device, which could block the build, is passed over.
  TStringList listed, unreadable, list;
  bool refused = false;  // a name or path the set cannot use
  TiaFileManager().GetContainedFileList(listed, FFolder, unreadable);
  for (int i = 0; i < listed.Count(); ++i) {
    const std::string entry = listed.Strings[i];
    // A DICOMDIR, the folder's own or one of a nested file set, describes files; it is not one.
    if (IsDicomDirName(entry)) continue;
    // A writer's temporary (of a running writer, or left by a killed one): never added,
    // moved or named.
    if (IsWriterTemporary(FileNameOf(entry))) continue;
    if (!IsReferenceableName(entry)) {
      RefuseName(entry, "The name of the file \"" + PrintableName(entry) + "\" cannot be a Referenced File ID.");
      refused = true;
      continue;
    }
    // The passes reach a file by its full path, which the system takes only up to its limit.
    if (FFolderWithSeparator.size() + entry.size() >= platform::kMaxPathLength) {
      RefuseName(entry, "The path of the file \"" + entry + "\" is too long.");
      refused = true;
      continue;
    }
    // One look at each file: the Part 10 files go on, in their order; a file without "DICM"
    // at byte 128 is passed over silently.
    switch (TestPart10File(entry)) {
      case Part10Test::NotReadable:
        unreadable.Add(entry);
        break;
      case Part10Test::Part10:
        list.Add(entry);
        break;
      case Part10Test::Other:
        break;
    }
  }
  const bool candidates = list.Count() > 0;
  bool result = AddFiles(list, moveRejected);
  const std::string lastFileText = FLastError;
  if (unreadable.Count() > 0 || refused) result = false;
  for (int i = 0; i < unreadable.Count(); ++i) LogNotReadable(unreadable.Strings[i]);
  // The last error text is that of the last file added.
  if (candidates) FLastError = lastFileText;
  return result;
}

void TanFolderBuild::RefuseName(const std::string& entry, const std::string& reason) {
  FLastError = reason;
  FLeftOut.LeaveInPlace(entry, reason);
}

void TanFolderBuild::LogNotReadable(const std::string& entry) {
  // It cannot be read, so it cannot be copied either: it stays where it is.
  FLastError = "The file \"" + entry + "\" is not readable.";
  FLeftOut.NotReadable(entry, FLastError);
}

bool TanFolderBuild::AddFiles(TStringList& list, bool moveRejected) {
  FDicomDir.reset(new TanDicomDirObject());
  FValid = false;
  if (!FDicomDir) {
    FLastError = "Memory Allocation Error.";
    return false;
  }
  bool result = true;
  const int32_t n = list.Count();
  int32_t added = 0;
  // The files are read ahead on worker threads, each as AddFile reads it, and placed in the
  // tree on a thread of its own in the list's order, while this thread shows each file placed
  // and sets the refused ones aside; the current folder (the file-set folder) stays for the
  // whole pass.
  std::vector<std::string> paths;
  paths.reserve(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) paths.push_back(list.Strings[i]);
  TanFilePlacer placer(FDicomDir->DirectoryInfo().Tree(), std::move(paths));
  for (int32_t i = 0; i < n; ++i) {
    const std::string entry = list.Strings[i];
    TanFilePlacer::TanPlaced placed = placer.Next();
    FLeftOut.RejectDisplaced(placed.displaced, moveRejected);
    FLastError = placed.error;
    if (!FLastError.empty()) {
      result = false;
      FLeftOut.LeaveOut(entry, FLastError, placed.duplicate);
      if (FLeftOut.HasRejectFolder()) FLeftOut.Reject(entry, FLastError, moveRejected);
    } else {
      FValid = true;
      ++added;
      FHandlers.FileDone(n, added, FFolderWithSeparator + entry);
    }
    FHandlers.Progress(i + 1, n);
  }
  list.Clear();
  // The tree's look-up memos speed up adding only; the later passes need not carry them.
  FDicomDir->DirectoryInfo().Tree().ForgetMemos();
  FHandlers.Minimize();
  return result;
}

}  // namespace ORN_dicom
