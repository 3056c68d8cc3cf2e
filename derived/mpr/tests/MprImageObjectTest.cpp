// The derived CT image of an MPR slice over a file set of pydicom's CT_small and a generated
// three-slice volume: every file passes dciodvfy, reads in dcmdump, gdcmdump and pydicom and
// holds the slice's samples as 16-bit words (check_capture.py); the element values follow the
// slice, the source and the inputs; bad inputs write nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "components/tagbook/TagNames.h"
#include "derived/mpr/MprImageObject.h"
#include "derived/mpr/SecondaryMprData.h"
#include "derived/tests/DerivedFilesTest.h"
#include "dicom/elements/dataset/TanDDEItemValue.h"
#include "dicom/elements/element/iDDE.h"
#include "dicom/elements/header/VRCodes.h"
#include "dicom/entities/records/InstanceRecords.h"
#include "dicom/entities/records/TanPatientIE.h"
#include "dicom/entities/records/TanPrivateIE.h"
#include "dicom/entities/records/TanSeriesIE.h"
#include "dicom/entities/records/TanStudyIE.h"
#include "dicom/io/file/TanDicomFileObject.h"
#include "fileset/set/TanDicomFileSet.h"
#include "tests/tools/DesktopLocale.h"

namespace fs = std::filesystem;
using namespace ORN_vistrel;
using namespace ORN_dicom;

namespace {

using Bytes = std::vector<uint8_t>;

// Inputs for one slice. The defaults describe a sound 64 by 48 grey slice of signed 16-bit samples
// with 12 bits stored, so each test changes just the fields it is about. First and Count name the
// run of stack positions the slice was made from.
struct TSlice {
  int16_t Rows = 64, Columns = 48, BitsAllocated = 16, BitsStored = 12, Signed = 1, Samples = 1;
  const char* Photometric = "MONOCHROME2";
  double Position[3] = {-120.25, 0.0004, 33.3333};
  double Row[3] = {1, 0, 0}, Column[3] = {0, 0, -1};
  double Spacing[2] = {0.5, 0.75};
  double Thickness = 0, Location = -33.5;
  int32_t First = 0, Count = 1;
  double Width = 400, Center = 40.5;
};

// Makes a repeatable pattern, low byte first, so the expected pixels can be computed again without
// a stored file. With the default signed 16-bit slice, sample 0 is v = -120: the low byte is 0x88,
// the high byte (-1080 >> 8) & 0xFF = 0xFB, and the word 0xFB88 is -1144, which fits 12 signed
// bits.
Bytes SamplesOf(const TSlice& s) {
  Bytes bytes;
  // Rows times columns is widened to 64 bits first. A negative row count gives a negative total
  // and therefore no samples at all, which the bad-input test has to allow for.
  const int64_t count = int64_t(s.Rows) * s.Columns * s.Samples;
  for (int64_t i = 0; i < count; ++i) {
    const int v = int((i * 37 + i / 5) % 251) - (s.Signed ? 120 : 0);
    bytes.push_back(uint8_t(v & 0xFF));
    // Only 16 allocated bits add a second byte; 8 bits, and the faulty 12, get one byte per
    // sample.
    if (s.BitsAllocated == 16) bytes.push_back(uint8_t(((v * 9) >> 8) & 0xFF));
  }
  return bytes;
}

// The samples as the image must hold them: 16-bit words, 8-bit samples sign-extended.
Bytes AsWords(const TSlice& s, const Bytes& samples) {
  if (s.BitsAllocated == 16) return samples;
  Bytes words;
  for (uint8_t b : samples) {
    words.push_back(b);
    // Byte 0x88 becomes 0xFF88 (-120) for a signed slice and 0x0088 (136) for an unsigned one, so
    // the value survives the widening.
    words.push_back(s.Signed && b >= 0x80 ? 0xFF : 0x00);
  }
  return words;
}

// Stores the slice as the data file that BuildMprImage reads. Nothing is checked here, so faulty
// slices can be written as they are. A failed ASSERT leaves only this helper; the calling test
// goes on with the file as it is.
void WriteSlice(const fs::path& path, const TSlice& s, const Bytes& samples) {
  TanSecondaryMprData d;
  IPixelMacro& m = *d.FPixelMacro;
  m.SetRows(s.Rows);
  m.SetColumns(s.Columns);
  m.SetSamplesPerPixel(s.Samples);
  m.SetBitsAllocated(s.BitsAllocated);
  m.SetBitsStored(s.BitsStored);
  // The high bit follows from the stored bits, 11 for 12 and 7 for 8, so the samples sit at the
  // low end of the word.
  m.SetHighBit(int16_t(s.BitsStored - 1));
  m.SetPixelRepresentation(s.Signed);
  m.SetPhotometricInterpretation(s.Photometric);
  IImagePlane& plane = *d.FImagePlane;
  plane.FPosition->SetX(s.Position[0]);
  plane.FPosition->SetY(s.Position[1]);
  plane.FPosition->SetZ(s.Position[2]);
  plane.FOrientation->FRowVector->SetX(s.Row[0]);
  plane.FOrientation->FRowVector->SetY(s.Row[1]);
  plane.FOrientation->FRowVector->SetZ(s.Row[2]);
  plane.FOrientation->FColumnVector->SetX(s.Column[0]);
  plane.FOrientation->FColumnVector->SetY(s.Column[1]);
  plane.FOrientation->FColumnVector->SetZ(s.Column[2]);
  plane.FPixelSpacing->SetRowSpacing(s.Spacing[0]);
  plane.FPixelSpacing->SetColumnSpacing(s.Spacing[1]);
  plane.SetSliceThickness(s.Thickness);
  plane.SetSliceLocation(s.Location);
  d.FSourceImageIndxes->SetFirst(s.First);
  d.FSourceImageIndxes->SetCount(s.Count);
  d.FWindowLevel->SetWidth(s.Width);
  d.FWindowLevel->SetCenter(s.Center);
  // The length comes from the buffer and not from rows and columns, which lets a test store fewer
  // pixel bytes than the slice describes.
  d.FPixelData->Assign(samples.data(), uint32_t(samples.size()));
  // The stream closes when the helper returns, so the file is complete before a caller opens it.
  std::ofstream out(path, std::ios::binary);
  ASSERT_TRUE(d.Write(out));
}

// Keeps a missing element apart from one present without a value: the first gives "<absent>", the
// second an empty text. Expected texts of "" therefore also prove that the element is there.
std::string Text(TanDicomFileObject& file, uint32_t tag) {
  iDDE* e = file.FDataSet.Find(tag);
  return e == nullptr ? "<absent>" : e->GetString();
}

// Where a stack sits in the file set, as indexes for TMprImageInputs. The -1 values stay when no
// patient matches, and Locate tests for that.
struct TStackAt {
  int32_t Patient = -1, Study = -1, Series = -1, Stack = -1;
  std::vector<std::string> Uids;  // the stack's images in stack order
};

// Fixture for the tests that need the file set. The file set in set_ and the working folder in
// folder_ come from the base class.
class MprImageObject : public derived_testing::DerivedFilesTest {
 protected:
  void SetUp() override { MakeSources("vistrel_mpr", "mpr/tests/make_mpr_sources.py"); }

  // The stack that holds the images of the named patient, and the first image's file loaded
  // without pixels.
  TStackAt Locate(const std::string& patientId, TanDicomFileObject& first) {
    // Walks the patients without stopping at a match, so a Patient ID held by two records would
    // give the last one. The tests look up IDs for which the first study, series and stack are the
    // wanted ones.
    TStackAt at;
    auto& patients = set_->GetDicomDir()->Patients();
    for (int32_t p = 0; p < int32_t(patients.Count()); ++p) {
      if (patients[p]->GetPatientID() != patientId) continue;
      TanSeriesIE* series = patients[p]->FStudies[0]->FSeries[0];
      TanPrivateIE* stack = series->Stacks()[0];
      at = {p, 0, 0, 0, {}};
      // A stack holds positions that lead to indexes in the series' image list. Going through
      // GetStackImageIndex gives the UIDs in stack order, which can differ from the order of the
      // list.
      for (int32_t i = 0; i < stack->GetStackImageCount(); ++i)
        at.Uids.push_back(series->FImages[stack->GetStackImageIndex(i)]->GetReferencedSOPInstanceUID());
      std::string file = set_->GetFolderWithSeparator() + series->FImages[stack->GetStackImageIndex(0)]->GetReferencedFileID();
      // File IDs in a DICOMDIR separate their parts with backslashes; the path needs forward
      // slashes to open here.
      for (char& c : file)
        if (c == '\\') c = '/';
      EXPECT_EQ(first.LoadHeaderFromFile(file, true), "") << file;
    }
    // EXPECT and not ASSERT, because the fatal form cannot be used in a function that returns a
    // value. After a miss the caller gets the -1 indexes and a file object that was never loaded.
    EXPECT_GE(at.Patient, 0) << patientId;
    return at;
  }

};

// One row of the table: the slice and the texts that go into TMprImageInputs, then what the
// written file must say. An expected "" means present without value, as Text reports it.
struct TImageCase {
  const char* What;
  const char* PatientId;
  TSlice Slice;
  const wchar_t* Name;
  const wchar_t* Description;
  const char* Operator;
  bool Mip;
  // Expected texts
  const char* CharacterSet;
  // The same kind of name is encoded by the row's character set: an e acute is the single byte E9
  // under ISO_IR 100, while each of the two Chinese characters takes three bytes under ISO_IR 192.
  const char* Protocol;  // bytes as written
  // Comes from Operator in person name form: "  Anna  Berg " gives "Anna^^Berg", the outer spaces
  // dropped and each inner one turned into a caret. A null operator and an empty one both give an
  // empty value.
  const char* Physician;
  const char* Position;
  const char* Orientation;
  const char* ImageType;
  const char* Thickness;
  const char* Spacing;
  const char* Center;
  // Stays 12 in the rows for 8-bit slices too, since their samples are widened to 16-bit words.
  const char* BitsStored;
  // One item for each stack position the slice covers, so it equals the slice's Count.
  int32_t SourceItems;
};

// Runs each row through the whole path: write the slice file, build the image from it and the
// source header, have the result checked, then load it again and compare its elements.
TEST_F(MprImageObject, SlicesBecomeCtImagesThatPassTheToolsAndKeepTheirSamples) {
  TSlice bytes8;  // a coronal plane without slab, a spacing of more than three decimals
  bytes8.BitsAllocated = 8;
  bytes8.BitsStored = 8;
  bytes8.Signed = 0;
  // Rounds to 0.661 in both directions.
  bytes8.Spacing[0] = bytes8.Spacing[1] = 0.661468505859375;
  TSlice signed8 = bytes8;  // an axial plane without slab
  signed8.Signed = 1;
  // Turns the column direction from (0, 0, -1) to (0, 1, 0), which with the row along x is the
  // axial plane.
  signed8.Column[1] = 1, signed8.Column[2] = 0;
  signed8.Spacing[0] = 0.48828125, signed8.Spacing[1] = 2.0;
  TSlice volume;
  volume.Count = 3;  // positions 0, 1, 2 of the three-slice stack
  volume.Thickness = 0.0004;  // three decimals give 0: no value
  // Numbers chosen for the 16-character limit of a decimal string. The y position
  // -123456789012.345 has 17 characters, so it loses one decimal and becomes -123456789012.35;
  // 1e20 switches to exponent form; the centre has exactly 16 and stays whole.
  TSlice huge;
  huge.Position[0] = 1e20;
  huge.Position[1] = -123456789012.345;
  huge.Location = 98765432109876.5;
  huge.Center = 1234.56789012345;
  huge.Thickness = 2.5;
  // 0.6 and 0.8 keep the row vector at length 1, as 0.36 + 0.64 = 1, and it stays at right angles
  // to the column vector.
  huge.Row[0] = 0.6, huge.Row[1] = 0.8;  // oblique
  huge.Spacing[0] = 0.9996, huge.Spacing[1] = 3;  // rounded up to a whole millimetre
  // Copied from volume, so it keeps the three source positions and the thickness that rounds to
  // nothing.
  TSlice mono1 = volume;  // a sagittal slab
  mono1.Photometric = "MONOCHROME1";
  mono1.Row[0] = 0, mono1.Row[1] = 1;
  mono1.Spacing[0] = 0.9765625, mono1.Spacing[1] = 0.3515625;
  const char* coronal = "1\\0\\0\\0\\0\\-1";
  // Image Type is AXIAL whatever the plane, MIP or MPR by the window's projection; the file's
  // thickness and spacing have at most three decimals (no thickness when it is 0).
  const TImageCase cases[] = {
      {"CT_small, ISO_IR 100 kept", "1CT1", {}, L"Coronal \u00e9", L"Reformat", "  Anna  Berg ", false,
       "ISO_IR 100", "Coronal \xe9", "Anna^^Berg", "-120.25\\0\\33.333", coronal,
       "DERIVED\\SECONDARY\\AXIAL\\MPR", "", "0.5\\0.75", "40.5", "12", 1},
      {"volume, default repertoire stays", "VOL-1", volume, L"Sagittal", L"", "", true, "ISO_IR 6", "Sagittal",
       "", "-120.25\\0\\33.333", coronal, "DERIVED\\SECONDARY\\AXIAL\\MIP", "", "0.5\\0.75", "40.5", "12",
       3},
      {"volume, a Latin-1 name", "VOL-1", bytes8, L"S\u00e4gittal", L"", nullptr, false,
       "ISO_IR 100", "S\xe4gittal", "", "-120.25\\0\\33.333", coronal, "DERIVED\\SECONDARY\\AXIAL\\MPR",
       "", "0.661\\0.661", "40.5", "12", 1},
      {"volume, a name beyond Latin-1", "VOL-1", signed8, L"\u77e2\u72b6", L"Desc", "Op", true, "ISO_IR 192",
       "\xe7\x9f\xa2\xe7\x8a\xb6", "Op", "-120.25\\0\\33.333", "1\\0\\0\\0\\1\\0",
       "DERIVED\\SECONDARY\\AXIAL\\MIP", "", "0.488\\2", "40.5", "12", 1},
      {"volume, an operator name in the ANSI code page", "VOL-1", mono1, L"", L"", "J\xf6rg", false,
       "ISO_IR 100", "", "J\xf6rg", "-120.25\\0\\33.333", "0\\1\\0\\0\\0\\-1",
       "DERIVED\\SECONDARY\\AXIAL\\MPR", "", "0.977\\0.352", "40.5", "12", 3},
      {"numbers too long for 16 characters", "1CT1", huge, L"x", L"y", "", true, "ISO_IR 100", "x", "",
       "1e+20\\-123456789012.35\\33.333", "0.6\\0.8\\0\\0\\0\\-1", "DERIVED\\SECONDARY\\AXIAL\\MIP", "2.5",
       "1\\3", "1234.56789012345", "12", 1},
  };
  int n = 0;
  // Gathers the frame of reference UIDs of the four VOL-1 rows; a set, so equal ones collapse into
  // one entry.
  std::set<std::string> madeFrames;
  for (const TImageCase& c : cases) {
    SCOPED_TRACE(c.What);
    TanDicomFileObject source;
    const TStackAt at = Locate(c.PatientId, source);
    const Bytes samples = SamplesOf(c.Slice);
    const fs::path slice = folder_ / "out" / ("slice" + std::to_string(n));
    // The counter moves on here, after the slice name is made: the first row uses slice0, mpr0.dcm
    // and the instance UID 2.25.77.1.
    const fs::path out = folder_ / "out" / ("mpr" + std::to_string(n++) + ".dcm");
    WriteSlice(slice, c.Slice, samples);
    const std::string sop = "2.25.77." + std::to_string(n), seriesUid = "2.25.78";
    TMprImageInputs in;
    in.Patient = at.Patient;
    in.Study = at.Study;
    in.Series = at.Series;
    in.Stack = at.Stack;
    // The inputs hold plain pointers, so the paths and UIDs are named locals that outlive the
    // call. A temporary string here would leave a dangling pointer.
    in.MprDataPath = slice.c_str();
    in.TargetPath = out.c_str();
    in.SopInstanceUid = sop.c_str();
    in.SeriesInstanceUid = seriesUid.c_str();
    in.OperatorName = c.Operator;
    in.Name = c.Name;
    in.Description = c.Description;
    in.Mip = c.Mip;
    ASSERT_TRUE(BuildMprImage(*set_, source, in));
    // The expected pixels go through AsWords because the image holds 16-bit words even when the
    // slice has 8-bit samples.
    ExpectChecked(out, AsWords(c.Slice, samples));

    TanDicomFileObject file;
    // Loaded with its pixels this time, as Pixel Data is looked up below.
    ASSERT_EQ(file.LoadFromFile(out.string(), false), "");
    EXPECT_EQ(Text(file, tag::SOPClassUID), kCtImageSOPClassUID);
    EXPECT_EQ(Text(file, tag::SOPInstanceUID), sop);
    EXPECT_EQ(Text(file, tag::SeriesInstanceUID), seriesUid);
    EXPECT_EQ(Text(file, tag::SpecificCharacterSet), c.CharacterSet);
    EXPECT_EQ(Text(file, tag::ProtocolName), c.Protocol);
    EXPECT_EQ(Text(file, tag::PerformingPhysicianName), c.Physician);
    EXPECT_EQ(Text(file, tag::ImageType), c.ImageType);
    // Takes the part after the last backslash, MIP or MPR, so the description is tested against
    // the same projection as the Image Type.
    const std::string projection = std::string(c.ImageType).substr(std::string(c.ImageType).rfind('\\') + 1);
    EXPECT_EQ(Text(file, tag::DerivationDescription),
              projection == "MIP" ? "Maximum intensity projection" : "Multiplanar reformatting");
    EXPECT_EQ(Text(file, tag::ImagePositionPatient), c.Position);
    EXPECT_EQ(Text(file, tag::ImageOrientationPatient), c.Orientation);
    EXPECT_EQ(Text(file, tag::SliceThickness), c.Thickness);
    EXPECT_EQ(Text(file, tag::WindowCenter), c.Center);
    // A constant, since no row changes the default width of 400.
    EXPECT_EQ(Text(file, tag::WindowWidth), "400");
    EXPECT_EQ(Text(file, tag::PixelSpacing), c.Spacing);
    EXPECT_EQ(Text(file, tag::BitsAllocated), "16");
    EXPECT_EQ(Text(file, tag::BitsStored), c.BitsStored);
    EXPECT_EQ(Text(file, tag::PixelRepresentation), std::to_string(c.Slice.Signed));
    EXPECT_EQ(Text(file, tag::PhotometricInterpretation), c.Slice.Photometric);
    EXPECT_EQ(file.FDataSet.Find(tag::PixelData)->VR(), vr::OW);
    EXPECT_EQ(Text(file, tag::InstanceNumber), "1");
    // Tested for presence only; their values are not compared here.
    for (uint32_t tag : {tag::Modality, tag::Manufacturer, tag::ManufacturerModelName, tag::SoftwareVersions,
                         tag::RescaleIntercept, tag::RescaleSlope})
      EXPECT_NE(Text(file, tag), "<absent>") << std::hex << tag;
    // Every decimal string fits its 16 characters.
    for (uint32_t tag : {tag::SliceThickness, tag::ImagePositionPatient, tag::ImageOrientationPatient,
                         tag::SliceLocation, tag::PixelSpacing, tag::WindowCenter, tag::WindowWidth}) {
      // The added backslash ends the last value as well, so one loop measures them all: "0.5\0.75"
      // gives lengths 3 and 4. An empty text counts as one value of length 0. The loop's own "at"
      // hides the stack location of the same name.
      std::string values = Text(file, tag) + "\\";
      for (size_t at = 0, next; (next = values.find('\\', at)) != std::string::npos; at = next + 1)
        EXPECT_LE(next - at, 16u) << std::hex << tag << " " << values;
    }
    // Patient Position and Laterality: the source's, present without value when it has none.
    for (uint32_t tag : {tag::PatientPosition, tag::Laterality}) {
      const std::string had = Text(source, tag);
      EXPECT_EQ(Text(file, tag), had == "<absent>" ? "" : had) << std::hex << tag;
    }
    const std::string frame = Text(file, tag::FrameOfReferenceUID);
    EXPECT_FALSE(frame.empty());
    // 64 characters is the DICOM limit for a UID.
    EXPECT_LE(frame.size(), 64u);
    // The CT_small source has a frame of reference of its own and the image must keep it. For the
    // volume only the agreement between its images is tested, after the loop.
    if (std::string(c.PatientId) == "1CT1") {
      EXPECT_EQ(frame, Text(source, tag::FrameOfReferenceUID));
    } else {
      madeFrames.insert(frame);
    }
    iDDE* sequence = file.FDataSet.Find(tag::SourceImageSequence);
    ASSERT_NE(sequence, nullptr);
    // Fatal on a wrong count, so the loop below cannot ask for an item that is not there.
    ASSERT_EQ(int32_t(sequence->GetSequence()->Count()), c.SourceItems);
    for (int32_t i = 0; i < c.SourceItems; ++i) {
      TanDDEItemValue* item = sequence->GetSequence()->At(uint32_t(i))->GetItem();
      // Item i is compared with stack position i, which holds because each row's slice starts at
      // First = 0. A row with another First would need that offset added.
      EXPECT_EQ(item->Find(tag::ReferencedSOPInstanceUID)->GetString(), at.Uids[size_t(i)]);
      EXPECT_EQ(item->Find(tag::ReferencedFrameNumber), nullptr);
    }
    iDDE* equipment = file.FDataSet.Find(tag::ContributingEquipmentSequence);
    ASSERT_NE(equipment, nullptr);
    ASSERT_EQ(equipment->GetSequence()->Count(), 1u);
  }
  // Every slice of one source shares the frame of reference made for it.
  EXPECT_EQ(madeFrames.size(), 1u);
}

// Under a desktop whose decimal separator is a comma (Qt takes the desktop's locale into the
// program) every decimal string keeps its point and the slice still passes the tools.
TEST_F(MprImageObject, ADecimalCommaDesktopChangesNoValue) {
  // Set before any number is written, so that the slice file, the build and the reading back all
  // run under the comma locale.
  const vistrel_tests::DesktopLocale comma(vistrel_tests::kDecimalCommaLocale);
  // Stops the test when the locale is missing; going on under a locale with a point would pass
  // without proving anything.
  ASSERT_TRUE(comma.Installed()) << "scripts/install-deps.sh makes " << vistrel_tests::kDecimalCommaLocale;
  TSlice slice;
  slice.Thickness = 2.5;
  slice.Row[0] = 0.6, slice.Row[1] = 0.8;
  slice.Spacing[0] = slice.Spacing[1] = 0.48828125;
  TanDicomFileObject source;
  const TStackAt at = Locate("1CT1", source);
  const Bytes samples = SamplesOf(slice);
  const fs::path data = folder_ / "out" / "slice", out = folder_ / "out" / "comma.dcm";
  WriteSlice(data, slice, samples);
  TMprImageInputs in;
  in.Patient = at.Patient;
  in.Study = at.Study;
  in.Series = at.Series;
  in.Stack = at.Stack;
  in.MprDataPath = data.c_str();
  in.TargetPath = out.c_str();
  in.SopInstanceUid = "2.25.77.1";
  in.SeriesInstanceUid = "2.25.78";
  in.OperatorName = "";
  in.Name = L"Coronal";
  in.Description = L"";
  ASSERT_TRUE(BuildMprImage(*set_, source, in));
  ExpectChecked(out, AsWords(slice, samples));
  TanDicomFileObject file;
  ASSERT_EQ(file.LoadFromFile(out.string(), false), "");
  // Each value here but the last two coordinates' zeros depends on a decimal separator, so a
  // locale-aware conversion would show up as a comma, for instance "2,5" for the thickness.
  const std::pair<uint32_t, const char*> values[] = {
      {tag::ImagePositionPatient, "-120.25\\0\\33.333"}, {tag::ImageOrientationPatient, "0.6\\0.8\\0\\0\\0\\-1"},
      {tag::SliceThickness, "2.5"},                       {tag::SliceLocation, "-33.5"},
      {tag::PixelSpacing, "0.488\\0.488"},               {tag::WindowCenter, "40.5"},
  };
  for (const auto& [tag, text] : values) EXPECT_EQ(Text(file, tag), text) << std::hex << tag;
}

// One Patient ID gathers two studies whose files disagree (M 1970, F 1960): the file set keeps
// one patient record, and a slice of either study's stack names the patient its own source
// image names, whatever the record says.
TEST_F(MprImageObject, ASliceNamesThePatientOfItsSourceImage) {
  auto& patients = set_->GetDicomDir()->Patients();
  int32_t merged = -1;
  for (int32_t p = 0; p < int32_t(patients.Count()); ++p)
    if (patients[p]->GetPatientID() == "MERGED-1") merged = p;
  ASSERT_GE(merged, 0);
  // Both studies must hang under the one record, otherwise the test would not reach the case it is
  // about.
  ASSERT_EQ(patients[merged]->FStudies.Count(), 2);
  TSlice slice;
  // The same slice file serves both studies, so only the source can make the two images differ.
  const Bytes samples = SamplesOf(slice);
  const fs::path data = folder_ / "out" / "merged_slice";
  WriteSlice(data, slice, samples);
  std::set<std::string> sexes;
  for (int32_t study = 0; study < 2; ++study) {
    SCOPED_TRACE(study);
    TanSeriesIE* series = patients[merged]->FStudies[study]->FSeries[0];
    TanPrivateIE* stack = series->Stacks()[0];
    std::string path = set_->GetFolderWithSeparator() + series->FImages[stack->GetStackImageIndex(0)]->GetReferencedFileID();
    for (char& c : path)
      if (c == '\\') c = '/';
    TanDicomFileObject source;
    // Each study's own first image is the source, read without pixels; it supplies the patient
    // values expected below.
    ASSERT_EQ(source.LoadHeaderFromFile(path, true), "") << path;
    const fs::path out = folder_ / "out" / ("merged" + std::to_string(study) + ".dcm");
    const std::string sop = "2.25.79." + std::to_string(study + 1), seriesUid = "2.25.80." + std::to_string(study + 1);
    TMprImageInputs in;
    in.Patient = merged;
    in.Study = study;
    in.Series = 0;
    in.Stack = 0;
    in.MprDataPath = data.c_str();
    in.TargetPath = out.c_str();
    in.SopInstanceUid = sop.c_str();
    in.SeriesInstanceUid = seriesUid.c_str();
    in.OperatorName = "";
    in.Name = L"Coronal";
    in.Description = L"";
    ASSERT_TRUE(BuildMprImage(*set_, source, in));
    TanDicomFileObject file;
    ASSERT_EQ(file.LoadFromFile(out.string(), false), "");
    // Compared with the source file and not with the patient record, which can agree with at most
    // one of the two studies.
    for (uint32_t tag : {tag::PatientName, tag::PatientID, tag::PatientBirthDate, tag::PatientSex})
      EXPECT_EQ(Text(file, tag), Text(source, tag)) << std::hex << tag;
    sexes.insert(Text(file, tag::PatientSex));
  }
  // Guards against sources that happen to agree: taking the sex from the shared record would give
  // one entry here instead of two.
  EXPECT_EQ(sexes, (std::set<std::string>{"F", "M"}));
}

// Two groups of faults: slices that are wrong in themselves, then sound slices with wrong inputs.
// Each call must return false and leave no target file.
TEST_F(MprImageObject, BadInputsWriteNothing) {
  TanDicomFileObject source;
  const TStackAt at = Locate("VOL-1", source);
  TSlice good;
  const fs::path slice = folder_ / "out" / "good";
  WriteSlice(slice, good, SamplesOf(good));
  std::ifstream whole(slice, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
  const fs::path cut = folder_ / "out" / "cut";
  // Drops the last byte of a sound slice file. The temporary stream closes at the end of the
  // statement, so the file is complete when it is used.
  std::ofstream(cut, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size() - 1));

  struct TSliceFault {
    const char* What;
    TSlice Slice;
    // The short case stores 64 * 48 * 2 - 1 = 6143 bytes where the slice needs 6144.
    int64_t PixelBytes;  // -1: all the slice needs
  };
  // Three samples per pixel also triple what SamplesOf makes, so the buffer fits the description
  // and only the colour is at fault.
  TSlice colour = good;
  colour.Samples = 3;
  colour.Photometric = "RGB";
  TSlice nanPosition = good;
  nanPosition.Position[2] = std::numeric_limits<double>::quiet_NaN();
  TSlice infiniteWindow = good;
  infiniteWindow.Width = std::numeric_limits<double>::infinity();
  TSlice twelve = good;
  twelve.BitsAllocated = 12;
  TSlice negativeRows = good;
  negativeRows.Rows = -64;
  TSlice beyondStack = good;
  // Covers positions 2 and 3, while the three-slice stack ends at position 2: the start is valid
  // and only the end runs over.
  beyondStack.First = 2;
  beyondStack.Count = 2;
  TSlice negativeFirst = good;
  negativeFirst.First = -1;
  TSlice palette = good;
  palette.Photometric = "PALETTE COLOR";
  const TSliceFault faults[] = {
      {"colour samples", colour, -1},         {"position not a number", nanPosition, -1},
      {"infinite window", infiniteWindow, -1}, {"12 bits allocated", twelve, -1},
      {"negative rows", negativeRows, -1},     {"one pixel byte short", good, int64_t(64 * 48 * 2 - 1)},
      {"positions past the stack", beyondStack, -1}, {"a negative position", negativeFirst, -1},
      {"not a grey picture", palette, -1},
  };
  const std::string target = (folder_ / "out" / "refused.dcm").string();
  // All refusals share one target, which must still be absent after each of them. The sound build
  // at the end does write it, so that call goes to BuildMprImage directly and comes last.
  const auto build = [&](const TMprImageInputs& in) {
    const bool built = BuildMprImage(*set_, source, in);
    EXPECT_FALSE(fs::exists(target));
    return built;
  };
  // Sound inputs around the given data file. The texts for name, description and operator keep
  // their defaults. The target pointer stays valid because the string it points into lives to the
  // end of the test.
  const auto inputs = [&](const char* mpr) {
    TMprImageInputs in;
    in.Patient = at.Patient;
    in.Study = at.Study;
    in.Series = at.Series;
    in.Stack = at.Stack;
    in.MprDataPath = mpr;
    in.TargetPath = target.c_str();
    in.SopInstanceUid = "2.25.5";
    in.SeriesInstanceUid = "2.25.6";
    return in;
  };
  int n = 0;
  for (const TSliceFault& f : faults) {
    SCOPED_TRACE(f.What);
    // Negative rows would give no samples at all, so the sound slice's are stored instead and the
    // sign is the only fault.
    Bytes samples = SamplesOf(f.Slice.Rows > 0 ? f.Slice : good);
    if (f.PixelBytes >= 0) samples.resize(size_t(f.PixelBytes));
    const fs::path path = folder_ / "out" / ("fault" + std::to_string(n++));
    WriteSlice(path, f.Slice, samples);
    EXPECT_FALSE(build(inputs(path.c_str())));
  }
  // Each entry starts from the inputs named in its row; those still sound get their single fault
  // by index below.
  struct TInputFault {
    const char* What;
    TMprImageInputs In;
  } inputFaults[] = {
      {"no data file path", inputs(nullptr)}, {"no such data file", inputs("/nonexistent/slice")},
      {"a cut data file", inputs(cut.c_str())}, {"no target", inputs(slice.c_str())},
      {"no SOP Instance UID", inputs(slice.c_str())}, {"no Series Instance UID", inputs(slice.c_str())},
      {"patient outside", inputs(slice.c_str())}, {"study outside", inputs(slice.c_str())},
      {"negative series", inputs(slice.c_str())}, {"stack outside", inputs(slice.c_str())},
  };
  // The indexes 3 to 9 follow the order of the rows above; a row added or moved there needs these
  // lines changed with it.
  inputFaults[3].In.TargetPath = nullptr;
  inputFaults[4].In.SopInstanceUid = nullptr;
  inputFaults[5].In.SeriesInstanceUid = nullptr;
  inputFaults[6].In.Patient = 99;
  inputFaults[7].In.Study = 5;
  inputFaults[8].In.Series = -1;
  inputFaults[9].In.Stack = 7;
  for (const TInputFault& f : inputFaults) {
    SCOPED_TRACE(f.What);
    EXPECT_FALSE(build(f.In));
  }
  // The same slice with sound inputs is written.
  EXPECT_TRUE(BuildMprImage(*set_, source, inputs(slice.c_str())));
}

// Both conversions give at most 16 characters, with a point under any locale, and an empty text
// for a number that is not finite.
TEST(MprImageValues, DecimalStringsKeepToSixteenCharactersWithADot) {
  const vistrel_tests::DesktopLocale comma(vistrel_tests::kDecimalCommaLocale);
  ASSERT_TRUE(comma.Installed()) << "scripts/install-deps.sh makes " << vistrel_tests::kDecimalCommaLocale;
  // At most three decimals, without trailing zeros, and fewer when the length demands it:
  // -1234567890123.25 has room for one decimal, and the exact half rounds to the even digit, .2. A
  // small negative that rounds to zero loses its sign.
  const std::pair<double, const char*> fixed[] = {
      {0.5, "0.5"},          {2.0, "2"},           {1.23456, "1.235"},      {-120.25, "-120.25"}, {0.0004, "0"},
      {-0.0004, "0"},        {33.3333, "33.333"},  {1e20, "1e+20"},         {-1234567890123.25, "-1234567890123.2"},
      {123456789012.3456, "123456789012.346"}, {std::nan(""), ""},
  };
  for (const auto& [value, text] : fixed) EXPECT_EQ(DecimalFixed3(value), text) << value;
  // As many digits as fit and no fixed number of decimals: 0.661468505859375 has 17 characters and
  // is rounded to 0.66146850585938. The sum 0.1 + 0.2 comes out as 0.3, without its binary
  // remainder.
  const std::pair<double, const char*> general[] = {
      {40, "40"}, {40.5, "40.5"}, {1234.5678, "1234.5678"}, {-1234.56789012345, "-1234.5678901235"},
      {1e-20, "1e-20"}, {0.1 + 0.2, "0.3"}, {std::numeric_limits<double>::infinity(), ""},
      {0.661468505859375, "0.66146850585938"}, {-0.0, "0"},
  };
  for (const auto& [value, text] : general) EXPECT_EQ(DecimalGeneral(value), text) << value;
}

TEST(MprImageValues, TextsAreEncodedForTheirCharacterSet) {
  // An empty set and a padded " ISO_IR 6 " both encode plain ASCII, so spaces around the name do
  // not matter.
  const struct {
    const char* Set;
    const wchar_t* Text;
    const char* Bytes;
  } cases[] = {
      {"", L"Abc", "Abc"},
      {" ISO_IR 6 ", L"Abc", "Abc"},
      {"ISO_IR 192", L"\u00e9\u77e2", "\xc3\xa9\xe7\x9f\xa2"},
      {"ISO_IR 100", L"\u00e9", "\xe9"},
      {"ISO_IR 144", L"\u0416", "\xb6"},
      {"ISO_IR 100", L"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(EncodeForCharacterSet(c.Set, c.Text), c.Bytes) << c.Set;
  // The same text must give the same UID on each call, and the two different texts different ones.
  const std::string uid = UidFromText("one series");
  EXPECT_EQ(uid, UidFromText("one series"));
  EXPECT_NE(uid, UidFromText("another series"));
  EXPECT_EQ(uid.rfind("2.25.", 0), 0u);
  EXPECT_LE(uid.size(), 64u);
  // The character after "2.25." starts the last component, and DICOM forbids a leading zero in a
  // component of several digits.
  EXPECT_NE(uid[5], '0');
}

}  // namespace
