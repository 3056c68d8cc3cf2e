// Pixel data in the element factories: fragments joined, native copies between byte orders,
// encapsulated frames decoded (frame boundaries without an offset table, bad frame counts) and
// agreement with dcmtk's decoders on files dcmtk compresses at test time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <filesystem>
#include <string>
#include <vector>

#include "components/tagbook/TagNames.h"
#include "dicom/elements/dataset/TanEPDValue.h"
#include "dicom/elements/element/ElementClasses.h"
#include "dicom/io/explicit/TanExplicitDDEFactory.h"
#include "dicom/io/file/TanDicomFileObject.h"
#include "dicom/io/implicit/TanImplicitDDEFactory.h"
#include "dicom/io/iod/TanDDEFactory.h"
#include "dicom/io/pixel/TanFrameSplitter.h"
#include "dicom/io/tests/Bytes.h"
#include "codecs/TsgImageConverter.h"

namespace ORN_dicom {
namespace {

namespace fs = std::filesystem;
using Bytes8 = std::vector<uint8_t>;

// An element with no data pointer yields an empty vector, so tests can compare contents without a
// null check of their own. The element itself must not be null.
Bytes8 ValueOf(iDDE* e) {
  const uint8_t* p = e->GetData();
  return p == nullptr ? Bytes8{} : Bytes8(p, p + e->GetLength());
}

// The owner's closures over one set that is both source and target.
void Bind(TanDDEFactoryBasis& f, TanDDESet<iDDE>& set, TransferSyntaxKind kind) {
  // The closures hold the set by reference, so the set must still exist whenever the factory
  // decodes. Lookups, removals and attribute reads then act on the same set, which lets a test see
  // what a decode changed in it.
  f.FFindDDE = [&set](uint32_t tag, iDDE** found, uint8_t) { return *found = set.Find(tag); };
  f.FRemoveDDE = [&set](uint32_t tag) { set.DeleteByTag(tag); };
  f.FGetTargetPixelAttributes = [&f, &set](int32_t& columns, int32_t& rows, int32_t& bitsStored,
                                           int32_t& bitsAllocated, int32_t& highBit, std::string& photometric,
                                           int32_t& planar, int32_t& frames) {
    // PixelAttributesOf takes highBit before bitsStored and bitsAllocated, while the closure
    // receives it after them. They are all int32_t references, so a wrong order here would compile
    // and silently mix up the values.
    f.PixelAttributesOf(set, columns, rows, highBit, bitsStored, bitsAllocated, photometric, planar, frames);
  };
  // The kind is copied into the closure because the parameter is gone once Bind returns.
  f.FGetSourceKind = [kind](TransferSyntaxKind& k) { k = kind; };
}

class PixelData : public ::testing::Test {
 protected:
  void SetUp() override { EnsureDDERegistry(); }
};

TEST_F(PixelData, FragmentsAreJoinedIntoOneValue) {
  const uint8_t a[] = {1, 2, 3}, b[] = {4, 5, 6, 7, 8};
  TanImplicitDDEFactory implicit;
  // After the count come pairs of uint32_t length and pointer, read from a variable argument list,
  // so the lengths need their exact type. Here 3 bytes of a and the first 4 of b make 7, and a
  // zero pads them to 8. OB is asked for, but the implicit factory answers OW.
  std::unique_ptr<iDDE> e(implicit.MakePixelData(vr::OB, 2, uint32_t{3}, a, uint32_t{4}, b));
  EXPECT_EQ(e->VR(), vr::OW);
  EXPECT_EQ(ValueOf(e.get()), (Bytes8{1, 2, 3, 4, 5, 6, 7, 0}));
  e.reset(implicit.MakePixelData(vr::OB, 0));
  EXPECT_EQ(e->VR(), vr::OW);
  EXPECT_EQ(e->Length(), 0u);

  TanExplicitLEFactory le;
  // With 3 + 5 = 8 bytes the joined length is already even, so no padding follows, and the
  // explicit factory keeps the OB it was given.
  e.reset(le.MakePixelData(vr::OB, 2, uint32_t{3}, a, uint32_t{5}, b));
  EXPECT_EQ(e->VR(), vr::OB);
  EXPECT_EQ(ValueOf(e.get()), (Bytes8{1, 2, 3, 4, 5, 6, 7, 8}));
  // A single odd fragment is padded too: 5 bytes become 6.
  e.reset(le.MakePixelData(vr::OW, 1, uint32_t{5}, b));
  EXPECT_EQ(e->Length(), 6u);
  e.reset(le.MakePixelData(vr::OB, 0));
  EXPECT_EQ(e->Length(), 0u);
}

TEST_F(PixelData, NativeCopiesTurnWordsBetweenByteOrders) {
  const uint8_t raw[] = {1, 2, 3, 4};
  // Three elements share the same raw bytes but differ in how they are read: the first word is
  // 0x0201 in the little-endian element and 0x0102 in the big-endian one. A copy keeps the word's
  // value, so bytes swap only when source and target orders differ. OB has no words and is copied
  // unchanged.
  dde::LongWords little(0x7FE0, 0x0010, vr::OW, raw, 4);
  dde::LongWordsBE big(0x7FE0, 0x0010, vr::OW, raw, 4);
  dde::LongBytes bytes(0x7FE0, 0x0010, vr::OB, raw, 4);
  TanImplicitDDEFactory implicit;
  TanExplicitLEFactory le;
  TanExplicitBEFactory be;
  struct Case {
    iDDEFactory* factory;
    iDDE* source;
    Bytes8 stored;
    uint16_t vr;
  } cases[] = {
      {&le, &little, {1, 2, 3, 4}, vr::OW},       {&le, &big, {2, 1, 4, 3}, vr::OW},
      {&be, &little, {2, 1, 4, 3}, vr::OW},       {&be, &big, {1, 2, 3, 4}, vr::OW},
      {&implicit, &big, {2, 1, 4, 3}, vr::OW},    {&implicit, &little, {1, 2, 3, 4}, vr::OW},
      {&le, &bytes, {1, 2, 3, 4}, vr::OB},        {&be, &bytes, {1, 2, 3, 4}, vr::OB},
  };
  for (const Case& c : cases) {
    // The trace shows the index of the case, which works because c is a reference into the array;
    // a copy would have an unrelated address.
    SCOPED_TRACE(&c - cases);
    std::unique_ptr<iDDE> e(c.factory->MakeDDEFromDDE(c.source));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Tag(), tag::PixelData);
    EXPECT_EQ(e->VR(), c.vr);
    EXPECT_EQ(e->Length(), 4u);
    EXPECT_EQ(ValueOf(e.get()), c.stored);
  }
  // Round trip little -> big -> little is byte-identical.
  std::unique_ptr<iDDE> there(be.MakeDDEFromDDE(&little));
  std::unique_ptr<iDDE> back(le.MakeDDEFromDDE(there.get()));
  EXPECT_EQ(ValueOf(back.get()), (Bytes8{1, 2, 3, 4}));
}

// An 8-bit grey image of 4 x 2 pixels with frame number f in every pixel's low bits.
Bytes8 GreyFrame(uint8_t f) {
  Bytes8 p(8);
  // The frame number lands in the upper four bits and the pixel index in the lower: GreyFrame(2)
  // holds 0x20 to 0x27. No two pixels of the test frames are equal, so a swapped or shifted frame
  // shows up in the comparison.
  for (size_t i = 0; i < p.size(); ++i) p[i] = uint8_t(f * 16 + i);
  return p;
}

Bytes8 Rle(const Bytes8& frame) {
  Bytes8 out(1024);
  TsgImageConverter c;
  // The buffer starts larger than eight pixels need and is cut to the size the converter returns.
  // A return of 0 leaves an empty vector, which the callers' checks for empty catch.
  out.resize(c.CompressRle(4, 2, 8, frame.data(), out.data(), uint32_t(out.size())));
  return out;
}

Bytes8 LosslessJpeg(const Bytes8& frame) {
  Bytes8 out(4096);
  TsgImageConverter c;
  out.resize(c.CompressJpegLossless(4, 2, 8, frame.data(), out.data(), uint32_t(out.size())));
  return out;
}

// An encapsulated pixel-data element with an empty offset table and the given fragments.
iDDE* Encapsulated(const std::vector<Bytes8>& fragments) {
  testing::Bytes b;
  // Explicit little-endian header: tag, VR, two reserved bytes, then the undefined length
  // 0xFFFFFFFF, which means that items follow up to a sequence delimiter. The first item is the
  // offset table, here of length 0.
  b.u16(0x7FE0).u16(0x0010).str("OB").u16(0).u32(0xFFFFFFFFu);
  b.u16(0xFFFE).u16(0xE000).u32(0);
  for (Bytes8 f : fragments) {
    // Item lengths must be even. The loop variable is a copy, so the padding byte does not reach
    // the caller's fragment.
    if (f.size() % 2) f.push_back(0);
    b.u16(0xFFFE).u16(0xE000).u32(uint32_t(f.size()));
    b.b.insert(b.b.end(), f.begin(), f.end());
  }
  b.u16(0xFFFE).u16(0xE0DD).u32(0);
  TanExplicitLEFactory reader;
  // The buffer and the reader both end with this function, so the returned element must not depend
  // on either. The caller owns it.
  return reader.MakeDDEFromRange(b.b.data(), b.b.data() + b.b.size());
}

// Describes 2 rows of 4 columns with one 8-bit sample, so a frame is 8 bytes. The frame count is
// passed as text, which lets a test give a count that is not a number.
void GreyAttributes(TanDDESet<iDDE>& set, iDDEFactory& f, const char* frames) {
  set.Insert(f.MakeDDE(0x0028, 0x0002, 1, 1));
  set.Insert(f.MakeDDE(0x0028, 0x0004, 1, "MONOCHROME2"));
  set.Insert(f.MakeDDE(0x0028, 0x0008, 1, frames));
  set.Insert(f.MakeDDE(0x0028, 0x0010, 1, 2));
  set.Insert(f.MakeDDE(0x0028, 0x0011, 1, 4));
  set.Insert(f.MakeDDE(0x0028, 0x0100, 1, 8));
  set.Insert(f.MakeDDE(0x0028, 0x0101, 1, 8));
}

TEST_F(PixelData, FramesWithoutAnOffsetTableKeepTheirBoundaries) {
  const Bytes8 f0 = GreyFrame(1), f1 = GreyFrame(2), f2 = GreyFrame(3);
  Bytes8 all = f0;
  all.insert(all.end(), f1.begin(), f1.end());
  all.insert(all.end(), f2.begin(), f2.end());
  const Bytes8 r0 = Rle(f0), r1 = Rle(f1), r2 = Rle(f2);
  ASSERT_FALSE(r0.empty());
  Bytes8 j0 = LosslessJpeg(f0), j1 = LosslessJpeg(f1), j2 = LosslessJpeg(f2);
  ASSERT_FALSE(j0.empty());
  // Make the second JPEG stream start at an odd offset within the one fragment.
  if (j0.size() % 2 == 0) j0.push_back(0);
  // The first stream now has an odd length, and the others follow it directly, so the second one
  // starts at an odd offset.
  Bytes8 jpegs = j0;
  jpegs.insert(jpegs.end(), j1.begin(), j1.end());
  jpegs.insert(jpegs.end(), j2.begin(), j2.end());
  // The same streams each starting at an even offset (a padding byte after an odd length).
  const auto even = [](Bytes8 b) {
    if (b.size() % 2 != 0) b.push_back(0);
    return b;
  };
  // The first stream was made odd above, so this adds one more zero to it, and the second stream
  // starts at an even offset.
  Bytes8 evenJpegs = even(j0);
  for (const Bytes8* j : {&j1, &j2}) {
    const Bytes8 e = even(*j);
    evenJpegs.insert(evenJpegs.end(), e.begin(), e.end());
  }
  // The RLE header takes 64 bytes, so a cut at 70 leaves it whole in the first part and divides
  // the coded data. 70 is also even; an odd cut would make Encapsulated put a padding byte in the
  // middle of the frame. The JPEG case cuts at 10 for the same evenness.
  const Bytes8 r1a(r1.begin(), r1.begin() + 70), r1b(r1.begin() + 70, r1.end());
  ASSERT_GT(r1.size(), 70u);
  Bytes8 rAll = r0;
  rAll.insert(rAll.end(), r1.begin(), r1.end());

  struct Case {
    const char* name;
    std::vector<Bytes8> fragments;
    TransferSyntaxKind kind;
  } cases[] = {
      {"RLE, one fragment per frame", {r0, r1, r2}, TransferSyntaxKind::Rle},
      {"RLE, a frame over two fragments", {r0, r1a, r1b, r2}, TransferSyntaxKind::Rle},
      {"lossless JPEG, one fragment per frame", {j0, j1, j2}, TransferSyntaxKind::LosslessJpeg},
      {"lossless JPEG, all frames in one fragment", {jpegs}, TransferSyntaxKind::LosslessJpeg},
      {"lossless JPEG, all frames in one fragment at even offsets", {evenJpegs}, TransferSyntaxKind::LosslessJpeg},
      {"lossless JPEG, a frame over two fragments",
       {j0, Bytes8(j1.begin(), j1.begin() + 10), Bytes8(j1.begin() + 10, j1.end()), j2},
       TransferSyntaxKind::LosslessJpeg},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own factory and set, because the bound set is also the target and a
    // decode may rewrite its attributes.
    TanExplicitLEFactory f;
    TanDDESet<iDDE> set;
    GreyAttributes(set, f, "3");
    Bind(f, set, c.kind);
    std::unique_ptr<iDDE> source(Encapsulated(c.fragments));
    ASSERT_NE(source, nullptr);
    std::unique_ptr<iDDE> made(f.MakeDDEFromDDE(source.get()));
    ASSERT_NE(made, nullptr) << f.FLastMessage;
    EXPECT_EQ(made->VR(), vr::OB);
    // The frames must come out in order and without gaps: 3 frames of 8 bytes, 24 in total,
    // whatever the fragment layout was.
    EXPECT_EQ(ValueOf(made.get()), all);
    // Reading never fills the source's offset table.
    EXPECT_FALSE(source->GetEncapsulatedPixelData()->FFrames.HasOffsetTable());
  }
}

// A failed decode leaves the factory's last message alone; the data-set factory names the
// element that could not be made.
TEST_F(PixelData, BadFrameCountsFailAndLeaveTheMessageAlone) {
  const Bytes8 r0 = Rle(GreyFrame(1)), r1 = Rle(GreyFrame(2));
  // Two frames are supplied. "0" and "-2" are not positive counts, "abc" is not a number, and "3"
  // asks for one frame more than the fragments hold.
  for (const char* frames : {"0", "abc", "-2", "3"}) {
    SCOPED_TRACE(frames);
    TanExplicitLEFactory f;
    TanDDESet<iDDE> set;
    GreyAttributes(set, f, frames);
    Bind(f, set, TransferSyntaxKind::Rle);
    std::unique_ptr<iDDE> source(Encapsulated({r0, r1}));
    std::unique_ptr<iDDE> made(f.MakeDDEFromDDE(source.get()));
    EXPECT_EQ(made, nullptr);
    EXPECT_TRUE(f.FLastMessage.empty()) << f.FLastMessage;
  }
}

TEST_F(PixelData, IconPixelDataChangesOnlyItsItem) {
  // Colour RLE inside an item: the item's photometric attributes follow; the grey image's stay.
  Bytes8 rgb(4 * 2 * 3);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(i * 7);
  Bytes8 rle(2048);
  TsgImageConverter c;
  rle.resize(c.CompressRleRGB(4, 2, 1, rgb.data(), rle.data(), uint32_t(rle.size())));
  ASSERT_FALSE(rle.empty());
  TanExplicitLEFactory f;
  TanDDESet<iDDE> top, item;
  // Both sets start with the same colour attributes, planar configuration 1 included. The top set
  // is then turned grey but keeps that 1, so a decode that wrote to the wrong set would be seen in
  // the last check.
  for (TanDDESet<iDDE>* s : {&top, &item}) {
    s->Insert(f.MakeDDE(0x0028, 0x0002, 1, 3));
    s->Insert(f.MakeDDE(0x0028, 0x0004, 1, "YBR_FULL"));
    s->Insert(f.MakeDDE(0x0028, 0x0006, 1, 1));
    s->Insert(f.MakeDDE(0x0028, 0x0010, 1, 2));
    s->Insert(f.MakeDDE(0x0028, 0x0011, 1, 4));
    s->Insert(f.MakeDDE(0x0028, 0x0100, 1, 8));
    s->Insert(f.MakeDDE(0x0028, 0x0101, 1, 8));
  }
  top.Find(tag::SamplesPerPixel)->SetUShort(1);
  top.Find(tag::PhotometricInterpretation)->SetString("MONOCHROME2");
  Bind(f, top, TransferSyntaxKind::Rle);
  // The closures are bound to the top set, so these two fields are what direct the decode to the
  // item. They must be set before the element is made.
  f.FCurrentSet = &item;
  f.FPixelDataInItem = 1;
  std::unique_ptr<iDDE> source(Encapsulated({rle}));
  std::unique_ptr<iDDE> made(f.MakeDDEFromDDE(source.get()));
  ASSERT_NE(made, nullptr) << f.FLastMessage;
  EXPECT_EQ(made->GetLength(), 24u);
  // Only three characters are compared, since a text of odd length may carry a padding space.
  EXPECT_EQ(item.Find(tag::PhotometricInterpretation)->GetString().substr(0, 3), "RGB");
  EXPECT_EQ(item.Find(tag::PlanarConfiguration)->GetUShort(), 0);
  EXPECT_EQ(top.Find(tag::SamplesPerPixel)->GetUShort(), 1);
  EXPECT_EQ(top.Find(tag::PhotometricInterpretation)->GetString(), "MONOCHROME2");
  EXPECT_EQ(top.Find(tag::PlanarConfiguration)->GetUShort(), 1);
}

// ---- agreement with dcmtk ----

const fs::path kPydicom = "/usr/lib/python3/dist-packages/pydicom/data/test_files";

// True only for exit status 0. In a chain joined with && a failing first command makes the whole
// result false.
bool Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// The pixel bytes of a file with interleaved colour samples.
Bytes8 NativePixels(TanDicomFileObject& file) {
  iDDE* e = file.FDataSet.Find(tag::PixelData);
  Bytes8 p = e != nullptr ? ValueOf(e) : Bytes8{};
  iDDE* planar = file.FDataSet.Find(tag::PlanarConfiguration);
  iDDE* samples = file.FDataSet.Find(tag::SamplesPerPixel);
  // Samples that are already interleaved, or not three per pixel, are returned as stored. Past
  // this point the file must have Columns and Rows, which are read without a null check.
  if (planar == nullptr || planar->GetUShort() == 0 || samples == nullptr || samples->GetUShort() != 3) return p;
  const uint32_t columns = file.FDataSet.Find(tag::Columns)->GetUShort();
  const uint32_t rows = file.FDataSet.Find(tag::Rows)->GetUShort();
  const size_t plane = size_t(columns) * rows, frame = plane * 3;
  Bytes8 out(p.size());
  // Moves sample s of pixel i from its plane to its pixel, one byte per sample. With 4 x 2 pixels
  // a plane is 8 bytes, so the second sample of pixel 1 goes from offset 9 to offset 4. Bytes
  // after the last whole frame stay zero.
  for (size_t f = 0; f + frame <= p.size(); f += frame)
    for (size_t i = 0; i < plane; ++i)
      for (size_t s = 0; s < 3; ++s) out[f + i * 3 + s] = p[f + s * plane + i];
  return out;
}

TEST_F(PixelData, DecodedLikeDcmtk) {
  if (!fs::exists("/usr/bin/dcmcjpeg") || !fs::exists(kPydicom)) GTEST_SKIP() << "dcmtk or pydicom's files missing";
  const fs::path dir = fs::temp_directory_path() / ("vistrel_pixel_" + std::to_string(std::random_device{}()));
  fs::create_directories(dir);
  struct Case {
    const char* source;
    const char* compress;  // dcmtk compressor and options; empty: the source is compressed
    const char* decompress;
    // Largest difference allowed for a single byte. The lossless routes need 0; lossy JPEG gets 1,
    // as two decoders may round differently.
    int tolerance;
  } cases[] = {
      {"MR_small_RLE.dcm", "", "dcmdrle", 0},
      {"SC_rgb_rle_2frame.dcm", "", "dcmdrle", 0},
      {"MR_small.dcm", "dcmcrle", "dcmdrle", 0},
      {"MR_small.dcm", "dcmcjpeg +e1", "dcmdjpeg", 0},
      {"SC_rgb.dcm", "dcmcjpeg +e1", "dcmdjpeg", 0},
      {"SC_rgb_rle_2frame.dcm", "dcmdrle {in} {in}.n && dcmcjpeg +e1 {in}.n", "dcmdjpeg", 0},
      {"SC_rgb_rle_2frame.dcm", "dcmdrle {in} {in}.n && dcmcjpeg +eb {in}.n", "dcmdjpeg", 1},
      {"MR_small_RLE.dcm", "dcmdrle {in} {in}.n && dcmcjpeg +e1 {in}.n", "dcmdjpeg", 0},
      {"SC_rgb_jpeg_dcmtk.dcm", "", "dcmdjpeg", 1},
      {"SC_rgb.dcm", "dcmcjpeg +eb", "dcmdjpeg", 1},
      {"CT_small.dcm", "dcmcjpeg +ee", "dcmdjpeg", 1},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " " + c.compress);
    fs::path compressed = kPydicom / c.source;
    // A sample file that is not installed skips its case without failing the test.
    if (!fs::exists(compressed)) continue;
    const fs::path made = dir / ("c" + std::to_string(n) + ".dcm"), reference = dir / ("d" + std::to_string(n) + ".dcm");
    ++n;
    if (*c.compress) {
      std::string command = c.compress;
      // Replaces each {in} with the path of the copied source. The search restarts from the
      // beginning every time, so the path itself must not contain {in}, or the loop would not end.
      for (size_t at; (at = command.find("{in}")) != std::string::npos;) command.replace(at, 4, (dir / "in").string());
      fs::copy_file(compressed, dir / "in", fs::copy_options::overwrite_existing);
      // A command without {in} takes the source as its first argument.
      const std::string input = command == c.compress ? " '" + compressed.string() + "'" : "";
      ASSERT_TRUE(Shell(command + input + " '" + made.string() + "'"));
      compressed = made;
    }
    // The +te option writes explicit little-endian, the same form the factory below produces, so
    // both sides can be compared byte by byte.
    ASSERT_TRUE(Shell(std::string(c.decompress) + " +te '" + compressed.string() + "' '" + reference.string() + "'"));
    TanDicomFileObject source, expected;
    ASSERT_EQ(source.LoadFromFile(compressed.string(), false), "");
    ASSERT_EQ(expected.LoadFromFile(reference.string(), false), "");
    TanExplicitLEFactory f;
    // The source's own set is bound as the target, so the decode also updates the attributes
    // there. The photometric interpretation is looked up only afterwards, to compare the updated
    // value with dcmtk's.
    Bind(f, source.FDataSet, source.GetTransferSyntaxKind());
    std::unique_ptr<iDDE> decoded(f.MakeDDEFromDDE(source.FDataSet.Find(tag::PixelData)));
    ASSERT_NE(decoded, nullptr) << f.FLastMessage;
    const Bytes8 want = NativePixels(expected), got = ValueOf(decoded.get());
    ASSERT_EQ(got.size(), want.size());
    size_t worst = 0;
    // Equal sizes were asserted just before, so the index is valid in both. Bytes are widened to
    // int so that the difference can be negative before its absolute value is taken.
    for (size_t i = 0; i < got.size(); ++i) worst = std::max<size_t>(worst, std::abs(int(got[i]) - int(want[i])));
    EXPECT_LE(worst, size_t(c.tolerance));
    iDDE* photometric = source.FDataSet.Find(tag::PhotometricInterpretation);
    iDDE* reference3 = expected.FDataSet.Find(tag::PhotometricInterpretation);
    EXPECT_EQ(photometric->GetString(), reference3->GetString());
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace ORN_dicom
