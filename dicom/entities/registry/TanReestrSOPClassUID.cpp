/*
 * Determines which kind of directory record a file needs, from the SOP class UID in its meta
 * group. The constructor reads the UID and hands it trimmed to Classify, which looks it up in an
 * index built once from a constant table. A hit sets the kind and the matching record type text
 * together; a miss leaves both at their initial values. Supporting another SOP class means adding
 * a row to the table.
 */
#include "dicom/entities/registry/TanReestrSOPClassUID.h"

#include <string_view>
#include <unordered_map>

#include "components/tagbook/TagNames.h"
#include "dicom/elements/element/iDDE.h"
#include "dicom/entities/registry/RecordKeys.h"
#include "dicom/io/file/TanDicomFileObject.h"

namespace ORN_dicom {
namespace {

struct Entry {
  TanIEKind kind;
  const char* uid;
};

constexpr Entry kTable[] = {
    {iePatient, "1.2.840.10008.3.1.2.1.1"},
    {ieHangingProtocol, "1.2.840.10008.5.1.4.38.1"},
    {ieStudy, "1.2.840.10008.3.1.2.3.1"},
    {ieStudyComponent, "1.2.840.10008.3.1.2.3.2"},
    {ieVisit, "1.2.840.10008.3.1.2.2.1"},
    {ieHL7StrucDoc, "2.16.840.1.113883.1.7.1"},
    {ieHL7StrucDoc, "2.16.840.1.113883.1.7.2"},
    {ieHL7StrucDoc, "2.16.840.1.113883.1.7.3"},
    {ieResults, "1.2.840.10008.3.1.2.5.1"},
    {ieInterpretation, "1.2.840.10008.3.1.2.6.1"},
    {ieImage, "1.2.840.10008.5.1.4.1.1.1"},
    {ieImage, "1.2.840.10008.5.1.4.1.1.2"},
    {ieImage, "1.2.840.10008.5.1.4.1.1.2.1"},
    {ieImage, "1.2.840.10008.5.1.1.30"},
    {ieImage, "1.2.840.10008.5.1.1.29"},
    {ieImage, "1.2.840.10008.5.1.4.1.1.4"},
    {ieImage, "1.2.840.10008.5.1.4.1.1.4.1"},
    {ieImage, "1.2.840.10008.5.1.4.1.1.66.4"},
    {ieImage, "1.2.840.10008.5.1.4.1.1.20"},
    {ieImage, "1.2.840.10008.5.1.4.1.1.5"},
    {ieImage, "1.2.840.10008.5.1.4.1.1.128"},
    {ieImage, "1.2.840.10008.5.1.4.1.1.481.1"},
    {ieImage, "1.2.840.10008.5.1.4.1.1.7"},
    {ieImage, "1.2.840.10008.5.1.4.1.1.1.7"},
    {ieImage, "1.2.840.10008.5.1.4.1.1.7.1"},
    {ieImage, "1.2.840.10008.5.1.4.1.1.7.2"},
    {ieImage, "1.2.840.10008.5.1.4.1.1.7.3"},
    {ieImage, "1.2.840.10008.5.1.4.1.1.7.4"},
    {ieImage, "1.2.840.10008.5.1.4.1.1.6.1"},
    {ieImage, "1.2.840.10008.5.1.4.1.1.6"},
    {ieImage, "1.2.840.10008.5.1.4.1.1.3"},
    {ieImage, "1.2.840.10008.5.1.4.1.1.3.1"},
    {ieImage, "1.2.840.10008.5.1.4.1.1.12.1"},
    {ieImage, "1.2.840.10008.5.1.4.1.1.12.2"},
    {ieImage, "1.2.840.10008.5.1.4.1.1.12.3"},
    {ieImage, "1.2.840.10008.5.1.4.1.1.12.2.1"},
    {ieImage, "1.2.840.10008.5.1.4.1.1.1.1"},
    {ieImage, "1.2.840.10008.5.1.4.1.1.1.1.1"},
    {ieImage, "1.2.840.10008.5.1.4.1.1.1.2"},
    {ieImage, "1.2.840.10008.5.1.4.1.1.1.2.1"},
    {ieImage, "1.2.840.10008.5.1.4.1.1.1.3"},
    {ieImage, "1.2.840.10008.5.1.4.1.1.1.3.1"},
    {ieImage, "1.2.840.10008.5.1.4.1.1.77.1.1"},
    {ieImage, "1.2.840.10008.5.1.4.1.1.77.1.1.1"},
    {ieImage, "1.2.840.10008.5.1.4.1.1.77.1.2"},
    {ieImage, "1.2.840.10008.5.1.4.1.1.77.1.2.1"},
    {ieImage, "1.2.840.10008.5.1.4.1.1.77.1.3"},
    {ieImage, "1.2.840.10008.5.1.4.1.1.77.1.4"},
    {ieImage, "1.2.840.10008.5.1.4.1.1.77.1.4.1"},
    {ieImage, "1.2.840.10008.5.1.4.1.1.77.1.5.1"},
    {ieImage, "1.2.840.10008.5.1.4.1.1.77.1.5.2"},
    {ieOverlay, "1.2.840.10008.5.1.4.1.1.8"},
    {ieModalityLut, "1.2.840.10008.5.1.4.1.1.10"},
    {ieVoiLut, "1.2.840.10008.5.1.4.1.1.11"},
    {ieCurve, "1.2.840.10008.5.1.4.1.1.9"},
    {ieStoredPrint, "1.2.840.10008.5.1.1.27"},
    {ieRtDose, "1.2.840.10008.5.1.4.1.1.481.2"},
    {ieRtStructureSet, "1.2.840.10008.5.1.4.1.1.481.3"},
    {ieRtPlan, "1.2.840.10008.5.1.4.1.1.481.5"},
    {ieRtPlan, "1.2.840.10008.5.1.4.1.1.481.8"},
    {ieRtTreatRecord, "1.2.840.10008.5.1.4.1.1.481.4"},
    {ieRtTreatRecord, "1.2.840.10008.5.1.4.1.1.481.6"},
    {ieRtTreatRecord, "1.2.840.10008.5.1.4.1.1.481.7"},
    {ieRtTreatRecord, "1.2.840.10008.5.1.4.1.1.481.9"},
    {iePresentation, "1.2.840.10008.5.1.4.1.1.11.1"},
    {iePresentation, "1.2.840.10008.5.1.4.1.1.11.2"},
    {iePresentation, "1.2.840.10008.5.1.4.1.1.11.3"},
    {iePresentation, "1.2.840.10008.5.1.4.1.1.11.4"},
    {ieWaveform, "1.2.840.10008.5.1.4.1.1.9.1.1"},
    {ieWaveform, "1.2.840.10008.5.1.4.1.1.9.1.2"},
    {ieWaveform, "1.2.840.10008.5.1.4.1.1.9.1.3"},
    {ieWaveform, "1.2.840.10008.5.1.4.1.1.9.2.1"},
    {ieWaveform, "1.2.840.10008.5.1.4.1.1.9.3.1"},
    {ieWaveform, "1.2.840.10008.5.1.4.1.1.9.4.1"},
    {ieSrDocument, "1.2.840.10008.5.1.4.1.1.88.11"},
    {ieSrDocument, "1.2.840.10008.5.1.4.1.1.88.22"},
    {ieSrDocument, "1.2.840.10008.5.1.4.1.1.88.33"},
    {ieSrDocument, "1.2.840.10008.5.1.4.1.1.88.40"},
    {ieSrDocument, "1.2.840.10008.5.1.4.1.1.88.50"},
    {ieSrDocument, "1.2.840.10008.5.1.4.1.1.88.65"},
    {ieSrDocument, "1.2.840.10008.5.1.4.1.1.88.67"},
    {ieKeyObjectDoc, "1.2.840.10008.5.1.4.1.1.88.59"},
    {ieSpectroscopy, "1.2.840.10008.5.1.4.1.1.4.2"},
    {ieRawData, "1.2.840.10008.5.1.4.1.1.66"},
    {ieRegistration, "1.2.840.10008.5.1.4.1.1.66.1"},
    {ieRegistration, "1.2.840.10008.5.1.4.1.1.66.3"},
    {ieFiducial, "1.2.840.10008.5.1.4.1.1.66.2"},
    {ieEncapDoc, "1.2.840.10008.5.1.4.1.1.104.1"},
    {ieValueMap, "1.2.840.10008.5.1.4.1.1.67"},
    {ieStereometric, "1.2.840.10008.5.1.4.1.1.77.1.5.3"},
};
// Adding or removing a row must go with a change of this number; a row lost by accident stops the
// build.
static_assert(sizeof kTable / sizeof kTable[0] == 90, "the registry holds 90 SOP classes");

// The index is built on the first call, and the language guarantees that this happens once even
// with several threads. Being local to the function, it is also ready for callers that run during
// static initialisation. Afterwards it is only read.
const std::unordered_map<std::string_view, TanIEKind>& Index() {
  static const std::unordered_map<std::string_view, TanIEKind> index = [] {
    // The keys are views and copy no text. That works because they point at the string literals of
    // the table, which outlive the map.
    std::unordered_map<std::string_view, TanIEKind> map;
    // emplace keeps the entry already present, so if a UID were listed twice, the first row would
    // win.
    for (const Entry& e : kTable) map.emplace(e.uid, e.kind);
    return map;
  }();
  return index;
}


}  // namespace

TanReestrSOPClassUID::TanReestrSOPClassUID(const TanDicomFileObject& file) {
  // The UID is kept as the file gives it. If the element is missing, the member keeps its initial
  // value.
  if (iDDE* e = file.FMetaGroup.Find(tag::MediaStorageSOPClassUID)) sopClassUID = e->GetString();
  // Trimming is needed for the exact match: DICOM pads a UID of odd length with a null byte, and
  // TrimText removes bytes up to 0x20, null included.
  Classify(TrimText(sopClassUID));
}

void TanReestrSOPClassUID::Classify(const std::string& uid) {
  const auto& index = Index();
  const auto it = index.find(uid);
  // An unknown class is not an error here; callers recognise it by the kind, which was not set.
  if (it == index.end()) return;
  kind = it->second;
  recordType = IEKindRecordType(kind);
}

}  // namespace ORN_dicom
