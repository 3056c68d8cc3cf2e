/*
 * Fills the keys that tie an instance record to its file, and reads and writes numeric attributes
 * as integers. Base construction comes first and takes the file name and the UIDs of the meta
 * group; TanInstance then adds dates and times from the data set. A missing meta UID ends the
 * construction with an exception.
 */
#include "dicom/entities/records/TanInstance.h"

#include <stdexcept>

#include "components/tagbook/TagNames.h"
#include "dicom/elements/charset/TanStr2Int.h"
#include "dicom/entities/records/TanRecordFiller.h"
#include "dicom/io/file/TanDicomFileObject.h"

namespace ORN_dicom {

namespace {

// A Windows-style relative path as DICOM data holds it: components separated by "\".
std::string ToFileID(std::string name) {
  // "IMAGES/IM1" becomes "IMAGES\IM1"; as the backslash separates DICOM values, each path
  // component is one value of the File ID.
  for (char& c : name)
    if (c == '/') c = '\\';
  return name;
}

}  // namespace

TanInstatnceBasis::TanInstatnceBasis(TanDicomFileObject& file) { TakeReferencedFileKeys(*this, file); }

void TakeReferencedFileKeys(TanDirectoryRecord& record, TanDicomFileObject& file) {
  record.SetReferencedFileID(ToFileID(file.FFileName));
  TanDDESet<iDDE>& meta = file.FMetaGroup;
  // The lookups below go forward from the cursor, so it starts at 0 and the keys stand in
  // ascending tag order.
  meta.FCursor = 0;
  struct Key {
    uint32_t tag;
    uint32_t recordTag;
    const char* message;
  } const keys[] = {
      {tag::MediaStorageSOPClassUID, tag::ReferencedSOPClassUIDInFile, "Cannot find SOP Class UID (0002,0002)."},
      {tag::MediaStorageSOPInstanceUID, tag::ReferencedSOPInstanceUIDInFile,
       "Cannot find SOP Instance UID (0002,0003)."},
      {tag::TransferSyntaxUID, tag::ReferencedTransferSyntaxUIDInFile, "Cannot find Transfer Syntax UID (0002,0010)."},
  };
  for (const Key& k : keys) {
    iDDE* e = meta.FindFromCursor(k.tag);
    if (e == nullptr) throw std::invalid_argument(k.message);
    record.SetText(k.recordTag, e->GetString());
  }
}

TanInstatnceBasis::~TanInstatnceBasis() = default;

// An absent key means a single frame; one present but empty goes through the number conversion
// instead.
int32_t TanInstatnceBasis::GetNumberOfFrames() const {
  if (!HasElement(tag::NumberOfFrames)) return 1;
  return ORN_utility::TanStr2Int(GetText(tag::NumberOfFrames)).ToInt();
}

void TanInstatnceBasis::ForEachChild(const std::function<void(TanDirectoryRecord&)>& visit) const {
  FPrivateRecords.ForEach(visit);
}

TanInstance::TanInstance(TanDicomFileObject& file) : TanInstatnceBasis(file) {
  TanRecordFiller fill(*this, file);
  for (uint32_t tag : {tag::InstanceCreationDate, tag::InstanceCreationTime, tag::ContentDate, tag::ContentTime})
    fill.CopyOrEmpty(tag);
}

int32_t TanInstance::GetInstanceNumber() const {
  const std::string text = GetText(tag::InstanceNumber);
  // Absent and empty both give -1 here, while NumberOf returns it without conversion only for an
  // absent key.
  if (text.empty()) return -1;
  return ORN_utility::TanStr2Int(text).ToInt();
}

void TanInstance::SetInstanceNumber(int32_t number) { SetText(tag::InstanceNumber, std::to_string(number)); }

int32_t TanInstance::NumberOf(uint32_t tag) const {
  if (!HasElement(tag)) return -1;
  return ORN_utility::TanStr2Int(GetText(tag)).ToInt();
}

void TanInstance::SetNumberOf(uint32_t tag, int32_t number) {
  // Changes an existing element only; an absent one is not made, unlike in SetInstanceNumber.
  if (iDDE* e = GetDataSet().Find(tag)) e->SetString(std::to_string(number));
}

}  // namespace ORN_dicom
