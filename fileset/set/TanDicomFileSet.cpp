#include "fileset/set/TanDicomFileSet.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "base/files/FolderContainment.h"
#include "base/files/TiaFileManager.h"
#include "platform/files/WriterJournal.h"
#include "dicom/entities/records/InstanceRecords.h"
#include "dicom/entities/records/ReferencedFileID.h"
#include "dicom/entities/records/TanPatientIE.h"
#include "dicom/entities/records/TanSeriesIE.h"
#include "dicom/entities/records/TanStudyIE.h"
#include "dicom/entities/tree/TanGeneralDirectoryInfo.h"
#include "dicom/io/file/TanCommitBatch.h"
#include "dicom/io/file/TanDicomFileObject.h"
#include "platform/files/SafeFileWrite.h"
#include "fileset/dicomdir/PackedRecordsReading.h"
#include "fileset/set/FileSetFiles.h"
#include "fileset/set/FileSetLock.h"
#include "fileset/set/TanFilePlacer.h"
#include "fileset/set/TanImageWriteBehind.h"
#include "fileset/stacks/FileSetSeriesWork.h"
#include "fileset/stacks/SeriesHeadersAhead.h"
#include "fileset/stacks/StackIconMaker.h"
#include "fileset/stacks/TanStackBuilder.h"
#include "platform/core/LastError.h"
#include "platform/core/SystemMessage.h"
#include "platform/files/FileAttributes.h"
#include "platform/files/FileOperations.h"
#include "platform/files/FileReadBuffer.h"
#include "platform/files/Lock.h"
#include "platform/files/OwnFolders.h"
#include "platform/memory/TaskAllocator.h"
#include "platform/vcl/SysUtils.h"

namespace ORN_dicom {

using namespace fileset_files;

namespace {

// A writer's temporary: of this naming (".vtmp-" and a random token, SafeFileWrite.h) or of an
// earlier one (".<name>.<numbers>.part"), a copy of an image being rewritten. Never indexed,
// so the image it shadows keeps its place; never removed here either.
bool IsWriterTemporary(const std::string& name) {
  if (platform::HasWriterTemporaryToken(name)) return true;
  constexpr std::size_t kPart = 5;  // ".part"
  if (name.size() <= 1 + kPart || name[0] != '.' || name.compare(name.size() - kPart, kPart, ".part") != 0) return false;
  const std::size_t dot = name.rfind('.', name.size() - kPart - 1);
  const std::string number = dot == std::string::npos ? std::string() : name.substr(dot + 1, name.size() - kPart - dot - 1);
  return dot > 0 && !number.empty() && number.find_first_not_of("0123456789") == std::string::npos;
}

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

// Files up to this size are read in one go and compared with what the pixel-data pass would
// write; larger ones are read as a stream and rewritten, as a second copy would cost too much.
constexpr uint64_t kLargestCompared = 64ull << 20;

// The bytes of a file of at most kLargestCompared bytes into the buffer; false when it is
// larger or cannot be read.
bool ReadSmallFile(const std::string& path, std::vector<unsigned char>& bytes) {
  platform::FileReadBuffer in(path);  // the size comes with the open: no seeks
  const int64_t size = in.Size();
  if (!in.IsOpen() || static_cast<uint64_t>(size) > kLargestCompared) return false;
  bytes.resize(static_cast<std::size_t>(size));
  return in.sgetn(reinterpret_cast<char*>(bytes.data()), size) == size;
}

// Whether the stored bytes are exactly what the object would write: then rewriting the file
// would change nothing, and its flush to the disk (the cost of a rewrite) is spared.
bool HoldsEncoding(const std::vector<unsigned char>& stored, TanDicomFileObject& file,
                   std::vector<unsigned char>& encoded) {
  const uint64_t size = file.GetEncodedSize();
  if (size != stored.size()) return false;
  encoded.resize(static_cast<std::size_t>(size));
  if (!file.WriteToMemory(encoded.data())) return false;
  return std::memcmp(stored.data(), encoded.data(), stored.size()) == 0;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The text of the exception being handled, as a sentence: a standard exception's message, else
// a fixed text.
std::string CaughtReason() {
  std::string text;
  try {
    throw;
  } catch (const std::exception& e) {
    text = e.what();
  } catch (...) {
    text = "Unexpected exception.";
  }
  if (text.empty() || text.back() != '.') text += '.';
  return text;
}


std::string TrimmedUpper(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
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

// The failing call's system text (the last error, taken as the call failed), else the
// writer's own text.
std::string SystemReason(const std::string& writerText) {
  const uint32_t code = platform::GetLastError();
  const std::string text = code == 0 ? std::string() : platform::SystemMessage(code);
  return text.empty() ? writerText : text;
}

}  // namespace

TanDicomFileSet::TanDicomFileSet(const std::string& rejectFolder)
    : FTaskAllocator(platform::GetTaskAllocator()), FRejectFolder(fileset_files::TrimText(rejectFolder)) {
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
  // A folder that cannot be made current is refused: listing on would
  // build the file set of whatever folder is current. Of the files listed, these are passed
  // over or left out with their reason (logged, never moved): a DICOMDIR (it describes files
  // and is none); a writer's temporary (a copy of an image being written, which would be
  // indexed twice or moved away under its writer); a name no Referenced File ID can hold, or a
  // path longer than the system takes (the passes could not reach the file again); a file that
  // cannot be read (named, so that it does not vanish from the build unseen).
  FFolder = AbsoluteFolder(trimmed);
  FFolderWithSeparator = FFolder == "/" ? FFolder : FFolder + "/";
  FLeftOut.clear();
  bool result = false;
  {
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
    result = AddFiles(list, moveRejected);
    const std::string lastFileText = FLastError;
    if (unreadable.Count() > 0 || refused) result = false;
    for (int i = 0; i < unreadable.Count(); ++i) LogNotReadable(unreadable.Strings[i]);
    // The last error text is that of the last file added.
    if (candidates) FLastError = lastFileText;
  }
  Minimize();
  return result;
}

void TanDicomFileSet::RefuseName(const std::string& entry, const std::string& reason) {
  FLastError = reason;
  LeaveInPlace(entry, reason);
}

void TanDicomFileSet::LeaveInPlace(const std::string& entry, const std::string& reason) {
  FLeftOut.push_back({FFolderWithSeparator + entry, reason});
  std::string log = FLeftOutLog;
  if (!FRejectFolder.empty()) {
    FRejectFolder = MakeRejectFolder(FRejectFolder);
    log = FRejectFolder.empty() ? std::string() : FRejectFolder + "/" + kRejectLogName;
  }
  // Shown with its control characters escaped: the name must not break the log's lines.
  if (!log.empty()) AppendLeftInPlaceLog(reason, FFolderWithSeparator + PrintableName(entry), log);
}

void TanDicomFileSet::LogNotReadable(const std::string& entry) {
  // It cannot be read, so it cannot be copied either: it stays where it is.
  FLastError = "The file \"" + entry + "\" is not readable.";
  LeaveOut(entry);
  if (FRejectFolder.empty()) return;
  FRejectFolder = MakeRejectFolder(FRejectFolder);
  if (!FRejectFolder.empty()) AppendLeftInPlaceLog(FLastError, entry, FRejectFolder + "/" + kRejectLogName);
}

bool TanDicomFileSet::AddFiles(TStringList& list, bool moveRejected) {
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
    RejectDisplaced(placed.displaced, moveRejected);
    FLastError = placed.error;
    if (!FLastError.empty()) {
      result = false;
      LeaveOut(entry, placed.duplicate);
      if (!FRejectFolder.empty()) Reject(entry, moveRejected);
    } else {
      FValid = true;
      ++added;
      if (OnFileDone) OnFileDone(n, added, (FFolderWithSeparator + entry).c_str());
    }
    Progress(i + 1, n);
  }
  list.Clear();
  // The tree's look-up memos speed up adding only; the later passes need not carry them.
  FDicomDir->DirectoryInfo().Tree().ForgetMemos();
  Minimize();
  return result;
}

void TanDicomFileSet::RejectDisplaced(const std::vector<TanDuplicateFile>& displaced, bool move) {
  // Files that left the tree because a newer file holds the same instance.
  for (const TanDuplicateFile& file : displaced) {
    if (file.path.empty()) continue;
    FLastError = file.reason;
    LeaveOut(file.path, true);
    if (!FRejectFolder.empty()) Reject(file.path, move);
  }
}

void TanDicomFileSet::LeaveOut(const std::string& entry, bool duplicate) {
  const std::string path = entry.empty() || entry[0] == '/' ? entry : FFolderWithSeparator + entry;
  FLeftOut.push_back({path, FLastError, duplicate});
  // With a reject folder the file's line goes to that folder's log as it is moved.
  if (FRejectFolder.empty() && !FLeftOutLog.empty()) AppendLeftInPlaceLog(FLastError, path, FLeftOutLog);
}

void TanDicomFileSet::Reject(const std::string& entry, bool move) {
  FRejectFolder = MakeRejectFolder(FRejectFolder);
  if (FRejectFolder.empty()) return;
  const std::string log = FRejectFolder + "/" + kRejectLogName;
  // A file named relative to the file-set folder moves only when it lies inside the folder; a
  // symbolic link moves as the link (renamed, never replaced by a copy of its target).
  uint32_t flags = platform::move_flags::CopyAllowed;
  if (move && !entry.empty() && entry[0] != '/') {
    if (!ORN_std::IsRegularFileInside(ORN_std::ResolvedFolder(FFolder), entry)) {
      AppendNotMovedLog(FLastError, entry, log);
      return;
    }
    const uint32_t attributes = platform::GetFileAttributes(entry);
    if (attributes != platform::kInvalidFileAttributes && (attributes & platform::attr::ReparsePoint)) flags = 0;
  }
  const std::string target = RejectTarget(FRejectFolder, entry);
  const bool moved = !move || platform::MoveFile(entry, target, flags);
  if (moved)
    AppendErrorLog(FLastError + "[ file: " + FileNameOf(target) + "]\n", log);
  else
    AppendNotMovedLog(FLastError, entry, log);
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
  RejectDisplaced(FDicomDir->DirectoryInfo().Tree().TakeDuplicateFiles(), true);
  FLastError = error;
  const bool added = FLastError.empty();
  if (!added) LeaveOut(name == path && platform::FullPath(path, &full) ? full : name, duplicate);
  if (!added && !FRejectFolder.empty()) Reject(name, true);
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

bool TanDicomFileSet::AddPixelDataInfo(const std::string& path, const std::string* patientID,
                                       TanPixelPassBuffers& buffers, TanCommitBatch& batch, bool wholeSave,
                                       TanImageWriteBehind* behind, const std::string& fileID, std::string& reason,
                                       bool& unreadable) {
  unreadable = false;
  // The image as it is read: a whole save writes over nothing else (TanCommitBatch).
  const platform::FileStamp readAs = platform::PlainFileStamp(path);
  TanDicomFileObject file;
  // The image is the user's: its own preamble goes back with it.
  file.KeepPreamble();
  // A Patient ID given to the image goes in before the index is built over what it will hold.
  auto put = [&] {
    if (patientID != nullptr) reason = TanGeneralDirectoryInfo::PutPendingPatientID(file, *patientID);
    return reason.empty();
  };
  const bool small = ReadSmallFile(path, buffers.stored);
  if (small) {
    // Parsed from the bytes just read, which the comparison takes again: one read per file.
    const auto size = static_cast<uint32_t>(buffers.stored.size());
    if (!(reason = file.ReadFromMemory(buffers.stored.data(), size, false)).empty()) {
      unreadable = true;
      return false;
    }
    if (!put()) return false;
    if (!file.BuildPrivatePixelDataInfo()) {
      reason = file.FLastError;
      return false;
    }
    if (HoldsEncoding(buffers.stored, file, buffers.encoded)) return true;  // indexed before, unchanged since
  } else {
    // A large native pixel value stays in the file and is copied over in windows.
    if (!(reason = file.LoadForRewrite(path, false)).empty()) {
      unreadable = true;
      return false;
    }
    if (!put()) return false;
    if (!file.BuildPrivatePixelDataInfo()) {
      reason = file.FLastError;
      return false;
    }
  }
  // A whole save hands the image's bytes to the writer behind it (which fills a new temporary
  // beside the image, added to the batch when taken back) and goes on to the next image.
  if (behind != nullptr && small) {
    TanImageWriteBehind::TanImage image;
    image.bytes = behind->TakeBuffer();
    image.bytes.resize(file.GetEncodedSize());
    if (file.WriteToMemory(image.bytes.data())) {
      image.temporary = std::make_unique<platform::SafeFileWrite>(path);
      image.readAs = readAs;
      image.fileID = fileID;
      behind->Put(std::move(image));
      return true;
    }
    behind->GiveBackBuffer(std::move(image.bytes));
  }
  // The writer fills a temporary beside the image (over the old file of an image replaced
  // before, where the batch has one); the batch swaps it with the image once it is on the
  // disk: the image is never missing, and no other copy is left behind.
  auto temporary = std::make_unique<platform::SafeFileWrite>(path);
  temporary->OfferSpare(batch.TakeSpare());
  bool written = file.WriteToTemporary(*temporary);
  bool committed = true;
  if (!written && !wholeSave && (!batch.IsEmpty() || batch.HoldsSpares())) {
    // The pending temporaries and the old images kept may have taken the disk's last space:
    // once the temporaries replace their images and the old images are removed, that space is
    // free again, as for a rewrite of one image at a time.
    committed = batch.Commit();
    batch.DropSpares();
    written = file.WriteToTemporary(*temporary);
  }
  if (written && wholeSave && !(platform::PlainFileStamp(path) == readAs)) {
    reason = "it was changed by another program while it was read.";
    return false;
  }
  if (written) batch.Add(std::move(temporary), file.GetEncodedSize(), wholeSave ? readAs : platform::FileStamp());
  else reason = SystemReason(file.FLastError);
  return written && committed;
}

bool TanDicomFileSet::IndexImages(TanCommitBatch& batch, bool wholeSave, PendingByFile* pending) {
  bool ok = true;
  std::string unreachable;
  TanPixelPassBuffers buffers;  // reused from file to file: no allocation per image
  auto commit = [&] {
    if (!batch.Commit()) ok = false;
  };
  // A whole save ends at its first image that cannot be saved, and tells that one.
  const auto saveFailed = [&](const std::string& fileID, const std::string& reason) {
    if (ok && wholeSave) FLastError = "The file " + Quoted(fileID) + " cannot be saved: " + reason;
    ok = false;
  };
  // A whole save's images are written behind the pass (TanImageWriteBehind); each one taken
  // back joins the batch, and the first that failed ends the save.
  std::unique_ptr<TanImageWriteBehind> behind;
  if (wholeSave) behind = std::make_unique<TanImageWriteBehind>();
  const auto takeWritten = [&](bool wait) {
    TanImageWriteBehind::TanImage image;
    while (behind && behind->Take(image, wait)) {
      if (image.written) {
        const uint64_t size = image.bytes.size();
        batch.Add(std::move(image.temporary), size, image.readAs);
      } else if (image.reason.empty()) {
        ok = false;  // not written because an earlier one failed, which was told
      } else {
        saveFailed(image.fileID, image.reason);
      }
      behind->GiveBackBuffer(std::move(image.bytes));
    }
  };
  ORN_std::TanContainedFiles contained(ORN_std::ResolvedFolder(FFolder));
  const int32_t total = FDicomDir->GetImageCount();
  // A whole save's gauge goes on through its commit, which takes steps for every image too.
  const int32_t maximum = wholeSave ? total * static_cast<int32_t>(1 + TanCommitBatch::kStepsPerFile) : total;
  int32_t k = 0;
  for (TanPatientIE* patient : FDicomDir->Patients()) {
    if (!ok) break;
    for (TanStudyIE* study : patient->FStudies)
      for (TanSeriesIE* series : study->FSeries)
        for (TanImageIE* image : series->FImages) {
          // A whole save ends at the first image that fails: none of them is written then.
          if (!ok && wholeSave) break;
          const std::string fileID = image->GetReferencedFileID();
          const std::string path = FFolderWithSeparator + SafePathOfFileID(fileID);
          // Only a regular file inside the folder is rewritten; through a symbolic link its
          // target is, so the link stays a link.
          std::string target;
          const bool safe = IsSafeReferencedFileID(fileID);
          if (safe && contained.IsRegularFileInside(path, &target)) {
            const std::string* patientID = pending != nullptr ? pending->Take(target) : nullptr;
            std::string reason;
            bool unreadable = false;
            // Outside a whole save, an image that cannot be read is left alone and the pass goes
            // on: nothing is lost, and the other images still get their index.
            if (!AddPixelDataInfo(target, patientID, buffers, batch, wholeSave, behind.get(), fileID, reason,
                                  unreadable) &&
                (wholeSave || !unreadable))
              saveFailed(fileID, reason);
            takeWritten(false);
            if (!wholeSave && batch.IsFull()) commit();
            // The buffers of a large file are not kept for the next ones.
            if (buffers.stored.capacity() + buffers.encoded.capacity() > (16u << 20)) buffers = {};
          } else if (!wholeSave && safe && !PathExists(path)) {
            // An image that is gone is skipped, as one that cannot be read.
          } else {
            // In a whole save a missing file fails as one that cannot be read; one that is
            // there but out of reach is named.
            if (unreachable.empty() && (!safe || PathExists(path))) unreachable = fileID;
            if (ok && wholeSave) FLastError = "The file " + Quoted(fileID) + " cannot be read.";
            ok = false;
          }
          ++k;
          if (OnFileDone) OnFileDone(total, k, path.c_str());
          Progress(k, maximum);
          Minimize();
        }
  }
  if (ok) takeWritten(true);
  if (!wholeSave) commit();
  if (!ok && !wholeSave) FLastError = "Unable to build some Private Pixel Data Info objects.";
  if (!unreachable.empty()) FLastError += " The file \"" + unreachable + "\" is out of reach of the file set.";
  return ok;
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
  return IndexImages(batch, false, nullptr);
}

const std::string* TanDicomFileSet::PendingByFile::Take(const std::string& path) {
  platform::FileId id;
  if (!platform::GetFileId(path, &id)) return nullptr;
  for (Entry& entry : Entries)
    if (entry.file == id && !entry.taken) {
      entry.taken = true;
      return &entry.patientID;
    }
  return nullptr;
}

void TanDicomFileSet::KeepListedMeanwhile() {
  TanDicomFileSet written;
  if (!written.OpenDicomDir(FFolderWithSeparator + "DICOMDIR") || !written.FDicomDir) return;
  std::set<std::string> instances, files;
  ForEachRecord(*FDicomDir, [&](TanDirectoryRecord& record) {
    instances.insert(TrimmedUpper(record.GetReferencedSOPInstanceUID()));
    files.insert(TrimmedUpper(record.GetReferencedFileID()));
  });
  std::vector<std::string> meanwhile;
  ForEachRecord(*written.FDicomDir, [&](TanDirectoryRecord& record) {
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
    if (contained.IsRegularFileInside(path)) AddFile(path);
}

bool TanDicomFileSet::SaveWithImages() {
  if (!FValid || !FDicomDir) {
    FLastError = kNotInitialized;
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
  TanGeneralDirectoryInfo& tree = FDicomDir->DirectoryInfo().Tree();
  // Every new file waits in its temporary until all are written: nothing is committed part-way.
  TanCommitBatch batch;
  bool ok = true;
  std::string notRestored;
  {
    TanCurrentFolder current(FFolderWithSeparator);
    // The Patient IDs the records gave files that had none, by the file they go into: an image
    // takes its own with its index, in one rewrite.
    PendingByFile pending;
    for (const auto& [path, id] : tree.PendingPatientIDs()) {
      platform::FileId file;
      if (!platform::GetFileId(path, &file)) {
        FLastError = "The file " + Quoted(path) + " cannot be read.";
        ok = false;
        break;
      }
      pending.Entries.push_back({file, path, id, false});
    }
    if (ok) ok = IndexImages(batch, true, &pending);
    // The other files given a Patient ID (records of other kinds).
    for (PendingByFile::Entry& entry : pending.Entries) {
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
        error = FDicomDir->WriteToTemporary(*dicomDir);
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
      const int64_t images = FDicomDir->GetImageCount();
      ok = batch.CommitAllOrNone(reason, kept, [&](std::size_t done, std::size_t steps) {
        Progress(static_cast<int32_t>(images + static_cast<int64_t>(done)),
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
  Progress(1, 1);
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
