// The screen-capture block reader: complete and cut blocks, row and colour reordering, records,
// hostile headers that must be refused before any allocation, and the engine's own blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "derived/capture/TgbSCDataReader.h"
#include "engine/ScreenCapture.h"

using ORN_image::TgbSCDataReader;

namespace {

// The defaults describe a grey picture of 2 rows by 3 columns at 8 bits, which is 6 pixel bytes.
struct Picture {
  int32_t Rows = 2, Columns = 3, Samples = 1, Bits = 8;
  std::optional<int32_t> Count;  // N as written; none: the number of records
  std::vector<std::pair<std::string, std::string>> Records;
  std::vector<int32_t> Frames;
};

// Copies the four bytes in the machine's own order and at any alignment. The caller must keep at +
// 4 within the vector, as nothing is checked here.
void Put32(std::vector<uint8_t>& b, size_t at, int32_t v) { std::memcpy(b.data() + at, &v, 4); }

// A block whose pixel bytes count up from 0, followed by `extra` bytes.
std::vector<uint8_t> Block(const Picture& p, uint64_t pixelBytes, size_t extra = 0) {
  // The layout is a 156-byte header, then 136 bytes for each record, then the pixels; with two
  // records the pixels start at 156 + 272 = 428. The zero fill also ends the texts copied in
  // below.
  std::vector<uint8_t> b(156 + 136 * p.Records.size() + pixelBytes + extra, 0);
  Put32(b, 0, p.Rows);
  Put32(b, 4, p.Columns);
  Put32(b, 8, p.Samples);
  Put32(b, 12, p.Bits);
  Put32(b, 16, p.Bits);
  std::memcpy(b.data() + 40, "MONOCHROME2", 11);
  const double columnSpacing = 0.75, rowSpacing = 0.5;
  std::memcpy(b.data() + 112, &columnSpacing, 8);
  std::memcpy(b.data() + 120, &rowSpacing, 8);
  std::memcpy(b.data() + 128, "L\\P", 3);
  // Count lets a header claim a number of records other than the one that follows, while the
  // vector is still sized by the real records.
  Put32(b, 152, p.Count.value_or(int32_t(p.Records.size())));
  for (size_t i = 0; i < p.Records.size(); ++i) {
    const size_t at = 156 + 136 * i;
    // Within a record the class UID starts at 0, the instance UID at 65 and the frame index at
    // 132. A class UID must stay below 65 characters to keep its ending zero.
    std::memcpy(b.data() + at, p.Records[i].first.data(), p.Records[i].first.size());
    std::memcpy(b.data() + at + 65, p.Records[i].second.data(), p.Records[i].second.size());
    // Frames may be shorter than Records; the records left over get frame 0.
    Put32(b, at + 132, i < p.Frames.size() ? p.Frames[i] : 0);
  }
  for (uint64_t i = 0; i < pixelBytes; ++i) b[156 + 136 * p.Records.size() + i] = uint8_t(i);
  return b;
}

Picture Sized(int32_t rows, int32_t columns, int32_t samples, int32_t bits, std::optional<int32_t> count = {}) {
  Picture p;
  p.Rows = rows;
  p.Columns = columns;
  p.Samples = samples;
  p.Bits = bits;
  p.Count = count;
  return p;
}

// The first factor is widened so that the whole product is computed in 64 bits. The division
// rounds down: 5 rows of 3 one-bit pixels are 15 bits and give 1 byte. The sizes must not be
// negative, since the cast would turn them into huge values.
uint64_t SizeOf(const Picture& p) { return uint64_t(p.Rows) * p.Columns * p.Samples * p.Bits / 8; }

TEST(TgbSCDataReader, ReadsACompleteBlockAndRefusesOneByteLess) {
  Picture p;
  p.Records = {{"1.2.3", "4.5.6"}, {"1.2.3", "4.5.7"}};
  p.Frames = {0, 4};
  const auto block = Block(p, SizeOf(p));
  TgbSCDataReader reader;
  // The missing byte is the last pixel, so header and records are whole and the pixel length alone
  // causes the refusal. The same reader then takes the full block, which shows that a refusal does
  // not spoil it.
  EXPECT_FALSE(reader.Read(block.data(), int64_t(block.size() - 1), false));
  EXPECT_EQ(reader.ReadNext(block.data(), int64_t(block.size()), false), block.size());
  EXPECT_EQ(reader.GetPixelDataSize(), 6u);
  EXPECT_EQ(std::vector<uint8_t>(reader.GetPixelData(), reader.GetPixelData() + 6),
            (std::vector<uint8_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(reader.GetPhotometricInterpretation(), "MONOCHROME2");
  EXPECT_EQ(reader.GetPatientOrientation(), "L\\P");
  EXPECT_EQ(reader.Header().ColumnSpacing, 0.75);
  EXPECT_EQ(reader.Header().RowSpacing, 0.5);
  ASSERT_EQ(reader.ImageIDCount(), 2);
  EXPECT_EQ(reader.GetImageID(1)->InstanceUid(), "4.5.7");
  EXPECT_EQ(reader.GetImageID(1)->FrameIndex, 4);
  EXPECT_EQ(reader.GetImageID(0)->ClassUid(), "1.2.3");
  EXPECT_EQ(reader.GetImageID(-1), nullptr);
  EXPECT_EQ(reader.GetImageID(2), nullptr);
}

TEST(TgbSCDataReader, ABlockWithoutRecordsReads) {
  Picture p;
  const auto block = Block(p, SizeOf(p), 7);  // trailing bytes belong to the next block
  TgbSCDataReader reader;
  // ReadNext returns the bytes this block used, 162 of the 169 given, so that a caller can step to
  // the following block.
  EXPECT_EQ(reader.ReadNext(block.data(), int64_t(block.size()), false), 156u + 6);
  EXPECT_EQ(reader.ImageIDCount(), 0);
  EXPECT_EQ(reader.GetImageID(0), nullptr);
}

// Rows are two bytes wide, so the row starts count 0, 2, 4 and so on. With five rows the middle
// one, starting with 4, stays in place; four rows have no middle, and a single row has no partner.
TEST(TgbSCDataReader, ReorderExchangesRowsAroundTheMiddle) {
  struct Case {
    int32_t rows;
    std::vector<uint8_t> expected;  // first byte of each row after reading
  } cases[] = {{5, {8, 6, 4, 2, 0}}, {4, {6, 4, 2, 0}}, {1, {0}}};
  for (const auto& c : cases) {
    Picture p;
    p.Rows = c.rows;
    p.Columns = 2;
    const auto block = Block(p, SizeOf(p));
    TgbSCDataReader reader;
    ASSERT_TRUE(reader.Read(block.data(), int64_t(block.size()), true));
    for (int32_t r = 0; r < c.rows; ++r) {
      EXPECT_EQ(reader.GetPixelData()[2 * r], c.expected[size_t(r)]) << c.rows << " rows, row " << r;
      // The second byte shows that whole rows move and the bytes inside them keep their order.
      EXPECT_EQ(reader.GetPixelData()[2 * r + 1], c.expected[size_t(r)] + 1);
    }
  }
}

TEST(TgbSCDataReader, ColourIsSwappedOnlyWhenReordering) {
  Picture p;
  // One row keeps the row exchange from having any effect, so a difference can come from the
  // colour swap alone.
  p.Rows = 1;
  p.Columns = 2;
  p.Samples = 3;
  const auto block = Block(p, SizeOf(p));
  TgbSCDataReader reader;
  ASSERT_TRUE(reader.Read(block.data(), int64_t(block.size()), false));
  EXPECT_EQ(std::vector<uint8_t>(reader.GetPixelData(), reader.GetPixelData() + 6),
            (std::vector<uint8_t>{0, 1, 2, 3, 4, 5}));
  ASSERT_TRUE(reader.Read(block.data(), int64_t(block.size()), true));
  EXPECT_EQ(std::vector<uint8_t>(reader.GetPixelData(), reader.GetPixelData() + 6),
            (std::vector<uint8_t>{2, 1, 0, 5, 4, 3}));

  p.Bits = 16;  // 16-bit colour swaps whole samples
  // The block now holds 12 pixel bytes. The first pixel's samples are the pairs 0 1, 2 3 and 4 5;
  // the outer pairs change places, and the two bytes within each pair stay in order.
  const auto wide = Block(p, SizeOf(p));
  ASSERT_TRUE(reader.Read(wide.data(), int64_t(wide.size()), true));
  EXPECT_EQ(std::vector<uint8_t>(reader.GetPixelData(), reader.GetPixelData() + 6),
            (std::vector<uint8_t>{4, 5, 2, 3, 0, 1}));

  p.Samples = 1;  // grey is never swapped
  p.Bits = 8;
  p.Columns = 3;
  const auto grey = Block(p, SizeOf(p));
  ASSERT_TRUE(reader.Read(grey.data(), int64_t(grey.size()), true));
  EXPECT_EQ(std::vector<uint8_t>(reader.GetPixelData(), reader.GetPixelData() + 3),
            (std::vector<uint8_t>{0, 1, 2}));
}

TEST(TgbSCDataReader, RowsOfLessThanAByteAreNeverExchangedPastTheBuffer) {
  Picture p;
  p.Bits = 1;
  p.Rows = 3;
  p.Columns = 8;  // one byte a row: exchanged
  // The three rows are the single bytes 0, 1 and 2, so after the exchange the first byte is 2.
  auto block = Block(p, SizeOf(p));
  TgbSCDataReader reader;
  ASSERT_TRUE(reader.Read(block.data(), int64_t(block.size()), true));
  EXPECT_EQ(reader.GetPixelData()[0], 2);
  p.Columns = 3;  // rows of 3 bits: refused when reordering, read as they are otherwise
  p.Rows = 5;
  // Here 15 bits round down to one pixel byte, and a row of 3 bits has no whole byte that could be
  // exchanged.
  block = Block(p, SizeOf(p));
  EXPECT_FALSE(reader.Read(block.data(), int64_t(block.size()), true));
  EXPECT_TRUE(reader.Read(block.data(), int64_t(block.size()), false));
  EXPECT_EQ(reader.GetPixelDataSize(), 1u);
}

TEST(TgbSCDataReader, RefusesHostileBlocksBeforeAllocating) {
  // The products are chosen to defeat narrow arithmetic. 65536 times 65536 is 2 to the 32nd, which
  // is 0 in 32 bits and would pass a length check; four factors of the largest int32 value
  // overflow 64 bits as well.
  const int32_t big = std::numeric_limits<int32_t>::max();
  struct Case {
    const char* what;
    Picture picture;
  } cases[] = {
      {"negative N", Sized(2, 3, 1, 8, -1)},
      {"N beyond the block", Sized(2, 3, 1, 8, big)},
      {"negative rows", Sized(-2, 3, 1, 8)},
      {"zero columns", Sized(2, 0, 1, 8)},
      {"negative samples", Sized(2, 3, -3, 8)},
      {"negative bits", Sized(2, 3, 1, -8)},
      {"product wraps in 32 bits", Sized(65536, 65536, 1, 8)},
      {"4 GiB and more", Sized(65536, 65536, 3, 16)},
      {"largest sizes", Sized(big, big, big, big)},
  };
  for (const auto& c : cases) {
    // SizeOf is not used here because it would ask for the claimed size; 64 pixel bytes are
    // enough, as the header is what must be refused.
    auto block = Block(c.picture, 64);
    // A fresh reader for each case means that a null pointer and size 0 show this refusal kept
    // nothing.
    TgbSCDataReader reader;
    EXPECT_FALSE(reader.Read(block.data(), int64_t(block.size()), true)) << c.what;
    EXPECT_EQ(reader.GetPixelData(), nullptr) << c.what;
    EXPECT_EQ(reader.GetPixelDataSize(), 0u) << c.what;
  }
  TgbSCDataReader reader;
  // This block is valid at its full 162 bytes, so the refusals below come from the pointer or the
  // length alone. 155 is one byte short of the header.
  const auto block = Block(Picture{}, 6);
  EXPECT_FALSE(reader.Read(nullptr, 100, false));
  EXPECT_FALSE(reader.Read(block.data(), 0, false));
  EXPECT_FALSE(reader.Read(block.data(), -5, false));
  EXPECT_FALSE(reader.Read(block.data(), 155, false));
  EXPECT_EQ(reader.ReadHeader(block.data(), 155), 0u);
}

// The second block is smaller in both parts, going from three records to one and from six pixel
// bytes to one, so anything left over from the first would show in the counts.
TEST(TgbSCDataReader, ASecondReadReplacesTheFirstCompletely) {
  Picture first;
  first.Records = {{"1", "a"}, {"1", "b"}, {"1", "c"}};
  Picture second;
  second.Rows = 1;
  second.Columns = 1;
  second.Records = {{"2", "z"}};
  const auto a = Block(first, SizeOf(first)), b = Block(second, SizeOf(second));
  TgbSCDataReader reader;
  ASSERT_TRUE(reader.Read(a.data(), int64_t(a.size()), false));
  ASSERT_TRUE(reader.Read(b.data(), int64_t(b.size()), false));
  EXPECT_EQ(reader.ImageIDCount(), 1);
  EXPECT_EQ(reader.GetImageID(0)->InstanceUid(), "z");
  EXPECT_EQ(reader.GetPixelDataSize(), 1u);
}

TEST(TgbSCDataReader, ReadsTheEnginesCaptureAsTopDownRgb) {
  const int width = 3, height = 2;
  // Each value holds red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: 0x112233 must come
  // back as the bytes 0x11, 0x22, 0x33.
  const uint32_t pixels[] = {0x112233, 0x445566, 0x778899, 0xAABBCC, 0xDDEEFF, 0x010203};
  const auto block = ORN_engine::ScreenCaptureBlock(pixels, width, height, 0.5, 0.25,
                                                    {{"1.2.840.10008.5.1.4.1.1.2", "1.2.3.4", 0}});
  TgbSCDataReader reader;
  // Reordering is on, which reverses the rows and swaps red with blue. The pixels match the source
  // order afterwards, so the engine's block stores the bottom row first and blue before red.
  ASSERT_EQ(reader.ReadNext(block.data(), int64_t(block.size()), true), block.size());
  EXPECT_EQ(reader.Header().Rows, height);
  EXPECT_EQ(reader.Header().Columns, width);
  EXPECT_EQ(reader.GetPhotometricInterpretation(), "RGB");
  EXPECT_EQ(reader.GetImageID(0)->InstanceUid(), "1.2.3.4");
  // The index runs straight across rows, so rows must be packed at 3 * 3 = 9 bytes with no padding
  // between them.
  for (int i = 0; i < width * height; ++i) {
    EXPECT_EQ(reader.GetPixelData()[3 * i], uint8_t(pixels[i] >> 16)) << i;
    EXPECT_EQ(reader.GetPixelData()[3 * i + 1], uint8_t(pixels[i] >> 8)) << i;
    EXPECT_EQ(reader.GetPixelData()[3 * i + 2], uint8_t(pixels[i])) << i;
  }
}

}  // namespace
