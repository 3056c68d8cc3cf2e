/*
 * Builds small files in memory, makes a TanImageIE from each and checks what is left of the file's
 * nested sequences in the record. GroupItem and Groups nest the functional-groups input, and
 * ItemsOf opens a sequence of the finished record. A test adds its elements to b before it
 * constructs the record, because the constructor does the copying and reducing. Values reading
 * "dropped" mark elements that must not reach the record.
 */
#include <gtest/gtest.h>

#include "components/tagbook/TagNames.h"
#include "dicom/elements/dataset/TanTags.h"
#include "dicom/entities/records/InstanceRecords.h"
#include "dicom/entities/records/tests/RecordTestSupport.h"

namespace ORN_dicom {
namespace {

using testing::BuiltFile;

class ImageFrameTypeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::LoadDictionary();
    b.StandardMeta().PixelData();
  }

  // A functional-groups item holding a frame-type sequence (or nothing when tag is 0).
  iDDE* GroupItem(uint32_t frameTypeTag, const char* frameType) {
    iDDE* item = b.Factory().MakeItem(0);
    // Tag 0 still gives an item with one element in it, so an empty item in the record shows that
    // the content was filtered out, not that the input was empty.
    if (frameTypeTag != 0)
      item->GetItem()->Insert(b.Sequence(frameTypeTag, {{{tag::FrameType, frameType},
                                                         {tag::AcquisitionContrast, "MIXED"},
                                                         {tag::PixelPresentation, "dropped"}}}));
    else
      item->GetItem()->Insert(b.Factory().MakeDDE(0x0020, 0x9111, 0));  // something else
    return item;
  }
  iDDE* Groups(uint32_t tag, std::initializer_list<iDDE*> items) {
    iDDE* sq = b.Factory().MakeSequence(testing::G(tag), testing::E(tag), 0);
    for (iDDE* i : items) sq->GetSequence()->Append(i);
    return sq;
  }
  // The sequence must be in the record, since the result of Find is dereferenced at once. Tests
  // that expect absence call Find themselves and compare with nullptr.
  static TanItems ItemsOf(TanImageIE& r, uint32_t tag) { return TanItems(*r.GetDataSet().Find(tag)->GetSequence()); }

  BuiltFile b;
};

TEST_F(ImageFrameTypeTest, SharedMRFrameTypeAndAnEmptyPerFrameItemFromTheCTStep) {
  b.Add(Groups(tag::SharedFunctionalGroupsSequence,
               {GroupItem(tag::MRImageFrameTypeSequence, "ORIGINAL\\PRIMARY")}));
  // Neither frame has a CT frame type. The first one adds an empty item and ends the walk, so two
  // frames in the file become one item in the record.
  b.Add(Groups(tag::PerFrameFunctionalGroupsSequence, {GroupItem(0, ""), GroupItem(0, "")}));
  TanImageIE r(b.File);
  TanItems shared = ItemsOf(r, tag::SharedFunctionalGroupsSequence);
  ASSERT_EQ(shared.Count(), 1u);
  iDDE* frameType = shared.Item(0)->Find(tag::MRImageFrameTypeSequence);
  ASSERT_NE(frameType, nullptr);
  TanDDEItemValue* reduced = TanItems(*frameType->GetSequence()).Item(0);
  // Three elements went in and two remain: the pixel presentation is left out.
  EXPECT_EQ(reduced->Count(), 2u);
  EXPECT_EQ(reduced->Find(tag::FrameType)->GetString(), "ORIGINAL\\PRIMARY");
  EXPECT_EQ(reduced->Find(tag::AcquisitionContrast)->GetString(), "MIXED");
  TanItems perFrame = ItemsOf(r, tag::PerFrameFunctionalGroupsSequence);
  ASSERT_EQ(perFrame.Count(), 1u);
  EXPECT_TRUE(perFrame.Item(0)->IsEmpty());
}

TEST_F(ImageFrameTypeTest, PerFrameCTFrameTypesUpToTheFirstFrameWithout) {
  // Of the four frames, A and B are copied, the third adds an empty item and stops the copying,
  // and D is not reached. That makes three items.
  b.Add(Groups(tag::PerFrameFunctionalGroupsSequence,
               {GroupItem(tag::CTImageFrameTypeSequence, "A"), GroupItem(tag::CTImageFrameTypeSequence, "B"),
                GroupItem(0, ""), GroupItem(tag::CTImageFrameTypeSequence, "D")}));
  TanImageIE r(b.File);
  EXPECT_EQ(r.GetDataSet().Find(tag::SharedFunctionalGroupsSequence), nullptr);
  TanItems perFrame = ItemsOf(r, tag::PerFrameFunctionalGroupsSequence);
  ASSERT_EQ(perFrame.Count(), 3u);
  auto frameType = [&](uint32_t i) {
    iDDE* s = perFrame.Item(i)->Find(tag::CTImageFrameTypeSequence);
    // A missing sequence becomes a text that can be compared, so the third frame needs no null
    // handling. Both returns must have the same type for the lambda's return type to be deduced.
    if (s == nullptr) return std::string("(none)");
    TanDDEItemValue* item = TanItems(*s->GetSequence()).Item(0);
    EXPECT_EQ(item->Find(tag::AcquisitionContrast), nullptr);  // the CT step keeps only the frame type
    return item->Find(tag::FrameType)->GetString();
  };
  EXPECT_EQ(frameType(0), "A");
  EXPECT_EQ(frameType(1), "B");
  EXPECT_EQ(frameType(2), "(none)");
}

TEST_F(ImageFrameTypeTest, WithoutFunctionalGroupsNeitherSequence) {
  TanImageIE r(b.File);
  EXPECT_EQ(r.GetDataSet().Find(tag::SharedFunctionalGroupsSequence), nullptr);
  EXPECT_EQ(r.GetDataSet().Find(tag::PerFrameFunctionalGroupsSequence), nullptr);
}

TEST_F(ImageFrameTypeTest, ContrastSequencesAreReduced) {
  b.Add(b.Sequence(
      tag::ContrastBolusAgentSequence,
      {{{tag::CodeValue, "C-B0322"}, {tag::CodeMeaning, "Iohexol"}, {tag::ContrastBolusVolume, "dropped"}}}));
  b.Add(b.Sequence(tag::XRay3DAcquisitionSequence,
                   {{{tag::ContrastBolusAgent, "AGENT"}, {tag::ContrastBolusVolume, "dropped"}}}));
  // The cursor is set to 1 before the record is built, and both sequences must still be found and
  // reduced from that position.
  b.File.FDataSet.FCursor = 1;
  TanImageIE r(b.File);
  TanDDEItemValue* code = ItemsOf(r, tag::ContrastBolusAgentSequence).Item(0);
  EXPECT_EQ(code->Count(), 2u);
  EXPECT_EQ(code->Find(tag::CodeMeaning)->GetString(), "Iohexol");
  TanDDEItemValue* agent = ItemsOf(r, tag::XRay3DAcquisitionSequence).Item(0);
  // Here the agent alone survives, while the code sequence above keeps two elements: each sequence
  // has its own list of kept tags.
  EXPECT_EQ(agent->Count(), 1u);
  EXPECT_EQ(agent->Find(tag::ContrastBolusAgent)->GetString(), "AGENT");
}

}  // namespace
}  // namespace ORN_dicom
