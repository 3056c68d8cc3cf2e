/*
 * Supplies what the element factories share: bounds on reading, attribute lookups, filling from
 * variable arguments and small byte helpers. MakeDDEFromRange sets the memory end for one call and
 * Remaining measures against it, while StreamHolds does the same job for streams. Lookups depend
 * on FCurrentSet: when it is set they search that set, otherwise they go through the callbacks to
 * the source or target data set. PixelAttributesOf does more than read, since it also exchanges
 * the stored planar configuration.
 */
#include "dicom/io/factory/TanDDEFactoryBasis.h"

#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "components/tagbook/TagNames.h"
#include "dicom/elements/element/iDDE.h"
#include "dicom/elements/factory/MakeElement.h"
#include "dicom/elements/header/VRCodes.h"
#include "dicom/elements/values/TanCharArray.h"
#include "platform/vcl/SysUtils.h"

namespace ORN_dicom {

namespace {

// A signed decimal integer: an optional sign, then decimal digits only, in the 32-bit range;
// anything else raises the conversion error.
int32_t DecimalInteger(const std::string& text) {
  // Skips one sign. An empty text or a lone sign leaves no digit to read and so ends in the error
  // below.
  size_t i = text.empty() || (text[0] != '-' && text[0] != '+') ? 0 : 1;
  int64_t magnitude = 0;
  bool digits = i < text.size();
  for (; i < text.size() && digits; ++i) {
    digits = text[i] >= '0' && text[i] <= '9';
    magnitude = magnitude * 10 + (text[i] - '0');
    // The limit is one above INT32_MAX so that "-2147483648" passes; the same digits without the
    // minus are caught by the INT32_MAX test below. Stopping at the first excess also keeps the
    // 64-bit sum from overflowing.
    if (magnitude > 0x80000000LL) digits = false;
  }
  const int64_t value = !text.empty() && text[0] == '-' ? -magnitude : magnitude;
  if (!digits || value > INT32_MAX) throw EConvertError("'" + text + "' is not a valid integer value");
  return static_cast<int32_t>(value);
}

}  // namespace

// An exception while the element is made (the dictionary not loaded, a pool out of memory)
// counts as no element: passed on, it ended the program in readers that do not catch.
iDDE* TanDDEFactoryBasis::MakeDDEFromRange(const void* start, const void* end) {
  // The enclosing end is kept and put back even after an exception, so a range read started inside
  // another one does not change the outer bound.
  const unsigned char* saved = FMemoryEnd;
  FMemoryEnd = static_cast<const unsigned char*>(end);
  iDDE* e = nullptr;
  try {
    e = MakeDDEFromMemory(start);
  } catch (...) {
    e = nullptr;
  }
  FMemoryEnd = saved;
  return e;
}

uint64_t TanDDEFactoryBasis::Remaining(const void* p) const {
  // The largest value stands for no limit, so callers compare sizes without a special case.
  if (FMemoryEnd == nullptr) return std::numeric_limits<uint64_t>::max();
  const auto* q = static_cast<const unsigned char*>(p);
  // Compared before subtracting: a pointer past the end would give a negative difference, which
  // turns into a huge unsigned count.
  return q >= FMemoryEnd ? 0 : static_cast<uint64_t>(FMemoryEnd - q);
}

bool TanDDEFactoryBasis::StreamHolds(std::istream& in, uint64_t n) {
  // Small values cost no position query: a short read fails them anyway, and their room is
  // small. Large ones are checked against the end before their room is taken.
  if (n <= 0x10000) return true;
  std::streamoff end = FStreamEnd;
  const std::streamoff at = in.tellg();
  // A position that cannot be told proves nothing, so the answer is true and the read itself must
  // show the shortage.
  if (at < 0) return true;
  if (end < 0) {
    in.seekg(0, std::ios::end);
    end = in.tellg();
    in.seekg(at);
    if (end < 0) return true;
  }
  // With the end at 100000 and the position at 30000, a value of 70000 bytes fits and one of 70001
  // is refused.
  return end >= at && static_cast<uint64_t>(end - at) >= n;
}

bool TanDDEFactoryBasis::IsUndefinedLength(const iDDE* e) { return e != nullptr && e->Length() == kUndefinedLength; }

iDDE* TanDDEFactoryBasis::FindAttribute(uint32_t tag) {
  // A current set is final: a tag missing there gives null and is not looked up in the source.
  if (FCurrentSet != nullptr) return FCurrentSet->Find(tag);
  if (!FFindDDE) return nullptr;
  iDDE* found = nullptr;
  return FFindDDE(tag, &found, 0);
}

uint16_t TanDDEFactoryBasis::GetSamplesPerPixel() {
  iDDE* e = FindAttribute(tag::SamplesPerPixel);
  return e != nullptr ? e->GetUShort() : 0;
}

uint16_t TanDDEFactoryBasis::GetPixelRepresentation() {
  iDDE* e = FindAttribute(tag::PixelRepresentation);
  return e != nullptr ? e->GetUShort() : 0;
}

namespace {
// Cuts spaces, NULs and other control characters at both ends, so a padded "01 " compares equal to
// "01". The unsigned cast keeps bytes above 127 from counting as negative and being cut.
std::string Trimmed(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
  return s.substr(b, e - b);
}

// The same 16 bits mean different numbers: 0xF830 is -2000 signed but 63536 unsigned. The value
// starts at 0, which stands if the accessor writes nothing.
int32_t PaddingNumber(iDDE* e, bool isSigned) {
  if (isSigned) {
    int16_t v = 0;
    e->GetShortAt(v, 0);
    return v;
  }
  uint16_t v = 0;
  e->GetUShortAt(v, 0);
  return v;
}
}  // namespace

bool TanDDEFactoryBasis::IsLossyCompressed() {
  iDDE* e = FCurrentSet != nullptr ? FCurrentSet->Find(tag::LossyImageCompression) : nullptr;
  // Unlike FindAttribute, a miss in the current set goes on to the source data set.
  if (e == nullptr && FFindDDE) {
    iDDE* found = nullptr;
    e = FFindDDE(tag::LossyImageCompression, &found, 0);
  }
  // When present, the attribute decides alone: "00" gives false even if the source kind is
  // LossyJpeg.
  if (e != nullptr) return Trimmed(e->GetString()) == "01";
  TransferSyntaxKind kind = TransferSyntaxKind::Unsupported;
  if (FGetSourceKind) FGetSourceKind(kind);
  return kind == TransferSyntaxKind::LossyJpeg;
}

bool TanDDEFactoryBasis::GetPixelPaddingRange(int32_t& value, int32_t& limit) {
  iDDE* padding = FindAttribute(tag::PixelPaddingValue);
  if (padding == nullptr || padding->GetCount() == 0) return false;
  const bool isSigned = GetPixelRepresentation() != 0;
  // Both ends start at the padding value, so without a range limit the range is that single
  // number.
  value = limit = PaddingNumber(padding, isSigned);
  iDDE* range = FindAttribute(tag::PixelPaddingRangeLimit);
  if (range != nullptr && range->GetCount() > 0) limit = PaddingNumber(range, isSigned);
  return true;
}

void TanDDEFactoryBasis::GetPixelAttributes(int32_t& columns, int32_t& rows, int32_t& highBit, int32_t& bitsStored,
                                            int32_t& bitsAllocated, std::string& photometric, int32_t& planar,
                                            int32_t& frames) {
  if (FCurrentSet == nullptr) {
    // The callback takes highBit after bitsAllocated, this method before bitsStored. All are
    // int32_t references, so a mix-up would compile without complaint.
    if (FGetTargetPixelAttributes)
      FGetTargetPixelAttributes(columns, rows, bitsStored, bitsAllocated, highBit, photometric, planar, frames);
    return;
  }
  PixelAttributesOf(*FCurrentSet, columns, rows, highBit, bitsStored, bitsAllocated, photometric, planar, frames);
}

void TanDDEFactoryBasis::PixelAttributesOf(TanDDESet<iDDE>& set, int32_t& columns, int32_t& rows, int32_t& highBit,
                                           int32_t& bitsStored, int32_t& bitsAllocated, std::string& photometric,
                                           int32_t& planar, int32_t& frames) {
  // The lookups below follow ascending tag order, from Photometric Interpretation to High Bit,
  // because the cursor moves only forward; a new attribute must be added at its place in that
  // order.
  set.FCursor = 0;
  if (photometric.empty()) {
    if (iDDE* e = set.FindFromCursor(tag::PhotometricInterpretation)) photometric = Trimmed(e->GetString());
  }
  if (planar >= 0) {
    const auto given = static_cast<uint16_t>(planar);
    if (iDDE* e = set.FindFromCursor(tag::PlanarConfiguration)) {
      // An exchange: if the caller gives 0 and the set holds 1, planar comes back as 1 and the set
      // then holds 0.
      planar = e->GetUShort();
      e->SetUShort(given);
    } else {
      // A missing attribute counts as 0, and a new one is stored only for RGB.
      planar = 0;
      if (photometric == "RGB") {
        iDDE* made = MakeElement<tag::PlanarConfiguration>(*this, given);
        if (made != nullptr && !set.Insert(made)) delete made;
      }
    }
  }
  if (frames >= 0) {
    iDDE* e = set.FindFromCursor(tag::NumberOfFrames);
    // No attribute means one frame, but one that is present and blank raises the conversion error.
    frames = e != nullptr ? DecimalInteger(Trimmed(e->GetString())) : 1;
  }
  const std::pair<uint32_t, int32_t*> numbers[] = {{tag::Rows, &rows}, {tag::Columns, &columns},
                                                   {tag::BitsAllocated, &bitsAllocated}, {tag::BitsStored, &bitsStored},
                                                   {tag::HighBit, &highBit}};
  for (const auto& [tag, out] : numbers) {
    if (*out < 0) continue;
    // An attribute missing from the set leaves the caller's number as it was, so the caller's
    // starting value serves as the default.
    if (iDDE* e = set.FindFromCursor(tag)) *out = e->GetUShort();
  }
}

template <class T>
iDDE* TanDDEFactoryBasis::TInitDDE<T>::AddValues(uint16_t vrCode, int32_t count, va_list& args) {
  // With no values to add, the argument cursor is not touched and the element is given back empty.
  if (count <= 0 || FDDE == nullptr) return FDDE;
  if constexpr (std::is_same_v<T, const char*>) {
    // The texts given for PN are the component groups of one value, added with '='.
    if (vrCode == vr::PN) {
      if (auto* text = FDDE->ValueAs<TanCharArray>()) text->FDelimiter = '=';
    }
  }
  for (int32_t i = 0; i < count; ++i) {
    if constexpr (std::is_same_v<T, const char*>) {
      const char* s = va_arg(args, const char*);
      FDDE->AddString(s != nullptr ? s : "");
    } else if constexpr (std::is_same_v<T, float>) {
      // A float passed through variable arguments arrives as a double, and 16-bit integers arrive
      // as int. Each must be fetched in its promoted type and then narrowed, or the cursor goes
      // wrong.
      FDDE->AddFloat(static_cast<float>(va_arg(args, double)));
    } else if constexpr (std::is_same_v<T, double>) {
      FDDE->AddDouble(va_arg(args, double));
    } else if constexpr (std::is_same_v<T, uint16_t>) {
      FDDE->AddUShort(static_cast<uint16_t>(va_arg(args, int)));
    } else if constexpr (std::is_same_v<T, int16_t>) {
      FDDE->AddShort(static_cast<int16_t>(va_arg(args, int)));
    } else if constexpr (std::is_same_v<T, uint32_t>) {
      FDDE->AddULong(static_cast<uint32_t>(va_arg(args, int)));
    } else {
      FDDE->AddLong(static_cast<int32_t>(va_arg(args, int)));
    }
  }
  return FDDE;
}

// AddValues is defined only in this source file, so a value type used elsewhere must be listed
// here or the program does not link.
template struct TanDDEFactoryBasis::TInitDDE<uint16_t>;
template struct TanDDEFactoryBasis::TInitDDE<int16_t>;
template struct TanDDEFactoryBasis::TInitDDE<uint32_t>;
template struct TanDDEFactoryBasis::TInitDDE<int32_t>;
template struct TanDDEFactoryBasis::TInitDDE<float>;
template struct TanDDEFactoryBasis::TInitDDE<double>;
template struct TanDDEFactoryBasis::TInitDDE<const char*>;

void StepBack(std::istream& in, std::streamoff n) {
  // Within the stream's buffer a step back costs nothing; across it, a seek.
  std::streambuf* buf = in.rdbuf();
  std::streamoff done = 0;
  if (!in.fail() && buf != nullptr) {
    while (done < n && buf->sungetc() != std::char_traits<char>::eof()) ++done;
  }
  // Seeks only over what the buffer could not give back: for 4 bytes with 1 still in the buffer,
  // it moves by -3.
  if (done < n) in.seekg(-(n - done), std::ios::cur);
}

uint32_t PeekStreamTag(std::istream& in, bool bigEndian) {
  unsigned char b[4] = {0, 0, 0, 0};
  in.read(reinterpret_cast<char*>(b), 4);
  const std::streamsize got = in.gcount();
  // A partial tag is cleared so that it cannot be taken for a real one.
  if (got != 4) std::memset(b, 0, 4);
  // After a short read the stream stays failed and is not moved; the reading loops test for that
  // right after peeking.
  if (in.good()) StepBack(in, 4);
  uint16_t g, e;
  if (bigEndian) {
    g = static_cast<uint16_t>(b[0] << 8 | b[1]);
    e = static_cast<uint16_t>(b[2] << 8 | b[3]);
  } else {
    // Little endian bytes 28 00 10 00 give group 0x0028 and element 0x0010, returned as
    // 0x00280010.
    g = static_cast<uint16_t>(b[1] << 8 | b[0]);
    e = static_cast<uint16_t>(b[3] << 8 | b[2]);
  }
  return uint32_t{g} << 16 | e;
}

unsigned char* CopyCString(unsigned char* position, const char* text) {
  std::memcpy(position, text, std::strlen(text) + 1);
  return position;
}

uint32_t CStringSize(const char*& text) { return static_cast<uint32_t>(std::strlen(text) + 1); }
uint32_t TitleSize(const char*& title) { return CStringSize(title); }

// The writer knows no capacity: the caller must have room for the text and its NUL, as counted by
// CStringSize. Returning the writer lets calls be chained.
TanByteWriter& WriteCString(TanByteWriter& writer, const char* text) {
  const uint32_t n = static_cast<uint32_t>(std::strlen(text) + 1);
  std::memcpy(writer.FStart + writer.FWritten, text, n);
  writer.FWritten += n;
  return writer;
}

std::string ReadCString(TanByteReader& reader) {
  const void* nul = std::memchr(reader.FCursor, 0, reader.FRemaining);
  const uint32_t n = nul != nullptr ? static_cast<uint32_t>(static_cast<const unsigned char*>(nul) - reader.FCursor)
                                    : reader.FRemaining;
  std::string text(reinterpret_cast<const char*>(reader.FCursor), n);
  // The NUL is stepped over but not returned: with the 5 bytes A, B, NUL, C, D left, the text is
  // "AB" and 2 bytes remain.
  const uint32_t step = nul != nullptr ? n + 1 : n;
  reader.FCursor += step;
  reader.FRemaining -= step;
  return text;
}

}  // namespace ORN_dicom
