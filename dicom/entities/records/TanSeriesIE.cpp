/*
 * Fills a series record from a parsed file, or wraps an existing item, and answers questions that
 * span its record sets. The constructor copies attributes through TanRecordFiller, while counting,
 * emptiness and visiting all go through ForEachRecordSet and tell the sets apart by kind. The
 * stack builder refers to the series and to its parent-link slot, so both GetStudy methods depend
 * on the link that a study's series set supplies.
 */
#include "dicom/entities/records/TanSeriesIE.h"

#include "components/tagbook/TagNames.h"
#include "dicom/elements/charset/TanStr2Int.h"
#include "dicom/entities/records/TanRecordFiller.h"
#include "dicom/entities/records/TanStudyIE.h"
#include "dicom/io/file/TanDicomFileObject.h"

namespace ORN_dicom {

TanSeriesIE::TanSeriesIE(TanDicomFileObject& file) : FStackBuilder(*this, GetParentLinkSlot()) {
  SetRecordType("SERIES");
  TanRecordFiller fill(*this, file);
  fill.CopyWhenNotEmpty(tag::SpecificCharacterSet);
  fill.CopyOrEmpty(tag::SeriesDate);
  fill.CopyOrEmpty(tag::SeriesTime);
  fill.Required(tag::Modality, "Cannot find Modality (0008,0060).");
  // The loop variable has the same name as the tag namespace; a name before :: is looked up only
  // among namespaces and types, so the list still reads the constants.
  for (uint32_t tag : {tag::InstitutionName, tag::SeriesDescription, tag::BodyPartExamined, tag::ProtocolName})
    fill.CopyOrEmpty(tag);
  for (uint32_t tag : {tag::PatientPosition, tag::AcquisitionProtocolName, tag::AcquisitionProtocolDescription})
    fill.Copy(tag);
  fill.Required(tag::SeriesInstanceUID, "Cannot find Series Instance UID (0020,000E).");
  fill.CopyOrEmpty(tag::SeriesNumber);
  fill.Copy(tag::Laterality);
  CopyCodeSequence(fill.Factory(), file, tag::PerformedProtocolCodeSequence);
}

TanSeriesIE::TanSeriesIE(iDDE* item) : TanDirectoryRecord(item), FStackBuilder(*this, GetParentLinkSlot()) {}

// The body runs before any member is destroyed, so the stacks are cleared while every instance set
// still exists.
TanSeriesIE::~TanSeriesIE() { FStackBuilder.ClearStacks(); }

int32_t TanSeriesIE::GetSeriesNumber() const {
  const std::string text = GetText(tag::SeriesNumber);
  return text.empty() ? 0 : ORN_utility::TanStr2Int(text).ToInt();
}

std::string TanSeriesIE::GetSpecificCharacterSet() const {
  const std::string text = GetText(tag::SpecificCharacterSet);
  return text.empty() ? "ISO_IR 6" : text;
}

int32_t TanSeriesIE::GetOtherInstanceCount() const {
  int32_t count = 0;
  ForEachRecordSet([&](TanIEKind kind, const auto& set) {
    // With 3 images, 1 presentation and 2 stacks this adds up to 1, and GetInstanceCount gives 4.
    if (kind != ieImage && kind != iePrivate) count += set.Count();
  });
  return count;
}

bool TanSeriesIE::IsEmpty() const {
  bool empty = true;
  ForEachRecordSet([&](TanIEKind, const auto& set) { empty = empty && set.IsEmpty(); });
  return empty;
}

// The cast gives null both for no parent and for a parent that is not a study.
TanStudyIE* TanSeriesIE::GetStudy() const { return dynamic_cast<TanStudyIE*>(GetParent()); }

void TanSeriesIE::ForEachChild(const std::function<void(TanDirectoryRecord&)>& visit) const {
  ForEachRecordSet([&](TanIEKind kind, const auto& set) {
    // ForEachRecordSet reaches the stacks in mid-sequence, so they are passed over here and
    // visited after the loop.
    if (kind != iePrivate) set.ForEach(visit);
  });
  FPrivateRecords.ForEach(visit);
}

TanStudyIE* TanStacks<TanSeriesIE>::GetStudy() const {
  return FParentLink ? dynamic_cast<TanStudyIE*>(FParentLink()) : nullptr;
}

void TanStacks<TanSeriesIE>::ClearStacks() { FSeries.FPrivateRecords.Clear(); }

}  // namespace ORN_dicom
