/*
 * Serves a host's patient list, current position, study statuses and messages out of text files in
 * one folder. THostStore::Load has to come first: it parses host.ini and builds the patient list,
 * from which the session, the current patient and the path of a file ID are then answered in
 * memory. Statuses and messages are not kept in memory; a call about them goes to their file.
 * Their changes are passed as a function to UpdateRecord, which holds the folder's lock from the
 * reading to the writing.
 */
#include "components/fetchbay/HostStore.h"

#include <cstdlib>
#include <filesystem>
#include <atomic>
#include <sstream>

#include "components/fetchbay/FetchbayInterface.h"
#include "platform/core/LastError.h"
#include "platform/files/AppendToLog.h"
#include "platform/files/FileAttributes.h"
#include "platform/files/FileOperations.h"
#include "platform/files/Lock.h"
#include "platform/files/OwnFolders.h"
#include "platform/files/ReadWholeFile.h"
#include "platform/files/SafeFileWrite.h"
#include "platform/process/Process.h"

namespace fs = std::filesystem;

namespace fetchbay {

namespace {

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  // Blanks alone give an empty text; without this test substr would be asked to start at npos and
  // throw.
  if (first == std::string::npos) return std::string();
  const size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// Pieces are trimmed and empty ones dropped: "1.2; ;3.4;" with ';' gives "1.2" and "3.4".
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) {
    part = Trim(part);
    if (!part.empty()) parts.push_back(part);
  }
  return parts;
}

// The host's own files are small; anything larger is not one of them.
constexpr uint64_t kTextLimit = 16u << 20;
// How long a writer waits for another one's change to a record: far longer than any change
// takes.
constexpr uint32_t kRecordLockWaitMs = 30000;

}  // namespace

bool TIniText::Load(const std::string& path) {
  std::string bytes;
  if (!platform::ReadWholeFile(path, kTextLimit, bytes)) return false;
  // Cleared after the reading has succeeded, so a failed Load leaves the earlier sections in
  // place.
  FSections.clear();
  std::istringstream in(bytes);
  std::string line;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == ';') continue;
    if (line.front() == '[' && line.back() == ']') {
      FSections.push_back({line.substr(1, line.size() - 2), {}});
      continue;
    }
    // The first "=" divides, so a value may hold more of them: "A=b=c" is key "A" with value
    // "b=c". A key above the first section header belongs nowhere and is passed over.
    const size_t equals = line.find('=');
    if (equals == std::string::npos || FSections.empty()) continue;
    FSections.back().second.push_back({Trim(line.substr(0, equals)), Trim(line.substr(equals + 1))});
  }
  return true;
}

bool TIniText::Save(const std::string& path) const {
  std::ostringstream out;
  for (const auto& [section, keys] : FSections) {
    out << '[' << section << "]\n";
    for (const auto& [key, value] : keys) out << key << '=' << value << '\n';
  }
  // Two processes may write one file at once: each fills a temporary of its own, and the file is
  // whole whichever renames last.
  return platform::WriteFileSafely(path, out.str());
}

// The first match in file order wins when a key is doubled. A key that is there with no value
// gives the empty text, not the fallback.
std::string TIniText::Get(const std::string& section, const std::string& key, const std::string& fallback) const {
  for (const auto& [name, keys] : FSections)
    if (name == section)
      for (const auto& [k, v] : keys)
        if (k == key) return v;
  return fallback;
}

int64_t TIniText::GetInt(const std::string& section, const std::string& key, int64_t fallback) const {
  const std::string text = Get(section, key);
  // strtoll would take an empty text as a complete 0, so it has to be caught before.
  if (text.empty()) return fallback;
  char* end = nullptr;
  // Base 0 reads the prefix too: "0x10" is 16 and "010" is 8. Text left over after the number, as
  // in "12a", gives the fallback.
  const long long value = std::strtoll(text.c_str(), &end, 0);
  return end && *end == '\0' ? value : fallback;
}

// Changes the first section of that name, or adds the key at its end. Get searches in the same
// order and so finds the new value even if a later section of the same name holds the key too.
void TIniText::Set(const std::string& section, const std::string& key, const std::string& value) {
  for (auto& [name, keys] : FSections)
    if (name == section) {
      for (auto& [k, v] : keys)
        if (k == key) {
          v = value;
          return;
        }
      keys.push_back({key, value});
      return;
    }
  FSections.push_back({section, {{key, value}}});
}

std::string THostStore::Locate() {
  // A variable set to an empty text counts as not set, and the ini is asked.
  if (const char* variable = std::getenv(ORN_dicom_com::kHostStoreVariable); variable && *variable) return variable;
  std::error_code error;
  fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error) return std::string();
  TIniText ini;
  if (!ini.Load(program.replace_extension(".ini").string())) return std::string();
  return ini.Get("HOST", "StoreFolder");
}

// "/srv/store//" becomes "/srv/store", so paths can be built with "/" in between; "/" alone is
// kept, since an empty folder means no store.
THostStore::THostStore(std::string folder) : FFolder(std::move(folder)) {
  while (FFolder.size() > 1 && FFolder.back() == '/') FFolder.pop_back();
}

bool THostStore::Load() {
  if (FFolder.empty() || !FIni.Load(FFolder + "/host.ini")) return false;
  FPatients.clear();
  const int64_t count = FIni.GetInt("PATIENTS", "Count", 0);
  // Sections count from 1. The upper bound keeps a wrong Count from holding the loop for long.
  for (int64_t i = 1; i <= count && i <= 100000; ++i) {
    const std::string section = "PATIENT" + std::to_string(i);
    THostPatient patient;
    const std::string folder = FIni.Get(section, "Folder");
    // A skipped entry leaves no gap: with PATIENT2 lacking a folder, PATIENT3 gets position 1.
    // Positions are therefore places in FPatients, not section numbers.
    if (folder.empty()) continue;
    patient.Folder = FFolder + "/" + folder;
    patient.PatientID = FIni.Get(section, "PatientID");
    patient.StudyUID = FIni.Get(section, "StudyUID");
    patient.SeriesUID = FIni.Get(section, "SeriesUID");
    patient.Studies = Split(FIni.Get(section, "Studies"), ';');
    FPatients.push_back(std::move(patient));
  }
  return true;
}

int64_t THostStore::Session() const { return FIni.GetInt("HOST", "Session", -1); }

int32_t THostStore::Current() const {
  const int64_t current = FIni.GetInt("HOST", "Current", 0);
  // Comes before the clamping: an empty list with a negative Current would otherwise answer 0, a
  // position that does not exist. With three patients, 7 gives 2 and -4 gives 0.
  if (FPatients.empty()) return -1;
  if (current < 0) return 0;
  return current >= PatientCount() ? PatientCount() - 1 : static_cast<int32_t>(current);
}

bool THostStore::SetCurrent(int32_t position) {
  if (position < 0 || position >= PatientCount()) return false;
  FIni.Set("HOST", "Current", std::to_string(position));
  return FIni.Save(FFolder + "/host.ini");
}

// The pointer goes into FPatients, so it holds until the next Load or the end of the store.
const THostPatient* THostStore::CurrentPatient() const {
  const int32_t current = Current();
  return current < 0 ? nullptr : &FPatients[static_cast<size_t>(current)];
}

namespace {
// For an ID of spaces alone, npos + 1 wraps to 0 and the result is empty. Leading spaces stay.
std::string WithoutPadding(const std::string& id) { return id.substr(0, id.find_last_not_of(' ') + 1); }
}  // namespace

const THostPatient* THostStore::PatientByID(const std::string& patientID) const {
  const std::string wanted = WithoutPadding(patientID);
  for (const THostPatient& patient : FPatients)
    if (WithoutPadding(patient.PatientID) == wanted) return &patient;
  return nullptr;
}

std::string THostStore::FilePath(const std::string& fileID) const {
  const THostPatient* patient = CurrentPatient();
  if (!patient || fileID.empty() || fileID[0] == '/' || fileID[0] == '\\') return std::string();
  std::string path = patient->Folder;
  std::string component;
  // Runs one step past the end with a made-up separator, so the last component is checked and
  // added by the same branch as the others. "A\B" gives folder/A/B; "A\" is refused for its empty
  // last component.
  for (size_t i = 0; i <= fileID.size(); ++i) {
    const char c = i < fileID.size() ? fileID[i] : '\\';
    if (c == '\\' || c == '/') {
      if (component.empty() || component == "." || component == "..") return std::string();
      path += "/" + component;
      component.clear();
    } else if (static_cast<unsigned char>(c) < 0x20) {
      return std::string();
    } else {
      component += c;
    }
  }
  return path;
}

namespace {

// "<uid>=<status>" lines.
std::map<std::string, int> ParseStudyStatuses(const std::string& bytes) {
  std::map<std::string, int> statuses;
  std::istringstream in(bytes);
  std::string line;
  while (std::getline(in, line)) {
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    // A later line for the same study replaces the earlier one, and a status that is no number
    // reads as 0.
    statuses[Trim(line.substr(0, equals))] = std::atoi(Trim(line.substr(equals + 1)).c_str());
  }
  return statuses;
}

}  // namespace

bool THostStore::ReadStudyStatuses(std::map<std::string, int>& statuses) const {
  statuses.clear();
  std::string bytes;
  if (!platform::ReadWholeFileOrNothing(FFolder + "/statuses/studies.txt", kTextLimit, bytes)) return false;
  statuses = ParseStudyStatuses(bytes);
  return true;
}

bool THostStore::WriteStudyStatus(const std::string& studyUID, int status) const {
  std::error_code error;
  fs::create_directories(FFolder + "/statuses", error);
  return UpdateRecord(FFolder + "/statuses/studies.txt", kTextLimit, [&](std::string& bytes) {
    // Starts from the bytes just read under the lock, not from an earlier ReadStudyStatuses, so
    // entries other writers added since are kept.
    std::map<std::string, int> statuses = ParseStudyStatuses(bytes);
    statuses[studyUID] = status;
    std::ostringstream out;
    for (const auto& [uid, id] : statuses) out << uid << '=' << id << '\n';
    bytes = out.str();
    return true;
  });
}

// The first line that is not empty is the message and the lines after it are written back:
// "A\nB\n" gives "A" and leaves "B\n". With none waiting, the file is left alone and the answer is
// still true.
bool THostStore::PopMessage(std::string& message) const {
  message.clear();
  return UpdateRecord(FFolder + "/messages.txt", kTextLimit, [&](std::string& bytes) {
    std::istringstream in(bytes);
    std::string line, rest;
    bool found = false;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!found) {
        if (line.empty()) continue;
        message = line;
        found = true;
      } else {
        rest += line + "\n";
      }
    }
    if (found) bytes = rest;
    return found;
  });
}

bool THostStore::PushMessage(const std::string& message) const {
  return UpdateRecord(FFolder + "/messages.txt", kTextLimit, [&](std::string& bytes) {
    // Ends an unfinished last line first; "A" and a new "B" would otherwise be read back as the
    // one message "AB".
    if (!bytes.empty() && bytes.back() != '\n') bytes += '\n';
    bytes += message + "\n";
    return true;
  });
}

void THostStore::LogRequest(const std::string& line) const {
  platform::AppendToLog(FFolder + "/requests.log", line + "\n");
}

bool THostStore::UpdateRecord(const std::string& path, uint64_t limit,
                              const std::function<bool(std::string& bytes)>& change) const {
  // One writer of the store's records at a time, in whatever process (the broker's, the
  // key-object saver's): each reads a record as the one before it left it, so neither writes
  // over an entry the other added meanwhile. The lock is the store folder's own ("/." reaches
  // it also when the name the store was given is a link).
  if (FFolder.empty()) {
    platform::SetLastError(platform::err::PathNotFound);
    return false;
  }
  // The lock object lives until the function returns, so it covers the write as well as the
  // reading.
  const platform::Lock lock = platform::Lock::Folder(FFolder + "/.", kRecordLockWaitMs);
  if (!lock.Held()) {
    // With the folder there, the failure is reported as one of the lock; otherwise the error
    // already set stands.
    if (platform::GetFileAttributes(FFolder) != platform::kInvalidFileAttributes)
      platform::SetLastError(platform::err::LockViolation);
    return false;
  }
  std::string bytes;
  // A record that is there and does not read stays as it is: written back with the change
  // alone, it would lose every entry in it.
  if (!platform::ReadWholeFileOrNothing(path, limit, bytes)) return false;
  // Nothing to change is a success without a write; the last error is reset so that one left by an
  // earlier step is not taken for this call's.
  if (!change(bytes)) {
    platform::SetLastError(platform::err::Success);
    return true;
  }
  return platform::WriteFileSafely(path, bytes);
}

}  // namespace fetchbay
