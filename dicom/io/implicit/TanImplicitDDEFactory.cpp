#include "dicom/io/implicit/TanImplicitDDEFactory.h"

#include <cstring>
#include <type_traits>
#include <vector>

#include "components/tagbook/TagNames.h"
#include "dicom/elements/element/ElementClasses.h"
#include "dicom/elements/header/DictionaryVR.h"
#include "dicom/io/factory/ElementConversion.h"
#include "dicom/io/factory/NestedElements.h"
#include "dicom/io/factory/NestedReading.h"
#include "dicom/io/pixel/NativePixelCopy.h"
#include "dicom/io/pixel/TanPixelDecoder.h"
#include "dicom/io/factory/ElementMaking.h"

namespace ORN_dicom {

using namespace nested;
using namespace converting;

namespace {

// VRs newer than the classic 27 (OD, OL, OV, SV, UV, UC, UR) make elements, as text or as
// bytes, a departure kept against lost data: with no element for one of them a valid file that
// held such an element could not be opened at all (the whole data set failed with it), and the
// files the program rewrites (the open-folder save's pixel-data index, a converted copy) would
// lose the element.
constexpr uint16_t kOD = VRCode("OD"), kOL = VRCode("OL"), kOV = VRCode("OV"), kSV = VRCode("SV"),
                   kUV = VRCode("UV"), kLowerUN = VRCode("un");

uint32_t LengthAt(const unsigned char* p) { return TanLEV<uint32_t>::Decode(p + 4); }

// Makes the element of a defined-length, non-UN value by its VR: make is handed the element
// class as a std::type_identity and builds it from its source. nullptr for a VR with no class.
template <class Make>
iDDE* NewByVR(uint16_t code, Make make) {
  switch (code) {
    case vr::DA: case vr::AE: case vr::SH: case vr::UI: case vr::TM: case vr::PN: case vr::LO:
    case vr::CS: case vr::DS: case vr::IS: case vr::DT:
      return make(std::type_identity<dde::ImplicitText>{});
    case vr::AS: case vr::LT: case vr::ST: case vr::UT: case vr::UC: case vr::UR:
      return make(std::type_identity<dde::ImplicitChars>{});
    case vr::FD: return make(std::type_identity<dde::ImplicitFD>{});
    case vr::FL: return make(std::type_identity<dde::ImplicitFL>{});
    case vr::SL: return make(std::type_identity<dde::ImplicitSL>{});
    case vr::UL: return make(std::type_identity<dde::ImplicitUL>{});
    case vr::SS: return make(std::type_identity<dde::ImplicitSS>{});
    case vr::US: return make(std::type_identity<dde::ImplicitUS>{});
    case vr::OB: case kOD: case kOL: case kOV: case kSV: case kUV:
      return make(std::type_identity<dde::ImplicitBytes>{});
    case vr::OW: case vr::AT: return make(std::type_identity<dde::ImplicitWords>{});
    case vr::OF: return make(std::type_identity<dde::ImplicitLongs>{});
    default: return nullptr;
  }
}

bool IsUN(uint16_t code) { return code == vr::UN || code == kLowerUN; }

// Peeks the 8-byte implicit header: group, element, length.
bool PeekHeader(std::istream& in, unsigned char (&h)[8]) {
  std::memset(h, 0, 8);
  in.read(reinterpret_cast<char*>(h), 8);
  if (in.gcount() != 8) return false;
  StepBack(in, 8);
  return !in.fail();
}

}  // namespace

iDDE* TanImplicitDDEFactory::FromRecord(uint16_t code, const unsigned char* p) {
  const uint32_t length = LengthAt(p);
  // Whatever is not a sequence of items has a defined length that lies inside the block. An
  // undefined length can only be followed by items, whatever the dictionary says of the tag: an
  // empty value left the items to be read as elements of the set, corrupting the rest.
  if (length == kUndefinedLength || code == vr::SQ) return MakeSequenceFromHeader(p);
  if (Remaining(p) - 8 < length) return nullptr;
  if (IsUN(code)) return MakeUNFromHeader(p);
  return NewByVR(code, [p](auto type) -> iDDE* { return new typename decltype(type)::type(p); });
}

iDDE* TanImplicitDDEFactory::FromStream(uint16_t code, std::istream& in) {
  unsigned char h[8];
  if (!PeekHeader(in, h)) return nullptr;
  const uint32_t length = LengthAt(h);
  // An undefined length is followed by items (see FromRecord).
  if (length == kUndefinedLength || code == vr::SQ) return ReadSequence(in);
  if (!StreamHolds(in, uint64_t{length} + 8)) return nullptr;
  if (IsUN(code)) return ReadUN(in);
  return NewByVR(code, [&in](auto type) -> iDDE* { return new typename decltype(type)::type(in); });
}

iDDE* TanImplicitDDEFactory::MakeDDEFromMemory(const void* element) {
  try {
    const auto* p = static_cast<const unsigned char*>(element);
    if (Remaining(p) < 8) return nullptr;
    const uint32_t tag = MakeTag(p);
    iDDE* e = nullptr;
    if (tag == tag::Item) e = MakeItemFromHeader(p);
    else if (tag == tag::PixelData) e = MakePixelDataFromHeader(p);
    // Pixel data its own reader refused is not read again by its VR: its fragments would be
    // taken for another element.
    if (e == nullptr && tag != tag::PixelData)
      e = FromRecord(DictionaryVR(static_cast<uint16_t>(tag >> 16), static_cast<uint16_t>(tag)), p);
    return e;
  } catch (...) {
    return nullptr;
  }
}

iDDE* TanImplicitDDEFactory::MakeDDEFromStream(std::istream& in) {
  if (!in.good()) return nullptr;
  iDDE* e = nullptr;
  try {
    const uint32_t tag = PeekStreamTag(in);
    if (in.fail()) return nullptr;
    if (tag == tag::Item) e = ReadItem(in);
    else if (tag == tag::PixelData) e = ReadPixelData(in);
    else e = FromStream(DictionaryVR(static_cast<uint16_t>(tag >> 16), static_cast<uint16_t>(tag)), in);
  } catch (...) {
    delete e;
    return nullptr;
  }
  if (e != nullptr && !e->IsValid()) {
    delete e;
    return nullptr;
  }
  return e;
}

iDDE* TanImplicitDDEFactory::MakeSequenceFromHeader(const void* bytes) {
  return SequenceFromMemory<dde::ImplicitSequence>(*this, static_cast<const unsigned char*>(bytes), 8, false);
}

iDDE* TanImplicitDDEFactory::MakeItemFromHeader(const void* bytes) {
  return ItemFromMemory<dde::ImplicitItem>(*this, static_cast<const unsigned char*>(bytes), false);
}

iDDE* TanImplicitDDEFactory::ReadSequence(std::istream& in) {
  return SequenceFromStream<dde::ImplicitSequence>(*this, in, false);
}

iDDE* TanImplicitDDEFactory::ReadItem(std::istream& in) { return ItemFromStream<dde::ImplicitItem>(*this, in, false); }

iDDE* TanImplicitDDEFactory::MakeDelimitationDDEFromHeader(const void* bytes) {
  if (Remaining(bytes) < 8) return nullptr;
  return new dde::ImplicitDelimiter(bytes);
}

iDDE* TanImplicitDDEFactory::ReadDelimitationDDE(std::istream& in) {
  if (!in.good()) return nullptr;
  try {
    auto* e = new dde::ImplicitDelimiter(in);
    if (e != nullptr && !e->IsValid()) {
      delete e;
      return nullptr;
    }
    return e;
  } catch (...) {
    return nullptr;
  }
}

// UN of undefined length holds a sequence in implicit VR little endian whatever its group, as
// the standard requires of a reader: taken as empty bytes, its items were read as elements of the
// set, corrupting the rest of the file. Otherwise its bytes.
iDDE* TanImplicitDDEFactory::MakeUNFromHeader(const void* bytes) {
  const auto* p = static_cast<const unsigned char*>(bytes);
  if (Remaining(p) < 8) return nullptr;
  const uint32_t length = LengthAt(p);
  if (length == kUndefinedLength) return MakeSequenceFromHeader(p);
  if (Remaining(p) - 8 < length) return nullptr;
  return new dde::ImplicitBytes(p);
}

iDDE* TanImplicitDDEFactory::ReadUN(std::istream& in) {
  if (!in.good()) return nullptr;
  try {
    unsigned char h[8];
    if (!PeekHeader(in, h)) return nullptr;
    const uint32_t length = LengthAt(h);
    if (length == kUndefinedLength) return ReadSequence(in);
    if (!StreamHolds(in, uint64_t{length} + 8)) return nullptr;
    return new dde::ImplicitBytes(in);
  } catch (...) {
    return nullptr;
  }
}

// Native pixel data as OW. Implicit VR has no encapsulated form, so an undefined
// length is refused rather than read as an empty value followed by fragments taken for elements.
iDDE* TanImplicitDDEFactory::MakePixelDataFromHeader(const void* bytes) {
  const auto* p = static_cast<const unsigned char*>(bytes);
  if (Remaining(p) < 8) return nullptr;
  const uint32_t length = LengthAt(p);
  if (length == kUndefinedLength || Remaining(p) - 8 < length) return nullptr;
  return new dde::ImplicitWords(p);
}

iDDE* TanImplicitDDEFactory::ReadPixelData(std::istream& in) {
  if (!in.good()) return nullptr;
  try {
    unsigned char h[8];
    if (!PeekHeader(in, h)) return nullptr;
    const uint32_t length = LengthAt(h);
    if (length == kUndefinedLength || !StreamHolds(in, uint64_t{length} + 8)) return nullptr;
    auto* e = new dde::ImplicitWords(in);
    if (e != nullptr && !e->IsValid()) {
      delete e;
      return nullptr;
    }
    return e;
  } catch (...) {
    return nullptr;
  }
}

iDDE* TanImplicitDDEFactory::MakeDelimitationDDE(uint16_t group, uint16_t element) {
  return new dde::ImplicitDelimiter(group, element, vr::no);
}

iDDE* TanImplicitDDEFactory::MakeSequence(uint16_t group, uint16_t element, uint8_t undefinedLength) {
  return making::EmptyContainer<dde::ImplicitSequence>(group, element, undefinedLength != 0, false, Delimiter());
}

iDDE* TanImplicitDDEFactory::MakeItem(uint8_t undefinedLength) {
  return making::EmptyContainer<dde::ImplicitItem>(0xFFFE, 0xE000, undefinedLength != 0, true, Delimiter());
}

iDDE* TanImplicitDDEFactory::MakePixelData(uint16_t code, uint32_t count, ...) {
  if (count == 0) return MakePixelDataFromBuffer(code, 0, nullptr);
  va_list args;
  va_start(args, count);
  const std::vector<unsigned char> joined = JoinFragmentArgs(count, args);
  va_end(args);
  return MakePixelDataFromBuffer(code, static_cast<uint32_t>(joined.size()), joined.data());
}

iDDE* TanImplicitDDEFactory::MakePixelDataFromBuffer(uint16_t, uint32_t length, const void* data) {
  if (length == 0) return new dde::ImplicitWords(0x7FE0, 0x0010, vr::OW);
  // The value is made even; bytes beyond the data (none given: all) stay zero.
  return new dde::ImplicitWords(0x7FE0, 0x0010, vr::OW, data, length);
}

iDDE* TanImplicitDDEFactory::CopyPixelData(iDDE* source) {
  if (source == nullptr) return nullptr;
  if (source->Length() == kUndefinedLength || source->ValueAs<TanEPDValue>() != nullptr)
    return DecodePixelData(source);
  return CopyNativePixelData(source);
}

iDDE* TanImplicitDDEFactory::CopyNativePixelData(iDDE* source) {
  return CopyNativePixels<dde::ImplicitBytes, dde::ImplicitWords, false>(source);
}

iDDE* TanImplicitDDEFactory::DecodePixelData(iDDE* source) {
  TanPixelDecoder decoder(*this);
  return decoder.Decode(
      source,
      [](uint16_t code, uint32_t size) -> iDDE* {
        if (code == vr::OB) return new dde::ImplicitBytes(0x7FE0, 0x0010, vr::OB, nullptr, size);
        return new dde::ImplicitWords(0x7FE0, 0x0010, vr::OW, nullptr, size);
      },
      false);
}

iDDE* TanImplicitDDEFactory::MakeDDE(uint16_t group, uint16_t element, uint32_t count, ...) {
  va_list args;
  va_start(args, count);
  iDDE* e = MakeDDEList(group, element, static_cast<int32_t>(count), args);
  va_end(args);
  return e;
}

iDDE* TanImplicitDDEFactory::MakeDDEWithVR(uint16_t group, uint16_t element, const char*, uint32_t count, ...) {
  va_list args;
  va_start(args, count);
  iDDE* e = MakeDDEList(group, element, static_cast<int32_t>(count), args);
  va_end(args);
  return e;
}

using namespace making;

iDDE* TanImplicitDDEFactory::MakeDDEList(uint16_t g, uint16_t e, int32_t count, va_list& args) {
  const uint32_t tag = uint32_t{g} << 16 | e;
  // An item or pixel data that cannot be made is not made again by the dictionary's VR: its
  // values are already taken from the list, and reading them again read past the caller's.
  if (tag == tag::Item) return MakeItem(count == 0 ? 0 : static_cast<uint8_t>(va_arg(args, int)));
  if (tag == tag::PixelData) {
    if (count == 0) return MakePixelData(vr::OW, 0);
    const uint32_t length = va_arg(args, uint32_t);
    const void* data = va_arg(args, const void*);
    return MakePixelData(vr::OW, 1, length, data);
  }
  const uint16_t code = DictionaryVR(g, e);
  switch (code) {
    case vr::US: return Filled<dde::ImplicitUS, uint16_t>(g, e, code, count, args);
    case vr::SS: return Filled<dde::ImplicitSS, int16_t>(g, e, code, count, args);
    case vr::UL: return Filled<dde::ImplicitUL, uint32_t>(g, e, code, count, args);
    case vr::SL: return Filled<dde::ImplicitSL, int32_t>(g, e, code, count, args);
    case vr::FL: return Filled<dde::ImplicitFL, float>(g, e, code, count, args);
    case vr::FD: return Filled<dde::ImplicitFD, double>(g, e, code, count, args);
    case vr::AE: case vr::CS: case vr::DA: case vr::DS: case vr::DT: case vr::IS: case vr::LO:
    case vr::PN: case vr::SH: case vr::TM: case vr::UI:
      return Filled<dde::ImplicitText, const char*>(g, e, code, count, args);
    case vr::AS: case vr::LT: case vr::ST: case vr::UT:
      return OneText<dde::ImplicitChars>(g, e, code, count, args);
    // The newer VRs, kept against lost data: the memory reader's read up to a stop tag tests
    // every element it meets with MakeDDEWithVR (FitsInBuffer), which gets its VR here from the
    // dictionary; refusing them failed the reading of real files that hold them, and a rewrite
    // of such a file lost them.
    case vr::UC: case vr::UR: return OneText<dde::ImplicitChars>(g, e, code, count, args);
    case vr::OB: case vr::UN: case kOD: case kOL: case kOV: case kSV: case kUV:
      return Bytes<dde::ImplicitBytes>(g, e, code, count, args);
    case vr::OW: case vr::AT: return Bytes<dde::ImplicitWords>(g, e, code, count, args);
    case vr::OF: return Bytes<dde::ImplicitLongs>(g, e, code, count, args);
    case vr::SQ: return MakeSequence(g, e, count == 0 ? 0 : static_cast<uint8_t>(va_arg(args, int)));
    default: return nullptr;
  }
}

// ---- conversion of an element of any encoding ----

iDDE* TanImplicitDDEFactory::ConvertValue(iDDE* s) {
  const uint16_t g = s->Group(), e = s->Element(), code = s->VR();
  // An undefined-length UN (OB, UT) was read as a sequence of items: it becomes SQ (copied as
  // bytes of its own VR, the items were lost).
  if (s->ValueAs<TanDDESequenceValue>() != nullptr) return MakeSequenceFromDDE(s);
  switch (code) {
    case vr::DA: case vr::AE: case vr::SH: case vr::UI: case vr::TM: case vr::PN: case vr::LO:
    case vr::CS: case vr::DS: case vr::IS: case vr::DT:
      return new dde::ImplicitText(g, e, code, s->GetData(), s->GetLength());
    case vr::AS: case vr::LT: case vr::ST: case vr::UT:
      return new dde::ImplicitChars(g, e, code, s->GetData(), s->GetLength());
    // The newer VRs (here and OD, OL, OV, SV, UV below) are converted too: with no element for
    // one of them the whole data set failed, so a valid file that held one could not be
    // converted or opened at all.
    case vr::UC: case vr::UR:
      return new dde::ImplicitChars(g, e, code, s->GetData(), s->GetLength());
    case vr::OB: case vr::UN: case kOD: case kOL: case kOV: case kSV: case kUV:
      return new dde::ImplicitBytes(g, e, code, s->GetData(), s->GetLength());
    case vr::US: return ConvertNumbers<dde::ImplicitUS, uint16_t>(s, &iDDE::GetUShortAt);
    case vr::SS: return ConvertNumbers<dde::ImplicitSS, int16_t>(s, &iDDE::GetShortAt);
    case vr::UL: return ConvertNumbers<dde::ImplicitUL, uint32_t>(s, &iDDE::GetULongAt);
    case vr::SL: return ConvertNumbers<dde::ImplicitSL, int32_t>(s, &iDDE::GetLongAt);
    case vr::FL: return ConvertNumbers<dde::ImplicitFL, float>(s, &iDDE::GetFloatAt);
    case vr::FD: return ConvertNumbers<dde::ImplicitFD, double>(s, &iDDE::GetDoubleAt);
    case vr::OW: case vr::AT: return ConvertWords<dde::ImplicitWords, uint16_t, TanLEV>(s);
    case vr::OF: return ConvertWords<dde::ImplicitLongs, uint32_t, TanLEV>(s);
    case vr::SQ: return MakeSequenceFromDDE(s);
    default: return nullptr;
  }
}

iDDE* TanImplicitDDEFactory::MakeDDEFromDDE(iDDE* source) {
  if (source == nullptr) return nullptr;
  iDDE* made = nullptr;
  try {
    const uint32_t tag = source->Tag();
    if (tag == tag::Item) made = MakeItemFromDDE(source);
    else if (tag == tag::PixelData) made = CopyPixelData(source);
    else {
      made = ConvertValue(source);
    }
  } catch (...) {
    delete made;
    return nullptr;
  }
  if (made != nullptr && !made->IsValid()) {
    delete made;
    return nullptr;
  }
  return made;
}

// A private sequence keeps undefined length: read back in implicit VR, an odd-group element of
// defined length would be taken for bytes.
iDDE* TanImplicitDDEFactory::MakeSequenceFromDDE(iDDE* s) {
  return SequenceFromDDE<dde::ImplicitSequence>(
      s, s->GetSequence(), (s->Group() & 1u) != 0, [this](iDDE* item) { return MakeDDEFromDDE(item); }, Delimiter());
}

iDDE* TanImplicitDDEFactory::MakeItemFromDDE(iDDE* s) {
  return ItemFromDDE<dde::ImplicitItem>(
      s->GetItem(), [this](iDDE* child) { return MakeDDEFromDDE(child); },
      [this](iDDE* pixelData) { return MakeDDEFromDDE(pixelData); },
      Delimiter());
}

}  // namespace ORN_dicom
