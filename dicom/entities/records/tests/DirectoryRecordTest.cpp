/*
 * Checks how a directory record creates, finds and rewrites its elements, takes over an existing
 * item, copies sequences from a file and decodes text. Most tests build their input in memory with
 * a TanDDEFactory or a BuiltFile, act through the record and then inspect its data set directly.
 * Comparing whole tag lists checks presence, order and the absence of extra elements at once. The
 * dictionary is loaded before each test, ahead of any element being made.
 */
#include <gtest/gtest.h>

#include "components/tagbook/TagNames.h"
#include "dicom/elements/dataset/TanTags.h"
#include "dicom/entities/records/TanDirectoryRecord.h"
#include "dicom/entities/records/tests/RecordTestSupport.h"

namespace ORN_dicom {
namespace {

using testing::BuiltFile;
using testing::RecordKeysAnd;

class DirectoryRecordTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::LoadDictionary(); }
};

// Lists the tags in the order the set holds them and does not sort, so a comparison fails on a
// misplaced element too.
std::vector<uint32_t> TagsOf(TanDDESet<iDDE>& set) {
  std::vector<uint32_t> tags;
  for (uint32_t i = 0; i < set.Count(); ++i) tags.push_back(set.At(i)->Tag());
  return tags;
}

TEST_F(DirectoryRecordTest, EmptyRecordHoldsTheFourLeadingKeys) {
  TanDirectoryRecord r;
  auto& set = r.GetDataSet();
  // Asserted rather than expected, because the checks below address the elements by position.
  ASSERT_EQ(TagsOf(set), (std::vector<uint32_t>{tag::OffsetOfTheNextDirectoryRecord, tag::RecordInUseFlag,
                                                tag::OffsetOfReferencedLowerLevelDirectoryEntity,
                                                tag::DirectoryRecordType}));
  EXPECT_EQ(set.At(0)->GetULong(), 0u);
  EXPECT_EQ(set.At(0)->VRText(), "UL");
  EXPECT_EQ(set.At(1)->GetUShort(), 0xFFFF);
  EXPECT_EQ(set.At(1)->VRText(), "US");
  EXPECT_EQ(set.At(2)->GetULong(), 0u);
  EXPECT_EQ(set.At(3)->VRText(), "CS");
  // The type element is present but has no value, which is why GetRecordType gives an empty
  // string.
  EXPECT_EQ(set.At(3)->GetLength(), 0u);
  EXPECT_EQ(r.GetRecordType(), "");
  EXPECT_EQ(r.GetParent(), nullptr);
}

// An explicit null item differs from the default constructor: the record gets an item, but none of
// the four leading keys.
TEST_F(DirectoryRecordTest, RecordOverNoItemHoldsAnEmptyItem) {
  TanDirectoryRecord r(nullptr);
  EXPECT_TRUE(r.GetDataSet().IsEmpty());
  EXPECT_EQ(r.GetItem()->Tag(), tag::Item);
}

TEST_F(DirectoryRecordTest, RecordOverAnElementThatIsNotAnItemIsRefused) {
  TanDDEFactory f(TransferSyntaxKind::ExplicitLittle);
  // The element is a patient name, (0010,0010), not an item, so the constructor must throw.
  EXPECT_THROW(TanDirectoryRecord(f->MakeDDE(0x0010, 0x0010, 1, "X")), std::invalid_argument);
}

TEST_F(DirectoryRecordTest, ReferencedKeysAreMadeOnDemandInTagOrder) {
  TanDirectoryRecord r;
  EXPECT_EQ(r.GetReferencedFileID(), "");
  // The setters run out of tag order, (0004,1512) first and (0004,1500) second, so the list below
  // shows that insertion sorts by tag and not by call.
  r.SetReferencedTransferSyntaxUID("1.2.840.10008.1.2.1");
  r.SetReferencedFileID("DIR\\FILE1");
  r.SetReferencedSOPInstanceUID("1.2.3");
  r.SetReferencedSOPClassUID("1.2.840.10008.5.1.4.1.1.2");
  EXPECT_EQ(TagsOf(r.GetDataSet()), RecordKeysAnd());
  EXPECT_EQ(r.GetReferencedFileID(), "DIR\\FILE1");
  // The file ID separates its components with a backslash; the path form uses a slash.
  EXPECT_EQ(r.GetReferencedFilePath(), "DIR/FILE1");
  EXPECT_EQ(r.GetReferencedSOPClassUID(), "1.2.840.10008.5.1.4.1.1.2");
  EXPECT_EQ(r.GetReferencedSOPInstanceUID(), "1.2.3");
  EXPECT_EQ(r.GetReferencedTransferSyntaxUID(), "1.2.840.10008.1.2.1");
  r.SetReferencedFileID("DIR\\FILE2");
  // Four leading keys and four referenced ones make 8; setting the file ID again replaces its
  // value and adds no second element.
  EXPECT_EQ(r.GetDataSet().Count(), 8u);
  EXPECT_EQ(r.GetReferencedFileID(), "DIR\\FILE2");
}

// Items from a foreign DICOMDIR may lack a leading key or hold a lower tag before them: the
// offsets and the type are set on their own tags, never on whatever stands at a position.
TEST_F(DirectoryRecordTest, OffsetsAndTypeAreSetByTag) {
  TanDDEFactory f(TransferSyntaxKind::ExplicitLittle);
  iDDE* item = f->MakeItem(0);
  // Of the four leading keys the item gets only the in-use flag, so both offsets and the type have
  // to be created by the setters.
  item->GetItem()->Insert(f->MakeDDE(0x0004, 0x1410, 1, 0xFFFF));
  item->GetItem()->Insert(f->MakeDDE(0x0004, 0x1500, 1, "A\\B"));
  item->GetItem()->Insert(f->MakeDDE(0x0002, 0x0010, 1, "9.9"));  // a lower tag in front
  TanDirectoryRecord r(item);
  r.SetNextRecordOffset(1234);
  r.SetLowerLevelOffset(5678);
  r.SetRecordType("IMAGE");
  auto& set = r.GetDataSet();
  EXPECT_EQ(set.Find(tag::OffsetOfTheNextDirectoryRecord)->GetULong(), 1234u);
  EXPECT_EQ(set.Find(tag::OffsetOfReferencedLowerLevelDirectoryEntity)->GetULong(), 5678u);
  EXPECT_EQ(r.GetRecordType(), "IMAGE");
  // This element stands at position 0, where a normal record has its next-record offset; its
  // unchanged value shows that the setter did not write by position.
  EXPECT_EQ(set.Find(tag::TransferSyntaxUID)->GetString(), "9.9");
  EXPECT_EQ(set.Find(tag::RecordInUseFlag)->GetUShort(), 0xFFFF);
  EXPECT_EQ(r.GetReferencedFileID(), "A\\B");
  // The three created keys take their places by tag among the three that were there, which makes
  // six.
  EXPECT_EQ(TagsOf(set),
            (std::vector<uint32_t>{tag::TransferSyntaxUID, tag::OffsetOfTheNextDirectoryRecord,
                                   tag::RecordInUseFlag, tag::OffsetOfReferencedLowerLevelDirectoryEntity,
                                   tag::DirectoryRecordType, tag::ReferencedFileID}));

  // In a record that already has its leading keys, the same setters rewrite the values in place:
  // the count stays 4 and the positions do not move.
  TanDirectoryRecord normal;
  normal.SetNextRecordOffset(10);
  normal.SetLowerLevelOffset(20);
  normal.SetRecordType("PATIENT");
  EXPECT_EQ(normal.GetDataSet().Count(), 4u);
  EXPECT_EQ(normal.GetDataSet().At(0)->GetULong(), 10u);
  EXPECT_EQ(normal.GetDataSet().At(2)->GetULong(), 20u);
  EXPECT_EQ(normal.GetDataSet().At(3)->GetString(), "PATIENT");
}

TEST_F(DirectoryRecordTest, RecordOverAnItemIsDetachedFromItsSequence) {
  TanDDEFactory f(TransferSyntaxKind::ExplicitLittle);
  iDDE* sq = f->MakeSequence(0x0004, 0x1220, 0);
  iDDE* item = f->MakeItem(0);
  sq->GetSequence()->Append(item);
  // Taken after the item was appended and before the record takes it over, as the reference for
  // the check below.
  const uint32_t before = sq->Length();
  TanDirectoryRecord r(item);
  // Without the change callback, growth of the item is no longer reported to the sequence.
  EXPECT_EQ(item->FOnChange.Function, nullptr);
  r.SetReferencedFileID("LONGER\\NAME");
  // The item has just gained a file ID, yet the sequence keeps its earlier length.
  EXPECT_EQ(sq->Length(), before);
  // Has to come before the delete, so that the sequence no longer holds the item when it goes; the
  // record is destroyed later, at the end of the test.
  sq->GetSequence()->ReleaseAll();  // the record owns the item
  delete sq;
}

// Adds nothing to the fixture but a suite name of its own for the sequence tests; SetUp is
// inherited.
class CopySequenceTest : public DirectoryRecordTest {};

TEST_F(CopySequenceTest, ItemsAreReducedToTheListedTags) {
  BuiltFile b;
  b.Text(tag::PatientName, "Doe^J").Text(tag::StudyID, "ID");
  b.Add(b.Sequence(tag::ProcedureCodeSequence,
                   {{{tag::CodeValue, "A1"}, {tag::CodeMeaning, "first"}, {tag::PatientID, "dropped"}},
                    {{tag::PatientID, "only other"}},
                    {{tag::CodingSchemeDesignator, "DCM"}}}));
  // A cursor away from the start makes it visible if copying moved it and did not put it back.
  b.File.FDataSet.FCursor = 2;
  TanDirectoryRecord r;
  TanDDEFactory f(TransferSyntaxKind::ExplicitLittle);
  r.CopyCodeSequence(*f, b.File, tag::ProcedureCodeSequence);
  EXPECT_EQ(b.File.FDataSet.FCursor, 2);
  iDDE* sq = r.GetDataSet().Find(tag::ProcedureCodeSequence);
  ASSERT_NE(sq, nullptr);
  TanItems items(*sq->GetSequence());
  // The second source item holds no listed tag but stays as an empty item, so the copies keep the
  // positions of their sources.
  ASSERT_EQ(items.Count(), 3u);
  // Code value and code meaning remain; the patient ID is dropped.
  EXPECT_EQ(items.Item(0)->Count(), 2u);
  EXPECT_EQ(items.Item(0)->Find(tag::CodeValue)->GetString(), "A1");
  EXPECT_EQ(items.Item(0)->Find(tag::PatientID), nullptr);
  EXPECT_TRUE(items.Item(1)->IsEmpty());
  EXPECT_EQ(items.Item(2)->Find(tag::CodingSchemeDesignator)->GetString(), "DCM");
}

TEST_F(CopySequenceTest, OnlyTheSecondItemHoldsAListedTag) {
  BuiltFile b;
  b.Add(b.Sequence(tag::XRay3DAcquisitionSequence,
                   {{{tag::PatientID, "x"}}, {{tag::ContrastBolusAgent, "AGENT"}}, {{tag::PatientID, "y"}}}));
  TanDirectoryRecord r;
  TanDDEFactory f(TransferSyntaxKind::ExplicitLittle);
  // Here the caller names the tags to keep, where CopyCodeSequence brings its own list. One match
  // in the middle is enough to keep the empty items on both sides of it.
  r.CopySequence(*f, b.File, tag::XRay3DAcquisitionSequence, {tag::ContrastBolusAgent});
  TanItems items(*r.GetDataSet().Find(tag::XRay3DAcquisitionSequence)->GetSequence());
  ASSERT_EQ(items.Count(), 3u);
  EXPECT_TRUE(items.Item(0)->IsEmpty());
  EXPECT_EQ(items.Item(1)->Find(tag::ContrastBolusAgent)->GetString(), "AGENT");
  EXPECT_TRUE(items.Item(2)->IsEmpty());
}

TEST_F(CopySequenceTest, AbsentEmptyAndUnmatchedSequences) {
  BuiltFile b;
  b.Add(b.Sequence(tag::ProcedureCodeSequence, {}));
  b.Add(
      b.Sequence(tag::PerformedProcedureCodeSequence, {{{tag::PatientID, "x"}}, {{tag::PatientName, "y"}}}));
  TanDirectoryRecord r;
  TanDDEFactory f(TransferSyntaxKind::ExplicitLittle);
  r.CopyCodeSequence(*f, b.File, tag::PerformedProtocolCodeSequence);  // absent
  // A sequence the file lacks adds nothing: only the four leading keys are there.
  EXPECT_EQ(r.GetDataSet().Count(), 4u);
  r.CopyCodeSequence(*f, b.File, tag::ProcedureCodeSequence);  // no items: an empty sequence
  ASSERT_NE(r.GetDataSet().Find(tag::ProcedureCodeSequence), nullptr);
  EXPECT_TRUE(TanItems(*r.GetDataSet().Find(tag::ProcedureCodeSequence)->GetSequence()).IsEmpty());
  r.CopyCodeSequence(*f, b.File,
                     tag::PerformedProcedureCodeSequence);  // no item holds a listed tag: no item at all
  ASSERT_NE(r.GetDataSet().Find(tag::PerformedProcedureCodeSequence), nullptr);
  // Two source items without a single listed tag give a sequence with no items, unlike the tests
  // above, where one match kept the empty items as well.
  EXPECT_TRUE(TanItems(*r.GetDataSet().Find(tag::PerformedProcedureCodeSequence)->GetSequence()).IsEmpty());
}

TEST_F(DirectoryRecordTest, WideTextCases) {
  struct Case {
    const char* value;
    const wchar_t* expected;
  } cases[] = {
      {"AB  ", L"AB"},
      {"7", L"7"},     // one character is a value, not nothing
      {"7 ", L"7"},
      {" ", L""},
      {"", L""},
      {"Doe^John", L"Doe^John"},
  };
  for (const Case& c : cases) {
    // A new record for each case, so no value from an earlier case can be found.
    TanDirectoryRecord r;
    TanDDEFactory f(TransferSyntaxKind::ExplicitLittle);
    r.GetDataSet().Insert(f->MakeDDE(0x0010, 0x0020, 1, c.value));
    EXPECT_EQ(r.GetWideText("ISO_IR 6", tag::PatientID), c.expected) << "value '" << c.value << "'";
  }
  TanDirectoryRecord r;
  // An absent element reads as an empty string, just as a blank value does.
  EXPECT_EQ(r.GetWideText("ISO_IR 6", tag::PatientID), L"");
  TanDDEFactory f(TransferSyntaxKind::ExplicitLittle);
  // ISO_IR 100 is Latin-1, whose bytes equal their code points: C4 becomes U+00C4 and FC becomes
  // U+00FC. Each hex escape ends at the following "r", which is not a hex digit.
  r.GetDataSet().Insert(f->MakeDDE(0x0010, 0x0010, 1, "\xC4rger^J\xFCrgen"));
  EXPECT_EQ(r.GetWideText("ISO_IR 100", tag::PatientName), L"\u00C4rger^J\u00FCrgen");
}

}  // namespace
}  // namespace ORN_dicom
