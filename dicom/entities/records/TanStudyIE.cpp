/*
 * Fills a study record from a parsed file, or wraps an existing item, and derives study-wide
 * answers by walking its series. Both constructors give the series set a link that yields this
 * study, which is how a series finds its study again. Counts, modalities and searches are worked
 * out afresh on each call, so they follow changes to the set, and a position returned by a search
 * holds only while the series order stays the same.
 */
#include "dicom/entities/records/TanStudyIE.h"

#include <algorithm>
#include <vector>

#include "components/tagbook/TagNames.h"
#include "dicom/entities/records/SeriesWork.h"
#include "dicom/entities/records/TanRecordFiller.h"
#include "dicom/io/file/TanDicomFileObject.h"

namespace ORN_dicom {

// The link captures this by pointer, so it is valid only while the study lives at the same
// address.
TanStudyIE::TanStudyIE(TanDicomFileObject& file) : FSeries([this]() -> TanDirectoryRecord* { return this; }) {
  SetRecordType("STUDY");
  TanRecordFiller fill(*this, file);
  fill.CopyWhenNotEmpty(tag::SpecificCharacterSet);
  for (uint32_t tag :
       {tag::StudyDate, tag::StudyTime, tag::AccessionNumber, tag::ReferringPhysicianName, tag::StudyDescription})
    fill.CopyOrEmpty(tag);
  CopyCodeSequence(fill.Factory(), file, tag::ProcedureCodeSequence);
  fill.Required(tag::StudyInstanceUID, "Cannot find Study Instance UID (0020,000D).");
  fill.CopyOrEmpty(tag::StudyID);
  fill.Copy(tag::StudyComments);
  CopyCodeSequence(fill.Factory(), file, tag::PerformedProcedureCodeSequence);
}

TanStudyIE::TanStudyIE(iDDE* item)
    : TanDirectoryRecord(item), FSeries([this]() -> TanDirectoryRecord* { return this; }) {}

TanStudyIE::~TanStudyIE() = default;

std::string TanStudyIE::GetSpecificCharacterSet() const {
  const std::string text = GetText(tag::SpecificCharacterSet);
  return text.empty() ? "ISO_IR 6" : text;
}

// Adds the IMAGE records only; other instance kinds and display stacks do not count.
int32_t TanStudyIE::GetImageCount() const {
  int32_t count = 0;
  for (TanSeriesIE* s : FSeries) count += s->GetImageCount();
  return count;
}

int32_t TanStudyIE::GetStackCount() const {
  int32_t count = 0;
  for (TanSeriesIE* s : FSeries) count += s->Stacks().Count();
  return count;
}

std::string TanStudyIE::GetModalitiesInStudy() const {
  // Whole values are compared: PT is not taken for a part of OPT.
  std::vector<std::string> seen;
  std::string list;
  for (TanSeriesIE* s : FSeries) {
    const std::string modality = s->GetModality();
    // Series without a modality are skipped, so no empty entry appears: CT, blank, MR, CT gives
    // "CT,MR".
    if (modality.empty() || std::find(seen.begin(), seen.end(), modality) != seen.end()) continue;
    seen.push_back(modality);
    if (!list.empty()) list += ',';
    list += modality;
  }
  return list;
}

// PRIVATE records are left out of the test, though ForEachChild does visit them.
bool TanStudyIE::IsEmpty() const {
  return FSeries.IsEmpty() && FVisits.IsEmpty() && FResults.IsEmpty() && FStudyComponents.IsEmpty();
}

int32_t TanStudyIE::FindKeyImageSeries() const {
  for (int32_t i = 0; i < FSeries.Count(); ++i) {
    const TanSeriesIE* s = FSeries.At(i);
    // Both tests must hold: the description has to match exactly, while the root may stand
    // anywhere in the UID.
    if (s->GetSeriesDescription() == kKeyImageSeriesDescription &&
        s->GetSeriesInstanceUID().find(kKeyImageSeriesUIDRoot) != std::string::npos)
      return i;
  }
  return -1;
}

int32_t TanStudyIE::GetMaxSeriesNumber() const {
  // Starting at 0 makes 0 the answer for a study without series and keeps negative numbers from
  // winning; numbers 3, blank and 7 give 7.
  int32_t most = 0;
  for (TanSeriesIE* s : FSeries) most = std::max(most, s->GetSeriesNumber());
  return most;
}

int32_t TanStudyIE::FindSeriesByUID(const std::string& uid) const {
  for (int32_t i = 0; i < FSeries.Count(); ++i)
    if (FSeries.At(i)->GetSeriesInstanceUID() == uid) return i;
  return -1;
}

void TanStudyIE::ForEachChild(const std::function<void(TanDirectoryRecord&)>& visit) const {
  FSeries.ForEach(visit);
  FVisits.ForEach(visit);
  FResults.ForEach(visit);
  FStudyComponents.ForEach(visit);
  FPrivateRecords.ForEach(visit);
}

void TanStudyIE::OrganizeSeries() {
  // With no series work installed the series keep their present order.
  if (iSERIES_WORK* work = InstalledSeriesWork()) work->OrganizeSeries(*this);
}

}  // namespace ORN_dicom
