/*
 * Reads, builds and converts data elements with explicit VR headers, in the byte order given by
 * the template parameter. When reading, the tag first singles out items, delimiters and pixel
 * data, and the VR then picks the element class for the rest. Memory reading depends on the bounds
 * behind Remaining, while stream reading peeks at a header and leaves it for the element's
 * constructor to consume. Undefined-length values of long-form VRs other than SQ go through
 * FImplicit, which must first take over this factory's bounds. Refused input generally comes back
 * as null.
 */
#include "dicom/io/explicit/TanExplicitDDEFactory.h"

#include <algorithm>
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

// The element classes of one byte order.
template <template <class> class E>
struct Classes;

// Items and delimiters use the implicit classes even here, because their headers carry no VR in
// any transfer syntax: a four-byte tag is followed directly by a four-byte length.
template <>
struct Classes<TanLEV> {
  using Text = dde::ShortText;
  using Chars = dde::ShortChars;
  using Words = dde::ShortWords;
  using FD = dde::ShortFD;
  using FL = dde::ShortFL;
  using SL = dde::ShortSL;
  using UL = dde::ShortUL;
  using SS = dde::ShortSS;
  using US = dde::ShortUS;
  using LongBytes = dde::LongBytes;
  using LongWords = dde::LongWords;
  using LongLongs = dde::LongLongs;
  using LongChars = dde::LongChars;
  using Sequence = dde::LongSequence;
  using Item = dde::ImplicitItem;
  using Delimiter = dde::ImplicitDelimiter;
};

// The alias names must match those of the little endian set, since the factory's code is written
// once against Classes<E> and instantiated for both. An alias used there but present in only one
// set breaks the build.
template <>
struct Classes<TanBEV> {
  using Text = dde::ShortTextBE;
  using Chars = dde::ShortCharsBE;
  using Words = dde::ShortWordsBE;
  using FD = dde::ShortFDBE;
  using FL = dde::ShortFLBE;
  using SL = dde::ShortSLBE;
  using UL = dde::ShortULBE;
  using SS = dde::ShortSSBE;
  using US = dde::ShortUSBE;
  using LongBytes = dde::LongBytesBE;
  using LongWords = dde::LongWordsBE;
  using LongLongs = dde::LongLongsBE;
  using LongChars = dde::LongCharsBE;
  using Sequence = dde::LongSequenceBE;
  using Item = dde::ImplicitItemBE;
  using Delimiter = dde::ImplicitDelimiterBE;
};

// A long header is tag (4), VR (2), reserved (2) and a 32-bit length at offset 8; a short one has
// a 16-bit length at offset 6. The caller must have 12 or 8 readable bytes. A short header ending
// in 02 00 gives 2 in little endian, and the same length is stored as 00 02 in big endian.
template <template <class> class E>
uint32_t LengthOf(const unsigned char* header, bool longForm) {
  return longForm ? E<uint32_t>::Decode(header + 8) : E<uint16_t>::Decode(header + 6);
}

// Peeks n header bytes and steps back over them.
bool PeekBytes(std::istream& in, unsigned char* h, std::streamsize n) {
  // Cleared first so that a short read leaves defined bytes in h.
  std::memset(h, 0, static_cast<std::size_t>(n));
  in.read(reinterpret_cast<char*>(h), n);
  // A short read sets the stream's fail and end bits and the position is not restored, so false
  // here also means that the stream cannot simply be read on.
  if (in.gcount() != n) return false;
  StepBack(in, n);
  return !in.fail();
}

// Takes ownership of e: an invalid element is deleted here, so the caller gets either a usable
// element or null and has nothing to free on failure.
template <class C>
iDDE* ValidOrNull(C* e) {
  if (e != nullptr && !e->IsValid()) {
    delete e;
    return nullptr;
  }
  return e;
}

}  // namespace

// Makes an element from a record in memory by its VR. The element constructors receive only the
// pointer and no size, so all bounds have to be checked here before one of them runs.
template <template <class> class E>
iDDE* TanExplicitDDEFactory<E>::FromRecord(uint16_t code, const unsigned char* p) {
  using K = Classes<E>;
  const bool longForm = HasLongExplicitHeader(code);
  const uint32_t headerSize = longForm ? 12 : 8;
  if (Remaining(p) < headerSize) return nullptr;
  const uint32_t length = LengthOf<E>(p, longForm);
  // SQ leaves before the length check, because its length may be undefined and is then no byte
  // count to compare with what remains. The same holds for the undefined-length case below.
  if (code == vr::SQ) return MakeSequenceFromHeader(p);
  if (longForm && length == kUndefinedLength) return ImplicitSequenceFromRecord(p);
  // The header size is subtracted from what remains instead of being added to length: in 32 bits a
  // length of 0xFFFFFFF8 plus 12 would wrap to 4 and pass. The earlier header check keeps the
  // subtraction from going below zero.
  if (Remaining(p) - headerSize < length) return nullptr;
  switch (code) {
    case vr::AE: case vr::CS: case vr::DA: case vr::DS: case vr::DT: case vr::IS: case vr::LO:
    case vr::PN: case vr::SH: case vr::TM: case vr::UI:
      return new typename K::Text(p);
    case vr::AS: case vr::LT: case vr::ST: return new typename K::Chars(p);
    case vr::AT: return new typename K::Words(p);
    case vr::FD: return new typename K::FD(p);
    case vr::FL: return new typename K::FL(p);
    case vr::SL: return new typename K::SL(p);
    case vr::UL: return new typename K::UL(p);
    case vr::SS: return new typename K::SS(p);
    case vr::US: return new typename K::US(p);
    // OD, OL, OV, SV, UV (and UC, UR), kept against lost data: current writers use them;
    // refusing them failed the reading and conversion of real files, and a file the program
    // rewrites (the open-folder save, a converted copy) lost them.
    case vr::OB: case vr::UN: case vr::OD: case vr::OL: case vr::OV: case vr::SV: case vr::UV:
      return new typename K::LongBytes(p);
    case vr::OW: return new typename K::LongWords(p);
    case vr::OF: return new typename K::LongLongs(p);
    case vr::UT: case vr::UC: case vr::UR: return new typename K::LongChars(p);
    default: return nullptr;
  }
}

// Stream counterpart of FromRecord with the same choice of classes; a VR added to one switch
// belongs in the other as well, or an element would be read from memory and refused from a stream.
template <template <class> class E>
iDDE* TanExplicitDDEFactory<E>::FromStream(uint16_t code, std::istream& in) {
  using K = Classes<E>;
  const bool longForm = HasLongExplicitHeader(code);
  unsigned char h[12];
  // The header is only peeked at, because the constructor chosen below reads the element from its
  // first byte again.
  if (!PeekBytes(in, h, longForm ? 12 : 8)) return nullptr;
  const uint32_t length = LengthOf<E>(h, longForm);
  if (code == vr::SQ) return ReadSequence(in);
  if (longForm && length == kUndefinedLength) return ImplicitSequenceFromStream(in);
  // The sum is made in 64 bits so that a length close to 4 GiB cannot wrap. The stream must hold
  // header and value before an element is constructed.
  if (!StreamHolds(in, uint64_t{length} + (longForm ? 12 : 8))) return nullptr;
  switch (code) {
    case vr::AE: case vr::CS: case vr::DA: case vr::DS: case vr::DT: case vr::IS: case vr::LO:
    case vr::PN: case vr::SH: case vr::TM: case vr::UI:
      return new typename K::Text(in);
    case vr::AS: case vr::LT: case vr::ST: return new typename K::Chars(in);
    case vr::AT: return new typename K::Words(in);
    case vr::FD: return new typename K::FD(in);
    case vr::FL: return new typename K::FL(in);
    case vr::SL: return new typename K::SL(in);
    case vr::UL: return new typename K::UL(in);
    case vr::SS: return new typename K::SS(in);
    case vr::US: return new typename K::US(in);
    // OD, OL, OV, SV, UV (and UC, UR), kept against lost data: current writers use them;
    // refusing them failed the reading and conversion of real files, and a file the program
    // rewrites (the open-folder save, a converted copy) lost them.
    case vr::OB: case vr::UN: case vr::OD: case vr::OL: case vr::OV: case vr::SV: case vr::UV:
      return new typename K::LongBytes(in);
    case vr::OW: return new typename K::LongWords(in);
    case vr::OF: return new typename K::LongLongs(in);
    case vr::UT: case vr::UC: case vr::UR: return new typename K::LongChars(in);
    default: return nullptr;
  }
}

template <template <class> class E>
iDDE* TanExplicitDDEFactory<E>::MakeDDEFromMemory(const void* element) {
  try {
    const auto* p = static_cast<const unsigned char*>(element);
    // Eight bytes is the smallest header there is, that of an item, a delimiter or a short-form
    // element. Longer headers are checked again by the makers.
    if (Remaining(p) < 8) return nullptr;
    const uint32_t tag = TagAt(p, kBigEndian);
    iDDE* e = nullptr;
    // Items and delimiters are recognised by tag before the VR is looked at, since in their
    // headers the bytes at offset 4 belong to the length.
    if (tag == tag::Item) e = MakeItemFromHeader(p);
    else if (tag == tag::ItemDelimitationItem || tag == tag::SequenceDelimitationItem)
      e = MakeDelimitationDDEFromHeader(p);
    else if (tag == tag::PixelData) e = MakePixelDataFromHeader(p);
    // The VR is two characters and not a number, so it is decoded little endian in both byte
    // orders. The text OB, bytes 4F 42, gives 0x424F whatever E is.
    const uint16_t code = TanLEV<uint16_t>::Decode(p + 4);
    // Pixel data of undefined length that its maker refused is not made again by its VR: its
    // fragments would be read as items of data elements, a data set made of image bytes.
    if (e == nullptr && tag == tag::PixelData && HasLongExplicitHeader(code) && Remaining(p) >= 12 &&
        LengthOf<E>(p, true) == kUndefinedLength)
      return nullptr;
    // Pixel data refused by its own maker can still be made by its VR when its length is defined:
    // with VR UN, for example, it becomes a LongBytes element.
    if (e == nullptr) e = FromRecord(code, p);
    return e;
  } catch (...) {
    return nullptr;
  }
}

template <template <class> class E>
iDDE* TanExplicitDDEFactory<E>::MakeDDEFromStream(std::istream& in) {
  if (!in.good()) return nullptr;
  try {
    unsigned char h[6];
    // The tag is peeked at too, so whichever reader is chosen below finds the stream at the start
    // of the element.
    const uint32_t tag = PeekStreamTag(in, kBigEndian);
    if (in.fail()) return nullptr;
    if (tag == tag::Item) return ReadItem(in);
    if (tag == tag::ItemDelimitationItem || tag == tag::SequenceDelimitationItem) return ReadDelimitationDDE(in);
    // The answer is final: pixel data whose VR is neither OB nor OW gives null and is not tried
    // again by its VR.
    if (tag == tag::PixelData) return ReadPixelData(in);
    // Six bytes cover tag and VR, which is enough for FromStream to know the header size and peek
    // at the rest. Asking for 12 at once would fail on an empty US element at the end of a stream,
    // which has only 8.
    if (!PeekBytes(in, h, 6)) return nullptr;
    return FromStream(TanLEV<uint16_t>::Decode(h + 4), in);
  } catch (...) {
    return nullptr;
  }
}

template <template <class> class E>
iDDE* TanExplicitDDEFactory<E>::MakeItemFromHeader(const void* bytes) {
  return ItemFromMemory<typename Classes<E>::Item>(*this, static_cast<const unsigned char*>(bytes), kBigEndian);
}

template <template <class> class E>
iDDE* TanExplicitDDEFactory<E>::MakeSequenceFromHeader(const void* bytes) {
  // The 12 is the size of an explicit SQ header, after which the items begin.
  return SequenceFromMemory<typename Classes<E>::Sequence>(*this, static_cast<const unsigned char*>(bytes), 12,
                                                           kBigEndian);
}

template <template <class> class E>
iDDE* TanExplicitDDEFactory<E>::MakeDelimitationDDEFromHeader(const void* bytes) {
  if (Remaining(bytes) < 8) return nullptr;
  return new typename Classes<E>::Delimiter(bytes);
}

// An undefined-length value of a long-form VR other than SQ: a sequence of items in implicit
// VR little endian, kept with the VR it was read with. The standard requires this of UN; for
// OB, OW and UT an undefined length can only be followed by items too, and reading the value as
// empty left those items to be read as elements of the set, corrupting the rest of the file.
template <template <class> class E>
iDDE* TanExplicitDDEFactory<E>::ImplicitSequenceFromRecord(const unsigned char* p) {
  // The guard stays alive for the whole call, so this level counts while nested items are read.
  // Too deep a nesting is refused before anything is allocated.
  DepthGuard depth(*this);
  if (!depth.Ok() || Remaining(p) < 12) return nullptr;
  auto* sq = new typename Classes<E>::Sequence(p);
  if (sq == nullptr) return nullptr;
  // FImplicit is a factory with bounds of its own. It is given the current ones on each call,
  // before the first item is read, because its makers work on the same memory.
  FImplicit.InheritBounds(*this);
  // Reading starts behind the 12-byte header and may use only what remains after it.
  const bool ok = ReadSetFromMemory(*sq->GetSequence(), p + 12, sq->Length(), tag::SequenceDelimitationItem, false,
                                    Remaining(p) - 12, [this](uint32_t tag, const unsigned char* at) -> iDDE* {
                                      // Only items and the sequence delimiter may stand directly
                                      // in the sequence; another tag yields null. The elements
                                      // inside each item are then read by FImplicit, without VRs.
                                      if (tag == tag::Item) return FImplicit.MakeItemFromHeader(at);
                                      if (tag == tag::SequenceDelimitationItem)
                                        return FImplicit.MakeDelimitationDDEFromHeader(at);
                                      return nullptr;
                                    });
  return KeptIfRead(sq, ok);
}

template <template <class> class E>
iDDE* TanExplicitDDEFactory<E>::ImplicitSequenceFromStream(std::istream& in) {
  DepthGuard depth(*this);
  if (!NestingAllowed(depth)) return nullptr;
  auto* sq = new typename Classes<E>::Sequence(in);
  if (sq == nullptr) return nullptr;
  // The constructor has taken the header from the stream. It is checked before sq->Length() is
  // used to steer the reading.
  if (!sq->IsHeaderValid()) {
    delete sq;
    return nullptr;
  }
  FImplicit.InheritBounds(*this);
  const bool ok = ReadSequenceFromStream(FLastMessage, *sq->GetSequence(), in, sq->Length(), false, sq->TagText(),
                                         [this](uint32_t tag, std::istream& s) -> iDDE* {
                                           iDDE* e = nullptr;
                                           if (tag == tag::Item) e = FImplicit.ReadItem(s);
                                           else if (tag == tag::SequenceDelimitationItem)
                                             e = FImplicit.ReadDelimitationDDE(s);
                                           // Callers ask this factory for the message, so the
                                           // reason noted by FImplicit is copied over. It is
                                           // copied only after a failure and only if there is one,
                                           // which keeps an earlier message from being replaced by
                                           // null.
                                           if (e == nullptr && FImplicit.GetLastMessage() != nullptr)
                                             FLastMessage = FImplicit.FLastMessage;
                                           return e;
                                         });
  return KeptIfRead(sq, ok);
}

template <template <class> class E>
iDDE* TanExplicitDDEFactory<E>::ReadItem(std::istream& in) {
  return ItemFromStream<typename Classes<E>::Item>(*this, in, kBigEndian);
}

template <template <class> class E>
iDDE* TanExplicitDDEFactory<E>::ReadSequence(std::istream& in) {
  return SequenceFromStream<typename Classes<E>::Sequence>(*this, in, kBigEndian);
}

template <template <class> class E>
iDDE* TanExplicitDDEFactory<E>::ReadDelimitationDDE(std::istream& in) {
  if (!in.good()) return nullptr;
  try {
    // A stream constructor returns an object even when the read went wrong, so validity is tested
    // afterwards and a bad delimiter becomes null.
    return ValidOrNull(new typename Classes<E>::Delimiter(in));
  } catch (...) {
    return nullptr;
  }
}

// ---- pixel data ----

template <template <class> class E>
iDDE* TanExplicitDDEFactory<E>::MakePixelDataFromHeader(const void* bytes) {
  // Pixel data takes one of two forms: an undefined length means encapsulated fragments, a defined
  // one a single native value. OB and OW both have the long header, hence the demand for 12 bytes
  // before VR and length are read.
  const auto* p = static_cast<const unsigned char*>(bytes);
  if (Remaining(p) < 12) return nullptr;
  const uint16_t code = TanLEV<uint16_t>::Decode(p + 4);
  if (code != vr::OB && code != vr::OW) return nullptr;
  const uint32_t length = LengthOf<E>(p, true);
  if (length == kUndefinedLength) return EncapsulatedFromRecord(p);
  // Native pixels must lie wholly within the bounds, since the constructors below get no size.
  if (Remaining(p) - 12 < length) return nullptr;
  if (code == vr::OB) return new typename Classes<E>::LongBytes(p);
  return new typename Classes<E>::LongWords(p);
}

template <template <class> class E>
iDDE* TanExplicitDDEFactory<E>::ReadPixelData(std::istream& in) {
  if (!in.good()) return nullptr;
  try {
    unsigned char h[12];
    if (!PeekBytes(in, h, 12)) return nullptr;
    const uint16_t code = TanLEV<uint16_t>::Decode(h + 4);
    // Nothing has been consumed at this point, as PeekBytes stepped back, so after this refusal
    // the stream still stands at the element.
    if (code != vr::OB && code != vr::OW) return nullptr;
    const uint32_t length = LengthOf<E>(h, true);
    if (length == kUndefinedLength) return EncapsulatedFromStream(in);
    if (!StreamHolds(in, uint64_t{length} + 12)) return nullptr;
    if (code == vr::OB) return ValidOrNull(new typename Classes<E>::LongBytes(in));
    return ValidOrNull(new typename Classes<E>::LongWords(in));
  } catch (...) {
    return nullptr;
  }
}

// Encapsulated pixel data: the offset-table item, the fragment items and the sequence
// delimiter, as read. Big endian has no encapsulated form.
template <template <class> class E>
iDDE* TanExplicitDDEFactory<E>::EncapsulatedFromRecord(const unsigned char* p) {
  if constexpr (kBigEndian) {
    return nullptr;
  } else {
    auto* e = new dde::LongPixelData(p);
    if (e == nullptr) return nullptr;
    TanDDESet<iDDE>& set = *e->GetEncapsulatedPixelData();
    // The value has no length of its own, so reading runs up to the sequence delimiter, limited by
    // the bytes remaining after the 12-byte header.
    const bool ok = ReadSetFromMemory(set, p + 12, kUndefinedLength, tag::SequenceDelimitationItem, false,
                                      Remaining(p) - 12, [this, &set](uint32_t tag, const unsigned char* at) -> iDDE* {
                                        if (tag == tag::SequenceDelimitationItem)
                                          return MakeDelimitationDDEFromHeader(at);
                                        if (tag != tag::Item) return nullptr;
                                        const uint32_t n = TanLEV<uint32_t>::Decode(at + 4);
                                        // A fragment needs a defined length that fits behind its
                                        // 8-byte item header. With 20 bytes remaining, a length of
                                        // 12 is accepted and 14 is refused.
                                        if (n == kUndefinedLength || Remaining(at) - 8 < n) return nullptr;
                                        // The first item is the offset table, made of 32-bit
                                        // offsets, and the later ones are plain compressed bytes.
                                        // An empty set marks the first item, so each element must
                                        // be in the set before the next is asked for. A table
                                        // without entries is still an item and takes this place.
                                        if (set.IsEmpty()) return new dde::ImplicitLongs(at);
                                        return new dde::ImplicitBytes(at);
                                      });
    if (!ok) {
      delete e;
      return nullptr;
    }
    return e;
  }
}

// With firstItemOptional, a first item that is missing or unreadable is no error: the caller gets
// the element with an empty set. Once one item has been stored, the sequence must be complete in
// either mode.
template <template <class> class E>
iDDE* TanExplicitDDEFactory<E>::EncapsulatedFromStream(std::istream& in, bool firstItemOptional) {
  if constexpr (kBigEndian) {
    return nullptr;
  } else {
    // This consumes the element's header, so the loop below starts at the offset-table item.
    auto* e = new dde::LongPixelData(in);
    if (e == nullptr) return nullptr;
    TanDDESet<iDDE>& set = *e->GetEncapsulatedPixelData();
    // Zero is not the delimiter's tag, so the loop is entered whenever the stream is good. For a
    // table, one fragment and the delimiter, last becomes Item, Item and SequenceDelimitationItem,
    // and the set ends up with three elements, the delimiter included.
    uint32_t last = 0;
    while (last != tag::SequenceDelimitationItem && in.good()) {
      unsigned char h[8];
      iDDE* f = nullptr;
      if (PeekBytes(in, h, 8)) {
        last = MakeTag(h);
        const uint32_t n = TanLEV<uint32_t>::Decode(h + 4);
        if (last == tag::SequenceDelimitationItem) f = ReadDelimitationDDE(in);
        else if (last == tag::Item && n != kUndefinedLength && StreamHolds(in, uint64_t{n} + 8))
          f = set.IsEmpty() ? ValidOrNull(new dde::ImplicitLongs(in)) : ValidOrNull(new dde::ImplicitBytes(in));
      }
      // Tested before the general failure below, which would delete the element.
      if (f == nullptr && firstItemOptional && set.IsEmpty()) return e;
      // If Append refuses f, it is still owned here and has to be deleted along with e; when f is
      // null, deleting it does nothing.
      if (f == nullptr || !set.Append(f)) {
        delete f;
        delete e;
        return nullptr;
      }
    }
    // The loop also ends when the stream stops being good. Without a delimiter the fragments may
    // be incomplete, so the element is dropped, except for the permitted empty set.
    if (last != tag::SequenceDelimitationItem && !(firstItemOptional && set.IsEmpty())) {
      delete e;
      return nullptr;
    }
    return e;
  }
}

template <template <class> class E>
iDDE* TanExplicitDDEFactory<E>::MakePixelDataFromBuffer(uint16_t code, uint32_t length, const void* data) {
  // Only OB and OW are possible for native pixel data; another code gives null. Data may be null
  // when the length is 0, as MakePixelData passes it for an empty value.
  if (code == vr::OB) return new typename Classes<E>::LongBytes(0x7FE0, 0x0010, code, data, length);
  if (code == vr::OW) return new typename Classes<E>::LongWords(0x7FE0, 0x0010, vr::OW, data, length);
  return nullptr;
}

template <template <class> class E>
iDDE* TanExplicitDDEFactory<E>::MakePixelData(uint16_t code, uint32_t count, ...) {
  // Without fragments the argument list is not touched at all, and an empty element is made.
  if (count == 0) return MakePixelDataFromBuffer(code, 0, nullptr);
  va_list args;
  va_start(args, count);
  // The fragments are joined into one buffer, so the result is a single native value and not an
  // encapsulated sequence.
  const std::vector<unsigned char> joined = JoinFragmentArgs(count, args);
  va_end(args);
  return MakePixelDataFromBuffer(code, static_cast<uint32_t>(joined.size()), joined.data());
}

template <template <class> class E>
iDDE* TanExplicitDDEFactory<E>::CopyPixelData(iDDE* source) {
  if (source == nullptr) return nullptr;
  // Either sign is enough to call the source encapsulated: an undefined length, or a value object
  // that holds fragments. Such a source is decoded, so the copy is native pixel data in both
  // branches.
  if (source->Length() == kUndefinedLength || source->ValueAs<TanEPDValue>() != nullptr)
    return DecodePixelData(source);
  return CopyNativePixelData(source);
}

template <template <class> class E>
iDDE* TanExplicitDDEFactory<E>::CopyNativePixelData(iDDE* source) {
  return CopyNativePixels<typename Classes<E>::LongBytes, typename Classes<E>::LongWords, kBigEndian>(source);
}

template <template <class> class E>
iDDE* TanExplicitDDEFactory<E>::DecodePixelData(iDDE* source) {
  TanPixelDecoder decoder(*this);
  return decoder.Decode(
      source,
      [](uint16_t code, uint32_t size) -> iDDE* {
        // There are no pixels yet: null data with a size makes an element for the decoder to fill.
        // OB is made only when asked for, and any other code gives OW.
        if (code == vr::OB) return new typename Classes<E>::LongBytes(0x7FE0, 0x0010, vr::OB, nullptr, size);
        return new typename Classes<E>::LongWords(0x7FE0, 0x0010, vr::OW, nullptr, size);
      },
      kBigEndian);
}

// ---- making elements from values ----

template <template <class> class E>
iDDE* TanExplicitDDEFactory<E>::MakeSequence(uint16_t group, uint16_t element, uint8_t undefinedLength) {
  return making::EmptyContainer<typename Classes<E>::Sequence>(group, element, undefinedLength != 0, false,
                                                               Delimiter());
}

template <template <class> class E>
iDDE* TanExplicitDDEFactory<E>::MakeItem(uint8_t undefinedLength) {
  return making::EmptyContainer<typename Classes<E>::Item>(0xFFFE, 0xE000, undefinedLength != 0, true, Delimiter());
}

using namespace making;

// Makes an element from variadic values. The arguments cannot be checked, so the caller must pass
// what the VR calls for: one flag for an item or SQ, a length and a pointer for pixel data. The
// list is taken by reference and is spent afterwards; starting and ending it is left to the
// caller.
template <template <class> class E>
iDDE* TanExplicitDDEFactory<E>::MakeDDEList(uint16_t g, uint16_t e, uint16_t code, int32_t count, va_list& args) {
  using K = Classes<E>;
  // The group is widened before the shift, as 0xFFFE moved up by 16 bits would overflow a signed
  // int. Group 0x7FE0 and element 0x0010 give 0x7FE00010.
  const uint32_t tag = uint32_t{g} << 16 | e;
  // The flag is fetched as int because a uint8_t is promoted when passed through an ellipsis. With
  // count 0 no argument is read and the flag is 0.
  if (tag == tag::Item) return MakeItem(count == 0 ? 0 : static_cast<uint8_t>(va_arg(args, int)));
  // Pixel data made from values is OW: the dictionary's "OB or OW" gave OB, and 16-bit samples
  // were then written unswapped in big endian (wrong pixels). Its values are taken from the
  // list here, so it is not made again by a VR.
  if (tag == tag::PixelData) {
    if (count == 0) return MakePixelDataFromBuffer(vr::OW, 0, nullptr);
    // Length and pointer are fetched in separate statements, since the order of evaluation within
    // one call's arguments is unspecified. Here count only tells whether values were given; the
    // byte count is the first argument.
    const uint32_t length = va_arg(args, uint32_t);
    const void* data = va_arg(args, const void*);
    return MakePixelDataFromBuffer(vr::OW, length, data);
  }
  switch (code) {
    case vr::US: return Filled<typename K::US, uint16_t>(g, e, code, count, args);
    case vr::SS: return Filled<typename K::SS, int16_t>(g, e, code, count, args);
    case vr::UL: return Filled<typename K::UL, uint32_t>(g, e, code, count, args);
    case vr::SL: return Filled<typename K::SL, int32_t>(g, e, code, count, args);
    case vr::FL: return Filled<typename K::FL, float>(g, e, code, count, args);
    case vr::FD: return Filled<typename K::FD, double>(g, e, code, count, args);
    case vr::AE: case vr::CS: case vr::DA: case vr::DS: case vr::DT: case vr::IS: case vr::LO:
    case vr::PN: case vr::SH: case vr::TM: case vr::UI:
      return Filled<typename K::Text, const char*>(g, e, code, count, args);
    case vr::AS: case vr::LT: case vr::ST: return OneText<typename K::Chars>(g, e, code, count, args);
    case vr::UT: case vr::UC: case vr::UR: return OneText<typename K::LongChars>(g, e, code, count, args);
    case vr::AT: return Bytes<typename K::Words>(g, e, code, count, args);
    // OD, OL, OV, SV, UV (and UC, UR), kept against lost data: current writers use them;
    // refusing them failed the reading and conversion of real files, and a file the program
    // rewrites (the open-folder save, a converted copy) lost them.
    case vr::OB: case vr::UN: case vr::OD: case vr::OL: case vr::OV: case vr::SV: case vr::UV:
      return Bytes<typename K::LongBytes>(g, e, code, count, args);
    case vr::OW: return Bytes<typename K::LongWords>(g, e, code, count, args);
    case vr::OF: return Bytes<typename K::LongLongs>(g, e, code, count, args);
    case vr::SQ: return MakeSequence(g, e, count == 0 ? 0 : static_cast<uint8_t>(va_arg(args, int)));
    // A code without a class, including the 0 that MakeDDEWithVR passes for a missing VR text,
    // gives null.
    default: return nullptr;
  }
}

template <template <class> class E>
iDDE* TanExplicitDDEFactory<E>::MakeDDE(uint16_t group, uint16_t element, uint32_t count, ...) {
  va_list args;
  va_start(args, count);
  iDDE* e = nullptr;
  // The exception is caught only so that va_end runs on this path too, and it is then passed on.
  // Unlike the reading methods, this one lets its caller see it.
  try {
    e = MakeDDEList(group, element, DictionaryVR(group, element), static_cast<int32_t>(count), args);
  } catch (...) {
    va_end(args);
    throw;
  }
  va_end(args);
  return e;
}

template <template <class> class E>
iDDE* TanExplicitDDEFactory<E>::MakeDDEWithVR(uint16_t group, uint16_t element, const char* vrText, uint32_t count,
                                              ...) {
  va_list args;
  va_start(args, count);
  // A null or empty text gives code 0, which makes no element except for items and pixel data,
  // whose tag decides before the VR does. With a one-character text, the second index reads the
  // terminating zero and stays inside the string.
  const uint16_t code = vrText != nullptr && vrText[0] != 0 ? VRCode(vrText[0], vrText[1]) : 0;
  iDDE* e = MakeDDEList(group, element, code, static_cast<int32_t>(count), args);
  va_end(args);
  return e;
}

// Every exception is caught here, also outside items and sequences: a pool's allocation
// exception passed on ended the program in converters that do not catch.
template <template <class> class E>
iDDE* TanExplicitDDEFactory<E>::MakeDDEFromDDE(iDDE* source) {
  if (source == nullptr) return nullptr;
  iDDE* made = nullptr;
  try {
    // The tag decides before the VR, as in reading. Items lead to their children, which come back
    // to this method, so a whole nested data set is converted by recursion.
    const uint32_t tag = source->Tag();
    if (tag == tag::Item) made = MakeItemFromDDE(source);
    else if (tag == tag::ItemDelimitationItem || tag == tag::SequenceDelimitationItem)
      made = MakeDelimitationDDE(source->Group(), source->Element());
    else if (tag == tag::PixelData) made = CopyPixelData(source);
    else made = ConvertValue(source);
  } catch (...) {
    delete made;
    return nullptr;
  }
  // An element that was made but is not valid is deleted here, so callers need only test for null.
  if (made != nullptr && !made->IsValid()) {
    delete made;
    return nullptr;
  }
  return made;
}

template <template <class> class E>
iDDE* TanExplicitDDEFactory<E>::MakeDelimitationDDE(uint16_t group, uint16_t element) {
  // A delimiter has no value, so its tag is all that is carried over from the source.
  return new typename Classes<E>::Delimiter(group, element, vr::no);
}

template <template <class> class E>
iDDE* TanExplicitDDEFactory<E>::ConvertValue(iDDE* s) {
  using K = Classes<E>;
  const uint16_t g = s->Group(), e = s->Element(), code = s->VR();
  // An undefined-length UN (OB, OW, UT) was read as a sequence of items: it becomes SQ (copied
  // as bytes of its own VR, the items were lost).
  if (code == vr::SQ || s->template ValueAs<TanDDESequenceValue>() != nullptr) return MakeSequenceFromDDE(s);
  const uint32_t length = s->GetLength();
  // Short-form VRs store the length in 16 bits, and odd values are padded to even. A length of
  // 65534 fits, while 65535 becomes 65536 and is refused. Such sources exist because implicit VR
  // has 32-bit lengths for every element.
  if (!HasLongExplicitHeader(code) && length + (length & 1u) > 0xFFFFu) {
    // The reason is left in FLastMessage, since the null result alone does not tell it.
    FLastMessage = "Value of " + s->TagText() + " is too long for VR " + s->VRText() + " (" + std::to_string(length) +
                   " bytes).";
    return nullptr;
  }
  switch (code) {
    case vr::AE: case vr::CS: case vr::DA: case vr::DS: case vr::DT: case vr::IS: case vr::LO:
    case vr::PN: case vr::SH: case vr::TM: case vr::UI:
      // Characters have no byte order, so text is passed on as bytes with its original VR.
      return new typename K::Text(g, e, code, s->GetData(), length);
    case vr::AS: case vr::LT: case vr::ST: return new typename K::Chars(g, e, code, s->GetData(), length);
    case vr::UT: case vr::UC: case vr::UR: return new typename K::LongChars(g, e, code, s->GetData(), length);
    // OD, OL, OV, SV, UV (and UC, UR), kept against lost data: current writers use them;
    // refusing them failed the reading and conversion of real files, and a file the program
    // rewrites (the open-folder save, a converted copy) lost them.
    case vr::OB: case vr::UN: case vr::OD: case vr::OL: case vr::OV: case vr::SV: case vr::UV:
      return new typename K::LongBytes(g, e, code, s->GetData(), length);
    // Numbers are fetched one by one through the source's typed getter, which separates the
    // conversion from the byte order the source was stored in. The getter must match the value
    // type of the VR.
    case vr::US: return ConvertNumbers<typename K::US, uint16_t>(s, &iDDE::GetUShortAt);
    case vr::SS: return ConvertNumbers<typename K::SS, int16_t>(s, &iDDE::GetShortAt);
    case vr::UL: return ConvertNumbers<typename K::UL, uint32_t>(s, &iDDE::GetULongAt);
    case vr::SL: return ConvertNumbers<typename K::SL, int32_t>(s, &iDDE::GetLongAt);
    case vr::FL: return ConvertNumbers<typename K::FL, float>(s, &iDDE::GetFloatAt);
    case vr::FD: return ConvertNumbers<typename K::FD, double>(s, &iDDE::GetDoubleAt);
    // The word type sets the unit in which bytes are swapped. AT is a pair of 16-bit numbers: tag
    // (0010,0020) is 10 00 20 00 in little endian and 00 10 00 20 in big endian, and swapping it
    // as one 32-bit number would exchange group and element.
    case vr::AT: return ConvertWords<typename K::Words, uint16_t, E>(s);
    case vr::OW: return ConvertWords<typename K::LongWords, uint16_t, E>(s);
    // OF holds 32-bit floats, so its unit is four bytes where OW has two.
    case vr::OF: return ConvertWords<typename K::LongLongs, uint32_t, E>(s);
    default: return nullptr;
  }
}

template <template <class> class E>
iDDE* TanExplicitDDEFactory<E>::MakeSequenceFromDDE(iDDE* s) {
  // The result has the sequence class whatever VR the source had, which is how an undefined-length
  // UN becomes SQ. Its items go through MakeItemFromDDE, and sequences nested in them arrive here
  // again.
  return SequenceFromDDE<typename Classes<E>::Sequence>(
      s, s->template ValueAs<TanDDESequenceValue>(), false, [this](iDDE* item) { return MakeItemFromDDE(item); },
      Delimiter());
}

template <template <class> class E>
iDDE* TanExplicitDDEFactory<E>::MakeItemFromDDE(iDDE* s) {
  // Pixel data inside an item has a callback of its own, so it is decoded or copied by
  // CopyPixelData, while the other children take the general way through MakeDDEFromDDE.
  return ItemFromDDE<typename Classes<E>::Item>(
      s->template ValueAs<TanDDEItemValue>(), [this](iDDE* child) { return MakeDDEFromDDE(child); },
      [this](iDDE* pixelData) { return CopyPixelData(pixelData); },
      Delimiter());
}

// The member bodies stand in this source file, so other units can link only against the byte
// orders instantiated here. A further one would need its own Classes specialisation and a line
// here.
template class TanExplicitDDEFactory<TanLEV>;
template class TanExplicitDDEFactory<TanBEV>;

}  // namespace ORN_dicom
