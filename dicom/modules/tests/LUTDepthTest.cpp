// The depth a VOI or presentation table's descriptor names when the table is written back: 8 or
// 16, except that a table read with a depth of 10 to 15 bits, whose entries fit in it, keeps it.
#include <memory>
#include <vector>

#include "components/tagbook/TagNames.h"
#include "dicom/modules/PresentationLUTModule.h"
#include "dicom/modules/VOILUTModule.h"
#include "dicom/modules/tests/ModulesTestSupport.h"

namespace ndl_test {
namespace {

using ORN_dicom::iDDE;

class LUTDepth : public ModulesTest {
 protected:
  // A data set with one table item in the module's sequence; Pixel Representation 1 in the
  // item when signedFirst.
  void TableItem(ndl::DataSet& set, uint32_t sequenceTag, std::vector<int> descriptor, const std::vector<int>& entries,
                 bool signedFirst) {
    iDDE* sq = F()->MakeSequence(static_cast<uint16_t>(sequenceTag >> 16), static_cast<uint16_t>(sequenceTag), 0);
    ASSERT_TRUE(set.Insert(sq));
    iDDE* item = F()->MakeItem(0);
    if (signedFirst) item->GetItem()->Insert(F()->MakeDDE(0x0028, 0x0103, 1, 1));
    iDDE* d = F()->MakeDDEWithVR(0x0028, 0x3002, "US", 0);
    for (int v : descriptor) d->AddUShort(static_cast<uint16_t>(v));
    item->GetItem()->Insert(d);
    iDDE* data = F()->MakeDDEWithVR(0x0028, 0x3006, "OW", 0);
    for (int v : entries) data->AddUShort(static_cast<uint16_t>(v));
    item->GetItem()->Insert(data);
    sq->GetSequence()->Append(item);
  }
  // The descriptor of the first item of the sequence.
  std::vector<int> Descriptor(ndl::DataSet& set, uint32_t sequenceTag) {
    std::vector<int> values;
    iDDE* sq = set.Find(sequenceTag);
    if (sq == nullptr || sq->GetSequence() == nullptr || sq->GetSequence()->Count() == 0) return values;
    iDDE* d = sq->GetSequence()->At(0)->GetItem()->Find(tag::LUTDescriptor);
    uint16_t v = 0;
    for (int32_t i = 0; d != nullptr && d->GetUShortAt(v, i); ++i) values.push_back(v);
    return values;
  }
  // Reads the table from one data set, copies the module set and writes the copy into another;
  // the descriptor written.
  template <class Module>
  std::vector<int> RoundTrip(uint32_t sequenceTag, const std::vector<int>& descriptor, const std::vector<int>& entries,
                             bool signedFirst) {
    ORN_dicom::TanIOD source;
    TableItem(source, sequenceTag, descriptor, entries, signedFirst);
    Module read;
    read.InitializeFromDataSet(FFile, source);
    if (read.GetCount() != 1) return {};
    Module copy;
    if (!copy.Assign(read)) return {};
    ORN_dicom::TanIOD written;
    if (!copy.Write(written, F())) return {};
    return Descriptor(written, sequenceTag);
  }
  ORN_dicom::TanDicomFileObject FFile;
};

TEST_F(LUTDepth, ReadTablesAreWrittenWithSixteenBitsOrTheirKeptDepth) {
  std::vector<int> small4096(4096), twelveBits4096(4096);
  for (int i = 0; i < 4096; ++i) {
    small4096[i] = i / 2;
    twelveBits4096[i] = i;
  }
  struct Case {
    const char* what;
    std::vector<int> descriptor;
    std::vector<int> entries;
    bool signedFirst;
    std::vector<int> written;
  } cases[] = {
      // 16 stays 16 whatever the entries reach (they once came back with the smallest depth).
      {"16 bits, entries under 20000", {4, 0, 16}, {7, 100, 5000, 19999}, false, {4, 0, 16}},
      {"16 bits, first -1024", {4096, 64512, 16}, small4096, true, {4096, 64512, 16}},
      {"16 bits, 12-bit entries", {4096, 0, 16}, twelveBits4096, false, {4096, 0, 16}},
      // Any depth outside 10 to 15 is written as 16.
      {"4 bits", {4, 0, 4}, {1, 2, 3, 4}, false, {4, 0, 16}},
      {"40 bits", {4, 0, 40}, {1, 2, 3, 4}, false, {4, 0, 16}},
      // A depth of 10 to 15 whose entries fit in it is kept: 16 would change the output range.
      {"12 bits", {4096, 0, 12}, twelveBits4096, false, {4096, 0, 12}},
      {"12 bits, small entries", {4, 0, 12}, {0, 1, 2, 3}, false, {4, 0, 12}},
      {"10 bits, first -1024", {4, 64512, 10}, {0, 1023, 512, 9}, true, {4, 64512, 10}},
      // Entries that do not fit the depth named are written as the 16 bits they need.
      {"12 bits, an entry above 4095", {4, 0, 12}, {0, 1, 4096, 3}, false, {4, 0, 16}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RoundTrip<ndl::TanVOILUTModule>(tag::VOILUTSequence, c.descriptor, c.entries, c.signedFirst),
              c.written);
    EXPECT_EQ(RoundTrip<ndl::TanPresentationLUTModule>(tag::PresentationLUTSequence, c.descriptor, c.entries,
                                                       c.signedFirst),
              c.written);
  }
}

TEST_F(LUTDepth, TablesMadeInMemoryAreWrittenWithSixteenBits) {
  std::vector<unsigned short> entries(4096);
  for (int i = 0; i < 4096; ++i) entries[i] = static_cast<unsigned short>(i);
  ndl::TanVOILUTModule voi;
  voi.InsertNew(-1)->SetTable16(entries.data(), 4096, -1024, nullptr);
  ORN_dicom::TanIOD voiData;
  ASSERT_TRUE(voi.Write(voiData, F()));
  EXPECT_EQ(Descriptor(voiData, tag::VOILUTSequence), (std::vector<int>{4096, 64512, 16}));
  ndl::TanPresentationLUTModule presentation;
  presentation.InsertNew(-1)->SetTable16(entries.data(), 4096, 0, nullptr);
  ORN_dicom::TanIOD presentationData;
  ASSERT_TRUE(presentation.Write(presentationData, F()));
  EXPECT_EQ(Descriptor(presentationData, tag::PresentationLUTSequence), (std::vector<int>{4096, 0, 16}));
}

}  // namespace
}  // namespace ndl_test
