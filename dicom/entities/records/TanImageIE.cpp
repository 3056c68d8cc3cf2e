/*
 * Fills an IMAGE directory record from a parsed file, on top of the keys that the TanInstance
 * constructor has already taken. The constructor sends one TanRecordFiller through the wanted
 * attributes. Two helpers cover what a copy by tag cannot: one finds a private element through its
 * creator, the other reduces the frame type sequences nested in functional groups. Both read the
 * file's data set, whose search cursor is shared state, and hand their copies over to the record.
 */
#include "components/tagbook/TagNames.h"
#include "dicom/elements/dataset/TanDDEItemValue.h"
#include "dicom/elements/dataset/TanTags.h"
#include "dicom/entities/records/InstanceRecords.h"
#include "dicom/entities/records/TanRecordFiller.h"
#include "dicom/io/file/TanDicomFileObject.h"

namespace ORN_dicom {

namespace {


// MakeTag(0x2001, 0x0010) gives 0x20010010; tags so built compare in data set order.
uint32_t MakeTag(uint16_t group, uint16_t element) { return (static_cast<uint32_t>(group) << 16) | element; }

// The items of a sequence element; null for an element that holds no sequence.
TanDDESequenceValue* SequenceOf(iDDE* e) { return e != nullptr ? e->ValueAs<TanDDESequenceValue>() : nullptr; }

}  // namespace

TanImageIE::TanImageIE(TanDicomFileObject& file) : TanInstance(file) {
  SetRecordType("IMAGE");
  TanRecordFiller fill(*this, file);
  // The keys are requested by ascending tag from here down to Pixel Data, the order in which the
  // file's data set is sorted. A new key belongs at its place in that order.
  for (uint32_t tag : {tag::ImageType, tag::StageName, tag::StageNumber, tag::NumberOfStages, tag::ViewNumber,
                       tag::NumberOfViewsInStage, tag::AcquisitionContrast, tag::ContrastBolusAgent})
    fill.Copy(tag);
  CopyCodeSequence(fill.Factory(), file, tag::ContrastBolusAgentSequence);
  fill.Copy(tag::ViewPosition);
  fill.Copy(tag::EchoPulseSequence);
  CopyFrameType(fill, tag::MRImageFrameTypeSequence, {tag::FrameType, tag::AcquisitionContrast});
  CopyFrameType(fill, tag::CTImageFrameTypeSequence, {tag::FrameType});
  CopySequence(fill.Factory(), file, tag::XRay3DAcquisitionSequence, {tag::ContrastBolusAgent});
  CopyPrivateBlock(fill, 0x0019, 0x60, "Tessary-CR Release 2");
  fill.CopyOrText(tag::InstanceNumber, "1");
  for (uint32_t tag :
       {tag::PatientOrientation, tag::ImagePositionPatient, tag::ImageOrientationPatient, tag::ImageLaterality})
    fill.Copy(tag);
  fill.CopyOrText(tag::NumberOfFrames, "1");
  fill.Copy(tag::SelectorAttributePrivateCreator);
  CopyPrivateBlock(fill, 0x2001, 0x0B, "Tessary Imaging DD 001");
  CopyPrivateBlock(fill, 0x5501, 0x1C, "2.16.840.1.999999.4.10.1:TSRY_30");
  // Pixel Data is only tested for, not copied. As the exception leaves a constructor, no
  // half-filled image record reaches a record set.
  if (fill.Find(tag::PixelData) == nullptr) throw std::invalid_argument("Cannot find Pixel Data (7FE0,0010).");
}

// A creator at (gggg,00bb) reserves the elements (gggg,bb00) to (gggg,bbFF). With the creator at
// (2001,0011) and low 0x0B, the element sought is (2001,110B).
void TanImageIE::CopyPrivateBlock(TanRecordFiller& fill, uint16_t group, uint8_t low, const char* creator) {
  // The creators (G,0010) to (G,00FF) stand together in the tag-sorted data set.
  TanDDESet<iDDE>& data = fill.File().FDataSet;
  for (uint32_t i = 0; i < data.Count(); ++i) {
    iDDE* owner = data.At(i);
    const uint32_t tag = owner->Tag();
    if (tag < MakeTag(group, 0x0010)) continue;
    // Relies on the sort order: past the creator range no later element can match.
    if (tag > MakeTag(group, 0x00FF)) return;
    if (Trim(owner->GetString()) != creator) continue;
    const uint16_t block = static_cast<uint16_t>(tag & 0xFF);
    iDDE* element = fill.Find(MakeTag(group, static_cast<uint16_t>((block << 8) | low)));
    if (element != nullptr) {
      // The creator goes along under its own number, without which the private element could not
      // be interpreted. If the element is absent, neither is inserted.
      InsertElement(fill.Factory().MakeDDEFromDDE(owner));
      InsertElement(fill.Factory().MakeDDEFromDDE(element));
    }
    return;  // a second block of the same creator is not looked at
  }
}

// Looks in the shared functional groups first and in the per-frame ones only if the shared item
// lacks the sequence. The copy goes to the same place in the record's own functional groups.
void TanImageIE::CopyFrameType(TanRecordFiller& fill, uint32_t sequenceTag, std::initializer_list<uint32_t> tags) {
  TanDDESet<iDDE>& data = fill.File().FDataSet;
  const int32_t cursor = data.FCursor;
  iDDEFactory& factory = fill.Factory();
  // The record's functional-groups sequence, made when absent.
  auto recordSequence = [&](uint32_t tag) -> TanDDESequenceValue* {
    if (TanDDESequenceValue* s = SequenceOf(GetDataSet().Find(tag))) return s;
    InsertElement(factory.MakeSequence(static_cast<uint16_t>(tag >> 16), static_cast<uint16_t>(tag), 0));
    return SequenceOf(GetDataSet().Find(tag));
  };
  // Item i of a record sequence, new empty items appended up to it.
  auto recordItem = [&](TanDDESequenceValue& s, uint32_t i) -> TanDDEItemValue* {
    TanItems items(s);
    // Adds at most one item per call, which suffices because callers ask for item 0 or count up
    // from 0: with two items present, i = 2 appends the third.
    if (items.Count() < i + 1) {
      iDDE* item = factory.MakeItem(0);
      if (item != nullptr && !s.Append(item)) delete item;
    }
    return items.Count() > i ? items.Item(i) : nullptr;
  };
  // Owns the element from the call on and deletes it when there is no item to take it.
  auto insertInto = [](TanDDEItemValue* item, iDDE* e) {
    if (e == nullptr) return;
    if (item == nullptr || !item->Insert(e)) delete e;
  };

  bool shared = false;
  if (TanDDESequenceValue* groups = SequenceOf(data.Find(tag::SharedFunctionalGroupsSequence))) {
    TanItems items(*groups);
    TanDDEItemValue* first = items.IsEmpty() ? nullptr : items.Item(0);
    iDDE* s = first != nullptr && !TanTags(*first).IsEmpty() ? first->Find(sequenceTag) : nullptr;
    if (TanDDESequenceValue* source = SequenceOf(s)) {
      // Set as soon as the sequence exists, even if filtering leaves it without items; the
      // per-frame groups are then not read.
      shared = true;
      iDDE* filtered = BuildFilteredSequence(factory, *source, sequenceTag, tags);
      TanDDESequenceValue* target = recordSequence(tag::SharedFunctionalGroupsSequence);
      insertInto(target != nullptr ? recordItem(*target, 0) : nullptr, filtered);
    }
  }
  if (!shared) {
    if (TanDDESequenceValue* frames = SequenceOf(data.Find(tag::PerFrameFunctionalGroupsSequence))) {
      TanItems items(*frames);
      for (uint32_t i = 0; i < items.Count(); ++i) {
        TanDDEItemValue* frame = items.Item(i);
        TanDDESequenceValue* source = frame != nullptr ? SequenceOf(frame->Find(sequenceTag)) : nullptr;
        iDDE* filtered = source != nullptr ? BuildFilteredSequence(factory, *source, sequenceTag, tags) : nullptr;
        TanDDESequenceValue* target = recordSequence(tag::PerFrameFunctionalGroupsSequence);
        // The item is made before the test for a missing source. If frames 0 and 1 hold the
        // sequence and frame 2 does not, the record has items 0 to 2 when the loop ends.
        TanDDEItemValue* item = target != nullptr ? recordItem(*target, i) : nullptr;
        if (filtered == nullptr) break;
        insertInto(item, filtered);
      }
    }
  }
  // Undoes the effect of the searches above on the cursor, so the constructor's later lookups
  // start from where they stood.
  data.FCursor = cursor;
}

}  // namespace ORN_dicom
