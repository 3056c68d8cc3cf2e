/*
 * Checks the ordered element set, its search cursor, its ownership rules and the byte encoding of
 * nested sets. Elements are made on the heap and handed to a set, which then owns them until
 * Remove, TakeFirst, PopFront or a clear of the items view gives them back. A change in an
 * element's value travels upwards through callbacks: element, item, sequence, top set and finally
 * the Owner recorder, whose list of lengths the tests compare. The cases read and set FCursor
 * directly, since the forward search depends on it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "components/tagbook/TagNames.h"
#include "dicom/elements/dataset/TanIOD.h"
#include "dicom/elements/dataset/TanTags.h"
#include "dicom/elements/element/ElementClasses.h"

namespace ORN_dicom {
namespace {

using Bytes = std::vector<unsigned char>;

// Builds a heap element for a set to own. The tag is split into halves, so 0x00100020 gives group
// 0x0010 and element 0x0020. The VR is LO whatever the tag, which is why the expected encodings
// below show 'L', 'O' even for a UID element.
iDDE* Text(uint32_t tag, const std::string& text = "X") {
  return new dde::ShortText(static_cast<uint16_t>(tag >> 16), static_cast<uint16_t>(tag), vr::LO, text.data(),
                            static_cast<uint32_t>(text.size()));
}

// Reads by index, so the result shows the stored order and would reveal a wrongly placed element.
std::vector<uint32_t> Tags(const TanDDESet<iDDE>& set) {
  std::vector<uint32_t> tags;
  for (uint32_t i = 0; i < set.Count(); ++i) tags.push_back(set.At(i)->Tag());
  return tags;
}

// Records the lengths a top-level set reports to an owner.
struct Owner {
  std::vector<uint32_t> heard;
  // Static because the callback is a plain function with a separate context pointer; self must be
  // the Owner that was registered with it.
  static void On(void* self, uint32_t n) { static_cast<Owner*>(self)->heard.push_back(n); }
};

TEST(DataSet, EmptySet) {
  TanDDESet<iDDE> set;
  // The lowest tag, an ordinary one and a very high one, so that a search of an empty set is tried
  // at both ends of the range.
  for (uint32_t tag : {0u, tag::PatientName, tag::SequenceDelimitationItem}) {
    EXPECT_EQ(set.Find(tag), nullptr);
    EXPECT_EQ(set.IndexOf(tag), -1);
    EXPECT_EQ(set.FindFromCursor(tag), nullptr);
  }
  EXPECT_EQ(set.Last(), nullptr);
  EXPECT_EQ(set.Length(), 0u);
  EXPECT_TRUE(set.AreAllInitialized());
  EXPECT_TRUE(set.IsEmpty());
  EXPECT_EQ(set.FCursor, -1);
  try {
    set.At(0);
    FAIL();
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "vector");
  }
  // Unlike At, which throws for a bad index, the removing calls answer null when there is nothing
  // to take.
  EXPECT_EQ(set.Remove(0), nullptr);
  EXPECT_EQ(set.TakeFirst(), nullptr);
}

TEST(DataSet, InsertPlacesByTagAndMovesTheCursor) {
  struct Case {
    uint32_t tag;
    std::vector<uint32_t> order;
    int32_t cursor;
  } cases[] = {
      {tag::PatientID, {tag::SOPClassUID, tag::PatientName, tag::PatientID, tag::PatientBirthDate}, 3},
      {tag::PixelData, {tag::SOPClassUID, tag::PatientName, tag::PatientBirthDate, tag::PixelData}, 3},
      {tag::SpecificCharacterSet,
       {tag::SpecificCharacterSet, tag::SOPClassUID, tag::PatientName, tag::PatientBirthDate},
       1},
      {tag::SequenceDelimitationItem,
       {tag::SOPClassUID, tag::PatientName, tag::PatientBirthDate, tag::SequenceDelimitationItem},
       3},  // unsigned order
  };
  for (const Case& c : cases) {
    TanDDESet<iDDE> set;
    // Inserted out of order on purpose: the three must already be sorted before the case's own tag
    // is added.
    for (uint32_t t : {tag::PatientBirthDate, tag::SOPClassUID, tag::PatientName}) set.Insert(Text(t));
    EXPECT_TRUE(set.Insert(Text(c.tag)));
    EXPECT_EQ(Tags(set), c.order);
    // The expected cursor is one past the new element, or on it when it is the last. PatientID
    // lands at index 2 and gives 3; SpecificCharacterSet lands at 0 and gives 1; PixelData lands
    // at 3, the end, and stays at 3.
    EXPECT_EQ(set.FCursor, c.cursor);
  }
}

TEST(DataSet, InsertOfAPresentTagGoesAfterIt) {
  TanDDESet<iDDE> set;
  iDDE* first = Text(tag::PatientName, "OLD");
  set.Insert(first);
  set.Insert(Text(tag::PatientName, "NEW"));
  EXPECT_EQ(set.Count(), 2u);
  // With equal tags the search gives the earlier element, so inserting a second one does not
  // replace the value that readers see.
  EXPECT_EQ(set.Find(tag::PatientName), first);
  EXPECT_EQ(set.At(1)->GetString(), "NEW");
}

TEST(DataSet, CursorSearchFindsOnlyAtOrAfterTheCursor) {
  TanDDESet<iDDE> set;
  for (uint32_t t : {tag::SOPClassUID, tag::PatientName, tag::PatientBirthDate, tag::InstanceNumber})
    set.Append(Text(t));
  set.FCursor = 0;
  EXPECT_EQ(set.IndexOfFromCursor(tag::PatientBirthDate), 2);
  EXPECT_EQ(set.FCursor, 2);
  EXPECT_EQ(set.FindFromCursor(tag::PatientName), nullptr);
  EXPECT_EQ(set.FCursor, 2);  // a miss leaves it
  EXPECT_NE(set.Find(tag::PatientName), nullptr);
  EXPECT_EQ(set.FCursor, 2);  // Find never moves it
  // This tag lies between PatientBirthDate (0x00100030) and InstanceNumber, so the search must
  // stop at a larger tag and report a miss, not the nearest neighbour.
  EXPECT_EQ(set.IndexOfFromCursor(0x00100031), -1);
  set.FCursor = 0;
  EXPECT_EQ(set.FindFromCursor(tag::PatientName), set.At(1));
  EXPECT_EQ(set.FindFromCursor(tag::InstanceNumber), set.At(3));
  EXPECT_EQ(set.FCursor, 3);
}

TEST(DataSet, AppendOfAnInvalidElementKeepsItAndTellsWhy) {
  TanDDESet<iDDE> set;
  // 70000 bytes cannot be expressed in the 16-bit length field of an explicit ST element, whose
  // largest value is 65535.
  const std::string big(70000, 'x');
  iDDE* bad = new dde::ShortChars(0x0008, 0x0081, vr::ST, big.data(), static_cast<uint32_t>(big.size()));
  EXPECT_TRUE(set.Append(bad));
  EXPECT_EQ(set.Count(), 1u);
  EXPECT_FALSE(set.IsSuccess());
  EXPECT_EQ(set.LastError(), std::string("Some elements is not initialized-") + TanValueBasis::kTooLongText);
  set.Append(Text(tag::PatientName));
  // The status describes the latest addition only. The bad element is still in the set here, so
  // AreAllInitialized is the call that looks at the contents.
  EXPECT_TRUE(set.IsSuccess());
  EXPECT_EQ(set.LastError(), "");
  set.Insert(new dde::ShortChars(0x0008, 0x0082, vr::ST, big.data(), static_cast<uint32_t>(big.size())));
  EXPECT_EQ(set.LastError(), "Some elements is not initialized.");
  EXPECT_FALSE(set.AreAllInitialized());
}

TEST(DataSet, RemoveTakeFirstAndDelete) {
  Owner owner;
  TanDDESet<iDDE> set;
  set.SetChangeCallback(&Owner::On, &owner);
  iDDE* only = Text(tag::PatientName);
  set.Append(only);
  iDDE* out = nullptr;
  // The element comes back both as the result and through the out parameter, and from here the
  // caller owns it, hence the delete below.
  EXPECT_EQ(set.Remove(0, &out), only);
  EXPECT_EQ(out, only);
  EXPECT_EQ(set.FCursor, -1);
  EXPECT_EQ(only->FOnChange.Function, nullptr);  // unlinked
  owner.heard.clear();
  only->SetString("CHANGED");
  EXPECT_TRUE(owner.heard.empty());  // its changes no longer reach the set
  delete only;

  for (uint32_t t : {tag::SOPClassUID, tag::PatientName, tag::PatientBirthDate}) set.Append(Text(t));
  // Index 2 is PatientBirthDate. Each removal at the front shifts it down by one, and the cursor
  // follows it: 2, then 1, then 0.
  set.FCursor = 2;
  iDDE* first = set.TakeFirst();
  EXPECT_EQ(first->Tag(), tag::SOPClassUID);
  delete first;
  EXPECT_EQ(set.Count(), 2u);
  EXPECT_EQ(set.FCursor, 1);
  // PopFront takes the first element out the same way and hands it out.
  owner.heard.clear();
  out = nullptr;
  iDDE* popped = set.PopFront(&out);
  ASSERT_NE(popped, nullptr);
  EXPECT_EQ(out, popped);
  EXPECT_EQ(popped->Tag(), tag::PatientName);
  EXPECT_EQ(popped->FOnChange.Function, nullptr);
  EXPECT_EQ(set.FCursor, 0);
  EXPECT_EQ(owner.heard.size(), 1u);
  // Gives ownership back to the set, so the popped element must not be deleted here.
  set.Insert(popped);

  owner.heard.clear();
  set.DeleteByTag(0x00200000);  // absent: nothing, no notice
  EXPECT_TRUE(owner.heard.empty());
  set.DeleteByTag(tag::PatientName);
  EXPECT_EQ(Tags(set), std::vector<uint32_t>{tag::PatientBirthDate});
  EXPECT_EQ(owner.heard.size(), 1u);
  set.Clear();
  EXPECT_EQ(owner.heard.back(), 0u);
  EXPECT_EQ(set.FCursor, -1);
}

TEST(DataSet, CopyToWritesExactlyLengthBytesInSetOrder) {
  TanDDESet<iDDE> set;
  // The size is passed explicitly because the value starts with a zero byte, which would end a C
  // string.
  set.Append(new dde::ShortUS(0x0028, 0x0010, vr::US, "\x00\x02", 2));
  // Append does not sort: group 0x0008 stays behind 0x0028. Each element takes 8 header bytes and
  // 2 value bytes, 20 together.
  set.Append(Text(0x0008'0060, "CT"));
  ASSERT_EQ(set.Length(), 20u);
  EXPECT_EQ(set.GetLength(), 20u);
  // The four extra 0xAA bytes are a guard; they must survive, which shows that CopyTo does not
  // write past Length().
  Bytes out(set.Length() + 4, 0xAA);
  set.CopyTo(out.data());
  const Bytes want = {0x28, 0x00, 0x10, 0x00, 'U', 'S', 2, 0, 0x00, 0x02,
                      0x08, 0x00, 0x60, 0x00, 'L', 'O', 2, 0, 'C',  'T', 0xAA, 0xAA, 0xAA, 0xAA};
  EXPECT_EQ(out, want);
  std::ostringstream os;
  set.WriteTo(os);
  EXPECT_EQ(os.str(), std::string(want.begin(), want.begin() + 20));
}

// A sequence of undefined length holding one defined-length item inside a top-level set.
struct Nested : ::testing::Test {
  // Declared before the top set and therefore destroyed after it, so the callback's context
  // pointer stays valid while the set is torn down.
  Owner owner;
  TanIOD top;
  dde::LongSequence* sq = new dde::LongSequence(0x0008, 0x1115, vr::SQ, kUndefinedLength);
  dde::ImplicitItem* item = new dde::ImplicitItem(0xFFFE, 0xE000, vr::no);
  void SetUp() override {
    top.SetChangeCallback(&Owner::On, &owner);
    // From here the top set owns the sequence, and the sequence owns the item; the two raw
    // pointers are only for looking inside.
    top.Insert(sq);
    sq->GetSequence()->Append(item);
  }
};

TEST_F(Nested, LengthChangesClimbToTheTop) {
  EXPECT_EQ(sq->Length(), kUndefinedLength);
  EXPECT_EQ(item->Length(), 0u);
  iDDE* uid = Text(tag::ReferencedSOPClassUID, "1.2");
  item->GetItem()->Insert(uid);
  // An 8-byte header plus "1.2" padded to 4 bytes. The item adds its own 8-byte header, giving 20,
  // and the sequence header adds 12, giving 32 at the top.
  EXPECT_EQ(item->Length(), 12u);
  EXPECT_EQ(sq->Length(), kUndefinedLength);  // undefined stays undefined
  EXPECT_EQ(sq->GetLength(), 20u);
  EXPECT_EQ(top.Length(), 32u);
  EXPECT_EQ(owner.heard.back(), 32u);
  uid->SetString("1.2.3.4");
  // Seven characters are padded to 8, so the item grows from 12 to 16 and the top from 32 to 36.
  EXPECT_EQ(item->Length(), 16u);
  EXPECT_EQ(owner.heard.back(), 36u);
  item->GetItem()->Clear();
  EXPECT_EQ(item->Length(), 0u);
  EXPECT_EQ(owner.heard.back(), 20u);
  // The sequence becoming empty sets its length to 0; the next change sets a real one.
  sq->GetSequence()->Clear();
  EXPECT_EQ(sq->Length(), 0u);
  sq->GetSequence()->Append(new dde::ImplicitItem(0xFFFE, 0xE000, vr::no));
  // The new item is only its 8-byte header. The length is now a real number, no longer undefined,
  // and with the 12-byte sequence header the top reports 20.
  EXPECT_EQ(sq->Length(), 8u);
  EXPECT_EQ(owner.heard.back(), 20u);
}

TEST_F(Nested, EncodingOfNestedSets) {
  item->GetItem()->Insert(Text(tag::ReferencedSOPClassUID, "12"));
  sq->GetSequence()->Append(new dde::ImplicitDelimiter(0xFFFE, 0xE0DD, vr::no));
  Bytes out(top.Length());
  top.CopyTo(out.data());
  // The rows are the sequence header with undefined length (12 bytes), the item header with length
  // 10 (8), the element (10) and the delimiter (8): 38 bytes.
  const Bytes want = {0x08, 0x00, 0x15, 0x11, 'S', 'Q', 0, 0, 0xFF, 0xFF, 0xFF, 0xFF,
                      0xFE, 0xFF, 0x00, 0xE0, 10, 0, 0, 0,
                      0x08, 0x00, 0x50, 0x11, 'L', 'O', 2, 0, '1', '2',
                      0xFE, 0xFF, 0xDD, 0xE0, 0, 0, 0, 0};
  EXPECT_EQ(out, want);
  TanItems items(*sq->GetSequence());
  EXPECT_EQ(items.Count(), 1u);
  EXPECT_EQ(items.Item(0), item->GetItem());
  // Count leaves the delimiter out but Item indexes the underlying set, so index 1 is valid and
  // gives null while index 2 is past the end.
  EXPECT_THROW(items.Item(2), std::out_of_range);
  EXPECT_EQ(items.Item(1), nullptr);  // the delimiter is not an item
  TanTags tags(*item->GetItem());
  EXPECT_EQ(tags.Count(), 1u);
  EXPECT_NE(tags.Find(tag::ReferencedSOPClassUID), nullptr);
}

TEST_F(Nested, ItemsClearKeepsTheDelimiterAndReleasesTheItems) {
  sq->GetSequence()->Append(new dde::ImplicitDelimiter(0xFFFE, 0xE0DD, vr::no));
  TanItems items(*sq->GetSequence());
  // Clear of the view hands items over without deleting them, so something else must own this one
  // or it would leak.
  std::unique_ptr<iDDE> held(item);  // the new owner
  items.Clear();
  EXPECT_EQ(items.Count(), 0u);
  EXPECT_EQ(sq->GetSequence()->Count(), 1u);
  EXPECT_EQ(sq->GetSequence()->At(0)->Tag(), tag::SequenceDelimitationItem);
  EXPECT_EQ(item->FOnChange.Function, nullptr);
  // Without a delimiter every element is released.
  TanDDESequenceValue plain(vr::SQ);
  std::unique_ptr<iDDE> a(new dde::ImplicitItem(0xFFFE, 0xE000, vr::no));
  plain.Append(a.get());
  TanItems(plain).Clear();
  EXPECT_TRUE(plain.IsEmpty());
}

TEST_F(Nested, DestroyingASetValuedElementDestroysItsElementsWithoutNotices) {
  item->GetItem()->Insert(Text(tag::ReferencedSOPClassUID));
  owner.heard.clear();
  const auto before = nalloc::TanORNMemoryHeapAllocator<dde::ShortText>::UseCount();
  top.DeleteByTag(tag::ReferencedSeriesSequence);
  // One ShortText fewer in use shows that deleting the sequence also destroyed the element two
  // levels down.
  EXPECT_EQ(nalloc::TanORNMemoryHeapAllocator<dde::ShortText>::UseCount(), before - 1);
  EXPECT_EQ(owner.heard, std::vector<uint32_t>{0});  // only the top set's own notice
}

TEST(IOD, TransferSyntaxKinds) {
  using K = TransferSyntaxKind;
  struct Case {
    K kind;
    K stored;
    const char* uid;
  } cases[] = {{K::ImplicitLittle, K::ImplicitLittle, "1.2.840.10008.1.2"},
               {K::ExplicitLittle, K::ExplicitLittle, "1.2.840.10008.1.2.1"},
               {K::ExplicitBig, K::ExplicitBig, "1.2.840.10008.1.2.2"},
               {K::Lossless, K::Unsupported, ""},
               {K::LosslessJpeg, K::LosslessJpeg, "1.2.840.10008.1.2.4.70"},
               {K::Rle, K::Rle, "1.2.840.10008.1.2.5"},
               {K::LossyJpeg, K::LossyJpeg, "1.2.840.10008.1.2.4.51"},
               {K::Unsupported, K::Unsupported, ""},
               {static_cast<K>(9), K::Unsupported, ""}};  // a code above the table
  // A fresh object for each case, so a kind that is refused cannot be hidden by one stored
  // earlier. Lossless and the out-of-range code 9 both end as Unsupported with an empty UID.
  for (const Case& c : cases) {
    TanIOD iod;
    iod.SetTransferSyntax(c.kind);
    EXPECT_EQ(iod.GetTransferSyntaxKind(), c.stored);
    EXPECT_EQ(iod.GetTransferSyntaxUID(), c.uid);
    iod.Clear();
    EXPECT_EQ(iod.GetTransferSyntaxKind(), TransferSyntaxKind::Unsupported);
  }
}

}  // namespace
}  // namespace ORN_dicom
