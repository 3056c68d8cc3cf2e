#include "outside/markstow/KeyObjectStore.h"

#include <fstream>
#include <sstream>
#include <unordered_set>
#include <vector>

#include "components/fetchbay/HostStore.h"
#include "components/tagbook/TagNames.h"
#include "dicom/elements/element/iDDE.h"
#include "dicom/entities/records/TanPatientIE.h"
#include "dicom/entities/records/TanStudyIE.h"
#include "dicom/io/file/TanDicomFileObject.h"
#include "fileset/proxy/KeyFileProtocol.h"
#include "fileset/proxy/KeyObjectFolder.h"
#include "fileset/proxy/ProxyCodes.h"
#include "fileset/set/FileSetLock.h"
#include "fileset/set/TanDicomFileSet.h"
#include "platform/files/FileAttributes.h"
#include "platform/files/FileOperations.h"
#include "platform/files/Lock.h"
#include "platform/files/ReadWholeFile.h"
#include "platform/files/SafeFileWrite.h"

namespace markstow {

namespace key_file = ORN_dicom_impl::key_file;
namespace key_objects = ORN_dicom_impl::key_objects;
namespace proxy_code = ORN_dicom::proxy_code;

namespace {
constexpr int kClaimAttempts = 20;
// The largest record of the store read (the claims, the stored key objects).
constexpr uint64_t kRecordLimit = 64u << 20;

// Whether a file a saver claimed may still be its: taken (offline alone), or left half-way by a
// saver killed while it took the file or handed it back. A word changes in up to two steps (the
// stored bits, then the write permission), so a kill between them leaves read-only alone, normal
// or archive alone. Ready files need nothing; a hidden one is the user's again (a saver never
// sets hidden).
bool HeldBySaver(const std::string& path) {
  const uint32_t word = platform::GetFileAttributes(path);
  return word != platform::kInvalidFileAttributes && !(word & platform::attr::Hidden) && !key_file::IsReady(path);
}

// The paths of a record's "<path>\t..." lines.
std::unordered_set<std::string> ListedPaths(const std::string& bytes) {
  std::unordered_set<std::string> paths;
  std::istringstream lines(bytes);
  for (std::string line; std::getline(lines, line);) {
    const size_t tab = line.find('\t');
    if (tab != std::string::npos) paths.insert(line.substr(0, tab));
  }
  return paths;
}

std::string Trimmed(std::string text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The Patient ID and Study Instance UID of a key-image file; false when it does not read or
// names no study.
bool ReadPatientAndStudy(const std::string& path, std::string& patientID, std::string& studyUID) {
  ORN_dicom::TanDicomFileObject file;
  if (!file.LoadHeaderFromFile(path, false).empty()) return false;
  const ORN_dicom::iDDE* patient = file.FDataSet.Find(tag::PatientID);
  const ORN_dicom::iDDE* study = file.FDataSet.Find(tag::StudyInstanceUID);
  patientID = patient ? Trimmed(patient->GetString()) : std::string();
  studyUID = study ? Trimmed(study->GetString()) : std::string();
  return !studyUID.empty();
}

bool HoldsStudy(ORN_dicom::TanDicomFileSet& fileSet, const std::string& patientID, const std::string& studyUID) {
  for (ORN_dicom::TanPatientIE* patient : fileSet.GetDicomDir()->Patients()) {
    if (patient->GetPatientID() != patientID) continue;
    for (ORN_dicom::TanStudyIE* study : patient->FStudies)
      if (study->GetStudyInstanceUID() == studyUID) return true;
  }
  return false;
}

// The host patient of that Patient ID whose file set holds the study, with its file set read
// into `fileSet`: the current patient first, then the others. Null when none does.
const fetchbay::THostPatient* OpenFileSetHolding(const fetchbay::THostStore& store, const std::string& patientID,
                                                 const std::string& studyUID, ORN_dicom::TanDicomFileSet& fileSet) {
  std::vector<const fetchbay::THostPatient*> candidates;
  if (const fetchbay::THostPatient* current = store.CurrentPatient()) candidates.push_back(current);
  for (const fetchbay::THostPatient& patient : store.Patients())
    if (&patient != store.CurrentPatient()) candidates.push_back(&patient);
  for (const fetchbay::THostPatient* patient : candidates) {
    if (patient->PatientID != patientID) continue;
    fileSet.Close();
    if (fileSet.OpenDicomDir(patient->Folder + "/DICOMDIR") && HoldsStudy(fileSet, patientID, studyUID))
      return patient;
  }
  return nullptr;
}
// One saver at a time stores into the host: the copy, the DICOMDIR and the records are read,
// changed and written whole, and a copy the DICOMDIR does not list is a leftover only when no
// saver is between its rename and its DICOMDIR. The lock is of a lock file in the store (apart
// from the store folder's own lock of its records, which a saver takes inside this one).
// A saver waits for another one to finish its key image as long as for the file set's lock.
platform::Lock LockStore(const std::string& store) {
  return platform::Lock::File(store + "/keyobjects.lock", platform::Lock::Mode::Exclusive, ORN_dicom::kFileSetLockWaitMs);
}
}  // namespace

TKeyObjectStore::TKeyObjectStore(std::string folder, std::string store, int64_t session)
    : FFolder(std::move(folder)), FStore(std::move(store)), FSession(session) {
  while (FFolder.size() > 1 && (FFolder.back() == '/' || FFolder.back() == ' ')) FFolder.pop_back();
}

// The record of stored files: "<path of the key-image file>\t<SOP Instance UID>" lines in the host
// store.
bool TKeyObjectStore::IsRecorded(const std::string& path) const { return IsListed("keyobjects.txt", path); }

// The record of files a saver took: "<path>\t" lines, written before the file is taken. Only
// these are handed back after a saver died: a file the user discarded carries the same
// attribute word as a taken one, but was never taken.
bool TKeyObjectStore::IsClaimed(const std::string& path) const { return IsListed("keyclaims.txt", path); }

bool TKeyObjectStore::RecordClaim(const std::string& path) const {
  if (IsClaimed(path)) return true;
  // A record that is there and does not read is never written over: the claims in it would be
  // lost.
  return fetchbay::THostStore(FStore).UpdateRecord(FStore + "/keyclaims.txt", kRecordLimit, [&](std::string& bytes) {
    bytes += path + "\t\n";
    return true;
  });
}

bool TKeyObjectStore::IsListed(const char* list, const std::string& path) const {
  std::string bytes;
  if (!platform::ReadWholeFile(FStore + "/" + list, kRecordLimit, bytes)) return false;
  std::istringstream in(bytes);
  std::string line;
  while (std::getline(in, line))
    if (line.compare(0, path.size() + 1, path + "\t") == 0) return true;
  return false;
}

bool TKeyObjectStore::Record(const std::string& path, const std::string& uid) const {
  // Nor is the list of stored key objects.
  return fetchbay::THostStore(FStore).UpdateRecord(FStore + "/keyobjects.txt", kRecordLimit, [&](std::string& bytes) {
    bytes += path + "\t" + uid + "\n";
    return true;
  });
}

void TKeyObjectStore::RecoverClaimed() {
  const platform::Lock lock = LockStore(FStore);
  if (!lock.Held()) return;
  // Both records are read once for the whole folder.
  std::string claims, records;
  const bool claimsRead = platform::ReadWholeFile(FStore + "/keyclaims.txt", kRecordLimit, claims);
  platform::ReadWholeFile(FStore + "/keyobjects.txt", kRecordLimit, records);
  const std::unordered_set<std::string> claimed = ListedPaths(claims), recorded = ListedPaths(records);
  for (const std::string& path : key_file::FilesBelow(FFolder)) {
    if (HeldBySaver(path) && claimed.count(path) && !recorded.count(path)) key_file::MakeReady(path);
  }
  if (claimsRead) DropSpentClaims(claims, recorded);
}

// With the store's lock held no live saver is between its claim and its record, so a claim
// still matters only for a file held back and never stored (one a dead saver of another folder
// left, or one that could not be handed back): every other claim line goes. A file that is
// ready again is claimed anew before it is taken.
void TKeyObjectStore::DropSpentClaims(const std::string& claims, const std::unordered_set<std::string>& recorded) const {
  std::string kept;
  std::istringstream claimLines(claims);
  for (std::string line; std::getline(claimLines, line);) {
    const std::string path = line.substr(0, line.find('\t'));
    if (!path.empty() && !recorded.count(path) && HeldBySaver(path)) kept += line + "\n";
  }
  if (kept != claims) platform::WriteFileSafely(FStore + "/keyclaims.txt", kept);
}

int TKeyObjectStore::StoreReadyFiles(const std::function<void(const std::string&, int32_t)>& done) {
  int handled = 0;
  for (const std::string& path : key_file::FilesBelow(FFolder)) {
    if (!key_file::IsReady(path)) continue;
    int32_t code = proxy_code::kFailed;
    {
      const platform::Lock lock = LockStore(FStore);
      // A file is taken only once its claim is on record: a saver killed holding it is then
      // known to have taken it.
      if (lock.Held() && RecordClaim(path)) {
        if (key_file::Claim(path, kClaimAttempts)) {
          code = StoreOne(path);
          if (code != proxy_code::kDone) key_file::MakeReady(path);
        } else {
          key_file::MakeReady(path);
        }
      }
    }
    ++handled;
    if (done) done(path, code);
  }
  return handled;
}

int32_t TKeyObjectStore::StoreOne(const std::string& path) {
  fetchbay::THostStore store(FStore);
  if (!store.Load() || store.Session() != FSession) return proxy_code::kFailed;
  // The key image goes to the file set of its own patient and study, never to whichever
  // patient the host shows now: the user may have moved on since the save was asked for.
  std::string patientID, studyUID;
  if (!ReadPatientAndStudy(path, patientID, studyUID)) return proxy_code::kFailed;
  const std::string uid = key_objects::InstanceUidOf(path);
  if (uid.empty()) return proxy_code::kFailed;
  ORN_dicom::TanDicomFileSet fileSet;
  const fetchbay::THostPatient* patient = OpenFileSetHolding(store, patientID, studyUID, fileSet);
  if (!patient) return proxy_code::kFailed;
  // What a killed saver left goes first (this saver holds the store's lock).
  key_objects::RemoveLeftovers(fileSet);
  // A key image a killed saver stored without recording it: stored once, whatever the retries
  // (under the file set's lock, as every saver of a file set stores, with its DICOMDIR read
  // again). A file ID of the host without an extension (so that it is fetched through the
  // broker), relative to the patient's folder.
  if (!key_objects::StoreKeyObject(fileSet, path)) return proxy_code::kFailed;
  // Unrecorded, the file is handed back and stored once again later: the stored copy is found.
  return Record(path, uid) ? proxy_code::kDone : proxy_code::kFailed;
}

void TKeyObjectStore::RemoveLeftovers(const std::string& store) {
  const platform::Lock lock = LockStore(store);
  if (!lock.Held()) return;
  fetchbay::THostStore host(store);
  if (!host.Load()) return;
  for (const fetchbay::THostPatient& patient : host.Patients()) {
    ORN_dicom::TanDicomFileSet fileSet;
    if (fileSet.OpenDicomDir(patient.Folder + "/DICOMDIR")) key_objects::RemoveLeftovers(fileSet);
  }
}

}  // namespace markstow
