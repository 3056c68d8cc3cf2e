// The patient as one source names it (a file or a patient record): name, sex and birth date.
// The record tree merges files by Patient ID alone; these tell when the files of one ID name
// two different people.
#pragma once

#include <string>

namespace ORN_dicom {

class TanDicomFileObject;

struct TPatientIdentity {
  std::string Name, Sex, BirthDate;  // trimmed, "" when absent
};

// The patient the file names.
TPatientIdentity PatientIdentityOf(TanDicomFileObject& file);

// Whether the two name different patients: their sex, birth dates or names differ, each
// compared only where both give one. Names compare without case and without the empty trailing
// components and spaces writers pad them with; a name with bytes beyond ASCII compares as
// unknown, since two files may encode one name in two character sets.
bool PatientsDisagree(const TPatientIdentity& a, const TPatientIdentity& b);

}  // namespace ORN_dicom
