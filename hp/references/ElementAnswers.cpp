/*
 * Finds an element in a data set, or in the items of a sequence, and turns one of its values into
 * a number or a text. FindElement sends odd groups through the private creator search and looks
 * even ones up directly; ConvertToNumber and ConvertToText then read the value by the element's
 * own VR, or by the caller's when the element is UN. The item searches join both steps and stop at
 * the first item that yields an answer. Callers count values from 1, the helpers below from 0.
 */
#include "hp/references/ElementAnswers.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <utility>
#include <vector>

#include "dicom/elements/charset/TanDicomAnsiToUnicode.h"
#include "dicom/elements/charset/TanStr2Float.h"
#include "dicom/elements/charset/TanStr2Int.h"
#include "dicom/elements/dataset/TanDDEItemValue.h"
#include "dicom/elements/dataset/TanTags.h"
#include "dicom/elements/header/VRCodes.h"

namespace ORN_hp::element_answers {

using ORN_dicom::iDDE;
using ORN_dicom::TanDDESet;
namespace vr = ORN_dicom::vr;
using ORN_string_utils::TanDicomAnsiToUnicode;

namespace {

// The group is widened before the shift, since a uint16_t would be promoted to signed int and
// overflow from 0x8000 up. Group 0x0028 with element 0x0010 gives 0x00280010.
uint32_t MakeTag(uint16_t group, uint16_t element) { return (uint32_t{group} << 16) | element; }

// Counts zero bytes and control characters as blanks too. Without the cast, bytes from 0x80 up
// would be negative where char is signed, and Trim would cut encoded letters off the ends.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string Trim(const std::string& text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// The value bytes as they are stored; empty for a value without a byte buffer.
std::string StoredBytes(const iDDE& e) {
  const unsigned char* data = e.GetData();
  return data != nullptr ? std::string(reinterpret_cast<const char*>(data), e.GetLength()) : std::string();
}

// The "\"-separated values of a text, as stored: none for the empty text.
std::vector<std::string> SplitValues(const std::string& text) {
  std::vector<std::string> values;
  if (text.empty()) return values;
  std::size_t start = 0;
  // Empty values keep their place, so later ones keep their number: "A\\B" gives "A", "" and "B",
  // and "A\" gives "A" and "".
  for (;;) {
    const std::size_t slash = text.find('\\', start);
    values.push_back(text.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) return values;
    start = slash + 1;
  }
}

// The trimmed text read by the lenient number conversions ("12a" gives 12, "x" gives 0); false
// for an empty text or a conversion that throws.
bool TextToNumber(uint16_t code, const std::string& stored, double& answer) {
  const std::string text = Trim(stored);
  if (text.empty()) return false;
  try {
    if (code == vr::DS) {
      answer = static_cast<double>(ORN_utility::TanStr2Float(text).ToFloat());
      return true;
    }
    answer = static_cast<double>(ORN_utility::TanStr2Int(text).ToInt());
    return true;
  } catch (...) {
    return false;
  }
}

// The caller must make sure that sizeof(T) bytes exist from `at` on. Copying through raw avoids
// reading the string's buffer at an unsuitable alignment.
template <class T>
T LittleEndian(const std::string& bytes, std::size_t at) {
  unsigned char raw[sizeof(T)];
  for (std::size_t i = 0; i < sizeof(T); ++i) raw[i] = static_cast<unsigned char>(bytes[at + i]);
  if constexpr (std::endian::native == std::endian::big)
    for (std::size_t i = 0; i < sizeof(T) / 2; ++i) std::swap(raw[i], raw[sizeof(T) - 1 - i]);
  T value;
  std::memcpy(&value, raw, sizeof(T));
  return value;
}

// Value n of the bytes of a UN element read as the binary VR (little endian, as the record
// tree keeps them); false when the bytes hold no such value.
template <class T>
bool BytesToNumber(const std::string& bytes, uint32_t n, double& answer) {
  // The whole length must fit the type, not just value n: 6 bytes hold three US values (n 0 to 2),
  // but read as UL they are refused even for n 0. Empty bytes fail the second test.
  if (bytes.size() % sizeof(T) != 0 || uint64_t{n} >= bytes.size() / sizeof(T)) return false;
  answer = static_cast<double>(LittleEndian<T>(bytes, std::size_t{n} * sizeof(T)));
  return true;
}

// Here `code` is the VR the caller expects, as the element does not tell its own. A VR that is not
// numeric gives false.
bool UnknownToNumber(const iDDE& e, uint16_t code, uint32_t n, double& answer) {
  const std::string bytes = StoredBytes(e);
  switch (code) {
    case vr::FD: return BytesToNumber<double>(bytes, n, answer);
    case vr::FL: return BytesToNumber<float>(bytes, n, answer);
    case vr::SL: return BytesToNumber<int32_t>(bytes, n, answer);
    case vr::UL: return BytesToNumber<uint32_t>(bytes, n, answer);
    case vr::SS: return BytesToNumber<int16_t>(bytes, n, answer);
    case vr::US: return BytesToNumber<uint16_t>(bytes, n, answer);
    case vr::DS:
    case vr::IS: {
      const std::vector<std::string> values = SplitValues(Trim(bytes));
      return n < values.size() && TextToNumber(code, values[n], answer);
    }
    default: return false;
  }
}

template <class T>
bool BinaryValue(const iDDE& e, bool (ORN_dicom::TanValueInterface::*get)(T&, uint32_t) const, uint32_t n,
                 double& answer) {
  T value{};
  if (!(e.*get)(value, n)) return false;
  // A true from the getter is not enough: a non-blank error text on the element also refuses the
  // value, and answer stays untouched.
  const char* error = e.GetLastError();
  if (error != nullptr && !Trim(error).empty()) return false;
  answer = static_cast<double>(value);
  return true;
}

TanDicomAnsiToUnicode::TTextKind KindOf(uint16_t code) {
  if (code == vr::PN) return TanDicomAnsiToUnicode::TTextKind::PersonName;
  if (code == vr::LT || code == vr::ST || code == vr::UT) return TanDicomAnsiToUnicode::TTextKind::LongText;
  return TanDicomAnsiToUnicode::TTextKind::Text;
}

// In these VRs a backslash separates values. In LT, ST and UT it is ordinary text, so they must
// stay off this list.
bool IsMultiValuedText(uint16_t code) {
  switch (code) {
    case vr::AE: case vr::CS: case vr::DA: case vr::DS: case vr::DT: case vr::IS:
    case vr::LO: case vr::PN: case vr::SH: case vr::TM: case vr::UI:
      return true;
    default:
      return false;
  }
}

}  // namespace

iDDE* FindPrivateElement(TanDDESet<iDDE>& set, uint16_t group, uint16_t element, const wchar_t* creator,
                         const std::string& characterSet) {
  if (group % 2 == 0) return nullptr;
  // Without a creator the element is taken from the last block, FF.
  if (creator == nullptr || *creator == L'\0') return set.Find(MakeTag(group, uint16_t(0xFF00 | (element & 0xFF))));
  try {
    const std::wstring wanted(creator);
    const TanDicomAnsiToUnicode decoder;
    // The element (group, 00bb) names the creator that owns the elements bb00 to bbFF. If the
    // wanted creator stands in 0x0011, a request for element 0x01 reads 0x1101. The first block
    // with that creator decides, even when the element is absent from it.
    for (uint16_t block = 0x10; block <= 0xFF; ++block) {
      const iDDE* owner = set.Find(MakeTag(group, block));
      if (owner == nullptr) continue;
      const std::string text = Trim(StoredBytes(*owner));
      // The stored name is trimmed before decoding, the wanted one is compared as given. A
      // decoding that throws ends the whole search with null, later blocks included.
      if (decoder.Decode(characterSet, text.data(), static_cast<int64_t>(text.size())) != wanted) continue;
      return set.Find(MakeTag(group, static_cast<uint16_t>((block << 8) | (element & 0xFF))));
    }
  } catch (...) {
  }
  return nullptr;
}

iDDE* FindElement(TanDDESet<iDDE>& set, uint16_t group, uint16_t element, const wchar_t* creator,
                  const std::string& characterSet) {
  if (group % 2 != 0) return FindPrivateElement(set, group, element, creator, characterSet);
  return set.Find(MakeTag(group, element));
}

bool ConvertToNumber(iDDE& e, const char* vr, uint16_t valueNumber, double& answer) {
  // Refusing value number 0 here also keeps the subtraction below from wrapping to the largest
  // uint32_t.
  if (vr == nullptr || valueNumber < 1 || e.FValue == nullptr || !e.FValue->IsSuccess()) return false;
  const uint32_t n = valueNumber - 1u;
  // Only a failed DS or IS conversion answers false; any other exception of the value
  // accessors leaves the operation.
  if (e.VR() == vr::UN) return UnknownToNumber(e, ORN_dicom::VRCode(vr), n, answer);
  switch (e.VR()) {
    case vr::FD: return BinaryValue<double>(e, &ORN_dicom::TanValueInterface::GetDoubleAt, n, answer);
    case vr::FL: return BinaryValue<float>(e, &ORN_dicom::TanValueInterface::GetFloatAt, n, answer);
    case vr::SL: return BinaryValue<int32_t>(e, &ORN_dicom::TanValueInterface::GetLongAt, n, answer);
    case vr::UL: return BinaryValue<uint32_t>(e, &ORN_dicom::TanValueInterface::GetULongAt, n, answer);
    case vr::SS: return BinaryValue<int16_t>(e, &ORN_dicom::TanValueInterface::GetShortAt, n, answer);
    case vr::US: return BinaryValue<uint16_t>(e, &ORN_dicom::TanValueInterface::GetUShortAt, n, answer);
    case vr::DS:
    case vr::IS: {
      const std::vector<std::string> values = SplitValues(StoredBytes(e));
      return n < values.size() && TextToNumber(e.VR(), values[n], answer);
    }
    default: return false;
  }
}

bool ConvertToText(iDDE& e, const char* vr, uint16_t valueNumber, std::wstring& answer,
                   const std::string& characterSet) {
  if (vr == nullptr || valueNumber < 1 || e.FValue == nullptr || !e.FValue->IsSuccess()) return false;
  uint16_t code = e.VR();
  std::string stored = StoredBytes(e);
  // An element of unknown VR is read as the caller's VR from its bytes, trimmed.
  if (code == vr::UN) {
    // From here on the caller's VR replaces UN, so it decides both the splitting and the kind of
    // decoding.
    code = ORN_dicom::VRCode(vr);
    stored = Trim(stored);
  }
  std::string text;
  if (IsMultiValuedText(code)) {
    const std::vector<std::string> values = SplitValues(stored);
    if (valueNumber > values.size()) return false;
    text = values[valueNumber - 1u];
  } else if (code == vr::AS) {
    if (valueNumber > SplitValues(stored).size()) return false;
    text = stored;
  } else if (code == vr::LT || code == vr::ST || code == vr::UT) {
    // Long text is one value whatever number is asked for, and an empty one still answers true,
    // whereas an empty multi-valued text has no value 1 and answers false.
    text = stored;
  } else {
    return false;
  }
  // The value as stored, its padding included ("AXIAL " stays so).
  answer = TanDicomAnsiToUnicode().Decode(characterSet, text.data(), static_cast<int64_t>(text.size()),
                                          KindOf(code));
  return true;
}

TanDDESet<iDDE>* SequenceOf(iDDE* e) {
  return e != nullptr ? e->ValueAs<ORN_dicom::TanDDESequenceValue>() : nullptr;
}

namespace {

template <class A, class Convert>
bool FindInItems(iDDE& sequence, uint16_t group, uint16_t element, const wchar_t* creator,
                 const std::string& characterSet, Convert convert) {
  TanDDESet<iDDE>* items = SequenceOf(&sequence);
  if (items == nullptr) return false;
  const ORN_dicom::TanItems view(*items);
  for (uint32_t i = 0; i < view.Count(); ++i) {
    ORN_dicom::TanDDEItemValue* item = view.Item(i);
    if (item == nullptr) continue;
    iDDE* e = FindElement(*item, group, element, creator, characterSet);
    // An element that is found but does not convert does not end the search; the next item gets
    // its turn.
    if (e != nullptr && convert(*e)) return true;
  }
  return false;
}

}  // namespace

// The value number counts within the element, not over the items: asking for number 2 of a DS
// element holding "5" in the first item and "7\8" in the second gives 8.
bool FindInItemsNumeric(iDDE& sequence, uint16_t group, uint16_t element, const wchar_t* creator, const char* vr,
                        uint16_t valueNumber, double& answer, const std::string& characterSet) {
  return FindInItems<double>(sequence, group, element, creator, characterSet,
                             [&](iDDE& e) { return ConvertToNumber(e, vr, valueNumber, answer); });
}

// The character set serves twice here, for the private creator's name and for the value itself;
// the numeric search needs it only for the creator.
bool FindInItemsText(iDDE& sequence, uint16_t group, uint16_t element, const wchar_t* creator, const char* vr,
                     uint16_t valueNumber, std::wstring& answer, const std::string& characterSet) {
  return FindInItems<std::wstring>(sequence, group, element, creator, characterSet, [&](iDDE& e) {
    return ConvertToText(e, vr, valueNumber, answer, characterSet);
  });
}

}  // namespace ORN_hp::element_answers
