#include "fileset/set/FolderSave.h"

#include <chrono>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "base/files/FolderContainment.h"
#include "dicom/entities/records/ReferencedFileID.h"
#include "dicom/entities/records/TanPatientIE.h"
#include "dicom/entities/tree/TanGeneralDirectoryInfo.h"
#include "dicom/io/file/TanCommitBatch.h"
#include "dicom/io/file/TanDicomFileObject.h"
#include "fileset/set/FileSetFiles.h"
#include "fileset/set/FileSetLock.h"
#include "fileset/set/PixelDataPass.h"
#include "fileset/set/TanDicomFileSet.h"
#include "platform/files/FileAttributes.h"
#include "platform/files/FileOperations.h"
#include "platform/files/Lock.h"
#include "platform/files/SafeFileWrite.h"
#include "platform/files/WriterJournal.h"
#include "platform/text/CForm.h"

namespace ORN_dicom {

using namespace fileset_files;

namespace {

std::string TrimmedUpper(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
  return platform::AsciiUppercase(std::move(text));
}

// Every record of the DICOMDIR object, of every type, root sets first, each with its subtree.
void ForEachRecord(TanDicomDirObject& dicomDir, const std::function<void(TanDirectoryRecord&)>& visit) {
  std::function<void(TanDirectoryRecord&)> walk = [&](TanDirectoryRecord& record) {
    visit(record);
    record.ForEachChild(walk);
  };
  TanDirectoryInformation& info = dicomDir.DirectoryInfo();
  for (TanPatientIE* record : info.Patients()) walk(*record);
  for (TanHangingProtocolIE* record : info.HangingProtocols()) walk(*record);
  for (TanTopicIE* record : info.Topics()) walk(*record);
  for (TanPrivateIE* record : info.Privates()) walk(*record);
}

}  // namespace

TanFolderSave::TanFolderSave(TanDicomDirObject& dicomDir, const std::string& folder,
                             const std::string& folderWithSeparator, TAddFile addFile, const TanPassHandlers& handlers)
    : FDicomDir(dicomDir),
      FFolder(folder),
      FFolderWithSeparator(folderWithSeparator),
      FAddFile(std::move(addFile)),
      FHandlers(handlers) {}

void TanFolderSave::KeepListedMeanwhile() {
  TanDicomFileSet written;
  if (!written.OpenDicomDir(FFolderWithSeparator + "DICOMDIR") || !written.GetDicomDir()) return;
  std::set<std::string> instances, files;
  ForEachRecord(FDicomDir, [&](TanDirectoryRecord& record) {
    instances.insert(TrimmedUpper(record.GetReferencedSOPInstanceUID()));
    files.insert(TrimmedUpper(record.GetReferencedFileID()));
  });
  std::vector<std::string> meanwhile;
  ForEachRecord(*written.GetDicomDir(), [&](TanDirectoryRecord& record) {
    const std::string instance = TrimmedUpper(record.GetReferencedSOPInstanceUID());
    const std::string fileID = record.GetReferencedFileID();
    if (instance.empty() || fileID.empty() || instances.count(instance) || files.count(TrimmedUpper(fileID)) ||
        !IsSafeReferencedFileID(fileID))
      return;
    instances.insert(instance);
    meanwhile.push_back(FFolderWithSeparator + SafePathOfFileID(fileID));
  });
  ORN_std::TanContainedFiles contained(ORN_std::ResolvedFolder(FFolder));
  for (const std::string& path : meanwhile)
    if (contained.IsRegularFileInside(path)) FAddFile(path);
}

bool TanFolderSave::Run() {
  // Every file of the save is written under a recorded name: without the record (no state
  // folder, a read-only home) the save is refused before anything is written, not even the
  // folder's lock file; found at the first record, every image had been written first.
  platform::FileFailure refused;
  if (!platform::WriterJournalAvailable(&refused)) {
    FLastError = "The file set in \"" + FFolder + "\" cannot be saved: " + refused.Text() + " No file was changed.";
    return false;
  }
  // One writer of the file set at a time: the savers of key images take this lock for each
  // store, so none of them writes the DICOMDIR while this save reads and replaces it.
  std::string resolved;
  if (!platform::ResolvedPath(FFolder, &resolved)) resolved = FFolder;
  while (resolved.size() > 1 && resolved.back() == '/') resolved.pop_back();
  const platform::Lock lock = platform::Lock::Folder(resolved, kFileSetLockWaitMs);
  if (!lock.Held()) {
    // Only a lock another holder kept is another program's writing; any other refusal (a lock
    // file this user may not open) is told as the system gives it.
    FLastError = platform::GetLastError() == platform::err::Timeout
                     ? "Another program is writing the file set in \"" + FFolder + "\". No file was changed."
                     : "The file set in \"" + FFolder + "\" cannot be locked: " + lock.Failure().Text() + " No file was changed.";
    return false;
  }
  // An earlier save's old files, still being removed behind it, give their space back first:
  // this save needs room for a second copy of every image.
  TanCommitBatch::WaitForOldFiles(std::chrono::minutes(1));
  // The tree was read from the folder before the user agreed to save: what a saver of key
  // images listed in the DICOMDIR since then is kept.
  KeepListedMeanwhile();
  FLastError.clear();
  TanGeneralDirectoryInfo& tree = FDicomDir.DirectoryInfo().Tree();
  // Every new file waits in its temporary until all are written: nothing is committed part-way.
  TanCommitBatch batch;
  bool ok = true;
  std::string notRestored;
  {
    TanCurrentFolder current(FFolderWithSeparator);
    // The Patient IDs the records gave files that had none, by the file they go into: an image
    // takes its own with its index, in one rewrite.
    TanPixelDataPass::PendingByFile pending;
    for (const auto& [path, id] : tree.PendingPatientIDs()) {
      platform::FileId file;
      if (!platform::GetFileId(path, &file)) {
        FLastError = "The file " + Quoted(path) + " cannot be read.";
        ok = false;
        break;
      }
      pending.Entries.push_back({file, path, id, false});
    }
    if (ok) {
      TanPixelDataPass pass(FDicomDir, FFolder, FFolderWithSeparator, FHandlers);
      ok = pass.Run(batch, true, &pending);
      if (!ok) FLastError = pass.LastError();
    }
    // The other files given a Patient ID (records of other kinds).
    for (TanPixelDataPass::PendingByFile::Entry& entry : pending.Entries) {
      if (!ok) break;
      if (entry.taken) continue;
      entry.taken = true;
      // The file as it is read (through a link, its target, which LoadWithPatientID rewrites): as
      // an image, it is swapped only while it is still that file (TanCommitBatch).
      std::string resolved;
      if (!platform::ResolvedPath(entry.path, &resolved)) resolved = entry.path;
      const platform::FileStamp readAs = platform::PlainFileStamp(resolved);
      std::string target;
      TanDicomFileObject copy;
      if (const std::string error = tree.LoadWithPatientID(entry.path, entry.patientID, copy, target); !error.empty()) {
        FLastError = "The file " + Quoted(entry.path) + " cannot be read: " + error;
        ok = false;
        break;
      }
      auto temporary = std::make_unique<platform::SafeFileWrite>(target);
      if (!copy.WriteToTemporary(*temporary)) {
        FLastError = "The file " + Quoted(entry.path) + " cannot be written: " + SystemReason(copy.FLastError);
        ok = false;
      } else if (target != resolved || !readAs.Known() || !(platform::PlainFileStamp(target) == readAs)) {
        FLastError = "The file " + Quoted(entry.path) + " cannot be saved: it was changed by another program while it was read.";
        ok = false;
      } else {
        batch.Add(std::move(temporary), copy.GetEncodedSize(), readAs);
      }
    }
    if (ok) {
      auto dicomDir = std::make_unique<platform::SafeFileWrite>(FFolderWithSeparator + "DICOMDIR");
      std::string error;
      try {
        error = FDicomDir.WriteToTemporary(*dicomDir);
        if (!error.empty()) error += " " + SystemReason("");
      } catch (...) {
        // A failure while stacks are built: no file is replaced.
        error = "The file " + Quoted(dicomDir->Target()) + " cannot be written: " + CaughtReason();
      }
      if (!error.empty()) {
        FLastError = error;
        ok = false;
      } else {
        batch.Add(std::move(dicomDir), 0);
      }
    }
    if (ok) {
      std::string reason;
      std::vector<TanCommitBatch::NotRestored> kept;
      // The gauge goes on from the images written, step by step of the commit.
      const int64_t images = FDicomDir.GetImageCount();
      ok = batch.CommitAllOrNone(reason, kept, [&](std::size_t done, std::size_t steps) {
        FHandlers.Progress(static_cast<int32_t>(images + static_cast<int64_t>(done)),
                           static_cast<int32_t>(images + static_cast<int64_t>(steps)));
      });
      if (!ok) FLastError = "The file " + reason;
      // Each with where what it held before is kept: a user who takes the hidden file for a
      // leftover of the save would lose it.
      for (const TanCommitBatch::NotRestored& file : kept)
        notRestored += (notRestored.empty() ? "" : ", ") + Quoted(file.target) +
                       (file.kept.empty() ? "" : " (what it held before is kept as " + Quoted(file.kept) + ")");
    }
  }
  FHandlers.Progress(1, 1);
  if (!ok) {
    // What the user is told: the reason, and whether the folder is as it was.
    FLastError += notRestored.empty() ? " No file was changed."
                                      : " These files were changed and could not be put back: " + notRestored + ".";
    return false;
  }
  tree.ForgetPendingPatientIDs();
  // Series written without stacks are named in the DICOMDIR object's stack report.
  return true;
}

}  // namespace ORN_dicom
