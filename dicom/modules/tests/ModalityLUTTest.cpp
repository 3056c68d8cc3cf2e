/*
 * Checks how modality LUT elements are read from a data set, how they map input values and how
 * they are written back, for both the slope and intercept form and the table form. Most tests
 * build a small data set in memory, read it through the fixture and compare mapped values, element
 * counts and data kinds with fixed numbers. The write tests send the result through a second read,
 * so what is compared has passed both directions. The last test takes its tables from the external
 * dcmmklut program and is skipped when the first run of that program fails.
 */
#include <cstdlib>

#include "components/tagbook/TagNames.h"
#include "dicom/io/file/TanDicomFileObject.h"
#include "dicom/modules/ModalityLUTModule.h"
#include "dicom/modules/tests/ModulesTestSupport.h"

namespace ndl_test {
namespace {

using ORN_dicom::iDDE;
using Object = ndl_impl::TanModalityObject<>;

class ModalityLUT : public ModulesTest {
 protected:
  // The result of InitializeFromDataSet is dropped on purpose of the callers: they judge by the
  // element count, so data that must give no element goes through the same path as data that gives
  // one.
  std::unique_ptr<ndl::TanModalityLUTModule> Read(ndl::DataSet& set) {
    auto module = std::make_unique<ndl::TanModalityLUTModule>();
    module->InitializeFromDataSet(FFile, set);
    return module;
  }
  // One item of (0028,3000) with a descriptor, a type and LUT Data words.
  void Item(ndl::DataSet& set, std::vector<int> descriptor, const char* type, std::vector<int> words,
            const char* descriptorVR = "US", bool representationInItem = false) {
    iDDE* sq = F()->MakeSequence(0x0028, 0x3000, 0);
    iDDE* item = F()->MakeItem(0);
    auto& s = *item->GetItem();
    if (representationInItem) s.Insert(F()->MakeDDE(0x0028, 0x0103, 1, 1));
    iDDE* d = F()->MakeDDEWithVR(0x0028, 0x3002, descriptorVR, 0);
    for (int v : descriptor) {
      // The cast decides what an SS descriptor holds: 65535 becomes -1 here but stays 65535 in a
      // US one, so a test can pass the same numbers for both.
      if (std::string(descriptorVR) == "SS") d->AddShort(static_cast<int16_t>(v));
      else d->AddUShort(static_cast<uint16_t>(v));
    }
    s.Insert(d);
    // A null type leaves (0028,3004) out altogether, which is a different case from an unknown
    // value.
    if (type) s.Insert(F()->MakeDDE(0x0028, 0x3004, 1, type));
    iDDE* data = F()->MakeDDEWithVR(0x0028, 0x3006, "OW", 0);
    for (int v : words) data->AddUShort(static_cast<uint16_t>(v));
    s.Insert(data);
    sq->GetSequence()->Append(item);
    // A fatal assertion leaves only this helper, so the calling test still runs on after a failed
    // insert.
    ASSERT_TRUE(set.Insert(sq));
  }
  ORN_dicom::TanDicomFileObject FFile;
};

// A slope of zero or a missing slope gives no element, while a missing or unknown type still gives
// one. The fraction is cut towards zero: 0.5 * 3 = 1.5 maps to 1 and 0.5 * -3 = -1.5 maps to -1,
// where rounding down would give -2.
TEST_F(ModalityLUT, RescaleValuesAndMapping) {
  struct Case {
    const char *slope, *intercept, *type;
    int count;  // elements
    int in, out;
  } cases[] = {{"2", "-1024", "HU", 1, 0, -1024}, {"2", "-1024", "HU", 1, 1, -1022}, {"0.5", "0", nullptr, 1, 3, 1},
               {"0.5", "0", nullptr, 1, -3, -1},  {"0", "0", "HU", 0, 0, 0},        {nullptr, "5", "HU", 0, 0, 0},
               {"1.5", "-0.5", "XX", 1, 3, 4}};
  for (const auto& c : cases) {
    ORN_dicom::TanIOD data;
    Text(data, 0x0028, 0x1052, c.intercept);
    if (c.slope) Text(data, 0x0028, 0x1053, c.slope);
    if (c.type) Text(data, 0x0028, 0x1054, c.type);
    auto m = Read(data);
    ASSERT_EQ(m->GetCount(), c.count) << c.slope << " " << c.intercept;
    if (c.count == 0) continue;
    const auto* e = m->Front();
    EXPECT_EQ(e->Map(c.in), c.out);
    // A rescale has no table, so its entry count and entry size are both reported as -1.
    EXPECT_EQ(e->GetCount(), -1);
    EXPECT_EQ(e->GetBytesPerEntry(), -1);
    // Of the types tried only "HU" is recognised, as 2; "XX" and an absent type both read as 0.
    EXPECT_EQ(e->GetRescaleType(), c.type && std::string(c.type) == "HU" ? 2 : 0);
  }
}

TEST_F(ModalityLUT, RescaleWriteBackKeepsTypeRule) {
  ORN_dicom::TanIOD data;
  Text(data, 0x0028, 0x1052, "-1024.5");
  Text(data, 0x0028, 0x1053, "2");
  Text(data, 0x0028, 0x1054, "HU");
  auto m = Read(data);
  EXPECT_TRUE(m->Front()->IsSigned());
  ORN_dicom::TanIOD out;
  ASSERT_TRUE(m->Write(out, F()));
  // The second write goes into the same data set and must replace the attributes; the count of 1
  // below fails if it adds a second intercept.
  ASSERT_TRUE(m->Write(out, F()));
  EXPECT_EQ(StringOf(out, tag::RescaleIntercept), "-1024.5");
  EXPECT_EQ(CountOf(out, tag::RescaleIntercept), 1);
  EXPECT_EQ(StringOf(out, tag::RescaleSlope), "2");
  EXPECT_EQ(StringOf(out, tag::RescaleType), "HU");
  auto back = Read(out);
  EXPECT_TRUE(back->Front()->IsEqual(m->Front()));

  ndl::TanModalityLUTModule noType;
  // With type 0 the write reports failure, yet the intercept is already in the data set
  // afterwards: a failed write is not rolled back.
  noType.InsertNew(-1)->SetRescale(0, 1, 2);
  ORN_dicom::TanIOD out2;
  EXPECT_FALSE(noType.Write(out2, F()));
  EXPECT_EQ(StringOf(out2, tag::RescaleIntercept), "2");
}

TEST_F(ModalityLUT, TableLayouts) {
  struct Case {
    std::vector<int> descriptor;
    std::vector<int> words;
    std::vector<int> entries;  // empty: no element
  } cases[] = {
      {{4, 0, 8}, {0x0110, 0x0220, 0x0330, 0x0440}, {0x10, 0x20, 0x30, 0x40}},
      // Packed two to a word in the order of the data: entry 0 in the low byte.
      {{4, 0, 8}, {0x0201, 0x0403}, {1, 2, 3, 4}},
      {{3, 0, 8}, {0x0201, 0x0003}, {1, 2, 3}},  // odd count: a pad byte in the last word
      {{4, 0, 8}, {1, 2, 3}, {}},
      {{3, 0, 16}, {7, 8}, {7, 8, 0}},
      {{0, 0, 16}, {7, 8}, {}},
      // Any depth but 8 gives 16-bit entries.
      {{2, 0, 4}, {7, 8}, {7, 8}},
      {{2, 0, 40}, {7, 8}, {7, 8}},
  };
  // Each descriptor holds the entry count, the first mapped value and the bits. Four 8-bit entries
  // fit four words (low byte of each) or two packed words; three words match neither layout and
  // give no element. A 16-bit table that is too short is filled with 0, and a count of 0 gives no
  // element.
  for (const auto& c : cases) {
    ORN_dicom::TanIOD data;
    Item(data, c.descriptor, "US", c.words);
    auto m = Read(data);
    ASSERT_EQ(m->IsEmpty(), c.entries.empty()) << c.descriptor[0] << " " << c.words.size();
    if (c.entries.empty()) continue;
    for (size_t i = 0; i < c.entries.size(); ++i) EXPECT_EQ(m->Front()->Map(static_cast<int>(i)), c.entries[i]);
    // Clamped at both ends.
    EXPECT_EQ(m->Front()->Map(-1), c.entries.front());
    // The clamp has to act on the full int: cut to 16 unsigned bits, -70000 would become 61072 and
    // pick the last entry.
    EXPECT_EQ(m->Front()->Map(-70000), c.entries.front());
    EXPECT_EQ(m->Front()->Map(static_cast<int>(c.entries.size()) + 5), c.entries.back());
  }
  // Unlike a rescale, a table needs a known type: these words and this descriptor are readable,
  // and only the type stops them.
  for (const char* type : {static_cast<const char*>(nullptr), "XX"}) {
    ORN_dicom::TanIOD data;
    Item(data, {2, 0, 16}, type, {1, 2});
    EXPECT_TRUE(Read(data)->IsEmpty());
  }
}

// The item's own Pixel Representation decides; without one in the item the image's (or an SS
// descriptor) does.
TEST_F(ModalityLUT, FirstMappedSignednessComesFromTheItemThenTheImage) {
  struct Case {
    int topRepresentation;  // -1 absent
    bool inItem;
    const char* vr;
    int first;
  } cases[] = {{-1, false, "US", 65535}, {-1, true, "US", -1}, {1, false, "US", -1},
               {0, true, "US", -1},      {-1, false, "SS", -1}};
  for (const auto& c : cases) {
    ORN_dicom::TanIOD data;
    // With -1 the image has no Pixel Representation, so only the item or the descriptor's VR can
    // make the value signed.
    if (c.topRepresentation >= 0) Number(data, 0x0028, 0x0103, c.topRepresentation);
    // The stored 65535 reads as -1 when taken as signed. In the case with 0 at the top and 1 in
    // the item, the answer -1 shows that the item wins.
    Item(data, {2, 65535, 16}, "HU", {1, 2}, c.vr, c.inItem);
    auto m = Read(data);
    ASSERT_FALSE(m->IsEmpty());
    EXPECT_EQ(static_cast<int>(m->Front()->GetFirstMapped()), c.first);
  }
}

TEST_F(ModalityLUT, TableWriteBackAndElementRules) {
  ndl::TanModalityLUTModule set;
  const unsigned short e[] = {100, 200, 300};
  ASSERT_TRUE(set.InsertNew(-1)->SetTable16(2, e, 3, -5, nullptr));
  const unsigned char e8[] = {1, 2, 3, 255};
  ASSERT_TRUE(set.InsertNew(-1)->SetTable8(3, e8, 4, 0, u"lut"));
  ORN_dicom::TanIOD out;
  ASSERT_TRUE(set.Write(out, F()));
  // A modality table's descriptor names 8 or 16 bits, whatever its largest entry.
  ORN_dicom::iDDE* sq = out.Find(tag::ModalityLUTSequence);
  ASSERT_NE(sq, nullptr);
  ASSERT_EQ(sq->GetSequence()->Count(), 2u);
  for (uint32_t i = 0; i < 2; ++i) {
    uint16_t bits = 0;
    // Index 2 is the third descriptor value, the bits per entry.
    ASSERT_TRUE(sq->GetSequence()->At(i)->GetItem()->Find(tag::LUTDescriptor)->GetUShortAt(bits, 2));
    EXPECT_EQ(bits, i == 0 ? 16 : 8);
  }
  auto back = Read(out);
  ASSERT_EQ(back->GetCount(), 2);
  EXPECT_TRUE(back->At(0)->IsEqual(set.At(0)));
  EXPECT_TRUE(back->At(1)->IsEqual(set.At(1)));
  // -100 lies below the first mapped value -5 and so gives the first entry.
  EXPECT_EQ(back->At(0)->Map(-100), 100);
  EXPECT_EQ(back->At(1)->Map(100), 255);

  Object a;
  EXPECT_FALSE(a.SetTable8(1, nullptr, 3, 0, nullptr));
  EXPECT_TRUE(a.SetRescale(1, 2, 3));
  // A refused table leaves the earlier rescale in place, hence data kind 2 on the next line.
  EXPECT_FALSE(a.SetTable8(1, nullptr, 3, 0, nullptr));
  EXPECT_EQ(a.GetDataKind(), 2);
  Object b;
  b.SetRescale(2, 2, 3);
  // The two were set with different first arguments, 1 and 2, and still compare equal: only slope
  // and intercept count here.
  EXPECT_TRUE(a.IsEqual(&b));
  EXPECT_FALSE(a.IsEqual(set.At(0)));
  Object none;
  // Assign refuses an empty source and keeps the old contents, whereas operator= below copies the
  // emptiness.
  EXPECT_FALSE(a.Assign(none));
  EXPECT_EQ(a.GetDataKind(), 2);
  a = none;
  EXPECT_EQ(a.GetDataKind(), 0);
  // A zero slope fails and also empties the object, unlike the refused table above.
  EXPECT_FALSE(b.SetRescale(1, 0.0, 0.0));
  EXPECT_EQ(b.GetDataKind(), 0);
}

TEST_F(ModalityLUT, ReadsDcmmklutTables) {
  const std::string file = ::testing::TempDir() + "modality_mklut.dcm";
  // Removing a file left by an earlier run makes sure that the one loaded comes from this command.
  std::remove(file.c_str());
  if (std::system(("dcmmklut -q +Tm -b 8 -e 6 -f 0 --explanation 'eight bit' '" + file + "'").c_str()) != 0)
    GTEST_SKIP() << "dcmmklut (dcmtk) is not installed";
  ORN_dicom::TanDicomFileObject f;
  ASSERT_EQ(f.LoadFromFile(file, false), "");
  ndl::TanModalityLUTModule set;
  ASSERT_TRUE(set.Initialize(f));
  // Six entries spread evenly over 8 bits lie 255 / 5 = 51 (0x33) apart.
  const int expected[] = {0x00, 0x33, 0x66, 0x99, 0xCC, 0xFF};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(set.Front()->Map(i), expected[i]) << i;
  EXPECT_EQ(std::u16string(set.Front()->GetExplanation()), u"eight bit");
  EXPECT_EQ(set.Front()->GetBytesPerEntry(), 1);

  std::remove(file.c_str());
  // The first run has shown that the program works, so a failure here is an error and no longer a
  // reason to skip.
  ASSERT_EQ(std::system(("dcmmklut -q +Tm -b 16 -e 5 -f 0 '" + file + "'").c_str()), 0);
  ORN_dicom::TanDicomFileObject g;
  ASSERT_EQ(g.LoadFromFile(file, false), "");
  ndl::TanModalityLUTModule wide;
  ASSERT_TRUE(wide.Initialize(g));
  EXPECT_EQ(wide.Front()->Map(0), 0);
  EXPECT_EQ(wide.Front()->Map(4), 65535);
  EXPECT_EQ(wide.Front()->Map(99), 65535);
  EXPECT_EQ(wide.Front()->GetBytesPerEntry(), 2);
}

}  // namespace
}  // namespace ndl_test
