/*
 * Tests how image planes are read from decimal text and written back. One helper describes a
 * single image by position, orientation and spacing; another describes a detector whose many
 * frames are spaced along one axis. The tests show which values give a plane, how zero, malformed
 * and over-long numbers are treated, and that written values fit the 16 characters of a DS in any
 * locale. At the end the planes are compared with pydicom's reading of its sample files and sent
 * through a write and a second read.
 */
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "components/tagbook/TagNames.h"
#include "dicom/io/file/TanDicomFileObject.h"
#include "dicom/modules/DecimalText.h"
#include "dicom/modules/ImagePlaneModule.h"
#include "dicom/modules/tests/ModulesTestSupport.h"
#include "platform/text/CForm.h"

namespace ndl_test {
namespace {

using ndl_impl::TanImagePlane;

class ImagePlane : public ModulesTest {
 protected:
  void Single(ndl::DataSet& set, const char* spacing = "0.5\\0.5", const char* position = "1\\2\\3",
              const char* orientation = "1\\0\\0\\0\\1\\0") {
    // A null pointer leaves the attribute out of the data set.
    if (position) Text(set, 0x0020, 0x0032, position);
    if (orientation) Text(set, 0x0020, 0x0037, orientation);
    if (spacing) Text(set, 0x0028, 0x0030, spacing);
  }
  void Detector(ndl::DataSet& set, const char* frames, const char* step, const char* orientation) {
    Text(set, 0x0018, 0x0050, "2");
    Text(set, 0x0018, 0x0088, step);
    Text(set, 0x0028, 0x0008, frames);
    Text(set, 0x0028, 0x0030, "4\\4");
    // Position and orientation sit in the item of this sequence and not at the top level, as they
    // do in Single. The module must find them there and derive the other frames from the step and
    // the frame count.
    ORN_dicom::iDDE* sq = F()->MakeSequence(0x0054, 0x0022, 0);
    ORN_dicom::iDDE* item = F()->MakeItem(0);
    item->GetItem()->Insert(F()->MakeDDE(0x0020, 0x0032, 1, "10\\20\\30"));
    item->GetItem()->Insert(F()->MakeDDE(0x0020, 0x0037, 1, orientation));
    sq->GetSequence()->Append(item);
    // A fatal assertion in a helper returns from the helper alone; the calling test goes on.
    ASSERT_TRUE(set.Insert(sq));
  }
  std::unique_ptr<ndl::TanImagePlaneModule> Read(ndl::DataSet& set) {
    auto module = std::make_unique<ndl::TanImagePlaneModule>();
    // The result is not passed on; a data set that gives no plane leaves the module empty.
    module->InitializeFromDataSet(FFile, set);
    return module;
  }
  ORN_dicom::TanDicomFileObject FFile;
};

TEST_F(ImagePlane, SingleFrameValues) {
  struct Case {
    const char* spacing;
    const char* position;
    const char* orientation;
    double row, column;  // 0: no element
  } cases[] = {{"0\\0.5", "1\\2\\3", "1\\0\\0\\0\\1\\0", 0.5, 0.5}, {"0.3\\0", "1\\2\\3", "1\\0\\0\\0\\1\\0", 0.3, 0.3},
               {"0\\0", "1\\2\\3", "1\\0\\0\\0\\1\\0", 0, 0},       {"1\\2", "1\\2", "1\\0\\0\\0\\1\\0", 0, 0},
               {"1\\2", "1\\2\\3", "1\\0\\0\\0\\1", 0, 0},          {"1.25\\2", "1\\2\\3", "1\\0\\0\\0\\1\\0", 1.25, 2},
               // A value too long for a DS (19 characters) still gives a plane.
               {"1\\2", "-63.199996999999996\\2\\3", "1\\0\\0\\0\\1\\0", 1, 2}};
  for (const auto& c : cases) {
    ORN_dicom::TanIOD data;
    Single(data, c.spacing, c.position, c.orientation);
    auto m = Read(data);
    ASSERT_EQ(m->IsEmpty(), c.row == 0.0) << c.spacing << " " << c.position << " " << c.orientation;
    if (c.row == 0.0) continue;
    EXPECT_EQ(m->GetCount(), 1);
    EXPECT_EQ(m->Front()->PixelSpacing.GetRowSpacing(), c.row);
    EXPECT_EQ(m->Front()->PixelSpacing.GetColumnSpacing(), c.column);
    EXPECT_EQ(m->Front()->ImagePosition.GetZ(), 3.0);
    EXPECT_EQ(m->Front()->ImageOrientation.ColumnDirection.GetY(), 1.0);
  }
}

// A DS value that is no number is no 0.0: the reading gives no element (a plane at (0, 2, 3)
// would stand where the image is not), leaves the data set as it was and puts its cursor back.
TEST_F(ImagePlane, AValueThatIsNoNumberGivesNoElement) {
  struct Case {
    const char* spacing;
    const char* position;
    const char* orientation;
  } cases[] = {{"1\\2", "-\\2\\3", "1\\0\\0\\0\\1\\0"},
               {"-\\0.5", "1\\2\\3", "1\\0\\0\\0\\1\\0"},
               {"1\\2", "1\\1e\\3", "1\\0\\0\\0\\1\\0"},
               {"1\\2", "1\\2\\3", "1\\0\\.\\0\\1\\0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.spacing) + " " + c.position + " " + c.orientation);
    ORN_dicom::TanIOD data;
    Single(data, c.spacing, c.position, c.orientation);
    Text(data, 0x0018, 0x0050, "2");
    // The cursor is moved off its start so that a reading which resets it, or leaves it elsewhere,
    // is noticed.
    data.FCursor = 2;
    const auto before = data.Count();
    std::vector<std::unique_ptr<ndl::iIMAGE_PLANE>> planes;
    bool read = true;
    // Both a false result and an exception count as a refusal. What matters is the state
    // afterwards: no planes, the same element count and the same cursor.
    try {
      read = ndl_impl::ReadImagePlane(data, planes);
    } catch (...) {
      read = false;
    }
    EXPECT_FALSE(read);
    EXPECT_TRUE(planes.empty());
    EXPECT_EQ(data.Count(), before);
    EXPECT_EQ(data.FCursor, 2);
    auto m = Read(data);
    EXPECT_TRUE(m->IsEmpty());
    EXPECT_EQ(m->GetCount(), 0);
  }
}

// Values longer than a DS's 16 characters (common writers print every digit of a double) are
// read as they stand, as pydicom reads them: an orientation of 18-character values is the
// orientation, not six zeros.
TEST_F(ImagePlane, OverLongValuesAreReadAsTheyStand) {
  ORN_dicom::TanIOD data;
  Single(data, "0.48828125000000000\\0.48828125000000000", "-124.75585937500000\\-63.199996999999996\\2",
         "0.9998476951563913\\0.0174524064372835\\0\\-0.017452406437284\\0.9998476951563913\\0");
  Text(data, 0x0018, 0x0050, "1.2500000000000000");
  auto m = Read(data);
  ASSERT_EQ(m->GetCount(), 1);
  const ndl::iIMAGE_PLANE& p = *m->Front();
  // Exact comparison is meant here: parsing all the digits must give the same double as the
  // compiler's literal, so a text cut to 16 characters before reading would fail.
  EXPECT_EQ(p.PixelSpacing.GetRowSpacing(), 0.48828125);
  EXPECT_EQ(p.ImagePosition.GetX(), -124.755859375);
  EXPECT_EQ(p.ImagePosition.GetY(), -63.199996999999996);
  EXPECT_EQ(p.ImageOrientation.RowDirection.GetX(), 0.9998476951563913);
  EXPECT_EQ(p.ImageOrientation.RowDirection.GetY(), 0.0174524064372835);
  EXPECT_EQ(p.ImageOrientation.ColumnDirection.GetX(), -0.017452406437284);
  EXPECT_EQ(p.Slice.GetThickness(), 1.25);
  // Written back within 16 characters each.
  ORN_dicom::TanIOD out;
  ASSERT_TRUE(m->Write(out, F()));
  for (uint32_t tag : {tag::PixelSpacing, tag::ImageOrientationPatient, tag::ImagePositionPatient}) {
    std::stringstream values(StringOf(out, tag));
    // The limit holds for each value between backslashes, not for the whole attribute.
    for (std::string value; std::getline(values, value, '\\');) EXPECT_LE(value.size(), 16u) << value;
  }
}

TEST_F(ImagePlane, SliceZeroValuesAndWriteBack) {
  ORN_dicom::TanIOD data;
  Single(data);
  auto m = Read(data);
  ASSERT_FALSE(m->IsEmpty());
  // Neither thickness nor location is in the data set, so the slice part is empty although the
  // plane itself is not.
  EXPECT_TRUE(m->Front()->Slice.IsEmpty());
  ORN_dicom::TanIOD out;
  ASSERT_TRUE(m->Write(out, F()));
  EXPECT_EQ(CountOf(out, tag::SliceLocation), 0);
  ASSERT_EQ(CountOf(out, tag::SliceThickness), 1);
  // An unknown thickness is written as an element without a value, while an unknown location is
  // left out altogether.
  EXPECT_EQ(out.Find(tag::SliceThickness)->GetLength(), 0u);
  EXPECT_EQ(StringOf(out, tag::PixelSpacing), "0.5\\0.5");
  // A second write into the same data set must replace the attributes, the empty thickness
  // included.
  ASSERT_TRUE(m->Write(out, F()));
  for (uint32_t tag :
       {tag::PixelSpacing, tag::ImageOrientationPatient, tag::ImagePositionPatient, tag::SliceThickness})
    EXPECT_EQ(CountOf(out, tag), 1);
  auto back = Read(out);
  EXPECT_TRUE(back->Front()->IsEqual(*m->Front()));
}

TEST_F(ImagePlane, DetectorDescribedFramesStepAlongTheFreeAxis) {
  struct Case {
    const char* frames;
    const char* step;
    const char* orientation;
    int axis;  // -1: nothing read
  } cases[] = {{"3", "2.5", "1\\0\\0\\0\\1\\0", 2}, {"3", "2.5", "0\\1\\0\\0\\0\\-1", 0},
               {"3", "2.5", "1\\0\\0\\0\\0\\1", 1}, {"3", "2.5", "0.7\\0.7\\0\\0\\0.7\\0.7", -1},
               {"1", "2.5", "1\\0\\0\\0\\1\\0", -1}, {"3", "0", "1\\0\\0\\0\\1\\0", -1},
               {"99999999", "1", "1\\0\\0\\0\\1\\0", -1}};
  for (const auto& c : cases) {
    ORN_dicom::TanIOD data;
    Detector(data, c.frames, c.step, c.orientation);
    auto m = Read(data);
    ASSERT_EQ(m->IsEmpty(), c.axis < 0) << c.frames << " " << c.orientation;
    if (c.axis < 0) continue;
    ASSERT_EQ(m->GetCount(), 3);
    const double start[3] = {10, 20, 30};
    for (uint32_t i = 0; i < 3; ++i) {
      const auto& p = m->At(i)->ImagePosition;
      const double got[3] = {p.GetX(), p.GetY(), p.GetZ()};
      // With the z axis free, the frames lie at 30, 32.5 and 35 while x and y stay put. The step
      // is added in the positive direction of the axis even where the cross product of row and
      // column points the other way, as it does for the second and third cases.
      for (int a = 0; a < 3; ++a) EXPECT_EQ(got[a], start[a] + (a == c.axis ? 2.5 * i : 0.0));
    }
  }
}

TEST_F(ImagePlane, EqualityIsExact) {
  TanImagePlane a(1, 1, 1, 0, 0, 0, 1, 0, 0, 0, 0, 2, 5);
  // One direction value is off by a millionth, which is enough to make the planes differ.
  TanImagePlane b(1, 1, 1.000001, 0, 0, 0, 1, 0, 0, 0, 0, 2, 5);
  TanImagePlane c(1, 1, 1, 0, 0, 0, 1, 0, 0, 0, 0, 2, 6);
  EXPECT_TRUE(a.IsEqual(TanImagePlane(a)));
  EXPECT_FALSE(a.IsEqual(b));
  EXPECT_FALSE(a.IsEqual(c));
  EXPECT_TRUE(TanImagePlane().IsEmpty());
  // A thickness of 0 is refused as a whole: the location of 1 is not taken over and the old 6
  // stays.
  EXPECT_FALSE(c.Slice.Set(0, 1));
  EXPECT_EQ(c.Slice.GetLocation(), 6.0);
}

TEST_F(ImagePlane, DecimalTextsUsePointAndFitSixteenCharacters) {
  const char* oldLocale = std::setlocale(LC_ALL, nullptr);
  // The text is copied because a later setlocale call may overwrite the buffer behind the returned
  // pointer.
  const std::string saved = oldLocale ? oldLocale : "C";
  // If this locale is missing, the call changes nothing and the checks below run in the old one.
  std::setlocale(LC_ALL, "de_DE.UTF-8");  // a comma locale when installed
  struct Case {
    double value;
    const char* text;
  } cases[] = {{0.5, "0.5"}, {2.0, "2"}, {-1.25, "-1.25"}, {1e-17, "1e-17"}, {0.1, "0.1"}};
  for (const auto& c : cases) EXPECT_EQ(ndl_impl::DecimalText(c.value), c.text);
  // These need more than 16 characters in full. -6.123233995736766e-17 has 22, so digits must go
  // from the fraction while the exponent stays; cutting the end off would change the size of the
  // number.
  for (double v : {-0.123456789012345678, 123456789.123456789, -6.123233995736766e-17, 1.0 / 3.0}) {
    const std::string text = ndl_impl::DecimalText(v);
    EXPECT_LE(text.size(), 16u) << text;
    // The tolerance is relative, so that it also means something for the value near 1e-17.
    EXPECT_NEAR(ndl_impl::DoubleOfText(text), v, std::fabs(v) * 1e-9) << text;
  }
  ORN_dicom::TanIOD out;
  ASSERT_TRUE(ndl_impl::WriteImagePlane(out, F(), TanImagePlane(0.5, 0.5, 1, 0, 0, 0, -6.123233995736766e-17, -1,
                                                                -0.123456789012345678, 0, 0, 2.5, 0)));
  EXPECT_EQ(StringOf(out, tag::PixelSpacing), "0.5\\0.5");
  EXPECT_EQ(StringOf(out, tag::SliceThickness), "2.5");
  ndl::TanImagePlaneModule back;
  ASSERT_TRUE(back.InitializeFromDataSet(FFile, out));
  // In 16 characters, "-0." leaves room for 13 decimals, so the error stays well below 1e-12.
  EXPECT_NEAR(back.Front()->ImagePosition.GetX(), -0.123456789012345678, 1e-12);
  // The locale belongs to the whole process, so later tests would inherit the comma otherwise.
  std::setlocale(LC_ALL, saved.c_str());
}

TEST_F(ImagePlane, AgreesWithPydicomOnItsTestFiles) {
  const std::string out = ::testing::TempDir() + "pydicom_planes.txt";
  const std::string command = std::string("/usr/bin/python3 '") + DICOM_MODULES_SOURCE_DIR +
                              "/tests/pydicom_modules.py' '" + DICOM_MODULES_PYDICOM_FILES + "' '" + out + "'";
  if (std::system(command.c_str()) != 0) GTEST_SKIP() << "/usr/bin/python3 with pydicom is not available";
  std::ifstream in(out);
  int compared = 0;
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> f;
    std::stringstream s(line);
    for (std::string field; std::getline(s, field, '|');) f.push_back(field);
    // Field 11 is the pixel spacing; a file without one has nothing to compare.
    if (f.size() < 16 || f[11] == "-") continue;
    ORN_dicom::TanDicomFileObject file;
    if (!file.LoadFromFile(std::string(DICOM_MODULES_PYDICOM_FILES) + "/" + f[0], false).empty()) continue;
    ndl::TanImagePlaneModule set;
    // A file that the module refuses is skipped, not reported: this test compares values and does
    // not check which files are accepted.
    if (!set.Initialize(file)) continue;
    if (set.GetCount() != 1) continue;  // detector-described frames are checked above
    auto numbers = [](const std::string& text) {
      std::vector<double> v;
      std::stringstream s(text);
      // "-" becomes 0.0, the value the module gives for an absent thickness or location.
      for (std::string x; std::getline(s, x, '\\');) v.push_back(x == "-" ? 0.0 : platform::ReadC(x.c_str()));
      return v;
    };
    const auto* p = set.Front();
    const auto spacing = numbers(f[11]), orientation = numbers(f[12]), position = numbers(f[13]);
    ASSERT_EQ(spacing.size(), 2u) << f[0];
    // The expected value follows the module's rule for zeros: a row spacing of 0 is replaced by
    // the column spacing.
    EXPECT_EQ(p->PixelSpacing.GetRowSpacing(), spacing[0] != 0 ? spacing[0] : spacing[1]) << f[0];
    ASSERT_EQ(orientation.size(), 6u) << f[0];
    EXPECT_EQ(p->ImageOrientation.RowDirection.GetX(), orientation[0]) << f[0];
    EXPECT_EQ(p->ImageOrientation.ColumnDirection.GetZ(), orientation[5]) << f[0];
    ASSERT_EQ(position.size(), 3u) << f[0];
    EXPECT_EQ(p->ImagePosition.GetY(), position[1]) << f[0];
    EXPECT_EQ(p->Slice.GetThickness(), numbers(f[14])[0]) << f[0];
    EXPECT_EQ(p->Slice.GetLocation(), numbers(f[15])[0]) << f[0];
    ORN_dicom::TanIOD copy;
    ASSERT_TRUE(set.Write(copy, F()));
    ndl::TanImagePlaneModule back;
    ASSERT_TRUE(back.InitializeFromDataSet(file, copy)) << f[0];
    // IsEqual has no tolerance, so the values of these files must survive being written in 16
    // characters.
    EXPECT_TRUE(back.Front()->IsEqual(*p)) << f[0];
    ++compared;
  }
  // Guards against a run in which nearly every file was skipped.
  EXPECT_GT(compared, 5);
}

}  // namespace
}  // namespace ndl_test
