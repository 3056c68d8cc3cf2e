#include "dicom/entities/records/InstanceRecords.h"

#include <cstring>
#include <stdexcept>
#include <vector>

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
    {"OVERLAY", {{Take::OrText, 0x00200022u, "1"}}},  // Overlay Number
    {"MODALITY LUT", {{Take::OrText, 0x00200026u, "1"}}},  // LUT Number
    {"VOI LUT", {{Take::OrText, 0x00200026u, "1"}}},  // LUT Number
    {"CURVE", {{Take::OrText, 0x00200024u, "1"}}},  // Curve Number
    {"STORED PRINT", {{Take::OrText, 0x00200013u, "1"}}},  // Instance Number
    {"RT DOSE",
     {{Take::OrText, 0x00200013u, "1"},  // Instance Number
      {Take::OrEmpty, 0x3004000Au, nullptr}}},  // Dose Summation Type
    {"RT STRUCTURE SET",
     {{Take::OrText, 0x00200013u, "1"},  // Instance Number
      {Take::OrText, 0x30060002u, "Unknown"},  // Structure Set Label
      {Take::OrEmpty, 0x30060008u, nullptr},  // Structure Set Date
      {Take::OrEmpty, 0x30060009u, nullptr}}},  // Structure Set Time
    {"RT PLAN",
     {{Take::OrText, 0x00200013u, "1"},  // Instance Number
      {Take::OrText, 0x300A0002u, "Unknown"},  // RT Plan Label
      {Take::OrEmpty, 0x30060008u, nullptr},  // Structure Set Date
      {Take::OrEmpty, 0x30060009u, nullptr}}},  // Structure Set Time
    {"RT TREAT RECORD",
     {{Take::OrText, 0x00200013u, "1"},  // Instance Number
      {Take::OrEmpty, 0x30080250u, nullptr},  // Treatment Date
      {Take::OrEmpty, 0x30080251u, nullptr}}},  // Treatment Time
    {"PRESENTATION",
     {{Take::WhenNotEmpty, 0x00080005u, nullptr},  // Specific Character Set
      {Take::OrEmptySequence, 0x00081115u, nullptr},  // Referenced Series Sequence
      {Take::OrText, 0x00200013u, "1"},  // Instance Number
      {Take::OrText, 0x00700080u, "Unknown"},  // Content Label
      {Take::OrEmpty, 0x00700081u, nullptr},  // Content Description
      {Take::OrEmpty, 0x00700082u, nullptr},  // Presentation Creation Date
      {Take::OrEmpty, 0x00700083u, nullptr},  // Presentation Creation Time
      {Take::OrEmpty, 0x00700084u, nullptr}}},  // Content Creator's Name
    {"WAVEFORM", {{Take::OrText, 0x00200013u, "1"}}},  // Instance Number
    {"KEY OBJECT DOC",
     {{Take::OrText, 0x00200013u, "1"},  // Instance Number
      {Take::OrEmptySequence, 0x0040A043u, nullptr}}},  // Concept Name Code Sequence
    {"SPECTROSCOPY",
     {{Take::OrEmptySequence, 0x00089092u, nullptr},  // Referenced Image Evidence Sequence
      {Take::OrEmpty, 0x00280010u, nullptr},  // Rows
      {Take::OrEmpty, 0x00280011u, nullptr},  // Columns
      {Take::OrEmpty, 0x00289001u, nullptr},  // Data Point Rows
      {Take::OrEmpty, 0x00289002u, nullptr}}},  // Data Point Columns
    {"RAW DATA", {{Take::OrText, 0x00200013u, "1"}}},  // Instance Number
    {"REGISTRATION", {}},
    {"FIDUCIAL", {}},
    {"ENCAP DOC",
     {{Take::OrText, 0x00200013u, "1"},  // Instance Number
      {Take::OrEmptySequence, 0x0040A043u, nullptr},  // Concept Name Code Sequence
      {Take::OrEmpty, 0x00420010u, nullptr},  // Document Title
      {Take::OrEmpty, 0x00420012u, nullptr}}},  // MIME Type of Encapsulated Document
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
