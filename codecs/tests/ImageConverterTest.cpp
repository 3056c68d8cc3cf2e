// The converter's checks of decoded frames, the component clients, and the mended faults:
// output capacity, 32-bit RLE, and planes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "codecs/ComponentErrorText.h"
#include "codecs/PlaneInterleave.h"
#include "codecs/TgbCodecClient.h"
#include "codecs/TsgImageConverter.h"
#include "codecs/tests/ConverterClients.h"

namespace {

// A decoder that reports what it is told and counts GetPixels.
class FakeDecoder : public ORN_decompressor::iJPEG_DECOMPRESSOR_INTERFACE {
 public:
  int32_t width = 0, height = 0, depth = 8, components = 1;
  // Tells whether the converter let the decoder write: a refused frame must leave it at 0.
  int pixelsCalls = 0;
  bool Decode(const uint8_t*, uint32_t) override { return true; }
  bool Reset() override { return true; }
  int32_t HasFrame() override { return 0; }
  // Fills as many bytes as the reported geometry implies, without knowing the destination's size,
  // so the converter has to refuse a bad frame before this call. Each byte holds its own index
  // modulo 256, which lets a test see where it ended up.
  bool GetPixels(void* destination) override {
    ++pixelsCalls;
    auto* out = static_cast<uint8_t*>(destination);
    const size_t size = size_t(width) * height * components * (depth / 8);
    for (size_t i = 0; i < size; ++i) out[i] = uint8_t(i);
    return true;
  }
  int32_t GetWidth() override { return width; }
  int32_t GetHeight() override { return height; }
  int32_t GetComponentCount() override { return components; }
  int32_t GetBitDepth() override { return depth; }
  int32_t GetPrecision() override { return depth; }
  // 0xC3 is the JPEG marker of the lossless process; the fake reports it even when a test asks for
  // the lossy kind.
  int32_t GetFrameMarker() override { return 0xC3; }
  bool DecodeInColourSpace(const uint8_t*, uint32_t, int32_t) override { return true; }
};

using Kind = TsgImageConverter::JpegKind;

TEST(ImageConverterChecks, GeometryMayBeSwappedButNotOther) {
  TsgImageConverter converter;
  struct Row {
    int32_t w, h;
    // The caller expects 4 x 3. A 3 x 4 frame is the same with its sides swapped; 12 x 1 has the
    // right 12 pixels but another shape, so comparing pixel counts alone would not be enough.
    bool accepted;
  } table[] = {{4, 3, true}, {3, 4, true}, {4, 4, false}, {12, 1, false}};
  for (const Row& r : table) {
    FakeDecoder decoder;
    decoder.width = r.w;
    decoder.height = r.h;
    // 64 bytes hold even the 4 x 4 frame, so a refusal here comes from the geometry and not from
    // the size. The fill value shows whether something was written.
    std::vector<uint8_t> out(64, 0xEE);
    // A null source of length 0 will do because the fake's Decode ignores its input and reports
    // success.
    EXPECT_EQ(converter.DecompressJpegWith(decoder, Kind::LosslessGrey, 4, 3, 8, 0, nullptr, 0, out.data(), 64),
              r.accepted);
    EXPECT_EQ(decoder.pixelsCalls, r.accepted ? 1 : 0);
    if (!r.accepted) {
      EXPECT_EQ(out[0], 0xEE);
    }
  }
}

TEST(ImageConverterChecks, LosslessGreyDepthFollowsBitsAllocated) {
  TsgImageConverter converter;
  struct Row {
    int32_t bits, depth;
    // Above 8 bits allocated the decoder must report 16, so 12 goes with 16; up to 8 it must
    // report 8. A mismatch is refused in both directions, also when the smaller samples would fit.
    bool accepted;
  } table[] = {{16, 16, true}, {12, 16, true}, {16, 8, false}, {8, 8, true}, {8, 16, false}};
  for (const Row& r : table) {
    FakeDecoder decoder;
    decoder.width = 4;
    decoder.height = 3;
    decoder.depth = r.depth;
    std::vector<uint8_t> out(64);
    EXPECT_EQ(converter.DecompressJpegWith(decoder, Kind::LosslessGrey, 4, 3, r.bits, 0, nullptr, 0, out.data(), 64),
              r.accepted)
        << r.bits << " " << r.depth;
  }
}

TEST(ImageConverterChecks, PlanarRgbComesAsThreeTimesTallAndLeavesInterleaved) {
  TsgImageConverter converter;
  FakeDecoder decoder;
  decoder.width = 4;
  // The component count stays at 1: the planes arrive as one grey picture of 36 bytes, three times
  // as tall as the frame.
  decoder.height = 9;  // three planes of 4 × 3
  std::vector<uint8_t> out(36);
  ASSERT_TRUE(converter.DecompressJpegWith(decoder, Kind::LosslessRGB, 4, 3, 8, 1, nullptr, 0, out.data(), 36));
  // Pixel i takes byte i of each plane.
  EXPECT_EQ(out[0], 0);
  // The planes start at bytes 0, 12 and 24, so pixel 0 becomes 0, 12, 24 and the last pixel,
  // number 11, becomes 11, 23, 35.
  EXPECT_EQ(out[1], 12);
  EXPECT_EQ(out[2], 24);
  EXPECT_EQ(out[33], 11);
  EXPECT_EQ(out[35], 35);
  // The same frame is not an interleaved one.
  EXPECT_FALSE(converter.DecompressJpegWith(decoder, Kind::LosslessRGB, 4, 3, 8, 0, nullptr, 0, out.data(), 36));
}

TEST(ImageConverterChecks, FrameLargerThanTheDestinationIsRefused) {
  TsgImageConverter converter;
  FakeDecoder decoder;
  decoder.width = 4;
  decoder.height = 3;
  // Width and height match the request, so only the byte count gives the frame away: 4 * 3 * 3 =
  // 36 against a destination of 12.
  decoder.components = 3;  // a colour stream where grey was expected
  std::vector<uint8_t> out(12);
  EXPECT_FALSE(converter.DecompressJpegWith(decoder, Kind::LosslessGrey, 4, 3, 8, 0, nullptr, 0, out.data(), 12));
  EXPECT_FALSE(converter.DecompressJpegWith(decoder, Kind::Lossy, 4, 3, 8, 0, nullptr, 0, out.data(), 12));
  // One check covers both kinds, since the same fake served both calls.
  EXPECT_EQ(decoder.pixelsCalls, 0);
}

TEST(PlaneInterleave, ThirteenPixelsInTwoOverlappingBlocks) {
  // The lengths cover whole groups of eight (8 and 24), a group with a remainder (13) and less
  // than one group (5 and 1), where a routine working in blocks could go wrong at the end.
  for (size_t n : {13u, 8u, 5u, 1u, 24u}) {
    std::vector<uint8_t> planes(3 * n);
    // Steps of 7 do not repeat modulo 256 within the longest buffer of 72 bytes, so a byte taken
    // from a wrong place shows.
    for (size_t i = 0; i < planes.size(); ++i) planes[i] = uint8_t(i * 7 + 1);
    std::vector<uint8_t> out(3 * n + 3, 0xAB);
    ORN_image::InterleavePlanes(planes.data(), n, out.data());
    for (size_t i = 0; i < n; ++i) {
      EXPECT_EQ(out[3 * i], planes[i]);
      EXPECT_EQ(out[3 * i + 1], planes[n + i]);
      EXPECT_EQ(out[3 * i + 2], planes[2 * n + i]);
    }
    EXPECT_EQ(out[3 * n], 0xAB) << "writes exactly 3n bytes";
  }
}

TEST(ComponentErrorText, TableOfResults) {
  // The codes have their top bit set and do not fit int32_t as literals, hence the casts. Each
  // text is compared whole, so a changed wording fails here.
  EXPECT_EQ(ORN_image::ComponentErrorText(static_cast<int32_t>(0x8000FFFFu)), "COM-system-is-out-of-memory");
  EXPECT_EQ(ORN_image::ComponentErrorText(static_cast<int32_t>(0x80004002u)), "COM-no-interface");
  EXPECT_EQ(ORN_image::ComponentErrorText(static_cast<int32_t>(0x80004005u)), "COM-initialization-fail");
  EXPECT_EQ(ORN_image::ComponentErrorText(static_cast<int32_t>(0x80040110u)), "COM-no-aggregation");
  EXPECT_EQ(ORN_image::ComponentErrorText(static_cast<int32_t>(0x80070057u)), "COM-argument-is-invalid");
  EXPECT_EQ(ORN_image::ComponentErrorText(static_cast<int32_t>(0x80004001u)), "COM-unexpected-error");
}

TEST(CodecClients, LoadBothComponents) {
  ORN_decompressor::TgbDecompressorClient decompressor;
  EXPECT_TRUE(decompressor.Jpeg().IsAttached());
  EXPECT_TRUE(decompressor.Rle().IsAttached());
  EXPECT_TRUE(decompressor.ErrorText().empty());
  ORN_compressor::TgbCompressorClient compressor;
  EXPECT_TRUE(compressor.Jpeg().IsAttached());
  EXPECT_TRUE(compressor.Rle().IsAttached());
}

TEST(CodecClients, RefusedObjectAndMissingEntryPoint) {
  // The probe component loads and has a class factory, but its CreateInstance returns
  // E_UNEXPECTED. That code must reach LastResult unchanged, with both interfaces left unattached.
  ORN_decompressor::TgbDecompressorClient refused("CodecProbe.dll");
  EXPECT_FALSE(refused.Jpeg().IsAttached());
  EXPECT_FALSE(refused.Rle().IsAttached());
  EXPECT_EQ(refused.LastResult(), static_cast<int32_t>(0x8000FFFFu));
  EXPECT_EQ(refused.ErrorText(), "COM-system-is-out-of-memory");

  ORN_decompressor::TgbDecompressorClient noEntry("ComTestNoEntry.dll");
  EXPECT_FALSE(noEntry.Jpeg().IsAttached());
  // 127 is the Win32 error for a procedure that was not found; wrapped as an HRESULT it gives
  // 0x8007007F.
  EXPECT_EQ(noEntry.LastResult(), static_cast<int32_t>(0x80070000u | 127u));
  EXPECT_FALSE(noEntry.ErrorText().empty());
  uint8_t byte = 0;
  // Calls on an unattached interface must answer with false or 0, so callers need not test
  // IsAttached first.
  EXPECT_FALSE(noEntry.Jpeg().Decode(&byte, 1));
  EXPECT_EQ(noEntry.Jpeg().GetWidth(), 0);
}

TEST(CodecClients, MissingComponentGivesNullInterfacesAndIsNotLookedForAgain) {
  // Comes before the converter is used: it drops clients that earlier tests may have made, so that
  // the next use loads from these names.
  ResetConverterClients("NoSuchUnpackwell.dll", "NoSuchPackwell.dll");
  TsgImageConverter converter;
  std::vector<uint8_t> data(256), out(256);
  EXPECT_FALSE(converter.DecompressJpegLossy(4, 4, data.data(), 256, out.data(), 256));
  // This reference is valid only until the reset at the end of the test, which destroys the
  // client.
  auto& client = TsgImageConverter::DecompressorClient();
  EXPECT_FALSE(client.Jpeg().IsAttached());
  EXPECT_FALSE(client.ErrorText().empty());
  EXPECT_NE(client.LastResult(), 0);
  EXPECT_FALSE(converter.DecompressRle(4, 4, 8, data.data(), 256, out.data(), 256));
  // The same address after another decompression shows that the failure did not lead to a second
  // client.
  EXPECT_EQ(&TsgImageConverter::DecompressorClient(), &client) << "the failed client is kept";
  EXPECT_EQ(converter.CompressRle(4, 4, 8, data.data(), out.data(), 256), 0u);
  // The clients are process-wide, so later tests need the real names back. The checks above are
  // EXPECT and not ASSERT, so a failed one does not skip this line.
  ResetConverterClients("Unpackwell.dll", "Packwell.dll");
}

// Any depth above 8 bits is coded as 16-bit RLE (two segments), so 32 and 16 give one
// frame, and a frame of two segments decodes whichever of the two is named.
TEST(ImageConverter, RleDepthsAbove8AreCodedAs16Bits) {
  TsgImageConverter converter;
  const std::vector<uint8_t> pixels = {0x01, 0x80, 0x02, 0x90, 0x03, 0xA0, 0x04, 0xB0};  // 2 x 2, 16 bits
  std::vector<uint8_t> as16(256), as32(256);
  const uint32_t n16 = converter.CompressRle(2, 2, 16, pixels.data(), as16.data(), uint32_t(as16.size()));
  const uint32_t n32 = converter.CompressRle(2, 2, 32, pixels.data(), as32.data(), uint32_t(as32.size()));
  ASSERT_GT(n16, 0u) << converter.ErrorText();
  // With depth 32 the encoder still takes two bytes a pixel: the source holds only 8 bytes for its
  // four pixels, and the two results must be equal.
  ASSERT_EQ(n32, n16) << converter.ErrorText();
  EXPECT_TRUE(std::equal(as16.begin(), as16.begin() + n16, as32.begin()));
  std::vector<uint8_t> out(pixels.size(), 0);
  ASSERT_TRUE(converter.DecompressRle(2, 2, 32, as32.data(), n32, out.data(), uint32_t(out.size())))
      << converter.ErrorText();
  EXPECT_EQ(out, pixels);
}

// 16-bit RGB in RLE: a sound 2 x 1 frame of six literal segments decodes to little-endian
// samples; damaged headers and short destinations are refused without writing past the buffer.
TEST(ImageConverterFaults, SixSegmentRgbIsDecodedAndDamagedFramesAreRefused) {
  // Builds the 64-byte RLE header, a segment count followed by the offsets as 32-bit little-endian
  // numbers, and then six segments of three bytes each. They start at 64, 67, 70, 73, 76 and 79,
  // and the frame ends at 82.
  auto sound = [] {
    std::vector<uint8_t> frame(64, 0);
    frame[0] = 6;
    for (uint8_t s = 0; s < 6; ++s) {
      // The offset is taken before the segment is appended, so it is the place where the segment
      // will start. The data pointer is fetched anew in each round because the insert may move the
      // buffer.
      const uint32_t at = uint32_t(frame.size());
      std::memcpy(frame.data() + 4 + 4 * s, &at, 4);
      frame.insert(frame.end(), {1, uint8_t(0x10 * s + 1), uint8_t(0x10 * s + 2)});  // a literal run of two
    }
    return frame;
  };
  TsgImageConverter converter;
  // Two pixels of six bytes fill the 12 bytes named as the destination size; the last four are
  // guard bytes.
  std::vector<uint8_t> frame = sound(), out(2 * 6 + 4, 0xEE);
  ASSERT_TRUE(converter.DecompressRleRGB16(2, 1, frame.data(), uint32_t(frame.size()), out.data(), 12))
      << converter.ErrorText();
  // Pixel 0: red 0x0111, green 0x2131, blue 0x4151; the high byte of each is the even segment.
  const std::vector<uint8_t> want = {0x11, 0x01, 0x31, 0x21, 0x51, 0x41, 0x12, 0x02, 0x32, 0x22, 0x52, 0x42};
  // Segment 0 holds 01 02 and segment 1 holds 11 12 (hex). Pixel 0 takes the first byte of each,
  // so its red 0x0111 is written low byte first as 11 01.
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 12), want);
  EXPECT_EQ(out[12], 0xEE);

  struct Damage {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> apply;
    uint32_t capacity;
  };
  // Each entry spoils one thing in a fresh frame. The sixth offset goes from 79 to 240, beyond the
  // 82 bytes; the third and fourth, 70 and 73, change places; the first becomes 8, within the
  // 64-byte header. The last entry leaves the frame sound and offers 11 bytes where 12 are needed.
  const std::vector<Damage> damages = {
      {"three segments", [](std::vector<uint8_t>& f) { f[0] = 3; }, 12},
      {"offset past the end", [](std::vector<uint8_t>& f) { f[4 + 4 * 5] = 0xF0; }, 12},
      {"offsets out of order", [](std::vector<uint8_t>& f) { std::swap(f[4 + 4 * 2], f[4 + 4 * 3]); }, 12},
      {"offset inside the header", [](std::vector<uint8_t>& f) { f[4] = 8; }, 12},
      {"last segment cut short", [](std::vector<uint8_t>& f) { f.resize(f.size() - 1); }, 12},
      {"header cut short", [](std::vector<uint8_t>& f) { f.resize(40); }, 12},
      {"destination too small", [](std::vector<uint8_t>&) {}, 11},
  };
  for (const Damage& d : damages) {
    std::vector<uint8_t> damaged = sound();
    d.apply(damaged);
    std::vector<uint8_t> target(16, 0xEE);
    EXPECT_FALSE(converter.DecompressRleRGB16(2, 1, damaged.data(), uint32_t(damaged.size()), target.data(),
                                              d.capacity))
        << d.name;
    EXPECT_EQ(target[12], 0xEE) << d.name;
  }
}

TEST(ImageConverterFaults, CompressionThatDoesNotFitFailsWithoutWritingPastTheBuffer) {
  TsgImageConverter converter;
  const int columns = 64, rows = 32;
  std::vector<uint8_t> noise(size_t(columns) * rows * 2);
  uint32_t x = 12345;
  // A linear congruential generator in wrapping 32-bit arithmetic: the same noise in each run. The
  // byte comes from bits 16 to 23, as the lowest bits of such a generator repeat after short
  // periods.
  for (auto& b : noise) b = uint8_t((x = x * 1103515245u + 12345u) >> 16);
  // Worst-case RLE is larger than the frame plus its header.
  const uint32_t capacity = uint32_t(noise.size()) + 64;
  // The capacity is 4096 + 64 = 4160 bytes. Noise goes mostly into literal runs, each with a
  // control byte for at most 128 bytes, so about 32 bytes more are needed. The 32 bytes behind the
  // capacity are guards.
  std::vector<uint8_t> out(capacity + 32, 0xCD);
  EXPECT_EQ(converter.CompressRle(columns, rows, 16, noise.data(), out.data(), capacity), 0u);
  for (size_t i = capacity; i < out.size(); ++i) ASSERT_EQ(out[i], 0xCD);
  // JPEG lossless of noise into a buffer of the raw frame size.
  std::fill(out.begin(), out.end(), 0xCD);
  const uint32_t raw = uint32_t(noise.size());
  // A quarter of the raw size is 1024 bytes, far too little for noise that hardly compresses. The
  // guard area now begins there.
  EXPECT_EQ(converter.CompressJpegLossless(columns, rows, 16, noise.data(), out.data(), raw / 4), 0u);
  for (size_t i = raw / 4; i < out.size(); ++i) ASSERT_EQ(out[i], 0xCD);
  // With room it succeeds.
  std::vector<uint8_t> roomy(noise.size() * 2 + 1024);
  // The length must exceed the earlier capacity, which proves that the first call failed for lack
  // of room and not for another reason.
  EXPECT_GT(converter.CompressRle(columns, rows, 16, noise.data(), roomy.data(), uint32_t(roomy.size())), capacity);
}

TEST(ImageConverterLossy, SignedWideGreyIsBroughtIntoTwelveBitsKeepingRealValues) {
  TsgImageConverter converter;
  const int columns = 40, rows = 30;
  const size_t n = size_t(columns) * rows;
  std::vector<uint8_t> source(2 * n);
  std::vector<int> values(n);
  for (size_t i = 0; i < n; ++i) {
    // The column adds up to 39 * 200 = 7800 and the row up to 29 * 3 = 87, so the values span 7888
    // steps, more than the 4096 that 12 bits can hold.
    values[i] = -2000 + int((i % columns) * 200 + (i / columns) * 3);  // -2000 .. 5887
    const auto w = uint16_t(int16_t(values[i]));
    source[2 * i] = uint8_t(w);
    source[2 * i + 1] = uint8_t(w >> 8);
  }
  std::vector<uint8_t> packed(4 * n + 1024), decoded(2 * n);
  int32_t representation = 1;
  // With slope 1 and intercept -10 the real value of a sample is the sample less 10; the check at
  // the end compares against that.
  double slope = 1.0, intercept = -10.0;
  const uint32_t length = converter.CompressJpegLossy(columns, rows, source.data(), packed.data(), 16,
                                                      &representation, &slope, &intercept, 95,
                                                      uint32_t(packed.size()));
  ASSERT_GT(length, 0u);
  EXPECT_EQ(representation, 0);
  // Two sample steps share one stored step, so the top value is stored as about 7887 / 2 = 3943,
  // below 4096. The intercept takes in the smallest sample: -10 + 1 * -2000 = -2010.
  EXPECT_EQ(slope, 2.0);  // a range of 7888 needs a step of 2
  EXPECT_EQ(intercept, -2010.0);
  ASSERT_TRUE(converter.DecompressJpegLossy(columns, rows, packed.data(), length, decoded.data(),
                                            uint32_t(decoded.size())));
  int worst = 0;
  for (size_t i = 0; i < n; ++i) {
    const int stored = decoded[2 * i] | (decoded[2 * i + 1] << 8);
    ASSERT_LE(stored, 4095);
    const double real = slope * stored + intercept;
    // Example: the sample -2000 is stored as 0, and 2 * 0 - 2010 gives -2010, which is -2000 - 10.
    worst = std::max(worst, int(std::abs(real - (values[i] - 10))));
  }
  // The limit is in real values: at a slope of 2 it allows 20 stored steps, for the rounding and
  // the JPEG loss together.
  EXPECT_LE(worst, 40);
  // Without a slope and intercept to report into, such a frame is refused.
  representation = 1;
  // The first call left the representation at 0, so it was set back to 1 above; otherwise the
  // samples would count as unsigned and the case would be a different one.
  EXPECT_EQ(converter.CompressJpegLossy(columns, rows, source.data(), packed.data(), 16, &representation, nullptr,
                                        nullptr, 95, uint32_t(packed.size())),
            0u);
}

}  // namespace
