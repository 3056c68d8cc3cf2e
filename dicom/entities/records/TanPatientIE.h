// The "PATIENT" record: the patient's attributes for the DICOMDIR, keyed by Patient ID, and
// its studies, HL7 structured documents and PRIVATE records.
#pragma once

#include <cstdint>
#include <string>

#include "base/memory/HeapAllocated.h"
#include "components/tagbook/TagNames.h"
#include "dicom/entities/records/StudyLevelRecords.h"
#include "dicom/entities/records/TanDirectoryRecord.h"
#include "dicom/entities/records/TanIESet.h"
#include "dicom/entities/records/TanPrivateIE.h"
#include "dicom/entities/records/TanStudyIE.h"

namespace ORN_dicom {

class TanDicomFileObject;

class TanPatientIE : public nalloc::HeapAllocated<TanPatientIE>, public TanDirectoryRecord {
 public:
  // From a parsed file: (0010,0010), (0010,0020), (0010,0030) and (0010,0040) always present.
  explicit TanPatientIE(TanDicomFileObject& file);
  // Over an item read from a DICOMDIR (null: an empty item).
  explicit TanPatientIE(iDDE* item);
  ~TanPatientIE() override;

  std::string GetPatientName() const { return GetText(tag::PatientName); }
  // Replaces the name unchanged (made when a foreign record lacks it).
  void SetPatientName(const std::string& name) { SetText(tag::PatientName, name); }
  std::string GetPatientID() const { return GetText(tag::PatientID); }
  // The Patient ID as stored, not trimmed.
  std::string GetStoredPatientID() const { return GetStoredText(tag::PatientID); }
  std::string GetPatientBirthDate() const { return GetText(tag::PatientBirthDate); }
  std::string GetPatientSex() const { return GetText(tag::PatientSex); }
  // "ISO_IR 6" when absent or blank.
  std::string GetSpecificCharacterSet() const;
  std::wstring GetPatientNameW() const { return GetWideText(GetSpecificCharacterSet(), tag::PatientName); }
  std::wstring GetPatientIDW() const { return GetWideText(GetSpecificCharacterSet(), tag::PatientID); }

  // Whether the Patient ID is a stand-in the program made for files that had none: marked so
  // while the tree adds files (none of the patient's files carries it as its own), or one of the
  // patient's Study Instance UIDs, which identifies a study and no patient (the stand-in that an
  // earlier save wrote into the files).
  bool IsPatientIDMade() const;
  void SetPatientIDMade(bool made) { FPatientIDMade = made; }
  // The Patient ID as the patient caption and the navigator show it: a stand-in carries the
  // mark: shown bare, an Accession Number or a Study Instance UID passed for the patient's own
  // ID, a wrong identification of the patient on screen.
  static constexpr const char* kMadePatientIDMark = " (no Patient ID)";
  std::string GetShownPatientID() const;
  std::wstring GetShownPatientIDW() const;

  int32_t GetImageCount() const;
  int32_t GetStackCount() const;
  int32_t GetSeriesCount() const;

  void ForEachChild(const std::function<void(TanDirectoryRecord&)>& visit) const override;

  TanIESet<TanStudyIE> FStudies;
  TanIESet<TanHL7StrucDocIE> FHL7StrucDocs;
  TanIESet<TanPrivateIE> FPrivateRecords;

 private:
  bool FPatientIDMade = false;
};

}  // namespace ORN_dicom
