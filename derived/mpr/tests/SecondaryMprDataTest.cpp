// The MPR data file: a written object reads back with the same values and bit patterns, cut
// and hostile files fail, and a byte count beyond the file is refused before any allocation.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <streambuf>
#include <string>

#include "derived/mpr/SecondaryMprData.h"
#include "platform/files/tests/BoundedFifoRead.h"
#include "platform/files/tests/TempFolder.h"

using namespace ORN_vistrel;

namespace {

// Builds a small MPR object in memory, writes it to bytes and reads those bytes back, whole, cut
// or patched at known offsets. Fill gives the object its values, Written turns it into a string,
// and ReadBytes feeds a string to a fresh object. The tests compare the copy with the source, or
// check that a failed read leaves no oversized pixel buffer. The offsets rest on one layout: 16
// bytes, the photometric text with its zero byte, 128 more bytes, a 4-byte pixel count, then the
// pixels.
std::string Written(const TanSecondaryMprData& data) {
  std::ostringstream out(std::ios::binary);
  EXPECT_TRUE(data.Write(out));
  return out.str();
}

// The pixel argument is stored as given and not checked against the rows and columns. The callers
// pass 12 bytes, which fits 2 rows x 3 columns x 1 sample x 2 bytes.
void Fill(TanSecondaryMprData& d, const char* photometric, const std::string& pixels) {
  IPixelMacro& m = *d.FPixelMacro;
  m.SetRows(2);
  m.SetColumns(3);
  m.SetSamplesPerPixel(1);
  m.SetBitsAllocated(16);
  m.SetBitsStored(12);
  m.SetHighBit(11);
  m.SetSpareValue(-7);
  m.SetPixelRepresentation(1);
  m.SetPhotometricInterpretation(photometric);
  d.FImagePlane->FPosition->SetX(-120.25);
  // The next double above 1.0 differs from it only in the last bit, so rounding through a float or
  // short text would lose it.
  d.FImagePlane->FPosition->SetY(std::nextafter(1.0, 2.0));
  // Minus zero compares equal to zero, so only a sign-bit check or a byte comparison can show that
  // it survived.
  d.FImagePlane->FPosition->SetZ(-0.0);
  d.FImagePlane->FOrientation->FRowVector->SetX(1);
  d.FImagePlane->FOrientation->FColumnVector->SetZ(-1);
  d.FImagePlane->FPixelSpacing->SetRowSpacing(0.5);
  d.FImagePlane->FPixelSpacing->SetColumnSpacing(0.75);
  d.FImagePlane->SetSliceThickness(1.25);
  d.FImagePlane->SetSliceLocation(-33.5);
  d.FSourceImageIndxes->SetFirst(4);
  d.FSourceImageIndxes->SetCount(3);
  d.FWindowLevel->SetWidth(400);
  d.FWindowLevel->SetCenter(40);
  d.FPixelData->Assign(pixels.data(), uint32_t(pixels.size()));
}

// A string stream can report its position and its end, so this takes the path where the bytes left
// are known; PipeBuffer covers the other one.
bool ReadBytes(TanSecondaryMprData& d, const std::string& bytes) {
  std::istringstream in(bytes, std::ios::binary);
  return d.Read(in);
}

TEST(SecondaryMprData, WritingAndReadingBackKeepsEveryValueAndBitPattern) {
  for (const char* photometric : {"MONOCHROME2", ""}) {
    SCOPED_TRACE(photometric);
    TanSecondaryMprData d;
    Fill(d, photometric, std::string(12, '\x5A'));
    const std::string bytes = Written(d);
    // For the 11 letters of MONOCHROME2 this is 11 + 149 + 12 = 172 bytes. The 149 is the 17 bytes
    // around the text, the 128 after it and the 4 of the count.
    EXPECT_EQ(bytes.size(), std::strlen(photometric) + 149 + 12);
    // The pixel count sits at T + 128 with T = 17 + n.
    uint32_t count = 0;
    // Copied out with memcpy because the offset shifts with the text length and need not be
    // aligned for a 32-bit read.
    std::memcpy(&count, bytes.data() + 17 + std::strlen(photometric) + 128, 4);
    EXPECT_EQ(count, 12u);
    TanSecondaryMprData back;
    ASSERT_TRUE(ReadBytes(back, bytes));
    // Writing the copy again and comparing bytes covers every stored field at once, including
    // differences that == on doubles would miss.
    EXPECT_EQ(Written(back), bytes);
    EXPECT_EQ(back.FPixelMacro->GetSpareValue(), -7);
    EXPECT_STREQ(back.FPixelMacro->GetPhotometricInterpretation(), photometric);
    EXPECT_TRUE(std::signbit(back.FImagePlane->FPosition->GetZ()));
    EXPECT_EQ(back.FImagePlane->FPosition->GetY(), std::nextafter(1.0, 2.0));
    EXPECT_EQ(back.FImagePlane->FOrientation->FColumnVector->GetZ(), -1);
  }
}

// IndexAt gives first + i while i is below the count and -1 otherwise: with first 10 and count 3,
// index 2 gives 12 and index 3 gives -1.
TEST(SecondaryMprData, SourceIndexesCountUnsigned) {
  TanSourceImageIndxes indexes;
  EXPECT_TRUE(indexes.IsEmpty());
  EXPECT_EQ(indexes.IndexAt(0), -1);
  indexes.SetFirst(10);
  indexes.SetCount(3);
  EXPECT_EQ(indexes.IndexAt(0), 10);
  EXPECT_EQ(indexes.IndexAt(2), 12);
  EXPECT_EQ(indexes.IndexAt(3), -1);
  indexes.SetCount(-1);  // as unsigned, no index lies below it but wraps
  // The count -1 is 0xFFFFFFFF as unsigned, and the index asked for is that same number, so it is
  // not below the count.
  EXPECT_EQ(indexes.IndexAt(uint32_t(-1)), -1);
}

TEST(SecondaryMprData, CutAndHostileFilesFail) {
  TanSecondaryMprData d;
  Fill(d, "MONOCHROME2", std::string(12, '\x11'));
  const std::string whole = Written(d);
  // 17 + 11 + 128 = 156, where 11 is the length of MONOCHROME2. Another text in Fill, or a change
  // of layout, has to be followed here.
  const size_t countAt = 17 + 11 + 128;
  // Keeps everything before the count, puts in another count and leaves 12 pixel bytes behind it,
  // so only the claim about the size changes.
  auto withCount = [&](uint32_t count) {
    std::string b = whole.substr(0, countAt);
    b.append(reinterpret_cast<const char*>(&count), 4);
    return b + std::string(12, '\x11');
  };
  struct Case {
    const char* what;
    std::string bytes;
    bool reads;
    uint32_t pixels;
  } cases[] = {
      {"complete", whole, true, 12},
      {"extra bytes after the pixels", whole + "tail", true, 12},
      {"one pixel byte short", whole.substr(0, whole.size() - 1), false, 0},
      {"count 0 at the end", withCount(0).substr(0, countAt + 4), true, 0},
      {"count cut short", whole.substr(0, countAt + 2), false, 0},
      {"text without its zero byte", whole.substr(0, 16 + 5), false, 0},
      {"fixed field cut short", whole.substr(0, 40), false, 0},
      {"empty file", "", false, 0},
      {"count beyond the file", withCount(13), false, 0},
      {"4 GiB count", withCount(0xFFFFFFFFu), false, 0},
  };
  // A count of 13 with 12 bytes left must fail just as the largest 32-bit count does. Bytes after
  // the counted pixels are ignored, so the file with a tail still reads as 12.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TanSecondaryMprData back;
    EXPECT_EQ(ReadBytes(back, c.bytes), c.reads);
    if (c.reads) {
      EXPECT_EQ(back.FPixelData->GetSize(), c.pixels);
      // The data pointer is null exactly when there are no pixels.
      EXPECT_EQ(back.FPixelData->GetData() == nullptr, c.pixels == 0);
    } else {
      // Nothing beyond the file was ever allocated.
      EXPECT_LE(back.FPixelData->GetSize(), c.bytes.size());
    }
  }
}

// Rows and Columns are signed 16-bit numbers read as they stand: a negative one reads (the image
// builder refuses the slice later), the lowest one as -32768, never as a large size.
TEST(SecondaryMprData, NegativeRowsAndColumnsReadAsTheyStand) {
  TanSecondaryMprData d;
  Fill(d, "MONOCHROME2", std::string(12, '\x11'));
  const std::string whole = Written(d);
  const struct {
    int16_t rows, columns;
  } cases[] = {{-1, 3}, {2, -7}, {int16_t(0x8000), int16_t(0x8000)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + " x " + std::to_string(c.columns));
    std::string bytes = whole;
    // Rows are the first two bytes of the file and columns the next two, so both can be patched in
    // place without moving anything else.
    std::memcpy(bytes.data(), &c.rows, 2);
    std::memcpy(bytes.data() + 2, &c.columns, 2);
    TanSecondaryMprData back;
    ASSERT_TRUE(ReadBytes(back, bytes));
    EXPECT_EQ(back.FPixelMacro->GetRows(), c.rows);
    EXPECT_EQ(back.FPixelMacro->GetColumns(), c.columns);
    EXPECT_STREQ(back.FPixelMacro->GetPhotometricInterpretation(), "MONOCHROME2");
    // The text and the 12 pixel bytes still arrive, because the pixel size comes from the stored
    // count and not from rows times columns.
    EXPECT_EQ(back.FPixelData->GetSize(), 12u);
  }
}

// A stream that cannot seek, as a pipe: it cannot tell the bytes left, and it records the
// largest read asked of it.
class PipeBuffer : public std::streambuf {
 public:
  // The get area must point into the member and not into the parameter, which is gone once the
  // constructor returns. No seek function is overridden, and the base class answers a seek with
  // failure, so tellg reports -1.
  explicit PipeBuffer(std::string bytes) : bytes_(std::move(bytes)) { setg(bytes_.data(), bytes_.data(), bytes_.data() + bytes_.size()); }
  std::streamsize largestRead = 0;

 protected:
  // Notes the size asked for, not the size delivered, so a huge request shows up even when the
  // stream holds only a few bytes.
  std::streamsize xsgetn(char* out, std::streamsize count) override {
    largestRead = std::max(largestRead, count);
    return std::streambuf::xsgetn(out, count);
  }

 private:
  std::string bytes_;
};

// With no way to learn the bytes left, a false count shows only when the data runs out, so the
// reader must go in bounded steps.
TEST(SecondaryMprData, AStreamThatCannotTellIsReadInPieces) {
  TanSecondaryMprData d;
  Fill(d, "MONOCHROME2", std::string(12, '\x11'));
  const std::string whole = Written(d);
  const size_t countAt = 17 + 11 + 128;
  auto withCount = [&](uint32_t count) {
    std::string b = whole.substr(0, countAt);
    b.append(reinterpret_cast<const char*>(&count), 4);
    return b + std::string(12, '\x11');
  };
  const struct {
    const char* what;
    std::string bytes;
    bool reads;
  } cases[] = {
      {"complete", whole, true},
      {"count beyond the stream", withCount(13), false},
      {"512 MiB count", withCount(512u << 20), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PipeBuffer pipe(c.bytes);
    std::istream in(&pipe);
    TanSecondaryMprData back;
    EXPECT_EQ(back.Read(in), c.reads);
    // No single read may exceed 1 MiB, even when the count claims 512 MiB.
    EXPECT_LE(pipe.largestRead, std::streamsize(1) << 20);
    // A failed read ends with an empty pixel buffer and keeps none of the bytes it did get.
    EXPECT_EQ(back.FPixelData->GetSize(), c.reads ? 12u : 0u);
  }
}

TEST(SecondaryMprData, ReadsFilesAndRefusesWhatCannotBeOpened) {
  vistrel_test::TempFolder folder;
  TanSecondaryMprData d;
  Fill(d, "MONOCHROME2", std::string(12, '\x22'));
  const std::string path = folder / "0000000A";
  // The temporary stream is closed at the end of this statement, so the bytes are on disk before
  // the file is read.
  std::ofstream(path, std::ios::binary) << Written(d);
  TanSecondaryMprData back;
  ASSERT_TRUE(ReadMprDataFile(back, path));
  // Fill sets the first source index to 4, so index 1 gives 5.
  EXPECT_EQ(back.FSourceImageIndxes->IndexAt(1), 5);
  TanSecondaryMprData none;
  EXPECT_FALSE(ReadMprDataFile(none, folder / "missing"));
  // A pipe under the name is refused at once: the engine's reader never waits for a writer.
  const std::string fifo = folder / "0000000B";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Starts as true so that the final check passes only if the call ran and returned false.
  bool read = true;
  // Opening a pipe for reading normally blocks until a writer opens it, and here there is none.
  EXPECT_TRUE(vistrel_test::ReturnsWithoutAWriter(fifo, [&] { read = ReadMprDataFile(none, fifo); }));
  EXPECT_FALSE(read);
}

}  // namespace
