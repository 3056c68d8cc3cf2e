// The host store on disk that the data-broker stand-in serves and the key-object saver fills:
// the host's patient list (one file set per patient), its current patient, start selections,
// messages, study statuses and attachments. Layout (README.md):
//   host.ini                [HOST] Session, Current; [PATIENTS] Count; [PATIENT<n>] Folder,
//                           PatientID, StudyUID, SeriesUID, Studies (UIDs separated by ";");
//                           [FAULTS] Method, Result (a test's fault switch)
//   <folder>/DICOMDIR       each patient's file set
//   statuses/definitions.xml, statuses/icons/, statuses/studies.txt ("<uid>=<status>" lines)
//   messages.txt            one waiting message per line
//   attachments/<uid>/      a study's attachments
//   requests.log            what the host was asked to show or told; "fault <method>" for
//                           each call the fault switch failed
// Every file is rewritten through a temporary name and a rename, so a reader in another
// process sees the old or the new text, never half of one; requests.log is appended to, one
// whole line a request, never through a link at its name. A record changed by an entry
// (messages, statuses, the saver's records) is read and written back under one lock of the
// store folder, and only from a whole reading of it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace fetchbay {

class TIniText {
 public:
  bool Load(const std::string& path);
  bool Save(const std::string& path) const;
  std::string Get(const std::string& section, const std::string& key, const std::string& fallback = "") const;
  int64_t GetInt(const std::string& section, const std::string& key, int64_t fallback) const;
  void Set(const std::string& section, const std::string& key, const std::string& value);

 private:
  std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> FSections;
};

struct THostPatient {
  std::string Folder;  // absolute, without a trailing "/"
  std::string PatientID, StudyUID, SeriesUID;
  std::vector<std::string> Studies;
};

class THostStore {
 public:
  // The store folder: the environment variable, else [HOST] StoreFolder of the program's ini;
  // empty when neither names one.
  static std::string Locate();

  explicit THostStore(std::string folder);
  // Reads host.ini; false when the store has none.
  bool Load();
  const std::string& Folder() const { return FFolder; }
  int64_t Session() const;
  int32_t PatientCount() const { return static_cast<int32_t>(FPatients.size()); }
  int32_t Current() const;
  bool SetCurrent(int32_t position);
  const THostPatient* CurrentPatient() const;
  // The patient whose ID is `patientID`. Trailing spaces on either side are left out: a DICOM
  // value of odd length is stored with a space that pads it to even length, and a real host,
  // which keeps the ID as the DICOM value, is asked for it as stored ("ODD " for "ODD"), so the
  // space is padding, not part of the ID.
  const THostPatient* PatientByID(const std::string& patientID) const;
  const std::vector<THostPatient>& Patients() const { return FPatients; }
  // The fault switch: the method that is to fail and its result text ("throw" or a number).
  std::string FaultMethod() const { return FIni.Get("FAULTS", "Method"); }
  std::string FaultResult() const { return FIni.Get("FAULTS", "Result"); }

  // A file of the current patient's file set by its file ID ("\" or "/" between components);
  // empty for an ID that is absolute, climbs with "..", or has an empty component.
  std::string FilePath(const std::string& fileID) const;

  // "<uid>=<status>" lines of statuses/studies.txt (none when it is missing); false, with the
  // last error, when it is there and does not read.
  bool ReadStudyStatuses(std::map<std::string, int>& statuses) const;
  bool WriteStudyStatus(const std::string& studyUID, int status) const;

  // Takes the first waiting message off messages.txt (empty when none waits).
  bool PopMessage(std::string& message) const;
  bool PushMessage(const std::string& message) const;
  void LogRequest(const std::string& line) const;

  // Changes a record of this store (a file in its folder, at most limit bytes): under the
  // store's one lock of its records, which every writer takes (the broker in any process, the
  // key-object saver), the record is read whole, given to change (which answers whether it
  // changed it) and written back whole. A record that is there and does not read (platform::ReadWholeFileOrNothing)
  // is left as it is, as when the lock is not taken in time or the write fails: false, with
  // the last error. (Every file of the store is read with platform::ReadWholeFile and written
  // with platform::WriteFileSafely.)
  bool UpdateRecord(const std::string& path, uint64_t limit,
                    const std::function<bool(std::string& bytes)>& change) const;

 private:
  std::string FFolder;
  TIniText FIni;
  std::vector<THostPatient> FPatients;
};

}  // namespace fetchbay
