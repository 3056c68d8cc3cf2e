// The Part 10 file object: every error text, kinds and UIDs, header reads, and memory and
// stream reads that agree on real files.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>

#include "components/tagbook/TagNames.h"
#include "dicom/elements/dataset/TanDDEItemValue.h"
#include "dicom/elements/dataset/TanEPDValue.h"
#include "dicom/io/file/TanDicomFileObject.h"
#include "dicom/io/iod/TanDDEFactory.h"
#include "dicom/io/tests/Bytes.h"
#include "platform/memory/tests/MemoryFaults.h"

namespace ORN_dicom {
namespace {

using testing::Bytes;
using testing::Part10;

std::string FromStream(TanDicomFileObject& f, const Bytes& b, bool header = false) {
  auto in = b.stream();
  return header ? f.ReadHeaderFromStream(in, false) : f.ReadFromStream(in, false);
}

std::string FromMemory(TanDicomFileObject& f, const Bytes& b, bool header = false) {
  auto buf = b.copy();
  return header ? f.ReadHeaderFromMemory(buf.get(), b.size(), false) : f.ReadFromMemory(buf.get(), b.size(), false);
}

// Tag, VR, length and size of every element, nested sets included.
void Signature(const TanDDESet<iDDE>& set, std::string& out) {
  for (uint32_t i = 0; i < set.Count(); ++i) {
    iDDE* e = set.At(i);
    out += e->TagText() + " " + e->VRText() + " " + std::to_string(e->Length()) + " " + std::to_string(e->Size()) + "\n";
    if (auto* s = e->ValueAs<TanDDEItemValue>()) Signature(*s, out);
    if (auto* s = e->ValueAs<TanDDESequenceValue>()) Signature(*s, out);
    if (auto* s = e->ValueAs<TanEPDValue>()) Signature(*s, out);
  }
}

std::string Signature(const TanDicomFileObject& f) {
  std::string s;
  Signature(f.FMetaGroup, s);
  s += "--\n";
  Signature(f.FDataSet, s);
  return s;
}

class FileObject : public ::testing::Test {
 protected:
  void SetUp() override { EnsureDDERegistry(); }
  TanDicomFileObject f;
};

// File objects live on the private heap of their size, which exists while one of them does.
TEST(FileObjectHeap, ObjectsComeFromThePrivateHeapOfTheirSize) {
  using Heap = nalloc::TanMSMemoryHeapAllocator<sizeof(TanDicomFileObject)>;
  const int32_t before = Heap::UseCount();
  auto* file = new TanDicomFileObject();
  ASSERT_NE(file, nullptr);
  EXPECT_NE(Heap::Heap(), nullptr);
  EXPECT_EQ(Heap::UseCount(), before + 1);
  delete file;
  EXPECT_EQ(Heap::UseCount(), before);
}

TEST_F(FileObject, ErrorTexts) {
  Bytes shortBlock;
  shortBlock.b.assign(131, 0);
  EXPECT_EQ(FromMemory(f, shortBlock), "Preamble does not correspond with DICOM 3.0.");
  Bytes onlyPrefix;
  onlyPrefix.b.assign(128, 0);
  onlyPrefix.str("DICM");
  EXPECT_EQ(FromMemory(f, onlyPrefix), "Transfer Syntax UID is not presented.");
  Bytes lower;
  lower.b.assign(128, 0);
  lower.str("dicm");
  EXPECT_EQ(FromMemory(f, lower), "Preamble does not correspond with DICOM 3.0.");
  EXPECT_EQ(FromStream(f, lower), "Preamble does not correspond with DICOM 3.0.");
  std::istringstream bad;
  bad.setstate(std::ios::badbit);
  EXPECT_EQ(f.ReadFromStream(bad, false), "Input stream is not good.");

  const Bytes j2k = Part10("1.2.840.10008.1.2.4.90", Bytes().expl(0x0008, 0x0060, "CS", "CT"));
  EXPECT_EQ(FromStream(f, j2k), "Unsupported representation type (1.2.840.10008.1.2.4.90).");
  EXPECT_EQ(FromMemory(f, j2k), "Unsupported representation type (1.2.840.10008.1.2.4.90) .");
  EXPECT_EQ(f.GetTransferSyntaxKind(), TransferSyntaxKind::Unsupported);

  // The meta group ends inside an element.
  Bytes cutMeta = Part10("1.2.840.10008.1.2.1", Bytes());
  cutMeta.b.resize(cutMeta.b.size() - 3);
  EXPECT_EQ(FromStream(f, cutMeta).rfind("Unable to read a header (", 0), 0u);
  // The data set ends inside an element.
  Bytes cutData = Part10("1.2.840.10008.1.2.1", Bytes().expl(0x0008, 0x0060, "CS", "CT").expl(0x0010, 0x0010, "PN", "Doe^John"));
  cutData.b.resize(cutData.b.size() - 3);
  EXPECT_EQ(FromMemory(f, cutData), "Unable to read a content (Unable to make DDE[0010,0010]).");
  EXPECT_EQ(FromStream(f, cutData).rfind("Unable to read a content (", 0), 0u);

  const std::string missing = "/nonexistent/file.dcm";
  EXPECT_EQ(f.LoadFromFile(missing, false), "Cannot open the file \"" + missing + "\".");
}

TEST_F(FileObject, KindsUIDsAndHeaderReads) {
  Bytes data;
  data.expl(0x0008, 0x0060, "CS", "MR");
  data.tag(0x7FE0, 0x0010).str("OB").u16(0).u32(0xFFFFFFFF).item(0).item(2).raw({0xFF, 0xD8}).sequenceEnd();
  const Bytes jpeg = Part10("1.2.840.10008.1.2.4.50", data);
  for (bool stream : {false, true}) {
    EXPECT_EQ(stream ? FromStream(f, jpeg) : FromMemory(f, jpeg), "");
    EXPECT_EQ(f.GetTransferSyntaxKind(), TransferSyntaxKind::LossyJpeg);
    EXPECT_EQ(f.FDataSet.GetTransferSyntaxUID(), "1.2.840.10008.1.2.4.50");
    EXPECT_EQ(f.FDataSet.Count(), 2u);
    EXPECT_EQ(f.GetModality(), "MR");
    EXPECT_TRUE(f.HasContent());
    EXPECT_EQ(stream ? FromStream(f, jpeg, true) : FromMemory(f, jpeg, true), "");
    EXPECT_EQ(f.FDataSet.Count(), 1u);  // header reads stop before the pixel data
  }
  // A UID padded with NUL.
  EXPECT_EQ(TanDicomFileObject::KindFromTransferSyntax(std::string("1.2.840.10008.1.2\0", 18)),
            TransferSyntaxKind::ImplicitLittle);
  // Big endian is decoded from the first data-set tag on.
  Bytes be;
  be.big = true;
  be.tag(0x0008, 0x0060).str("CS").u16(2).str("CT");
  EXPECT_EQ(FromStream(f, Part10("1.2.840.10008.1.2.2", be)), "");
  EXPECT_EQ(f.GetModality(), "CT");
  f.Clear();
  EXPECT_FALSE(f.HasContent());
}

TEST_F(FileObject, AnElementBelowGroup2AfterTheMetaGroupStartsTheDataSet) {
  Bytes data;
  data.implicit(0x0001, 0x0001, "ab").implicit(0x0008, 0x0060, "CT");
  const Bytes file = Part10("1.2.840.10008.1.2", data);
  for (bool stream : {false, true}) {
    EXPECT_EQ(stream ? FromStream(f, file) : FromMemory(f, file), "");
    EXPECT_EQ(f.FMetaGroup.Count(), 3u);
    EXPECT_EQ(f.FDataSet.Count(), 2u);
  }
}

TEST_F(FileObject, MemoryReadStartsWhereTheMetaReadStopped) {
  // A meta group holding an out-of-order element that the skip flag drops: the data set
  // starts after it all the same.
  Bytes file = Part10("1.2.840.10008.1.2.1", Bytes());
  file.expl(0x0002, 0x0001, "OB", std::string("\0\1", 2));
  file.expl(0x0008, 0x0060, "CS", "CT");
  auto buf = file.copy();
  EXPECT_EQ(f.ReadFromMemory(buf.get(), file.size(), true), "");
  const std::string memory = Signature(f);
  auto in = file.stream();
  EXPECT_EQ(f.ReadFromStream(in, true), "");
  EXPECT_EQ(Signature(f), memory);
  EXPECT_EQ(f.GetModality(), "CT");
}

// Every file of pydicom's test set reads alike from memory and from a stream, whole and
// header only, and a truncated file gives the read error.
TEST_F(FileObject, PydicomTestFilesReadAlikeFromMemoryAndStream) {
  const std::filesystem::path folder = DICOM_IO_PYDICOM_FILES;
  if (!std::filesystem::exists(folder)) GTEST_SKIP() << "pydicom's test files are not installed";
  int read = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string name = entry.path().filename().string();
    for (bool header : {false, true}) {
      std::vector<uint8_t> copy(bytes.begin(), bytes.end());
      const std::string fromMemory = header ? f.ReadHeaderFromMemory(copy.data(), copy.size(), false)
                                            : f.ReadFromMemory(copy.data(), copy.size(), false);
      const std::string memory = fromMemory.empty() ? Signature(f) : std::string();
      const std::string fromFile = header ? f.LoadHeaderFromFile(entry.path().string(), false)
                                          : f.LoadFromFile(entry.path().string(), false);
      EXPECT_EQ(fromFile.empty(), fromMemory.empty()) << name << ": " << fromFile << " / " << fromMemory;
      if (fromFile.empty() && fromMemory.empty()) {
        EXPECT_EQ(Signature(f), memory) << name;
        ++read;
      }
    }
    if (name == "MR_truncated.dcm" || name == "rtplan_truncated.dcm") {
      EXPECT_EQ(f.LoadFromFile(entry.path().string(), false).rfind("Unable to read a content (", 0), 0u) << name;
    }
  }
  EXPECT_GT(read, 50);
}

// The whole native frames of pydicom's files: a frame is Rows x Columns x Samples per Pixel x
// Bits Allocated, but a 4:2:2 YBR row holds four samples per two columns (Y Y Cb Cr), so its
// 100 x 100 frame is 20000 bytes, not 30000.
TEST_F(FileObject, WholeFramesPresentCountsNativeFramesOfTheirSize) {
  const std::filesystem::path folder = DICOM_IO_PYDICOM_FILES;
  if (!std::filesystem::exists(folder)) GTEST_SKIP() << "pydicom's test files are not installed";
  const std::pair<const char*, int64_t> cases[] = {{"SC_ybr_full_422_uncompressed.dcm", 1},
                                                   {"SC_rgb_small_odd.dcm", 1},
                                                   {"MR_small.dcm", 1},
                                                   {"liver_1frame.dcm", 1},
                                                   {"rtdose.dcm", 15}};
  for (const auto& [name, frames] : cases) {
    ASSERT_EQ(f.LoadFromFile((folder / name).string(), false), "") << name;
    EXPECT_EQ(f.WholeFramesPresent(), frames) << name;
  }
}

// A file with one to four bytes after its last element reads as without them, from a file,
// a stream and memory; five bytes are an element header cut off.
TEST_F(FileObject, FewBytesAfterTheLastElementAreLeftUnread) {
  const std::filesystem::path source = std::filesystem::path(DICOM_IO_PYDICOM_FILES) / "CT_small.dcm";
  if (!std::filesystem::exists(source)) GTEST_SKIP() << "pydicom's test files are not installed";
  std::ifstream in(source, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(f.LoadFromFile(source.string(), false), "");
  const std::string whole = Signature(f);
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "vistrel_ct_small_tail.dcm";
  for (size_t extra : {1, 4, 5}) {
    SCOPED_TRACE(extra);
    const std::string longer = bytes + std::string(extra, '\x01');
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(longer.data(), std::streamsize(longer.size()));
    std::vector<uint8_t> copy(longer.begin(), longer.end());
    const std::string results[] = {f.LoadFromFile(path.string(), false),
                                   f.ReadFromMemory(copy.data(), uint32_t(copy.size()), false),
                                   FromStream(f, Bytes().str(longer))};
    for (const std::string& result : results) {
      if (extra <= 4) {
        EXPECT_EQ(result, "");
      } else {
        EXPECT_EQ(result.rfind("Unable to read a content (", 0), 0u) << result;
      }
    }
    if (extra <= 4) {
      EXPECT_EQ(Signature(f), whole);
    }
  }
  std::filesystem::remove(path);
}

// Large values read from a file keep their bytes whatever runs of zeros they hold, also when
// the value takes over the mapping of an earlier one that held other bytes.
TEST_F(FileObject, LargeValuesWithRunsOfZerosReadExactly) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "vistrel_large_values.dcm";
  constexpr uint32_t kSize = 4u << 20;  // several pieces of the reader
  struct Case {
    const char* name;
    std::function<uint8_t(uint32_t)> byte;
  };
  const std::vector<Case> cases = {
      {"all ones", [](uint32_t) { return uint8_t{0xFF}; }},
      {"all zeros (a reused mapping is cleared)", [](uint32_t) { return uint8_t{0}; }},
      {"zeros, then data", [](uint32_t i) { return uint8_t(i < kSize / 2 ? 0 : i % 251 + 1); }},
      {"data, zeros, data", [](uint32_t i) { return uint8_t(i < kSize / 4 || i > 3 * (kSize / 4) ? i % 7 + 1 : 0); }},
      {"zeros, one byte in the middle, zeros, last byte", [](uint32_t i) { return uint8_t(i == kSize / 2 || i == kSize - 1 ? 9 : 0); }},
  };
  for (const Case& c : cases) {
    std::string value(kSize, '\0');
    for (uint32_t i = 0; i < kSize; ++i) value[i] = static_cast<char>(c.byte(i));
    Bytes data;
    data.expl(0x0010, 0x0010, "PN", "Big^Value").expl(0x7FE0, 0x0010, "OB", value);
    const Bytes file = Part10("1.2.840.10008.1.2.1", data);
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(file.b.data()), file.size());
    }
    ASSERT_EQ(f.LoadFromFile(path.string(), false), "") << c.name;
    iDDE* pixels = f.FDataSet.Find(tag::PixelData);
    ASSERT_NE(pixels, nullptr) << c.name;
    ASSERT_EQ(pixels->GetLength(), kSize) << c.name;
    EXPECT_EQ(std::memcmp(pixels->GetData(), value.data(), kSize), 0) << c.name;
    f.Clear();  // its mapping waits for the next case
  }
  std::filesystem::remove(path);
}

// The resident memory of this process in KiB, from /proc.
uint64_t ResidentKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stoull(line.substr(6));
  }
  return 0;
}

// A sparse file that declares 512 MiB of pixel data (a few hundred bytes on the disk) reads,
// whole and as a header, without taking that memory: its zeros are never written anywhere.
TEST_F(FileObject, SparseFileDeclaringHugePixelDataReadsWithLittleMemory) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "vistrel_sparse_pixels.dcm";
  constexpr uint32_t kDeclared = 512u << 20;
  Bytes data;
  data.expl(0x0010, 0x0010, "PN", "Sparse^File").tag(0x7FE0, 0x0010).str("OW").u16(0).u32(kDeclared);
  const Bytes head = Part10("1.2.840.10008.1.2.1", data);
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(head.b.data()), head.size());
  }
  std::filesystem::resize_file(path, head.size() + uint64_t{kDeclared});

  const uint64_t before = ResidentKiB();
  ASSERT_EQ(f.LoadFromFile(path.string(), false), "");
  iDDE* pixels = f.FDataSet.Find(tag::PixelData);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(pixels->GetLength(), kDeclared);
  EXPECT_EQ(pixels->GetData()[0], 0);
  EXPECT_EQ(pixels->GetData()[kDeclared - 1], 0);
  const uint64_t grown = ResidentKiB() - before;
  EXPECT_LT(grown, 64u * 1024) << "KiB resident after the read";
  f.Clear();
  ASSERT_EQ(f.LoadHeaderFromFile(path.string(), false), "");
  EXPECT_EQ(f.FDataSet.Find(tag::PixelData), nullptr);
  ASSERT_NE(f.FDataSet.Find(tag::PatientName), nullptr);
  EXPECT_EQ(f.FDataSet.Find(tag::PatientName)->GetString(), "Sparse^File");
  std::filesystem::remove(path);
}

// A read without the pixel value takes what the whole read takes, in each native syntax and at
// both sides of the size from which values are checked against the end: the same elements
// (those after the pixel data too), the pixel data empty, and the same refusals.
TEST_F(FileObject, ReadWithoutPixelValueTakesAndRefusesWhatTheWholeReadDoes) {
  struct Syntax {
    const char* uid;
    bool implicit, big;
  };
  const Syntax syntaxes[] = {{"1.2.840.10008.1.2", true, false},
                             {"1.2.840.10008.1.2.1", false, false},
                             {"1.2.840.10008.1.2.2", false, true}};
  // One element; `declared` is its length field.
  const auto element = [](Bytes& d, const Syntax& s, uint16_t g, uint16_t e, const char* vr, const std::string& value,
                          uint32_t declared) {
    d.tag(g, e);
    if (s.implicit) d.u32(declared);
    else if (std::string(vr) == "OW" || std::string(vr) == "OB") d.str(vr).u16(0).u32(declared);
    else d.str(vr).u16(declared);
    d.str(value);
  };
  struct Case {
    const char* what;
    uint32_t pixels;    // bytes of pixel value written
    uint32_t declared;  // its length field
    bool after;         // trailing padding follows
    bool lateModality;  // a Modality after the pixel data (out of order)
  };
  const Case cases[] = {{"small value, padding after", 6, 6, true, false},
                        {"large value", 0x20000, 0x20000, false, false},
                        {"large value, padding after", 0x20000, 0x20000, true, false},
                        {"small value cut short", 6, 10, false, false},
                        {"large value cut short", 0x20000, 0x20010, false, false},
                        {"element out of order after it", 6, 6, false, true}};
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "vistrel_without_pixel_value.dcm";
  for (const Syntax& syntax : syntaxes)
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(syntax.uid) + ": " + c.what);
      Bytes data;
      data.big = syntax.big;
      element(data, syntax, 0x0008, 0x0060, "CS", "CT", 2);
      element(data, syntax, 0x7FE0, 0x0010, "OW", std::string(c.pixels, '\7'), c.declared);
      if (c.after) element(data, syntax, 0xFFFC, 0xFFFC, "OB", std::string(4, '\0'), 4);
      if (c.lateModality) element(data, syntax, 0x0008, 0x0060, "CS", "MR", 2);
      const Bytes file = Part10(syntax.uid, data);
      {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(file.b.data()), file.size());
      }
      TanDicomFileObject whole;
      const std::string wholeResult = whole.LoadFromFile(path.string(), false);
      const std::string result = f.LoadWithoutPixelValue(path.string(), false);
      EXPECT_EQ(result, wholeResult);
      const bool readable = c.pixels == c.declared && !c.lateModality;
      EXPECT_EQ(result.empty(), readable);
      if (!readable) continue;
      EXPECT_EQ(f.FFileName, path.string());
      EXPECT_EQ(f.FDataSet.Count(), whole.FDataSet.Count());
      if (f.FDataSet.Count() != whole.FDataSet.Count()) continue;
      for (uint32_t i = 0; i < f.FDataSet.Count(); ++i) {
        iDDE* mine = f.FDataSet.At(i);
        iDDE* theirs = whole.FDataSet.At(i);
        EXPECT_EQ(mine->Tag(), theirs->Tag());
        EXPECT_EQ(mine->VR(), theirs->VR());
        if (mine->Tag() == tag::PixelData) {
          EXPECT_EQ(theirs->GetLength(), c.pixels);
          EXPECT_EQ(mine->GetLength(), 0u);  // not read
        } else {
          EXPECT_EQ(mine->GetString(), theirs->GetString());
        }
      }
    }
  // Encapsulated pixel data is read as always.
  Bytes data;
  data.expl(0x0008, 0x0060, "CS", "MR").tag(0x7FE0, 0x0010).str("OB").u16(0).u32(0xFFFFFFFFu);
  data.item(0).item(4).str("abcd").sequenceEnd();
  const Bytes jpeg = Part10("1.2.840.10008.1.2.4.50", data);
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(jpeg.b.data()), jpeg.size());
  }
  TanDicomFileObject whole;
  ASSERT_EQ(whole.LoadFromFile(path.string(), false), "");
  ASSERT_EQ(f.LoadWithoutPixelValue(path.string(), false), "");
  EXPECT_EQ(Signature(f), Signature(whole));
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace ORN_dicom

namespace ORN_dicom {
namespace {

// Emptying a file object asks the task allocator to give its free memory back.
TEST_F(FileObject, ClearMinimizesTheTaskAllocatorsHeap) {
  const uint32_t before = platform::testing::TaskAllocatorMinimizeCalls();
  f.Clear();
  EXPECT_EQ(platform::testing::TaskAllocatorMinimizeCalls(), before + 1);
}

}  // namespace
}  // namespace ORN_dicom
