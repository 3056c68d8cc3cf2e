// The decoding of one frame of an image's pixel data into little-endian samples, shared by the
// engine's pictures and the icons: native frames as stored (byte-swapped from big endian, YBR
// brought to RGB) and encapsulated frames through the codecs. A frame stored as YBR 4:2:2 takes
// fewer bytes than its decoded samples, a decoded frame fewer than some stored ones: the buffer
// is sized for the larger of the two.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dicom/elements/dataset/TanDDESet.h"

namespace ORN_dicom {
class iDDE;
}

namespace ORN_image {

struct FrameLayout {
  int32_t Rows = 0, Columns = 0, Samples = 1, BitsAllocated = 8;
  int32_t Planar = 0;       // Planar Configuration of the stored samples
  std::string Photometric;  // Photometric Interpretation
  ORN_dicom::TransferSyntaxKind Kind = ORN_dicom::TransferSyntaxKind::Unsupported;  // of the data set
  int32_t Frames = 1;       // the frames the encapsulated value is split into
};

class TgbFrameDecoder {
 public:
  // Why a frame failed, so that each caller can tell it in its own words.
  enum class Failure { None, Layout, TooLarge, Short, NotEncapsulated, NotInPixelData, Undecodable };

  // Frames larger than this, decoded or stored, are refused before any room is taken.
  static constexpr uint64_t kMaxFrameBytes = uint64_t(1) << 30;

  explicit TgbFrameDecoder(const FrameLayout& layout);

  // Bytes of the decoded frame: rows × columns × samples × bytes a sample.
  uint64_t FrameBytes() const { return FFrameBytes; }
  // Bytes one frame takes in native pixel data (4:2:2 keeps two bytes a pixel).
  uint64_t StoredBytes() const { return FStoredBytes; }
  // Bytes a buffer handed to DecodeInto must hold at least.
  uint64_t BufferBytes() const { return FFrameBytes > FStoredBytes ? FFrameBytes : FStoredBytes; }

  // Decodes frame `index` into buffer (capacity bytes, BufferBytes() at least).
  bool DecodeInto(ORN_dicom::iDDE& pixelData, int32_t index, uint8_t* buffer, uint64_t capacity);
  // The samples of frame `index`: in place in the pixel data when they are stored as they are
  // delivered (native little endian, no YBR), else decoded into `buffer`. Null on failure.
  const uint8_t* Samples(ORN_dicom::iDDE& pixelData, int32_t index, std::vector<uint8_t>& buffer);

  // The planar configuration of the delivered samples: every decoder and the YBR conversion
  // deliver the samples of a pixel side by side; native RGB keeps the stored one.
  int32_t Planar() const { return FPlanar; }
  Failure GetFailure() const { return FFailure; }
  // The codec's or splitter's reason where one gave it, else empty.
  const std::string& ErrorText() const { return FErrorText; }

 private:
  bool Fail(Failure failure, std::string text = {});
  bool SwapsWords(const ORN_dicom::iDDE& pixelData) const;
  const uint8_t* NativeFrame(ORN_dicom::iDDE& pixelData, int32_t index);
  bool DecodeEncapsulated(ORN_dicom::iDDE& pixelData, int32_t index, uint8_t* buffer);

  FrameLayout FLayout;
  bool FYbr = false;
  uint64_t FFrameBytes = 0, FStoredBytes = 0;
  int32_t FPlanar = 0;
  Failure FFailure = Failure::None;
  std::string FErrorText;
};

}  // namespace ORN_image
