// The factory basis as every factory has it: facade-made factories, the byte-stream helpers,
// the stream peek.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>

#include "components/tagbook/TagNames.h"
#include "dicom/elements/dataset/TanDDEItemValue.h"
#include "dicom/io/explicit/TanExplicitDDEFactory.h"
#include "dicom/io/factory/TanDDEFactoryBasis.h"
#include "platform/vcl/SysUtils.h"
#include "dicom/io/iod/TanDDEFactory.h"
#include "dicom/io/iod/TanIODFactoryTemplate.h"

namespace ORN_dicom {
namespace {

// The unsupported codes in the second loop leave both facades holding null, so Get() has to be
// checked before a facade is used through its arrow.
TEST(FactoryBasis, FacadesMakeFactoriesWithEmptyClosures) {
  using K = TransferSyntaxKind;
  for (K kind : {K::ImplicitLittle, K::ExplicitLittle, K::ExplicitBig, K::LosslessJpeg, K::Rle, K::LossyJpeg}) {
    TanDDEFactory f(kind);
    ASSERT_NE(f.Get(), nullptr) << KindNumber(kind);
    EXPECT_FALSE(f->FFindDDE);
    EXPECT_FALSE(f->FReplaceDDE);
    EXPECT_EQ(f->GetLastMessage(), nullptr);
    // static_cast checks nothing at run time, so this holds only while the factory behind each of
    // these kinds derives from TanDDEFactoryBasis.
    auto* basis = static_cast<TanDDEFactoryBasis*>(f.Get());
    EXPECT_EQ(basis->FCurrentSet, nullptr);
    // With no current set there is no element to read, and the answer is 0 rather than a failure.
    EXPECT_EQ(basis->GetSamplesPerPixel(), 0);
  }
  for (K kind : {K::Unsupported, static_cast<K>(8), static_cast<K>(200)}) {  // codes with no factory
    TanDDEFactory f(kind);
    EXPECT_EQ(f.Get(), nullptr);
    TanIODFactory iod(kind, 50);
    EXPECT_EQ(iod.Get(), nullptr);
  }
}

TEST(FactoryBasis, ByteStreamHelpers) {
  const char* empty = "";
  // The size counts the closing NUL, so an empty text still takes one byte.
  EXPECT_EQ(CStringSize(empty), 1u);
  unsigned char buffer[40] = {};
  TanByteWriter w{buffer, 0};
  WriteCString(w, "");
  EXPECT_EQ(w.FWritten, 1u);
  WriteCString(w, "TITLE");
  // One byte for the empty text, then five letters and a NUL: 1 + 6 = 7.
  EXPECT_EQ(w.FWritten, 7u);
  TanByteReader r{buffer, 7};
  EXPECT_EQ(ReadCString(r), "");
  EXPECT_EQ(ReadCString(r), "TITLE");
  EXPECT_EQ(r.FRemaining, 0u);
  // A text without its NUL in the remaining bytes is taken up to their end, no further.
  const unsigned char noNul[] = {'A', 'B', 'C'};
  // The count of 2 ends the reader before 'C', a readable byte, so a read past the count would
  // show up as "ABC".
  TanByteReader cut{noNul, 2};
  EXPECT_EQ(ReadCString(cut), "AB");
  EXPECT_EQ(cut.FRemaining, 0u);
}

// CopyCString copies the text with its NUL and leaves the position where it was.
TEST(FactoryBasis, CopyCStringCopiesTheTextAndItsNulInPlace) {
  for (const char* text : {"", "ORN_PRIVATE_PIXEL_DATA_TITLE"}) {
    SCOPED_TRACE(text);
    unsigned char buffer[40];
    // The fill differs from NUL and from the letters of both texts, so a stray write on either
    // side of the copy shows.
    std::memset(buffer, 0xEE, sizeof buffer);
    unsigned char* position = buffer + 3;
    EXPECT_EQ(CopyCString(position, text), buffer + 3);
    const size_t n = std::strlen(text);
    // n + 1 takes in the NUL; the longer text has 28 characters and ends at buffer[31], leaving
    // buffer[32] as the guard byte.
    EXPECT_EQ(std::memcmp(buffer + 3, text, n + 1), 0);
    EXPECT_EQ(buffer[3 + n], 0);
    EXPECT_EQ(buffer[4 + n], 0xEE) << "nothing written after the NUL";
    EXPECT_EQ(buffer[2], 0xEE) << "nothing written before the position";
  }
}

TEST(FactoryBasis, PeekedTagsLeaveTheStreamWhereItWas) {
  // The length is given because the bytes contain NULs, at which a plain C string would end.
  // Little-endian 08 00 60 00 reads as group 0x0008, element 0x0060.
  std::istringstream in(std::string("\x08\x00\x60\x00rest", 8));
  EXPECT_EQ(PeekStreamTag(in), tag::Modality);
  EXPECT_EQ(in.tellg(), 0);
  // Big-endian order swaps the bytes within each 16-bit half only; the group still comes before
  // the element.
  std::istringstream big(std::string("\x00\x08\x00\x60", 4));
  EXPECT_EQ(PeekStreamTag(big, true), tag::Modality);
  std::istringstream shortStream(std::string("\x08\x00", 2));
  // Two bytes cannot make a tag: the result is 0 and the stream is no longer good, which tells a
  // short stream from one that was peeked whole.
  EXPECT_EQ(PeekStreamTag(shortStream), 0u);
  EXPECT_FALSE(shortStream.good());
}

}  // namespace
}  // namespace ORN_dicom

namespace ORN_dicom {
namespace {

class PixelHelpers : public ::testing::Test {
 protected:
  void SetUp() override {
    f = std::make_unique<TanDDEFactory>(TransferSyntaxKind::ExplicitLittle);
    b = static_cast<TanDDEFactoryBasis*>(f->Get());
    // The basis only points at the fixture's set, so elements added later through Add are seen by
    // the next call.
    b->FCurrentSet = &set;
  }
  void Add(iDDE* e) { set.Insert(e); }
  std::unique_ptr<TanDDEFactory> f;
  TanDDEFactoryBasis* b = nullptr;
  TanDDESet<iDDE> set;
};

TEST_F(PixelHelpers, PlanarConfigurationFramesAndNumbers) {
  Add((*f)->MakeDDE(0x0028, 0x0004, 1, "RGB "));
  Add((*f)->MakeDDE(0x0028, 0x0010, 1, 4));
  Add((*f)->MakeDDE(0x0028, 0x0011, 1, 5));
  // These values are input as well as output: an attribute passed as -1 is not asked for and stays
  // -1, while 0 asks for it.
  int32_t columns = 0, rows = 0, high = -1, stored = -1, allocated = -1, planar = 0, frames = 0;
  std::string photometric;
  b->GetPixelAttributes(columns, rows, high, stored, allocated, photometric, planar, frames);
  EXPECT_EQ(photometric, "RGB");
  EXPECT_EQ(planar, 0);
  ASSERT_NE(set.Find(tag::PlanarConfiguration), nullptr);  // made for RGB
  EXPECT_EQ(set.Find(tag::PlanarConfiguration)->GetUShort(), 0);
  EXPECT_EQ(frames, 1);
  EXPECT_EQ(rows, 4);
  EXPECT_EQ(columns, 5);
  EXPECT_EQ(high, -1);
  // The next call reports the stored 1 but leaves the element at 0, so a second read would no
  // longer give the original value.
  set.Find(tag::PlanarConfiguration)->SetUShort(1);
  // The trailing space is padding and is ignored, giving 12; without this element the count was 1.
  Add((*f)->MakeDDE(0x0028, 0x0008, 1, "12 "));
  planar = 0;
  b->GetPixelAttributes(columns, rows, high, stored, allocated, photometric, planar, frames);
  EXPECT_EQ(planar, 1);
  EXPECT_EQ(set.Find(tag::PlanarConfiguration)->GetUShort(), 0);
  EXPECT_EQ(frames, 12);
  // Only a whole decimal integer is a frame count.
  for (const char* text : {"12abc", "1.5", "0x10", "99999999999", "-", ""}) {
    set.Find(tag::NumberOfFrames)->SetString(text);
    EXPECT_THROW(b->GetPixelAttributes(columns, rows, high, stored, allocated, photometric, planar, frames),
                 EConvertError)
        << text;
  }
  // A sign is part of a whole decimal integer, so a negative count is returned as it stands, not
  // thrown on.
  set.Find(tag::NumberOfFrames)->SetString("-3");
  b->GetPixelAttributes(columns, rows, high, stored, allocated, photometric, planar, frames);
  EXPECT_EQ(frames, -3);
}

TEST_F(PixelHelpers, PaddingLossyAndSamples) {
  // The same 16 bits are read by Pixel Representation: signed, 0xFFFF is 65535 - 65536 = -1;
  // unsigned, it is 65535. With no range limit element, the limit equals the value.
  Add((*f)->MakeDDEWithVR(0x0028, 0x0120, "US", 1, 0xFFFF));
  Add((*f)->MakeDDE(0x0028, 0x0103, 1, 1));
  int32_t value = 0, limit = 0;
  ASSERT_TRUE(b->GetPixelPaddingRange(value, limit));
  EXPECT_EQ(value, -1);
  EXPECT_EQ(limit, -1);
  set.Find(tag::PixelRepresentation)->SetUShort(0);
  ASSERT_TRUE(b->GetPixelPaddingRange(value, limit));
  EXPECT_EQ(value, 65535);
  EXPECT_FALSE(b->IsLossyCompressed());
  Add((*f)->MakeDDE(0x0028, 0x2110, 1, "01"));
  EXPECT_TRUE(b->IsLossyCompressed());
  EXPECT_EQ(b->GetSamplesPerPixel(), 0);
  // Without a set there is no lossy element to consult, so the answer is false until a source kind
  // closure is given, and then comes from the kind it reports.
  b->FCurrentSet = nullptr;
  EXPECT_FALSE(b->IsLossyCompressed());
  b->FGetSourceKind = [](TransferSyntaxKind& kind) { kind = TransferSyntaxKind::LossyJpeg; };
  EXPECT_TRUE(b->IsLossyCompressed());
}

}  // namespace
}  // namespace ORN_dicom

namespace ORN_dicom {
namespace {

// The closures a data-set factory lends its element factory, on the sets of a running operation.
class IODClosures : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureDDERegistry();
    // The closures work on whichever sets these pointers name: the target's for pixel attributes,
    // the source's for the icon.
    iod.FTargetSet = &target;
    iod.FSourceSet = &source;
  }
  TanIODFactoryTemplate<TanExplicitLEFactory> iod{50};
  TanDDESet<iDDE> target, source;
  iDDE* Make(uint16_t element, int value) { return iod.Factory().MakeDDE(0x0028, element, 1, value); }
  iDDE* MakeText(uint16_t element, const char* text) { return iod.Factory().MakeDDE(0x0028, element, 1, text); }
};

TEST_F(IODClosures, TargetAttributesAlwaysReadThePhotometricInterpretation) {
  struct Case {
    const char* stored;
    const char* given;
    bool planarMade;
  } cases[] = {{"RGB ", "", true},           {"RGB ", "NO", true},         {"MONOCHROME2 ", "NO", false},
               {"YBR_FULL", "RGB", false}, {"MONOCHROME2 ", "", false}};
  for (const Case& c : cases) {
    // A planar element made for the previous case would otherwise still be found in this one.
    target.Clear();
    target.Insert(MakeText(0x0004, c.stored));
    target.Insert(Make(0x0010, 4));
    std::string photometric = c.given;
    // One variable can stand for columns, high, stored and allocated because -1 marks each as
    // unwanted and none of them is written.
    int32_t none = -1, rows = 0, planar = 0, frames = 0;
    iod.Factory().FGetTargetPixelAttributes(none, rows, none, none, none, photometric, planar, frames);
    std::string trimmed = c.stored;
    // Drops the padding: in "RGB " the last non-space is at index 2, so erasing starts at 3.
    trimmed.erase(trimmed.find_last_not_of(' ') + 1);
    EXPECT_EQ(photometric, trimmed) << c.stored << " / " << c.given;
    EXPECT_EQ(planar, 0);
    EXPECT_EQ(rows, 4);
    EXPECT_EQ(none, -1);
    EXPECT_EQ(frames, 1);
    iDDE* made = target.Find(tag::PlanarConfiguration);
    EXPECT_EQ(made != nullptr, c.planarMade) << c.stored << " / " << c.given;
    if (made != nullptr) {
      EXPECT_EQ(made->GetUShort(), 0);
    }
  }
}

TEST_F(IODClosures, IconAttributesComeFromTheFirstIconItem) {
  struct Case {
    const char* photometric;
    int32_t samples;
  } cases[] = {{"MONOCHROME2 ", 1}, {"MONOCHROME1 ", 1}, {"RGB ", 3}, {"PALETTE COLOR ", 3}, {"YBR_FULL", 3}};
  for (const Case& c : cases) {
    source.Clear();
    iDDE* sequence = iod.Factory().MakeSequence(0x0088, 0x0200, 1);
    ASSERT_NE(sequence, nullptr);
    iDDE* item = iod.Factory().MakeItem(1);
    ASSERT_NE(item, nullptr);
    // A reference to the item's own set, not a copy; fields inserted here are what the closure
    // later finds through the sequence.
    TanDDESet<iDDE>& fields = *item->GetItem();
    fields.Insert(MakeText(0x0004, c.photometric));
    fields.Insert(Make(0x0010, 16));
    fields.Insert(Make(0x0011, 32));
    fields.Insert(Make(0x0100, 8));
    fields.Insert(Make(0x0101, 8));
    fields.Insert(Make(0x0102, 7));
    sequence->GetSequence()->Insert(item);
    source.Insert(sequence);
    // high starts at -1 and so stays unread, although the item holds a High Bit of 7.
    int32_t columns = 0, rows = 0, stored = 0, allocated = 0, high = -1, samples = 0;
    iod.Factory().FGetIconPixelAttributes(columns, rows, stored, allocated, high, samples);
    // The item has no Samples per Pixel element, so the number follows from the photometric text:
    // 1 for the two MONOCHROME kinds, 3 for the others here, PALETTE COLOR included.
    EXPECT_EQ(samples, c.samples) << c.photometric;
    EXPECT_EQ(columns, 32);
    EXPECT_EQ(rows, 16);
    EXPECT_EQ(stored, 8);
    EXPECT_EQ(allocated, 8);
    EXPECT_EQ(high, -1);  // not wanted
  }
}

}  // namespace
}  // namespace ORN_dicom
