/*
 * Checks that a directory record behaves the same whether it holds element objects or has been
 * packed into its encoded bytes. Pack switches to the bytes, reading text keeps them, and asking
 * for the data set or changing an element switches back to objects. Encoded is the common
 * yardstick: the bytes written must be equal before packing, while packed and after unpacking. The
 * last tests cover items that Pack refuses and items lent to a sequence, where the record stays
 * the owner.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "components/tagbook/TagNames.h"
#include "dicom/elements/dataset/TanDDEItemValue.h"
#include "dicom/entities/records/TanDirectoryRecord.h"
#include "dicom/entities/records/tests/RecordTestSupport.h"

namespace ORN_dicom {
namespace {

using testing::E;
using testing::G;

class PackedRecordTest : public ::testing::Test {
 protected:
  // Mixes the shapes a packed reader must handle: plain text, several values in one element, an
  // element without value, a binary number, and a text of 300 characters whose length does not fit
  // in one byte.
  void SetUp() override {
    testing::LoadDictionary();
    record_.SetRecordType("IMAGE");
    record_.SetReferencedFileID("DIR1\\IMG1");
    record_.SetReferencedSOPInstanceUID("1.2.3.45");  // odd: padded with NUL
    record_.SetText(tag::PatientName, "Doe^John");
    record_.SetText(tag::ImagePositionPatient, "0.0\\-1.5\\2.25");
    record_.SetText(tag::InstanceNumber, "7");
    record_.InsertElement(factory_->MakeDDE(0x0008, 0x0012, 0));      // empty DA
    record_.InsertElement(factory_->MakeDDE(0x0028, 0x0010, 1, 512));  // US
    record_.InsertElement(factory_->MakeDDE(0x0018, 0x1030, 1, std::string(300, 'x').c_str()));  // LO, long
  }

  // Works in both states, because GetEncodedItem gives an item that can be written whether or not
  // the record is packed.
  static std::string Encoded(const TanDirectoryRecord& record) {
    std::ostringstream out;
    record.GetEncodedItem()->WriteTo(out);
    return out.str();
  }

  TanDDEFactory factory_{TransferSyntaxKind::ExplicitLittle};
  TanDirectoryRecord record_;
};

// The list includes two tags the record lacks: Radionuclide lies between tags that are present,
// and Columns comes after the last one. A lookup in the packed bytes must report both as absent.
const uint32_t kTags[] = {tag::OffsetOfTheNextDirectoryRecord,
                          tag::RecordInUseFlag,
                          tag::OffsetOfReferencedLowerLevelDirectoryEntity,
                          tag::DirectoryRecordType,
                          tag::ReferencedFileID,
                          tag::ReferencedSOPInstanceUIDInFile,
                          tag::InstanceCreationDate,
                          tag::PatientName,
                          tag::Radionuclide,
                          tag::ProtocolName,
                          tag::InstanceNumber,
                          tag::ImagePositionPatient,
                          tag::Rows,
                          tag::Columns};

TEST_F(PackedRecordTest, PackedRecordEncodesAndReadsAsItsElementObjects) {
  // Everything is read before packing, so the later checks compare the packed form with the object
  // form of the same record and not with fixed values.
  const std::string before = Encoded(record_);
  const uint32_t subtree = record_.GetSubtreeLength();
  std::vector<std::string> texts;
  std::vector<bool> present;
  for (uint32_t tag : kTags) {
    texts.push_back(record_.GetText(tag));
    present.push_back(record_.HasElement(tag));
  }
  const std::wstring name = record_.GetWideText("ISO_IR 100", tag::PatientName);

  ASSERT_TRUE(record_.Pack());
  EXPECT_TRUE(record_.IsPacked());
  EXPECT_TRUE(record_.Pack());  // packing again changes nothing
  EXPECT_EQ(Encoded(record_), before);
  EXPECT_EQ(record_.GetEncodedItem()->Size(), before.size());
  EXPECT_EQ(record_.GetSubtreeLength(), subtree);
  for (size_t i = 0; i < std::size(kTags); ++i) {
    EXPECT_EQ(record_.GetText(kTags[i]), texts[i]) << std::hex << kTags[i];
    EXPECT_EQ(record_.HasElement(kTags[i]), present[i]) << std::hex << kTags[i];
  }
  EXPECT_EQ(record_.GetText(tag::ReferencedSOPInstanceUIDInFile), "1.2.3.45");
  // Rows is stored as a binary number, so reading it from the packed bytes includes turning it
  // into text.
  EXPECT_EQ(record_.GetText(tag::Rows), "512");
  EXPECT_EQ(record_.GetWideText("ISO_IR 100", tag::PatientName), name);
  EXPECT_EQ(record_.GetWideText("ISO_IR 100", tag::PatientID), L"");
  EXPECT_TRUE(record_.IsPacked()) << "reading keeps the record packed";

  // The data set asked for: element objects again, the same ones.
  TanDDESet<iDDE>& set = record_.GetDataSet();
  EXPECT_FALSE(record_.IsPacked());
  // SetUp adds nine elements, and a default-constructed record starts with three, which makes
  // twelve.
  EXPECT_EQ(set.Count(), 12u);
  EXPECT_EQ(set.Find(tag::Rows)->GetUShort(), 512);
  EXPECT_EQ(set.Find(tag::ProtocolName)->GetLength(), 300u);
  EXPECT_EQ(Encoded(record_), before);
  EXPECT_EQ(record_.GetItem()->GetItem(), &set);
}

TEST_F(PackedRecordTest, OffsetsAreWrittenIntoThePackedBytes) {
  ASSERT_TRUE(record_.Pack());
  const size_t size = Encoded(record_).size();
  // An offset is a number of fixed width, so it can be overwritten within the packed bytes. The
  // record stays packed and its size does not change.
  record_.SetNextRecordOffset(0x12345678u);
  record_.SetLowerLevelOffset(0x9ABCu);
  EXPECT_TRUE(record_.IsPacked());
  EXPECT_EQ(Encoded(record_).size(), size);
  EXPECT_EQ(record_.GetDataSet().Find(tag::OffsetOfTheNextDirectoryRecord)->GetULong(), 0x12345678u);
  EXPECT_EQ(record_.GetDataSet().Find(tag::OffsetOfReferencedLowerLevelDirectoryEntity)->GetULong(), 0x9ABCu);

  // A packed record without the key (a foreign DICOMDIR's) takes it in tag order.
  TanDirectoryRecord bare(nullptr);
  // Constructed with nullptr, the record has none of the default keys, so this is its only
  // element. Setting an offset then has no place to write to and must unpack the record to insert
  // one, at index 0, ahead of the record type.
  bare.SetRecordType("SERIES");
  ASSERT_TRUE(bare.Pack());
  bare.SetLowerLevelOffset(5);
  EXPECT_FALSE(bare.IsPacked());
  TanDDESet<iDDE>& set = bare.GetDataSet();
  ASSERT_EQ(set.Count(), 2u);
  EXPECT_EQ(set.At(0)->Tag(), tag::OffsetOfReferencedLowerLevelDirectoryEntity);
  EXPECT_EQ(set.At(0)->GetULong(), 5u);
  EXPECT_EQ(bare.GetRecordType(), "SERIES");
}

TEST_F(PackedRecordTest, ChangesMakeTheElementObjectsAgainAndKeepTheRest) {
  struct Case {
    const char* name;
    // A plain function pointer is enough, since the lambdas in the table capture nothing; each
    // gets the record to change as its argument.
    void (*change)(TanDirectoryRecord&);
    uint32_t tag;
    const char* text;
  } const cases[] = {
      {"SetText", [](TanDirectoryRecord& r) { r.SetText(tag::PatientName, "Roe^Jane"); }, tag::PatientName,
       "Roe^Jane"},
      {"new text", [](TanDirectoryRecord& r) { r.SetText(tag::Modality, "CT"); }, tag::Modality, "CT"},
      {"InsertElement",
       [](TanDirectoryRecord& r) {
         // The factory is a temporary that is gone at the end of this statement, so the element
         // must not depend on it afterwards.
         r.InsertElement(TanDDEFactory(TransferSyntaxKind::ExplicitLittle)->MakeDDE(0x0020, 0x0011, 1, "3"));
       },
       tag::SeriesNumber, "3"},
      {"character set",
       [](TanDirectoryRecord& r) { r.SetTextOfCharacterSet(tag::PatientName, "M\xfcller", "ISO_IR 100"); },
       tag::SpecificCharacterSet, "ISO_IR 100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TanDirectoryRecord r;
    r.SetRecordType("IMAGE");
    r.SetText(tag::PatientName, "Doe^John");
    r.SetText(tag::InstanceNumber, "7");
    ASSERT_TRUE(r.Pack());
    // A change to a packed record unpacks it first. The two reads of untouched elements below show
    // that their values survive the trip through the bytes.
    c.change(r);
    EXPECT_FALSE(r.IsPacked());
    EXPECT_EQ(r.GetText(c.tag), c.text);
    EXPECT_EQ(r.GetText(tag::InstanceNumber), "7");
    EXPECT_EQ(r.GetRecordType(), "IMAGE");
    // Packed again, the change stays.
    ASSERT_TRUE(r.Pack());
    EXPECT_EQ(r.GetText(c.tag), c.text);
  }
}

TEST_F(PackedRecordTest, ItemsThePackedFormDoesNotKeepStayAsTheyAre) {
  auto oddText = [] {
    // "ABC" in a PN of odd length, as a file may hold it.
    static const unsigned char bytes[] = {0x10, 0x00, 0x10, 0x00, 'P', 'N', 3, 0, 'A', 'B', 'C'};
    return TanDDEFactory(TransferSyntaxKind::ExplicitLittle)->MakeDDEFromMemory(bytes);
  };
  struct Case {
    const char* name;
    iDDE* (*make)();
  } const cases[] = {
      {"sequence", [] { return TanDDEFactory(TransferSyntaxKind::ExplicitLittle)->MakeSequence(0x0040, 0xA730, 0); }},
      {"implicit VR",
       [] { return TanDDEFactory(TransferSyntaxKind::ImplicitLittle)->MakeDDE(0x0010, 0x0010, 1, "Doe^John"); }},
      {"big endian",
       [] { return TanDDEFactory(TransferSyntaxKind::ExplicitBig)->MakeDDE(0x0010, 0x0010, 1, "Doe^John"); }},
      {"odd length", oddText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TanDirectoryRecord r;
    r.SetRecordType("IMAGE");
    iDDE* e = c.make();
    ASSERT_NE(e, nullptr);
    r.InsertElement(e);
    const std::string before = Encoded(r);
    // A refused Pack must leave the record as it was: unpacked, with the same elements and the
    // same encoding.
    EXPECT_FALSE(r.Pack());
    EXPECT_FALSE(r.IsPacked());
    // The five are the three default keys, the record type and the inserted element.
    EXPECT_EQ(r.GetDataSet().Count(), 5u);
    EXPECT_EQ(Encoded(r), before);
  }
}

TEST_F(PackedRecordTest, AnItemLentToASequenceIsNeverFreedUnderIt) {
  TanDDEFactory factory(TransferSyntaxKind::ExplicitLittle);
  std::unique_ptr<iDDE> sequence(factory->MakeSequence(0x0004, 0x1220, 0));
  TanDDESet<iDDE>& items = *sequence->GetSequence();

  // An unpacked item lent to the sequence is not packed (that would free it).
  items.Append(record_.GetEncodedItem());
  EXPECT_FALSE(record_.Pack());
  // Takes the items out without freeing them, as the record still owns its item. Once it is no
  // longer lent, packing succeeds.
  items.ReleaseAll();
  ASSERT_TRUE(record_.Pack());

  // A packed item lent to the sequence leaves it when the record makes its element objects.
  TanDirectoryRecord other;
  other.SetRecordType("IMAGE");
  ASSERT_TRUE(other.Pack());
  // Two packed items are lent, so the test can tell removal of the right one from clearing the
  // whole sequence. The record under change comes second, and the other must remain at index 0.
  items.Append(other.GetEncodedItem());
  items.Append(record_.GetEncodedItem());
  const uint32_t otherSize = other.GetEncodedItem()->Size();
  EXPECT_EQ(sequence->GetLength(), otherSize + record_.GetEncodedItem()->Size());
  // Unpacking discards the packed item, so it has to leave the sequence first; otherwise the
  // sequence would point to freed memory. Its length must shrink to the size of the item that
  // remains.
  record_.SetText(tag::PatientName, "Roe^Jane");
  ASSERT_EQ(items.Count(), 1u);
  EXPECT_EQ(items.At(0), other.GetEncodedItem());
  EXPECT_EQ(sequence->GetLength(), otherSize);
  // The remaining item belongs to its record, so it is released before the sequence is destroyed
  // and cannot be freed twice.
  items.ReleaseAll();
}

}  // namespace
}  // namespace ORN_dicom
