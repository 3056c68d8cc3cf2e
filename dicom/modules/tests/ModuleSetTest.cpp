// The module-set framework over a small sequence kind made for the test (items of (0008,1115)
// holding a class and an instance UID) and over the pixel macro kind for the top-level form.
#include <stdexcept>

#include "components/tagbook/TagNames.h"
#include "dicom/elements/element/ElementClasses.h"
#include "dicom/io/file/TanDicomFileObject.h"
#include "dicom/modules/ImagePixelMacroModule.h"
#include "dicom/modules/tests/ModulesTestSupport.h"

namespace ndl_test {
// Lets the module set make elements without knowing their concrete class. Both methods return a
// newly allocated object that the receiver has to delete, and CreateCopy fills a fresh one from
// the source, so the two share nothing.
struct ReferenceFactory {
  ndl::iIMAGE_SOP_INSTANCE_REFERENCE_MACRO* CreateDefault() const { return new ndl_impl::TanImageSOPInstanceReferenceMacro(); }
  ndl::iIMAGE_SOP_INSTANCE_REFERENCE_MACRO* CreateCopy(const ndl::iIMAGE_SOP_INSTANCE_REFERENCE_MACRO& o) const {
    auto* r = new ndl_impl::TanImageSOPInstanceReferenceMacro();
    r->SetFromPair(o);
    return r;
  }
};
}  // namespace ndl_test

namespace ndl_impl {
// Ties kind number 99 to its interface, factory and name. It has to stand before TestSet, whose
// base class is instantiated with 99 and would otherwise not find this specialisation.
template <>
struct DICOM_OBJECT_MODULE_INTERFACE_STRUCT<99> {
  using Interface = ndl::iIMAGE_SOP_INSTANCE_REFERENCE_MACRO;
  using Factory = ndl_test::ReferenceFactory;
  // Ends both error texts expected below, so a change here must be made there too.
  static constexpr const char* FName = "TEST-MODULE";
};
}  // namespace ndl_impl

namespace ndl_test {
namespace {

using ORN_dicom::iDDE;

// Supplies only what is specific to one item; walking the sequence, keeping the elements and
// setting the error text are left to the base class.
class TestSet : public ndl_impl::TanDICOMObjectModuleSetFromSQ<tag::ReferencedSeriesSequence, 99> {
 public:
  // Both UIDs are needed. On false nothing has been added to the vector, so a half-filled item
  // never leaves an element behind.
  bool ReadElement(ndl::DataSet& item, Vector& vector) override {
    iDDE* c = item.Find(tag::ReferencedSOPClassUID);
    iDDE* i = item.Find(tag::ReferencedSOPInstanceUID);
    if (c == nullptr || i == nullptr) return false;
    vector.emplace_back(new ndl_impl::TanImageSOPInstanceReferenceMacro(c->GetString().c_str(), i->GetString().c_str(), 1));
    return true;
  }
  bool WriteElement(ndl::DataSet& item, ORN_dicom::iDDEFactory* f, ndl::iIMAGE_SOP_INSTANCE_REFERENCE_MACRO& e) override {
    // An empty element is no failure: true with nothing appended lets the write go on.
    if (e.IsEmpty()) return true;
    item.Append(f->MakeDDE(0x0008, 0x1150, 1, e.GetSOPClassUID()));
    item.Append(f->MakeDDE(0x0008, 0x1155, 1, e.GetSOPInstanceUID()));
    return true;
  }
};

const std::string kAccess = "error-occured-during-access-to-DICOM-object-module-TEST-MODULE";
const std::string kInit = "error-occured-during-initialization-of-DICOM-object-module-TEST-MODULE";

class ModuleSet : public ModulesTest {
 protected:
  // A (0008,1115) whose items hold the given instance UIDs; "" makes an item without the
  // instance UID, "-" an item with no element.
  void Sequence(ndl::DataSet& set, std::initializer_list<const char*> instances) {
    iDDE* sq = F()->MakeSequence(0x0008, 0x1115, 0);
    for (const char* uid : instances) {
      iDDE* item = F()->MakeItem(0);
      // "-" leaves the item without elements, while "" still gives it a class UID. The first is an
      // empty item, the second an incomplete one.
      if (std::string(uid) != "-") {
        item->GetItem()->Append(F()->MakeDDE(0x0008, 0x1150, 1, "1.2"));
        if (*uid != 0) item->GetItem()->Append(F()->MakeDDE(0x0008, 0x1155, 1, uid));
      }
      sq->GetSequence()->Append(item);
    }
    ASSERT_TRUE(set.Insert(sq));
  }
  ORN_dicom::TanDicomFileObject FFile;
};

TEST_F(ModuleSet, NeverInitialisedSetReportsAccessErrors) {
  TestSet set;
  EXPECT_TRUE(set.IsEmpty());
  EXPECT_EQ(set.GetCount(), 0);
  // Item answers a bad index with null and records the error text; At, just below, throws with the
  // same text.
  EXPECT_EQ(set.Item(0), nullptr);
  EXPECT_EQ(set.GetErrorText(), kAccess);
  try {
    set.At(0);
    FAIL();
  } catch (const std::out_of_range& e) {
    EXPECT_EQ(e.what(), kAccess);
  }
  EXPECT_THROW(set.Erase(0), std::out_of_range);
  EXPECT_EQ(set.GetKind(), 99);
}

// The outcome follows the last item and not the number of good ones. Two bad items before "1.1"
// still succeed with one element, but two good ones before an incomplete item fail and leave the
// set empty. An item without elements between two good ones costs nothing: the count is 2.
TEST_F(ModuleSet, InitialiseTakesTheResultOfTheLastReadableItem) {
  struct Case {
    std::initializer_list<const char*> items;
    bool ok;
    int count;
  } cases[] = {{{"", "", "1.1"}, true, 1}, {{"1.1", "1.2", ""}, false, 0}, {{"-", "-"}, false, 0},
               {{"1.1", "-", "1.3"}, true, 2}};
  for (const auto& c : cases) {
    ORN_dicom::TanIOD data;
    Sequence(data, c.items);
    TestSet set;
    EXPECT_EQ(set.InitializeFromDataSet(FFile, data), c.ok);
    EXPECT_EQ(set.GetCount(), c.count);
    if (!c.ok) {
      EXPECT_EQ(set.GetErrorText(), kInit);
    }
  }
  TestSet set;
  // The file object was never loaded, so it has no sequence to read from.
  EXPECT_FALSE(set.Initialize(FFile));
  EXPECT_EQ(set.GetErrorText(), kInit);
  // Clear empties the elements but keeps the last error text.
  set.Clear();
  EXPECT_EQ(set.GetErrorText(), kInit);
}

TEST_F(ModuleSet, WriteKeepsFilledItemsAndDropsEmptyOnes) {
  ORN_dicom::TanIOD data;
  Sequence(data, {"1.1", "1.2", "-"});
  TestSet set;
  EXPECT_TRUE(set.Write(data, F()));  // nothing to write
  set.InsertNew(-1)->SetUIDs("1.2", "7.7");
  // These references belong to the set as a whole and are written as a Referenced Image Sequence
  // next to the main sequence, not inside its items.
  set.FReferences->InsertNew(-1).SetReference("1.9", "9.9", 0);
  ASSERT_TRUE(set.Write(data, F()));
  ASSERT_TRUE(set.Write(data, F()));
  TestSet back;
  ASSERT_TRUE(back.InitializeFromDataSet(FFile, data));
  // Two readable items were there before and each of the two writes added "7.7" once: 2 + 1 + 1 =
  // 4. Writing the main sequence adds to it; the "-" item gives no element either way.
  ASSERT_EQ(back.GetCount(), 4);
  EXPECT_STREQ(back.At(0)->GetSOPInstanceUID(), "1.1");
  EXPECT_STREQ(back.At(1)->GetSOPInstanceUID(), "1.2");
  EXPECT_STREQ(back.At(2)->GetSOPInstanceUID(), "7.7");
  // The Referenced Image Sequence is replaced, never duplicated, by a second write: two
  // elements of one tag would make an invalid file.
  EXPECT_EQ(CountOf(data, tag::ReferencedImageSequence), 1);
  iDDE* references = data.Find(tag::ReferencedImageSequence);
  ASSERT_NE(references, nullptr);
  ASSERT_NE(references->GetSequence(), nullptr);
  ndl::DataSet& items = *references->GetSequence();
  // Still one item after two writes, in contrast to the main sequence, which grew each time.
  ASSERT_EQ(items.Count(), 1u);
  ndl::DataSet& item = *items.At(0)->GetItem();
  EXPECT_EQ(StringOf(item, tag::ReferencedSOPInstanceUID), "9.9");
  EXPECT_EQ(item.Find(tag::ReferencedFrameNumber), nullptr);  // frame 0: every frame
}

TEST_F(ModuleSet, WriteKeepsNewItemsInsideADelimitedSequence) {
  ORN_dicom::TanIOD data;
  Sequence(data, {"1.1"});
  // The reference is taken before the write and used after it, so the test also depends on Write
  // extending this sequence in place.
  ndl::DataSet& sequence = *data.Find(tag::ReferencedSeriesSequence)->GetSequence();
  // The delimiter is put in by hand as the last member. A new item has to go in front of it, since
  // a reader stops at the delimiter and would miss whatever follows.
  sequence.Append(new ORN_dicom::dde::ImplicitDelimiter(0xFFFE, 0xE0DD, ORN_dicom::vr::no));
  TestSet set;
  set.InsertNew(-1)->SetUIDs("1.2", "7.7");
  ASSERT_TRUE(set.Write(data, F()));
  // The old item, the new one and the delimiter, in that order.
  ASSERT_EQ(sequence.Count(), 3u);
  EXPECT_EQ(sequence.At(1)->Tag(), tag::Item);
  EXPECT_EQ(StringOf(*sequence.At(1)->GetItem(), tag::ReferencedSOPInstanceUID), "7.7");
  EXPECT_EQ(sequence.At(2)->Tag(), tag::SequenceDelimitationItem);
}

TEST_F(ModuleSet, InsertEraseAndAssign) {
  TestSet set;
  // Index -1 appends, and 0 further down puts the new element in front.
  set.InsertNew(-1);
  EXPECT_EQ(set.GetCount(), 1);
  EXPECT_TRUE(set.Front()->IsEmpty());
  set.Front()->SetUIDs("1", "a");
  set.InsertNew(-1)->SetUIDs("1", "b");
  auto* first = set.InsertNew(0);
  EXPECT_EQ(set.Front(), first);
  EXPECT_EQ(set.GetCount(), 3);
  // 5 is beyond the three elements; the throw must leave the count as it was.
  EXPECT_THROW(set.InsertNew(5), std::out_of_range);
  EXPECT_EQ(set.GetCount(), 3);
  // Takes away the empty element put in front, so that "a" comes first again for the copy check.
  set.Erase(0);

  TestSet copy;
  ASSERT_TRUE(copy.Assign(set));
  EXPECT_EQ(copy.GetCount(), 2);
  // Changing the copy must not reach the source, which holds only if Assign copies the elements
  // themselves and not their pointers.
  copy.At(0)->SetUIDs("1", "changed");
  EXPECT_STREQ(set.At(0)->GetSOPInstanceUID(), "a");
  EXPECT_TRUE(copy.Assign(copy));
  EXPECT_EQ(copy.GetCount(), 2);
  TestSet empty;
  // Assigning an empty set succeeds and empties the target.
  EXPECT_TRUE(copy.Assign(empty));
  EXPECT_TRUE(copy.IsEmpty());

  TestSet one;
  one.InsertNew(-1);
  one.Erase(0);
  EXPECT_TRUE(one.IsEmpty());
  try {
    // A set emptied by Erase fails with the same text as one that was never initialised.
    one.Front();
    FAIL();
  } catch (const std::out_of_range& e) {
    EXPECT_EQ(e.what(), kAccess);
  }
}

TEST_F(ModuleSet, TopLevelKindWithoutPresenceAttributeFails) {
  ORN_dicom::TanIOD data;
  Text(data, 0x0008, 0x0060, "CT");
  // This kind reads its attributes from the data set itself and not from sequence items, so a data
  // set with just a modality has nothing that marks it as present.
  ndl::TanImagePixelMacroModule set;
  EXPECT_FALSE(set.InitializeFromDataSet(FFile, data));
  EXPECT_STREQ(set.GetErrorText(), "error-occured-during-initialization-of-DICOM-object-module-DICOM-IMAGE-PIXEL-MACRO-MODULE");
  // A data set made in memory has no factory kind: writing needs a given factory.
  set.InsertNew(-1)->Set(1, 2, 0, 255, 16, 12, 4, 4, 11, 1.0);
  EXPECT_FALSE(set.Write(data));
  // The failed attempt above left the element in the set, so the same set can be written once a
  // factory is given.
  EXPECT_TRUE(set.Write(data, F()));
  EXPECT_EQ(StringOf(data, tag::PhotometricInterpretation), "MONOCHROME2");
}

}  // namespace
}  // namespace ndl_test
