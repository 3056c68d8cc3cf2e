// Finding, removing and maintaining records. Instances are found by the Referenced SOP
// Instance UID in File of their records; patients, studies and
// series by Patient ID, Study Instance UID and Series Instance UID, where an empty key matches
// every record of its level.
#include <type_traits>

#include "dicom/entities/records/TanSeriesIE.h"
#include "dicom/entities/records/TanStudyIE.h"
#include "dicom/entities/tree/TanGeneralDirectoryInfo.h"

namespace ORN_dicom {
namespace {

// A position inside the set of the given kind; index -1 means that nothing was found. The position
// holds only until that set changes, so a Found is to be used at once.
struct Found {
  TanIEKind kind = ieNone;
  int32_t index = -1;
};

// Searches the instance sets of kinds 11 to 24, then 27 to 33, then the stacks (kind 25).
Found FindInSeries(TanSeriesIE& series, const std::string& uid) {
  Found found;
  series.ForEachRecordSet([&](TanIEKind kind, auto& set) {
    // ForEachRecordSet goes on after a hit, so this test makes the first match win. iePrivate is
    // passed over here because that kind, in a result, stands for a position among the stacks.
    if (found.index >= 0 || kind == iePrivate) return;
    const int32_t i = set.FindByReferencedSOPInstanceUID(uid);
    if (i >= 0) found = {kind, i};
  });
  if (found.index < 0) {
    const int32_t i = series.Stacks().FindByReferencedSOPInstanceUID(uid);
    if (i >= 0) found = {iePrivate, i};
  }
  return found;
}

// Takes the result of FindInSeries on the same series, with no change to its sets in between: the
// index is used as it stands.
void EraseInSeries(TanSeriesIE& series, const Found& found) {
  series.ForEachRecordSet([&](TanIEKind kind, auto& set) {
    if (kind == found.kind) set.EraseAt(found.index);
  });
}

bool Matches(const std::string& key, const std::string& value) { return key.empty() || key == value; }

}  // namespace

// The first match in tree order is erased, together with the series, study and patient that this
// leaves empty. False means that a key could not be read; kind is written only when a record was
// erased.
bool TanGeneralDirectoryInfo::DeleteInstance(const char* instanceUID, const char* seriesUID, const char* studyUID,
                                             const char* patientID, TanIEKind* kind) {
  std::string instanceKey, seriesKey, studyKey, patientKey;
  if (!ReadKey(instanceUID, instanceKey) || !ReadKey(seriesUID, seriesKey) || !ReadKey(studyUID, studyKey) ||
      !ReadKey(patientID, patientKey))
    return false;
  // The memos hold raw record pointers, which an erase would leave dangling. Dropping them costs
  // only a rebuild at the next add.
  FUIDMemos.clear();
  for (int32_t p = 0; p < FPatients.Count(); ++p) {
    TanPatientIE* patient = FPatients.At(p);
    if (!Matches(patientKey, patient->GetPatientID())) continue;
    // Erases the patient at p, after which the patient pointer is dead; both callers return right
    // after it.
    const auto removeEmptyPatient = [&] {
      if (patient->FStudies.Count() == 0 && patient->FHL7StrucDocs.Count() == 0) FPatients.EraseAt(p);
    };
    // HL7 documents hang on the patient itself, so the study and series keys play no part in this
    // match.
    const int32_t h = patient->FHL7StrucDocs.FindByReferencedSOPInstanceUID(instanceKey);
    if (h >= 0) {
      ReleaseItems();
      patient->FHL7StrucDocs.EraseAt(h);
      if (kind != nullptr) *kind = ieHL7StrucDoc;
      removeEmptyPatient();
      return true;
    }
    for (int32_t s = 0; s < patient->FStudies.Count(); ++s) {
      TanStudyIE* study = patient->FStudies.At(s);
      if (!Matches(studyKey, study->GetStudyInstanceUID())) continue;
      for (int32_t r = 0; r < study->FSeries.Count(); ++r) {
        TanSeriesIE* series = study->FSeries.At(r);
        if (!Matches(seriesKey, series->GetSeriesInstanceUID())) continue;
        const Found found = FindInSeries(*series, instanceKey);
        if (found.index < 0) continue;
        // Reached only after a hit, so a search that finds nothing leaves the directory items
        // linked.
        ReleaseItems();
        EraseInSeries(*series, found);
        if (kind != nullptr) *kind = found.kind;
        // Losing a presentation record reorders the series of the study. Losing another kind drops
        // the stacks of the series instead, and EnsureStacks can form them again from the images
        // that remain.
        if (found.kind == iePresentation)
          study->OrganizeSeries();
        else
          series->Stacks().Clear();
        if (series->IsEmpty()) {
          study->FSeries.EraseAt(r);
          study->OrganizeSeries();
        }
        // Emptiness climbs from series to study to patient. The study pointer is dead after this
        // erase, so the next step goes through the patient.
        if (study->IsEmpty()) patient->FStudies.EraseAt(s);
        removeEmptyPatient();
        return true;
      }
    }
  }
  return true;
}

// Applies the keys as DeleteInstance does, HL7 documents by patient key alone, but changes nothing
// and so keeps the memos. An unreadable key gives false, like a missing instance.
bool TanGeneralDirectoryInfo::ContainsInstance(const char* instanceUID, const char* seriesUID, const char* studyUID,
                                               const char* patientID) {
  std::string instanceKey, seriesKey, studyKey, patientKey;
  if (!ReadKey(instanceUID, instanceKey) || !ReadKey(seriesUID, seriesKey) || !ReadKey(studyUID, studyKey) ||
      !ReadKey(patientID, patientKey))
    return false;
  for (TanPatientIE* patient : FPatients) {
    if (!Matches(patientKey, patient->GetPatientID())) continue;
    if (patient->FHL7StrucDocs.FindByReferencedSOPInstanceUID(instanceKey) >= 0) return true;
    for (TanStudyIE* study : patient->FStudies) {
      if (!Matches(studyKey, study->GetStudyInstanceUID())) continue;
      for (TanSeriesIE* series : study->FSeries) {
        if (!Matches(seriesKey, series->GetSeriesInstanceUID())) continue;
        if (FindInSeries(*series, instanceKey).index >= 0) return true;
      }
    }
  }
  return false;
}

// Searches the whole tree by instance UID alone and stops at the first hit. Each output pointer
// may be null, and none is written when nothing is found.
bool TanGeneralDirectoryInfo::FindInstance(const char* instanceUID, int32_t* instanceIndex, int32_t* seriesIndex,
                                           int32_t* studyIndex, int32_t* patientIndex, TanIEKind* kind) {
  std::string instanceKey;
  if (!ReadKey(instanceUID, instanceKey)) return false;
  for (int32_t p = 0; p < FPatients.Count(); ++p) {
    TanPatientIE* patient = FPatients.At(p);
    if (patient->FHL7StrucDocs.FindByReferencedSOPInstanceUID(instanceKey) >= 0) {
      // An HL7 document has no series or study above it, which -1 tells the caller.
      if (seriesIndex != nullptr) *seriesIndex = -1;
      if (studyIndex != nullptr) *studyIndex = -1;
      if (patientIndex != nullptr) *patientIndex = p;
      if (kind != nullptr) *kind = ieHL7StrucDoc;
      return true;
    }
    for (int32_t s = 0; s < patient->FStudies.Count(); ++s) {
      TanStudyIE* study = patient->FStudies.At(s);
      for (int32_t r = 0; r < study->FSeries.Count(); ++r) {
        const Found found = FindInSeries(*study->FSeries.At(r), instanceKey);
        if (found.index < 0) continue;
        if (instanceIndex != nullptr) *instanceIndex = found.index;
        if (seriesIndex != nullptr) *seriesIndex = r;
        if (studyIndex != nullptr) *studyIndex = s;
        if (patientIndex != nullptr) *patientIndex = p;
        if (kind != nullptr) *kind = found.kind;
        return true;
      }
    }
  }
  return false;
}

// Gives 1 when a series was erased, 0 when a key could not be read or the erase threw, and -1 when
// no series matched. Studies and patients that match their keys and are found empty on the way are
// removed as well.
int32_t TanGeneralDirectoryInfo::DeleteSeries(const char* seriesUID, const char* studyUID, const char* patientID) {
  std::string seriesKey, studyKey, patientKey;
  if (!ReadKey(seriesUID, seriesKey) || !ReadKey(studyUID, studyKey) || !ReadKey(patientID, patientKey)) return 0;
  FUIDMemos.clear();
  int32_t result = -1;
  bool done = false;
  // The loop has no step of its own: after an erase the next patient stands at p, so p grows only
  // when the patient stays.
  for (int32_t p = 0; p < FPatients.Count() && !done;) {
    TanPatientIE* patient = FPatients.At(p);
    if (!Matches(patientKey, patient->GetPatientID())) {
      ++p;
      continue;
    }
    for (int32_t s = 0; s < patient->FStudies.Count() && !done;) {
      TanStudyIE* study = patient->FStudies.At(s);
      if (!Matches(studyKey, study->GetStudyInstanceUID())) {
        ++s;
        continue;
      }
      for (int32_t r = 0; r < study->FSeries.Count(); ++r) {
        if (!Matches(seriesKey, study->FSeries.At(r)->GetSeriesInstanceUID())) continue;
        try {
          ReleaseItems();
          study->FSeries.EraseAt(r);
          result = 1;
        } catch (...) {
          result = 0;
        }
        // Ends the study and patient loops, but only after the cleanup below has run for the study
        // and patient at hand.
        done = true;
        break;
      }
      if (study->IsEmpty()) {
        ReleaseItems();
        patient->FStudies.EraseAt(s);
        continue;  // the next study took this position
      }
      // A result of 1 here can only come from this very study, since the search ends with the
      // first erased series.
      if (result == 1) study->OrganizeSeries();
      ++s;
    }
    // A patient without studies stays as long as it holds HL7 documents.
    if (patient->FStudies.Count() == 0 && patient->FHL7StrucDocs.Count() == 0) {
      ReleaseItems();
      FPatients.EraseAt(p);
      continue;
    }
    ++p;
  }
  return result;
}

// An exception stops the walk: the studies organized before it stay so, and the caller gets false.
bool TanGeneralDirectoryInfo::OrganizeAllStudies() {
  try {
    for (TanPatientIE* patient : FPatients)
      for (TanStudyIE* study : patient->FStudies) study->OrganizeSeries();
    ReleaseItems();
    return true;
  } catch (...) {
    return false;
  }
}

// With build false this only checks, giving false at the first series that has images but no
// stacks. With build true it forms the missing stacks and stops at the first failure, keeping
// those already built.
bool TanGeneralDirectoryInfo::EnsureStacks(bool build) {
  for (TanPatientIE* patient : FPatients) {
    for (TanStudyIE* study : patient->FStudies) {
      for (TanSeriesIE* series : study->FSeries) {
        if (series->FImages.Count() == 0 || series->Stacks().Count() > 0) continue;
        if (!build) return false;
        ReleaseItems();
        if (!BuildStacks(*series)) return false;
      }
    }
  }
  return true;
}

}  // namespace ORN_dicom
