/*
 * Checks how presentation LUTs, given as a shape or as tables, are read from a data set, mapped,
 * copied and written back. Tests build a data set by hand, pass it through Read and judge the
 * module by its count and elements, since Read does not hand on the outcome of the call. A shape
 * comes before the tables, and an unknown shape text or a short descriptor leaves the module
 * empty, not partly filled. The last test reads a file made by the dcmtk tool dcmmklut.
 */
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "components/tagbook/TagNames.h"
#include "dicom/io/file/TanDicomFileObject.h"
#include "dicom/modules/PresentationLUTModule.h"
#include "dicom/modules/tests/ModulesTestSupport.h"

namespace ndl_test {
namespace {

using ORN_dicom::iDDE;
using Object = ndl_impl::TanPresentationLUTObject<>;

class PresentationLUT : public ModulesTest {
 protected:
  std::unique_ptr<ndl::TanPresentationLUTModule> Read(ndl::DataSet& set) {
    auto module = std::make_unique<ndl::TanPresentationLUTModule>();
    module->InitializeFromDataSet(FFile, set);
    return module;
  }
  // Appends a table of 3 entries starting at input 10, so 10, 11 and 12 map to 5, 6 and 7. The
  // sequence is made once and found again later, so repeated calls add items to the same one.
  void TableItem(ndl::DataSet& set) {
    iDDE* sq = set.Find(tag::PresentationLUTSequence);
    if (sq == nullptr) {
      sq = F()->MakeSequence(0x2050, 0x0010, 0);
      set.Insert(sq);
    }
    iDDE* item = F()->MakeItem(0);
    item->GetItem()->Insert(F()->MakeDDE(0x0028, 0x3002, 3, 3, 10, 16));
    iDDE* data = F()->MakeDDEWithVR(0x0028, 0x3006, "OW", 0);
    for (int v : {5, 6, 7}) data->AddUShort(static_cast<uint16_t>(v));
    item->GetItem()->Insert(data);
    sq->GetSequence()->Append(item);
  }
  // An item of (2050,0010) with the given descriptor values, one LUT Data word and, when
  // representation is not negative, Pixel Representation in the item.
  void DescribedItem(ndl::DataSet& set, std::vector<int> descriptor, int representation) {
    iDDE* sq = set.Find(tag::PresentationLUTSequence);
    if (sq == nullptr) {
      sq = F()->MakeSequence(0x2050, 0x0010, 0);
      set.Insert(sq);
    }
    iDDE* item = F()->MakeItem(0);
    if (representation >= 0) item->GetItem()->Insert(F()->MakeDDE(0x0028, 0x0103, 1, representation));
    // US keeps the raw word: 0xFFF0 goes in as 65520, and whether it means -16 is left to Pixel
    // Representation.
    iDDE* d = F()->MakeDDEWithVR(0x0028, 0x3002, "US", 0);
    for (int v : descriptor) d->AddUShort(static_cast<uint16_t>(v));
    item->GetItem()->Insert(d);
    iDDE* data = F()->MakeDDEWithVR(0x0028, 0x3006, "OW", 0);
    data->AddUShort(9);
    item->GetItem()->Insert(data);
    sq->GetSequence()->Append(item);
  }
  ORN_dicom::TanDicomFileObject FFile;
};

// The word 0xFFF0 is 65520 unsigned and 65520 - 65536 = -16 signed. The item's own Pixel
// Representation decides when present, as in {0, 1} and {1, 0}; otherwise the image's does, and
// with neither the word is unsigned.
TEST_F(PresentationLUT, FirstMappedSignednessOfTheItem) {
  struct Case {
    int imageRepresentation, itemRepresentation;  // -1 absent
    int first;
  } cases[] = {{-1, 1, -16}, {-1, -1, 65520}, {0, 1, -16}, {1, 0, 65520}, {1, -1, -16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.imageRepresentation) + " " + std::to_string(c.itemRepresentation));
    ORN_dicom::TanIOD data;
    if (c.imageRepresentation >= 0) Number(data, 0x0028, 0x0103, c.imageRepresentation);
    DescribedItem(data, {1, 0xFFF0, 16}, c.itemRepresentation);
    auto m = Read(data);
    ASSERT_FALSE(m->IsEmpty());
    EXPECT_EQ(static_cast<int>(m->Front()->GetFirstMapped()), c.first);
  }
}

// The shape is known and the first table is good, yet the two-value descriptor of the second item
// discards them too.
TEST_F(PresentationLUT, ShortDescriptorEndsTheWholeReading) {
  ORN_dicom::TanIOD data;
  Text(data, 0x2050, 0x0020, "INVERSE");
  TableItem(data);
  DescribedItem(data, {1, 0}, -1);
  auto m = Read(data);
  EXPECT_TRUE(m->IsEmpty());
  EXPECT_EQ(m->GetCount(), 0);
}

TEST_F(PresentationLUT, AnyDepthButEightGivesSixteenBitEntries) {
  for (int bits : {4, 12, 40}) {
    ORN_dicom::TanIOD data;
    DescribedItem(data, {1, 0, bits}, -1);
    auto m = Read(data);
    ASSERT_FALSE(m->IsEmpty()) << bits;
    EXPECT_EQ(m->Front()->GetBytesPerEntry(), 2);
    EXPECT_EQ(m->Front()->Map(0), 9);
  }
}

TEST_F(PresentationLUT, ShapesAndTablesMap) {
  ndl::TanPresentationLUTFactory f;
  // Shape -1 negates the input and shape 1 passes it on; the element without data gives 0.
  std::unique_ptr<ndl::iDICOM_PRESENTATION_LUT> inverse(f.CreateShape(-1)), identity(f.CreateShape(1)),
      none(f.CreateDefault());
  const unsigned short e[] = {5, 6, 7};
  std::unique_ptr<ndl::iDICOM_PRESENTATION_LUT> table(f.CreateTable16(e, 3, 10, nullptr));
  const struct {
    const ndl::iDICOM_PRESENTATION_LUT* lut;
    // The table starts at 10, so 11 is index 1 and gives 6. Input 0 lies below the range and takes
    // the first entry, 50 lies above it and takes the last.
    int in, out;
  } cases[] = {{inverse.get(), 100, -100}, {identity.get(), 100, 100}, {none.get(), 100, 0},
               {table.get(), 0, 5},        {table.get(), 11, 6},       {table.get(), 50, 7}};
  for (const auto& c : cases) EXPECT_EQ(c.lut->Map(c.in), c.out);
  // A table reports shape 1 as well, so GetShape alone cannot tell it from an identity shape.
  EXPECT_EQ(table->GetShape(), 1);
  EXPECT_EQ(inverse->GetCount(), -1);
  EXPECT_EQ(none->GetCount(), 0);
  EXPECT_EQ(table->GetBytesPerEntry(), 2);
  Object target;
  target.SetShape(1);
  // For an empty source Assign returns false and keeps the target, while operator= throws. A
  // refused SetShape differs from both: it clears the shape held before.
  EXPECT_FALSE(target.Assign(*none));
  EXPECT_EQ(target.GetShape(), 1);
  EXPECT_THROW(target = *none, std::runtime_error);
  EXPECT_FALSE(target.SetShape(0));
  EXPECT_TRUE(target.IsEmpty());
}

TEST_F(PresentationLUT, ReadOrderAndShapeText) {
  ORN_dicom::TanIOD data;
  Text(data, 0x2050, 0x0020, " IDENTITY ");
  auto m = Read(data);
  ASSERT_EQ(m->GetCount(), 1);
  EXPECT_EQ(m->Front()->GetShape(), 1);

  ORN_dicom::TanIOD both;
  Text(both, 0x2050, 0x0020, "INVERSE");
  TableItem(both);
  TableItem(both);
  auto three = Read(both);
  ASSERT_EQ(three->GetCount(), 3);
  EXPECT_EQ(three->At(0)->GetDataKind(), 2);
  EXPECT_EQ(three->At(2)->Map(11), 6);

  ORN_dicom::TanIOD lower;
  // Shape text is case-sensitive, though blanks around it are ignored. While the unknown text is
  // present the good table is not read either; it counts once the shape element is deleted.
  Text(lower, 0x2050, 0x0020, "identity");
  TableItem(lower);
  EXPECT_TRUE(Read(lower)->IsEmpty());
  lower.DeleteByTag(tag::PresentationLUTShape);
  EXPECT_EQ(Read(lower)->GetCount(), 1);
}

TEST_F(PresentationLUT, WriteShapeAndTables) {
  ndl::TanPresentationLUTModule set;
  set.InsertNew(-1)->SetShape(1);
  const unsigned short e[20] = {1, 2, 3};
  set.InsertNew(-1)->SetTable16(e, 20, -10, u"table");
  ORN_dicom::TanIOD data;
  Text(data, 0x2050, 0x0020, "INVERSE");
  // The INVERSE already in the data set is replaced, not joined, so the element still holds one
  // value.
  ASSERT_TRUE(set.Write(data, F()));
  EXPECT_EQ(StringOf(data, tag::PresentationLUTShape), "IDENTITY");
  EXPECT_EQ(CountOf(data, tag::PresentationLUTShape), 1);
  auto back = Read(data);
  ASSERT_EQ(back->GetCount(), 2);
  EXPECT_TRUE(back->At(1)->IsEqual(set.At(1)));
  // With its sign lost, -10 would read back as 65526; the test itself puts no Pixel Representation
  // in the data set.
  EXPECT_EQ(back->At(1)->GetFirstMapped(), -10);

  ndl::TanPresentationLUTModule bad;
  bad.InsertNew(-1);
  EXPECT_FALSE(bad.Write(data, F()));
  ndl::TanPresentationLUTModule two;
  two.InsertNew(-1)->SetShape(2);
  EXPECT_FALSE(two.Write(data, F()));
}

TEST_F(PresentationLUT, ReadsDcmmklutPresentationTable) {
  const std::string file = ::testing::TempDir() + "presentation_mklut.dcm";
  // Removes the file of an earlier run, so that it cannot be loaded in place of a fresh one.
  std::remove(file.c_str());
  if (std::system(("dcmmklut -q +Tp -b 16 -e 256 -f 0 '" + file + "'").c_str()) != 0)
    GTEST_SKIP() << "dcmmklut (dcmtk) is not installed";
  ORN_dicom::TanDicomFileObject f;
  ASSERT_EQ(f.LoadFromFile(file, false), "");
  ndl::TanPresentationLUTModule set;
  ASSERT_TRUE(set.Initialize(f));
  const auto* lut = set.Back();
  EXPECT_EQ(lut->GetDataKind(), 1);
  EXPECT_EQ(lut->GetCount(), 256);
  // Inputs outside 0 to 255 take the nearest end entry; the last entry is the 16-bit maximum,
  // 65535.
  EXPECT_EQ(lut->Map(-5), lut->Map(0));
  EXPECT_EQ(lut->Map(1000), lut->Map(255));
  EXPECT_EQ(lut->Map(255), 65535);
}

}  // namespace
}  // namespace ndl_test
