#include "dicom/io/pixel/TanPixelDecoder.h"

#include <cstring>
#include <string>
#include <stdexcept>

#include "components/tagbook/TagNames.h"
#include "dicom/elements/dataset/TanEPDValue.h"
#include "dicom/elements/header/VRCodes.h"
#include "dicom/io/pixel/TanFrameSplitter.h"
#include "codecs/TgbORNJpegChecker.h"
#include "codecs/TgbYBR.h"
#include "codecs/TsgImageConverter.h"

namespace ORN_dicom {

namespace {
bool IsGrey(const std::string& p) { return p == "MONOCHROME1" || p == "MONOCHROME2" || p == "PALETTE COLOR"; }
}  // namespace

bool DecompressFrame(TsgImageConverter& converter, const uint8_t* data, uint32_t length, std::vector<uint8_t>& output,
                     int32_t columns, int32_t rows, int32_t bitsAllocated, const std::string& photometric,
                     int32_t planar, TransferSyntaxKind kind) {
  // Guard: no picture size gives no frame (an output of 0 bytes would be taken as decoded).
  const bool jpeg = kind == TransferSyntaxKind::LosslessJpeg;
  if (columns <= 0 || rows <= 0 || (!jpeg && kind != TransferSyntaxKind::Rle)) return false;
  const uint64_t pixels = uint64_t(columns) * uint64_t(rows);
  const bool grey = IsGrey(photometric);
  const bool ybr = photometric.find("YBR") != std::string::npos;
  if (!grey && !ybr && photometric != "RGB") return false;
  const uint32_t sample = (bitsAllocated & 0xFF) < 9 ? 1 : 2;
  const uint64_t size = grey ? pixels * sample : pixels * 3;
  if (size > 0xFFFFFFFFull) return false;  // guard: the decoders take 32-bit sizes
  output.assign(size, 0);
  const auto n = static_cast<uint32_t>(size);
  bool ok;
  if (grey) {
    ok = jpeg ? converter.DecompressJpegLossless(columns, rows, bitsAllocated, data, length, output.data(), n)
              : converter.DecompressRle(columns, rows, sample == 1 ? 8 : 16, data, length, output.data(), n);
  } else {
    ok = jpeg ? converter.DecompressJpegLosslessRGB(columns, rows, planar, data, length, output.data(), n)
              : converter.DecompressRleRGB(columns, rows, planar != 0, data, length, output.data(), n);
  }
  if (ok && ybr) {
    // Both decoders deliver the samples of a pixel side by side.
    TgbYBR(rows, columns, 0, photometric.c_str()).ConvertInPlace(output.data(), output.size());
  }
  return ok;
}

std::string DeclaredFrameSizeError(int32_t columns, int32_t rows, int32_t samples, int32_t bitsAllocated,
                                   uint64_t compressedLength) {
  const uint64_t declared = uint64_t(columns > 0 ? columns : 0) * uint64_t(rows > 0 ? rows : 0) *
                            uint64_t(samples > 0 ? samples : 1) * uint64_t(bitsAllocated > 8 ? 2 : 1);
  if (declared > kLargestDecodedFrame)
    return "the declared picture (" + std::to_string(declared) + " bytes) is larger than " +
           std::to_string(kLargestDecodedFrame) + " bytes.";
  if (declared > compressedLength * kLargestCompressionRatio + kCompressionSlack)
    return "the declared picture (" + std::to_string(declared) + " bytes) is more than its " +
           std::to_string(compressedLength) + " bytes of compressed data can hold.";
  return "";
}

iDDE* TanPixelDecoder::Fail(iDDE* made) {
  delete made;
  return nullptr;
}

iDDE* TanPixelDecoder::TargetAttribute(uint32_t tag) {
  if (FFactory.FCurrentSet != nullptr) return FFactory.FCurrentSet->Find(tag);
  if (!FFactory.FFindDDE) return nullptr;
  iDDE* found = nullptr;
  return FFactory.FFindDDE(tag, &found, 1);
}

void TanPixelDecoder::RemoveTargetAttribute(uint32_t tag) {
  if (FFactory.FCurrentSet != nullptr) {
    FFactory.FCurrentSet->DeleteByTag(tag);
    return;
  }
  if (FFactory.FRemoveDDE) FFactory.FRemoveDDE(tag);
}

iDDE* TanPixelDecoder::Decode(iDDE* source, const MakeElement& make, bool bigEndianWords) {
  // Added refusals before any room is taken: pixel data that is not encapsulated, a Number of
  // Frames that is no number, a picture without size, a Bits Allocated the decoders cannot
  // deliver, and (below) a frame that declares more than its compressed bytes can hold or more
  // than 1 GiB. Each would otherwise size the decoded value from nonsense or take memory a
  // hostile file asks for. A failure leaves the factory's last message alone: the data-set
  // factory names the element that could not be made.
  TanEPDValue* value = source != nullptr ? source->ValueAs<TanEPDValue>() : nullptr;
  if (value == nullptr) return Fail(nullptr);
  const bool lossy = FFactory.IsLossyCompressed();
  int32_t samples = FFactory.GetSamplesPerPixel();
  TransferSyntaxKind kind = TransferSyntaxKind::Unsupported;
  if (FFactory.FGetSourceKind) FFactory.FGetSourceKind(kind);
  int32_t columns = 0, rows = 0, highBit = -1, bitsStored = 0, bitsAllocated = 0, planar = 0, frames = 0;
  std::string photometric;  // read: a lossy colour frame is decoded in the space it names
  try {
    FFactory.GetPixelAttributes(columns, rows, highBit, bitsStored, bitsAllocated, photometric, planar, frames);
  } catch (const std::exception&) {
    return Fail(nullptr);
  }
  if (columns <= 0 || rows <= 0 || bitsAllocated <= 0) return Fail(nullptr);
  // The decoders deliver 8 or 16 bits a sample; any other value would size the output wrongly.
  if (bitsAllocated != 8 && bitsAllocated != 16) return Fail(nullptr);

  // The fragments are kept as read (TanLosslessDDEFactory), so the frames are found
  // here (the offset table when it fits, one fragment a frame, or the JPEG and RLE starts), not
  // taken from the frames view's count, which gives one frame for all the fragments of an image
  // without a table and so decoded such a multi-frame image as its first frame only.
  TanFrameSplitter splitter;
  if (!splitter.Split(*value, frames, kind)) return Fail(nullptr);
  const uint32_t count = splitter.Count();

  TsgImageConverter converter;
  iDDE* made = nullptr;
  uint32_t frameSize = 0;
  std::vector<uint8_t> output;
  try {
    for (uint32_t i = 0; i < count; ++i) {
      const TanFrameSplitter::Range data = splitter.Frame(i);
      if (data.Data == nullptr || data.Length == 0) return Fail(made);
      // What the header declares is checked against the compressed bytes before any room is
      // taken: a few bytes declaring a huge picture are refused at once.
      if (!DeclaredFrameSizeError(columns, rows, samples, bitsAllocated, data.Length).empty()) return Fail(made);
      bool ok;
      if (lossy) {
        int32_t components = samples;
        if (TgbORNJpegChecker::GetComponentCount(data.Data, data.Length, &components)) samples = components;
        if (!DeclaredFrameSizeError(columns, rows, samples, bitsAllocated, data.Length).empty()) return Fail(made);
        const uint64_t size = uint64_t(columns) * uint64_t(rows) * uint64_t(samples > 0 ? samples : 1) *
                              uint64_t(bitsAllocated) / 8;
        if (size > 0xFFFFFFFFull) return Fail(made);
        output.assign(size, 0);
        // The stored colour space goes with the frame: a stream without a JFIF or Adobe marker
        // does not tell RGB from YCbCr, and the decoder's guess gave RGB frames false colours.
        ok = converter.DecompressJpegLossy(columns, rows, data.Data, data.Length, output.data(),
                                           static_cast<uint32_t>(size), photometric);
      } else {
        ok = DecompressFrame(converter, data.Data, data.Length, output, columns, rows, bitsAllocated, photometric,
                             planar, kind);
      }
      if (!ok) return Fail(made);
      if (i == 0) {
        frameSize = static_cast<uint32_t>(output.size());
        if (uint64_t(frameSize) * count > 0xFFFFFFFEull) return Fail(nullptr);
        made = make(bitsStored <= 8 ? vr::OB : vr::OW, frameSize * count);
        if (made == nullptr || !made->IsValid() || made->GetLength() < frameSize * count) return Fail(made);
      } else if (output.size() != frameSize) {
        return Fail(made);
      }
      unsigned char* window = made->GetData(frameSize * i, frameSize);
      if (window == nullptr) return Fail(made);
      if (bigEndianWords && bitsStored > 8) {
        for (uint32_t b = 0; b + 1 < frameSize; b += 2) {
          window[b] = output[b + 1];
          window[b + 1] = output[b];
        }
      } else {
        std::memcpy(window, output.data(), frameSize);
      }
    }
    if (lossy) {
      if (samples > 1) {
        if (iDDE* e = TargetAttribute(tag::PhotometricInterpretation)) e->SetString("RGB");
        if (iDDE* e = TargetAttribute(tag::SamplesPerPixel)) e->SetUShort(3);
        if (iDDE* e = TargetAttribute(tag::PlanarConfiguration)) e->SetUShort(0);
      }
      RemoveTargetAttribute(tag::LossyImageCompressionRatio);
    } else if (samples == 3) {
      if (photometric.find("YBR") != std::string::npos)
        if (iDDE* e = TargetAttribute(tag::PhotometricInterpretation)) e->SetString("RGB");
      if (planar != 0)
        if (iDDE* e = TargetAttribute(tag::PlanarConfiguration)) e->SetUShort(0);
    }
  } catch (...) {
    return Fail(made);
  }
  return made;
}

}  // namespace ORN_dicom
