#include "fileset/set/FolderBuild.h"

#include <utility>
#include <vector>

#include "base/files/TiaFileManager.h"
#include "fileset/set/FileSetFiles.h"
#include "fileset/set/TanFilePlacer.h"
#include "platform/files/FileOperations.h"

namespace ORN_dicom {

using namespace fileset_files;

namespace {

// Why a folder gave no file set although nothing failed on the way: what its files were.
std::string NoDicomFileReason(const std::string& folder, int32_t notDicom, int32_t unreadable, int32_t refused) {
  std::string reason = "The folder \"" + PrintableName(folder) + "\" holds no DICOM file that can be added";
  std::string counts;
  auto add = [&counts](int32_t n, const char* one, const char* many) {
    if (n > 0) counts += (counts.empty() ? "" : ", ") + std::to_string(n) + (n == 1 ? one : many);
  };
  add(notDicom, " file is not a DICOM file", " files are not DICOM files");
  add(unreadable, " file cannot be read", " files cannot be read");
  add(refused, " file has a name a file set cannot hold", " files have names a file set cannot hold");
  return reason + (counts.empty() ? ": it holds no files." : ": " + counts + ".");
}

}  // namespace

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
  TStringList listed, unreadable, list, others;
  bool refused = false;  // a name or path the set cannot use
  int32_t notDicom = 0, refusedCount = 0;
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
      ++refusedCount;
      continue;
    }
    // The passes reach a file by its full path, which the system takes only up to its limit.
    if (FFolderWithSeparator.size() + entry.size() >= platform::kMaxPathLength) {
      RefuseName(entry, "The path of the file \"" + entry + "\" is too long.");
      refused = true;
      ++refusedCount;
      continue;
    }
    // One look at each file: the Part 10 files go on, in their order; the others are named
    // below.
    switch (TestPart10File(entry)) {
      case Part10Test::NotReadable:
        unreadable.Add(entry);
        break;
      case Part10Test::Part10:
        list.Add(entry);
        break;
      case Part10Test::Other:
        others.Add(entry);
        ++notDicom;
        break;
    }
  }
  const bool candidates = list.Count() > 0;
  bool result = AddFiles(list, moveRejected);
  if (unreadable.Count() > 0 || refused) result = false;
  for (int i = 0; i < unreadable.Count(); ++i) LogNotReadable(unreadable.Strings[i]);
  // A file without "DICM" at byte 128 is never offered to the record tree, and the user must
  // be able to tell which files were not taken, and why. Each one is left out like a name the
  // set refuses: named with
  // its reason in the reject log (or the left-out log) and in the left-out list, never moved
  // and not read again. It is named last, so that the reason of a DICOM file that could not
  // be added comes first; the build's result and last error text stay as they were.
  for (int i = 0; i < others.Count(); ++i)
    FLeftOut.LeaveInPlace(others.Strings[i],
                          "The file \"" + PrintableName(others.Strings[i]) + "\" is not a DICOM file.");
  if (!FValid && !candidates) FLastError = NoDicomFileReason(FFolder, notDicom, unreadable.Count(), refusedCount);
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
