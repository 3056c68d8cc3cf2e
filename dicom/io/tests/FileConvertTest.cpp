// Changing a file object's transfer syntax: the route of one or two steps, the kind that Lossless
// becomes, the meta group brought into line, the pixels surviving lossless round trips, and
// failures leaving the object as it was.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>

#include "components/tagbook/TagNames.h"
#include "dicom/elements/element/iDDE.h"
#include "dicom/io/file/TanDicomFileObject.h"
#include "dicom/io/file/TanPrivatePixelDataInfo.h"
#include "dicom/io/iod/TanDDEFactory.h"
#include "dicom/io/pixel/TanPixelDecoder.h"
#include "dicom/io/tests/Bytes.h"

namespace ORN_dicom {
namespace {

namespace fs = std::filesystem;

const fs::path kFolder = DICOM_IO_PYDICOM_FILES;

std::string Text(const TanIOD& set, uint32_t tag) {
  iDDE* e = set.Find(tag);
  return e != nullptr ? e->GetString() : std::string("<absent>");
}

std::string PixelBytes(const TanIOD& set) {
  iDDE* e = set.Find(tag::PixelData);
  if (e == nullptr || e->GetData() == nullptr) return "";
  return std::string(reinterpret_cast<const char*>(e->GetData()), e->GetLength());
}

// Every element as tag, VR and value, pixel data left out: what a conversion must not change.
std::string Attributes(const TanIOD& set) {
  std::string s;
  for (uint32_t i = 0; i < set.Count(); ++i) {
    iDDE* e = set.At(i);
    if (e->Tag() == tag::PixelData || e->Element() == 0) continue;
    s += e->TagText() + " " + e->GetString() + "\n";
  }
  return s;
}

// The meta group and data set as they are, to show that a failure changed nothing.
std::string State(TanDicomFileObject& f) {
  std::string s = std::to_string(KindNumber(f.GetTransferSyntaxKind())) + "/" +
                  std::to_string(KindNumber(f.FDataSet.GetTransferSyntaxKind())) + " " +
                  f.FDataSet.GetTransferSyntaxUID() + "\n";
  for (const TanIOD* set : {&f.FMetaGroup, &f.FDataSet}) {
    for (uint32_t i = 0; i < set->Count(); ++i) {
      iDDE* e = set->At(i);
      s += e->TagText() + " " + e->VRText() + " " + std::to_string(e->Length()) + " " + e->GetString() + "\n";
    }
  }
  return s + PixelBytes(f.FDataSet);
}

class FileConvert : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureDDERegistry();
    dir = fs::temp_directory_path() /
          ("vistrel_convert_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
           std::to_string(std::random_device{}()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  static bool Load(TanDicomFileObject& f, const char* name) {
    if (!fs::exists(kFolder / name)) return false;
    return f.LoadFromFile((kFolder / name).string(), false).empty();
  }

  // The source's pixels in explicit VR little endian.
  static std::string NativePixels(const char* name) {
    TanDicomFileObject f;
    if (!Load(f, name) || !f.ChangeTransferSyntax(TransferSyntaxKind::ExplicitLittle, 90)) return "<failed>";
    return PixelBytes(f.FDataSet);
  }

  // A small in-memory image without a meta group.
  static void MakeImage(TanDicomFileObject& f, const char* photometric) {
    TanDDEFactory factory(TransferSyntaxKind::ExplicitLittle);
    f.FDataSet.SetTransferSyntaxKind(TransferSyntaxKind::ExplicitLittle);
    const bool rgb = std::string(photometric) == "RGB";
    f.FDataSet.Insert(factory->MakeDDE(0x0008, 0x0016, 1, "1.2.840.10008.5.1.4.1.1.7"));
    f.FDataSet.Insert(factory->MakeDDE(0x0008, 0x0018, 1, "1.2.3.4.5"));
    f.FDataSet.Insert(factory->MakeDDE(0x0028, 0x0002, 1, rgb ? 3 : 1));
    f.FDataSet.Insert(factory->MakeDDE(0x0028, 0x0004, 1, photometric));
    if (rgb) f.FDataSet.Insert(factory->MakeDDE(0x0028, 0x0006, 1, 0));
    f.FDataSet.Insert(factory->MakeDDE(0x0028, 0x0010, 1, 4));
    f.FDataSet.Insert(factory->MakeDDE(0x0028, 0x0011, 1, 4));
    f.FDataSet.Insert(factory->MakeDDE(0x0028, 0x0100, 1, 8));
    f.FDataSet.Insert(factory->MakeDDE(0x0028, 0x0101, 1, 8));
    f.FDataSet.Insert(factory->MakeDDE(0x0028, 0x0102, 1, 7));
    f.FDataSet.Insert(factory->MakeDDE(0x0028, 0x0103, 1, 0));
    const uint32_t count = rgb ? 48 : 16;
    std::string pixels;
    for (uint32_t i = 0; i < count; ++i) pixels += static_cast<char>(i * 13 % 7 * 31);
    f.FDataSet.Insert(factory->MakeDDE(0x7FE0, 0x0010, 1, count, static_cast<const void*>(pixels.data())));
  }

  fs::path dir;
};

TEST_F(FileConvert, RoutesAndTheKindsTheyGive) {
  using K = TransferSyntaxKind;
  struct Case {
    const char* file;
    K target;
    K kind;  // the kind the object ends in
    const char* uid;
  };
  const Case cases[] = {
      {"CT_small.dcm", K::Lossless, K::LosslessJpeg, "1.2.840.10008.1.2.4.70"},  // MONOCHROME2: lossless JPEG
      {"SC_rgb_small_odd.dcm", K::Lossless, K::Rle, "1.2.840.10008.1.2.5"},      // RGB: RLE
      {"MR_small.dcm", K::Rle, K::Rle, "1.2.840.10008.1.2.5"},
      {"MR_small.dcm", K::ExplicitBig, K::ExplicitBig, "1.2.840.10008.1.2.2"},
      {"MR_small_bigendian.dcm", K::ImplicitLittle, K::ImplicitLittle, "1.2.840.10008.1.2"},
      // two steps, through explicit VR little endian
      {"MR_small_RLE.dcm", K::LosslessJpeg, K::LosslessJpeg, "1.2.840.10008.1.2.4.70"},
      {"MR_small_RLE.dcm", K::Rle, K::Rle, "1.2.840.10008.1.2.5"},  // one step into its own kind
      {"MR_small_RLE.dcm", K::ImplicitLittle, K::ImplicitLittle, "1.2.840.10008.1.2"},
      {"MR_small_RLE.dcm", K::Lossless, K::LosslessJpeg, "1.2.840.10008.1.2.4.70"},
      {"SC_rgb_rle_2frame.dcm", K::LosslessJpeg, K::LosslessJpeg, "1.2.840.10008.1.2.4.70"},
      {"rtdose.dcm", K::ExplicitBig, K::ExplicitBig, "1.2.840.10008.1.2.2"},  // 15 frames of 32 bits
      {"rtplan.dcm", K::Rle, K::ExplicitLittle, "1.2.840.10008.1.2.1"},       // no pixel data: explicit VR LE
      {"rtplan.dcm", K::LossyJpeg, K::ExplicitLittle, "1.2.840.10008.1.2.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " to " + std::to_string(KindNumber(c.target)));
    TanDicomFileObject f;
    if (!Load(f, c.file)) continue;
    const std::string attributes = Attributes(f.FDataSet);
    const TanIOD* identity = &f.FDataSet;
    ASSERT_TRUE(f.ChangeTransferSyntax(c.target, 90)) << f.FLastError;
    EXPECT_EQ(f.FKind, c.kind);
    EXPECT_EQ(f.GetTransferSyntaxKind(), c.kind);
    EXPECT_EQ(f.FDataSet.GetTransferSyntaxKind(), c.kind);
    EXPECT_EQ(f.FDataSet.GetTransferSyntaxUID(), c.uid);
    EXPECT_EQ(Text(f.FMetaGroup, tag::TransferSyntaxUID), c.uid);
    EXPECT_EQ(&f.FDataSet, identity);
    ASSERT_EQ(f.FMetaGroup.At(0)->Tag(), tag::FileMetaInformationGroupLength);
    EXPECT_EQ(f.FMetaGroup.At(0)->GetULong(), f.FMetaGroup.Length() - 12);
    // Photometric Interpretation may change when colour pixels are decoded; nothing else does.
    if (std::string(c.file).rfind("SC_", 0) != 0) {
      EXPECT_EQ(Attributes(f.FDataSet), attributes);
    }

    // Written, read back, and decoded again: the source's pixels.
    const fs::path out = dir / "converted.dcm";
    ASSERT_TRUE(f.SaveToFile(out.string())) << f.FLastError;
    TanDicomFileObject back;
    ASSERT_EQ(back.LoadFromFile(out.string(), false), "");
    EXPECT_EQ(back.GetTransferSyntaxKind(), c.kind);
    ASSERT_TRUE(back.ChangeTransferSyntax(TransferSyntaxKind::ExplicitLittle, 90)) << back.FLastError;
    EXPECT_EQ(PixelBytes(back.FDataSet), NativePixels(c.file));
  }
}

TEST_F(FileConvert, LossyJpegFromNativeAndEncapsulatedFiles) {
  for (const char* name : {"CT_small.dcm", "MR_small_RLE.dcm", "SC_rgb_rle_2frame.dcm", "JPEG-lossy.dcm"}) {
    SCOPED_TRACE(name);
    TanDicomFileObject f;
    if (!Load(f, name)) continue;
    const std::string native = NativePixels(name);
    ASSERT_TRUE(f.ChangeTransferSyntax(TransferSyntaxKind::LossyJpeg, 90)) << f.FLastError;
    EXPECT_EQ(f.FKind, TransferSyntaxKind::LossyJpeg);
    EXPECT_EQ(Text(f.FMetaGroup, tag::TransferSyntaxUID), "1.2.840.10008.1.2.4.51");
    EXPECT_EQ(f.FMetaGroup.At(0)->GetULong(), f.FMetaGroup.Length() - 12);
    ASSERT_TRUE(f.ChangeTransferSyntax(TransferSyntaxKind::ExplicitLittle, 90)) << f.FLastError;
    EXPECT_EQ(PixelBytes(f.FDataSet).size(), native.size());  // closeness: the dcmtk check
  }
}

TEST_F(FileConvert, KindFourFollowsThePhotometricInterpretation) {
  using K = TransferSyntaxKind;
  struct Case {
    const char* photometric;
    K kind;
  };
  for (const Case c : {Case{"MONOCHROME1", K::LosslessJpeg}, Case{"MONOCHROME2", K::LosslessJpeg}, Case{"RGB", K::Rle},
                       Case{"PALETTE COLOR", K::Rle}, Case{"monochrome2", K::Rle}}) {
    SCOPED_TRACE(c.photometric);
    TanDicomFileObject f;
    MakeImage(f, c.photometric);
    EXPECT_EQ(f.ResolveTargetKind(TransferSyntaxKind::Lossless), c.kind);
    for (K k : {K::ImplicitLittle, K::ExplicitLittle, K::ExplicitBig, K::LosslessJpeg, K::Rle, K::LossyJpeg})
      EXPECT_EQ(f.ResolveTargetKind(k), k);
  }
  TanDicomFileObject noPhotometric;
  MakeImage(noPhotometric, "MONOCHROME2");
  noPhotometric.FDataSet.DeleteByTag(tag::PhotometricInterpretation);
  EXPECT_EQ(noPhotometric.ResolveTargetKind(TransferSyntaxKind::Lossless), TransferSyntaxKind::Rle);

  // Pixel data among the first two elements counts as none.
  TanDDEFactory factory(TransferSyntaxKind::ExplicitLittle);
  TanDicomFileObject early;
  early.FDataSet.SetTransferSyntaxKind(TransferSyntaxKind::ExplicitLittle);
  early.FDataSet.Insert(factory->MakeDDE(0x0028, 0x0004, 1, "MONOCHROME2"));
  early.FDataSet.Insert(factory->MakeDDE(0x7FE0, 0x0010, 1, uint32_t{2}, static_cast<const void*>("ab")));
  for (K k : {K::Lossless, K::LosslessJpeg, K::Rle, K::LossyJpeg})
    EXPECT_EQ(early.ResolveTargetKind(k), K::ExplicitLittle);
  EXPECT_EQ(early.ResolveTargetKind(TransferSyntaxKind::ImplicitLittle), TransferSyntaxKind::ImplicitLittle);
  ASSERT_TRUE(early.ChangeTransferSyntax(TransferSyntaxKind::LosslessJpeg, 90)) << early.FLastError;
  EXPECT_EQ(early.FKind, TransferSyntaxKind::ExplicitLittle);
}

TEST_F(FileConvert, EmptyMetaGroupGetsTheDefaultOne) {
  TanDicomFileObject f;
  MakeImage(f, "MONOCHROME2");
  const std::string pixels = PixelBytes(f.FDataSet);
  ASSERT_TRUE(f.ChangeTransferSyntax(TransferSyntaxKind::Lossless, 90)) << f.FLastError;
  const TanIOD& meta = f.FMetaGroup;
  ASSERT_EQ(meta.Count(), 8u);
  const uint32_t tags[] = {
      tag::FileMetaInformationGroupLength, tag::FileMetaInformationVersion,  tag::MediaStorageSOPClassUID,
      tag::MediaStorageSOPInstanceUID,     tag::TransferSyntaxUID,           tag::ImplementationClassUID,
      tag::ImplementationVersionName,      tag::SourceApplicationEntityTitle};
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(meta.At(i)->Tag(), tags[i]);
  EXPECT_EQ(meta.At(0)->GetULong(), meta.Length() - 12);
  ASSERT_EQ(meta.At(1)->GetLength(), 2u);
  EXPECT_EQ(meta.At(1)->GetData()[0], 0x00);
  EXPECT_EQ(meta.At(1)->GetData()[1], 0x01);
  EXPECT_EQ(Text(meta, tag::MediaStorageSOPClassUID), "1.2.840.10008.5.1.4.1.1.7");
  EXPECT_EQ(Text(meta, tag::MediaStorageSOPInstanceUID), "1.2.3.4.5");
  EXPECT_EQ(Text(meta, tag::TransferSyntaxUID), "1.2.840.10008.1.2.4.70");
  EXPECT_EQ(Text(meta, tag::ImplementationClassUID), "2.25.40263187551.0.20041017");
  EXPECT_EQ(Text(meta, tag::ImplementationVersionName), "ORN_V3");
  EXPECT_EQ(Text(meta, tag::SourceApplicationEntityTitle), "No AETitle");
  EXPECT_EQ(f.FKind, TransferSyntaxKind::LosslessJpeg);

  // The object writes and reads back as a Part 10 file with the same pixels.
  const fs::path out = dir / "jpeg.dcm";
  ASSERT_TRUE(f.SaveToFile(out.string())) << f.FLastError;
  TanDicomFileObject back;
  ASSERT_EQ(back.LoadFromFile(out.string(), false), "");
  ASSERT_TRUE(back.ChangeTransferSyntax(TransferSyntaxKind::ImplicitLittle, 90)) << back.FLastError;
  EXPECT_EQ(PixelBytes(back.FDataSet), pixels);

  // Without SOP UIDs the two meta elements are there, without value.
  TanDicomFileObject bare;
  MakeImage(bare, "RGB");
  bare.FDataSet.DeleteByTag(tag::SOPClassUID);
  bare.FDataSet.DeleteByTag(tag::SOPInstanceUID);
  ASSERT_TRUE(bare.ChangeTransferSyntax(TransferSyntaxKind::Lossless, 90)) << bare.FLastError;
  EXPECT_EQ(Text(bare.FMetaGroup, tag::TransferSyntaxUID), "1.2.840.10008.1.2.5");
  ASSERT_NE(bare.FMetaGroup.Find(tag::MediaStorageSOPClassUID), nullptr);
  EXPECT_EQ(bare.FMetaGroup.Find(tag::MediaStorageSOPClassUID)->GetLength(), 0u);
  EXPECT_EQ(bare.FMetaGroup.Find(tag::MediaStorageSOPInstanceUID)->GetLength(), 0u);
}

TEST_F(FileConvert, MetaGroupBroughtIntoLine) {
  // This system's index is dropped: its offsets fit the old encoding only.
  TanDicomFileObject indexed;
  if (!Load(indexed, "CT_small.dcm")) GTEST_SKIP() << "pydicom's test files are not installed";
  ASSERT_TRUE(indexed.BuildPrivatePixelDataInfo());
  const std::string implementation = Text(indexed.FMetaGroup, tag::ImplementationClassUID);
  ASSERT_TRUE(indexed.ChangeTransferSyntax(TransferSyntaxKind::Rle, 90)) << indexed.FLastError;
  EXPECT_EQ(indexed.FMetaGroup.Find(tag::PrivateInformationCreatorUID), nullptr);
  EXPECT_EQ(indexed.FMetaGroup.Find(tag::PrivateInformation), nullptr);
  EXPECT_EQ(Text(indexed.FMetaGroup, tag::ImplementationClassUID), implementation);
  EXPECT_EQ(indexed.FMetaGroup.At(0)->GetULong(), indexed.FMetaGroup.Length() - 12);
  ASSERT_TRUE(indexed.BuildPrivatePixelDataInfo());  // built again for the new encoding
  EXPECT_FALSE(TanPrivatePixelDataInfo(indexed).FFrames.IsEmpty());

  // Private information of another title stays, as does a meta group's other content; a
  // missing group length is made and stands first.
  TanDicomFileObject foreign;
  ASSERT_TRUE(Load(foreign, "CT_small.dcm"));
  TanDDEFactory factory(TransferSyntaxKind::ExplicitLittle);
  foreign.FMetaGroup.DeleteByTag(tag::FileMetaInformationGroupLength);
  foreign.FMetaGroup.Insert(factory->MakeDDE(0x0002, 0x0100, 1, "1.2.3"));
  foreign.FMetaGroup.Insert(factory->MakeDDE(0x0002, 0x0102, 1, uint32_t{4}, static_cast<const void*>("abcd")));
  ASSERT_TRUE(foreign.ChangeTransferSyntax(TransferSyntaxKind::ImplicitLittle, 90)) << foreign.FLastError;
  EXPECT_EQ(Text(foreign.FMetaGroup, tag::PrivateInformationCreatorUID), "1.2.3");
  ASSERT_NE(foreign.FMetaGroup.Find(tag::PrivateInformation), nullptr);
  ASSERT_EQ(foreign.FMetaGroup.At(0)->Tag(), tag::FileMetaInformationGroupLength);
  EXPECT_EQ(foreign.FMetaGroup.At(0)->GetULong(), foreign.FMetaGroup.Length() - 12);
  EXPECT_EQ(Text(foreign.FMetaGroup, tag::TransferSyntaxUID), "1.2.840.10008.1.2");

  // A meta group without (0002,0010) gains one.
  TanDicomFileObject noSyntax;
  ASSERT_TRUE(Load(noSyntax, "CT_small.dcm"));
  noSyntax.FMetaGroup.DeleteByTag(tag::TransferSyntaxUID);
  ASSERT_TRUE(noSyntax.ChangeTransferSyntax(TransferSyntaxKind::ExplicitBig, 90)) << noSyntax.FLastError;
  EXPECT_EQ(Text(noSyntax.FMetaGroup, tag::TransferSyntaxUID), "1.2.840.10008.1.2.2");
  EXPECT_EQ(noSyntax.FMetaGroup.At(0)->GetULong(), noSyntax.FMetaGroup.Length() - 12);
}

TEST_F(FileConvert, FailuresLeaveTheObjectAsItWas) {
  TanDicomFileObject f;
  if (!Load(f, "MR_small_RLE.dcm")) GTEST_SKIP() << "pydicom's test files are not installed";
  const std::string before = State(f);
  // Unsupported and codes above the table.
  for (TransferSyntaxKind kind :
       {TransferSyntaxKind::Unsupported, static_cast<TransferSyntaxKind>(8), static_cast<TransferSyntaxKind>(255)}) {
    SCOPED_TRACE(KindNumber(kind));
    f.FLastError = "earlier";
    EXPECT_FALSE(f.ChangeTransferSyntax(kind, 90));
    EXPECT_EQ(f.FLastError, "earlier");  // a kind that has no route leaves the text alone
    EXPECT_EQ(State(f), before);
  }

  // A value too long for an explicit VR header: the first step fails with the factory's text.
  TanDDEFactory implicit(TransferSyntaxKind::ImplicitLittle);
  const std::string text(70000, '1');
  TanDicomFileObject longText;
  ASSERT_TRUE(Load(longText, "MR_small_implicit.dcm"));
  longText.FDataSet.Insert(implicit->MakeDDE(0x3006, 0x0050, 1, text.c_str()));
  const std::string longBefore = State(longText);
  EXPECT_FALSE(longText.ChangeTransferSyntax(TransferSyntaxKind::ExplicitLittle, 90));
  EXPECT_NE(longText.FLastError.find("3006,0050"), std::string::npos) << longText.FLastError;
  EXPECT_EQ(State(longText), longBefore);

  // Samples of 32 bits have no RLE encoder: refused in one step.
  TanDicomFileObject dose;
  ASSERT_TRUE(Load(dose, "rtdose.dcm"));
  const std::string doseBefore = State(dose);
  EXPECT_FALSE(dose.ChangeTransferSyntax(TransferSyntaxKind::Rle, 90));
  EXPECT_EQ(dose.FLastError, "Cannot make DDE[7FE0,0010].");
  EXPECT_EQ(State(dose), doseBefore);

  // A first step that fails (32-bit RLE is not decoded) leaves the object as it was.
  TanDicomFileObject rgb32;
  ASSERT_TRUE(Load(rgb32, "SC_rgb_rle_32bit.dcm"));
  const std::string rgbBefore = State(rgb32);
  rgb32.FLastError.clear();
  EXPECT_FALSE(rgb32.ChangeTransferSyntax(TransferSyntaxKind::LosslessJpeg, 90));
  EXPECT_FALSE(rgb32.FLastError.empty());
  EXPECT_EQ(State(rgb32), rgbBefore);
  EXPECT_EQ(rgb32.FKind, TransferSyntaxKind::Rle);

  // A second step that fails leaves the object in explicit VR little endian, the first step's
  // kind, with the second step's text: RLE decodes, but a Rescale Slope that is not a number
  // stops the lossy compression, and the conversion names the element it could not make.
  TanDicomFileObject badSlope, explicitBadSlope;
  for (TanDicomFileObject* f : {&badSlope, &explicitBadSlope}) {
    ASSERT_TRUE(Load(*f, "MR_small_RLE.dcm"));
    f->FDataSet.DeleteByTag(tag::RescaleSlope);
    f->FDataSet.Insert(implicit->MakeDDE(0x0028, 0x1053, 1, "1e"));
  }
  EXPECT_FALSE(badSlope.ChangeTransferSyntax(TransferSyntaxKind::LossyJpeg, 90));
  EXPECT_EQ(badSlope.FLastError, "Cannot make DDE[7FE0,0010].");
  EXPECT_EQ(badSlope.FKind, TransferSyntaxKind::ExplicitLittle);
  ASSERT_TRUE(explicitBadSlope.ChangeTransferSyntax(TransferSyntaxKind::ExplicitLittle, 90))
      << explicitBadSlope.FLastError;
  EXPECT_EQ(State(badSlope), State(explicitBadSlope));
}

// A conversion converts: native pixel data is not checked against the image attributes, and
// between native kinds its bytes pass as they are, whatever Rows, Columns, Samples per Pixel,
// Bits Allocated and Number of Frames say.
TEST_F(FileConvert, NativePixelDataPassesWhateverTheAttributesSay) {
  struct Case {
    const char* name;
    const char* photometric;
    uint32_t pixelBytes;  // of the 4x4 8-bit image
    const char* frames;   // Number of Frames, or null for none
    uint16_t bits;        // Bits Allocated; 0: as made
  };
  const Case cases[] = {
      {"three frames declared as one", "MONOCHROME2", 48, "1", 0},
      {"three samples over one", "RGB", 16, nullptr, 0},
      {"two frames declared, one held", "MONOCHROME2", 16, "2", 0},
      {"Bits Allocated the standard does not know", "MONOCHROME2", 16, nullptr, 12},
  };
  TanDDEFactory factory(TransferSyntaxKind::ExplicitLittle);
  for (const Case& c : cases) {
    for (TransferSyntaxKind kind : {TransferSyntaxKind::ImplicitLittle, TransferSyntaxKind::ExplicitLittle}) {
      SCOPED_TRACE(std::string(c.name) + " to kind " + std::to_string(KindNumber(kind)));
      TanDicomFileObject f;
      MakeImage(f, std::string(c.photometric) == "MONOCHROME2" ? "MONOCHROME2" : "RGB");
      if (iDDE* p = f.FDataSet.Find(tag::PhotometricInterpretation)) p->SetString(c.photometric);
      if (c.frames != nullptr) f.FDataSet.Insert(factory->MakeDDE(0x0028, 0x0008, 1, c.frames));
      if (c.bits != 0) f.FDataSet.Find(tag::BitsAllocated)->SetUShort(c.bits);
      const std::string pixels(c.pixelBytes, '\x11');
      f.FDataSet.DeleteByTag(tag::PixelData);
      f.FDataSet.Insert(factory->MakeDDE(0x7FE0, 0x0010, 1, c.pixelBytes, static_cast<const void*>(pixels.data())));
      ASSERT_TRUE(f.ChangeTransferSyntax(kind, 90)) << f.FLastError;
      iDDE* converted = f.FDataSet.Find(tag::PixelData);
      ASSERT_NE(converted, nullptr);
      ASSERT_EQ(converted->Length(), c.pixelBytes);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(converted->GetData()), c.pixelBytes), pixels);
    }
  }
}

TEST_F(FileConvert, ConvertToIsOneStep) {
  TanDicomFileObject f;
  MakeImage(f, "MONOCHROME2");
  ASSERT_TRUE(f.ConvertTo(TransferSyntaxKind::Lossless, 90)) << f.FLastError;
  EXPECT_EQ(f.FKind, TransferSyntaxKind::LosslessJpeg);
  const std::string before = State(f);
  f.FLastError = "earlier";
  EXPECT_FALSE(f.ConvertTo(TransferSyntaxKind::Unsupported, 90));
  EXPECT_EQ(f.FLastError, "earlier");
  EXPECT_EQ(State(f), before);
  TanDicomFileObject g;
  MakeImage(g, "MONOCHROME2");
  TanIOD other;
  TanDDEFactory factory(TransferSyntaxKind::ExplicitLittle);
  other.Insert(factory->MakeDDE(0x0010, 0x0010, 1, "Doe^Jane"));
  g.ReplaceDataSet(other);
  EXPECT_TRUE(other.IsEmpty());
  ASSERT_EQ(g.FDataSet.Count(), 1u);
  EXPECT_EQ(g.FDataSet.GetTransferSyntaxKind(), TransferSyntaxKind::Unsupported);
  EXPECT_EQ(g.FDataSet.GetTransferSyntaxUID(), "");
}

}  // namespace
}  // namespace ORN_dicom

namespace ORN_dicom {

// A (0002,0000) read with a value of another size is made anew by a conversion, not kept:
// its old value could not hold the group's length.
TEST(FileConvertMeta, GroupLengthOfAnotherSizeIsRewritten) {
  EnsureDDERegistry();
  for (const std::string& value : {std::string("\x10\0", 2), std::string("\x10\0\0\0\0\0", 6)}) {
    SCOPED_TRACE(value.size());
    ORN_dicom::testing::Bytes meta;
    meta.expl(0x0002, 0x0001, "OB", std::string("\0\1", 2)).expl(0x0002, 0x0010, "UI", std::string("1.2.840.10008.1.2.1\0", 20));
    ORN_dicom::testing::Bytes file;
    file.b.assign(128, 0);
    file.str("DICM").expl(0x0002, 0x0000, "UL", value).add(meta);
    file.expl(0x0008, 0x0060, "CS", "CT");
    TanDicomFileObject f;
    ASSERT_EQ(f.ReadFromMemory(file.b.data(), file.size(), false), "");
    ASSERT_TRUE(f.ChangeTransferSyntax(TransferSyntaxKind::ImplicitLittle, 90)) << f.FLastError;
    iDDE* length = f.FMetaGroup.Find(tag::FileMetaInformationGroupLength);
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length->VRText(), "UL");
    EXPECT_EQ(length->GetLength(), 4u);
    EXPECT_EQ(length->GetULong(), f.FMetaGroup.Length() - 12);
  }
}

}  // namespace ORN_dicom

namespace ORN_dicom {
namespace {

// What a compressed file declares is checked against its bytes before any room is taken: a
// small JPEG or RLE file declaring a huge picture fails at once.
TEST_F(FileConvert, DeclaredSizesAreCheckedFirst) {
  struct Case {
    const char* file;
    uint16_t rows, columns, bits;  // 0: as in the file
    std::string error;             // the start of the text
  };
  const Case cases[] = {
      {"JPEG-lossy.dcm", 32767, 32767, 0, "Cannot make DDE[7FE0,0010]."},
      {"SC_rgb_small_odd_jpeg.dcm", 32767, 32767, 0, "Cannot make DDE[7FE0,0010]."},
      {"MR_small_RLE.dcm", 32767, 32767, 0, "Cannot make DDE[7FE0,0010]."},
  };
  TanDDEFactory factory(TransferSyntaxKind::ExplicitLittle);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.error);
    TanDicomFileObject f;
    if (!Load(f, c.file)) GTEST_SKIP() << "pydicom's test files are not installed";
    if (c.rows != 0) f.FDataSet.Find(tag::Rows)->SetUShort(c.rows);
    if (c.columns != 0) f.FDataSet.Find(tag::Columns)->SetUShort(c.columns);
    if (c.bits != 0) f.FDataSet.Find(tag::BitsAllocated)->SetUShort(c.bits);
    const std::string before = State(f);
    EXPECT_FALSE(f.ChangeTransferSyntax(TransferSyntaxKind::ExplicitLittle, 90));
    EXPECT_EQ(f.FLastError.rfind(c.error, 0), 0u) << f.FLastError;
    EXPECT_EQ(State(f), before);
  }
}

TEST(DeclaredFrameSize, AgainstTheCompressedBytesAndTheLimit) {
  EXPECT_EQ(DeclaredFrameSizeError(512, 512, 1, 16, 1000), "");  // 512 KiB within the slack
  EXPECT_EQ(DeclaredFrameSizeError(4096, 4096, 3, 8, 30000), "");  // 48 MiB from 30 KB: 1678 to 1
  EXPECT_EQ(DeclaredFrameSizeError(32767, 32767, 3, 8, 3000),
            "the declared picture (3221028867 bytes) is larger than 1073741824 bytes.");
  EXPECT_EQ(DeclaredFrameSizeError(8192, 8192, 1, 16, 3000),
            "the declared picture (134217728 bytes) is more than its 3000 bytes of compressed data can hold.");
}

}  // namespace
}  // namespace ORN_dicom
