/*
 * Builds the patient record from a file's attributes and answers questions about the patient by
 * walking its studies. The constructor sets the record type and then fills the attributes through
 * a TanRecordFiller. The image, stack and series counts are summed anew from FStudies on each
 * call, so no stored total has to be kept in step.
 */
#include "dicom/entities/records/TanPatientIE.h"

#include "components/tagbook/TagNames.h"
#include "dicom/entities/records/TanRecordFiller.h"
#include "dicom/io/file/TanDicomFileObject.h"

namespace ORN_dicom {

TanPatientIE::TanPatientIE(TanDicomFileObject& file) {
  SetRecordType("PATIENT");
  TanRecordFiller fill(*this, file);
  fill.CopyWhenNotEmpty(tag::SpecificCharacterSet);
  // Listed in ascending tag order, which lets the filler's search run forward from one hit to the
  // next.
  for (uint32_t tag : {tag::PatientName, tag::PatientID, tag::PatientBirthDate, tag::PatientSex}) fill.CopyOrEmpty(tag);
}

TanPatientIE::TanPatientIE(iDDE* item) : TanDirectoryRecord(item) {}

TanPatientIE::~TanPatientIE() = default;

std::string TanPatientIE::GetSpecificCharacterSet() const {
  const std::string text = GetText(tag::SpecificCharacterSet);
  return text.empty() ? "ISO_IR 6" : text;
}

bool TanPatientIE::IsPatientIDMade() const {
  if (FPatientIDMade) return true;
  const std::string id = GetPatientID();
  // Without this test an empty ID would equal the empty UID of a study that lacks one, and would
  // be shown as made.
  if (id.empty()) return false;
  for (TanStudyIE* s : FStudies)
    if (s->GetStudyInstanceUID() == id) return true;
  return false;
}

std::string TanPatientIE::GetShownPatientID() const {
  return IsPatientIDMade() ? GetPatientID() + kMadePatientIDMark : GetPatientID();
}

std::wstring TanPatientIE::GetShownPatientIDW() const {
  const std::wstring id = GetPatientIDW();
  if (!IsPatientIDMade()) return id;
  // The mark is plain ASCII, so widening it char by char is correct.
  const std::string mark = kMadePatientIDMark;
  return id + std::wstring(mark.begin(), mark.end());
}

int32_t TanPatientIE::GetImageCount() const {
  int32_t count = 0;
  for (TanStudyIE* s : FStudies) count += s->GetImageCount();
  return count;
}

int32_t TanPatientIE::GetStackCount() const {
  int32_t count = 0;
  for (TanStudyIE* s : FStudies) count += s->GetStackCount();
  return count;
}

int32_t TanPatientIE::GetSeriesCount() const {
  int32_t count = 0;
  for (TanStudyIE* s : FStudies) count += s->FSeries.Count();
  return count;
}

void TanPatientIE::ForEachChild(const std::function<void(TanDirectoryRecord&)>& visit) const {
  FStudies.ForEach(visit);
  FHL7StrucDocs.ForEach(visit);
  FPrivateRecords.ForEach(visit);
}

}  // namespace ORN_dicom
