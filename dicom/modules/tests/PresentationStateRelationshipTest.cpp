/*
 * Checks how the series and image references of a presentation state are read, written back and
 * copied. Series builds the nested sequences, the module turns each series item into an element
 * with its own FReferences, and the tests probe those with Contains. A reference with frame 0
 * stands for the whole image, so a probe for a numbered frame matches it. One unusable item makes
 * the whole reading fail.
 */
#include "components/tagbook/TagNames.h"
#include "dicom/io/file/TanDicomFileObject.h"
#include "dicom/modules/PresentationStateRelationshipModule.h"
#include "dicom/modules/tests/ModulesTestSupport.h"

namespace ndl_test {
namespace {

using ORN_dicom::iDDE;
using ndl_impl::TanImageSOPInstanceReferenceMacro;

class Relationship : public ModulesTest {
 protected:
  // One (0008,1115) item with a series UID (null: none) and one referenced image whose
  // frame text is null for no (0008,1160); instance null leaves out (0008,1155).
  void Series(ndl::DataSet& set, const char* uid, const char* instance, const char* frames, bool withImages = true) {
    iDDE* sq = set.Find(tag::ReferencedSeriesSequence);
    if (sq == nullptr) {
      sq = F()->MakeSequence(0x0008, 0x1115, 0);
      set.Insert(sq);
    }
    iDDE* item = F()->MakeItem(0);
    if (uid) item->GetItem()->Insert(F()->MakeDDE(0x0020, 0x000E, 1, uid));
    if (withImages) {
      iDDE* images = F()->MakeSequence(0x0008, 0x1140, 0);
      iDDE* image = F()->MakeItem(0);
      // The UID ends in a padding blank while the probes in the tests have none. Reference UIDs
      // are compared exactly, so Contains succeeds only because reading cuts the blank.
      image->GetItem()->Insert(F()->MakeDDE(0x0008, 0x1150, 1, "1.2.840.10008.5.1.4.1.1.2 "));
      if (instance) image->GetItem()->Insert(F()->MakeDDE(0x0008, 0x1155, 1, instance));
      if (frames) image->GetItem()->Insert(F()->MakeDDE(0x0008, 0x1160, 1, frames));
      images->GetSequence()->Append(image);
      item->GetItem()->Insert(images);
    }
    sq->GetSequence()->Append(item);
  }
  ORN_dicom::TanDicomFileObject FFile;
};

TEST_F(Relationship, ReadsSeriesAndFrames) {
  ORN_dicom::TanIOD data;
  // A series without an image sequence is valid: it is kept as an element with no references.
  Series(data, "1.1", nullptr, nullptr, false);
  Series(data, "1.2", "9.9", nullptr);
  Series(data, "1.3", "9.9", "1\\3");
  ndl::TanPresentationStateRelationshipModule set;
  ASSERT_TRUE(set.InitializeFromDataSet(FFile, data)) << set.GetErrorText();
  ASSERT_EQ(set.GetCount(), 3);
  EXPECT_TRUE(set.At(0)->FReferences->IsEmpty());
  const TanImageSOPInstanceReferenceMacro frame7(0, "1.2.840.10008.5.1.4.1.1.2", "9.9", 7), frame2(0, "1.2.840.10008.5.1.4.1.1.2", "9.9", 2),
      frame3(0, "1.2.840.10008.5.1.4.1.1.2", "9.9", 3);
  // No frame text was given, so the stored reference covers the whole image and frame 7 matches
  // it.
  EXPECT_TRUE(set.At(1)->FReferences->Contains(&frame7));
  // The text 1\3 becomes two references, one for frame 1 and one for frame 3, so frame 2 must not
  // match.
  EXPECT_EQ(set.At(2)->FReferences->GetCount(), 2u);
  EXPECT_FALSE(set.At(2)->FReferences->Contains(&frame2));
  EXPECT_TRUE(set.At(2)->FReferences->Contains(&frame3));

  ORN_dicom::TanIOD out;
  ASSERT_TRUE(set.Write(out, F()));
  ndl::TanPresentationStateRelationshipModule back;
  ASSERT_TRUE(back.InitializeFromDataSet(FFile, out));
  ASSERT_EQ(back.GetCount(), 3);
  EXPECT_STREQ(back.At(2)->GetSeriesInstanceUID(), "1.3");
  EXPECT_EQ(back.At(2)->FReferences->GetCount(), 2u);
  // The series without images survives the round trip and keeps its place at index 0.
  EXPECT_TRUE(back.At(0)->FReferences->IsEmpty());
}

// A frame number of blanks only is cut to nothing and names no frame.
TEST_F(Relationship, BlankFrameNumbersAreSkipped) {
  ORN_dicom::TanIOD data;
  // Three pieces, of which the middle one is blank, so two references remain.
  Series(data, "1.4", "9.9", "2\\  \\5");
  ndl::TanPresentationStateRelationshipModule set;
  ASSERT_TRUE(set.InitializeFromDataSet(FFile, data)) << set.GetErrorText();
  ASSERT_EQ(set.GetCount(), 1);
  EXPECT_EQ(set.At(0)->FReferences->GetCount(), 2u);
  const TanImageSOPInstanceReferenceMacro frame2(0, "1.2.840.10008.5.1.4.1.1.2", "9.9", 2),
      frame5(0, "1.2.840.10008.5.1.4.1.1.2", "9.9", 5);
  EXPECT_TRUE(set.At(0)->FReferences->Contains(&frame2));
  EXPECT_TRUE(set.At(0)->FReferences->Contains(&frame5));
}

TEST_F(Relationship, BadItemsAndElementRules) {
  ORN_dicom::TanIOD bad;
  Series(bad, "1.1", "9.9", nullptr);
  // The first series is good, but the second has an image without an instance UID, and that fails
  // the call as a whole.
  Series(bad, "1.2", nullptr, nullptr);
  ndl::TanPresentationStateRelationshipModule set;
  EXPECT_FALSE(set.InitializeFromDataSet(FFile, bad));
  ORN_dicom::TanIOD noUID;
  Series(noUID, nullptr, "9.9", nullptr);
  EXPECT_FALSE(set.InitializeFromDataSet(FFile, noUID));

  ndl_impl::TanPresentationStateRelationship<> e;
  EXPECT_EQ(e.GetSeriesInstanceUID(), nullptr);
  ASSERT_TRUE(e.Initialize("1.5"));
  e.FReferences->InsertNew(-1).SetReference("1", "2", 0);
  // A refused Initialize leaves the references alone; an accepted one starts a new series and
  // drops them.
  EXPECT_FALSE(e.Initialize(""));
  EXPECT_EQ(e.FReferences->GetCount(), 1u);
  ASSERT_TRUE(e.Initialize("1.6"));
  EXPECT_EQ(e.FReferences->GetCount(), 0u);
  ndl_impl::TanPresentationStateRelationship<> empty;
  // Assign refuses an empty source and keeps the old UID, whereas operator= copies the emptiness.
  EXPECT_FALSE(e.Assign(empty));
  EXPECT_STREQ(e.GetSeriesInstanceUID(), "1.6");
  e = empty;
  EXPECT_TRUE(e.IsEmpty());
}

}  // namespace
}  // namespace ndl_test
