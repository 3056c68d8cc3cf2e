/*
 * Tests the module that reads the pixel description of group 0028 into a macro and writes it back.
 * The fixture fills a small data set, and table-driven tests vary one part of it to show which
 * layouts give an element and which leave the module empty. Further tests cover padding, equality,
 * repeated writes and a write that fails midway, for which a factory with a limited number of
 * elements stands in for the real one. The last test compares the module with pydicom's reading of
 * its sample files, which a Python script writes out as text.
 */
#include <cstdarg>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "components/tagbook/TagNames.h"
#include "dicom/io/file/TanDicomFileObject.h"
#include "dicom/modules/ImagePixelMacroModule.h"
#include "dicom/modules/tests/ModulesTestSupport.h"

namespace ndl_test {
namespace {

using ndl_impl::TanImagePixelMacro;

class PixelMacro : public ModulesTest {
 protected:
  // A monochrome 16-bit image's group 0028 with the given changes.
  void Fill(ndl::DataSet& set, const char* photometric = "MONOCHROME2", int bitsAllocated = 16, int highBit = 11,
            int rows = 4) {
    // One sample per pixel, 12 bits stored and signed pixels. With the default 16 bits allocated
    // and high bit 11 this is a usable layout, so a test can spoil one value and blame the result
    // on it.
    Number(set, 0x0028, 0x0002, 1);
    Text(set, 0x0028, 0x0004, photometric);
    Number(set, 0x0028, 0x0010, rows);
    Number(set, 0x0028, 0x0011, 5);
    Number(set, 0x0028, 0x0100, bitsAllocated);
    Number(set, 0x0028, 0x0101, 12);
    Number(set, 0x0028, 0x0102, highBit);
    Number(set, 0x0028, 0x0103, 1);
  }
  std::unique_ptr<ndl::TanImagePixelMacroModule> Read(ndl::DataSet& set) {
    auto module = std::make_unique<ndl::TanImagePixelMacroModule>();
    // The result is dropped on purpose: a refused data set shows as an empty module, which the
    // tests check with IsEmpty.
    module->InitializeFromDataSet(FFile, set);
    return module;
  }
  ORN_dicom::TanDicomFileObject FFile;
};

TEST_F(PixelMacro, PhotometricTextsAndPlanarConfiguration) {
  struct Case {
    const char* text;
    int planar;  // -1 absent
    int code;    // 0 no element
  } cases[] = {{"PALETTE COLOR", -1, 4}, {" MONOCHROME2 ", -1, 2}, {"monochrome2", -1, 0},
               {"RGB", -1, 0},          {"RGB", 0, 3},          {"YBR_FULL_422", 1, 6}};
  for (const auto& c : cases) {
    ORN_dicom::TanIOD data;
    Fill(data, c.text);
    if (c.planar >= 0) Number(data, 0x0028, 0x0006, c.planar);
    auto m = Read(data);
    EXPECT_EQ(m->IsEmpty(), c.code == 0) << c.text;
    if (c.code == 0) continue;
    EXPECT_EQ(m->Front()->GetPhotometricInterpretation(), c.code);
    // 255 stands for an absent Planar Configuration. It must not reach the data set, which is why
    // the count below is 0 in that case.
    EXPECT_EQ(m->Front()->GetPlanarConfiguration(), c.planar < 0 ? 255 : c.planar);
    ORN_dicom::TanIOD out;
    ASSERT_TRUE(m->Write(out, F()));
    EXPECT_EQ(StringOf(out, tag::PhotometricInterpretation), c.text[0] == ' ' ? "MONOCHROME2" : c.text);
    EXPECT_EQ(CountOf(out, tag::PlanarConfiguration), c.planar < 0 ? 0 : 1);
  }
}

TEST_F(PixelMacro, UnusableLayoutsGiveNoElement) {
  struct Case {
    int bitsAllocated, highBit, rows;
  } cases[] = {{1, 0, 4}, {16, 0, 4}, {16, 11, 0}, {8, 11, 4}, {16, 16, 4}, {64, 11, 4}};
  for (const auto& c : cases) {
    ORN_dicom::TanIOD data;
    Fill(data, "MONOCHROME2", c.bitsAllocated, c.highBit, c.rows);
    EXPECT_TRUE(Read(data)->IsEmpty()) << c.bitsAllocated << " " << c.highBit << " " << c.rows;
  }
}

TEST_F(PixelMacro, AspectRatioReadAndWritten) {
  struct Case {
    const char* first;
    const char* second;
    double ratio;  // 0: no element
    const char* written;
  } cases[] = {{"0", "0", 1.0, "<absent>"}, {"1", "0", 0.0, ""},           {"0", "2", 0.0, ""},
               {"4", "3", 4.0 / 3.0, "1333\\1000"}, {"3", "2", 1.5, "15\\10"}, {"3", "4", 0.75, "75\\100"},
               {"2", "1", 2.0, "2\\1"},      {nullptr, nullptr, 1.0, "<absent>"}};
  for (const auto& c : cases) {
    ORN_dicom::TanIOD data;
    Fill(data);
    if (c.first != nullptr) {
      ASSERT_TRUE(data.Insert(F()->MakeDDE(0x0028, 0x0034, 2, c.first, c.second)));
    }
    auto m = Read(data);
    if (c.ratio == 0.0) {
      EXPECT_TRUE(m->IsEmpty());
      continue;
    }
    ASSERT_FALSE(m->IsEmpty());
    EXPECT_DOUBLE_EQ(m->Front()->GetPixelAspectRatio(), c.ratio);
    ORN_dicom::TanIOD out;
    ASSERT_TRUE(m->Write(out, F()));
    EXPECT_EQ(StringOf(out, tag::PixelAspectRatio), c.written);
  }
  ORN_dicom::TanIOD single;
  Fill(single);
  // One value is no ratio: the image is still read, with square pixels, and not with a ratio of 2.
  Text(single, 0x0028, 0x0034, "2");
  EXPECT_EQ(Read(single)->Front()->GetPixelAspectRatio(), 1.0);
}

TEST_F(PixelMacro, PaddingFollowsPixelRepresentation) {
  for (int representation : {0, 1}) {
    ORN_dicom::TanIOD data;
    Fill(data);
    // Fill has already set Pixel Representation to 1, so it is removed before the value under test
    // goes in.
    data.DeleteByTag(tag::PixelRepresentation);
    Number(data, 0x0028, 0x0103, representation);
    // The element is US in both rounds. 0xFC18 is 64536 unsigned and 64536 - 65536 = -1000 as a
    // signed 16-bit number, so the pixel representation decides the value, not the VR that was
    // read.
    ASSERT_TRUE(data.Insert(F()->MakeDDEWithVR(0x0028, 0x0120, "US", 1, 0xFC18)));
    auto m = Read(data);
    ASSERT_FALSE(m->IsEmpty());
    const int expected = representation == 1 ? -1000 : 64536;
    EXPECT_EQ(m->Front()->PixelPadding.GetValue(), expected);
    // The data set has no range limit, so the limit equals the padding value and the range holds
    // that one value.
    EXPECT_EQ(m->Front()->PixelPadding.GetRangeLimit(), expected);
    ORN_dicom::TanIOD out;
    ASSERT_TRUE(m->Write(out, F()));
    EXPECT_EQ(out.Find(tag::PixelPaddingValue)->VRText(), representation == 1 ? "SS" : "US");
    EXPECT_EQ(out.Find(tag::PixelPaddingRangeLimit)->VRText(), representation == 1 ? "SS" : "US");
    EXPECT_EQ(StringOf(out, tag::PixelPaddingValue), std::to_string(expected));
  }
}

TEST_F(PixelMacro, EqualityIgnoresPaddingAndSetKeepsOldValuesOnError) {
  TanImagePixelMacro a(1, 2, 0, 255, 16, 12, 5, 4, 11, 1.0), b(a);
  b.PixelPadding.Set(1, 2);
  EXPECT_TRUE(a.IsEqual(b));
  TanImagePixelMacro c(1, 2, 0, 255, 16, 12, 5, 4, 11, 1.000001);
  // There is no tolerance: a ratio that differs by one millionth makes the macros unequal.
  EXPECT_FALSE(a.IsEqual(c));
  // One bit allocated is refused by an exception, and the padding set above must survive it. The
  // successful Set further down clears the padding, so callers have to set padding after Set.
  EXPECT_THROW(b.Set(1, 2, 0, 255, 1, 12, 5, 4, 11, 1.0), std::runtime_error);
  EXPECT_FALSE(b.PixelPadding.IsEmpty());
  EXPECT_TRUE(b.Set(1, 2, 0, 255, 8, 8, 5, 4, 7, 1.0));
  EXPECT_TRUE(b.PixelPadding.IsEmpty());
  EXPECT_TRUE(TanImagePixelMacro().IsEmpty());
  EXPECT_FALSE(b.Assign(TanImagePixelMacro()));
}

TEST_F(PixelMacro, WritingTwiceLeavesEachAttributeOnce) {
  ORN_dicom::TanIOD data;
  Fill(data);
  // Planar Configuration is not needed for a monochrome image. It is added, like the padding
  // below, so that every attribute in the list is written and can be counted.
  Number(data, 0x0028, 0x0006, 0);
  ASSERT_TRUE(data.Insert(F()->MakeDDEWithVR(0x0028, 0x0120, "SS", 1, -5)));
  auto m = Read(data);
  // The target is the data set that was read, so each write must replace the attributes already
  // there instead of adding a second one.
  ASSERT_TRUE(m->Write(data, F()));
  ASSERT_TRUE(m->Write(data, F()));
  for (uint32_t tag : {tag::SamplesPerPixel, tag::PhotometricInterpretation, tag::PlanarConfiguration,
                       tag::Rows, tag::Columns, tag::BitsAllocated, tag::BitsStored, tag::HighBit,
                       tag::PixelRepresentation, tag::PixelPaddingValue, tag::PixelPaddingRangeLimit})
    EXPECT_EQ(CountOf(data, tag), 1) << std::hex << tag;
  auto back = Read(data);
  EXPECT_TRUE(back->Front()->IsEqual(*m->Front()));
  // IsEqual on the macro leaves padding out, so it needs a comparison of its own.
  EXPECT_TRUE(back->Front()->PixelPadding.IsEqual(m->Front()->PixelPadding));
}

// A factory that stops making elements after a number of them.
class FailingFactory : public ORN_dicom::iDDEFactory {
 public:
  // The inner factory is borrowed and must outlive this object; left is the number of elements
  // that may still be made.
  FailingFactory(ORN_dicom::iDDEFactory* inner, int left) : FInner(inner), FLeft(left) {}
  ORN_dicom::iDDE* MakeDDEFromMemory(const void*) override { return nullptr; }
  ORN_dicom::iDDE* MakeDDEFromStream(std::istream&) override { return nullptr; }
  ORN_dicom::iDDE* MakeDDEFromDDE(ORN_dicom::iDDE*) override { return nullptr; }
  ORN_dicom::iDDE* MakeDDEFromDDEPtr(ORN_dicom::iDDE*) override { return nullptr; }
  // Forwards one number, or the text of (0028,0004), while calls are left.
  ORN_dicom::iDDE* MakeDDE(uint16_t g, uint16_t e, uint32_t count, ...) override {
    // The check comes before the count drops, so a start value of 3 gives three elements and
    // refuses the fourth and all later calls.
    if (FLeft-- <= 0) return nullptr;
    va_list args;
    va_start(args, count);
    // A variadic argument has to be fetched with the type it was passed as. Element 0x0004 carries
    // a text pointer and the others an int, so a writer that passes another type, such as a
    // double, needs a new branch here. One value is forwarded whatever count says.
    ORN_dicom::iDDE* made = e == 0x0004 ? FInner->MakeDDE(g, e, 1, va_arg(args, const char*))
                                        : FInner->MakeDDE(g, e, 1, va_arg(args, int));
    va_end(args);
    return made;
  }
  ORN_dicom::iDDE* MakeDDEWithVR(uint16_t, uint16_t, const char*, uint32_t, ...) override { return nullptr; }
  ORN_dicom::iDDE* MakeSequence(uint16_t, uint16_t, uint8_t) override { return nullptr; }
  ORN_dicom::iDDE* MakeItem(uint8_t) override { return nullptr; }
  ORN_dicom::iDDE* MakePixelData(uint16_t, uint32_t, ...) override { return nullptr; }
  const char* GetLastMessage() override { return "refused"; }

 private:
  ORN_dicom::iDDEFactory* FInner;
  int FLeft;
};

TEST_F(PixelMacro, FailedWriteRestoresTheOldAttributes) {
  ORN_dicom::TanIOD data;
  Fill(data);
  const uint32_t before = data.Count();
  auto m = Read(data);
  // 0 fails at the first element and 3 fails partway, when some new elements already exist. Both
  // rounds use the same data set, so the second also relies on the first having restored it.
  for (int left : {0, 3}) {
    FailingFactory failing(F(), left);
    EXPECT_FALSE(m->Write(data, &failing));
    EXPECT_EQ(data.Count(), before);
  }
  EXPECT_EQ(StringOf(data, tag::PhotometricInterpretation), "MONOCHROME2");
  EXPECT_EQ(StringOf(data, tag::HighBit), "11");
  auto back = Read(data);
  ASSERT_FALSE(back->IsEmpty());
  EXPECT_TRUE(back->Front()->IsEqual(*m->Front()));
}

// Empty fields between two bars are kept, but nothing is added after a closing bar: "a||b|" gives
// three fields.
std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> out;
  std::stringstream s(line);
  std::string field;
  while (std::getline(s, field, '|')) out.push_back(field);
  return out;
}

// The script writes "-" for an absent attribute, which becomes -1 so that it stays apart from a
// real 0.
int Num(const std::string& text) { return text == "-" ? -1 : std::stoi(text); }

// Lines of pydicom's reading of its own test files, by file name.
std::map<std::string, std::vector<std::string>> PydicomTable() {
  static std::map<std::string, std::vector<std::string>> table;
  // The script runs once per process when it succeeds. An empty table is not remembered as a
  // result, so a later call tries again.
  if (!table.empty()) return table;
  const std::string out = ::testing::TempDir() + "pydicom_modules.txt";
  const std::string command = std::string("/usr/bin/python3 '") + DICOM_MODULES_SOURCE_DIR +
                              "/tests/pydicom_modules.py' '" + DICOM_MODULES_PYDICOM_FILES + "' '" + out + "'";
  if (std::system(command.c_str()) != 0) return table;
  std::ifstream in(out);
  for (std::string line; std::getline(in, line);) {
    auto fields = Split(line);
    // Shorter lines are dropped, which makes the fixed field numbers used by the test valid.
    if (fields.size() >= 16) table[fields[0]] = fields;
  }
  return table;
}

TEST_F(PixelMacro, AgreesWithPydicomOnItsTestFiles) {
  auto table = PydicomTable();
  if (table.empty()) GTEST_SKIP() << "/usr/bin/python3 with pydicom is not available";
  int compared = 0;
  for (const auto& [name, f] : table) {
    ORN_dicom::TanDicomFileObject file;
    if (!file.LoadFromFile(std::string(DICOM_MODULES_PYDICOM_FILES) + "/" + name, false).empty()) continue;
    ndl::TanImagePixelMacroModule set;
    set.Initialize(file);
    const int samples = Num(f[1]), planar = Num(f[3]), rows = Num(f[4]), columns = Num(f[5]), ba = Num(f[6]),
              bs = Num(f[7]), hb = Num(f[8]), pr = Num(f[9]);
    const uint8_t code = ndl_impl::PhotometricCode(f[2].c_str());
    double ratio = 1.0;
    if (f[10] != "-") {
      // std::stoi stops at the backslash, so "4\3" gives a = 4 and b = 3. Without a backslash,
      // find returns npos, adding 1 wraps to 0, and b is read from the same text as a: a lone "2"
      // gives 2 / 2 = 1.0, which matches the single-value case tested above.
      const int a = std::stoi(f[10]), b = std::stoi(f[10].substr(f[10].find('\\') + 1));
      ratio = a == 0 && b == 0 ? 1.0 : b != 0 ? double(a) / b : 0.0;
    }
    // Restates the module's acceptance rules from pydicom's values, so a change to those rules
    // must be made here too. Codes 1, 2 and 4 need no Planar Configuration. The stored bits must
    // fit below the high bit: 12 stored bits need a high bit of at least 11.
    const bool usable = samples > 0 && code != 255 && pr >= 0 && (code == 1 || code == 2 || code == 4 || planar >= 0) &&
                        ba > 1 && ba <= 32 && bs > 0 && bs <= ba && hb > 0 && hb < ba && hb + 1 >= bs && rows > 0 &&
                        columns > 0 && ratio != 0.0;
    EXPECT_EQ(set.IsEmpty(), !usable) << name;
    if (set.IsEmpty()) continue;
    const auto* m = set.Front();
    EXPECT_EQ(m->GetSamplesPerPixel(), samples) << name;
    EXPECT_EQ(m->GetPhotometricInterpretation(), code) << name;
    EXPECT_EQ(m->GetPlanarConfiguration(), planar < 0 ? 255 : planar) << name;
    EXPECT_EQ(m->GetRows(), rows) << name;
    EXPECT_EQ(m->GetColumns(), columns) << name;
    EXPECT_EQ(m->GetBitsAllocated(), ba) << name;
    EXPECT_EQ(m->GetBitsStored(), bs) << name;
    EXPECT_EQ(m->GetHighBit(), hb) << name;
    EXPECT_EQ(m->GetPixelRepresentation(), pr) << name;
    EXPECT_EQ(m->GetPixelAspectRatio(), ratio) << name;
    // Written back into a copy of the data set and read again: the same macro.
    ORN_dicom::TanIOD copy;
    ASSERT_TRUE(set.Write(copy, F()));
    ndl::TanImagePixelMacroModule back;
    ASSERT_TRUE(back.InitializeFromDataSet(file, copy)) << name;
    EXPECT_TRUE(back.Front()->IsEqual(*m)) << name;
    EXPECT_TRUE(back.Front()->PixelPadding.IsEqual(m->PixelPadding)) << name;
    ++compared;
  }
  // Files that fail to load or are unusable are skipped, so this keeps the test from passing with
  // almost nothing compared.
  EXPECT_GT(compared, 20);
}

}  // namespace
}  // namespace ndl_test
