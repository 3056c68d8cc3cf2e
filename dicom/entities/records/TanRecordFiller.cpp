/*
 * Moves attributes from a parsed file into a record under construction. Find locates the element,
 * Copy inserts a re-encoded duplicate, and the CopyOr methods insert a default when Copy reports
 * the tag absent. The search position lives in the file's data set, so fillers over the same file
 * share it.
 */
#include "dicom/entities/records/TanRecordFiller.h"

#include <stdexcept>

#include "dicom/elements/factory/MakeElement.h"
#include "dicom/io/file/TanDicomFileObject.h"

namespace ORN_dicom {

namespace {
uint16_t GroupOf(uint32_t tag) { return static_cast<uint16_t>(tag >> 16); }
uint16_t ElementOf(uint32_t tag) { return static_cast<uint16_t>(tag & 0xFFFFu); }
}  // namespace

TanRecordFiller::TanRecordFiller(TanDirectoryRecord& record, TanDicomFileObject& file)
    : FRecord(record), FFile(file), FFactory(TransferSyntaxKind::ExplicitLittle) {
  FFile.FDataSet.FCursor = 0;
}

iDDE* TanRecordFiller::Find(uint32_t tag) {
  TanDDESet<iDDE>& data = FFile.FDataSet;
  int32_t i = data.IndexOfFromCursor(tag);
  if (i < 0) {
    // The tag may lie before the cursor, so the whole list is searched. Only a hit moves the
    // cursor back; an absent tag does not change it here.
    i = data.IndexOf(tag);
    if (i >= 0) data.FCursor = i;
  }
  return i < 0 ? nullptr : data.At(static_cast<uint32_t>(i));
}

iDDE* TanRecordFiller::Copy(uint32_t tag) {
  iDDE* found = Find(tag);
  if (found != nullptr) Insert(FFactory->MakeDDEFromDDE(found));
  // Returns the file's own element, not the copy; callers use it to tell whether the tag was
  // present.
  return found;
}

void TanRecordFiller::CopyWhenNotEmpty(uint32_t tag) {
  iDDE* found = Find(tag);
  if (found != nullptr && found->Length() > 0) Insert(FFactory->MakeDDEFromDDE(found));
}

void TanRecordFiller::CopyOrEmpty(uint32_t tag) {
  // An element present but empty counts as found and is copied as it is.
  if (Copy(tag) == nullptr) Insert(MakeElementAt(*FFactory, tag));
}

void TanRecordFiller::CopyOrText(uint32_t tag, const char* text) {
  if (Copy(tag) == nullptr) Insert(MakeElementAt(*FFactory, tag, text));
}

void TanRecordFiller::CopyOrNumber(uint32_t tag, uint16_t value) {
  if (Copy(tag) == nullptr) Insert(MakeElementAt(*FFactory, tag, value));
}

void TanRecordFiller::CopyOrEmptySequence(uint32_t tag) {
  if (Copy(tag) == nullptr) Insert(FFactory->MakeSequence(GroupOf(tag), ElementOf(tag), 0));
}

void TanRecordFiller::Required(uint32_t tag, const char* message) {
  if (Copy(tag) == nullptr) throw std::invalid_argument(message);
}

}  // namespace ORN_dicom
