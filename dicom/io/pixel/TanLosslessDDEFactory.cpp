#include "dicom/io/pixel/TanLosslessDDEFactory.h"

#include <cstdarg>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "components/tagbook/TagNames.h"
#include "dicom/elements/dataset/TanEPDValue.h"
#include "dicom/elements/element/ElementClasses.h"
#include "dicom/elements/factory/MakeElement.h"
#include "dicom/io/pixel/TanFrameSplitter.h"
#include "dicom/io/pixel/TanPixelDataCompressor.h"
#include "dicom/io/pixel/TanPixelDecoder.h"
#include "codecs/TgbORNJpegChecker.h"
#include "codecs/TgbYBR.h"

namespace ORN_dicom {

namespace {
bool IsColour(const std::string& p) { return p == "RGB" || p.find("YBR") != std::string::npos; }

// Offset of the next start of image at or after `from`, or length.
uint32_t NextSoi(const uint8_t* data, uint32_t length, uint32_t from) {
  for (uint32_t p = from; p + 1 < length; ++p)
    if (data[p] == 0xFF && data[p + 1] == 0xD8) return p;
  return length;
}

// The starts of at most `frames` JPEG streams in one fragment: a start of image whose frame
// header is reached before the next start of image. Each walk ends at the next start, so the
// scan stays linear in the fragment's length whatever the bytes are.
std::vector<uint32_t> JpegStreamStarts(const uint8_t* data, uint32_t length, uint32_t frames) {
  std::vector<uint32_t> starts;
  for (uint32_t p = NextSoi(data, length, 0); p < length && starts.size() < frames;) {
    const uint32_t next = NextSoi(data, length, p + 2);
    if (TgbORNJpegChecker::FindFrameHeader(data + p, next - p) >= 0) starts.push_back(p);
    p = next;
  }
  return starts;
}
}  // namespace

iDDE* TanLosslessDDEFactory::MakeEncapsulated(const std::vector<std::pair<uint32_t, const uint8_t*>>& fragments) {
  auto* e = new dde::LongPixelData(0x7FE0, 0x0010, vr::OB, kUndefinedLength);
  TanEPDValue& value = *e->ValueAs<TanEPDValue>();
  iDDE* table = new dde::ImplicitLongs(0xFFFE, 0xE000, vr::no);
  iDDE* end = new dde::ImplicitDelimiter(0xFFFE, 0xE0DD, vr::no);
  bool ok = value.Append(table);
  if (!ok) delete table;
  ok = ok && value.Append(end);
  if (!ok) delete end;
  for (const auto& [length, bytes] : fragments) {
    if (!ok) break;
    TanFrame frame(value.FFrames);
    ok = frame.AddFragment(length, bytes, true);
  }
  if (!ok) {
    delete e;
    return nullptr;
  }
  return e;
}

iDDE* TanLosslessDDEFactory::MakePixelData(uint16_t, uint32_t count, ...) {
  std::vector<std::pair<uint32_t, const uint8_t*>> fragments;
  va_list args;
  va_start(args, count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t length = va_arg(args, uint32_t);
    fragments.emplace_back(length, static_cast<const uint8_t*>(va_arg(args, const void*)));
  }
  va_end(args);
  return MakeEncapsulated(fragments);
}

// A single fragment that holds as many JPEG streams (or RLE frames) as the image has frames is
// split into one fragment per frame, with an offset table. Several fragments that do not check
// against the frame count are kept as read; their frames are found when they are used
// (TanFrameSplitter), not rebuilt here from the first fragment, which would drop every other
// fragment of the image. A single fragment whose streams cannot be counted, and a Number of
// Frames that is not a number, leave the element as read as well, rather than refusing an
// image whose pixel data is whole.
iDDE* TanLosslessDDEFactory::CheckFrames(iDDE* element) {
  TanEPDValue* value = element != nullptr ? element->ValueAs<TanEPDValue>() : nullptr;
  if (value == nullptr) return element;
  int32_t none = -1, frames = 1;
  std::string photometric;
  try {
    GetPixelAttributes(none, none, none, none, none, photometric, none, frames);
  } catch (const std::invalid_argument&) {
    return element;
  }
  if (frames <= 1 || value->CheckFrameCount(static_cast<uint32_t>(frames))) return element;
  TanFrames& view = value->FFrames;
  if (view.EndFragmentIndex() != view.FirstFragmentIndex() + 1) return element;
  iDDE* fragment = value->At(view.FirstFragmentIndex());
  const uint8_t* data = fragment->GetData();
  const uint32_t length = fragment->GetLength();
  if (data == nullptr || length == 0) return element;

  // Every frame is padded to even like any fragment: an item of odd length makes a file that
  // other readers refuse.
  std::vector<std::pair<uint32_t, const uint8_t*>> pieces;
  std::vector<uint32_t> starts = JpegStreamStarts(data, length, static_cast<uint32_t>(frames));
  TanFrameSplitter rle;
  if (starts.size() == static_cast<uint32_t>(frames)) {
    for (size_t i = 0; i < starts.size(); ++i) {
      const uint32_t end = i + 1 < starts.size() ? starts[i + 1] : length;
      pieces.emplace_back(end - starts[i], data + starts[i]);
    }
  } else if (uint64_t{static_cast<uint32_t>(frames)} * 64 <= length &&
             rle.Split(*value, frames, TransferSyntaxKind::Rle)) {
    // (Every RLE frame starts with a 64-byte header: a larger Number of Frames is not walked.)
    for (uint32_t i = 0; i < rle.Count(); ++i) {
      const TanFrameSplitter::Range r = rle.Frame(i);
      pieces.emplace_back(r.Length, r.Data);
    }
  } else {
    return element;
  }
  iDDE* rebuilt = MakeEncapsulated(pieces);
  TanEPDValue* rebuiltValue = rebuilt != nullptr ? rebuilt->ValueAs<TanEPDValue>() : nullptr;
  if (rebuiltValue == nullptr || rebuiltValue->FFrames.Count() != static_cast<uint32_t>(frames)) {
    delete rebuilt;
    return element;
  }
  delete element;
  return rebuilt;
}

iDDE* TanLosslessDDEFactory::MakePixelDataFromHeader(const void* bytes) {
  const auto* p = static_cast<const unsigned char*>(bytes);
  if (Remaining(p) < 12) return nullptr;
  const uint32_t length = TanLEV<uint32_t>::Decode(p + 8);
  if (FPixelDataInItem && length != kUndefinedLength) return TanExplicitLEFactory::MakePixelDataFromHeader(bytes);
  // Pixel data of another VR is no encapsulated pixel data: a short-form header has value
  // bytes where the 32-bit length was read, and the element would be built from bytes that are
  // not its own.
  const uint16_t code = TanLEV<uint16_t>::Decode(p + 4);
  if (code != vr::OB && code != vr::OW) return nullptr;
  return CheckFrames(EncapsulatedFromRecord(p));
}

iDDE* TanLosslessDDEFactory::ReadPixelData(std::istream& in) {
  if (!in.good()) return nullptr;
  try {
    const std::istream::pos_type at = in.tellg();
    unsigned char h[12] = {};
    in.read(reinterpret_cast<char*>(h), sizeof h);
    const bool read = in.gcount() == sizeof h;
    in.clear();
    in.seekg(at);
    if (!read) return nullptr;
    const uint32_t length = TanLEV<uint32_t>::Decode(h + 8);
    if (FPixelDataInItem && length != kUndefinedLength) return TanExplicitLEFactory::ReadPixelData(in);
    const uint16_t code = TanLEV<uint16_t>::Decode(h + 4);
    if (code != vr::OB && code != vr::OW) return nullptr;  // no encapsulated pixel data (as above)
    // A stream that ends (or holds no readable item) right after the element's header gives
    // the element without items.
    return CheckFrames(EncapsulatedFromStream(in, true));
  } catch (...) {
    return nullptr;
  }
}

iDDE* TanLosslessDDEFactory::DecodePixelData(iDDE* source) {
  TanEPDValue* value = source != nullptr ? source->ValueAs<TanEPDValue>() : nullptr;
  if (value == nullptr) return nullptr;
  // The frames as the image counts them; the source stays as it is.
  int32_t none = -1, frames = 0;
  std::string photometric = "NO";
  try {
    GetPixelAttributes(none, none, none, none, none, photometric, none, frames);
  } catch (const std::exception&) {
    return nullptr;
  }
  TransferSyntaxKind kind = TransferSyntaxKind::Unsupported;
  if (FGetSourceKind) FGetSourceKind(kind);
  const bool lossless = kind == TransferSyntaxKind::LosslessJpeg || kind == TransferSyntaxKind::Rle;
  if (kind != TransferSyntaxKind::Unsupported && kind != OwnKind() &&
      !(OwnKind() == TransferSyntaxKind::Lossless && lossless)) {
    // Fragments of another codec (lossy JPEG into RLE, RLE into lossless JPEG) are
    // not copied byte for byte under this syntax's name, which would label the pixel data with
    // a codec that cannot decode it: they are decoded, then compressed with this one. The
    // decoder's reason for a failure is not kept: this family records no last message.
    const std::string message = FLastMessage;
    TanPixelDecoder decoder(*this);
    std::unique_ptr<iDDE> native(decoder.Decode(
        source,
        [](uint16_t code, uint32_t size) -> iDDE* {
          if (code == vr::OB) return new dde::LongBytes(0x7FE0, 0x0010, vr::OB, nullptr, size);
          return new dde::LongWords(0x7FE0, 0x0010, vr::OW, nullptr, size);
        },
        false));
    FLastMessage = message;
    return native != nullptr ? CopyNativePixelData(native.get()) : nullptr;
  }
  TanFrameSplitter splitter;
  if (!splitter.Split(*value, frames, kind)) return nullptr;
  std::vector<std::vector<uint8_t>> joined(splitter.Count());
  std::vector<std::pair<uint32_t, const uint8_t*>> fragments;
  for (uint32_t i = 0; i < splitter.Count(); ++i) {
    const TanFrameSplitter::Range r = splitter.Frame(i);
    joined[i].assign(r.Data, r.Data + r.Length);
    fragments.emplace_back(r.Length, joined[i].data());
  }
  return MakeEncapsulated(fragments);
}

bool TanLosslessDDEFactory::SetTargetAttribute(uint32_t tag, const char* text) {
  return SetTargetAttribute(tag, text, 0);
}

bool TanLosslessDDEFactory::SetTargetAttribute(uint32_t tag, uint16_t number) {
  return SetTargetAttribute(tag, nullptr, number);
}

bool TanLosslessDDEFactory::SetTargetAttribute(uint32_t tag, const char* text, uint16_t number) {
  iDDE* found = nullptr;
  if (FCurrentSet != nullptr) found = FCurrentSet->Find(tag);
  else if (FFindDDE) found = FFindDDE(tag, &found, 1);
  if (found != nullptr) {
    if (text != nullptr) found->SetString(text);
    else found->SetUShort(number);
    return true;
  }
  iDDE* made = text != nullptr ? MakeElementAt(*this, tag, text) : MakeElementAt(*this, tag, number);
  if (made == nullptr) return false;
  if (FCurrentSet != nullptr) {
    if (!FCurrentSet->Insert(made)) {
      delete made;
      return false;
    }
    return true;
  }
  if (!FReplaceDDE) {
    delete made;
    return false;
  }
  FReplaceDDE(made);
  return true;
}

iDDE* TanLosslessDDEFactory::CopyNativePixelData(iDDE* source) {
  if (source == nullptr) return nullptr;
  int32_t columns = 0, rows = 0, highBit = -1, bitsStored = 0, bitsAllocated = 0, planar = 1, frames = 0;
  std::string photometric;
  try {
    GetPixelAttributes(columns, rows, highBit, bitsStored, bitsAllocated, photometric, planar, frames);
  } catch (const std::exception&) {
    return nullptr;
  }
  // The attribute read stored Planar Configuration 1 in the target; a failure puts
  // the value it found back, so that a refused conversion leaves no target attribute that
  // misdescribes the source's pixels.
  auto fail = [&]() -> iDDE* {
    iDDE* found = nullptr;
    if (FCurrentSet != nullptr) found = FCurrentSet->Find(tag::PlanarConfiguration);
    else if (FFindDDE) found = FFindDDE(tag::PlanarConfiguration, &found, 1);
    if (found != nullptr) found->SetUShort(static_cast<uint16_t>(planar));
    return nullptr;
  };
  // No frame to divide the pixel data into, or no picture size: nothing to compress.
  if (frames <= 0 || columns <= 0 || rows <= 0 || bitsAllocated <= 0) return fail();
  const uint16_t code = source->VR();
  const uint32_t frameLength = source->GetLength() / static_cast<uint32_t>(frames);
  const bool bigWords = code == vr::OW && source->ValueAs<TanCVArray<uint16_t, TanBEV>>() != nullptr;
  std::vector<std::vector<uint8_t>> compressed;
  try {
    std::vector<uint8_t> turned;
    for (int32_t i = 0; i < frames; ++i) {
      const uint32_t offset = frameLength * static_cast<uint32_t>(i);
      const uint8_t* data = nullptr;
      if (code == vr::OB || code == vr::OW) data = source->GetData(offset, frameLength);
      if (data != nullptr && bigWords) {
        // The frame's 16-bit values in host (little-endian) order.
        turned.assign(data, data + frameLength);
        for (uint32_t b = 0; b + 1 < frameLength; b += 2) std::swap(turned[b], turned[b + 1]);
        data = turned.data();
      }
      std::vector<uint8_t> out;
      if (data == nullptr ||
          !CompressFrame(data, frameLength, out, columns, rows, bitsAllocated, photometric, planar)) {
        return fail();
      }
      compressed.push_back(std::move(out));
    }
  } catch (...) {
    return fail();
  }
  std::vector<std::pair<uint32_t, const uint8_t*>> fragments;
  for (const auto& c : compressed) fragments.emplace_back(static_cast<uint32_t>(c.size()), c.data());
  iDDE* made = MakeEncapsulated(fragments);
  if (made == nullptr) return fail();
  if (IsColour(photometric)) {
    if (photometric != "RGB" && !SetTargetAttribute(tag::PhotometricInterpretation, "RGB")) {
      delete made;
      return fail();
    }
    if (PlanarAfterColour() >= 0)
      SetTargetAttribute(tag::PlanarConfiguration, static_cast<uint16_t>(PlanarAfterColour()));
  }
  return made;
}

TanLosslessDDEFactory::Codec TanLosslessDDEFactory::CodecFor(const std::string& p) const {
  if (p == "MONOCHROME1" || p == "MONOCHROME2") return Codec::GreyJpeg;
  if (IsColour(p)) return Codec::RgbRle;
  if (p == "PALETTE COLOR") return Codec::GreyRle;
  return Codec::None;
}

TanLosslessDDEFactory::Codec TanLosslessJpegDDEFactory::CodecFor(const std::string& p) const {
  if (p == "MONOCHROME1" || p == "MONOCHROME2" || p == "PALETTE COLOR") return Codec::GreyJpeg;
  if (IsColour(p)) return Codec::RgbJpeg;
  return Codec::None;
}

TanLosslessDDEFactory::Codec TanLosslessRleDDEFactory::CodecFor(const std::string& p) const {
  if (p == "MONOCHROME1" || p == "MONOCHROME2" || p == "PALETTE COLOR") return Codec::GreyRle;
  if (IsColour(p)) return Codec::RgbRle;
  return Codec::None;
}

bool TanLosslessDDEFactory::CompressFrame(const uint8_t* data, uint32_t length, std::vector<uint8_t>& out,
                                          int32_t columns, int32_t rows, int32_t bitsAllocated,
                                          const std::string& photometric, int32_t planar) {
  const Codec codec = CodecFor(photometric);
  if (codec == Codec::None || columns <= 0 || rows <= 0 || data == nullptr) return false;
  std::vector<uint8_t> rgb;
  if (photometric.find("YBR") != std::string::npos) {
    // The frame becomes RGB; its length stays the frame's, so that a subsampled frame (4:2:2,
    // two bytes a pixel) is refused by the RGB compressors, which take three bytes a pixel.
    rgb.assign(size_t(rows) * size_t(columns) * 3, 0);
    TgbYBR ybr(rows, columns, planar, photometric.c_str());
    if (!ybr.Convert(data, length, rgb.data())) return false;
    data = rgb.data();
    planar = 0;
  }
  TanPixelDataCompressor compressor;
  switch (codec) {
    case Codec::GreyJpeg: return CompressFrameJpegLossless(compressor, columns, rows, bitsAllocated, data, length, out);
    case Codec::RgbJpeg:
      return CompressFrameJpegLosslessRGB(compressor, columns, rows, bitsAllocated, data, length, out, planar);
    case Codec::GreyRle: return CompressFrameRle(compressor, columns, rows, bitsAllocated, data, length, out);
    case Codec::RgbRle: return CompressFrameRleRGB(compressor, columns, rows, planar, data, length, out);
    case Codec::None: break;
  }
  return false;
}

}  // namespace ORN_dicom
