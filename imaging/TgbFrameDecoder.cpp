/*
 * Delivers one frame of pixel data as plain samples, copied out of native data or run through the
 * codec of its transfer syntax. The constructor works out the decoded and stored sizes once, and a
 * decoded size of 0 marks a layout that DecodeInto and Samples both refuse. Samples hands out a
 * pointer into the pixel data where nothing needs changing and otherwise sizes the caller's vector
 * and goes through DecodeInto. Both reset the failure, the error text and the planar
 * configuration, so these describe the latest call and must be read before the next one.
 */
#include "imaging/TgbFrameDecoder.h"

#include <cstring>
#include <utility>

#include "codecs/TgbYBR.h"
#include "codecs/TsgImageConverter.h"
#include "dicom/elements/dataset/TanEPDValue.h"
#include "dicom/elements/element/iDDE.h"
#include "dicom/io/pixel/TanFrameSplitter.h"

namespace ORN_image {

using ORN_dicom::TransferSyntaxKind;

TgbFrameDecoder::TgbFrameDecoder(const FrameLayout& layout) : FLayout(layout), FPlanar(layout.Planar) {
  const FrameLayout& l = FLayout;
  // Leaving here keeps both sizes at 0, which later calls report as Failure::Layout.
  if (l.Rows <= 0 || l.Columns <= 0 || (l.Samples != 1 && l.Samples != 3) ||
      (l.BitsAllocated != 8 && l.BitsAllocated != 16))
    return;
  FYbr = l.Samples == 3 && l.Photometric.rfind("YBR", 0) == 0;
  const bool ybr422 = l.Samples == 3 && (l.Photometric == "YBR_FULL_422" || l.Photometric == "YBR_PARTIAL_422");
  FFrameBytes = uint64_t(l.Rows) * uint64_t(l.Columns) * uint64_t(l.Samples) * uint64_t(l.BitsAllocated / 8);
  // In 4:2:2 two neighbouring pixels share four bytes, and an odd last column still takes a whole
  // group: 5 columns store 3 × 4 = 12 bytes a row but decode to 15.
  FStoredBytes = ybr422 ? uint64_t(l.Rows) * ((uint64_t(l.Columns) + 1) / 2 * 4) : FFrameBytes;
}

// The constant false lets a caller record the failure and leave in one statement.
bool TgbFrameDecoder::Fail(Failure failure, std::string text) {
  FFailure = failure;
  FErrorText = std::move(text);
  return false;
}

// Big-endian words come in stored byte order: 16-bit samples, and 8-bit ones packed in OW.
bool TgbFrameDecoder::SwapsWords(const ORN_dicom::iDDE& pixelData) const {
  return FLayout.Kind == TransferSyntaxKind::ExplicitBig && (FLayout.BitsAllocated == 16 || pixelData.VRText() == "OW");
}

const uint8_t* TgbFrameDecoder::NativeFrame(ORN_dicom::iDDE& pixelData, int32_t index) {
  const uint8_t* data = pixelData.GetData();
  // The sign is tested before the cast, which would turn -1 into a huge index. Both callers have
  // held FStoredBytes to kMaxFrameBytes by now, so the product stays below 2^62. With 12-byte
  // frames, index 2 needs 36 bytes of data.
  if (index < 0 || data == nullptr || (uint64_t(index) + 1) * FStoredBytes > pixelData.GetLength()) {
    Fail(Failure::Short);
    return nullptr;
  }
  return data + uint64_t(index) * FStoredBytes;
}

bool TgbFrameDecoder::DecodeInto(ORN_dicom::iDDE& pixelData, int32_t index, uint8_t* buffer, uint64_t capacity) {
  FFailure = Failure::None;
  FErrorText.clear();
  FPlanar = FLayout.Planar;
  if (FFrameBytes == 0) return Fail(Failure::Layout);
  // The decoded and the stored frame both pass through the buffer: sized for the decoded one
  // alone, a 4:2:2 frame of one column (four stored bytes a row, three decoded) was copied past
  // its end.
  if (BufferBytes() > kMaxFrameBytes) return Fail(Failure::TooLarge);
  // A missing or short buffer is reported as Layout too, not as a failure of its own.
  if (buffer == nullptr || capacity < BufferBytes()) return Fail(Failure::Layout);
  const TransferSyntaxKind kind = FLayout.Kind;
  if (kind == TransferSyntaxKind::LosslessJpeg || kind == TransferSyntaxKind::Rle ||
      kind == TransferSyntaxKind::LossyJpeg)
    return DecodeEncapsulated(pixelData, index, buffer);
  if (!ORN_dicom::IsNativeKind(kind)) return Fail(Failure::Layout);

  const uint8_t* frame = NativeFrame(pixelData, index);
  if (frame == nullptr) return false;
  // Swapping and colour conversion work on this copy, so the data set keeps its stored bytes.
  std::memcpy(buffer, frame, size_t(FStoredBytes));
  // The swap has to precede the YBR conversion, which would otherwise take luma bytes for chroma.
  if (SwapsWords(pixelData))
    for (uint64_t b = 0; b + 1 < FStoredBytes; b += 2) std::swap(buffer[b], buffer[b + 1]);
  if (FYbr) {
    // 4:2:2 expands in place from its stored size to three samples a pixel.
    if (!TgbYBR(FLayout.Rows, FLayout.Columns, FLayout.Planar, FLayout.Photometric.c_str())
             .ConvertInPlace(buffer, size_t(BufferBytes())))
      return Fail(Failure::Undecodable);
    FPlanar = 0;
  }
  return true;
}

bool TgbFrameDecoder::DecodeEncapsulated(ORN_dicom::iDDE& pixelData, int32_t index, uint8_t* buffer) {
  auto* encapsulated = pixelData.ValueAs<ORN_dicom::TanEPDValue>();
  if (encapsulated == nullptr) return Fail(Failure::NotEncapsulated);
  // The splitter lives for one call, so every encapsulated frame decoded splits the whole value
  // again.
  ORN_dicom::TanFrameSplitter splitter;
  if (!splitter.Split(*encapsulated, FLayout.Frames, FLayout.Kind) || index < 0 ||
      uint32_t(index) >= splitter.Count())
    return Fail(Failure::NotInPixelData, splitter.ErrorText());
  const ORN_dicom::TanFrameSplitter::Range bytes = splitter.Frame(uint32_t(index));
  const FrameLayout& l = FLayout;
  // The narrowing loses nothing: DecodeInto has already refused frames above 2^30 bytes.
  const auto capacity = uint32_t(FFrameBytes);
  TsgImageConverter converter;
  bool ok = false;
  if (l.Kind == TransferSyntaxKind::LosslessJpeg) {
    ok = l.Samples == 3
             ? converter.DecompressJpegLosslessRGB(l.Columns, l.Rows, l.Planar, bytes.Data, bytes.Length, buffer,
                                                   capacity)
             : converter.DecompressJpegLossless(l.Columns, l.Rows, l.BitsAllocated, bytes.Data, bytes.Length, buffer,
                                                capacity);
  } else if (l.Kind == TransferSyntaxKind::Rle) {
    if (l.Samples == 3 && l.BitsAllocated == 16)
      ok = converter.DecompressRleRGB16(l.Columns, l.Rows, bytes.Data, bytes.Length, buffer, capacity);
    else
      ok = l.Samples == 3 ? converter.DecompressRleRGB(l.Columns, l.Rows, 0, bytes.Data, bytes.Length, buffer, capacity)
                          : converter.DecompressRle(l.Columns, l.Rows, l.BitsAllocated, bytes.Data, bytes.Length,
                                                    buffer, capacity);
  } else {
    // The stored colour space goes with the frame: the stream alone may not tell RGB from YCbCr.
    ok = converter.DecompressJpegLossy(l.Columns, l.Rows, bytes.Data, bytes.Length, buffer, capacity, l.Photometric);
  }
  FPlanar = 0;
  if (!ok) return Fail(Failure::Undecodable, converter.ErrorText());
  // The lossy decoder turns YCbCr into RGB itself; the others deliver the samples as stored.
  if (FYbr && l.Kind != TransferSyntaxKind::LossyJpeg &&
      !TgbYBR(l.Rows, l.Columns, 0, l.Photometric.c_str()).ConvertInPlace(buffer, size_t(FFrameBytes)))
    return Fail(Failure::Undecodable);
  return true;
}

// The result points either into pixelData or into buffer, so it is valid only while that owner is
// unchanged; in the first case buffer is left untouched.
const uint8_t* TgbFrameDecoder::Samples(ORN_dicom::iDDE& pixelData, int32_t index, std::vector<uint8_t>& buffer) {
  FFailure = Failure::None;
  FErrorText.clear();
  FPlanar = FLayout.Planar;
  if (FFrameBytes == 0) {
    Fail(Failure::Layout);
    return nullptr;
  }
  // DecodeInto has the same limit, but it runs after the vector has been sized; testing here
  // refuses a huge frame before its memory is requested.
  if (BufferBytes() > kMaxFrameBytes) {
    Fail(Failure::TooLarge);
    return nullptr;
  }
  if (ORN_dicom::IsNativeKind(FLayout.Kind) && !FYbr && !SwapsWords(pixelData)) return NativeFrame(pixelData, index);
  buffer.assign(size_t(BufferBytes()), 0);
  return DecodeInto(pixelData, index, buffer.data(), buffer.size()) ? buffer.data() : nullptr;
}

}  // namespace ORN_image
