/*
 * Builds hanging protocol and HL7 document records by setting the record type and then passing the
 * file's keys through a TanRecordFiller, and lets callers walk the child records by handing their
 * visitor to each child set in turn.
 */
#include "dicom/entities/records/StudyLevelRecords.h"

#include "components/tagbook/TagNames.h"
#include "dicom/entities/records/TanRecordFiller.h"
#include "dicom/io/file/TanDicomFileObject.h"

namespace ORN_dicom {

TanHangingProtocolIE::TanHangingProtocolIE(TanDicomFileObject& file) : TanInstance(file) {
  SetRecordType("HANGING PROTOCOL");
  TanRecordFiller fill(*this, file);
  // Left out when the file holds no value, unlike the keys below, which are then made empty.
  fill.CopyWhenNotEmpty(tag::SpecificCharacterSet);
  for (uint32_t tag : {tag::HangingProtocolName, tag::HangingProtocolDescription, tag::HangingProtocolLevel,
                       tag::HangingProtocolCreator, tag::HangingProtocolCreationDateTime})
    fill.CopyOrEmpty(tag);
  fill.CopyOrEmptySequence(tag::HangingProtocolDefinitionSequence);
  fill.CopyOrEmptySequence(tag::HangingProtocolUserIdentificationCodeSequence);
  fill.CopyOrNumber(tag::NumberOfPriorsReferenced, 1);
}

void TanHangingProtocolIE::ForEachChild(const std::function<void(TanDirectoryRecord&)>& visit) const {
  // The base class's version is not called, so a record put in the inherited set would not be
  // visited.
  FHangingProtocolPrivateRecords.ForEach(visit);
}

TanHL7StrucDocIE::TanHL7StrucDocIE(TanDicomFileObject& file) {
  // The base here is TanDirectoryRecord, default-constructed without the file, so these keys need
  // a call of their own.
  TakeReferencedFileKeys(*this, file);
  SetRecordType("HL7 STRUC DOC");
  TanRecordFiller fill(*this, file);
  fill.CopyWhenNotEmpty(tag::SpecificCharacterSet);
  fill.CopyOrEmpty(tag::HL7InstanceIdentifier);
  fill.CopyOrEmpty(tag::HL7DocumentEffectiveTime);
  fill.CopyOrEmptySequence(tag::HL7DocumentTypeCodeSequence);
  fill.CopyOrEmpty(tag::DocumentTitle);
}

void TanHL7StrucDocIE::ForEachChild(const std::function<void(TanDirectoryRecord&)>& visit) const {
  FPrivateRecords.ForEach(visit);
}

// Interpretations come before PRIVATE records, the order in which the destructor also releases
// them.
void TanResultIE::ForEachChild(const std::function<void(TanDirectoryRecord&)>& visit) const {
  FInterpretations.ForEach(visit);
  FPrivateRecords.ForEach(visit);
}

}  // namespace ORN_dicom
