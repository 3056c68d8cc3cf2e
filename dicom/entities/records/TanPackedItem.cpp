#include "dicom/entities/records/TanPackedItem.h"

#include <stdexcept>
#include <vector>

#include "dicom/elements/dataset/TanDDEItemValue.h"
#include "dicom/elements/element/ElementClasses.h"
#include "dicom/elements/header/VRCodes.h"
#include "dicom/io/iod/TanDDEFactory.h"

namespace ORN_dicom {

namespace {

constexpr uint32_t kItemTag = 0xFFFEE000u;
constexpr uint32_t kPixelDataTag = 0x7FE00010u;

// The value representations whose explicit little-endian header has the 32-bit length field
// (the same list the explicit reader decides by).
bool IsLongForm(uint16_t code) {
  switch (code) {
    case vr::OB: case vr::OF: case vr::OW: case vr::SQ: case vr::UN: case vr::UT: case vr::UC: case vr::UR:
    case VRCode('O', 'D'): case VRCode('O', 'L'): case VRCode('O', 'V'): case VRCode('S', 'V'):
    case VRCode('U', 'V'):
      return true;
    default:
      return false;
  }
}

uint16_t Word(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Long(const unsigned char* p) { return uint32_t{Word(p)} | (uint32_t{Word(p + 2)} << 16); }
uint32_t TagAt(const unsigned char* p) { return (uint32_t{Word(p)} << 16) | Word(p + 2); }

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
  out.vr = Word(p + 4);
  const bool longForm = IsLongForm(out.vr);
  out.headerSize = longForm ? 12 : 8;
  if (end - p < out.headerSize) return false;
  out.length = longForm ? Long(p + 8) : Word(p + 6);
  return static_cast<uint64_t>(end - p) >= uint64_t{out.headerSize} + out.length;
}

std::unique_ptr<TanPackedItem> TanPackedItem::Pack(const TanDDESet<iDDE>& set) {
  uint64_t total = 0;
  uint32_t previous = 0;
  for (uint32_t i = 0; i < set.Count(); ++i) {
    const iDDE* e = set.At(i);
    const uint32_t tag = e->Tag();
    // A value of elements (a sequence, whatever its VR) would come back as bytes.
    if ((i > 0 && tag <= previous) || e->Group() == 0xFFFEu || tag == kPixelDataTag || e->VR() == vr::SQ ||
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
    if (!Next(p, end, encoded) || TagAt(p) != e->Tag() || encoded.vr != e->VR() ||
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

bool TanPackedItem::Find(uint32_t tag, TEncoded& out) const {
  unsigned char* p = FElement->GetData();
  if (p == nullptr) return false;
  const unsigned char* end = p + FElement->GetLength();
  TEncoded e;
  while (Next(p, end, e)) {
    const uint32_t t = TagAt(p);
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
  TanDDEFactory factory(2);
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
  TanDDEFactory factory(2);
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
