/*
 * Checks the meta group and the file-set identification on file objects held in memory, without
 * any DICOMDIR on disk. Elements are either written by the classes and then looked up in the group
 * or data set, or put there by hand and then read by the constructors. The element counts
 * afterwards show what a constructor left in place and what it took out.
 */
#include <gtest/gtest.h>

#include <regex>

#include "components/tagbook/TagNames.h"
#include "dicom/elements/element/iDDE.h"
#include "dicom/io/file/TanDicomFileObject.h"
#include "dicom/io/iod/TanDDEFactory.h"
#include "fileset/dicomdir/TanFileMetaInfo.h"
#include "fileset/dicomdir/TanFileSetIdentification.h"

using namespace ORN_dicom;

namespace {

// The marker keeps a missing element apart from one that is present with an empty value.
std::string Text(TanDDESet<iDDE>& set, uint32_t tag) {
  iDDE* e = set.Find(tag);
  return e ? e->GetString() : "<absent>";
}

// Accepts digits in components parted by dots, where a component is a single 0 or starts with 1 to
// 9; "1.02" fails, as does a text over 64 characters.
bool ValidUID(const std::string& uid) {
  static const std::regex pattern("(0|[1-9][0-9]*)(\\.(0|[1-9][0-9]*))*");
  return uid.size() <= 64 && std::regex_match(uid, pattern);
}

}  // namespace

TEST(FileMetaInfo, NewObjectWritesTheGroupInOrderWithItsLength) {
  TanFileMetaInfo meta;
  EXPECT_TRUE(meta.FValid);
  TanDicomFileObject file;
  meta.WriteTo(file);
  TanDDESet<iDDE>& group = file.FMetaGroup;
  const uint32_t tags[] = {
      tag::FileMetaInformationGroupLength, tag::FileMetaInformationVersion, tag::MediaStorageSOPClassUID,
      tag::MediaStorageSOPInstanceUID,     tag::TransferSyntaxUID,          tag::ImplementationClassUID,
      tag::ImplementationVersionName};
  ASSERT_EQ(group.Count(), 7u);
  // Sums the encoded sizes, headers included, of the six elements after the group length, which
  // must equal the value stored in it.
  uint32_t rest = 0;
  for (uint32_t i = 0; i < 7; ++i) {
    EXPECT_EQ(group.At(i)->Tag(), tags[i]);
    if (i > 0) rest += group.At(i)->Size();
  }
  EXPECT_EQ(group.At(0)->GetULong(), rest);
  EXPECT_EQ(Text(group, tag::MediaStorageSOPClassUID), "1.2.840.10008.1.3.10");
  EXPECT_EQ(Text(group, tag::TransferSyntaxUID), "1.2.840.10008.1.2.1");
  EXPECT_EQ(Text(group, tag::ImplementationClassUID), "2.25.40263187551.0.20041017");
  EXPECT_EQ(Text(group, tag::ImplementationVersionName), "ORN_V3");
  ASSERT_NE(group.Find(tag::FileMetaInformationVersion), nullptr);
  EXPECT_EQ(group.Find(tag::FileMetaInformationVersion)->GetLength(), 2u);
}

TEST(FileMetaInfo, InstanceUIDsAreValidUniqueAndOfOneLength) {
  TanFileMetaInfo meta;
  std::string previous;
  // Runs of 200 calls are quick enough for several to share a millisecond, where only the counter
  // tells the UIDs apart.
  for (int i = 0; i < 200; ++i) {
    const std::string uid = meta.MakeInstanceUID();
    EXPECT_TRUE(ValidUID(uid)) << uid;
    // A backward search from position 0 can match only at the start, so the result 0 means that
    // the UID begins with this root.
    EXPECT_EQ(uid.rfind("2.25.40263187551.0.20041017.", 0), 0u) << uid;
    if (!previous.empty()) {
      EXPECT_NE(uid, previous);
      EXPECT_EQ(uid.size(), previous.size());
    }
    previous = uid;
  }
  // An implementation class UID read from another producer that leaves no room: our own root.
  meta.FImplementationClassUID = "1.2.3.4.5.6.7.8.9.10.11.12.13.14.15.16.17.18.19.20";
  // That root has 50 characters, and 50 + 27 = 77 is over the limit of 64.
  EXPECT_TRUE(ValidUID(meta.MakeInstanceUID()));
  EXPECT_EQ(meta.MakeInstanceUID().rfind("2.25.40263187551.0.20041017.", 0), 0u);
}

TEST(FileMetaInfo, ReadFromAFileKeepsItsImplementationAndChecksTheClass) {
  TanDDEFactory factory(TransferSyntaxKind::ExplicitLittle);
  struct Case {
    const char* sopClass;
    bool valid;
  } cases[] = {{"1.2.840.10008.1.3.10", true}, {"1.2.840.10008.5.1.4.1.1.2", false}, {nullptr, false}};
  for (const Case& c : cases) {
    TanDicomFileObject file;
    // The null case leaves the class element out, so its text reads as empty and the object is not
    // valid.
    if (c.sopClass) file.FMetaGroup.Insert(factory->MakeDDE(0x0002, 0x0002, 1, c.sopClass));
    file.FMetaGroup.Insert(factory->MakeDDE(0x0002, 0x0012, 1, "1.2.276.0.7230010.3.0.3.6.7"));
    file.FMetaGroup.Insert(factory->MakeDDE(0x0002, 0x0013, 1, "OFFIS_DCMTK_367"));
    TanFileMetaInfo meta(file);
    EXPECT_EQ(meta.FValid, c.valid) << (c.sopClass ? c.sopClass : "none");
    EXPECT_EQ(meta.FImplementationClassUID, "1.2.276.0.7230010.3.0.3.6.7");
    EXPECT_EQ(meta.FImplementationVersionName, "OFFIS_DCMTK_367");
    // The count is unchanged, so reading removed nothing from the group.
    EXPECT_EQ(file.FMetaGroup.Count(), c.sopClass ? 3u : 2u);
  }
}

TEST(FileSetIdentification, NewReadAndAbsent) {
  {
    TanFileSetIdentification id;
    ASSERT_NE(id.FFileSetID, nullptr);
    EXPECT_EQ(id.FFileSetID->GetString(), "DFS_FSU_ORN");
    TanDicomFileObject file;
    id.WriteTo(file);
    EXPECT_EQ(file.FDataSet.Count(), 1u);
    // The file object is destroyed before the identification, which still owns the element;
    // without this release both would delete it.
    file.FDataSet.ReleaseAll();
  }
  {
    TanDDEFactory factory(TransferSyntaxKind::ExplicitLittle);
    TanDicomFileObject file;
    file.FDataSet.Insert(factory->MakeDDE(0x0004, 0x1130, 1, "OTHER"));
    // A second element that must stay behind: the count of 1 below shows that only the File-set ID
    // was taken.
    file.FDataSet.Insert(factory->MakeDDE(0x0004, 0x1200, 1, uint32_t{0}));
    TanFileSetIdentification id(file);
    ASSERT_NE(id.FFileSetID, nullptr);
    EXPECT_EQ(id.FFileSetID->GetString(), "OTHER");
    EXPECT_EQ(file.FDataSet.Count(), 1u);
  }
  {
    TanDicomFileObject file;
    TanFileSetIdentification id(file);
    EXPECT_EQ(id.FFileSetID, nullptr);
    // With no element held, writing appends nothing, so a file without a File-set ID does not gain
    // one.
    id.WriteTo(file);
    EXPECT_TRUE(file.FDataSet.IsEmpty());
  }
}
