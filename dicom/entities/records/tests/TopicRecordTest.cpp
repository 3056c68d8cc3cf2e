/*
 * Checks how a topic record starts out and how it deals with the records below it. Over a missing
 * or empty item it makes its record type and four empty texts, whereas an item with content is
 * kept as read. Children of several types can hang directly below a topic, and they count for its
 * emptiness, its walk and its length.
 */
#include <gtest/gtest.h>

#include "components/tagbook/TagNames.h"
#include "dicom/entities/records/TanTopicIE.h"
#include "dicom/entities/records/tests/RecordTestSupport.h"

namespace ORN_dicom {
namespace {

class TopicRecordTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::LoadDictionary(); }
};

TEST_F(TopicRecordTest, TopicOverNoItemOrAnEmptyOne) {
  TanDDEFactory f(TransferSyntaxKind::ExplicitLittle);
  TanTopicIE none(nullptr);
  TanTopicIE empty(f->MakeItem(0));
  for (TanTopicIE* t : {&none, &empty}) {
    auto& set = t->GetDataSet();
    ASSERT_EQ(set.Count(), 5u);
    EXPECT_EQ(set.At(0)->Tag(), tag::DirectoryRecordType);
    EXPECT_EQ(t->GetRecordType(), "TOPIC");
    const uint32_t tags[] = {tag::TopicTitle, tag::TopicSubject, tag::TopicAuthor, tag::TopicKeywords};
    for (uint32_t i = 0; i < 4; ++i) {
      // Position 0 holds the record type, so the four texts start at 1.
      EXPECT_EQ(set.At(i + 1)->Tag(), tags[i]);
      EXPECT_EQ(set.At(i + 1)->GetLength(), 0u);
    }
  }
}

TEST_F(TopicRecordTest, ReadItemIsKeptUnchanged) {
  TanDDEFactory f(TransferSyntaxKind::ExplicitLittle);
  iDDE* item = f->MakeItem(0);
  item->GetItem()->Insert(f->MakeDDE(0x0004, 0x1430, 1, "TOPIC"));
  item->GetItem()->Insert(f->MakeDDE(0x0088, 0x0904, 1, "Teaching"));
  TanTopicIE t(item);
  // Two elements went in and two remain: the missing topic texts are not added to an item that has
  // content.
  EXPECT_EQ(t.GetDataSet().Count(), 2u);
  EXPECT_EQ(t.GetText(tag::TopicTitle), "Teaching");
}

TEST_F(TopicRecordTest, EmptinessCountsEverySet) {
  TanTopicIE t;
  EXPECT_TRUE(t.IsEmpty());
  TanDicomFileObject none;
  t.FPrivateRecords.AppendNew(none);
  EXPECT_FALSE(t.IsEmpty());
  // A fresh topic is needed, because the first one is no longer empty and would hide a set that is
  // not counted.
  TanTopicIE u;
  u.FKeyObjectDocs.AppendFromItem(nullptr);
  EXPECT_FALSE(u.IsEmpty());
}

TEST_F(TopicRecordTest, SeriesBelowATopicReachNoStudy) {
  TanTopicIE t;
  TanSeriesIE* s = t.FSeries.AppendFromItem(nullptr);
  EXPECT_EQ(s->GetStudy(), nullptr);
  EXPECT_EQ(s->FStackBuilder.GetStudy(), nullptr);
  TanStudyIE* study = t.FStudies.AppendFromItem(nullptr);
  TanSeriesIE* inStudy = study->FSeries.AppendFromItem(nullptr);
  EXPECT_EQ(inStudy->GetStudy(), study);
  std::vector<TanDirectoryRecord*> order;
  TanImageIE* image = t.FImages.AppendFromItem(nullptr);
  t.ForEachChild([&](TanDirectoryRecord& r) { order.push_back(&r); });
  // The series was appended before the study, yet the study comes first: the walk goes set by set.
  // The series inside the study is not visited, since the walk covers direct children.
  EXPECT_EQ(order, (std::vector<TanDirectoryRecord*>{study, s, image}));
  // The study adds its whole subtree with the inner series; the series and the image have no
  // children, so their item sizes are enough.
  EXPECT_EQ(t.GetSubtreeLength(), t.GetItem()->Size() + study->GetSubtreeLength() + s->GetItem()->Size() +
                                      image->GetItem()->Size());
}

}  // namespace
}  // namespace ORN_dicom
