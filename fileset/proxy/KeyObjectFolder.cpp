#include "fileset/proxy/KeyObjectFolder.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <vector>

#include "dicom/elements/element/iDDE.h"
#include "dicom/entities/records/TanPatientIE.h"
#include "dicom/entities/records/TanSeriesIE.h"
#include "dicom/entities/records/TanStudyIE.h"
#include "dicom/io/file/TanDicomFileObject.h"
#include "platform/files/SafeFileWrite.h"
#include "fileset/set/TanDicomFileSet.h"
#include "platform/files/FileAttributes.h"
#include "platform/files/FileIo.h"
#include "platform/files/FileOperations.h"
#include "platform/core/LastError.h"
#include "platform/files/FindFiles.h"
#include "platform/process/Process.h"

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

std::vector<std::string> PlainFilesOf(const std::string& folder) {
  std::vector<std::string> names;
  platform::FindData data;
  platform::FindHandle find = platform::FindFirstFile(folder + "/*", &data);
  if (find == platform::kInvalidFindHandle) return names;
  do {
    if (!(data.attributes & (platform::attr::Directory | platform::attr::Device | platform::attr::ReparsePoint)))
      names.push_back(data.name);
  } while (platform::FindNextFile(find, &data));
  platform::FindClose(find);
  return names;
}

// The Referenced File IDs of the file set's images, as written ("KEYOBJ\KO000001").
std::set<std::string> ListedFileIds(ORN_dicom::TanDicomFileSet& fileSet) {
  std::set<std::string> ids;
  if (!fileSet.GetDicomDir()) return ids;
  for (ORN_dicom::TanPatientIE* patient : fileSet.GetDicomDir()->Patients())
    for (ORN_dicom::TanStudyIE* study : patient->FStudies)
      for (ORN_dicom::TanSeriesIE* series : study->FSeries)
        for (int32_t i = 0; i < series->FImages.Count(); ++i)
          ids.insert(Trimmed(series->FImages.At(i)->GetReferencedFileID()));
  return ids;
}

std::string KeyFolderOf(ORN_dicom::TanDicomFileSet& fileSet) {
  const std::string& top = fileSet.GetFolderWithSeparator();
  return top.empty() ? std::string() : top + kFolder;
}

std::string TextOf(const ORN_dicom::TanDicomFileObject& file, uint32_t tag) {
  const ORN_dicom::iDDE* element = file.FDataSet.Find(tag);
  return element ? Trimmed(element->GetString()) : std::string();
}

// Gives the key image the Series Number its series has in the file set: the number of the
// series when the set lists it already, else the next after the highest of its study (the
// DICOMDIR's series and those added since). Two runs that each began a key-image series of
// one study chose their numbers apart; stored as they are, two series would share one. The
// bytes stay as they are when the number is right, or when the file does not read (it is then
// refused when added).
bool NumberSeriesInFileSet(ORN_dicom::TanDicomFileSet& fileSet, std::string& bytes) {
  constexpr uint32_t kSeriesNumber = 0x00200011u;
  if (!fileSet.GetDicomDir()) return true;
  std::string renumbered;
  {
    ORN_dicom::TanDicomFileObject file;
    if (!file.ReadFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), false).empty()) return true;
    ORN_dicom::TanStudyIE* study = nullptr;
    const std::string studyUid = TextOf(file, 0x0020000Du);
    for (ORN_dicom::TanPatientIE* patient : fileSet.GetDicomDir()->Patients())
      for (ORN_dicom::TanStudyIE* each : patient->FStudies)
        if (!studyUid.empty() && Trimmed(each->GetStudyInstanceUID()) == studyUid) study = each;
    ORN_dicom::iDDE* element = file.FDataSet.Find(kSeriesNumber);
    if (study == nullptr || element == nullptr) return true;
    const int32_t listed = study->FindSeriesByUID(TextOf(file, 0x0020000Eu));
    const int32_t number = listed >= 0 ? study->FSeries.At(listed)->GetSeriesNumber() : study->GetMaxSeriesNumber() + 1;
    const std::string text = std::to_string(number);
    std::string current = Trimmed(element->GetString());
    current.erase(0, current.find_first_not_of(' '));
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
  const ORN_dicom::iDDE* element = file.FDataSet.Find(0x00080018u);
  return element ? Trimmed(element->GetString()) : std::string();
}

bool ListsInstance(ORN_dicom::TanDicomFileSet& fileSet, const std::string& sopInstanceUid) {
  if (sopInstanceUid.empty() || !fileSet.GetDicomDir()) return false;
  for (ORN_dicom::TanPatientIE* patient : fileSet.GetDicomDir()->Patients())
    for (ORN_dicom::TanStudyIE* study : patient->FStudies)
      for (ORN_dicom::TanSeriesIE* series : study->FSeries)
        for (int32_t i = 0; i < series->FImages.Count(); ++i)
          if (Trimmed(series->FImages.At(i)->GetReferencedSOPInstanceUID()) == sopInstanceUid) return true;
  return false;
}

namespace {

// The leftovers of the key-object folder KEYS. LISTED gives the Referenced File IDs of the file set's images; it is asked only
// when the folder holds a copy to judge, and nothing is removed when it cannot answer.
int RemoveLeftoversIn(const std::string& keys,
                      const std::function<std::optional<std::set<std::string>>()>& listedIds) {
  const std::vector<std::string> names = PlainFilesOf(keys);
  std::set<std::string> listed;
  if (std::any_of(names.begin(), names.end(), IsCopyName)) {
    std::optional<std::set<std::string>> ids = listedIds();
    if (!ids) return 0;
    listed = std::move(*ids);
  }
  int removed = 0;
  for (const std::string& name : names) {
    bool leftover = false;
    // A complete copy whose DICOMDIR write never came: its key image is still waiting to be
    // stored (it was not recorded as stored), and is stored again under a new copy.
    if (IsCopyName(name) && !listed.count(std::string(kFolder) + "\\" + name)) leftover = true;
    if (!leftover) continue;
    const std::string path = keys + "/" + name;
    platform::SetFileAttributes(path, platform::attr::Normal);
    if (platform::DeleteFile(path)) ++removed;
  }
  return removed;
}

}  // namespace

int RemoveLeftovers(ORN_dicom::TanDicomFileSet& fileSet) {
  const std::string keys = KeyFolderOf(fileSet);
  if (keys.empty()) return 0;
  return RemoveLeftoversIn(keys, [&fileSet] { return std::optional<std::set<std::string>>(ListedFileIds(fileSet)); });
}

int RemoveLeftoversBeside(const std::string& dicomDir) {
  std::string full;
  if (!platform::FullPath(dicomDir, &full)) full = dicomDir;
  const size_t slash = full.find_last_of('/');
  if (slash == std::string::npos) return 0;
  const std::string top = full.substr(0, slash + 1);
  ORN_dicom::TanDicomFileSet fileSet;
  return RemoveLeftoversIn(top + kFolder, [&]() -> std::optional<std::set<std::string>> {
    if (!fileSet.OpenDicomDir(dicomDir)) return std::nullopt;
    return ListedFileIds(fileSet);
  });
}

std::string CopyIn(ORN_dicom::TanDicomFileSet& fileSet, const std::string& path) {
  const std::string keys = KeyFolderOf(fileSet);
  if (keys.empty()) return std::string();
  platform::CreateDirectory(keys);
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
  const std::set<std::string> listed = ListedFileIds(fileSet);
  for (int n = 1; n <= kMaxNumber; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "KO%06d", n);
    const std::string target = keys + "/" + name;
    if (platform::GetFileAttributes(target) != platform::kInvalidFileAttributes ||
        listed.count(std::string(kFolder) + "\\" + name))
      continue;
    // Linked to its name only when whole and on the disk, never replacing: a copy made
    // meanwhile under that name stays.
    platform::SafeFileWrite temporary(target, platform::SafeFileWrite::Existing::NeverReplace);
    if (temporary.Create() == platform::kInvalidFileHandle || !temporary.Write(bytes)) return std::string();
    if (!temporary.Commit()) {
      if (platform::GetLastError() == platform::err::FileExists) continue;
      return std::string();
    }
    return target;
  }
  return std::string();
}

}  // namespace ORN_dicom_impl::key_objects
