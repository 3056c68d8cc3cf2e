#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "components/tagbook/TagNames.h"
#include "dicom/elements/dataset/TanTags.h"
#include "dicom/elements/element/iDDE.h"
#include "dicom/io/file/TanDicomFileObject.h"
#include "dicom/io/iod/TanDDEFactory.h"
#include "dicom/entities/records/TanPackedItem.h"
#include "fileset/dicomdir/DirectoryRecordWriter.h"
#include "fileset/dicomdir/PackedRecordsReading.h"
#include "fileset/dicomdir/TanDicomDirObject.h"
#include "fileset/dicomdir/tests/ElementBytes.h"
#include "platform/files/tests/TempFolder.h"

using namespace ORN_dicom;

namespace {

struct ItemSpec {
  std::string type;
  uint32_t next;
  uint32_t lower;
  std::string key;  // Referenced SOP Instance UID, or a stack key for PRIVATE records
};

// A parsed DICOMDIR as the file object holds it: meta group and the record sequence.
void Fill(TanDicomFileObject& file, const std::vector<ItemSpec>& items) {
  TanDDEFactory f(TransferSyntaxKind::ExplicitLittle);
  file.FMetaGroup.Insert(f->MakeDDE(0x0002, 0x0002, 1, "1.2.840.10008.1.3.10"));
  file.FMetaGroup.Insert(f->MakeDDE(0x0002, 0x0012, 1, "2.25.40263187551.0.20041017"));
  file.FMetaGroup.Insert(f->MakeDDE(0x0002, 0x0013, 1, "ORN_V3"));
  file.FDataSet.SetTransferSyntax(TransferSyntaxKind::ExplicitLittle);
  file.FDataSet.Insert(f->MakeDDE(0x0004, 0x1130, 1, "TEST"));
  iDDE* sq = f->MakeSequence(0x0004, 0x1220, 0);
  directory_writer::TanQuietSet quiet(*sq->GetSequence());
  for (const ItemSpec& spec : items) {
    iDDE* item = f->MakeItem(0);
    TanDDESet<iDDE>& set = *item->GetItem();
    set.Insert(f->MakeDDE(0x0004, 0x1400, 1, spec.next));
    set.Insert(f->MakeDDE(0x0004, 0x1410, 1, 0xFFFF));
    set.Insert(f->MakeDDE(0x0004, 0x1420, 1, spec.lower));
    set.Insert(f->MakeDDE(0x0004, 0x1430, 1, spec.type.c_str()));
    if (!spec.key.empty()) {
      if (spec.type == "PRIVATE") set.Insert(f->MakeDDE(0x0072, 0x0066, 1, spec.key.c_str()));
      else set.Insert(f->MakeDDE(0x0004, 0x1511, 1, spec.key.c_str()));
    }
    sq->GetSequence()->Append(item);
  }
  file.FDataSet.Insert(sq);
}

std::string Shape(const TanDirectoryRecord& r, int level = 0) {
  std::string text = std::string(static_cast<size_t>(level), ' ') + r.GetRecordType() + "\n";
  r.ForEachChild([&](TanDirectoryRecord& c) { text += Shape(c, level + 1); });
  return text;
}

std::string Shape(TanDicomDirObject& dir) {
  std::string text;
  auto& info = dir.DirectoryInfo();
  for (auto* r : info.Patients()) text += Shape(*r);
  for (auto* r : info.HangingProtocols()) text += Shape(*r);
  for (auto* r : info.Topics()) text += Shape(*r);
  for (auto* r : info.Privates()) text += Shape(*r);
  return text;
}

using Calls = std::vector<std::tuple<int32_t, int32_t, int32_t>>;

std::unique_ptr<TanDicomDirObject> Read(const std::vector<ItemSpec>& items, Calls* calls = nullptr) {
  TanDicomFileObject file;
  Fill(file, items);
  TProgressHandler progress;
  if (calls) progress = [calls](int32_t a, int32_t b, int32_t c) { calls->emplace_back(a, b, c); };
  return std::make_unique<TanDicomDirObject>(file, progress);
}

// One item of a written DICOMDIR: where it starts and its offsets.
struct Written {
  uint32_t position;
  std::string type;
  uint32_t next, lower;
};

struct WrittenFile {
  uint32_t first = 0, last = 0;
  uint16_t consistency = 0;
  std::vector<Written> items;
  std::string uid;
};

// Reads a written DICOMDIR back and lays its items out from the encoded sizes.
WrittenFile Parse(const std::vector<unsigned char>& bytes) {
  TanDicomFileObject file;
  EXPECT_EQ(file.ReadFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), false), "");
  WrittenFile w;
  w.first = file.FDataSet.Find(tag::OffsetOfTheFirstDirectoryRecordOfTheRootDirectoryEntity)->GetULong();
  w.last = file.FDataSet.Find(tag::OffsetOfTheLastDirectoryRecordOfTheRootDirectoryEntity)->GetULong();
  w.consistency = file.FDataSet.Find(tag::FileSetConsistencyFlag)->GetUShort();
  w.uid = file.FMetaGroup.Find(tag::MediaStorageSOPInstanceUID)->GetString();
  uint32_t position = 132 + file.FMetaGroup.Length();
  for (uint32_t i = 0; i < file.FDataSet.Count(); ++i) {
    iDDE* e = file.FDataSet.At(i);
    if (e->Tag() != tag::DirectoryRecordSequence) {
      position += e->Size();
      continue;
    }
    position += e->HeaderSize();
    TanDDESet<iDDE>& items = *e->GetSequence();
    for (uint32_t k = 0; k < items.Count(); ++k) {
      iDDE* item = items.At(k);
      TanTags tags(*item->GetItem());
      w.items.push_back({position, tags.Find(tag::DirectoryRecordType)->GetString(),
                         tags.Find(tag::OffsetOfTheNextDirectoryRecord)->GetULong(),
                         tags.Find(tag::OffsetOfReferencedLowerLevelDirectoryEntity)->GetULong()});
      position += item->Size();
    }
  }
  return w;
}

std::vector<unsigned char> Blob(TanDicomDirObject& dir) {
  const uint32_t length = dir.GetFileLength();
  std::vector<unsigned char> bytes(length);
  EXPECT_EQ(dir.SaveToBlob(bytes.data()), "");
  return bytes;
}

}  // namespace

TEST(RecordSequence, EmptySequenceGivesEmptySetsAndOneProgressCall) {
  Calls calls;
  auto dir = Read({}, &calls);
  EXPECT_TRUE(dir->DirectoryInfo().Records().IsEmpty());
  EXPECT_EQ(calls, (Calls{{0, 0, 0}}));
  EXPECT_EQ(dir->Identification().FFileSetID->GetString(), "TEST");
}

TEST(RecordSequence, ChildrenFollowTheirParentAndOnlyZeroOffsetsCount) {
  const std::vector<ItemSpec> items = {
      {"PATIENT", 0, 1, ""}, {"STUDY", 1, 1, ""}, {"SERIES", 0, 1, ""}, {"IMAGE", 1, 0, "a"},
      {"IMAGE", 0, 0, "b"},  {"STUDY", 0, 1, ""}, {"SERIES", 0, 0, ""}, {"PATIENT", 0, 0, ""},
  };
  Calls calls;
  auto dir = Read(items, &calls);
  EXPECT_EQ(Shape(*dir), "PATIENT\n STUDY\n  SERIES\n   IMAGE\n   IMAGE\n STUDY\n  SERIES\nPATIENT\n");
  EXPECT_EQ(calls, (Calls{{0, 3, 8}, {0, 4, 8}, {0, 6, 8}, {0, 7, 8}, {0, 8, 8}}));
  // Any non-zero values give the same tree.
  std::vector<ItemSpec> other = items;
  for (ItemSpec& i : other) {
    if (i.next) i.next = 987654;
    if (i.lower) i.lower = 3;
  }
  EXPECT_EQ(Shape(*Read(other)), Shape(*dir));
}

TEST(RecordSequence, MisplacedAndUnknownItemsArePassedOver) {
  struct Case {
    const char* name;
    std::vector<ItemSpec> items;
    const char* shape;
  } cases[] = {
      {"study at the root", {{"STUDY", 0, 1, ""}, {"SERIES", 0, 1, ""}, {"IMAGE", 1, 0, ""}, {"PRIVATE", 0, 0, ""}},
       "PRIVATE\n"},
      {"image right after a study",
       {{"PATIENT", 0, 1, ""}, {"STUDY", 1, 1, ""}, {"IMAGE", 1, 0, ""}, {"IMAGE", 0, 0, ""}, {"STUDY", 0, 0, ""}},
       "PATIENT\n STUDY\n"},
      {"type texts", {{"PATIENT ", 0, 0, ""}, {"Patient", 0, 0, ""}, {"", 0, 0, ""}, {"TOPIC", 0, 0, ""}},
       "PATIENT\nTOPIC\n"},
      {"empty type below a series",
       {{"PATIENT", 0, 1, ""}, {"STUDY", 1, 1, ""}, {"SERIES", 0, 1, ""}, {"IMAGE", 1, 0, ""}, {"", 1, 0, ""},
        {"STUDY", 0, 0, ""}},
       "PATIENT\n STUDY\n  SERIES\n   IMAGE\n STUDY\n"},
      {"last item with a lower-level offset", {{"PATIENT", 0, 5, ""}}, "PATIENT\n"},
      {"hanging protocol and topic children",
       {{"HANGING PROTOCOL", 0, 1, ""}, {"PRIVATE", 0, 0, ""}, {"TOPIC", 0, 1, ""}, {"SERIES", 1, 0, ""},
        {"IMAGE", 0, 0, ""}},
       "HANGING PROTOCOL\n PRIVATE\nTOPIC\n SERIES\n IMAGE\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Shape(*Read(c.items)), c.shape) << c.name;
}

// Items whose offsets name other items by index (-1: 0), set from the items' file positions.
std::unique_ptr<TanDicomDirObject> ReadLinked(const std::vector<ItemSpec>& items,
                                              const std::vector<std::pair<int, int>>& links, int first,
                                              uint32_t bogus = 0) {
  TanDicomFileObject file;
  Fill(file, items);
  TanDDEFactory f(TransferSyntaxKind::ExplicitLittle);
  file.FDataSet.Insert(f->MakeDDE(0x0004, 0x1200, 1, 0));
  const uint32_t start = TanDirRecSequence::FirstItemPosition(file);
  TanDDESet<iDDE>& sequence = *file.FDataSet.Find(tag::DirectoryRecordSequence)->GetSequence();
  std::vector<uint32_t> position;
  uint32_t at = start;
  for (uint32_t i = 0; i < sequence.Count(); ++i) {
    position.push_back(at);
    at += sequence.At(i)->Size();
  }
  auto offset = [&](int index) { return index < 0 ? 0u : index >= 100 ? bogus : position[static_cast<size_t>(index)]; };
  for (uint32_t i = 0; i < sequence.Count(); ++i) {
    TanTags tags(*sequence.At(i)->GetItem());
    tags.Find(tag::OffsetOfTheNextDirectoryRecord)->SetULong(offset(links[i].first));
    tags.Find(tag::OffsetOfReferencedLowerLevelDirectoryEntity)->SetULong(offset(links[i].second));
  }
  file.FDataSet.Find(tag::OffsetOfTheFirstDirectoryRecordOfTheRootDirectoryEntity)->SetULong(offset(first));
  return std::make_unique<TanDicomDirObject>(file, TProgressHandler());
}

TEST(RecordSequence, OffsetsAreFollowedWhenEveryOneNamesAnItem) {
  // Records of a level first, then the next level, as gdcmgendir writes them.
  const std::vector<ItemSpec> items = {{"PATIENT", 0, 0, ""}, {"PATIENT", 0, 0, ""}, {"STUDY", 0, 0, ""},
                                       {"STUDY", 0, 0, ""},   {"SERIES", 0, 0, ""},  {"SERIES", 0, 0, ""}};
  const std::vector<std::pair<int, int>> links = {{1, 2}, {-1, 3}, {-1, 4}, {-1, 5}, {-1, -1}, {-1, -1}};
  EXPECT_EQ(Shape(*ReadLinked(items, links, 0)), "PATIENT\n STUDY\n  SERIES\nPATIENT\n STUDY\n  SERIES\n");
  // A root record that the chain from (0004,1200) does not reach: the items' order decides.
  EXPECT_EQ(Shape(*ReadLinked(items, links, 1)), "PATIENT\n");
  // An offset that names no item, or a loop: the items' order decides.
  std::vector<std::pair<int, int>> stray = links;
  stray[4].first = 100;
  EXPECT_EQ(Shape(*ReadLinked(items, stray, 0, 12345)), "PATIENT\n");
  std::vector<std::pair<int, int>> loop = links;
  loop[1].first = 0;
  EXPECT_EQ(Shape(*ReadLinked(items, loop, 0)), "PATIENT\n STUDY\n");
}

// Each kind of root record chained on its own, the patients' chain ending at the last patient
// (an earlier writer's layout): the hanging-protocol, topic and private roots that no offset
// from (0004,1200) reaches are read all the same, by the items' order.
TEST(RecordSequence, RootRecordsOffTheFirstChainAreRead) {
  const std::vector<ItemSpec> items = {{"PATIENT", 0, 0, ""}, {"STUDY", 0, 0, ""},  {"PATIENT", 0, 0, ""},
                                       {"HANGING PROTOCOL", 0, 0, ""}, {"TOPIC", 0, 0, ""}, {"PRIVATE", 0, 0, "root"}};
  const std::vector<std::pair<int, int>> links = {{2, 1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}};
  EXPECT_EQ(Shape(*ReadLinked(items, links, 0)), "PATIENT\n STUDY\nPATIENT\nHANGING PROTOCOL\nTOPIC\nPRIVATE\n");
}

TEST(RecordSequence, PrivateRecordsBelowPrivateRecordsAreReadAndWrittenBack) {
  // A stack with two PRIVATE records below it, the first with one of its own; a root PRIVATE
  // record with a PRIVATE child.
  auto dir = Read({{"PATIENT", 0, 1, ""},
                   {"STUDY", 0, 1, ""},
                   {"SERIES", 0, 1, ""},
                   {"IMAGE", 1, 0, "1.2.3.1"},
                   {"PRIVATE", 0, 1, "k"},
                   {"PRIVATE", 1, 1, "inner1"},
                   {"PRIVATE", 0, 0, "innermost"},
                   {"PRIVATE", 0, 0, "inner2"},
                   {"PRIVATE", 0, 1, "root"},
                   {"PRIVATE", 0, 0, "root child"}});
  const std::string shape = "PATIENT\n STUDY\n  SERIES\n   IMAGE\n   PRIVATE\n    PRIVATE\n     PRIVATE\n    PRIVATE\n"
                            "PRIVATE\n PRIVATE\n";
  EXPECT_EQ(Shape(*dir), shape);
  ASSERT_EQ(dir->DirectoryInfo().Privates().Count(), 1);
  ASSERT_EQ(dir->DirectoryInfo().Privates().At(0)->FPrivateRecords.Count(), 1);
  EXPECT_EQ(dir->DirectoryInfo().Privates().At(0)->FPrivateRecords.At(0)->GetStackKey(), "root child");

  // Written back with their offsets, and read again into the same tree.
  const std::vector<unsigned char> bytes = Blob(*dir);
  const WrittenFile w = Parse(bytes);
  ASSERT_EQ(w.items.size(), 10u);
  const auto& it = w.items;
  EXPECT_EQ(it[4].lower, it[5].position);  // the stack's first PRIVATE child
  EXPECT_EQ(it[5].lower, it[6].position);
  EXPECT_EQ(it[5].next, it[7].position);
  EXPECT_EQ(it[8].lower, it[9].position);
  TanDicomFileObject reread;
  ASSERT_EQ(reread.ReadFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), false), "");
  TanDicomDirObject again(reread, TProgressHandler());
  EXPECT_EQ(Shape(again), shape);
}

TEST(RecordSequence, PrivateNestingIsBounded) {
  // A long chain of PRIVATE items, each claiming children: records nest to the depth limit,
  // the item below the deepest becomes no record, and the next item starts a new root record.
  // No deep recursion, nothing leaks.
  std::vector<ItemSpec> chain(20000, {"PRIVATE", 0, 1, ""});
  auto deep = Read(chain);
  const int32_t group = TanDirRecSequence::kMaxDepth + 1;
  EXPECT_EQ(deep->DirectoryInfo().Privates().Count(), (20000 + group - 1) / group);
  for (auto* p : deep->DirectoryInfo().Privates()) {
    int levels = 0;
    for (const TanPrivateIE* r = p; r->FPrivateRecords.Count() > 0; r = r->FPrivateRecords.At(0)) {
      EXPECT_EQ(r->FPrivateRecords.Count(), 1);
      ++levels;
    }
    EXPECT_LE(levels, TanDirRecSequence::kMaxDepth - 1);
  }
}

TEST(RecordSequence, WrittenOffsetsFollowTheLayout) {
  auto dir = Read({{"PATIENT", 0, 1, ""},
                   {"STUDY", 0, 1, ""},
                   {"SERIES", 0, 1, ""},
                   {"IMAGE", 1, 0, "1.2.3.1"},
                   {"IMAGE", 1, 0, "1.2.3.2"},
                   {"PRIVATE", 0, 0, "stack-key"}});
  const WrittenFile w = Parse(Blob(*dir));
  ASSERT_EQ(w.items.size(), 6u);
  const auto& it = w.items;
  EXPECT_EQ(w.first, it[0].position);
  EXPECT_EQ(w.last, it[0].position);
  EXPECT_EQ(w.consistency, 0);
  EXPECT_EQ(it[0].lower, it[1].position);
  EXPECT_EQ(it[1].lower, it[2].position);
  EXPECT_EQ(it[2].lower, it[3].position);
  EXPECT_EQ(it[3].next, it[4].position);
  EXPECT_EQ(it[4].next, it[5].position);  // the last image points at the series' first stack
  for (int k : {0, 1, 2, 5}) EXPECT_EQ(it[static_cast<size_t>(k)].next, 0u) << k;
  for (int k : {3, 4, 5}) EXPECT_EQ(it[static_cast<size_t>(k)].lower, 0u) << k;
}

TEST(RecordSequence, OneChainLinksEveryRootRecord) {
  auto dir = Read({{"PATIENT", 1, 0, ""},
                   {"HANGING PROTOCOL", 0, 0, ""},
                   {"PATIENT", 0, 0, ""},
                   {"PRIVATE", 0, 0, ""},
                   {"TOPIC", 0, 1, ""},
                   {"STUDY", 0, 0, ""}});
  const WrittenFile w = Parse(Blob(*dir));
  ASSERT_EQ(w.items.size(), 6u);
  std::vector<std::string> order;
  for (const Written& x : w.items) order.push_back(x.type);
  EXPECT_EQ(order, (std::vector<std::string>{"PATIENT", "PATIENT", "HANGING PROTOCOL", "TOPIC", "STUDY", "PRIVATE"}));
  const auto& it = w.items;
  EXPECT_EQ(w.first, it[0].position);
  EXPECT_EQ(it[0].next, it[1].position);
  EXPECT_EQ(it[1].next, it[2].position);
  EXPECT_EQ(it[2].next, it[3].position);
  EXPECT_EQ(it[3].next, it[5].position);
  EXPECT_EQ(it[3].lower, it[4].position);
  EXPECT_EQ(it[4].next, 0u);
  EXPECT_EQ(it[5].next, 0u);
  EXPECT_EQ(w.last, it[5].position);
}

TEST(RecordSequence, EmptyTreeAndRepeatedWrites) {
  TanDicomDirObject empty;
  EXPECT_TRUE(empty.IsOwnDicomDir());
  const std::vector<unsigned char> bytes = Blob(empty);
  const WrittenFile w = Parse(bytes);
  EXPECT_EQ(w.first, 0u);
  EXPECT_EQ(w.last, 0u);
  EXPECT_TRUE(w.items.empty());

  auto dir = Read({{"PATIENT", 0, 1, ""}, {"STUDY", 0, 0, ""}, {"TOPIC", 0, 0, ""}});
  const std::vector<unsigned char> a = Blob(*dir);
  const std::vector<unsigned char> b = Blob(*dir);
  ASSERT_EQ(a.size(), b.size());
  const WrittenFile wa = Parse(a), wb = Parse(b);
  EXPECT_NE(wa.uid, wb.uid);
  // Apart from the Media Storage SOP Instance UID the bytes are the same.
  const size_t at = std::string(a.begin(), a.end()).find(wa.uid);
  ASSERT_NE(at, std::string::npos);
  std::vector<unsigned char> c = b;
  std::memcpy(c.data() + at, wa.uid.data(), wa.uid.size());
  EXPECT_EQ(a, c);
  EXPECT_EQ(dir->DirectoryInfo().Patients().Count(), 1);
}

TEST(RecordSequence, OwnDicomDirNeedsOurImplementationAndStacksForImages) {
  auto withStack = Read({{"PATIENT", 0, 1, ""}, {"STUDY", 0, 1, ""}, {"SERIES", 0, 1, ""}, {"IMAGE", 1, 0, "x"},
                         {"PRIVATE", 0, 0, "k"}});
  EXPECT_TRUE(withStack->IsOwnDicomDir());
  auto withoutStack = Read({{"PATIENT", 0, 1, ""}, {"STUDY", 0, 1, ""}, {"SERIES", 0, 1, ""}, {"IMAGE", 0, 0, "x"}});
  EXPECT_FALSE(withoutStack->IsOwnDicomDir());
}

// ---- DICOMDIRs read from their bytes, as the program reads its own at start ----

namespace {

using fileset_test::Element;
using fileset_test::Put16;
using fileset_test::Put32;

std::string UL(uint16_t group, uint16_t element, uint32_t v) {
  std::string n;
  Put32(n, v);
  return Element(group, element, "UL", n);
}

// A record as written in the file: its links name other records by index (-1: none).
struct FileRecord {
  std::string type;
  int next = -1, lower = -1;
  bool undefinedLength = false;
  bool typeFirst = false;     // (0004,1430) before the offsets: the item's tags do not ascend
  bool elementBelow = false;  // an element whose tag sorts before the offsets
  int lowerShift = 0;         // added to the lower-level offset (one inside an item names none)
  std::string extra{};        // encoded elements after the record keys
};

std::string Encode(const FileRecord& r, uint32_t next, uint32_t lower) {
  const std::string type = Element(0x0004, 0x1430, "CS", r.type);
  std::string body = r.elementBelow ? Element(0x0004, 0x1130, "CS", "X") : std::string();
  if (r.typeFirst) body += type;
  std::string flag;
  Put16(flag, 0xFFFF);
  body += UL(0x0004, 0x1400, next) + Element(0x0004, 0x1410, "US", flag) + UL(0x0004, 0x1420, lower);
  if (!r.typeFirst) body += type;
  body += Element(0x0004, 0x1511, "UI", "1.2.3.4") + r.extra;
  std::string item;
  Put16(item, 0xFFFE), Put16(item, 0xE000), Put32(item, r.undefinedLength ? 0xFFFFFFFFu : uint32_t(body.size()));
  item += body;
  if (r.undefinedLength) Put16(item, 0xFFFE), Put16(item, 0xE00D), Put32(item, 0);
  return item;
}

// The whole file; the offsets follow from the encoded sizes of the items before.
std::string DicomDirFile(const std::vector<FileRecord>& records, int first, bool undefinedSequence) {
  std::string meta = Element(0x0002, 0x0001, "OB", std::string("\0\1", 2)) +
                     Element(0x0002, 0x0002, "UI", "1.2.840.10008.1.3.10") +
                     Element(0x0002, 0x0010, "UI", "1.2.840.10008.1.2.1");
  meta = UL(0x0002, 0x0000, static_cast<uint32_t>(meta.size())) + meta;
  std::string head = Element(0x0004, 0x1130, "CS", "TEST");
  const uint32_t start = 132 + uint32_t(meta.size() + head.size()) + 12 + 12 + 12;
  std::vector<uint32_t> position;
  uint32_t at = start;
  for (const FileRecord& r : records) {
    position.push_back(at);
    at += static_cast<uint32_t>(Encode(r, 0, 0).size());
  }
  auto offset = [&](int i) { return i < 0 ? 0u : position[static_cast<size_t>(i)]; };
  std::string items;
  for (const FileRecord& r : records)
    items += Encode(r, offset(r.next), r.lower < 0 ? 0u : offset(r.lower) + static_cast<uint32_t>(r.lowerShift));
  std::string sequence;
  Put16(sequence, 0x0004), Put16(sequence, 0x1220);
  sequence += "SQ";
  Put16(sequence, 0), Put32(sequence, undefinedSequence ? 0xFFFFFFFFu : uint32_t(items.size()));
  sequence += items;
  if (undefinedSequence) Put16(sequence, 0xFFFE), Put16(sequence, 0xE0DD), Put32(sequence, 0);
  return std::string(128, '\0') + "DICM" + meta + head + UL(0x0004, 0x1200, offset(first)) +
         UL(0x0004, 0x1202, offset(first)) + sequence;
}

std::string ShapeOfFile(const std::string& bytes, std::string* error = nullptr) {
  TanDicomFileObject file;
  std::istringstream in(bytes);
  const std::string message = file.ReadFromStream(in, false);
  if (error) *error = message;
  if (!message.empty()) return "refused";
  TanDicomDirObject dir(file, TProgressHandler());
  return dir.FValid ? Shape(dir) : "invalid";
}

}  // namespace

TEST(RecordSequenceFile, TheTreeFollowsTheRecordsAsWritten) {
  // Records of a level first, then the next level: only the offsets tell the tree.
  std::vector<FileRecord> levels = {{"PATIENT", 1, 2},  {"PATIENT", -1, 3}, {"STUDY", -1, 4},
                                    {"STUDY", -1, 5},   {"SERIES", -1, 6},  {"SERIES", -1, 8},
                                    {"IMAGE", 7, -1},   {"IMAGE", -1, -1},  {"PRIVATE", -1, -1}};
  const std::string tree = "PATIENT\n STUDY\n  SERIES\n   IMAGE\n   IMAGE\nPATIENT\n STUDY\n  SERIES\n   PRIVATE\n";
  auto each = [&](void (*change)(FileRecord&)) {
    std::vector<FileRecord> v = levels;
    for (FileRecord& r : v) change(r);
    return v;
  };
  struct Case {
    const char* name;
    std::vector<FileRecord> records;
    bool undefinedSequence;
    const char* shape;
  } cases[] = {
      {"defined lengths", levels, false, tree.c_str()},
      {"undefined lengths", each([](FileRecord& r) { r.undefinedLength = true; }), true, tree.c_str()},
      {"an element before the offsets", each([](FileRecord& r) { r.elementBelow = true; }), false, tree.c_str()},
      // Tags that do not ascend: a search stops at the type, so no offset is read, the chain
      // from (0004,1200) reaches no other root record and the items' order decides: each
      // PATIENT and the PRIVATE item are root records, the other items none.
      {"the type first", each([](FileRecord& r) { r.typeFirst = true; }), false, "PATIENT\nPATIENT\nPRIVATE\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(ShapeOfFile(DicomDirFile(c.records, 0, c.undefinedSequence)), c.shape) << c.name;

  // An offset into the middle of an item: the items' order decides (children follow their
  // parent; the second patient is passed over below the first).
  std::vector<FileRecord> odd = levels;
  odd[3].lowerShift = 1;
  EXPECT_EQ(ShapeOfFile(DicomDirFile(odd, 0, false)), "PATIENT\nPRIVATE\n");
  // Written in tree order, the same tree either way.
  const std::vector<FileRecord> ordered = {{"PATIENT", -1, 1}, {"STUDY", -1, 2}, {"SERIES", -1, 3},
                                           {"IMAGE", 4, -1},   {"IMAGE", -1, -1}};
  EXPECT_EQ(ShapeOfFile(DicomDirFile(ordered, 0, false)), "PATIENT\n STUDY\n  SERIES\n   IMAGE\n   IMAGE\n");
  std::vector<FileRecord> shifted = ordered;
  shifted[0].lowerShift = 3;
  EXPECT_EQ(ShapeOfFile(DicomDirFile(shifted, 0, true)), "PATIENT\n STUDY\n  SERIES\n   IMAGE\n   IMAGE\n");
}

TEST(RecordSequenceFile, ADamagedRecordSequenceIsRefused) {
  const std::string whole =
      DicomDirFile({{"PATIENT", -1, 1}, {"STUDY", -1, 2}, {"SERIES", -1, -1}}, 0, false);
  std::string error;
  // Cut inside the last record, and an item that claims more than the sequence holds.
  EXPECT_EQ(ShapeOfFile(whole.substr(0, whole.size() - 9), &error), "refused");
  EXPECT_NE(error.find("Unable to read a content"), std::string::npos) << error;
  std::string claims = whole;
  const size_t item = claims.find(std::string("\xFE\xFF\x00\xE0", 4));
  ASSERT_NE(item, std::string::npos);
  claims[item + 7] = '\x70';  // a length of some 1.8 GB
  EXPECT_EQ(ShapeOfFile(claims, &error), "refused");
  EXPECT_NE(error.find("Unable to read a content"), std::string::npos) << error;
}

namespace {

// Every record in tree order: its type and its elements as bytes (a packed record makes them
// from its own bytes here).
std::string Records(const TanDirectoryRecord& r) {
  std::string text = r.GetRecordType() + ":";
  TanDDESet<iDDE>& set = r.GetDataSet();
  std::string bytes(set.Length(), '\0');
  set.CopyTo(bytes.data());
  text += bytes + "\n";
  r.ForEachChild([&](TanDirectoryRecord& c) { text += Records(c); });
  return text;
}

struct TRead {
  bool taken = false;     // the packed read took the file
  std::string written;    // the data set a save writes (the meta group's UID differs per save)
  std::string packing;    // the records' types, packed or not, before anything asked for them
  std::string texts;      // the records' texts of the fixture's tags, read before that too
  std::string records;    // the records' elements, asked for
};

// The packed read from memory, or with window given from a file through a window of that many
// bytes; or the element reader.
TRead ReadBothWays(const std::string& bytes, bool packedRead, std::size_t window = 0) {
  TRead result;
  TanDicomFileObject file;
  if (packedRead && window > 0) {
    // A folder of this read's own: the test cases run side by side in separate processes.
    const vistrel_test::TempFolder folder;
    const std::string path = folder / "DICOMDIR";
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      EXPECT_TRUE(out.good());
    }
    result.taken = packed_records::Load(path, file, window);
    if (!result.taken) return result;
  } else if (packedRead) {
    result.taken = packed_records::Read(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), file);
    if (!result.taken) return result;
  } else {
    std::istringstream in(bytes);
    if (!file.ReadFromStream(in, false).empty()) return result;
  }
  TanDicomDirObject dir(file, TProgressHandler());
  if (!dir.FValid) return result;
  if (dir.GetFileLength() == 0) {
    // A cut tree may keep images whose series have no stacks: then no DICOMDIR is rendered.
    result.written = "<not rendered: " + dir.SaveToBlob(nullptr) + ">";
  } else {
    const std::vector<unsigned char> blob = Blob(dir);
    TanDicomFileObject written;
    EXPECT_EQ(written.ReadFromMemory(blob.data(), static_cast<uint32_t>(blob.size()), false), "");
    result.written.resize(written.FDataSet.Length());
    written.FDataSet.CopyTo(result.written.data());
  }
  auto each = [&](auto visit) {
    auto& info = dir.DirectoryInfo();
    for (auto* r : info.Patients()) visit(*r);
    for (auto* r : info.Privates()) visit(*r);
  };
  std::function<void(const TanDirectoryRecord&)> packing = [&](const TanDirectoryRecord& r) {
    result.packing += r.GetRecordType() + (r.IsPacked() ? " packed\n" : "\n");
    for (const uint32_t tag : {tag::OffsetOfTheNextDirectoryRecord, tag::DirectoryRecordType,
                               tag::ReferencedSOPInstanceUIDInFile, tag::ImageType, 0x00090010u, tag::Rows})
      result.texts += "[" + r.GetText(tag) + "]";
    result.texts += "\n";
    r.ForEachChild([&](TanDirectoryRecord& c) { packing(c); });
  };
  each(packing);
  each([&](const TanDirectoryRecord& r) { result.records += Records(r); });
  return result;
}

std::string Raw(uint16_t group, uint16_t element, const std::string& vr, const std::string& value, bool longForm) {
  std::string s;
  Put16(s, group), Put16(s, element);
  s += vr;
  if (longForm) Put16(s, 0), Put32(s, static_cast<uint32_t>(value.size()));
  else Put16(s, static_cast<uint32_t>(value.size()));
  return s + value;
}

// A file the packed read takes reads as the element reader reads it: the same tree with the
// same elements; what that reader refuses is never taken.
void ExpectTakenOnlyAsTheElementReaderReads(const std::string& bytes, const std::string& label) {
  const TRead packed = ReadBothWays(bytes, true);
  // Read from a file through a window of any width (a record, a header cut at its edge), the
  // same file is taken as from memory, with the same tree, or refused the same way.
  for (const std::size_t window : {std::size_t{1}, std::size_t{7}, std::size_t{64}, packed_records::kWindowBytes}) {
    const TRead loaded = ReadBothWays(bytes, true, window);
    const std::string how = label + ", window " + std::to_string(window);
    EXPECT_EQ(loaded.taken, packed.taken) << how;
    EXPECT_EQ(loaded.written, packed.written) << how;
    EXPECT_EQ(loaded.packing, packed.packing) << how;
    EXPECT_EQ(loaded.texts, packed.texts) << how;
    EXPECT_EQ(loaded.records, packed.records) << how;
  }
  if (!packed.taken) return;
  const TRead expected = ReadBothWays(bytes, false);
  EXPECT_FALSE(expected.written.empty()) << label;
  EXPECT_EQ(packed.written, expected.written) << label;
  EXPECT_EQ(packed.records, expected.records) << label;
  EXPECT_EQ(packed.texts, expected.texts) << label;
}

}  // namespace

TEST(PackedRecords, RecordsOfPlainElementsStayBytesAndGiveTheSameTree) {
  const std::vector<FileRecord> plain = {{"PATIENT", -1, 1}, {"STUDY", -1, 2}, {"SERIES", -1, 3},
                                         {"IMAGE", 4, -1},   {"IMAGE", 5, -1}, {"PRIVATE", -1, -1}};
  // Items the packed form leaves to the element reader: each case gives the second image one
  // such element (tags above the record keys).
  std::string icon = Raw(0x0028, 0x0010, "US", std::string("\x02\x00", 2), false);
  std::string item;
  Put16(item, 0xFFFE), Put16(item, 0xE000), Put32(item, static_cast<uint32_t>(icon.size()));
  struct Case {
    const char* name;
    std::string element;
    const char* packing;  // "" when the packed read does not take the file at all
  } cases[] = {
      {"plain", "", "PATIENT packed\nSTUDY packed\nSERIES packed\nIMAGE packed\nIMAGE packed\nPRIVATE packed\n"},
      {"a text with blanks and NULs", Raw(0x0008, 0x0008, "CS", std::string(" A\0B \0", 6), false),
       "PATIENT packed\nSTUDY packed\nSERIES packed\nIMAGE packed\nIMAGE packed\nPRIVATE packed\n"},
      {"a number", Raw(0x0028, 0x0010, "US", std::string("\x02\x01", 2), false),
       "PATIENT packed\nSTUDY packed\nSERIES packed\nIMAGE packed\nIMAGE packed\nPRIVATE packed\n"},
      {"a sequence", Raw(0x0088, 0x0200, "SQ", item + icon, true),
       "PATIENT packed\nSTUDY packed\nSERIES packed\nIMAGE packed\nIMAGE\nPRIVATE packed\n"},
      {"an odd length", Raw(0x0008, 0x0008, "CS", "ABC", false),
       "PATIENT packed\nSTUDY packed\nSERIES packed\nIMAGE packed\nIMAGE\nPRIVATE packed\n"},
      {"UN", Raw(0x0009, 0x0010, "UN", "ab", true),
       "PATIENT packed\nSTUDY packed\nSERIES packed\nIMAGE packed\nIMAGE\nPRIVATE packed\n"},
      {"an unknown VR", Raw(0x0009, 0x0010, "QQ", "ab", false),
       "PATIENT packed\nSTUDY packed\nSERIES packed\nIMAGE packed\nIMAGE\nPRIVATE packed\n"},
      {"a US of three bytes", Raw(0x0028, 0x0010, "US", std::string("\x01\x02\x03\x00", 3), false),
       "PATIENT packed\nSTUDY packed\nSERIES packed\nIMAGE packed\nIMAGE\nPRIVATE packed\n"},
      {"a reserved word that is not zero", Raw(0x0009, 0x1000, "OB", "ab", true).replace(6, 1, "\x01"),
       "PATIENT packed\nSTUDY packed\nSERIES packed\nIMAGE packed\nIMAGE\nPRIVATE packed\n"},
  };
  for (const Case& c : cases) {
    std::vector<FileRecord> records = plain;
    records[4].extra = c.element;
    const std::string file = DicomDirFile(records, 0, false);
    ExpectTakenOnlyAsTheElementReaderReads(file, c.name);
    // What the element reader refuses stays refused; what it reads is taken.
    EXPECT_EQ(ReadBothWays(file, true).taken, !ReadBothWays(file, false).written.empty()) << c.name;
    if (ReadBothWays(file, true).taken) {
      EXPECT_EQ(ReadBothWays(file, true).packing, c.packing) << c.name;
    }
  }
  // Items of undefined length (and a record sequence of one) are read as elements throughout.
  std::vector<FileRecord> undefined = plain;
  for (FileRecord& r : undefined) r.undefinedLength = true;
  EXPECT_FALSE(ReadBothWays(DicomDirFile(undefined, 0, true), true).taken);
  const TRead delimited = ReadBothWays(DicomDirFile(plain, 0, true), true);
  ASSERT_TRUE(delimited.taken);
  EXPECT_EQ(delimited.written, ReadBothWays(DicomDirFile(plain, 0, true), false).written);
}

TEST(PackedRecords, ACutOrDamagedFileIsNeverTakenAsAnotherTree) {
  std::vector<FileRecord> records = {{"PATIENT", -1, 1}, {"STUDY", -1, 2}, {"SERIES", -1, 3},
                                     {"IMAGE", 4, -1},   {"IMAGE", -1, -1}};
  std::string item;
  const std::string icon = Raw(0x0028, 0x0010, "US", std::string("\x02\x00", 2), false);
  Put16(item, 0xFFFE), Put16(item, 0xE000), Put32(item, static_cast<uint32_t>(icon.size()));
  records[3].extra = Raw(0x0088, 0x0200, "SQ", item + icon, true);
  const std::string whole = DicomDirFile(records, 0, false);
  // Taken or not, a cut file reads as the element reader reads it: the same tree, or nothing.
  for (size_t cut = 0; cut <= whole.size(); cut += 3)
    ExpectTakenOnlyAsTheElementReaderReads(whole.substr(0, cut), "cut at " + std::to_string(cut));
  // An item length that claims more than the sequence holds, an odd one, one byte short.
  const size_t at = whole.rfind(std::string("\xFE\xFF\x00\xE0", 4));
  ASSERT_NE(at, std::string::npos);
  for (const auto& [offset, value] : {std::pair<size_t, char>{7, '\x70'}, {4, '\x01'}, {4, '\x0E'}}) {
    std::string claims = whole;
    claims[at + offset] = value;
    ExpectTakenOnlyAsTheElementReaderReads(claims, "length byte " + std::to_string(int(value)));
  }
}

// A file of a megabyte and more has its values made in large pages: read from memory or through
// the window, it gives the same tree with the same elements as the element reader, the records
// the element reader reads (an icon sequence) among them.
TEST(PackedRecords, ALargeFileGivesTheSameTreeAsTheElementReader) {
  std::vector<FileRecord> records = {{"PATIENT", -1, 1}, {"STUDY", -1, 2}, {"SERIES", -1, 3}};
  const int images = 3000;
  for (int i = 0; i < images; ++i) {
    FileRecord image{"IMAGE", i + 1 < images ? 4 + i : -1, -1};
    // A text long enough for a value of its own, and every hundredth image an icon sequence.
    image.extra = Raw(0x0008, 0x0008, "CS", "ORIGINAL\\PRIMARY\\AXIAL", false) +
                  Raw(0x0020, 0x4000, "LT", std::string(400, static_cast<char>('a' + i % 26)), false);
    if (i % 100 == 0) {
      std::string pixels = Raw(0x0028, 0x0010, "US", std::string("\x20\x00", 2), false) +
                           Raw(0x7FE0, 0x0010, "OB", std::string(1024, static_cast<char>(i % 251)), true);
      std::string iconItem;
      Put16(iconItem, 0xFFFE), Put16(iconItem, 0xE000), Put32(iconItem, static_cast<uint32_t>(pixels.size()));
      image.extra += Raw(0x0088, 0x0200, "SQ", iconItem + pixels, true);
    }
    records.push_back(image);
  }
  const std::string file = DicomDirFile(records, 0, false);
  ASSERT_GE(file.size(), std::size_t{1} << 20);
  const TRead fromMemory = ReadBothWays(file, true);
  ASSERT_TRUE(fromMemory.taken);
  const TRead loaded = ReadBothWays(file, true, packed_records::kWindowBytes);
  const TRead expected = ReadBothWays(file, false);
  ASSERT_TRUE(loaded.taken);
  EXPECT_FALSE(expected.written.empty());
  for (const TRead* read : {&fromMemory, &loaded}) {
    EXPECT_TRUE(read->written == expected.written);
    EXPECT_TRUE(read->records == expected.records);
    EXPECT_TRUE(read->texts == expected.texts);
  }
  EXPECT_EQ(std::count(loaded.packing.begin(), loaded.packing.end(), '\n'), images + 3);
  EXPECT_EQ(loaded.packing, fromMemory.packing);
}

// A TOPIC record read as bytes is made anew as elements by its constructor, which deletes the
// bytes' item while the record sequence is still being read: the sequence must hold no pointer
// to it then (its release wrote into the freed item).
TEST(PackedRecords, RecordsMadeAnewWhileReadLeaveTheSequenceNoFreedItem) {
  const std::vector<FileRecord> records = {{"PATIENT", 2, 1}, {"STUDY", -1, -1}, {"TOPIC", 3, 4},
                                           {"TOPIC", -1, -1}, {"SERIES", -1, 5},  {"IMAGE", -1, -1}};
  for (const bool delimited : {false, true}) {
    const std::string file = DicomDirFile(records, 0, delimited);
    const TRead packed = ReadBothWays(file, true);
    ASSERT_TRUE(packed.taken) << delimited;
    EXPECT_EQ(packed.packing, "PATIENT packed\nSTUDY packed\n") << delimited;
    ExpectTakenOnlyAsTheElementReaderReads(file, delimited ? "delimited" : "defined length");
    EXPECT_NE(packed.written.find("TOPIC"), std::string::npos) << delimited;
  }
}
