#include "fileset/set/TanDicomFileSet.h"

#include <memory>
#include <utility>
#include <vector>

#include "dicom/entities/records/InstanceRecords.h"
#include "dicom/entities/records/ReferencedFileID.h"
#include "dicom/entities/records/TanPatientIE.h"
#include "dicom/entities/records/TanSeriesIE.h"
#include "dicom/entities/records/TanStudyIE.h"
#include "dicom/io/file/TanCommitBatch.h"
#include "dicom/io/file/TanDicomFileObject.h"
#include "fileset/dicomdir/PackedRecordsReading.h"
#include "fileset/set/FileSetFiles.h"
#include "fileset/set/FolderBuild.h"
#include "fileset/set/FolderSave.h"
#include "fileset/set/PixelDataPass.h"
#include "fileset/stacks/FileSetSeriesWork.h"
#include "fileset/stacks/SeriesHeadersAhead.h"
#include "fileset/stacks/StackIconMaker.h"
#include "fileset/stacks/TanStackBuilder.h"
#include "platform/files/FileOperations.h"
#include "platform/memory/TaskAllocator.h"

namespace ORN_dicom {

using namespace fileset_files;

namespace {

std::string AbsoluteFolder(const std::string& folder) {
  std::string full;
  if (!platform::FullPath(folder, &full)) full = folder;
  while (full.size() > 1 && full.back() == '/') full.pop_back();
  return full;
}

std::string FolderOf(const std::string& path) {
  std::string full;
  if (!platform::FullPath(path, &full)) full = path;
  const size_t slash = full.find_last_of('/');
  return slash == std::string::npos ? std::string() : full.substr(0, slash);
}

}  // namespace

TanDicomFileSet::TanDicomFileSet(const std::string& rejectFolder)
    : FTaskAllocator(platform::GetTaskAllocator()),
      FLeftOut(FFolder, FFolderWithSeparator, fileset_files::TrimText(rejectFolder)) {
  InstallFileSetSeriesWork();
}

TanDicomFileSet::~TanDicomFileSet() {
  if (FTaskAllocator != nullptr) FTaskAllocator->Release();
  FDicomDir.reset();
}

void TanDicomFileSet::Minimize() {
  if (FTaskAllocator != nullptr) FTaskAllocator->HeapMinimize();
}

void TanDicomFileSet::Progress(int32_t position, int32_t maximum) {
  if (OnProgress) OnProgress(0, position, maximum);
}

void TanDicomFileSet::FilterDicomFiles(TStringList& list) { fileset_files::FilterDicomFiles(list); }
void TanDicomFileSet::AppendErrorLog(const std::string& text, const std::string& logPath) {
  fileset_files::AppendErrorLog(text, logPath);
}
std::string TanDicomFileSet::MakeRejectFolder(const std::string& path) { return fileset_files::MakeRejectFolder(path); }

bool TanDicomFileSet::OpenDicomDir(const std::string& path) {
  {
    TanCurrentFolder keep;
    TanDicomFileObject file;
    // The records kept as their bytes when the file allows; else read as elements, which also
    // gives a failure its text.
    FLastError = packed_records::Load(path, file) ? std::string() : file.LoadFromFile(path, false);
    FValid = FLastError.empty();
    if (FValid) {
      std::unique_ptr<TanDicomDirObject> dir(new TanDicomDirObject(file, OnProgress));
      if (!dir) {
        FLastError = "Memory Allocation Error.";
        FValid = false;
        Minimize();
        return false;
      }
      FDicomDir = std::move(dir);
      FValid = FDicomDir->FValid;
      if (FValid) {
        FFolder = FolderOf(path);
        FFolderWithSeparator = FFolder + "/";
      } else {
        FDicomDir.reset();
        FFolder.clear();
        FFolderWithSeparator.clear();
        FLastError = "The file \"" + path + "\" isn't Dicom Directory File.";
      }
    }
  }
  Minimize();
  return FValid;
}

bool TanDicomFileSet::OpenFromBlob(const void* address, uint32_t length) {
  TanDicomFileObject file;
  FLastError = address == nullptr ? std::string("Cannot be initialized with the blob.")
               : packed_records::Read(static_cast<const unsigned char*>(address), length, file)
                   ? std::string()
                   : file.ReadFromMemory(address, length, false);
  FValid = FLastError.empty();
  if (FValid) {
    FDicomDir.reset(new TanDicomDirObject(file, OnProgress));
    FValid = FDicomDir && FDicomDir->FValid;
    FFolder.clear();
    FFolderWithSeparator.clear();
    if (!FValid) {
      FDicomDir.reset();
      FLastError = "Cannot be initialized with the blob.";
    }
  }
  Minimize();
  return FValid;
}

bool TanDicomFileSet::BuildFromFolder(const std::string& folder, bool moveRejected) {
  std::string trimmed = fileset_files::TrimText(folder);
  if (!trimmed.empty() && trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  if (trimmed.empty()) {
    FLastError = "The folder is not given.";
    return false;
  }
  FFolder = AbsoluteFolder(trimmed);
  FFolderWithSeparator = FFolder == "/" ? FFolder : FFolder + "/";
  FLeftOut.Clear();
  const TanPassHandlers handlers = Handlers();
  TanFolderBuild build(FFolder, FFolderWithSeparator, {FDicomDir, FValid, FLastError}, FLeftOut, handlers);
  const bool result = build.Run(moveRejected);
  Minimize();
  return result;
}

bool TanDicomFileSet::AddFile(const std::string& path) {
  if (IsWriterTemporary(FileNameOf(path))) {
    FLastError = "The file \"" + path + "\" is a temporary file of a writer.";
    return false;
  }
  if (!FDicomDir) {
    FDicomDir.reset(new TanDicomDirObject());
    if (!FDicomDir) {
      FLastError = "Memory Allocation Error.";
      return false;
    }
  }
  // A file below the file-set folder is referenced relative to it.
  std::string name = path;
  std::string full;
  if (!FFolderWithSeparator.empty() && platform::FullPath(path, &full) &&
      full.compare(0, FFolderWithSeparator.size(), FFolderWithSeparator) == 0)
    name = full.substr(FFolderWithSeparator.size());
  TanCurrentFolder current(name == path ? std::string() : FFolderWithSeparator);
  FLastError = FDicomDir->AddFile(name);
  const std::string error = FLastError;
  const bool duplicate = FDicomDir->DirectoryInfo().Tree().LastAddRefusedAsDuplicate();
  FLeftOut.RejectDisplaced(FDicomDir->DirectoryInfo().Tree().TakeDuplicateFiles(), true);
  FLastError = error;
  const bool added = FLastError.empty();
  if (!added) FLeftOut.LeaveOut(name == path && platform::FullPath(path, &full) ? full : name, FLastError, duplicate);
  if (!added && FLeftOut.HasRejectFolder()) FLeftOut.Reject(name, FLastError, true);
  if (added) FValid = true;
  return added;
}

bool TanDicomFileSet::DeleteInstance(const std::string& sopInstanceUID, const std::string& seriesUID,
                                     const std::string& studyUID, const std::string& patientID) {
  if (!FDicomDir) {
    FLastError = "DICOMDIR is not initialized.";
    return false;
  }
  if (!FDicomDir->HasInstance(sopInstanceUID, seriesUID, studyUID, patientID)) {
    FLastError = "The instance is not found.";
    return true;
  }
  if (FDicomDir->DeleteInstance(sopInstanceUID, seriesUID, studyUID, patientID)) {
    FLastError.clear();
    return true;
  }
  FLastError = "Cannot execute delete operation.";
  return false;
}

bool TanDicomFileSet::FindInstance(const std::string& sopInstanceUID, int32_t* instanceIndex, int32_t* seriesIndex,
                                   int32_t* studyIndex, int32_t* patientIndex, TanIEKind* kind) {
  if (!FDicomDir) {
    FLastError = "DICOMDIR is uninitialized.";
    return false;
  }
  FLastError.clear();
  return FDicomDir->FindInstance(sopInstanceUID, instanceIndex, seriesIndex, studyIndex, patientIndex, kind);
}

bool TanDicomFileSet::DeleteSeries(const std::string& seriesUID, const std::string& studyUID,
                                   const std::string& patientID) {
  if (!FDicomDir) {
    FLastError = "DICOMDIR is not initialized.";
    return false;
  }
  const int32_t result = FDicomDir->DeleteSeries(seriesUID, studyUID, patientID);
  if (result == 1) {
    FLastError.clear();
    return true;
  }
  if (result == -1) {
    FLastError = "The series was not found.";
    return true;
  }
  FLastError = "Cannot execute an operation deleting series.";
  return false;
}

bool TanDicomFileSet::Refresh() {
  if (!FDicomDir) {
    FLastError = "DICOMDIR is not initialized.";
    return false;
  }
  if (FDicomDir->Refresh()) {
    FLastError.clear();
    return true;
  }
  FLastError = "Cannot refresh the object.";
  return false;
}

bool TanDicomFileSet::IsOwnDicomDir() const { return FDicomDir && FDicomDir->IsOwnDicomDir(); }

uint32_t TanDicomFileSet::GetDicomDirLength() {
  if (!FDicomDir) return 0;
  TanCurrentFolder current(FFolderWithSeparator);
  // The DICOMDIR object lets a failure while stacks are built pass: here it is a length of 0
  // with its reason, as every failure of the file set.
  try {
    return FDicomDir->GetFileLength();
  } catch (...) {
    FLastError = "The DICOMDIR cannot be rendered: " + CaughtReason();
    return 0;
  }
}

void TanDicomFileSet::Close() {
  FDicomDir.reset();
  Minimize();
  FValid = false;
}

void TanDicomFileSet::SwapContents(TanDicomFileSet& other) {
  std::swap(FDicomDir, other.FDicomDir);
  std::swap(FLastError, other.FLastError);
  std::swap(FFolder, other.FFolder);
  std::swap(FFolderWithSeparator, other.FFolderWithSeparator);
  std::swap(FValid, other.FValid);
}

bool TanDicomFileSet::BuildStacks(bool rebuild) {
  if (!FValid || !FDicomDir) {
    FLastError = kNotInitialized;
    return false;
  }
  {
    TanCurrentFolder current(FFolderWithSeparator);
    const int32_t total = FDicomDir->GetSeriesCount();
    int32_t n = 0;
    // The stacks' icons are made on a thread of their own while the next series are grouped,
    // and are all in their records before this returns.
    TanStackIconMaker icons;
    const TanStackIconMaker::Scope scope(icons);
    if (rebuild) {
      // The headers the grouping reads, read ahead from one series into the next.
      std::vector<TanSeriesHeadersAhead::TRun> runs;
      for (TanPatientIE* patient : FDicomDir->Patients())
        for (TanStudyIE* study : patient->FStudies)
          for (TanSeriesIE* series : study->FSeries)
            if (series->FStackBuilder.GroupsImages())
              runs.push_back({series, series->FStackBuilder.GroupingPaths()});
      TanSeriesHeadersAhead headers(runs);
      const TanSeriesHeadersAhead::Scope headersScope(headers);
      for (TanPatientIE* patient : FDicomDir->Patients())
        for (TanStudyIE* study : patient->FStudies)
          for (TanSeriesIE* series : study->FSeries) {
            RebuildSeriesStacks(*series);
            icons.Attach(false);
            Progress(++n, total);
            Minimize();
          }
    }
    icons.Attach(true);
  }
  FLastError.clear();
  return true;
}

// Each rewritten image goes through the one write home (a temporary beside it,
// flushed, then renamed over it), many images a batch (TanCommitBatch) with one flush for all,
// not through "_new" and "_old" names: a crash between two such renames leaves an image under
// another name, and the rewrite is not on the disk before the old file is removed.
bool TanDicomFileSet::BuildPrivatePixelDataInfo() {
  if (!FValid || !FDicomDir) {
    FLastError = "The structure \"Dicom File Set\" is not initialized.";
    return false;
  }
  FLastError.clear();
  // The rewritten images replace theirs a batch at a time: one sync for many files.
  TanCommitBatch batch;
  TanCurrentFolder current(FFolderWithSeparator);
  // The user agreed to save: the derived Patient IDs go into their files first, so that the
  // index is built over what the files will hold.
  const std::string pending = FDicomDir->DirectoryInfo().Tree().WritePendingPatientIDs();
  if (!pending.empty()) {
    FLastError = pending;
    return false;
  }
  const TanPassHandlers handlers = Handlers();
  TanPixelDataPass pass(*FDicomDir, FFolder, FFolderWithSeparator, handlers);
  const bool ok = pass.Run(batch, false, nullptr);
  FLastError = pass.LastError();
  return ok;
}

bool TanDicomFileSet::SaveWithImages() {
  if (!FValid || !FDicomDir) {
    FLastError = kNotInitialized;
    return false;
  }
  const TanPassHandlers handlers = Handlers();
  TanFolderSave save(*FDicomDir, FFolder, FFolderWithSeparator, [this](const std::string& path) { AddFile(path); },
                     handlers);
  const bool saved = save.Run();
  FLastError = save.LastError();
  return saved;
}

bool TanDicomFileSet::SaveDicomDir(bool asynchronous) {
  if (!FValid || !FDicomDir) {
    FLastError = kNotInitialized;
    return false;
  }
  // The new DICOMDIR replaces the old one only once it is completely written.
  const std::string path = FFolderWithSeparator + "DICOMDIR";
  {
    TanCurrentFolder current(FFolderWithSeparator);
    // Derived values wait in the records until the save; a DICOMDIR is never written over
    // files that do not hold what its records say.
    FLastError = FDicomDir->DirectoryInfo().Tree().WritePendingPatientIDs();
    if (FLastError.empty()) {
      try {
        FLastError = FDicomDir->SaveToFile(path, asynchronous);
      } catch (...) {
        // A failure while stacks are built: the DICOMDIR on disk stays as it was.
        FLastError = "The file " + Quoted(path) + " cannot be written: " + CaughtReason();
      }
    }
  }
  Progress(1, 1);
  const bool saved = FLastError.empty();
  // Series written without stacks are named in the DICOMDIR object's stack report.
  return saved;
}

std::vector<std::string> TanDicomFileSet::MissingImageFiles() const {
  return MissingFiles(FFolderWithSeparator, ImageFilePaths());
}

std::vector<std::string> TanDicomFileSet::ImageFilePaths() const {
  std::vector<std::string> paths;
  if (!FValid || !FDicomDir || FFolderWithSeparator.empty()) return paths;
  for (TanPatientIE* patient : FDicomDir->Patients())
    for (TanStudyIE* study : patient->FStudies)
      for (TanSeriesIE* series : study->FSeries)
        for (TanImageIE* image : series->FImages) paths.push_back(SafePathOfFileID(image->GetReferencedFileID()));
  return paths;
}

std::vector<std::string> TanDicomFileSet::MissingFiles(const std::string& folderWithSeparator,
                                                       const std::vector<std::string>& paths) {
  std::vector<std::string> missing;
  if (folderWithSeparator.empty()) return missing;
  for (const std::string& path : paths)
    if (!PathExists(folderWithSeparator + path)) missing.push_back(path);
  return missing;
}

bool TanDicomFileSet::SaveToBlob(void* buffer) {
  if (FValid && FDicomDir) {
    TanCurrentFolder current(FFolderWithSeparator);
    FLastError = FDicomDir->SaveToBlob(buffer);
  } else {
    FLastError = kNotInitialized;
  }
  Progress(1, 1);
  return FLastError.empty();
}

}  // namespace ORN_dicom
