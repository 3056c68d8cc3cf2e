/*
 * Checks the records for hanging protocols, HL7 documents, results, visits and study components.
 * Records built from a file are compared by their complete tag list, since values missing from the
 * file still appear as empty or default elements; records built over an item keep just what the
 * item holds. Other tests look at child records: which sets count towards the subtree length, and
 * in which order children are visited and destroyed. The destruction test relies on a vector
 * shared by two derived record types.
 */
#include <gtest/gtest.h>

#include "components/tagbook/TagNames.h"
#include "dicom/elements/dataset/TanTags.h"
#include "dicom/entities/records/StudyLevelRecords.h"
#include "dicom/entities/records/tests/RecordTestSupport.h"

namespace ORN_dicom {
namespace {

using testing::BuiltFile;
using testing::RecordKeysAnd;

// Gives the tags in the order of the set, so comparing the result with a list finds missing and
// extra elements as well as a wrong order.
std::vector<uint32_t> TagsOf(const TanDDESet<iDDE>& set) {
  std::vector<uint32_t> tags;
  for (uint32_t i = 0; i < set.Count(); ++i) tags.push_back(set.At(i)->Tag());
  return tags;
}

class StudyLevelRecordTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::LoadDictionary(); }
};

TEST_F(StudyLevelRecordTest, HangingProtocolWithOnlyItsName) {
  BuiltFile b;
  b.StandardMeta("1.2.840.10008.5.1.4.38.1", "5.6.7")
      .Text(tag::HangingProtocolName, "CHEST PA")
      .Empty(tag::SpecificCharacterSet);
  TanHangingProtocolIE r(b.File);
  EXPECT_EQ(r.GetRecordType(), "HANGING PROTOCOL");
  EXPECT_EQ(
      TagsOf(r.GetDataSet()),
      (RecordKeysAnd({tag::InstanceCreationDate, tag::InstanceCreationTime, tag::ContentDate,
                      tag::ContentTime, tag::HangingProtocolName, tag::HangingProtocolDescription,
                      tag::HangingProtocolLevel, tag::HangingProtocolCreator,
                      tag::HangingProtocolCreationDateTime, tag::HangingProtocolDefinitionSequence,
                      tag::HangingProtocolUserIdentificationCodeSequence, tag::NumberOfPriorsReferenced})));
  EXPECT_EQ(r.GetText(tag::HangingProtocolName), "CHEST PA");
  // The file has none of these texts, yet the elements must exist with length 0.
  for (uint32_t tag : {tag::HangingProtocolDescription, tag::HangingProtocolLevel,
                       tag::HangingProtocolCreator, tag::HangingProtocolCreationDateTime})
    EXPECT_EQ(r.GetDataSet().Find(tag)->GetLength(), 0u);
  for (uint32_t tag :
       {tag::HangingProtocolDefinitionSequence, tag::HangingProtocolUserIdentificationCodeSequence}) {
    EXPECT_EQ(r.GetDataSet().Find(tag)->VRText(), "SQ");
    // The sequences are likewise present but hold no items.
    EXPECT_TRUE(TanItems(*r.GetDataSet().Find(tag)->GetSequence()).IsEmpty());
  }
  EXPECT_EQ(r.GetDataSet().Find(tag::NumberOfPriorsReferenced)->VRText(), "US");
  // The number of priors is the exception among the missing values: it gets the default 1 and not
  // an empty element.
  EXPECT_EQ(r.GetDataSet().Find(tag::NumberOfPriorsReferenced)->GetUShort(), 1);
  // The file was given no instance number, which reads as -1.
  EXPECT_EQ(r.GetInstanceNumber(), -1);
  EXPECT_EQ(r.GetReferencedSOPInstanceUID(), "5.6.7");
}

TEST_F(StudyLevelRecordTest, HangingProtocolChildrenAreInItsSecondSet) {
  TanHangingProtocolIE r(nullptr);
  TanDicomFileObject none;
  // This child has no children of its own, so its item size is all it adds to the parent's
  // subtree.
  TanPrivateIE* child = r.FHangingProtocolPrivateRecords.AppendNew(none);
  r.FPrivateRecords.AppendNew(none);  // the instance record's own set is not written
  // Two children exist but one is counted. If the inherited set were included, the length would be
  // larger by the size of another item.
  EXPECT_EQ(r.GetSubtreeLength(), r.GetItem()->Size() + child->GetItem()->Size());
}

TEST_F(StudyLevelRecordTest, HL7Documents) {
  BuiltFile b;
  b.StandardMeta("1.2.840.10008.5.1.4.1.1.104.2", "1.1")
      .Text(tag::HL7InstanceIdentifier, "ID^^^X")
      .Text(tag::SpecificCharacterSet, "ISO_IR 100");
  TanHL7StrucDocIE first(b.File);
  EXPECT_EQ(first.GetRecordType(), "HL7 STRUC DOC");
  // The character set has a value in this file and takes its place by tag, between the record keys
  // and the HL7 elements.
  EXPECT_EQ(TagsOf(first.GetDataSet()),
            (std::vector<uint32_t>{
                tag::OffsetOfTheNextDirectoryRecord, tag::RecordInUseFlag,
                tag::OffsetOfReferencedLowerLevelDirectoryEntity, tag::DirectoryRecordType,
                tag::ReferencedFileID, tag::ReferencedSOPClassUIDInFile, tag::ReferencedSOPInstanceUIDInFile,
                tag::ReferencedTransferSyntaxUIDInFile, tag::SpecificCharacterSet, tag::HL7InstanceIdentifier,
                tag::HL7DocumentEffectiveTime, tag::HL7DocumentTypeCodeSequence, tag::DocumentTitle}));
  EXPECT_TRUE(TanItems(*first.GetDataSet().Find(tag::HL7DocumentTypeCodeSequence)->GetSequence()).IsEmpty());
  // The same file object is changed after the first record was built from it. The checks below
  // show that the first record keeps its own UID and file ID and does not look back at the file.
  b.Meta(tag::MediaStorageSOPInstanceUID, "1.2");
  b.File.FFileName = "DIR1/HL7B";
  TanHL7StrucDocIE second(b.File);
  EXPECT_EQ(first.GetReferencedSOPInstanceUID(), "1.1");
  EXPECT_EQ(second.GetReferencedSOPInstanceUID(), "1.2");
  EXPECT_EQ(first.GetReferencedFileID(), "DIR1\\IMG1");
  // The path separator is converted: the slash in the file name becomes the backslash that
  // separates the components of a DICOM file ID.
  EXPECT_EQ(second.GetReferencedFileID(), "DIR1\\HL7B");

  BuiltFile noInstance;
  // Just the class UID is set. Without an instance UID the record could not name its file, so
  // construction must fail.
  noInstance.Meta(tag::MediaStorageSOPClassUID, "1.2.840.10008.5.1.4.1.1.104.2");
  try {
    TanHL7StrucDocIE r(noInstance.File);
    ADD_FAILURE();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Cannot find SOP Instance UID (0002,0003).");
  }
}

// Shared by the two watched types below, so the order of its entries is the order in which the
// records were destroyed.
std::vector<std::string> destroyed;

// Records that note their destruction; they add no member, so they fit their class's heap.
struct WatchedInterpretation : TanInterpretationIE {
  using TanInterpretationIE::TanInterpretationIE;
  ~WatchedInterpretation() override { destroyed.push_back("INTERPRETATION"); }
};
struct WatchedPrivate : TanPrivateIE {
  using TanPrivateIE::TanPrivateIE;
  ~WatchedPrivate() override { destroyed.push_back("PRIVATE"); }
};

TEST_F(StudyLevelRecordTest, ResultsDeleteInterpretationsBeforePrivateRecords) {
  // On the heap, so that the test decides when the destruction happens.
  auto* results = new TanResultIE(nullptr);
  // The private record is appended first on purpose. The opposite order expected below must
  // therefore come from the results record and not from the order of appending.
  results->FPrivateRecords.Append(ntl::auto_ptr<TanPrivateIE>(new WatchedPrivate(nullptr)));
  results->FInterpretations.Append(ntl::auto_ptr<TanInterpretationIE>(new WatchedInterpretation(nullptr)));
  std::vector<TanDirectoryRecord*> visited;
  results->ForEachChild([&](TanDirectoryRecord& r) { visited.push_back(&r); });
  EXPECT_EQ(visited, (std::vector<TanDirectoryRecord*>{results->FInterpretations.At(0),
                                                       results->FPrivateRecords.At(0)}));
  // Drops entries left by earlier destructions, so that the comparison sees this deletion alone.
  destroyed.clear();
  delete results;
  EXPECT_EQ(destroyed, (std::vector<std::string>{"INTERPRETATION", "PRIVATE"}));
}

TEST_F(StudyLevelRecordTest, StudyLevelRecordsHoldTheirItem) {
  TanDDEFactory f(TransferSyntaxKind::ExplicitLittle);
  iDDE* item = f->MakeItem(0);
  item->GetItem()->Insert(f->MakeDDE(0x0004, 0x1430, 1, "VISIT"));
  item->GetItem()->Insert(f->MakeDDE(0x0038, 0x0010, 1, "ADM1"));
  TanIESet<TanVisitIE> visits;
  TanVisitIE* v = visits.AppendFromItem(item);
  // The two elements of the item are all there is: a record over a filled item adds no keys of its
  // own.
  EXPECT_EQ(TagsOf(v->GetDataSet()), (std::vector<uint32_t>{tag::DirectoryRecordType, tag::AdmissionID}));
  TanStudyComponentIE component(nullptr);
  // Without an item this type starts with an empty set; it does not fill in a record type.
  EXPECT_TRUE(component.GetDataSet().IsEmpty());
}

}  // namespace
}  // namespace ORN_dicom
