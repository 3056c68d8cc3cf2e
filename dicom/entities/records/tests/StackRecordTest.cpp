/*
 * Checks the private directory record that describes a display stack. Its key, image indexes,
 * frame numbers and presentation pairs live in elements of the record's data set, so the tests use
 * the accessors and also look the elements up by tag. Reading a position that does not exist gives
 * a marker value or false, while writing past the end of a list throws and leaves the list as it
 * was. A list grows by writing at the position equal to its count.
 */
#include <gtest/gtest.h>

#include "components/tagbook/TagNames.h"
#include "dicom/elements/dataset/TanTags.h"
#include "dicom/entities/records/TanPrivateIE.h"
#include "dicom/entities/records/tests/RecordTestSupport.h"

namespace ORN_dicom {
namespace {

class StackRecordTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::LoadDictionary(); }
  // An empty file object: records made from it take no values from a file and show their defaults.
  TanDicomFileObject FNone;
};

TEST_F(StackRecordTest, NewStackRecord) {
  TanPrivateIE s(FNone);
  EXPECT_EQ(s.GetRecordType(), "PRIVATE");
  EXPECT_EQ(s.GetText(tag::PrivateRecordUID), "1.3.51.99999.1.1.1");
  EXPECT_EQ(s.GetDataSet().Count(), 5u);
  EXPECT_EQ(s.GetStackImageCount(), 0);
  EXPECT_EQ(s.GetStackKey(), "");
  // 65535 and -1 are the answers for a position without a value.
  EXPECT_EQ(s.GetStackImageIndex(0), 65535);
  EXPECT_EQ(s.GetStackFrameNumber(0), -1);
  EXPECT_EQ(s.GetPresentationRefCount(), 0);
  EXPECT_EQ(s.GetIconImageSequence(), nullptr);
  EXPECT_EQ(s.GetReferencedSOPInstanceUID(), "");
  EXPECT_EQ(s.GetDataSet().Find(tag::ReferencedFileID), nullptr);
}

TEST_F(StackRecordTest, KeyAndRecordUIDAreTrimmed) {
  TanPrivateIE s(FNone);
  s.SetStackKey("  6f1c-22  ");
  EXPECT_EQ(s.GetStackKey(), "6f1c-22");
  EXPECT_EQ(s.GetDataSet().Find(tag::SelectorLOValue)->VRText(), "LO");
  s.SetStackKey("new");
  EXPECT_EQ(s.GetStackKey(), "new");
  s.SetPrivateRecordUID(" 1.2.3 ");
  EXPECT_EQ(s.GetText(tag::PrivateRecordUID), "1.2.3");
}

TEST_F(StackRecordTest, ImageIndexesAreSetPositionByPosition) {
  TanPrivateIE s(FNone);
  // Each position equals the count at that moment, so each of these calls appends.
  s.SetStackImageIndex(0, 5);
  s.SetStackImageIndex(1, 6);
  s.SetStackImageIndex(2, 7);
  EXPECT_EQ(s.GetStackImageCount(), 3);
  EXPECT_EQ(s.GetStackImageIndex(0), 5);
  EXPECT_EQ(s.GetStackImageIndex(2), 7);
  // A position below the count replaces the value in place; the count stays 3.
  s.SetStackImageIndex(1, 9);
  EXPECT_EQ(s.GetStackImageIndex(1), 9);
  try {
    // With three values, position 3 is the next free one; position 5 would leave a gap and is
    // refused.
    s.SetStackImageIndex(5, 1);
    ADD_FAILURE();
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "out-of-bound");
  }
  EXPECT_THROW(s.SetStackImageIndex(-1, 1), std::out_of_range);
  EXPECT_EQ(s.GetStackImageCount(), 3);
  EXPECT_EQ(s.GetStackImageIndex(3), 65535);
  EXPECT_EQ(s.GetStackImageIndex(-1), 65535);
  // 65535 is also a legal value. Once stored it reads the same as a missing position, so the count
  // has to be used to tell the two apart.
  s.SetStackImageIndex(3, 65535);
  EXPECT_EQ(s.GetStackImageIndex(3), 65535);
  EXPECT_EQ(s.GetDataSet().Find(tag::SelectorUSValue)->VRText(), "US");
}

TEST_F(StackRecordTest, FrameNumbersKeepTheirSign) {
  TanPrivateIE s(FNone);
  // The list is empty, so position 0 is the one that can be written; position 1 already lies
  // beyond the end.
  EXPECT_THROW(s.SetStackFrameNumber(1, 0), std::out_of_range);
  EXPECT_NE(s.GetDataSet().Find(tag::SelectorSLValue), nullptr);  // made, without value
  EXPECT_EQ(s.GetStackFrameNumber(0), -1);
  s.SetStackFrameNumber(0, -3);
  // 70000 does not fit into 16 bits, which shows that frame numbers are kept wider than image
  // indexes.
  s.SetStackFrameNumber(1, 70000);
  EXPECT_EQ(s.GetStackFrameNumber(0), -3);
  EXPECT_EQ(s.GetStackFrameNumber(1), 70000);
  s.SetStackFrameNumber(0, 4);
  EXPECT_EQ(s.GetStackFrameNumber(0), 4);
  EXPECT_EQ(s.GetDataSet().Find(tag::SelectorSLValue)->VRText(), "SL");
}

// A 16-bit value length holds 32767 US values or 16383 SL values; one more is refused with
// a text, and the values already there stay whole.
TEST_F(StackRecordTest, ValuesBeyondTheSixteenBitLengthAreRefused) {
  TanPrivateIE s(FNone);
  // Two bytes a value: 32767 values take 65534 bytes. One more would need 65536, above the 65535
  // that a 16-bit length can express.
  for (int32_t i = 0; i < TanPrivateIE::kMaxImageIndexes; ++i) s.SetStackImageIndex(i, static_cast<uint16_t>(i));
  try {
    s.SetStackImageIndex(TanPrivateIE::kMaxImageIndexes, 1);
    ADD_FAILURE();
  } catch (const std::length_error& e) {
    EXPECT_STREQ(e.what(), "A stack holds at most 32767 image indexes (16-bit value length).");
  }
  EXPECT_EQ(s.GetStackImageCount(), 32767);
  EXPECT_EQ(s.GetStackImageIndex(32766), 32766);
  s.SetStackImageIndex(32766, 1);  // replacing stays possible
  EXPECT_EQ(s.GetStackImageIndex(32766), 1);

  // Four bytes a value: 16383 values take 65532 bytes, and the next one would again reach 65536.
  for (int32_t i = 0; i < TanPrivateIE::kMaxFrameNumbers; ++i) s.SetStackFrameNumber(i, i);
  try {
    s.SetStackFrameNumber(TanPrivateIE::kMaxFrameNumbers, 1);
    ADD_FAILURE();
  } catch (const std::length_error& e) {
    EXPECT_STREQ(e.what(), "A stack holds at most 16383 frame numbers (16-bit value length).");
  }
  EXPECT_EQ(s.GetStackFrameNumber(16382), 16382);
  EXPECT_EQ(s.GetStackFrameNumber(16383), -1);
}

TEST_F(StackRecordTest, PresentationPairs) {
  TanPrivateIE s(FNone);
  // -7 is a value that no call here writes, so finding it later proves that a failed lookup leaves
  // its output arguments alone.
  int32_t series = -7, presentation = -7, k = -7;
  EXPECT_FALSE(s.GetPresentationRef(0, series, presentation));
  EXPECT_FALSE(s.FindPresentationRef(2, 0, &k));
  EXPECT_TRUE(s.ClearPresentationRefs());  // nothing there: nothing changes
  // Five is the count of a new record: neither the failed lookups nor the clearing left an empty
  // element behind.
  EXPECT_EQ(s.GetDataSet().Count(), 5u);

  EXPECT_TRUE(s.AddPresentationRef(2, 0));
  EXPECT_TRUE(s.AddPresentationRef(1, 65535));
  EXPECT_EQ(s.GetPresentationRefCount(), 2);
  EXPECT_TRUE(s.GetPresentationRef(0, series, presentation));
  EXPECT_EQ(series, 2);
  EXPECT_EQ(presentation, 0);
  EXPECT_TRUE(s.GetPresentationRef(1, series, presentation));
  EXPECT_EQ(presentation, 65535);
  series = presentation = -7;
  EXPECT_FALSE(s.GetPresentationRef(2, series, presentation));
  EXPECT_FALSE(s.GetPresentationRef(-1, series, presentation));
  EXPECT_EQ(series, -7);
  EXPECT_TRUE(s.FindPresentationRef(2, 0, &k));
  EXPECT_EQ(k, 0);
  EXPECT_TRUE(s.FindPresentationRef(1, 65535, nullptr));
  // The pair (2, 0) is stored, but the order of the two numbers matters and the swapped pair must
  // not match.
  EXPECT_FALSE(s.FindPresentationRef(0, 2, &k));

  // An odd count counts only the whole pairs.
  s.GetDataSet().Find(tag::DisplaySetScrollingGroup)->AddUShort(3);
  // The element now holds the five values 2, 0, 1, 65535, 3, and five values make two whole pairs.
  EXPECT_EQ(s.GetPresentationRefCount(), 2);

  EXPECT_TRUE(s.ClearPresentationRefs());
  EXPECT_EQ(s.GetPresentationRefCount(), 0);
  // Clearing removes the element itself, together with the unpaired value.
  EXPECT_EQ(s.GetDataSet().Find(tag::DisplaySetScrollingGroup), nullptr);
}

TEST_F(StackRecordTest, IconSequenceIsReplacedOrRemoved) {
  TanPrivateIE s(FNone);
  TanDDEFactory f(TransferSyntaxKind::ExplicitLittle);
  // Each call makes a new sequence with one item. The item is needed because a sequence without
  // items counts as no icon.
  auto icon = [&] {
    iDDE* sq = f->MakeSequence(0x0088, 0x0200, 0);
    iDDE* item = f->MakeItem(0);
    item->GetItem()->Insert(f->MakeDDE(0x0028, 0x0010, 1, 64));
    sq->GetSequence()->Append(item);
    return sq;
  };
  iDDE* first = icon();
  s.SetIconImageSequence(first);
  // Pointers are compared, so the record must hold the very sequence it was given and not a copy.
  EXPECT_EQ(s.GetIconImageSequence(), first);
  iDDE* second = icon();
  s.SetIconImageSequence(second);
  EXPECT_EQ(s.GetIconImageSequence(), second);
  s.SetIconImageSequence(f->MakeSequence(0x0088, 0x0200, 0));  // empty: removes the old one
  EXPECT_EQ(s.GetIconImageSequence(), nullptr);
  s.SetIconImageSequence(icon());
  s.SetIconImageSequence(nullptr);
  EXPECT_EQ(s.GetIconImageSequence(), nullptr);
}

}  // namespace
}  // namespace ORN_dicom
