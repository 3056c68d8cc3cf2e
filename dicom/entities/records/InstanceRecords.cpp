#include "dicom/entities/records/InstanceRecords.h"

#include <cstring>
#include <stdexcept>
#include <vector>

#include "components/tagbook/TagNames.h"
#include "dicom/entities/records/TanRecordFiller.h"
#include "dicom/io/file/TanDicomFileObject.h"

namespace ORN_dicom {

namespace {

// How a record takes one key from its file.
enum class Take {
  OrText,           // copied, or made with the text when the file lacks it
  OrEmpty,          // copied, or made empty
  WhenNotEmpty,     // copied only when the file holds a value
  OrEmptySequence,  // a sequence copied, or made without items
};

struct RecordKey {
  Take take;
  uint32_t tag;
  const char* text;  // for Take::OrText
};

struct RecordKeys {
  const char* type;
  std::vector<RecordKey> keys;  // in the order the record takes them
};

// The keys each record type below a series takes from its file, after the ones every instance
// record takes (TanInstance). IMAGE and SR DOCUMENT records take keys of their own by code
// (TanImageIE.cpp, TanSrDocumentIE.cpp).
const RecordKeys kRecordKeys[] = {
    {"OVERLAY", {{Take::OrText, tag::OverlayNumber, "1"}}},
    {"MODALITY LUT", {{Take::OrText, tag::LUTNumber, "1"}}},
    {"VOI LUT", {{Take::OrText, tag::LUTNumber, "1"}}},
    {"CURVE", {{Take::OrText, tag::CurveNumber, "1"}}},
    {"STORED PRINT", {{Take::OrText, tag::InstanceNumber, "1"}}},
    {"RT DOSE",
     {{Take::OrText, tag::InstanceNumber, "1"},
      {Take::OrEmpty, tag::DoseSummationType, nullptr}}},
    {"RT STRUCTURE SET",
     {{Take::OrText, tag::InstanceNumber, "1"},
      {Take::OrText, tag::StructureSetLabel, "Unknown"},
      {Take::OrEmpty, tag::StructureSetDate, nullptr},
      {Take::OrEmpty, tag::StructureSetTime, nullptr}}},
    {"RT PLAN",
     {{Take::OrText, tag::InstanceNumber, "1"},
      {Take::OrText, tag::RTPlanLabel, "Unknown"},
      {Take::OrEmpty, tag::StructureSetDate, nullptr},
      {Take::OrEmpty, tag::StructureSetTime, nullptr}}},
    {"RT TREAT RECORD",
     {{Take::OrText, tag::InstanceNumber, "1"},
      {Take::OrEmpty, tag::TreatmentDate, nullptr},
      {Take::OrEmpty, tag::TreatmentTime, nullptr}}},
    {"PRESENTATION",
     {{Take::WhenNotEmpty, tag::SpecificCharacterSet, nullptr},
      {Take::OrEmptySequence, tag::ReferencedSeriesSequence, nullptr},
      {Take::OrText, tag::InstanceNumber, "1"},
      {Take::OrText, tag::ContentLabel, "Unknown"},
      {Take::OrEmpty, tag::ContentDescription, nullptr},
      {Take::OrEmpty, tag::PresentationCreationDate, nullptr},
      {Take::OrEmpty, tag::PresentationCreationTime, nullptr},
      {Take::OrEmpty, tag::ContentCreatorName, nullptr}}},
    {"WAVEFORM", {{Take::OrText, tag::InstanceNumber, "1"}}},
    {"KEY OBJECT DOC",
     {{Take::OrText, tag::InstanceNumber, "1"},
      {Take::OrEmptySequence, tag::ConceptNameCodeSequence, nullptr}}},
    {"SPECTROSCOPY",
     {{Take::OrEmptySequence, tag::ReferencedImageEvidenceSequence, nullptr},
      {Take::OrEmpty, tag::Rows, nullptr},
      {Take::OrEmpty, tag::Columns, nullptr},
      {Take::OrEmpty, tag::DataPointRows, nullptr},
      {Take::OrEmpty, tag::DataPointColumns, nullptr}}},
    {"RAW DATA", {{Take::OrText, tag::InstanceNumber, "1"}}},
    {"REGISTRATION", {}},
    {"FIDUCIAL", {}},
    {"ENCAP DOC",
     {{Take::OrText, tag::InstanceNumber, "1"},
      {Take::OrEmptySequence, tag::ConceptNameCodeSequence, nullptr},
      {Take::OrEmpty, tag::DocumentTitle, nullptr},
      {Take::OrEmpty, tag::MIMETypeOfEncapsulatedDocument, nullptr}}},
    {"VALUE MAP", {}},
};

const RecordKeys& KeysOf(const char* type) {
  for (const RecordKeys& record : kRecordKeys)
    if (std::strcmp(record.type, type) == 0) return record;
  throw std::logic_error(std::string("No keys for the record type ") + type);
}

}  // namespace

TanInstance::TanInstance(TanDicomFileObject& file, const char* recordType) : TanInstance(file) {
  SetRecordType(recordType);
  TanRecordFiller fill(*this, file);
  for (const RecordKey& key : KeysOf(recordType).keys) {
    switch (key.take) {
      case Take::OrText: fill.CopyOrText(key.tag, key.text); break;
      case Take::OrEmpty: fill.CopyOrEmpty(key.tag); break;
      case Take::WhenNotEmpty: fill.CopyWhenNotEmpty(key.tag); break;
      case Take::OrEmptySequence: fill.CopyOrEmptySequence(key.tag); break;
    }
  }
}

TanSteriometricIE::TanSteriometricIE(TanDicomFileObject& file) : TanInstatnceBasis(file) {
  SetRecordType("STEREOMETRIC");
}

}  // namespace ORN_dicom

namespace ORN_dicom {
// The instance classes add no member to their base, so they share one size-class heap.
static_assert(sizeof(TanImageIE) == sizeof(TanInstatnceBasis) && sizeof(TanSrDocumentIE) == sizeof(TanImageIE) &&
              sizeof(TanSteriometricIE) == sizeof(TanImageIE) && sizeof(TanValueMappingIE) == sizeof(TanImageIE));
}  // namespace ORN_dicom
