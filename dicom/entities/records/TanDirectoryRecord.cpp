/*
 * Holds the attributes of one directory record in one of two forms, a set of element objects or
 * the item's encoded bytes, and changes between them on demand. Reads by tag work on whichever
 * form is present; writes call Unpack first so that FItemSet is valid, except an offset that the
 * packed bytes can take in place. New elements enter through InsertElement, which owns its
 * argument from the call on. The rest brings texts of another character set and reduced sequences
 * from a parsed file into the record, and adds up encoded lengths over the child records.
 */
#include "dicom/entities/records/TanDirectoryRecord.h"

#include <stdexcept>
#include <vector>

#include "components/tagbook/TagNames.h"
#include "dicom/elements/charset/TanDicomAnsiToUnicode.h"
#include "dicom/elements/dataset/TanDDEItemValue.h"
#include "dicom/elements/dataset/TanTags.h"
#include "dicom/elements/factory/MakeElement.h"
#include "dicom/elements/header/VRCodes.h"
#include "dicom/entities/records/ReferencedFileID.h"
#include "dicom/entities/records/TanPackedItem.h"
#include "dicom/io/file/TanDicomFileObject.h"
#include "dicom/io/iod/TanDDEFactory.h"
#include "platform/com/Library.h"

namespace ORN_dicom {

namespace {

// The high half of a tag is its group and the low half its element: 0x00041430 gives 0x0004 here
// and 0x1430 from ElementOf.
uint16_t GroupOf(uint32_t tag) { return static_cast<uint16_t>(tag >> 16); }
uint16_t ElementOf(uint32_t tag) { return static_cast<uint16_t>(tag & 0xFFFFu); }

// Counts NUL as blank too, so both the space that pads a text and the zero byte that pads a UID
// fall to Trim.
bool IsBlankOrControl(unsigned char c) { return c <= 0x20; }

// The VRs whose element holds its value as text and gives it back with the bytes up to a blank
// trimmed at both ends (the explicit reader's text class).
bool IsPlainTextVR(uint16_t code) {
  switch (code) {
    case vr::AE: case vr::CS: case vr::DA: case vr::DS: case vr::DT: case vr::IS: case vr::LO: case vr::PN:
    case vr::SH: case vr::TM: case vr::UI:
      return true;
    default:
      return false;
  }
}

}  // namespace

// The four keys go in by ascending tag, (0004,1400) to (0004,1430). Both offsets start at 0, which
// in a DICOMDIR means that no such record follows, and the type stays empty until a derived class
// sets it.
TanDirectoryRecord::TanDirectoryRecord() {
  TanDDEFactory factory(TransferSyntaxKind::ExplicitLittle);
  FItem = factory->MakeItem(0);
  if (FItem == nullptr) throw std::runtime_error("Cannot make the item of a directory record.");
  FItemSet = FItem->ValueAs<TanDDEItemValue>();
  auto append = [&](iDDE* e) {
    if (e != nullptr && !FItemSet->Append(e)) delete e;
  };
  append(MakeElement<tag::OffsetOfTheNextDirectoryRecord>(*factory, uint32_t{0}));
  append(MakeElement<tag::RecordInUseFlag>(*factory, uint16_t{0xFFFF}));
  append(MakeElement<tag::OffsetOfReferencedLowerLevelDirectoryEntity>(*factory, uint32_t{0}));
  append(MakeElement<tag::DirectoryRecordType>(*factory, ""));
}

TanDirectoryRecord::TanDirectoryRecord(iDDE* item) {
  if (item == nullptr) {
    TanDDEFactory factory(TransferSyntaxKind::ExplicitLittle);
    item = factory->MakeItem(0);
    if (item == nullptr) throw std::runtime_error("Cannot make the item of a directory record.");
  }
  // Element objects are tried first, the packed form second. In the packed case FItem and FItemSet
  // stay null, and this is what the other methods rely on when they test FPacked.
  auto* set = item->ValueAs<TanDDEItemValue>();
  if (set == nullptr) {
    // An item the DICOMDIR reader kept as its encoded bytes stays so.
    if (std::unique_ptr<TanPackedItem> packed = TanPackedItem::Adopt(item)) {
      item->FOnChange = {};
      FPacked = std::move(packed);
      return;
    }
    delete item;
    throw std::invalid_argument("The directory record is not an item.");
  }
  // Later changes to the record's elements no longer reach the sequence it was read from.
  item->FOnChange = {};
  FItem = item;
  FItemSet = set;
}

// FItem is null while the record is packed, so only one form is freed here. The destructor stands
// in this file because FPacked needs the complete TanPackedItem type to be destroyed.
TanDirectoryRecord::~TanDirectoryRecord() { delete FItem; }

// Does not unpack, so measuring or writing a large tree leaves its packed records packed.
iDDE* TanDirectoryRecord::GetEncodedItem() const { return FPacked ? FPacked->Element() : FItem; }

bool TanDirectoryRecord::Pack() {
  if (FPacked) return true;
  // An item lent to a DICOMDIR being rendered stays as it is.
  if (FItem->FOnChange.Context != nullptr) return false;
  // The packed bytes are complete before the element objects are deleted; a null result therefore
  // leaves the record as it was. After success, pointers taken earlier from GetItem or GetDataSet
  // dangle.
  std::unique_ptr<TanPackedItem> packed = TanPackedItem::Pack(*FItemSet);
  if (!packed) return false;
  delete FItem;
  FItem = nullptr;
  FItemSet = nullptr;
  FPacked = std::move(packed);
  return true;
}

// Const because only the form changes and not the content, which is why the three fields are
// mutable. Even a const call such as GetDataSet may therefore write to the record, so threads that
// share a packed one need a lock.
void TanDirectoryRecord::Unpack() const {
  if (!FPacked) return;
  iDDE* item = FPacked->Unpack();  // throws with the packed form kept
  FItem = item;
  FItemSet = item->ValueAs<TanDDEItemValue>();
  FPacked.reset();
}

bool TanDirectoryRecord::HasElement(uint32_t tag) const {
  TanPackedItem::TEncoded encoded;
  return FPacked ? FPacked->Find(tag, encoded) : FItemSet->Find(tag) != nullptr;
}

// Makes an element for a packed record only. With element objects it returns null, and the callers
// look in FItemSet instead, which spares them a copy.
std::unique_ptr<iDDE> TanDirectoryRecord::CopyOf(uint32_t tag) const {
  if (FPacked) return std::unique_ptr<iDDE>(FPacked->MakeElement(tag));
  return nullptr;
}

// Narrows the range [b, e) from both ends and keeps inner blanks: " A B " has size 5, ends with b
// = 1 and e = 4, and gives "A B". For a text of blanks only, b meets e and the result is empty.
std::string TanDirectoryRecord::Trim(const std::string& text) {
  std::size_t b = 0, e = text.size();
  while (b < e && IsBlankOrControl(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && IsBlankOrControl(static_cast<unsigned char>(text[e - 1]))) --e;
  return text.substr(b, e - b);
}

std::string TanDirectoryRecord::GetText(uint32_t tag) const {
  if (FPacked) {
    // A text VR's value is its bytes, which the trim below treats as the element's own text
    // does: read in place, without making the element.
    TanPackedItem::TEncoded encoded;
    if (!FPacked->Find(tag, encoded)) return std::string();
    // The value begins headerSize bytes after the start of the encoded element. With the 8-byte
    // header of an explicit short VR and a length of 4, bytes 8 to 11 are read. Other VRs need the
    // element object to turn their value into text.
    if (IsPlainTextVR(encoded.vr))
      return Trim(std::string(reinterpret_cast<const char*>(encoded.at + encoded.headerSize), encoded.length));
    const std::unique_ptr<iDDE> copy = CopyOf(tag);
    return copy == nullptr ? std::string() : Trim(copy->GetString());
  }
  iDDE* e = FItemSet->Find(tag);
  return e == nullptr ? std::string() : Trim(e->GetString());
}

std::string TanDirectoryRecord::GetStoredText(uint32_t tag) const {
  // The copy owns the bytes read below, so it has to live until they are in the returned string.
  const std::unique_ptr<iDDE> copy = CopyOf(tag);
  const iDDE* e = FPacked ? copy.get() : FItemSet->Find(tag);
  const unsigned char* bytes = e != nullptr ? e->GetData() : nullptr;
  return bytes != nullptr ? std::string(reinterpret_cast<const char*>(bytes), e->GetLength()) : std::string();
}

std::string TanDirectoryRecord::GetReferencedFilePath() const { return SafePathOfFileID(GetReferencedFileID()); }

// Takes ownership on every path: the element is deleted when unpacking throws and when the set
// refuses it. Callers can thus pass the result of a factory call directly, null included.
void TanDirectoryRecord::InsertElement(iDDE* e) {
  if (e == nullptr) return;
  try {
    Unpack();
  } catch (...) {
    delete e;
    throw;
  }
  if (!FItemSet->Insert(e)) delete e;
}

void TanDirectoryRecord::SetText(uint32_t tag, const std::string& text) {
  // Must come before the lookup, since FItemSet is null while the record is packed.
  Unpack();
  if (iDDE* e = FItemSet->Find(tag)) {
    e->SetString(text);
    return;
  }
  TanDDEFactory factory(TransferSyntaxKind::ExplicitLittle);
  InsertElement(MakeElementAt(*factory, tag, text));
}

namespace {


// The value representations whose bytes the Specific Character Set decodes.
bool IsTextOfCharacterSet(uint16_t code) {
  // Other text VRs, such as CS, UI or DA, are confined to the default repertoire by the standard,
  // so a change of character set does not touch them.
  return code == vr::PN || code == vr::LO || code == vr::SH || code == vr::ST || code == vr::LT || code == vr::UT ||
         code == vr::UC;
}

// The escape byte counts as non-ASCII because ISO 2022 sets switch alphabets with it: a Japanese
// text may consist of bytes below 0x80 only and still mean something else than ASCII.
bool IsPlainAscii(const unsigned char* bytes, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i)
    if (bytes[i] >= 0x80 || bytes[i] == 0x1B) return false;  // no high byte, no escape
  return true;
}

// The set's name as compared: the default repertoire is the empty name.
std::string SetName(const std::string& set) {
  // Makes an absent set and "ISO_IR 6" compare equal, so that a text moving between the two is
  // stored without any conversion.
  const std::string name = TanDirectoryRecord::Trim(set);
  return name == "ISO_IR 6" ? std::string() : name;
}

ORN_string_utils::TanDicomAnsiToUnicode::TTextKind KindOf(uint16_t code) {
  using Kind = ORN_string_utils::TanDicomAnsiToUnicode::TTextKind;
  // In LT, ST and UT a backslash is an ordinary character, while in the remaining VRs it separates
  // values; UC therefore goes with LO and SH.
  if (code == vr::PN) return Kind::PersonName;
  if (code == vr::LT || code == vr::ST || code == vr::UT) return Kind::LongText;
  return Kind::Text;
}

}  // namespace

// Takes the cheapest of three ways. With an own set of "ISO_IR 100" and a textSet of "ISO_IR 144",
// a text of plain ASCII is stored directly. A Cyrillic one makes the record change to "ISO_IR 144"
// if its other texts are ASCII, and otherwise turns all of them into UTF-8.
void TanDirectoryRecord::SetTextOfCharacterSet(uint32_t tag, const std::string& text, const std::string& textSet) {
  const std::string own = SetName(GetText(tag::SpecificCharacterSet));
  const std::string theirs = SetName(textSet);
  const auto* textBytes = reinterpret_cast<const unsigned char*>(text.data());
  if (own == theirs || IsPlainAscii(textBytes, static_cast<uint32_t>(text.size()))) {
    SetText(tag, text);
    return;
  }
  Unpack();
  bool ownAscii = true;
  for (uint32_t i = 0; i < FItemSet->Count() && ownAscii; ++i) {
    iDDE* e = FItemSet->At(i);
    // The element being replaced is left out, as its old text is about to go and must not force a
    // conversion.
    if (e->Tag() != tag && IsTextOfCharacterSet(e->VR()) && e->GetData() != nullptr)
      ownAscii = IsPlainAscii(e->GetData(), e->GetLength());
  }
  // The new text goes in before any conversion, still in the file's bytes, so that the loop below
  // meets it like the others and tells it apart by its tag.
  SetText(tag, text);
  if (ownAscii) {
    // Plain ASCII reads the same in the file's set: the record takes that set along.
    if (theirs.empty())
      FItemSet->DeleteByTag(tag::SpecificCharacterSet);
    else
      SetText(tag::SpecificCharacterSet, Trim(textSet));
    return;
  }
  // Texts of two sets: each decoded under its own set and written again in UTF-8.
  ORN_string_utils::TanDicomAnsiToUnicode decoder;
  for (uint32_t i = 0; i < FItemSet->Count(); ++i) {
    iDDE* e = FItemSet->At(i);
    if (!IsTextOfCharacterSet(e->VR()) || e->GetData() == nullptr || e->GetLength() == 0) continue;
    // The names read at the start are used, not the record's current key: each text is decoded
    // under the set it was written in.
    const std::string& set = e->Tag() == tag ? theirs : own;
    const std::wstring wide = decoder.Decode(set.empty() ? "ISO_IR 6" : set, reinterpret_cast<const char*>(e->GetData()),
                                             e->GetLength(), KindOf(e->VR()));
    std::string utf8 = platform::WideToUtf8(wide);
    while (!utf8.empty() && utf8.back() == ' ') utf8.pop_back();
    e->SetString(utf8);
  }
  // Written after the texts, once they are in UTF-8.
  SetText(tag::SpecificCharacterSet, "ISO_IR 192");
}

void TanDirectoryRecord::SetULongKey(uint32_t tag, uint32_t value) {
  // The writer sets both offsets of every record: a packed one takes them in its bytes.
  if (FPacked && FPacked->SetULong(tag, value)) return;
  Unpack();
  // The count is tested because a UL without a value has no place for the offset; such an element
  // is replaced below like one of a wrong VR.
  if (iDDE* e = FItemSet->Find(tag); e != nullptr && e->VR() == vr::UL && e->GetCount() > 0) {
    e->SetULong(value);
    return;
  }
  // Absent, or of a form that cannot hold the offset: a proper UL takes its place.
  FItemSet->DeleteByTag(tag);
  TanDDEFactory factory(TransferSyntaxKind::ExplicitLittle);
  InsertElement(MakeElementAt(*factory, tag, value));
}

void TanDirectoryRecord::SetRecordType(const std::string& type) { SetText(tag::DirectoryRecordType, type); }
void TanDirectoryRecord::SetNextRecordOffset(uint32_t offset) {
  SetULongKey(tag::OffsetOfTheNextDirectoryRecord, offset);
}
void TanDirectoryRecord::SetLowerLevelOffset(uint32_t offset) {
  SetULongKey(tag::OffsetOfReferencedLowerLevelDirectoryEntity, offset);
}

// Keeps item positions: if only the second of three source items holds a listed tag, the result
// has three items, the first and third empty. The caller owns the result, and the source is only
// copied from.
iDDE* TanDirectoryRecord::BuildFilteredSequence(iDDEFactory& factory, TanDDESet<iDDE>& source,
                                                uint32_t sequenceTag, std::initializer_list<uint32_t> tags) {
  iDDE* sequence = factory.MakeSequence(GroupOf(sequenceTag), ElementOf(sequenceTag), 0);
  TanItems items(source);
  if (sequence == nullptr || items.IsEmpty()) return sequence;
  auto* target = sequence->ValueAs<TanDDESequenceValue>();
  if (target == nullptr) return sequence;
  bool anyFilled = false;
  for (uint32_t i = 0; i < items.Count(); ++i) {
    TanDDEItemValue* item = items.Item(i);
    std::vector<iDDE*> copies;
    if (item != nullptr && !TanTags(*item).IsEmpty()) {
      for (uint32_t tag : tags)
        if (iDDE* found = item->Find(tag))
          if (iDDE* copy = factory.MakeDDEFromDDE(found)) copies.push_back(copy);
    }
    iDDE* newItem = factory.MakeItem(0);
    auto* newSet = newItem != nullptr ? newItem->ValueAs<TanDDEItemValue>() : nullptr;
    if (newSet == nullptr) {
      // Until they are inserted, the copies have no owner but this function, so they are freed by
      // hand.
      for (iDDE* c : copies) delete c;
      delete newItem;
      continue;
    }
    for (iDDE* c : copies)
      if (!newSet->Insert(c)) delete c;
    if (!newSet->IsEmpty()) anyFilled = true;
    if (!target->Append(newItem)) delete newItem;
  }
  if (!anyFilled) target->Clear();
  return sequence;
}

void TanDirectoryRecord::CopySequence(iDDEFactory& factory, TanDicomFileObject& file, uint32_t sequenceTag,
                                      std::initializer_list<uint32_t> tags) {
  TanDDESet<iDDE>& data = file.FDataSet;
  // The position is put back on both ways out, also when an exception passes through, so a caller
  // amid its own ordered lookups can go on.
  const int32_t cursor = data.FCursor;
  data.FCursor = 0;
  try {
    const int32_t at = data.IndexOf(sequenceTag);
    // An absent sequence adds nothing to the record, whereas one present without items is inserted
    // empty.
    if (at >= 0) {
      auto* source = data.At(static_cast<uint32_t>(at))->ValueAs<TanDDESequenceValue>();
      if (source != nullptr) InsertElement(BuildFilteredSequence(factory, *source, sequenceTag, tags));
    }
  } catch (...) {
    data.FCursor = cursor;
    throw;
  }
  data.FCursor = cursor;
}

void TanDirectoryRecord::CopyCodeSequence(iDDEFactory& factory, TanDicomFileObject& file, uint32_t sequenceTag) {
  CopySequence(
      factory, file, sequenceTag,
      {tag::CodeValue, tag::CodingSchemeDesignator, tag::CodingSchemeVersion, tag::CodeMeaning, tag::MappingResource,
       tag::ContextGroupVersion, tag::ContextGroupLocalVersion, tag::ContextGroupExtensionCreatorUID});
}

std::wstring TanDirectoryRecord::GetWideText(const std::string& characterSet, uint32_t tag) const {
  const std::unique_ptr<iDDE> copy = CopyOf(tag);
  iDDE* e = FPacked ? copy.get() : FItemSet->Find(tag);
  if (e == nullptr) return {};
  const unsigned char* bytes = e->GetData();
  // Only trailing spaces are cut here, unlike in Trim: "DOE^J " shrinks from 6 bytes to 5, but
  // leading blanks stay. Null bytes give a count of 0, so the loop does not touch the pointer.
  uint32_t count = bytes != nullptr ? e->GetLength() : 0;
  while (count > 0 && bytes[count - 1] == 0x20) --count;
  // A single remaining character is a value too (a Patient ID "7").
  if (count == 0) return {};
  using Kind = ORN_string_utils::TanDicomAnsiToUnicode::TTextKind;
  Kind kind = Kind::Text;
  if (e->VR() == vr::PN) kind = Kind::PersonName;
  else if (e->VR() == vr::LT || e->VR() == vr::ST || e->VR() == vr::UT) kind = Kind::LongText;
  return ORN_string_utils::TanDicomAnsiToUnicode().Decode(characterSet, reinterpret_cast<const char*>(bytes),
                                                          count, kind);
}

// A plain record has no children, which ends the recursion of GetSubtreeLength; classes that hold
// record sets override this.
void TanDirectoryRecord::ForEachChild(const std::function<void(TanDirectoryRecord&)>&) const {}

// Goes depth first through ForEachChild: an item of 200 bytes with two childless children of 120
// and 80 gives 400. An override that leaves out a child set makes this length too small.
uint32_t TanDirectoryRecord::GetSubtreeLength() const {
  uint32_t length = GetEncodedItem()->Size();
  ForEachChild([&](TanDirectoryRecord& child) { length += child.GetSubtreeLength(); });
  return length;
}

}  // namespace ORN_dicom
