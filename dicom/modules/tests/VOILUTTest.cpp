/*
 * Checks VOI LUTs, that is linear windows, sigmoid windows and tables, from single objects up to
 * whole data sets. The first tests use the factory, the object and the collection directly; the
 * later ones send a module through Read and Write. Windows come before tables when read, and Write
 * appends to what the data set holds, so centres, widths and explanations must stay paired by
 * position. A write that cannot keep the pairs is refused and adds nothing. The last test reads a
 * table made by the dcmtk tool dcmmklut.
 */
#include <cstdlib>
#include <string>
#include <vector>

#include "components/tagbook/TagNames.h"
#include "dicom/io/file/TanDicomFileObject.h"
#include "dicom/modules/VOILUTModule.h"
#include "dicom/modules/tests/ModulesTestSupport.h"
#include "platform/text/CForm.h"

namespace ndl_test {
namespace {

using ORN_dicom::iDDE;
using Object = ndl_impl::TanVOIObject<>;

TEST(VOIObject, MapCases) {
  ndl::TanVOILUTFactory f;
  // The window spans 40 - 200 = -160 to 40 + 200 = 240. Inputs inside it pass unchanged and others
  // are held at the nearer end; with width 401 the ends -160.5 and 240.5 come out as -160 and 240.
  std::unique_ptr<ndl::iDICOM_VOI_LUT> linear(f.CreateLinear(40, 400, nullptr));
  std::unique_ptr<ndl::iDICOM_VOI_LUT> odd(f.CreateLinear(40, 401, nullptr));
  // The first argument is the bit depth, so 12 gives outputs up to 4095. The curve is 4095 / (1 +
  // exp(-4 * (x - 100) / 50)) with the fraction cut off: 100 gives 2047.5 and so 2047, 125 gives
  // 3606. Depth 0 leaves a maximum of 0, hence a flat result.
  std::unique_ptr<ndl::iDICOM_VOI_LUT> sigmoid(f.CreateSigmoid(12, 100, 50, nullptr));
  std::unique_ptr<ndl::iDICOM_VOI_LUT> flat(f.CreateSigmoid(0, 100, 50, nullptr));
  const unsigned short entries[] = {7, 8, 9};
  // The table starts at -1, so input 0 is index 1 and gives 8; -9 and 99 take the first and last
  // entries.
  std::unique_ptr<ndl::iDICOM_VOI_LUT> table(f.CreateTable16(entries, 3, -1, nullptr));
  const struct {
    const ndl::iDICOM_VOI_LUT* lut;
    int in, out;
  } cases[] = {{linear.get(), -500, -160}, {linear.get(), 0, 0},      {linear.get(), 500, 240},
               {odd.get(), -200, -160},    {odd.get(), 300, 240},     {sigmoid.get(), 100, 2047},
               {sigmoid.get(), 125, 3606}, {sigmoid.get(), 75, 488},  {sigmoid.get(), 0, 1},
               {flat.get(), 125, 0},       {table.get(), -9, 7},      {table.get(), 0, 8},
               {table.get(), 1, 9},        {table.get(), 99, 9}};
  for (const auto& c : cases) EXPECT_EQ(c.lut->Map(c.in), c.out) << c.in;
  EXPECT_EQ(linear->GetFirstMapped(), -160);
  EXPECT_EQ(linear->GetLastMapped(), 240);
  EXPECT_EQ(linear->GetCount(), 400);
  // A window has no stored entries: its count is the width, while entry size and data report -1
  // and null.
  EXPECT_EQ(linear->GetBytesPerEntry(), -1);
  EXPECT_EQ(linear->GetData(), nullptr);
}

TEST(VOIObject, SettersEqualityAndCopies) {
  Object a;
  EXPECT_TRUE(a.IsEmpty());
  EXPECT_EQ(a.Map(5), 0);
  EXPECT_EQ(a.GetExplanation(), nullptr);
  ASSERT_TRUE(a.SetLinearWindow(1, 2, u"e"));
  // Refusing a table without data keeps the window set before. Compare the refused zero width
  // further down, which empties the object.
  EXPECT_FALSE(a.SetTable8(nullptr, 3, 0, nullptr));
  EXPECT_EQ(a.GetDataKind(), 2);
  Object copy(a);
  a.SetExplanation(u"other");
  // The copy holds its own explanation text, so changing the source does not reach it.
  EXPECT_EQ(std::u16string(copy.GetExplanation()), u"e");
  // Centre and width still agree; the explanation alone makes the two unequal.
  EXPECT_FALSE(copy.IsEqual(&a));
  Object s1, s2;
  s1.SetSigmoidWindow(8, 1, 2, u"e");
  s2.SetSigmoidWindow(12, 1, 2, u"e");
  // Sigmoid windows compare equal despite depths 8 and 12: bit depth takes no part in equality.
  EXPECT_TRUE(s1.IsEqual(&s2));
  EXPECT_FALSE(s1.IsEqual(&copy));
  Object none;
  // Assign refuses an empty source and keeps the window, while operator= takes over the emptiness.
  // The presentation LUT object differs here, as its operator= throws.
  EXPECT_FALSE(a.Assign(none));
  EXPECT_EQ(a.GetDataKind(), 2);
  a = none;
  EXPECT_EQ(a.GetDataKind(), 0);
  EXPECT_FALSE(copy.SetLinearWindow(5, 0, nullptr));
  EXPECT_EQ(copy.GetDataKind(), 0);

  ndl_impl::TanVOILUTCollection<> collection;
  collection.InsertNew(-1);
  EXPECT_EQ(collection.GetCount(), 1u);
  EXPECT_TRUE(collection.IsEmpty());
  collection.Back().SetLinearWindow(1, 2, nullptr);
  EXPECT_FALSE(collection.IsEmpty());
}

class VOIModule : public ModulesTest {
 protected:
  std::unique_ptr<ndl::TanVOILUTModule> Read(ndl::DataSet& set) {
    auto module = std::make_unique<ndl::TanVOILUTModule>();
    module->InitializeFromDataSet(FFile, set);
    return module;
  }
  ORN_dicom::TanDicomFileObject FFile;
};

TEST_F(VOIModule, WindowsRead) {
  struct Case {
    const char *center, *width, *function;
    std::vector<std::pair<double, double>> windows;
    int kind;
  } cases[] = {{"40\\300", "400\\1500", nullptr, {{40, 400}, {300, 1500}}, 2},
               {"1\\2\\3", "10\\0", nullptr, {{1, 10}}, 2},
               {"40.25", "400.5", "SIGMOID ", {{40.25, 400.5}}, 3},
               {"40", "400", "sigmoid", {{40, 400}}, 2}};
  for (const auto& c : cases) {
    ORN_dicom::TanIOD data;
    Number(data, 0x0028, 0x0101, 12);
    Text(data, 0x0028, 0x1050, c.center);
    Text(data, 0x0028, 0x1051, c.width);
    if (c.function) Text(data, 0x0028, 0x1056, c.function);
    auto m = Read(data);
    ASSERT_EQ(m->GetCount(), static_cast<int>(c.windows.size())) << c.center;
    for (size_t i = 0; i < c.windows.size(); ++i) {
      const auto* w = m->At(static_cast<uint32_t>(i));
      EXPECT_EQ(w->GetDataKind(), c.kind);
      // Width and centre are recovered from the ends: 40.25 and 400.5 give -160 and 240.5, whose
      // distance is 400.5 and whose middle is 40.25. Reading therefore keeps the fractions that
      // writing cuts off.
      EXPECT_DOUBLE_EQ(static_cast<double>(w->GetLastMapped() - w->GetFirstMapped()), c.windows[i].second);
      EXPECT_DOUBLE_EQ(static_cast<double>((w->GetLastMapped() + w->GetFirstMapped()) / 2), c.windows[i].first);
    }
    if (c.kind == 3) {
      // The sigmoid's upper limit comes from Bits Stored: 12 bits give 4095.
      EXPECT_EQ(m->Front()->Map(100000), 4095);
    }
  }
  ORN_dicom::TanIOD centerOnly;
  Text(centerOnly, 0x0028, 0x1050, "40");
  iDDE* sq = F()->MakeSequence(0x0028, 0x3010, 0);
  iDDE* item = F()->MakeItem(0);
  item->GetItem()->Insert(F()->MakeDDE(0x0028, 0x3002, 3, 2, 0, 16));
  item->GetItem()->Insert(F()->MakeDDEWithVR(0x0028, 0x3006, "OW", 0));
  item->GetItem()->Find(tag::LUTData)->AddUShort(1);
  item->GetItem()->Find(tag::LUTData)->AddUShort(2);
  sq->GetSequence()->Append(item);
  centerOnly.Insert(sq);
  // A centre without a width spoils the reading even of the good table beside it; with the centre
  // deleted, the table is read.
  EXPECT_TRUE(Read(centerOnly)->IsEmpty());
  centerOnly.DeleteByTag(tag::WindowCenter);
  auto tables = Read(centerOnly);
  ASSERT_EQ(tables->GetCount(), 1);
  EXPECT_EQ(tables->Front()->Map(1), 2);
}

// Explanations are a list parallel to the windows, with an empty piece for a window that has none.
// Two old windows without text and a new one with X therefore give two separators before the X.
// The element is left out when no window has a text. The function is a single value for the data
// set, so a LINEAR already there stays even when a sigmoid window is added.
TEST_F(VOIModule, WindowsAreAppendedWithTheirExplanations) {
  struct Window {
    double center, width;
    const char16_t* explanation;
    bool sigmoid;
  };
  struct Case {
    const char *center, *width, *explanation, *function;  // the data set's own; null: absent
    std::vector<Window> windows;
    const char *centers, *widths, *explanations, *functionAfter;
  } cases[] = {
      // Centre and width are truncated toward zero; a window narrower than 1 gets width 1.
      {nullptr, nullptr, nullptr, nullptr, {{40.7, 400.9, u"A", false}, {-50.5, 0.75, nullptr, false}},
       "40\\-50", "400\\1", "A\\", "LINEAR"},
      {nullptr, nullptr, nullptr, nullptr, {{-0.4, 2.5, nullptr, false}}, "0", "2", "<absent>", "LINEAR"},
      {nullptr, nullptr, nullptr, nullptr, {{40, 400, nullptr, false}, {300, 1500, u"B", false}},
       "40\\300", "400\\1500", "\\B", "LINEAR"},
      {nullptr, nullptr, nullptr, nullptr, {{40, 400, nullptr, true}}, "40", "400", "<absent>", "SIGMOID"},
      {"10\\20", "100\\200", nullptr, nullptr, {{40, 400, u"X", false}}, "10\\20\\40", "100\\200\\400",
       "\\\\X", "LINEAR"},
      {"10\\20", "100\\200", "E", "LINEAR", {{40, 400, u"X", true}}, "10\\20\\40", "100\\200\\400", "E\\\\X",
       "LINEAR"},
      {"10", "100", "E", nullptr, {{40, 400, nullptr, false}}, "10\\40", "100\\400", "E\\", "LINEAR"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.centers);
    ORN_dicom::TanIOD data;
    if (c.center) Text(data, 0x0028, 0x1050, c.center);
    if (c.width) Text(data, 0x0028, 0x1051, c.width);
    if (c.explanation) Text(data, 0x0028, 0x1055, c.explanation);
    if (c.function) Text(data, 0x0028, 0x1056, c.function);
    Number(data, 0x0028, 0x0101, 12);
    ndl::TanVOILUTModule set;
    for (const Window& w : c.windows) {
      auto* e = set.InsertNew(-1);
      if (w.sigmoid) e->SetSigmoidWindow(12, w.center, w.width, w.explanation);
      else e->SetLinearWindow(w.center, w.width, w.explanation);
    }
    ASSERT_TRUE(set.Write(data, F()));
    EXPECT_EQ(StringOf(data, tag::WindowCenter), c.centers);
    EXPECT_EQ(StringOf(data, tag::WindowWidth), c.widths);
    EXPECT_EQ(StringOf(data, tag::WindowCenterWidthExplanation), c.explanations);
    EXPECT_EQ(StringOf(data, tag::VOILUTFunction), c.functionAfter);
    // The new windows read back last, each with its written width and its own explanation.
    auto back = Read(data);
    ASSERT_GE(back->GetCount(), static_cast<int>(c.windows.size()));
    // Windows already in the data set come first. With two old and one new, skip is 2 and the new
    // window is compared with the third written width.
    const uint32_t skip = static_cast<uint32_t>(back->GetCount()) - static_cast<uint32_t>(c.windows.size());
    std::vector<double> widths;
    // Splits the expected width text, since the written width can differ from the one set: 0.75 is
    // written as 1.
    for (std::string rest = c.widths;;) {
      const size_t cut = rest.find('\\');
      widths.push_back(platform::ReadC(rest.substr(0, cut).c_str()));
      if (cut == std::string::npos) break;
      rest.erase(0, cut + 1);
    }
    for (size_t i = 0; i < c.windows.size(); ++i) {
      const auto* w = back->At(skip + static_cast<uint32_t>(i));
      EXPECT_NEAR(static_cast<double>(w->GetLastMapped() - w->GetFirstMapped()), widths[skip + i], 1e-9);
      const char16_t* text = w->GetExplanation();
      EXPECT_EQ(std::u16string(text ? text : u""), std::u16string(c.windows[i].explanation ? c.windows[i].explanation : u""));
    }
  }
}

TEST_F(VOIModule, WritingAppendsTablesAndRefusesWhatCannotPair) {
  ndl::TanVOILUTModule set;
  set.InsertNew(-1)->SetLinearWindow(40, 400, u"A");
  const unsigned short entries[] = {1, 2, 3, 4};
  set.InsertNew(-1)->SetTable16(entries, 4, -1024, u"T");
  ORN_dicom::TanIOD data;
  // Signed pixels let the table's first mapped value of -1024 come back negative.
  Number(data, 0x0028, 0x0103, 1);
  ASSERT_TRUE(set.Write(data, F()));
  // Write does not look for duplicates, so a second call adds the window and the table again.
  ASSERT_TRUE(set.Write(data, F()));
  EXPECT_EQ(StringOf(data, tag::WindowCenter), "40\\40");
  EXPECT_EQ(StringOf(data, tag::WindowCenterWidthExplanation), "A\\A");
  auto back = Read(data);
  ASSERT_EQ(back->GetCount(), 4);  // two windows, then the table item written twice
  EXPECT_EQ(back->At(2)->GetFirstMapped(), -1024);
  EXPECT_TRUE(back->At(2)->IsEqual(set.At(1)));

  // Centres and widths (or explanations) that do not pair up: nothing is written.
  struct Case {
    const char *center, *width, *explanation;
  } cases[] = {{"10\\20", "100", nullptr}, {"10", nullptr, nullptr}, {"10", "100", "E\\F"}};
  for (const auto& c : cases) {
    ORN_dicom::TanIOD mismatched;
    Text(mismatched, 0x0028, 0x1050, c.center);
    if (c.width) Text(mismatched, 0x0028, 0x1051, c.width);
    if (c.explanation) Text(mismatched, 0x0028, 0x1055, c.explanation);
    const uint32_t count = mismatched.Count();
    EXPECT_FALSE(set.Write(mismatched, F())) << c.center;
    // The set also holds a table, so an unchanged element count shows that no LUT sequence was
    // added either.
    EXPECT_EQ(mismatched.Count(), count);
    EXPECT_EQ(StringOf(mismatched, tag::WindowCenter), c.center);
  }

  // A first element without data: nothing at all is written.
  ndl::TanVOILUTModule withEmpty;
  withEmpty.InsertNew(-1);
  withEmpty.InsertNew(-1)->SetLinearWindow(40, 400, u"A");
  ORN_dicom::TanIOD untouched;
  EXPECT_FALSE(withEmpty.Write(untouched, F()));
  EXPECT_EQ(untouched.Count(), 0u);
  // The explanations of a failed write do not leak into the next one.
  withEmpty.At(0)->SetLinearWindow(10, 100, nullptr);
  ASSERT_TRUE(withEmpty.Write(untouched, F()));
  EXPECT_EQ(StringOf(untouched, tag::WindowCenterWidthExplanation), "\\A");
}

TEST_F(VOIModule, ReadsDcmmklutVOITable) {
  const std::string file = ::testing::TempDir() + "voi_mklut.dcm";
  std::remove(file.c_str());
  if (std::system(("dcmmklut -q +Tv -b 8 -e 5 -f 0 --explanation voi '" + file + "'").c_str()) != 0)
    GTEST_SKIP() << "dcmmklut (dcmtk) is not installed";
  ORN_dicom::TanDicomFileObject f;
  ASSERT_EQ(f.LoadFromFile(file, false), "");
  ndl::TanVOILUTModule set;
  ASSERT_TRUE(set.Initialize(f));
  // Five 8-bit entries rise evenly by 255 / 4 = 63.75; the tolerance of 1 covers either way of
  // rounding.
  const int expected[] = {0, 63, 127, 191, 255};
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(set.Front()->Map(i), expected[i], 1) << i;
  EXPECT_EQ(set.Front()->Map(-3), set.Front()->Map(0));
  EXPECT_EQ(set.Front()->Map(30), 255);
}

}  // namespace
}  // namespace ndl_test
