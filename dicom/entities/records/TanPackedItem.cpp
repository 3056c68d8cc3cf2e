#include "dicom/entities/records/TanPackedItem.h"

#include <stdexcept>
#include <vector>

#include "components/tagbook/TagNames.h"
#include "dicom/elements/dataset/TanDDEItemValue.h"
#include "dicom/elements/element/ElementClasses.h"
#include "dicom/elements/header/VRCodes.h"
#include "dicom/io/iod/TanDDEFactory.h"

namespace ORN_dicom {

namespace {



// The size of one value of a VR whose values have a fixed size, 1 for a text or byte VR; 0 for
// a VR the packed form of a read item does not keep (SQ, UN, the newer long VRs, an unknown
// code): the explicit reader decides what those hold.
uint32_t PlainValueUnit(uint16_t code) {
  switch (code) {
    case vr::AE: case vr::AS: case vr::CS: case vr::DA: case vr::DS: case vr::DT: case vr::IS: case vr::LO:
    case vr::LT: case vr::OB: case vr::PN: case vr::SH: case vr::ST: case vr::TM: case vr::UC: case vr::UI:
    case vr::UR: case vr::UT:
      return 1;
    case vr::US: case vr::SS: case vr::OW:
      return 2;
    case vr::UL: case vr::SL: case vr::FL: case vr::AT: case vr::OF:
      return 4;
    case vr::FD:
      return 8;
    default:
      return 0;
  }
}

}  // namespace

TanPackedItem::~TanPackedItem() {
  // A DICOMDIR being rendered lends the element to its record sequence until it releases its
  // items; a record unpacked in between must not leave a freed element in that sequence.
  if (auto* holder = static_cast<TanDDESet<iDDE>*>(FElement->FOnChange.Context)) {
    for (uint32_t i = 0; i < holder->Count(); ++i)
      if (holder->At(i) == FElement) {
        holder->Remove(i);
        break;
      }
  }
  delete FElement;
}

bool TanPackedItem::Next(unsigned char* p, const unsigned char* end, TEncoded& out) {
  if (end - p < 8) return false;
  out.at = p;
  out.vr = LittleEndianWord(p + 4);
  const bool longForm = HasLongExplicitHeader(out.vr);
  out.headerSize = longForm ? 12 : 8;
  if (end - p < out.headerSize) return false;
  out.length = longForm ? LittleEndianLong(p + 8) : LittleEndianWord(p + 6);
  return static_cast<uint64_t>(end - p) >= uint64_t{out.headerSize} + out.length;
}

std::unique_ptr<TanPackedItem> TanPackedItem::Pack(const TanDDESet<iDDE>& set) {
  uint64_t total = 0;
  uint32_t previous = 0;
  for (uint32_t i = 0; i < set.Count(); ++i) {
    const iDDE* e = set.At(i);
    const uint32_t tag = e->Tag();
    // A value of elements (a sequence, whatever its VR) would come back as bytes.
    if ((i > 0 && tag <= previous) || e->Group() == 0xFFFEu || tag == tag::PixelData || e->VR() == vr::SQ ||
        e->ValueAs<TanDDESet<iDDE>>() != nullptr || !e->IsValid() || e->Length() == kUndefinedLength ||
        e->Length() != e->GetLength())
      return nullptr;
    previous = tag;
    total += e->Size();
  }
  // Records are small: one that would need a mapping of its own (an icon, say) stays as it is.
  if (total % 2 != 0 || total >= TanValueBuffer::kMappingThreshold) return nullptr;
  std::vector<unsigned char> bytes(static_cast<std::size_t>(total));
  set.CopyTo(bytes.data());
  // Read back as the explicit reader would: each element where and as its object says, so that
  // an element of another encoding (implicit, big endian) is never packed.
  unsigned char* p = bytes.data();
  const unsigned char* end = p + bytes.size();
  for (uint32_t i = 0; i < set.Count(); ++i) {
    const iDDE* e = set.At(i);
    TEncoded encoded;
    if (!Next(p, end, encoded) || LittleEndianTag(p) != e->Tag() || encoded.vr != e->VR() ||
        encoded.headerSize != e->HeaderSize() || encoded.length != e->GetLength())
      return nullptr;
    p += encoded.headerSize + encoded.length;
  }
  if (p != end) return nullptr;
  auto* element = new dde::ImplicitBytes(0xFFFE, 0xE000, vr::OB, bytes.data(), static_cast<uint32_t>(bytes.size()));
  if (!element->IsValid() || element->GetLength() != bytes.size()) {
    delete element;
    return nullptr;
  }
  return std::unique_ptr<TanPackedItem>(new TanPackedItem(element));
}

bool TanPackedItem::IsPlainEncoding(const unsigned char* bytes, uint32_t length) {
  if (length % 2 != 0 || length >= TanValueBuffer::kMappingThreshold || (bytes == nullptr && length > 0)) return false;
  const unsigned char* p = bytes;
  const unsigned char* end = bytes + length;
  uint32_t previous = 0;
  while (p != end) {
    if (end - p < 8) return false;
    const uint32_t tag = LittleEndianTag(p);
    const uint16_t code = LittleEndianWord(p + 4);
    const uint32_t unit = PlainValueUnit(code);
    if (unit == 0 || (p != bytes && tag <= previous) || (tag >> 16) == 0xFFFEu || tag == tag::PixelData) return false;
    const bool longForm = HasLongExplicitHeader(code);
    const uint32_t headerSize = longForm ? 12 : 8;
    if (static_cast<uint32_t>(end - p) < headerSize || (longForm && LittleEndianWord(p + 6) != 0)) return false;
    const uint32_t value = longForm ? LittleEndianLong(p + 8) : LittleEndianWord(p + 6);
    if (value % 2 != 0 || value % unit != 0 || static_cast<uint32_t>(end - p) - headerSize < value) return false;
    previous = tag;
    p += headerSize + value;
  }
  return true;
}

iDDE* TanPackedItem::MakeItemElement(const unsigned char* bytes, uint32_t length) {
  if (!IsPlainEncoding(bytes, length)) return nullptr;
  auto* element = new dde::ImplicitBytes(0xFFFE, 0xE000, vr::OB, bytes, length);
  if (!element->IsValid() || element->GetLength() != length) {
    delete element;
    return nullptr;
  }
  return element;
}

bool TanPackedItem::IsRawItem(iDDE& element) {
  // Only the raw item element these functions make: an item read as elements, or one of
  // another VR, is not.
  return element.Tag() == tag::Item && element.VR() == vr::OB && element.ValueAs<TanDDESet<iDDE>>() == nullptr &&
         element.Length() == element.GetLength() && IsPlainEncoding(element.GetData(), element.GetLength());
}

std::unique_ptr<TanPackedItem> TanPackedItem::Adopt(iDDE* element) {
  if (element == nullptr || !IsRawItem(*element)) return nullptr;
  return std::unique_ptr<TanPackedItem>(new TanPackedItem(element));
}

bool TanPackedItem::Find(uint32_t tag, TEncoded& out) const {
  unsigned char* p = FElement->GetData();
  return p != nullptr && FindIn(p, p + FElement->GetLength(), tag, out);
}

bool TanPackedItem::FindIn(unsigned char* p, const unsigned char* end, uint32_t tag, TEncoded& out) {
  TEncoded e;
  while (Next(p, end, e)) {
    const uint32_t t = LittleEndianTag(p);
    if (t == tag) {
      out = e;
      return true;
    }
    if (t > tag) return false;  // packed in ascending order
    p += e.headerSize + e.length;
  }
  return false;
}

iDDE* TanPackedItem::MakeElement(uint32_t tag) const {
  TEncoded e;
  if (!Find(tag, e)) return nullptr;
  TanDDEFactory factory(TransferSyntaxKind::ExplicitLittle);
  return factory->MakeDDEFromMemory(e.at);
}

bool TanPackedItem::SetULong(uint32_t tag, uint32_t value) {
  TEncoded e;
  if (!Find(tag, e) || e.vr != vr::UL || e.length != 4) return false;
  unsigned char* v = e.at + e.headerSize;
  for (int i = 0; i < 4; ++i) v[i] = static_cast<unsigned char>(value >> (8 * i));
  return true;
}

iDDE* TanPackedItem::Unpack() const {
  TanDDEFactory factory(TransferSyntaxKind::ExplicitLittle);
  iDDE* item = factory->MakeItem(0);
  auto* set = item != nullptr ? item->ValueAs<TanDDEItemValue>() : nullptr;
  if (set == nullptr) {
    delete item;
    throw std::runtime_error("Cannot make the item of a directory record.");
  }
  unsigned char* p = FElement->GetData();
  const unsigned char* end = p + FElement->GetLength();
  TEncoded encoded;
  while (p != nullptr && p < end) {
    iDDE* e = Next(p, end, encoded) ? factory->MakeDDEFromMemory(p) : nullptr;
    if (e == nullptr || e->Size() != encoded.headerSize + encoded.length || !set->Append(e)) {
      delete e;
      delete item;
      throw std::runtime_error("Cannot make the elements of a directory record.");
    }
    p += encoded.headerSize + encoded.length;
  }
  return item;
}

}  // namespace ORN_dicom
