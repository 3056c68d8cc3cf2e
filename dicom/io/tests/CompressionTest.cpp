// Native pixel data compressed by the lossless JPEG and RLE factories: what they write is read
// back by dcmtk to the source's pixels and passes dciodvfy with no error the source lacks;
// encapsulated sources are copied one fragment per frame; a 4:2:2 frame is refused. Their
// pixel data is read encapsulated, native only inside an item.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "components/tagbook/TagNames.h"
#include "dicom/elements/dataset/TanEPDValue.h"
#include "dicom/elements/element/ElementClasses.h"
#include "dicom/elements/header/VRCodes.h"
#include "dicom/io/file/TanDicomFileObject.h"
#include "dicom/io/tests/ConversionChecks.h"
#include "dicom/io/iod/TanDDEFactory.h"
#include "dicom/io/pixel/TanLosslessDDEFactory.h"
#include "dicom/io/tests/TestFileWriter.h"
#include "dicom/io/tests/Bytes.h"

namespace ORN_dicom {
namespace {

namespace fs = std::filesystem;
const fs::path kPydicom = "/usr/lib/python3/dist-packages/pydicom/data/test_files";

int Shell(const std::string& command) { return std::system(command.c_str()); }

using test_support::Convert;
using test_support::DciodvfyErrors;

std::vector<uint8_t> PixelsOf(TanDDESet<iDDE>& set) {
  iDDE* e = set.Find(tag::PixelData);
  const uint8_t* p = e != nullptr ? e->GetData() : nullptr;
  return p == nullptr ? std::vector<uint8_t>{} : std::vector<uint8_t>(p, p + e->GetLength());
}

class Compression : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureDDERegistry();
    dir = fs::temp_directory_path() / ("vistrel_compress_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(Compression, MakePixelDataGivesOneFramePerFragment) {
  const uint8_t a[5] = {1, 2, 3, 4, 5}, b[8] = {};
  TanLosslessDDEFactory f;
  std::unique_ptr<iDDE> e(f.MakePixelData(vr::OB, 2, uint32_t{5}, a, uint32_t{8}, b));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Length(), 0xFFFFFFFFu);
  TanFrames& frames = e->ValueAs<TanEPDValue>()->FFrames;
  ASSERT_EQ(frames.Count(), 2u);
  EXPECT_EQ(frames.Offset(0), 0u);
  EXPECT_EQ(frames.Offset(1), 14u);
  e.reset(f.MakePixelData(vr::OB, 0));
  EXPECT_EQ(e->ValueAs<TanEPDValue>()->Count(), 2u);  // the empty table and the delimiter
}

TEST_F(Compression, DcmtkReadsWhatTheFactoriesWrite) {
  if (!fs::exists("/usr/bin/dcmdjpeg") || !fs::exists(kPydicom)) GTEST_SKIP() << "dcmtk or pydicom's files missing";
  const bool dciodvfy = fs::exists("/usr/bin/dciodvfy");
  using K = TransferSyntaxKind;
  struct Case {
    const char* file;
    K kind;
    const char* syntax;
    const char* tool;
  } cases[] = {
      {"MR_small.dcm", K::LosslessJpeg, "1.2.840.10008.1.2.4.70", "dcmdjpeg"},
      {"MR_small.dcm", K::Rle, "1.2.840.10008.1.2.5", "dcmdrle"},
      {"MR_small_bigendian.dcm", K::LosslessJpeg, "1.2.840.10008.1.2.4.70", "dcmdjpeg"},
      {"CT_small.dcm", K::Rle, "1.2.840.10008.1.2.5", "dcmdrle"},
      {"SC_rgb.dcm", K::LosslessJpeg, "1.2.840.10008.1.2.4.70", "dcmdjpeg"},
      {"SC_rgb.dcm", K::Rle, "1.2.840.10008.1.2.5", "dcmdrle"},
      {"SC_rgb_rle_2frame.dcm", K::LosslessJpeg, "1.2.840.10008.1.2.4.70", "dcmdjpeg"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const fs::path source = kPydicom / c.file;
    if (!fs::exists(source)) continue;
    SCOPED_TRACE(std::string(c.file) + " to kind " + std::to_string(KindNumber(c.kind)));
    const fs::path made = dir / ("m" + std::to_string(n) + ".dcm"), back = dir / ("b" + std::to_string(n) + ".dcm"),
                   plain = dir / ("p" + std::to_string(n) + ".dcm");
    ++n;
    TanDicomFileObject from;
    ASSERT_EQ(from.LoadFromFile(source.string(), false), "");
    // The reference: the source's pixels as dcmtk decodes them to explicit little endian.
    ASSERT_EQ(Shell("dcmconv +te '" + source.string() + "' '" + plain.string() + "' >/dev/null 2>&1 || " +
                    (from.GetTransferSyntaxKind() == K::Rle ? "dcmdrle" : "dcmdjpeg") + " '" + source.string() + "' '" +
                    plain.string() + "' >/dev/null 2>&1"),
              0);
    TanDDEFactory facade(c.kind);
    TanDDESet<iDDE> target;
    ASSERT_TRUE(Convert(*static_cast<TanDDEFactoryBasis*>(facade.Get()), from.FDataSet, target,
                        from.GetTransferSyntaxKind()));
    ASSERT_TRUE(testing::WritePart10(made.string(), from.FMetaGroup, target, c.syntax));
    ASSERT_EQ(Shell(std::string(c.tool) + " +te '" + made.string() + "' '" + back.string() + "' >/dev/null 2>&1"), 0);
    TanDicomFileObject decoded, reference;
    ASSERT_EQ(decoded.LoadFromFile(back.string(), false), "");
    ASSERT_EQ(reference.LoadFromFile(plain.string(), false), "");
    std::vector<uint8_t> want = PixelsOf(reference.FDataSet);
    EXPECT_EQ(PixelsOf(decoded.FDataSet), want);
    if (dciodvfy) {
      const std::vector<std::string> before = DciodvfyErrors(plain, dir / "before.txt"),
                                     after = DciodvfyErrors(made, dir / "after.txt");
      for (const std::string& e : after)
        EXPECT_NE(std::find(before.begin(), before.end(), e), before.end()) << "new dciodvfy error: " << e;
    }
  }
}

}  // namespace
}  // namespace ORN_dicom

namespace ORN_dicom {
namespace {

TEST_F(Compression, DataSetsConvertedByTheIODFactories) {
  // Group lengths above group 0002 are left out; the source is not changed.
  TanExplicitLEFactory le;
  TanIOD source;
  source.SetTransferSyntaxKind(TransferSyntaxKind::ExplicitLittle);
  source.Insert(le.MakeDDE(0x0002, 0x0000, 1, 10));
  source.Insert(le.MakeDDE(0x0008, 0x0000, 1, 10));
  source.Insert(le.MakeDDE(0x0008, 0x0016, 1, "1.2.3"));
  source.Insert(le.MakeDDE(0x0010, 0x0000, 1, 10));
  TanIODFactory big(TransferSyntaxKind::ExplicitBig, 50);
  std::unique_ptr<TanIOD> target(big->MakeIOD());
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->GetTransferSyntaxKind(), TransferSyntaxKind::ExplicitBig);
  ASSERT_TRUE(big->ConvertIOD(*target, source, false));
  EXPECT_STREQ(big->GetLastMessage(), "");
  ASSERT_EQ(target->Count(), 2u);
  EXPECT_EQ(target->At(0)->Tag(), tag::FileMetaInformationGroupLength);
  EXPECT_EQ(target->At(1)->Tag(), tag::SOPClassUID);
  EXPECT_EQ(source.Count(), 4u);
  TanIOD empty, none;
  EXPECT_TRUE(big->ConvertIOD(none, empty, false));
  EXPECT_EQ(none.Count(), 0u);

  // Merging two sets keeps both copies of a shared tag.
  TanIOD merged;
  TanDDESet<iDDE>* sets[] = {&source, &source};
  ASSERT_TRUE(big->AddDDEsFromSets(&merged, 2, sets));
  EXPECT_EQ(merged.Count(), 8u);

  // A value too long for its short VR: refused with the factory's text; a private one is
  // left out when tolerated.
  const std::string text(70000, '1');
  TanIOD longs;
  longs.Insert(new dde::ImplicitText(0x3006, 0x0050, vr::DS, text.data(), uint32_t(text.size())));
  TanIOD out;
  EXPECT_FALSE(big->ConvertIOD(out, longs, false));
  EXPECT_NE(std::string(big->GetLastMessage()).find("3006,0050"), std::string::npos);
  TanIOD privateLongs, tolerated;
  privateLongs.Insert(new dde::ImplicitText(0x0011, 0x1010, vr::DS, text.data(), uint32_t(text.size())));
  EXPECT_TRUE(big->ConvertIOD(tolerated, privateLongs, true));
  EXPECT_EQ(tolerated.Count(), 0u);
}

TEST_F(Compression, FilesConvertedByTheIODFactoryDecodeToTheSourcePixels) {
  if (!fs::exists(kPydicom / "SC_rgb_rle_2frame.dcm")) GTEST_SKIP() << "pydicom's files missing";
  TanDicomFileObject rle, native;
  ASSERT_EQ(rle.LoadFromFile((kPydicom / "SC_rgb_rle_2frame.dcm").string(), false), "");
  TanIODFactory explicitLE(TransferSyntaxKind::ExplicitLittle, 50);
  std::unique_ptr<TanIOD> decoded(explicitLE->MakeIOD());
  ASSERT_TRUE(explicitLE->ConvertIOD(*decoded, rle.FDataSet, false)) << explicitLE->GetLastMessage();
  TanIODFactory jpeg(TransferSyntaxKind::LosslessJpeg, 50);
  std::unique_ptr<TanIOD> compressed(jpeg->MakeIOD());
  ASSERT_TRUE(jpeg->ConvertIOD(*compressed, *decoded, false)) << jpeg->GetLastMessage();
  std::unique_ptr<TanIOD> back(explicitLE->MakeIOD());
  ASSERT_TRUE(explicitLE->ConvertIOD(*back, *compressed, false)) << explicitLE->GetLastMessage();
  EXPECT_EQ(PixelsOf(*back), PixelsOf(*decoded));
  EXPECT_EQ(PixelsOf(*decoded).size(), 100u * 100u * 3u * 2u);

  // Implicit VR decodes too: MR_small_RLE to the pixels of MR_small.
  TanDicomFileObject mrRle, mr;
  ASSERT_EQ(mrRle.LoadFromFile((kPydicom / "MR_small_RLE.dcm").string(), false), "");
  ASSERT_EQ(mr.LoadFromFile((kPydicom / "MR_small.dcm").string(), false), "");
  TanIODFactory implicit(TransferSyntaxKind::ImplicitLittle, 50);
  std::unique_ptr<TanIOD> plain(implicit->MakeIOD());
  ASSERT_TRUE(implicit->ConvertIOD(*plain, mrRle.FDataSet, false)) << implicit->GetLastMessage();
  EXPECT_EQ(PixelsOf(*plain), PixelsOf(mr.FDataSet));
}

}  // namespace
}  // namespace ORN_dicom

namespace ORN_dicom {
namespace {

// A 4:2:2 colour image of 4 x 2 pixels, two bytes a pixel, in explicit VR little endian.
void SubsampledImage(TanIOD& set, const char* photometric, uint32_t bytesPerPixel) {
  TanExplicitLEFactory le;
  set.SetTransferSyntaxKind(TransferSyntaxKind::ExplicitLittle);
  set.Insert(le.MakeDDE(0x0028, 0x0002, 1, 3));
  set.Insert(le.MakeDDE(0x0028, 0x0004, 1, photometric));
  set.Insert(le.MakeDDE(0x0028, 0x0006, 1, 0));
  set.Insert(le.MakeDDE(0x0028, 0x0010, 1, 2));
  set.Insert(le.MakeDDE(0x0028, 0x0011, 1, 4));
  set.Insert(le.MakeDDE(0x0028, 0x0100, 1, 8));
  set.Insert(le.MakeDDE(0x0028, 0x0101, 1, 8));
  set.Insert(le.MakeDDE(0x0028, 0x0102, 1, 7));
  set.Insert(le.MakeDDE(0x0028, 0x0103, 1, 0));
  const std::vector<uint8_t> pixels(4 * 2 * bytesPerPixel, 0x80);
  set.Insert(le.MakeDDE(0x7FE0, 0x0010, 1, uint32_t(pixels.size()), static_cast<const void*>(pixels.data())));
}

// The RGB compressors take three bytes a pixel: a YBR_FULL frame is converted to RGB and
// compressed (Planar Configuration 0 for lossless JPEG, 1 for RLE), a 4:2:2 frame of two bytes
// a pixel is refused and the conversion fails.
TEST_F(Compression, SubsampledYbrFrameIsRefusedByTheRgbCompressors) {
  using K = TransferSyntaxKind;
  struct Case {
    const char* photometric;
    uint32_t bytesPerPixel;
    K kind;
    bool converted;
    int planar;  // after the conversion
  } cases[] = {
      {"YBR_FULL_422", 2, K::Lossless, false, 0}, {"YBR_FULL_422", 2, K::LosslessJpeg, false, 0},
      {"YBR_FULL_422", 2, K::Rle, false, 0},      {"YBR_PARTIAL_422", 2, K::Rle, false, 0},
      {"YBR_FULL", 3, K::LosslessJpeg, true, 0},  {"YBR_FULL", 3, K::Rle, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.photometric) + " to kind " + std::to_string(KindNumber(c.kind)));
    TanIOD source;
    SubsampledImage(source, c.photometric, c.bytesPerPixel);
    TanIODFactory factory(c.kind, 50);
    std::unique_ptr<TanIOD> target(factory->MakeIOD());
    EXPECT_EQ(factory->ConvertIOD(*target, source, false), c.converted);
    if (!c.converted) continue;
    EXPECT_EQ(target->Find(tag::PhotometricInterpretation)->GetString().substr(0, 3), "RGB");
    EXPECT_EQ(target->Find(tag::PlanarConfiguration)->GetUShort(), c.planar);
    EXPECT_EQ(target->Find(tag::PixelData)->Length(), 0xFFFFFFFFu);
  }
  // The same with a real 4:2:2 file.
  if (!fs::exists(kPydicom / "SC_ybr_full_422_uncompressed.dcm")) return;
  TanDicomFileObject file;
  ASSERT_EQ(file.LoadFromFile((kPydicom / "SC_ybr_full_422_uncompressed.dcm").string(), false), "");
  for (K kind : {K::LosslessJpeg, K::Rle}) {
    TanIODFactory factory(kind, 50);
    std::unique_ptr<TanIOD> target(factory->MakeIOD());
    EXPECT_FALSE(factory->ConvertIOD(*target, file.FDataSet, false)) << KindNumber(kind);
  }
}

// A conversion these factories refuse records no reason of its own: the data-set factory
// names the element it could not make.
TEST_F(Compression, RefusedPixelDataRecordsNoMessage) {
  TanIOD source;
  SubsampledImage(source, "YBR_FULL_422", 2);
  TanLosslessRleDDEFactory rle;
  TanDDESet<iDDE> target;
  test_support::BindFactory(rle, source, target, TransferSyntaxKind::ExplicitLittle);
  rle.FLastMessage.clear();
  EXPECT_EQ(rle.MakeDDEFromDDEPtr(source.Find(tag::PixelData)), nullptr);
  EXPECT_EQ(rle.FLastMessage, "");
  TanIODFactory factory(TransferSyntaxKind::Rle, 50);
  std::unique_ptr<TanIOD> made(factory->MakeIOD());
  EXPECT_FALSE(factory->ConvertIOD(*made, source, false));
  EXPECT_STREQ(factory->GetLastMessage(), "Cannot make DDE[7FE0,0010].");
}

class EncapsulatedReading : public ::testing::Test {
 protected:
  void SetUp() override { EnsureDDERegistry(); }
  testing::Owned Read(TanLosslessDDEFactory& f, const testing::Bytes& b, bool stream) {
    if (stream) {
      auto in = b.stream();
      return testing::Owned(f.MakeDDEFromStream(in));
    }
    FBuffer = b.copy();
    return testing::Owned(f.MakeDDEFromRange(FBuffer.get(), FBuffer.get() + b.size()));
  }
  std::unique_ptr<uint8_t[]> FBuffer;
};

// Pixel data of a defined length is native only while an item's pixel data is read; elsewhere
// its bytes are read as the items of encapsulated pixel data: plain pixel bytes are then no
// items (in memory the pixel-data maker makes nothing, so the element is made by its VR; from
// a stream the first item is unreadable, which leaves the element without items).
TEST_F(EncapsulatedReading, DefinedLengthIsNativeOnlyInsideAnItem) {
  testing::Bytes items;  // a defined length over an offset table, a fragment and the delimiter
  items.tag(0x7FE0, 0x0010).str("OB").u16(0).u32(28).item(0).item(4).raw({1, 2, 3, 4}).sequenceEnd();
  testing::Bytes native;  // a defined length over plain pixel bytes
  native.expl(0x7FE0, 0x0010, "OW", std::string(8, '\x11'));
  for (bool stream : {false, true}) {
    SCOPED_TRACE(stream ? "stream" : "memory");
    TanLosslessRleDDEFactory f;
    testing::Owned e = Read(f, items, stream);
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->GetEncapsulatedPixelData(), nullptr);
    EXPECT_EQ(e->GetEncapsulatedPixelData()->Count(), 3u);
    e = Read(f, native, stream);
    if (stream) {
      ASSERT_NE(e, nullptr);
      ASSERT_NE(e->GetEncapsulatedPixelData(), nullptr);
      EXPECT_EQ(e->GetEncapsulatedPixelData()->Count(), 0u);
    } else {
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(e->ValueAs<TanEPDValue>(), nullptr);
      EXPECT_EQ(e->VRText(), "OW");
      EXPECT_EQ(e->GetLength(), 8u);
    }
    f.FPixelDataInItem = 1;
    e = Read(f, native, stream);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->ValueAs<TanEPDValue>(), nullptr);
    EXPECT_EQ(e->GetLength(), 8u);
  }
}

// A stream that ends right after the element's header gives the element without items; one
// that ends inside a fragment gives none.
TEST_F(EncapsulatedReading, StreamEndingAfterTheHeaderGivesAnElementWithoutItems) {
  TanLosslessJpegDDEFactory f;
  testing::Bytes header;
  header.tag(0x7FE0, 0x0010).str("OB").u16(0).u32(0xFFFFFFFF);
  testing::Owned e = Read(f, header, true);
  ASSERT_NE(e, nullptr);
  ASSERT_NE(e->GetEncapsulatedPixelData(), nullptr);
  EXPECT_EQ(e->GetEncapsulatedPixelData()->Count(), 0u);
  testing::Bytes cut = header;
  cut.item(0).item(40).raw({1, 2});
  EXPECT_EQ(Read(f, cut, true), nullptr);
  // The first item is the sequence delimiter: the element holds only that.
  testing::Bytes empty = header;
  empty.sequenceEnd();
  for (bool stream : {false, true}) {
    e = Read(f, empty, stream);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetEncapsulatedPixelData()->Count(), 1u);
  }
}

// After reading, an empty offset table is filled when the image has one fragment per frame
// (the offsets of the fragment items from the first); fragments that do not match Number of
// Frames, and a table already there, are kept as read. Memory and stream agree.
TEST_F(EncapsulatedReading, EmptyOffsetTableIsFilledWhenEachFrameIsOneFragment) {
  struct Case {
    const char* name;
    const char* frames;  // Number of Frames of the set read; null when absent
    std::vector<uint32_t> table;
    std::vector<uint32_t> fragments;
    std::vector<uint32_t> tableAfter;
  };
  const Case cases[] = {
      {"one fragment per frame", "3", {}, {100, 200, 300}, {0, 108, 316}},
      {"fewer frames than fragments", "2", {}, {100, 200, 300}, {}},
      {"more frames than fragments", "4", {}, {100, 200, 300}, {}},
      {"one frame", "1", {}, {100, 200}, {}},
      {"no Number of Frames", nullptr, {}, {100, 200}, {}},
      {"not a number", "x", {}, {100, 200}, {}},
      {"table kept", "3", {0, 108}, {100, 200, 300}, {0, 108}},
  };
  for (const Case& c : cases) {
    testing::Bytes b;
    b.tag(0x7FE0, 0x0010).str("OB").u16(0).u32(0xFFFFFFFF).item(static_cast<uint32_t>(4 * c.table.size()));
    for (uint32_t entry : c.table) b.u32(entry);
    for (uint32_t length : c.fragments) b.item(length).str(std::string(length, '\x07'));
    b.sequenceEnd();
    for (bool stream : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (stream ? ", stream" : ", memory"));
      TanLosslessJpegDDEFactory f;
      f.FGetTargetPixelAttributes = [&c](int32_t&, int32_t&, int32_t&, int32_t&, int32_t&, std::string&, int32_t&,
                                         int32_t& frames) {
        if (frames < 0) return;
        if (c.frames == nullptr) frames = 1;
        else if (std::string(c.frames) == "x") throw std::invalid_argument("Number of Frames");
        else frames = std::stoi(c.frames);
      };
      testing::Owned e = Read(f, b, stream);
      ASSERT_NE(e, nullptr);
      TanEPDValue* value = e->ValueAs<TanEPDValue>();
      ASSERT_NE(value, nullptr);
      EXPECT_EQ(value->Count(), c.fragments.size() + 2);
      std::vector<uint32_t> table;
      for (uint32_t i = 0; value->FFrames.HasOffsetTable() && i < value->FFrames.Count(); ++i)
        table.push_back(value->FFrames.Offset(i));
      EXPECT_EQ(table, c.tableAfter);
    }
  }
}

// A single fragment holding the frames' JPEG streams one after the other, with no offset table,
// is read as one fragment per frame with a table of their offsets; a single fragment in which
// the streams cannot be counted (too few, or only starts of image with no frame header, as a
// hostile file may hold by the megabyte) is kept as read. Memory and stream agree.
TEST_F(EncapsulatedReading, SingleFragmentOfSeveralStreamsIsSplitIntoFrames) {
  const std::string stream("\xFF\xD8\xFF\xC3\x00\x0B\x08\x00\x01\x00\x01\x01\x01\x11\x00\xFF\xD9\x00", 18);
  std::string soiOnly;
  for (int i = 0; i < (1 << 20); ++i) soiOnly += "\xFF\xD8";
  // An RLE header of one segment at offset 0: a walk by its offsets would never advance.
  std::string rleHeader(64, '\0');
  rleHeader[0] = 1;
  struct Case {
    const char* name;
    std::string fragment;
    std::vector<uint32_t> lengths;  // the fragments after reading
    std::vector<uint32_t> table;
    int32_t frames = 3;
  };
  const Case cases[] = {
      {"three streams", stream + stream + stream, {18, 18, 18}, {0, 26, 52}},
      {"two streams", stream + stream, {36}, {}},
      {"no stream", std::string(54, '\x07'), {54}, {}},
      {"starts of image only", soiOnly, {static_cast<uint32_t>(soiOnly.size())}, {}},
      {"more frames than the bytes can hold", rleHeader, {64}, {}, 0x7FFFFFFF},
  };
  for (const Case& c : cases) {
    testing::Bytes b;
    b.tag(0x7FE0, 0x0010).str("OB").u16(0).u32(0xFFFFFFFF).item(0);
    b.item(static_cast<uint32_t>(c.fragment.size())).str(c.fragment).sequenceEnd();
    for (bool fromStream : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (fromStream ? ", stream" : ", memory"));
      TanLosslessJpegDDEFactory f;
      f.FGetTargetPixelAttributes = [&c](int32_t&, int32_t&, int32_t&, int32_t&, int32_t&, std::string&, int32_t&,
                                         int32_t& frames) {
        if (frames >= 0) frames = c.frames;
      };
      testing::Owned e = Read(f, b, fromStream);
      ASSERT_NE(e, nullptr);
      TanEPDValue* value = e->ValueAs<TanEPDValue>();
      ASSERT_NE(value, nullptr);
      std::vector<uint32_t> lengths;
      for (uint32_t j = value->FFrames.FirstFragmentIndex(); j < value->FFrames.EndFragmentIndex(); ++j)
        lengths.push_back(value->At(j)->GetLength());
      EXPECT_EQ(lengths, c.lengths);
      std::vector<uint32_t> table;
      for (uint32_t i = 0; value->FFrames.HasOffsetTable() && i < value->FFrames.Count(); ++i)
        table.push_back(value->FFrames.Offset(i));
      EXPECT_EQ(table, c.table);
      if (c.table.size() == 3) {
        EXPECT_EQ(value->FFrames.Count(), 3u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(value->At(2)->GetData()), 18), stream);
      }
    }
  }
}

}  // namespace
}  // namespace ORN_dicom
