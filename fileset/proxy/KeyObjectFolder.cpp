#include "fileset/proxy/KeyObjectFolder.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <functional>
#include <set>
#include <sstream>
#include <vector>

#include "components/tagbook/TagNames.h"
#include "dicom/elements/element/iDDE.h"
#include "dicom/entities/records/TanPatientIE.h"
#include "dicom/entities/records/TanSeriesIE.h"
#include "dicom/entities/records/TanStudyIE.h"
#include "fileset/dicomdir/TanDicomDirObject.h"
#include "dicom/io/file/TanDicomFileObject.h"
#include "platform/files/SafeFileWrite.h"
#include "fileset/set/FileSetLock.h"
#include "fileset/set/TanDicomFileSet.h"
#include "platform/files/FileAttributes.h"
#include "platform/files/FileIo.h"
#include "platform/files/FileOperations.h"
#include "platform/core/LastError.h"
#include "platform/files/FindFiles.h"
#include "platform/files/Lock.h"
#include "platform/files/OwnFolders.h"
#include "platform/process/Process.h"
#include "platform/process/ProcessIdentity.h"
#include "platform/text/CForm.h"

namespace ORN_dicom_impl::key_objects {

namespace {

constexpr uint64_t kMaxKeyObject = 256ull << 20;
constexpr int kMaxNumber = 999999;

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
  return text;
}

bool IsDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// "KO" and six digits: the name of a copy.
bool IsCopyName(const std::string& name) { return name.size() == 8 && name.compare(0, 2, "KO") == 0 && IsDigits(name.substr(2)); }

std::string Upper(std::string text) { return platform::AsciiUppercase(std::move(text)); }

// Every record of the file set's DICOMDIR, of every type, root sets first, each with its subtree.
void ForEachRecord(ORN_dicom::TanDicomFileSet& fileSet, const std::function<void(ORN_dicom::TanDirectoryRecord&)>& visit) {
  ORN_dicom::TanDicomDirObject* dicomDir = fileSet.GetDicomDir();
  if (!dicomDir) return;
  std::function<void(ORN_dicom::TanDirectoryRecord&)> walk = [&](ORN_dicom::TanDirectoryRecord& record) {
    visit(record);
    record.ForEachChild(walk);
  };
  ORN_dicom::TanDirectoryInformation& info = dicomDir->DirectoryInfo();
  for (ORN_dicom::TanPatientIE* record : info.Patients()) walk(*record);
  for (ORN_dicom::TanHangingProtocolIE* record : info.HangingProtocols()) walk(*record);
  for (ORN_dicom::TanTopicIE* record : info.Topics()) walk(*record);
  for (ORN_dicom::TanPrivateIE* record : info.Privates()) walk(*record);
}

std::string CopyId(const std::string& name) { return Upper(std::string(kFolder) + "\\" + name); }

std::string KeyFolderOf(ORN_dicom::TanDicomFileSet& fileSet) {
  const std::string& top = fileSet.GetFolderWithSeparator();
  return top.empty() ? std::string() : top + kFolder;
}

// The file set's folder with every link resolved, without a trailing separator: the key of its
// lock and of its copy records. Empty when it does not resolve.
std::string ResolvedTop(ORN_dicom::TanDicomFileSet& fileSet) {
  std::string top = fileSet.GetFolder(), resolved;
  if (top.empty()) top = fileSet.GetFolderWithSeparator();
  if (top.empty() || !platform::ResolvedPath(top, &resolved)) return std::string();
  while (resolved.size() > 1 && resolved.back() == '/') resolved.pop_back();
  return resolved;
}

// ---- copy records: "<file set key>-<copy name>-<pid>-<n>" in the state folder's "keycopies",
// holding the file set's folder, the copy's name, its SOP Instance UID, the writer's process id
// and creation time, one a line, and on a sixth the writer's start since boot and on a seventh its
// PID namespace (ProcessIdentity::Lines), which an earlier version, reading the first five lines,
// passes by. Written before the copy is made, dropped once the DICOMDIR lists it.

struct TCopyRecord {
  std::string Record, Top, Name, Uid;
  platform::ProcessIdentity Writer;  // no start since boot: a record of an earlier version
};

std::string CopyRecordFolder() { return platform::UserStateSubfolder("keycopies"); }

std::string RecordCopy(const std::string& top, const std::string& name, const std::string& uid) {
  static std::atomic<uint32_t> serial{0};
  const std::string folder = CopyRecordFolder();
  platform::ProcessIdentity writer;
  if (folder.empty() || top.empty() || uid.empty() || !platform::ProcessIdentity::Current(writer)) return std::string();
  const std::string record =
      platform::TextKey(top) + "-" + name + "-" + std::to_string(writer.Pid) + "-" + std::to_string(++serial);
  const std::string text = top + "\n" + name + "\n" + uid + "\n" + writer.Lines();
  return platform::WriteRecord(folder, record, text) ? record : std::string();
}

// The records of the file set's copies whose writer has ended.
std::vector<TCopyRecord> EndedCopyRecords(const std::string& top) {
  std::vector<TCopyRecord> records;
  const std::string folder = CopyRecordFolder();
  if (folder.empty() || top.empty()) return records;
  const std::string prefix = platform::TextKey(top) + "-";
  for (const std::string& record : platform::RecordNames(folder)) {
    std::string text;
    if (record.compare(0, prefix.size(), prefix) != 0 || !platform::ReadRecord(folder, record, text)) continue;
    std::istringstream in(text);
    TCopyRecord copy;
    copy.Record = record;
    if (!std::getline(in, copy.Top) || !std::getline(in, copy.Name) || !std::getline(in, copy.Uid) ||
        copy.Top != top || !IsCopyName(copy.Name))
      continue;
    // The writer on the lines that follow; a sixth line that is no start since boot leaves the
    // creation time to decide.
    const std::streamoff rest = in.tellg();
    if (rest < 0 || !platform::ProcessIdentity::FromLines(std::string_view(text).substr(static_cast<size_t>(rest)), copy.Writer))
      continue;
    // Still writing, or its writer cannot be looked at now: not a leftover.
    if (copy.Writer.MayStillRun()) continue;
    records.push_back(std::move(copy));
  }
  return records;
}

std::string TextOf(const ORN_dicom::TanDicomFileObject& file, uint32_t tag) {
  const ORN_dicom::iDDE* element = file.FDataSet.Find(tag);
  return element ? Trimmed(element->GetString()) : std::string();
}

// Gives the key image the Series Number its series has in the file set: the number of the
// series when the set lists it already; else the file's own number when no series of its
// study carries it (the number the workstation showed on the series' tile, which counted the
// series it had not stored yet: a key-image series and an MPR series numbered 3 and 4 there
// are stored as 3 and 4 whichever is stored first); else, the number being taken, the next
// after the highest of its study (the DICOMDIR's series and those added since). Two runs that
// each began a key-image series of one study chose their numbers apart; stored as they are,
// two series would share one. The bytes stay as they are when the number is right, or when the
// file does not read (it is then refused when added).
bool NumberSeriesInFileSet(ORN_dicom::TanDicomFileSet& fileSet, std::string& bytes) {
  if (!fileSet.GetDicomDir()) return true;
  std::string renumbered;
  {
    ORN_dicom::TanDicomFileObject file;
    if (!file.ReadFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), false).empty()) return true;
    ORN_dicom::TanStudyIE* study = nullptr;
    const std::string studyUid = TextOf(file, tag::StudyInstanceUID);
    for (ORN_dicom::TanPatientIE* patient : fileSet.GetDicomDir()->Patients())
      for (ORN_dicom::TanStudyIE* each : patient->FStudies)
        if (!studyUid.empty() && Trimmed(each->GetStudyInstanceUID()) == studyUid) study = each;
    ORN_dicom::iDDE* element = file.FDataSet.Find(tag::SeriesNumber);
    if (study == nullptr || element == nullptr) return true;
    const int32_t listed = study->FindSeriesByUID(TextOf(file, tag::SeriesInstanceUID));
    std::string current = Trimmed(element->GetString());
    current.erase(0, current.find_first_not_of(' '));
    int32_t own = 0;
    const auto [end, failure] = std::from_chars(current.data(), current.data() + current.size(), own);
    bool ownIsFree = failure == std::errc() && end == current.data() + current.size() && own > 0;
    for (ORN_dicom::TanSeriesIE* series : study->FSeries)
      if (series->GetSeriesNumber() == own) ownIsFree = false;
    const int32_t number = listed >= 0 ? study->FSeries.At(listed)->GetSeriesNumber()
                           : ownIsFree ? own
                                       : study->GetMaxSeriesNumber() + 1;
    const std::string text = std::to_string(number);
    if (current == text) return true;
    element->SetString(text);
    file.KeepPreamble();
    std::ostringstream out;
    if (!file.SaveToStream(out)) return false;
    renumbered = out.str();
  }
  bytes = std::move(renumbered);
  return true;
}

}  // namespace

std::string InstanceUidOf(const std::string& path) {
  ORN_dicom::TanDicomFileObject file;
  if (!file.LoadHeaderFromFile(path, false).empty()) return std::string();
  const ORN_dicom::iDDE* element = file.FDataSet.Find(tag::SOPInstanceUID);
  return element ? Trimmed(element->GetString()) : std::string();
}

bool ListsInstance(ORN_dicom::TanDicomFileSet& fileSet, const std::string& sopInstanceUid) {
  bool listed = false;
  if (sopInstanceUid.empty()) return false;
  ForEachRecord(fileSet, [&](ORN_dicom::TanDirectoryRecord& record) {
    if (!listed && Trimmed(record.GetReferencedSOPInstanceUID()) == sopInstanceUid) listed = true;
  });
  return listed;
}

std::set<std::string> ReferencedFileIds(ORN_dicom::TanDicomFileSet& fileSet) {
  std::set<std::string> ids;
  ForEachRecord(fileSet, [&](ORN_dicom::TanDirectoryRecord& record) {
    const std::string id = Trimmed(record.GetReferencedFileID());
    if (!id.empty()) ids.insert(Upper(id));
  });
  return ids;
}

void ForgetCopy(const std::string& record) {
  if (!record.empty()) platform::RemoveRecord(CopyRecordFolder(), record);
}

namespace {

std::string WithSeparator(const std::string& folder) { return folder.empty() || folder.back() == '/' ? folder : folder + "/"; }

// Whether the file set's DICOMDIR at the path reads, and is the program's own: nothing is
// written into a file set whose DICOMDIR is another producer's (written back, it would lose
// every record the reader does not keep).
bool OpenOwnDicomDir(ORN_dicom::TanDicomFileSet& fileSet, const std::string& dicomDir) {
  return fileSet.OpenDicomDir(dicomDir) && fileSet.FValid && fileSet.IsOwnDicomDir();
}

// The recorded copies of ended writers in the file set of folder TOP: under the file set's lock,
// with its DICOMDIR read again, a copy that a record lists, that is gone, or whose name now holds
// another instance only loses its record; a copy of an instance the file set lists elsewhere is
// removed; any other is listed. The number of files removed or listed.
int SettleRecordedCopies(const std::string& top) {
  const std::vector<TCopyRecord> records = EndedCopyRecords(top);
  if (records.empty()) return 0;
  const platform::Lock lock = platform::Lock::Folder(top, ORN_dicom::kFileSetLockWaitMs);
  if (!lock.Held()) return 0;
  ORN_dicom::TanDicomFileSet fileSet{std::string()};
  // Read again under the lock: a DICOMDIR that is no longer the program's own is left as it is.
  if (!OpenOwnDicomDir(fileSet, WithSeparator(top) + "DICOMDIR")) return 0;
  const std::string keys = WithSeparator(top) + kFolder;
  if (!platform::IsFolderNoLink(keys)) return 0;
  int settled = 0;
  std::set<std::string> referenced = ReferencedFileIds(fileSet);
  for (const TCopyRecord& copy : records) {
    const std::string path = keys + "/" + copy.Name;
    if (referenced.count(CopyId(copy.Name)) || !platform::IsPlainFileNoLink(path) ||
        InstanceUidOf(path) != copy.Uid) {
      ForgetCopy(copy.Record);
      continue;
    }
    if (ListsInstance(fileSet, copy.Uid)) {
      // A second copy of a key image the file set lists: made by this program, listed nowhere.
      platform::SetFileAttributes(path, platform::attr::Normal);
      if (platform::DeleteFile(path)) {
        ++settled;
        ForgetCopy(copy.Record);
      }
      continue;
    }
    // A whole copy whose DICOMDIR write never came: listed now, as its writer meant to.
    if (fileSet.AddFile(path) && fileSet.SaveDicomDir(false)) {
      ++settled;
      ForgetCopy(copy.Record);
      referenced.insert(CopyId(copy.Name));
    } else {
      fileSet.Close();
      if (!OpenOwnDicomDir(fileSet, WithSeparator(top) + "DICOMDIR")) break;
      referenced = ReferencedFileIds(fileSet);
    }
  }
  return settled;
}

}  // namespace

int RemoveLeftovers(ORN_dicom::TanDicomFileSet& fileSet) {
  const std::string keys = KeyFolderOf(fileSet);
  // Nothing is touched in a file set whose DICOMDIR is not the program's own.
  if (keys.empty() || !fileSet.FValid || !fileSet.IsOwnDicomDir()) return 0;
  // The recorded copies of ended writers; nothing else in the file set is ever removed.
  return SettleRecordedCopies(ResolvedTop(fileSet));
}

int RemoveLeftoversBeside(const std::string& dicomDir) {
  ORN_dicom::TanDicomFileSet fileSet{std::string()};
  // Nothing is touched in a file set whose DICOMDIR does not read or is not the program's own.
  if (!OpenOwnDicomDir(fileSet, dicomDir)) return 0;
  return RemoveLeftovers(fileSet);
}

bool StoreKeyObject(ORN_dicom::TanDicomFileSet& fileSet, const std::string& path) {
  const std::string uid = InstanceUidOf(path);
  const std::string top = ResolvedTop(fileSet);
  // Nothing is made in a file set (its lock file, where its folder cannot be locked) before its
  // DICOMDIR was read and accepted.
  if (uid.empty() || top.empty() || !fileSet.FValid || !fileSet.IsOwnDicomDir()) return false;
  const platform::Lock lock = platform::Lock::Folder(top, ORN_dicom::kFileSetLockWaitMs);
  if (!lock.Held()) return false;
  // Read again under the lock: another run of the file set may have written it since. A
  // DICOMDIR put there meanwhile that is not the program's own (another producer's) is not
  // accepted: written back over it, it lost every record the reader does not keep.
  const std::string dicomDir = fileSet.GetFolderWithSeparator() + "DICOMDIR";
  fileSet.Close();
  if (!OpenOwnDicomDir(fileSet, dicomDir)) return false;
  if (ListsInstance(fileSet, uid)) return true;
  std::string record;
  const std::string added = CopyIn(fileSet, path, &record);
  if (added.empty()) return false;
  if (fileSet.AddFile(added) && fileSet.SaveDicomDir(false)) {
    ForgetCopy(record);
    return true;
  }
  // The copy goes only when the DICOMDIR on the disk does not list it; else it stays, recorded,
  // for the next start.
  ORN_dicom::TanDicomFileSet written{std::string()};
  const std::string name = added.substr(added.find_last_of('/') + 1);
  if (written.OpenDicomDir(dicomDir) && written.FValid && !ReferencedFileIds(written).count(CopyId(name)) &&
      platform::DeleteFile(added))
    ForgetCopy(record);
  fileSet.Close();
  fileSet.OpenDicomDir(dicomDir);
  return false;
}

std::string CopyIn(ORN_dicom::TanDicomFileSet& fileSet, const std::string& path, std::string* record) {
  if (record) record->clear();
  const std::string keys = KeyFolderOf(fileSet);
  if (keys.empty()) return std::string();
  platform::CreateDirectory(keys);
  // A key-object folder that is a link leads out of the file set: nothing is written through it.
  if (!platform::IsFolderNoLink(keys)) return std::string();
  const std::string uid = InstanceUidOf(path);
  const std::string top = ResolvedTop(fileSet);
  std::string bytes;
  {
    platform::FileHandle from = platform::CreateFile(path, platform::access::GenericRead, platform::share::Read,
                                                     platform::Disposition::OpenExisting, 0);
    if (from == platform::kInvalidFileHandle) return std::string();
    int64_t size = 0;
    bool ok = platform::GetFileSize(from, &size) && size >= 0 && static_cast<uint64_t>(size) <= kMaxKeyObject;
    if (ok) {
      bytes.resize(static_cast<size_t>(size));
      uint32_t read = 0;
      ok = bytes.empty() ||
           (platform::ReadFile(from, bytes.data(), static_cast<uint32_t>(bytes.size()), &read, nullptr) &&
            read == bytes.size());
    }
    platform::CloseFile(from);
    if (!ok) return std::string();
  }
  if (!NumberSeriesInFileSet(fileSet, bytes)) return std::string();
  // An earlier copy is never overwritten, nor a name the DICOMDIR still lists.
  const std::set<std::string> listed = ReferencedFileIds(fileSet);
  for (int n = 1; n <= kMaxNumber; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "KO%06d", n);
    const std::string target = keys + "/" + name;
    if (platform::GetFileAttributes(target) != platform::kInvalidFileAttributes || listed.count(CopyId(name)))
      continue;
    // Recorded before it is made, so that a copy left unlisted by a killed writer is known as
    // this program's; one that could not be recorded is never removed later. Linked to its name
    // only when whole and on the disk, never replacing: a copy made meanwhile under that name stays.
    const std::string copyRecord = RecordCopy(top, name, uid);
    auto drop = [&] {
      ForgetCopy(copyRecord);
      return std::string();
    };
    platform::SafeFileWrite temporary(target, platform::SafeFileWrite::Existing::NeverReplace);
    if (temporary.Create() == platform::kInvalidFileHandle || !temporary.Write(bytes)) return drop();
    if (!temporary.Commit()) {
      const bool taken = platform::GetLastError() == platform::err::FileExists;
      drop();
      if (taken) continue;
      return std::string();
    }
    if (record) *record = copyRecord;
    return target;
  }
  return std::string();
}

}  // namespace ORN_dicom_impl::key_objects
