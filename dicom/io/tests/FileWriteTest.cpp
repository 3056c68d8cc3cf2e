// Writing Part 10 files: the default meta group, the four writers agreeing byte for byte, a
// failed write leaving the old file alone, the private pixel-data index, and loading through
// memory agreeing with reading the file.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <utility>
#include <vector>

#include "components/tagbook/TagNames.h"
#include "dicom/elements/dataset/TanDDEItemValue.h"
#include "dicom/elements/dataset/TanEPDValue.h"
#include "dicom/elements/dataset/TanFrames.h"
#include "dicom/elements/element/ElementClasses.h"
#include "dicom/io/file/TanDicomFileObject.h"
#include "dicom/io/file/TanMappedWindowBuffer.h"
#include "dicom/io/file/TanPrivatePixelDataInfo.h"
#include "platform/files/SafeFileWrite.h"
#include "dicom/io/iod/TanDDEFactory.h"
#include "platform/core/LastError.h"
#include "platform/files/FileAttributes.h"
#include "platform/files/FileHandle.h"
#include "platform/files/MappingOnFile.h"
#include "platform/files/tests/BoundedFifoRead.h"
#include "tests/tools/PeakMemoryGrowth.h"
#include "tests/tools/ReadAll.h"

namespace ORN_dicom {
namespace {

namespace fs = std::filesystem;

using vistrel_tests::ReadAll;

// An index past the frames or fragments throws out_of_range with the text "vector".
void ExpectOutOfRangeVector(const std::function<void()>& access) {
  try {
    access();
    ADD_FAILURE() << "no exception";
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "vector");
  }
}

void Put(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

uint32_t U32(const std::string& s, std::size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(s[at + i]);
  return v;
}

void Signature(const TanDDESet<iDDE>& set, std::string& out) {
  for (uint32_t i = 0; i < set.Count(); ++i) {
    iDDE* e = set.At(i);
    out += e->TagText() + " " + e->VRText() + " " + std::to_string(e->Length()) + " " + std::to_string(e->Size());
    if (const unsigned char* d = e->GetData()) out += " " + std::string(reinterpret_cast<const char*>(d), e->GetLength());
    else out += " " + e->GetString();
    out += "\n";
    if (auto* s = e->ValueAs<TanDDEItemValue>()) Signature(*s, out);
    if (auto* s = e->ValueAs<TanDDESequenceValue>()) Signature(*s, out);
    if (auto* s = e->ValueAs<TanEPDValue>()) Signature(*s, out);
  }
}

std::string DataSignature(const TanDicomFileObject& f) {
  std::string s;
  Signature(f.FDataSet, s);
  return s;
}

std::string FullSignature(const TanDicomFileObject& f) {
  std::string s;
  Signature(f.FMetaGroup, s);
  return s + "--\n" + DataSignature(f);
}

std::vector<fs::path> PydicomFiles() {
  std::vector<fs::path> files;
  const fs::path folder = DICOM_IO_PYDICOM_FILES;
  if (!fs::exists(folder)) return files;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".dcm") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

// Every file left in the folder, to show that no temporary stays behind.
std::vector<std::string> Listing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class FileWrite : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureDDERegistry();
    dir = fs::temp_directory_path() /
          ("vistrel_write_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
           std::to_string(std::random_device{}()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    TanDicomFileObject::FWriteFaultHook = nullptr;
    fs::remove_all(dir);
  }

  // A small explicit little-endian data set, optionally without its SOP UIDs.
  static void MakeDataSet(TanDicomFileObject& f, bool uids = true, uint32_t pixelBytes = 8) {
    TanDDEFactory factory(TransferSyntaxKind::ExplicitLittle);
    f.FDataSet.SetTransferSyntaxKind(TransferSyntaxKind::ExplicitLittle);
    if (uids) {
      f.FDataSet.Insert(factory->MakeDDE(0x0008, 0x0016, 1, "1.2.840.10008.5.1.4.1.1.7"));
      f.FDataSet.Insert(factory->MakeDDE(0x0008, 0x0018, 1, "1.2.3.4.5"));
    }
    f.FDataSet.Insert(factory->MakeDDE(0x0010, 0x0010, 1, "Doe^John"));
    f.FDataSet.Insert(factory->MakeDDE(0x0028, 0x0010, 1, 2));
    f.FDataSet.Insert(factory->MakeDDE(0x0028, 0x0011, 1, 2));
    std::vector<unsigned char> pixels(pixelBytes);
    for (uint32_t i = 0; i < pixelBytes; ++i) pixels[i] = static_cast<unsigned char>(i * 7 + 1);
    f.FDataSet.Insert(factory->MakeDDE(0x7FE0, 0x0010, 1, pixelBytes, static_cast<const void*>(pixels.data())));
  }

  fs::path dir;
};

TEST_F(FileWrite, DefaultMetaGroupFromBufferAndMappedWriters) {
  for (bool asynchronous : {true, false}) {
    for (bool uids : {true, false}) {
      TanDicomFileObject f;
      MakeDataSet(f, uids);
      const uint32_t dataSize = f.FDataSet.Length();
      const fs::path out = dir / "default.dcm";
      ASSERT_TRUE(asynchronous ? f.WriteAsynchronous(out.string()) : f.WriteMapped(out.string())) << f.FLastError;
      EXPECT_EQ(f.FLastError, "");
      const std::string b = ReadAll(out);
      ASSERT_EQ(b.size(), 132u + f.FMetaGroup.Length() + dataSize);
      EXPECT_EQ(b.size(), f.GetEncodedSize());
      EXPECT_EQ(b.substr(0, 128), std::string(128, '\0'));
      EXPECT_EQ(b.substr(128, 4), "DICM");
      EXPECT_EQ(b.substr(132, 6), std::string("\x02\x00\x00\x00UL", 6));
      // The group length counts the bytes from the end of (0002,0000) to the data set.
      EXPECT_EQ(U32(b, 140), f.FMetaGroup.Length() - 12);
      EXPECT_EQ(f.FMetaGroup.At(0)->Tag(), tag::FileMetaInformationGroupLength);
      EXPECT_EQ(f.FMetaGroup.Find(tag::TransferSyntaxUID)->GetString(), "1.2.840.10008.1.2.1");
      EXPECT_EQ(f.FMetaGroup.Find(tag::ImplementationClassUID)->GetString(), "2.25.40263187551.0.20041017");
      EXPECT_EQ(f.FMetaGroup.Find(tag::ImplementationVersionName)->GetString(), "ORN_V3");
      EXPECT_EQ(f.FMetaGroup.Find(tag::SourceApplicationEntityTitle)->GetString(), "No AETitle");
      EXPECT_EQ(f.FMetaGroup.Find(tag::MediaStorageSOPClassUID)->GetLength(), uids ? 26u : 0u);
      EXPECT_EQ(f.FMetaGroup.Find(tag::MediaStorageSOPInstanceUID)->GetLength(), uids ? 10u : 0u);

      TanDicomFileObject back;
      ASSERT_EQ(back.LoadFromFile(out.string(), false), "");
      EXPECT_EQ(FullSignature(back), FullSignature(f));
      EXPECT_EQ(Listing(dir), std::vector<std::string>{"default.dcm"});
    }
  }
}

// The stream and memory writers write whatever the meta group holds: with none, "DICM" is
// followed directly by the data set. A data set without a transfer syntax is refused by every
// writer; the memory writer leaves the last error text as it was.
TEST_F(FileWrite, EmptyMetaGroupIsWrittenAsItIsAndUnknownKindIsRefused) {
  const fs::path out = dir / "old.dcm";
  Put(out, "old content");
  TanDicomFileObject noMeta;
  MakeDataSet(noMeta);
  const uint32_t size = noMeta.GetEncodedSize();
  ASSERT_TRUE(noMeta.SaveToFile((dir / "bare.dcm").string())) << noMeta.FLastError;
  const std::string bare = ReadAll(dir / "bare.dcm");
  ASSERT_EQ(bare.size(), size);
  EXPECT_EQ(bare.substr(128, 4), "DICM");
  EXPECT_NE(bare.substr(132, 2), std::string("\x02\x00", 2));  // no group 0002: the data set's first element
  std::ostringstream sink;
  EXPECT_TRUE(noMeta.SaveToStream(sink));
  EXPECT_EQ(sink.str(), bare);
  std::vector<unsigned char> block(size);
  noMeta.FLastError = "earlier";
  ASSERT_TRUE(noMeta.WriteToMemory(block.data()));
  EXPECT_EQ(std::string(block.begin(), block.end()), bare);
  EXPECT_EQ(noMeta.FLastError, "earlier");
  EXPECT_TRUE(noMeta.FMetaGroup.IsEmpty());
  fs::remove(dir / "bare.dcm");

  TanDicomFileObject noKind;
  MakeDataSet(noKind);
  noKind.FDataSet.SetTransferSyntaxKind(TransferSyntaxKind::Unsupported);
  for (int writer = 0; writer < 3; ++writer) {
    const bool ok = writer == 0 ? noKind.SaveToFile(out.string())
                    : writer == 1 ? noKind.WriteAsynchronous(out.string())
                                  : noKind.WriteMapped(out.string());
    EXPECT_FALSE(ok);
    EXPECT_EQ(noKind.FLastError, "The data set has no transfer syntax the file can be written in.");
    EXPECT_TRUE(noKind.FMetaGroup.IsEmpty());
  }
  noKind.FLastError = "earlier";
  std::vector<unsigned char> kindBlock(noKind.GetEncodedSize());
  EXPECT_FALSE(noKind.WriteToMemory(kindBlock.data()));
  EXPECT_EQ(noKind.FLastError, "earlier");
  EXPECT_EQ(ReadAll(out), "old content");
  EXPECT_EQ(Listing(dir), std::vector<std::string>{"old.dcm"});
}

TEST_F(FileWrite, EmptyObjectAndStreamErrors) {
  TanDicomFileObject f;
  EXPECT_EQ(f.GetEncodedSize(), 132u);
  EXPECT_FALSE(f.SaveToFile("   "));
  EXPECT_FALSE(f.Save(true));
  std::ostringstream bad;
  bad.setstate(std::ios::badbit);
  EXPECT_FALSE(f.SaveToStream(bad));
  EXPECT_EQ(f.FLastError, "Output stream is not good.");
  MakeDataSet(f);
  f.WriteToMemory(nullptr);
  EXPECT_FALSE(f.WriteMapped((dir / "no" / "such" / "folder.dcm").string()));
  EXPECT_EQ(f.FLastError, "The system cannot find the path specified.\r\n");
  EXPECT_FALSE(fs::exists(dir / "no"));
}

// Every file the reader takes is written alike by all four writers, and reads back as it was.
TEST_F(FileWrite, PydicomFilesWrittenAlikeByEveryWriterAndReadBack) {
  const auto files = PydicomFiles();
  if (files.empty()) GTEST_SKIP() << "pydicom's test files are not installed";
  int written = 0;
  for (const auto& path : files) {
    SCOPED_TRACE(path.filename().string());
    TanDicomFileObject f;
    if (!f.LoadFromFile(path.string(), false).empty() || f.FMetaGroup.IsEmpty()) continue;
    const std::string before = FullSignature(f);
    const fs::path a = dir / "stream.dcm", b = dir / "async.dcm", c = dir / "mapped.dcm";
    ASSERT_TRUE(f.SaveToFile(a.string())) << f.FLastError;
    ASSERT_TRUE(f.WriteAsynchronous(b.string())) << f.FLastError;
    ASSERT_TRUE(f.WriteMapped(c.string())) << f.FLastError;
    std::string memory(f.GetEncodedSize(), '\x55');
    ASSERT_TRUE(f.WriteToMemory(memory.data()));
    const std::string bytes = ReadAll(a);
    EXPECT_EQ(bytes.size(), f.GetEncodedSize());
    EXPECT_EQ(ReadAll(b), bytes);
    EXPECT_EQ(ReadAll(c), bytes);
    EXPECT_EQ(memory, bytes);
    EXPECT_EQ(FullSignature(f), before);
    TanDicomFileObject back;
    ASSERT_EQ(back.LoadFromFile(a.string(), false), "");
    EXPECT_EQ(FullSignature(back), before);
    ++written;
  }
  EXPECT_GT(written, 20);
}

// A write that fails at any piece leaves the old file byte-identical and no temporary behind.
TEST_F(FileWrite, FailedWriteLeavesTheOldFileAlone) {
  TanDicomFileObject f;
  MakeDataSet(f, true, 3 * 1024 * 1024);
  const fs::path out = dir / "target.dcm";
  const std::string old = "an older file that must survive";
  struct Case {
    const char* name;
    int writer;
    uint64_t failAt;
    const char* message;
  };
  const Case cases[] = {
      {"stream", 0, 0, "Error occured while saving."},
      {"buffer, first piece", 1, 0, "There is not enough space on the disk."},
      {"buffer, third piece", 1, 2 * 1024 * 1024, "There is not enough space on the disk."},
      {"mapped", 2, 0, "Internal error occured while synchronous writting operation."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put(out, old);
    TanDicomFileObject::FWriteFaultHook = [&](uint64_t offset) { return offset < c.failAt; };
    if (c.writer == 0) f.WriteAsynchronous((dir / "meta.dcm").string());  // gives f a meta group
    fs::remove(dir / "meta.dcm");
    const bool ok = c.writer == 0   ? f.SaveToFile(out.string())
                    : c.writer == 1 ? f.WriteAsynchronous(out.string())
                                    : f.WriteMapped(out.string());
    EXPECT_FALSE(ok);
    EXPECT_EQ(f.FLastError, c.message);
    EXPECT_EQ(ReadAll(out), old);
    EXPECT_EQ(Listing(dir), std::vector<std::string>{"target.dcm"});
  }
  // Without the fault the same writes replace the file.
  TanDicomFileObject::FWriteFaultHook = nullptr;
  ASSERT_TRUE(f.WriteAsynchronous(out.string()));
  EXPECT_EQ(ReadAll(out).size(), f.GetEncodedSize());
}

// A read-only target is refused by every writer: the old file stays as it was and no
// temporary is left beside it.
TEST_F(FileWrite, ReadOnlyTargetIsLeftAlone) {
  TanDicomFileObject f;
  MakeDataSet(f);
  ASSERT_TRUE(f.WriteAsynchronous((dir / "meta.dcm").string()));  // gives f a meta group
  fs::remove(dir / "meta.dcm");
  const fs::path out = dir / "target.dcm";
  const std::string old = "a read-only file that must survive";
  Put(out, old);
  ASSERT_TRUE(platform::SetFileAttributes(out.string(), platform::attr::ReadOnly));
  for (int writer = 0; writer < 3; ++writer) {
    SCOPED_TRACE(writer);
    const bool ok = writer == 0   ? f.SaveToFile(out.string())
                    : writer == 1 ? f.WriteAsynchronous(out.string())
                                  : f.WriteMapped(out.string());
    EXPECT_FALSE(ok);
    EXPECT_FALSE(f.FLastError.empty());
    EXPECT_EQ(ReadAll(out), old);
    EXPECT_EQ(Listing(dir), std::vector<std::string>{"target.dcm"});
  }
  ASSERT_TRUE(platform::SetFileAttributes(out.string(), platform::attr::Normal));
}

TEST_F(FileWrite, BufferWriterWritesPiecesOfOneMebibyte) {
  TanDicomFileObject f;
  MakeDataSet(f, true, 8);
  f.WriteAsynchronous((dir / "meta.dcm").string());
  // Grow the pixel data so that the file is 3 MiB and one byte long... or as near as even
  // values allow: 3 MiB + 2 gives four pieces, the last of two bytes.
  const uint32_t rest = f.GetEncodedSize() - 8;
  f.FDataSet.DeleteByTag(tag::PixelData);
  TanDDEFactory factory(TransferSyntaxKind::ExplicitLittle);
  const uint32_t pixels = 3 * 1024 * 1024 + 2 - (rest - 0);
  std::vector<unsigned char> zeros(pixels);
  f.FDataSet.Insert(factory->MakeDDE(0x7FE0, 0x0010, 1, pixels, static_cast<const void*>(zeros.data())));
  ASSERT_EQ(f.GetEncodedSize(), 3u * 1024 * 1024 + 2);
  std::vector<uint64_t> offsets;
  TanDicomFileObject::FWriteFaultHook = [&](uint64_t offset) {
    offsets.push_back(offset);
    return true;
  };
  ASSERT_TRUE(f.WriteAsynchronous((dir / "big.dcm").string()));
  EXPECT_EQ(offsets, (std::vector<uint64_t>{0, 0x100000, 0x200000, 0x300000}));
  EXPECT_EQ(fs::file_size(dir / "big.dcm"), 3u * 1024 * 1024 + 2);
}

// The mapped writer fills its file one window at a time: a file of four windows, with an
// element header across the first border and pixel data across the next ones, comes out as the
// stream and memory writers make it; the fault hook sees the offset of every window.
TEST_F(FileWrite, MappedWriterFillsTheFileWindowByWindow) {
  constexpr uint32_t kWindow = TanMappedWindowBuffer::kWindow;
  TanDicomFileObject f;
  MakeDataSet(f, true, 8);
  ASSERT_TRUE(f.WriteAsynchronous((dir / "meta.dcm").string()));  // gives f a meta group
  fs::remove(dir / "meta.dcm");
  TanDDEFactory factory(TransferSyntaxKind::ExplicitLittle);
  f.FDataSet.DeleteByTag(tag::PixelData);
  // An OB value that ends four bytes before the first border, so that the header of the
  // element after it lies across the border.
  const uint32_t before = f.GetEncodedSize();
  const uint32_t document = kWindow - 4 - before - 12;
  std::vector<unsigned char> bytes(document);
  for (uint32_t i = 0; i < document; ++i) bytes[i] = static_cast<unsigned char>(i * 13 + 5);
  f.FDataSet.Insert(factory->MakeDDEWithVR(0x0042, 0x0011, "OB", 1, document, static_cast<const void*>(bytes.data())));
  ASSERT_EQ(f.GetEncodedSize(), kWindow - 4);
  const uint32_t pixels = 2 * kWindow + 300000;
  std::vector<unsigned char> image(pixels);
  for (uint32_t i = 0; i < pixels; ++i) image[i] = static_cast<unsigned char>(i * 7 + i / 4096);
  f.FDataSet.Insert(factory->MakeDDE(0x7FE0, 0x0010, 1, pixels, static_cast<const void*>(image.data())));
  ASSERT_EQ(f.GetEncodedSize(), kWindow - 4 + 12 + pixels);

  std::vector<uint64_t> offsets;
  TanDicomFileObject::FWriteFaultHook = [&](uint64_t offset) {
    offsets.push_back(offset);
    return true;
  };
  const fs::path mapped = dir / "mapped.dcm", stream = dir / "stream.dcm";
  ASSERT_TRUE(f.WriteMapped(mapped.string())) << f.FLastError;
  // The first window is asked for when the blocks are reserved.
  EXPECT_EQ(offsets, (std::vector<uint64_t>{0, kWindow, 2 * kWindow, 3 * kWindow}));
  TanDicomFileObject::FWriteFaultHook = nullptr;
  ASSERT_TRUE(f.SaveToFile(stream.string())) << f.FLastError;
  std::string memory(f.GetEncodedSize(), '\x55');
  ASSERT_TRUE(f.WriteToMemory(memory.data()));
  const std::string written = ReadAll(mapped);
  EXPECT_TRUE(written == memory) << "the mapped file differs from WriteToMemory";
  EXPECT_TRUE(written == ReadAll(stream)) << "the mapped file differs from the stream writer";
  TanDicomFileObject back;
  ASSERT_EQ(back.LoadFromFile(mapped.string(), false), "");
  EXPECT_EQ(FullSignature(back), FullSignature(f));
  EXPECT_EQ(Listing(dir), (std::vector<std::string>{"mapped.dcm", "stream.dcm"}));
}

// The window buffer on its own: puts of every size across borders of 64 KiB windows give the
// file byte for byte; a byte too many or too few, and a window that cannot be mapped, fail.
TEST_F(FileWrite, WindowBufferPutsAcrossBordersAndReportsFailures) {
  constexpr uint64_t kSize = 4 * 0x10000 + 1234;
  std::string expected(kSize, '\0');
  std::mt19937 random(7);
  for (char& c : expected) c = static_cast<char>(random());
  struct Case {
    const char* name;
    uint64_t put;             // bytes put
    bool closeAfterFirst;     // the mapping goes before the second window is mapped
    bool ok;
    uint32_t error;
  };
  const Case cases[] = {
      {"exact", kSize, false, true, 0},
      {"one byte short", kSize - 1, false, false, 0},
      {"one byte too many", kSize + 1, false, false, 0},
      {"mapping gone", kSize, true, false, platform::err::InvalidHandle},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = dir / "window.bin";
    Put(path, std::string(kSize, 'x'));
    const platform::FileHandle file =
        platform::CreateFile(path.string(), platform::access::GenericRead | platform::access::GenericWrite,
                             platform::share::None, platform::Disposition::OpenExisting, 0);
    ASSERT_NE(file, platform::kInvalidFileHandle);
    platform::MappingOnFileHandle mapping = platform::CreateMappingOnFile(file, platform::page::ReadWrite, kSize);
    ASSERT_NE(mapping, platform::kNoMappingOnFile);
    bool ok;
    uint32_t error;
    {
      TanMappedWindowBuffer windows(mapping, kSize, 1000);  // rounded up to 64 KiB
      std::ostream out(&windows);
      std::string source = expected + "!";
      // Single characters, pieces shorter and longer than a window, in turn.
      const uint64_t steps[] = {1, 3, 70000, 1, 65535, 200001};
      uint64_t done = 0;
      for (int i = 0; done < c.put && out.good(); ++i) {
        const uint64_t step = std::min(steps[i % 6], c.put - done);
        if (step == 1) out.put(source[done]);
        else out.write(source.data() + done, static_cast<std::streamsize>(step));
        done += step;
        if (c.closeAfterFirst && done >= 0x10000 && mapping != platform::kNoMappingOnFile) {
          platform::CloseMappingOnFile(mapping);
          mapping = platform::kNoMappingOnFile;
        }
      }
      EXPECT_EQ(out.good(), c.put <= kSize && !c.closeAfterFirst);
      ok = windows.Finish();
      error = windows.Error();
    }
    if (mapping != platform::kNoMappingOnFile) platform::CloseMappingOnFile(mapping);
    platform::CloseFile(file);
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(error, c.error);
    const std::string bytes = ReadAll(path);
    ASSERT_EQ(bytes.size(), kSize);
    if (c.ok) {
      EXPECT_TRUE(bytes == expected);
    }
    // What was put before the failure reached the file.
    EXPECT_EQ(bytes.substr(0, 0x10000), expected.substr(0, 0x10000));
  }
}

// A window after the first that cannot be mapped fails the mapped writer with its own message
// and leaves the old file as it was, with no temporary beside it.
TEST_F(FileWrite, MappedWriterFailingALaterWindowLeavesTheOldFile) {
  TanDicomFileObject f;
  MakeDataSet(f, true, 2 * TanMappedWindowBuffer::kWindow + 1000);  // three windows
  const fs::path out = dir / "target.dcm";
  const std::string old = "an older file that must survive";
  Put(out, old);
  std::vector<uint64_t> offsets;
  TanDicomFileObject::FWriteFaultHook = [&](uint64_t offset) {
    offsets.push_back(offset);
    return offset < 2 * TanMappedWindowBuffer::kWindow;
  };
  EXPECT_FALSE(f.WriteMapped(out.string()));
  EXPECT_EQ(f.FLastError, "Internal error occured while synchronous writting operation.");
  EXPECT_EQ(offsets, (std::vector<uint64_t>{0, TanMappedWindowBuffer::kWindow, 2 * TanMappedWindowBuffer::kWindow}));
  EXPECT_EQ(ReadAll(out), old);
  EXPECT_EQ(Listing(dir), std::vector<std::string>{"target.dcm"});
  // The same write without the fault replaces the file.
  TanDicomFileObject::FWriteFaultHook = nullptr;
  ASSERT_TRUE(f.WriteMapped(out.string())) << f.FLastError;
  EXPECT_EQ(ReadAll(out).size(), f.GetEncodedSize());
}

TEST_F(FileWrite, SaveAsCreatesMissingFoldersFromTheRoot) {
  TanDicomFileObject f;
  MakeDataSet(f);
  // An absolute name: the leading "/" stands for the root, which exists.
  const fs::path absolute = fs::absolute(dir / "a" / "b" / "c" / "x.dcm");
  ASSERT_TRUE(TanDicomFileObject::CreateFolders(absolute.string()));
  EXPECT_TRUE(fs::is_directory(dir / "a" / "b" / "c"));
  ASSERT_TRUE(f.SaveAs((dir / "d" / "e" / "y.dcm").string(), false)) << f.FLastError;
  EXPECT_TRUE(fs::exists(dir / "d" / "e" / "y.dcm"));
  // A folder that is a file cannot be created; the write is still tried and fails.
  Put(dir / "file", "x");
  EXPECT_FALSE(TanDicomFileObject::CreateFolders((dir / "file" / "sub" / "z.dcm").string()));
  EXPECT_FALSE(f.SaveAs((dir / "file" / "sub" / "z.dcm").string(), true));
  EXPECT_EQ(ReadAll(dir / "file"), "x");
  EXPECT_TRUE(TanDicomFileObject::CreateFolders("no_folder.dcm"));
  // Save uses the name the file was loaded from.
  TanDicomFileObject loaded;
  ASSERT_EQ(loaded.LoadFromFile((dir / "d" / "e" / "y.dcm").string(), false), "");
  ASSERT_TRUE(loaded.Save(true));
  EXPECT_TRUE(loaded.SaveToFile("  "));
}

// ---- the private pixel-data index ----

void ExpectFragmentsAt(const TanDicomFileObject& f, const std::string& bytes, const TanPrivatePixelDataInfo& index) {
  iDDE* pixels = f.FDataSet.Find(tag::PixelData);
  ASSERT_NE(pixels, nullptr);
  if (auto* epd = pixels->ValueAs<TanEPDValue>()) {
    for (uint32_t i = 0; i < index.FFrameSet.GetCount(); ++i) {
      TanFrame frame(epd->FFrames, static_cast<int32_t>(i));
      const auto& recorded = index.FFrameSet.FFrames[i];
      ASSERT_EQ(recorded.FOffsets.size(), frame.FragmentCount());
      for (uint32_t j = 0; j < frame.FragmentCount(); ++j) {
        iDDE* fragment = frame.Fragment(j);
        ASSERT_EQ(recorded.FLengths[j], fragment->Length());
        EXPECT_EQ(bytes.substr(recorded.FOffsets[j], recorded.FLengths[j]),
                  std::string(reinterpret_cast<const char*>(fragment->GetData()), fragment->Length()));
      }
    }
  } else {
    const auto& first = index.FFrameSet.FFrames[0];
    EXPECT_EQ(bytes.substr(first.FOffsets[0], pixels->Length()),
              std::string(reinterpret_cast<const char*>(pixels->GetData()), pixels->Length()));
  }
}

TEST_F(FileWrite, IndexOfNativeAndEncapsulatedFilesPointsAtTheirBytes) {
  struct Case {
    const char* file;
    uint32_t frames;
    uint32_t valueLength;  // 0: not checked
  };
  const Case cases[] = {{"CT_small.dcm", 1, 42}, {"MR_small_RLE.dcm", 1, 0}, {"SC_rgb_rle_2frame.dcm", 2, 52},
                        {"rtdose.dcm", 15, 32 + 150}, {"emri_small_RLE.dcm", 10, 0}, {"JPEG-lossy.dcm", 1, 0}};
  const fs::path folder = DICOM_IO_PYDICOM_FILES;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    if (!fs::exists(folder / c.file)) continue;
    TanDicomFileObject f;
    ASSERT_EQ(f.LoadFromFile((folder / c.file).string(), false), "");
    ASSERT_TRUE(f.HasPixelData());
    ASSERT_TRUE(f.BuildPrivatePixelDataInfo()) << f.FLastError;
    ASSERT_TRUE(f.BuildPrivatePixelDataInfo()) << f.FLastError;  // twice: one of each element
    EXPECT_EQ(f.FLastError, "");
    EXPECT_EQ(f.FMetaGroup.At(0)->Tag(), tag::FileMetaInformationGroupLength);
    EXPECT_EQ(f.FMetaGroup.At(0)->GetULong(), f.FMetaGroup.Length() - 12);
    int indexElements = 0;
    for (uint32_t i = 0; i < f.FMetaGroup.Count(); ++i) {
      const uint32_t tag = f.FMetaGroup.At(i)->Tag();
      indexElements += tag == tag::FileMetaInformationGroupLength ||
                       tag == tag::PrivateInformationCreatorUID || tag == tag::PrivateInformation;
    }
    EXPECT_EQ(indexElements, 3);
    EXPECT_EQ(f.FMetaGroup.Find(tag::PrivateInformationCreatorUID)->GetString(), "2.25.40263187551.0.20041017");
    if (c.valueLength != 0) {
      EXPECT_EQ(f.FMetaGroup.Find(tag::PrivateInformation)->GetLength(), c.valueLength);
    }

    const fs::path out = dir / "indexed.dcm";
    ASSERT_TRUE(f.SaveToFile(out.string())) << f.FLastError;
    TanDicomFileObject back;
    ASSERT_EQ(back.LoadFromFile(out.string(), false), "");
    TanPrivatePixelDataInfo index(back);
    ASSERT_EQ(index.FFrames.GetCount(), c.frames);
    EXPECT_EQ(index.FTitle, "ORN_PRIVATE_PIXEL_DATA_TITLE");
    ExpectFragmentsAt(back, ReadAll(out), index);
    ExpectOutOfRangeVector([&] { index.FFrames.Frame(c.frames); });
    ExpectOutOfRangeVector([&] { std::as_const(index.FFrames).Frame(c.frames); });
  }
  ExpectOutOfRangeVector([] { TanPrivatePixelDataInfoFrame().GetFrameOffset(); });
}

TEST_F(FileWrite, IndexRefusals) {
  TanDicomFileObject empty;
  EXPECT_FALSE(empty.BuildPrivatePixelDataInfo());
  EXPECT_EQ(empty.FLastError, "Cannot build Private Pixel Data Info because Pixel Data Tag does not exist.");

  TanDDEFactory factory(TransferSyntaxKind::ExplicitLittle);
  // Pixel data as the first or the second element, with elements after it: fewer than two
  // elements precede it.
  for (int before : {0, 1}) {
    SCOPED_TRACE(before);
    TanDicomFileObject f;
    f.FDataSet.SetTransferSyntaxKind(TransferSyntaxKind::ExplicitLittle);
    if (before == 1) f.FDataSet.Insert(factory->MakeDDE(0x0028, 0x0010, 1, 2));
    f.FDataSet.Insert(factory->MakeDDE(0x7FE0, 0x0010, 1, uint32_t{2}, static_cast<const void*>("ab")));
    for (uint16_t after : {0x0020, 0x0030})
      f.FDataSet.Insert(factory->MakeDDE(0x7FE0, after, 1, uint32_t{2}, static_cast<const void*>("cd")));
    ASSERT_EQ(f.FDataSet.IndexOf(tag::PixelData), before);
    EXPECT_FALSE(f.HasPixelData());
    EXPECT_FALSE(f.BuildPrivatePixelDataInfo());
    EXPECT_EQ(f.FLastError, "Cannot build Private Pixel Data Info because Pixel Data Tag does not exist.");
    EXPECT_TRUE(f.FMetaGroup.IsEmpty());
  }

  // "4294967297" is no 32-bit number: 0; a negative count is refused like 0.
  for (const char* frames : {"0", "x", "4294967297", "-2"}) {
    TanDicomFileObject f;
    MakeDataSet(f);
    f.FDataSet.Insert(factory->MakeDDE(0x0028, 0x0008, 1, frames));
    EXPECT_FALSE(f.BuildPrivatePixelDataInfo());
    EXPECT_EQ(f.FLastError, "Cannot build Private Pixel Data Info.");
    EXPECT_TRUE(f.FMetaGroup.IsEmpty());
  }
  TanDicomFileObject noPixels;
  MakeDataSet(noPixels, true, 0);
  EXPECT_FALSE(noPixels.BuildPrivatePixelDataInfo());
  EXPECT_EQ(noPixels.FLastError, "Cannot build Private Pixel Data Info.");
}

// An image of encapsulated pixel data: the offset table entries, fragments of the given value
// lengths (each of its own letter) and Number of Frames (none when null).
void MakeEncapsulatedDataSet(TanDicomFileObject& f, const std::vector<uint32_t>& fragments,
                             const std::vector<uint32_t>& table, const char* frames) {
  TanDDEFactory factory(TransferSyntaxKind::ExplicitLittle);
  f.FDataSet.SetTransferSyntaxKind(TransferSyntaxKind::Rle);
  f.FDataSet.Insert(factory->MakeDDE(0x0008, 0x0016, 1, "1.2.840.10008.5.1.4.1.1.7"));
  f.FDataSet.Insert(factory->MakeDDE(0x0008, 0x0018, 1, "1.2.3.4.5"));
  if (frames != nullptr) f.FDataSet.Insert(factory->MakeDDE(0x0028, 0x0008, 1, frames));
  auto* pixels = new dde::LongPixelData(0x7FE0, 0x0010, vr::OB, kUndefinedLength);
  TanEPDValue& value = *pixels->GetEncapsulatedPixelData();
  auto* offsets = new dde::ImplicitLongs(0xFFFE, 0xE000, vr::no);
  for (uint32_t o : table) offsets->ValuePart().Append(o);
  value.Append(offsets);
  for (uint32_t n : fragments) {
    const std::string bytes(n, static_cast<char>('a' + value.Count()));
    value.Append(new dde::ImplicitBytes(0xFFFE, 0xE000, vr::no, bytes.data(), n));
  }
  value.Append(new dde::ImplicitDelimiter(0xFFFE, 0xE0DD, vr::no));
  f.FDataSet.Insert(pixels);
}

std::vector<uint32_t> OffsetTable(const TanEPDValue& value) {
  std::vector<uint32_t> table;
  for (uint32_t i = 0; i < value.FFrames.Table()->Count(); ++i) table.push_back(value.FFrames.Offset(i));
  return table;
}

// Each frame is indexed with the fragments its frame view gives by the offset table. Where the
// view gives a frame no fragment, or fragments that are not the ones after the previous frame's
// (every fragment again without a table or beyond it), the frames are those a decoder finds:
// one fragment each when there are as many as frames (these fragments hold no JPEG or RLE
// starts to find others by), or the index is refused. The table is never changed.
TEST_F(FileWrite, EncapsulatedIndexFollowsTheFramesOfTheOffsetTable) {
  struct Case {
    const char* name;
    std::vector<uint32_t> fragments, table;  // fragment items of 8 + length bytes
    const char* frames;
    std::vector<uint32_t> counts;  // fragments of each indexed frame; empty: refused
  } cases[] = {
      {"one fragment a frame", {10, 20}, {0, 18}, "2", {1, 1}},
      {"two fragments a frame", {10, 20, 30, 40}, {0, 46}, "2", {2, 2}},
      {"one frame without table", {10, 20, 30}, {}, nullptr, {3}},
      {"more entries than frames: the last fragment is no indexed frame's", {10, 20, 30}, {0, 18, 46}, "2", {1, 1}},
      {"no table and two frames", {10, 20, 30, 40}, {}, "2", {}},
      {"no table and one fragment a frame", {10, 20}, {}, "2", {1, 1}},
      {"a frame beyond the table", {10, 20, 30}, {0, 18}, "3", {1, 1, 1}},
      {"frames beyond a one-entry table", {10, 20}, {0}, "2", {1, 1}},
      {"first frame without fragment", {10, 20}, {0, 0}, "2", {1, 1}},
      {"middle frame without fragment", {10, 20}, {0, 18, 18}, "3", {}},
      {"last frame without fragment", {10, 20}, {0, 18, 46}, "3", {}},
      {"first fragment in no frame", {10, 20, 30}, {18, 46}, "2", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TanDicomFileObject f;
    MakeEncapsulatedDataSet(f, c.fragments, c.table, c.frames);
    TanEPDValue& value = *f.FDataSet.Find(tag::PixelData)->GetEncapsulatedPixelData();
    const bool built = f.BuildPrivatePixelDataInfo();
    EXPECT_EQ(OffsetTable(value), c.table);
    if (c.counts.empty()) {
      EXPECT_FALSE(built);
      EXPECT_EQ(f.FLastError, "Cannot build Private Pixel Data Info.");
      EXPECT_TRUE(f.FMetaGroup.IsEmpty());
      continue;
    }
    ASSERT_TRUE(built) << f.FLastError;
    uint32_t indexed = 0;
    for (uint32_t n : c.counts) indexed += n;
    EXPECT_EQ(f.FMetaGroup.Find(tag::PrivateInformation)->GetLength(), 32 + 10 * indexed);

    const fs::path out = dir / "indexed.dcm";
    ASSERT_TRUE(f.SaveToFile(out.string())) << f.FLastError;
    const std::string bytes = ReadAll(out);
    TanPrivatePixelDataInfo index(f);
    ASSERT_EQ(index.FFrames.GetCount(), c.counts.size());
    uint32_t item = 1;  // the fragments lie one after the other behind the offset table item
    for (uint32_t i = 0; i < c.counts.size(); ++i) {
      iPRIVATE_PIXEL_DATA_INFO_FRAME& frame = index.FFrames.Frame(i);
      ASSERT_EQ(frame.GetFragmentCount(), c.counts[i]) << "frame " << i;
      for (uint32_t j = 0; j < c.counts[i]; ++j, ++item) {
        const iDDE* fragment = value.At(item);
        ASSERT_EQ(frame.FragmentLength(j), fragment->Length());
        ASSERT_LE(uint64_t{frame.FragmentOffset(j)} + frame.FragmentLength(j), bytes.size());
        EXPECT_EQ(bytes.substr(frame.FragmentOffset(j) - 8, 4), std::string("\xFE\xFF\x00\xE0", 4));
        EXPECT_EQ(bytes.substr(frame.FragmentOffset(j), frame.FragmentLength(j)),
                  std::string(reinterpret_cast<const char*>(fragment->GetData()), fragment->Length()));
      }
    }
  }
}

// An element that claims a size it does not hold: places the pixel data beyond 4 GiB.
class HugeElement : public iDDE {
 public:
  HugeElement() : iDDE(nullptr) {}
  uint16_t Group() const override { return 0x0019; }
  std::string GroupText() const override { return "0019"; }
  uint16_t Element() const override { return 0x1000; }
  std::string ElementText() const override { return "1000"; }
  uint32_t Tag() const override { return 0x00191000u; }
  std::string TagText() const override { return "0019,1000"; }
  uint16_t VR() const override { return 0; }
  std::string VRText() const override { return "OB"; }
  uint32_t Length() const override { return 0xFFFFFF00u - 12; }
  std::string LengthText() const override { return ""; }
  bool IsHeaderValid() const override { return true; }
  uint32_t HeaderSize() const override { return 12; }
  void Assign(const void*) override {}
  bool IsValid() const override { return true; }
  uint32_t Size() const override { return 0xFFFFFF00u; }
  std::string Description() const override { return ""; }
  iDDE* CopyTo(void*) override { return this; }
  iDDE* WriteTo(std::ostream&) override { return this; }
};

TEST_F(FileWrite, IndexRefusesWhatItsFieldsCannotHold) {
  TanDDEFactory factory(TransferSyntaxKind::ExplicitLittle);
  // 65536 frames: the 16-bit frame count would wrap to 0.
  TanDicomFileObject frames;
  MakeDataSet(frames, true, 65536 * 2);
  frames.FDataSet.Insert(factory->MakeDDE(0x0028, 0x0008, 1, "65536"));
  EXPECT_FALSE(frames.BuildPrivatePixelDataInfo());
  EXPECT_EQ(frames.FLastError, "Cannot build Private Pixel Data Info.");
  EXPECT_TRUE(frames.FMetaGroup.IsEmpty());
  frames.FDataSet.DeleteByTag(tag::NumberOfFrames);
  frames.FDataSet.Insert(factory->MakeDDE(0x0028, 0x0008, 1, "65535"));
  EXPECT_TRUE(frames.BuildPrivatePixelDataInfo()) << frames.FLastError;

  // Pixel data whose bytes end beyond 4 GiB: the 32-bit offsets would wrap.
  for (bool encapsulated : {false, true}) {
    SCOPED_TRACE(encapsulated);
    TanDicomFileObject huge;
    if (encapsulated) {
      ASSERT_EQ(huge.LoadFromFile((fs::path(DICOM_IO_PYDICOM_FILES) / "MR_small_RLE.dcm").string(), false), "");
    } else {
      MakeDataSet(huge, true, 512);
    }
    huge.FDataSet.Insert(new HugeElement);
    std::string meta, after;
    Signature(huge.FMetaGroup, meta);
    EXPECT_FALSE(huge.BuildPrivatePixelDataInfo());
    EXPECT_EQ(huge.FLastError, "Cannot build Private Pixel Data Info.");
    Signature(huge.FMetaGroup, after);
    EXPECT_EQ(after, meta);
    // Without it the same object is indexed.
    huge.FDataSet.DeleteByTag(0x00191000u);
    EXPECT_TRUE(huge.BuildPrivatePixelDataInfo()) << huge.FLastError;
  }
}

TEST_F(FileWrite, NativeIndexBytesAndMalformedIndexesReadEmpty) {
  TanDicomFileObject f;
  MakeDataSet(f, true, 12);
  TanDDEFactory factory(TransferSyntaxKind::ExplicitLittle);
  f.FDataSet.Insert(factory->MakeDDE(0x0028, 0x0008, 1, "3 "));
  ASSERT_TRUE(f.BuildPrivatePixelDataInfo());
  iDDE* value = f.FMetaGroup.Find(tag::PrivateInformation);
  ASSERT_EQ(value->GetLength(), 62u);
  const std::string bytes(reinterpret_cast<const char*>(value->GetData()), 62);
  const uint32_t base = 132 + f.FMetaGroup.Length() + f.FDataSet.Length() - 12;
  EXPECT_EQ(bytes.substr(0, 29), std::string("ORN_PRIVATE_PIXEL_DATA_TITLE\0", 29));
  EXPECT_EQ(bytes[29], 3);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(bytes[31 + 10 * i], 1);
    EXPECT_EQ(U32(bytes, 33 + 10 * i), base + 4 * i);
    EXPECT_EQ(U32(bytes, 37 + 10 * i), 4u);
  }
  EXPECT_EQ(bytes.substr(61), std::string(1, '\0'));

  // Read as the programs read it: from the (0002,0102) of a file object's meta group.
  auto emptied = [&factory](const std::string& b) {
    TanDicomFileObject holder;
    holder.FMetaGroup.Insert(
        factory->MakeDDE(0x0002, 0x0102, 1, static_cast<uint32_t>(b.size()), static_cast<const void*>(b.data())));
    TanPrivatePixelDataInfo info(holder);
    return info.FFrames.IsEmpty() && info.FTitle.empty();
  };
  EXPECT_FALSE(emptied(bytes));
  std::string other = bytes;
  other[0] = 'X';
  EXPECT_TRUE(emptied(other));
  std::string noFrames = bytes;
  noFrames[29] = 0;
  EXPECT_TRUE(emptied(noFrames));
  std::string noFragments = bytes;
  noFragments[41] = 0;  // n of the second frame
  EXPECT_TRUE(emptied(noFragments));
  for (std::size_t cut : {10u, 29u, 30u, 35u, 50u}) EXPECT_TRUE(emptied(bytes.substr(0, cut))) << cut;
}

// ---- loading through memory ----

TEST_F(FileWrite, LoadingThroughMemoryReadsAsTheFileDoes) {
  const auto files = PydicomFiles();
  if (files.empty()) GTEST_SKIP() << "pydicom's test files are not installed";
  for (const auto& path : files) {
    SCOPED_TRACE(path.filename().string());
    TanDicomFileObject byFile, byHeader;
    const std::string result = byFile.LoadFromFile(path.string(), false);
    const std::string header = byHeader.LoadHeaderFromFile(path.string(), false);
    for (bool virtualMemory : {true, false}) {
      TanDicomFileObject whole, head;
      const std::string r = whole.LoadFromFileInMemory(path.string(), virtualMemory, false);
      EXPECT_EQ(r.empty(), result.empty()) << r << " / " << result;
      if (r.empty() && result.empty()) {
        EXPECT_EQ(FullSignature(whole), FullSignature(byFile));
        EXPECT_EQ(whole.FFileName, path.string());
      }
      const std::string h = head.LoadHeaderFromFileInMemory(path.string(), virtualMemory, false);
      EXPECT_EQ(h.empty(), header.empty()) << h << " / " << header;
      if (h.empty() && header.empty()) {
        EXPECT_EQ(FullSignature(head), FullSignature(byHeader));
      }
    }
  }
}

TEST_F(FileWrite, HeaderLoadRetriesUpToTheIndexedPixelData) {
  TanDicomFileObject f;
  MakeDataSet(f, true, 4096);
  TanDDEFactory factory(TransferSyntaxKind::ExplicitLittle);
  const std::string big(150000, 'a');
  f.FDataSet.Insert(factory->MakeDDE(0x0040, 0xA160, 1, big.c_str()));
  for (bool indexed : {false, true}) {
    SCOPED_TRACE(indexed);
    if (indexed) {
      ASSERT_TRUE(f.BuildPrivatePixelDataInfo());
    }
    const fs::path out = dir / "big_header.dcm";
    ASSERT_TRUE(f.WriteMapped(out.string()));
    TanDicomFileObject head;
    ASSERT_EQ(head.LoadHeaderFromFileViaMemory(out.string(), false), "");
    EXPECT_EQ(head.FDataSet.Find(tag::TextValue)->GetLength(), 150000u);
    EXPECT_EQ(head.FDataSet.Find(tag::PixelData), nullptr);
    TanDicomFileObject whole;
    ASSERT_EQ(whole.LoadFromFileViaMemory(out.string(), false), "");
    EXPECT_EQ(DataSignature(whole), DataSignature(f));
  }
}

TEST_F(FileWrite, LoadingThroughMemoryErrorTexts) {
  TanDicomFileObject f;
  const std::string missing = (dir / "missing.dcm").string();
  EXPECT_EQ(f.LoadFromFileViaMemory(missing, false), "The system cannot find the file specified. (" + missing + ").");
  Put(dir / "zero.dcm", "");
  const std::string zero = (dir / "zero.dcm").string();
  EXPECT_EQ(f.LoadFromFileViaMemoryAlt(zero, false), "Unable to open the file \"" + zero + "\" to read.");
  EXPECT_NE(f.LoadHeaderFromFileViaMemory(zero, false), "");
  Put(dir / "short.dcm", std::string(131, '\0'));
  const std::string shortName = (dir / "short.dcm").string();
  EXPECT_EQ(f.LoadFromFileViaMemory(shortName, false),
            "Preamble of the file \"" + shortName + "\" does not correspond with DICOM 3.0.");
  const fs::path noTs = fs::path(DICOM_IO_PYDICOM_FILES) / "meta_missing_tsyntax.dcm";
  if (fs::exists(noTs)) {
    EXPECT_EQ(f.LoadFromFileViaMemory(noTs.string(), false),
              "Transfer Syntax UID is not presented for the file \"" + noTs.string() + "\" .");
  }
}

}  // namespace

// A real full disk: VISTREL_FULL_DISK names the folder of a small file system (the ctest entry
// mounts a 1 MiB tmpfs there). Every file writer fails with its message, no process ends
// with SIGBUS, the old file stays byte-identical and no temporary is left.
TEST_F(FileWrite, FullDiskFailsCleanlyInEveryWriter) {
  const char* folder = std::getenv("VISTREL_FULL_DISK");
  if (folder == nullptr) GTEST_SKIP() << "no small file system given (VISTREL_FULL_DISK)";
  TanDicomFileObject f;
  MakeDataSet(f, true, 3 * 1024 * 1024);
  ASSERT_TRUE(f.WriteAsynchronous((dir / "meta.dcm").string()));  // gives f a meta group
  const fs::path out = fs::path(folder) / "target.dcm";
  const std::string old = "an older file that must survive";
  for (int writer = 0; writer < 3; ++writer) {
    SCOPED_TRACE(writer);
    Put(out, old);
    const bool ok = writer == 0   ? f.SaveToFile(out.string())
                    : writer == 1 ? f.WriteAsynchronous(out.string())
                                  : f.WriteMapped(out.string());
    EXPECT_FALSE(ok);
    const char* const messages[] = {"Error occured while saving.", "There is not enough space on the disk.",
                                    "Internal error occured while synchronous writting operation."};
    EXPECT_EQ(f.FLastError, messages[writer]);
    EXPECT_EQ(ReadAll(out), old);
    EXPECT_EQ(Listing(folder), std::vector<std::string>{"target.dcm"});
  }
}

}  // namespace ORN_dicom

namespace ORN_dicom {
namespace {

// A writer ended by SIGTERM, SIGINT or SIGHUP in the middle of its write leaves no temporary
// behind, and the old file as it was; the process still ends by that signal.
TEST_F(FileWrite, WriterInterruptedBySignalLeavesNoTemporary) {
  struct Writer {
    const char* name;
    std::function<bool(TanDicomFileObject&, const std::string&)> write;
  };
  const Writer writers[] = {
      {"stream", [](TanDicomFileObject& f, const std::string& p) { return f.SaveToFile(p); }},
      {"mapped", [](TanDicomFileObject& f, const std::string& p) { return f.WriteMapped(p); }},
      {"asynchronous", [](TanDicomFileObject& f, const std::string& p) { return f.SaveAs(p, true); }},
  };
  for (const Writer& w : writers) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
      SCOPED_TRACE(std::string(w.name) + " " + std::to_string(signal));
      const fs::path out = dir / "target.dcm";
      Put(out, "the old file");
      const pid_t child = fork();
      if (child == 0) {
        TanDicomFileObject f;
        MakeDataSet(f, true, 4096);
        // The stream writer needs a meta group, which the mapped writer makes.
        const fs::path first = dir / "first.dcm";
        if (!f.WriteMapped(first.string()) || !fs::remove(first)) _exit(4);
        TanDicomFileObject::FWriteFaultHook = [signal](uint64_t) {
          ::raise(signal);
          return true;
        };
        w.write(f, out.string());
        _exit(3);  // not reached: the signal ends the process
      }
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFSIGNALED(status)) << status;
      EXPECT_EQ(WTERMSIG(status), signal);
      EXPECT_EQ(ReadAll(out), "the old file");
      EXPECT_EQ(Listing(dir), std::vector<std::string>{"target.dcm"});
    }
  }
}

}  // namespace
}  // namespace ORN_dicom

namespace ORN_dicom {
namespace {

// A native image file whose pixel data element declares valueLength bytes: the data set made
// here with a pixel value of 2 bytes, its length field set to valueLength and the file made
// as long as the value then is (a sparse file: the rest reads as zeros). Returns the offset of
// the pixel value in the file.
uint64_t WriteDeclaredImage(const fs::path& path, uint16_t rows, uint16_t columns, uint32_t valueLength) {
  TanDicomFileObject f;
  TanDDEFactory factory(TransferSyntaxKind::ExplicitLittle);
  f.FDataSet.SetTransferSyntaxKind(TransferSyntaxKind::ExplicitLittle);
  f.FDataSet.Insert(factory->MakeDDE(0x0008, 0x0016, 1, "1.2.840.10008.5.1.4.1.1.7"));
  f.FDataSet.Insert(factory->MakeDDE(0x0008, 0x0018, 1, "1.2.3.4.5"));
  f.FDataSet.Insert(factory->MakeDDE(0x0028, 0x0010, 1, rows));
  f.FDataSet.Insert(factory->MakeDDE(0x0028, 0x0011, 1, columns));
  f.FDataSet.Insert(factory->MakeDDE(0x0028, 0x0100, 1, 16));
  const unsigned char two[2] = {0x5A, 0xA5};
  f.FDataSet.Insert(factory->MakeDDE(0x7FE0, 0x0010, 1, uint32_t{2}, static_cast<const void*>(two)));
  EXPECT_TRUE(f.WriteMapped(path.string())) << f.FLastError;
  std::string bytes = ReadAll(path);
  const std::size_t value = bytes.size() - 2;
  for (int i = 0; i < 4; ++i) bytes[value - 4 + i] = static_cast<char>(valueLength >> (8 * i));
  Put(path, bytes);
  fs::resize_file(path, value + uint64_t{valueLength});
  return value;
}

void PutByte(const fs::path& path, uint64_t at, char byte) {
  std::fstream io(path, std::ios::binary | std::ios::in | std::ios::out);
  io.seekp(static_cast<std::streamoff>(at));
  io.put(byte);
}

// Rewrites the image with a new Patient ID and its pixel-data index in a child process, as a
// file set's pass does; the growth of the child's peak memory in MiB, -1 when it failed.
int RewriteGrowthMiB(const fs::path& image, const char* patientId) {
  return vistrel_tests::PeakMemoryGrowthMiB([&] {
    TanDicomFileObject f;
    if (!f.LoadForRewrite(image.string(), false).empty() || !f.HasSourceTail()) return false;
    TanDDEFactory factory(TransferSyntaxKind::ExplicitLittle);
    f.FDataSet.Insert(factory->MakeDDE(0x0010, 0x0020, 1, patientId));
    return f.BuildPrivatePixelDataInfo() && f.SaveToFile("");
  });
}

char ByteAt(const fs::path& path, uint64_t at) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(at));
  return static_cast<char>(in.get());
}

TEST_F(FileWrite, LargePixelDataOfARewriteIsCopiedFromTheFile) {
  // 64 MiB and a little of pixel data, with bytes at its start, middle and end and windows of
  // zeros between them, then an element behind it: the rewrite from the file must write the
  // very bytes a rewrite of the whole loaded file writes.
  const uint32_t length = TanDicomFileObject::kStreamedValue + 6;
  const fs::path source = dir / "large.dcm";
  const uint64_t value = WriteDeclaredImage(source, 4, 4, length);
  PutByte(source, value + 1, 7);
  PutByte(source, value + length / 2, 9);
  PutByte(source, value + length - 1, 11);
  {
    std::ofstream tail(source, std::ios::binary | std::ios::app);
    const unsigned char padding[12] = {0xFC, 0xFF, 0xFC, 0xFF, 'O', 'B', 0, 0, 0, 0, 0, 0};
    tail.write(reinterpret_cast<const char*>(padding), sizeof padding);
  }
  const std::string original = ReadAll(source);

  TanDicomFileObject whole;
  ASSERT_EQ(whole.LoadFromFile(source.string(), false), "");
  ASSERT_TRUE(whole.BuildPrivatePixelDataInfo()) << whole.FLastError;
  ASSERT_TRUE(whole.SaveToFile((dir / "whole.dcm").string())) << whole.FLastError;
  const std::string expected = ReadAll(dir / "whole.dcm");

  TanDicomFileObject f;
  ASSERT_EQ(f.LoadForRewrite(source.string(), false), "");
  ASSERT_TRUE(f.HasSourceTail());
  EXPECT_EQ(f.FDataSet.Find(tag::PixelData), nullptr);
  ASSERT_TRUE(f.BuildPrivatePixelDataInfo()) << f.FLastError;
  std::ostringstream stream;
  ASSERT_TRUE(f.SaveToStream(stream)) << f.FLastError;
  EXPECT_TRUE(stream.str() == expected);
  ASSERT_TRUE(f.WriteMapped((dir / "mapped.dcm").string())) << f.FLastError;
  EXPECT_TRUE(ReadAll(dir / "mapped.dcm") == expected);
  {
    // Into the file of a replaced image, longer and of other bytes, the windows of zeros are
    // written as zeros (a hole would show the old bytes) and the old tail is cut.
    Put(dir / "replaced.dcm", std::string(expected.size() + 4096, '\xA5'));
    auto spare = std::make_unique<platform::SafeFileWrite>((dir / "replaced.dcm").string());
    ASSERT_TRUE(spare->CreateClosed());
    ASSERT_TRUE(spare->PublishKeepingOld());
    ASSERT_TRUE(spare->HoldsFile());
    platform::SafeFileWrite temporary((dir / "reused.dcm").string());
    temporary.OfferSpare(std::move(spare));
    ASSERT_TRUE(f.WriteToTemporary(temporary)) << f.FLastError;
    EXPECT_TRUE(temporary.Reused());
    ASSERT_TRUE(temporary.Publish());
    EXPECT_TRUE(ReadAll(dir / "reused.dcm") == expected);
    fs::remove(dir / "replaced.dcm");
    fs::remove(dir / "reused.dcm");
  }
  // Writers that would hold the whole file in one buffer, and conversions, refuse it.
  EXPECT_FALSE(f.WriteAsynchronous((dir / "buffer.dcm").string()));
  EXPECT_EQ(f.FLastError, "The pixel data is left in the source file; it is written only through a stream.");
  EXPECT_FALSE(fs::exists(dir / "buffer.dcm"));
  EXPECT_FALSE(f.ChangeTransferSyntax(TransferSyntaxKind::ImplicitLittle, 0));
  EXPECT_EQ(f.FLastError, "The pixel data is left in the source file and cannot be converted.");
  // In place: the file becomes what the whole rewrite wrote, with nothing left beside it.
  ASSERT_TRUE(f.SaveToFile("")) << f.FLastError;
  EXPECT_TRUE(ReadAll(source) == expected);
  EXPECT_EQ(Listing(dir), (std::vector<std::string>{"large.dcm", "mapped.dcm", "whole.dcm"}));

  // A source changed under the loaded object fails the write and leaves the target alone.
  Put(source, original);
  TanDicomFileObject changed;
  ASSERT_EQ(changed.LoadForRewrite(source.string(), false), "");
  ASSERT_TRUE(changed.BuildPrivatePixelDataInfo());
  fs::resize_file(source, value + length / 2);
  EXPECT_FALSE(changed.SaveToFile((dir / "whole.dcm").string()));
  EXPECT_TRUE(ReadAll(dir / "whole.dcm") == expected);
  PutByte(source, value - 5, 'X');  // the pixel data element's VR
  fs::resize_file(source, original.size());
  EXPECT_FALSE(changed.SaveToFile((dir / "whole.dcm").string()));
  EXPECT_EQ(Listing(dir), (std::vector<std::string>{"large.dcm", "mapped.dcm", "whole.dcm"}));
}

TEST_F(FileWrite, OnlyLargeNativePixelDataStaysInTheFile) {
  // Small values, and files whose declared value the file does not hold, are loaded as
  // LoadFromFile loads them.
  const fs::path small = dir / "small.dcm";
  WriteDeclaredImage(small, 2, 2, 8);
  TanDicomFileObject f;
  ASSERT_EQ(f.LoadForRewrite(small.string(), false), "");
  EXPECT_FALSE(f.HasSourceTail());
  EXPECT_NE(f.FDataSet.Find(tag::PixelData), nullptr);

  const fs::path cut = dir / "cut.dcm";
  const uint64_t value = WriteDeclaredImage(cut, 4, 4, TanDicomFileObject::kStreamedValue);
  fs::resize_file(cut, value + 100);
  TanDicomFileObject whole;
  const std::string expected = whole.LoadFromFile(cut.string(), false);
  EXPECT_NE(expected, "");
  EXPECT_EQ(f.LoadForRewrite(cut.string(), false), expected);
  EXPECT_FALSE(f.HasSourceTail());
}

// A rewrite copies the pixel data from its source only while a regular file stands there: a
// FIFO put in the source's place since the load fails the write at once (it is never waited
// for), as a folder or nothing there does, and the target is left alone.
TEST_F(FileWrite, RewriteFailsAtOnceWhenTheSourceIsNoLongerAFile) {
  const fs::path source = dir / "source.dcm";
  const fs::path target = dir / "target.dcm";
  const uint32_t length = TanDicomFileObject::kStreamedValue + 6;
  const struct {
    const char* what;
    std::function<void()> replace;
    bool written;
  } cases[] = {
      {"the source itself", [] {}, true},
      {"FIFO", [&] { ASSERT_EQ(::mkfifo(source.c_str(), 0600), 0); }, false},
      {"folder", [&] { fs::create_directory(source); }, false},
      {"nothing", [] {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(source);
    const uint64_t value = WriteDeclaredImage(source, 4, 4, length);
    PutByte(source, value + 1, 7);
    Put(target, "old");
    TanDicomFileObject f;
    ASSERT_EQ(f.LoadForRewrite(source.string(), false), "");
    ASSERT_TRUE(f.HasSourceTail());
    if (!c.written) fs::remove(source);
    c.replace();
    bool written = false;
    EXPECT_TRUE(vistrel_test::ReturnsWithoutAWriter(source.string(), [&] { written = f.SaveToFile(target.string()); }));
    EXPECT_EQ(written, c.written);
    if (written) {
      // The pixel value ends the file, its bytes copied from the source.
      const uint64_t size = fs::file_size(target);
      ASSERT_GT(size, length);
      EXPECT_EQ(ByteAt(target, size - length + 1), 7);
    } else {
      EXPECT_EQ(ReadAll(target), "old");
    }
  }
}

TEST_F(FileWrite, SparseImageOfFourGigabytesIsRewrittenInBoundedMemory) {
  // 46340 x 46340 pixels of 16 bits declared, the file sparse: loading it for a rewrite,
  // indexing it and writing it back must neither take its size in memory nor write its holes.
  const uint32_t length = 46340u * 46340u * 2u;
  const fs::path image = dir / "huge.dcm";
  const uint64_t value = WriteDeclaredImage(image, 46340, 46340, length);
  PutByte(image, value, 3);
  PutByte(image, value + length - 1, 4);
  const int grownMiB = RewriteGrowthMiB(image, "ID-46340");
  ASSERT_GE(grownMiB, 0) << "the rewrite failed";
  EXPECT_LT(grownMiB, 64) << "peak resident memory grew by " << grownMiB << " MiB";
  RecordProperty("peak_rss_growth_mib", grownMiB);

  // The rewritten file: the new element, the index at the pixel value, the bytes in place,
  // and only a few blocks on the disk.
  TanDicomFileObject back;
  ASSERT_EQ(back.LoadHeaderFromFile(image.string(), false), "");
  ASSERT_NE(back.FDataSet.Find(tag::PatientID), nullptr);
  EXPECT_EQ(back.FDataSet.Find(tag::PatientID)->GetString(), "ID-46340");
  TanPrivatePixelDataInfo index(back);
  ASSERT_EQ(index.FFrameSet.GetCount(), 1u);
  const auto& frame = index.FFrameSet.FFrames[0];
  EXPECT_EQ(frame.FLengths[0], length);
  EXPECT_EQ(ByteAt(image, frame.FOffsets[0]), 3);
  EXPECT_EQ(ByteAt(image, uint64_t{frame.FOffsets[0]} + length - 1), 4);
  EXPECT_EQ(fs::file_size(image), uint64_t{frame.FOffsets[0]} + length);
  struct stat st{};
  ASSERT_EQ(stat(image.c_str(), &st), 0);
  EXPECT_LT(uint64_t(st.st_blocks) * 512, 64ull << 20);
}


// An encapsulated image file (JPEG lossless): the data set made here without pixel data, then
// its pixel data element appended as bytes: an offset table of tableEntries, fragment items
// of the given lengths (their values sought over: a sparse file) and the delimiter. Returns
// the offset of each fragment's value in the file.
std::vector<uint64_t> WriteEncapsulatedImage(const fs::path& path, const char* frames,
                                             const std::vector<uint32_t>& tableEntries,
                                             const std::vector<uint32_t>& fragments) {
  {
    TanDicomFileObject f;
    TanDDEFactory factory(TransferSyntaxKind::ExplicitLittle);
    f.FDataSet.SetTransferSyntaxKind(TransferSyntaxKind::LosslessJpeg);
    f.FDataSet.Insert(factory->MakeDDE(0x0008, 0x0016, 1, "1.2.840.10008.5.1.4.1.1.7"));
    f.FDataSet.Insert(factory->MakeDDE(0x0008, 0x0018, 1, "1.2.3.4.6"));
    f.FDataSet.Insert(factory->MakeDDE(0x0028, 0x0008, 1, frames));
    f.FDataSet.Insert(factory->MakeDDE(0x0028, 0x0010, 1, 64));
    f.FDataSet.Insert(factory->MakeDDE(0x0028, 0x0011, 1, 64));
    EXPECT_TRUE(f.WriteMapped(path.string())) << f.FLastError;
  }
  std::fstream io(path, std::ios::binary | std::ios::in | std::ios::out | std::ios::ate);
  auto put32 = [&io](uint32_t v) {
    for (int i = 0; i < 4; ++i) io.put(static_cast<char>(v >> (8 * i)));
  };
  const unsigned char header[8] = {0xE0, 0x7F, 0x10, 0x00, 'O', 'B', 0, 0};
  io.write(reinterpret_cast<const char*>(header), sizeof header);
  put32(0xFFFFFFFFu);
  put32(0xE000FFFEu);
  put32(static_cast<uint32_t>(4 * tableEntries.size()));
  for (uint32_t entry : tableEntries) put32(entry);
  std::vector<uint64_t> values;
  for (uint32_t length : fragments) {
    put32(0xE000FFFEu);
    put32(length);
    values.push_back(static_cast<uint64_t>(io.tellp()));
    io.seekp(length, std::ios::cur);
  }
  put32(0xE0DDFFFEu);
  put32(0);
  return values;
}

TEST_F(FileWrite, LargeEncapsulatedPixelDataOfARewriteIsCopiedFromTheFile) {
  // Streamed when the item headers give the frames: one frame of several fragments, and one
  // fragment per frame. The rewrite writes what the rewrite of the whole loaded file writes.
  struct Case {
    const char* name;
    const char* frames;
    std::vector<uint32_t> table;
    std::vector<uint32_t> fragments;
  };
  const uint32_t mib = 1u << 20;
  const Case cases[] = {
      {"one frame", "1", {}, {40 * mib, 2, 30 * mib}},
      {"frame per fragment", "3", {0, 24 * mib + 8, 48 * mib + 16}, {24 * mib, 24 * mib, 24 * mib}},
      {"frame per fragment, no table", "2", {}, {33 * mib, 32 * mib}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path source = dir / "large.dcm";
    const std::vector<uint64_t> values = WriteEncapsulatedImage(source, c.frames, c.table, c.fragments);
    for (std::size_t i = 0; i < values.size(); ++i) {
      PutByte(source, values[i], static_cast<char>(0x10 + i));
      PutByte(source, values[i] + c.fragments[i] - 1, static_cast<char>(0x20 + i));
    }
    const std::string original = ReadAll(source);

    TanDicomFileObject whole;
    ASSERT_EQ(whole.LoadFromFile(source.string(), false), "");
    ASSERT_TRUE(whole.BuildPrivatePixelDataInfo()) << whole.FLastError;
    ASSERT_TRUE(whole.SaveToFile((dir / "whole.dcm").string())) << whole.FLastError;
    const std::string expected = ReadAll(dir / "whole.dcm");

    TanDicomFileObject f;
    ASSERT_EQ(f.LoadForRewrite(source.string(), false), "");
    ASSERT_TRUE(f.HasSourceTail());
    EXPECT_EQ(f.FDataSet.Find(tag::PixelData), nullptr);
    ASSERT_TRUE(f.BuildPrivatePixelDataInfo()) << f.FLastError;
    std::ostringstream stream;
    ASSERT_TRUE(f.SaveToStream(stream)) << f.FLastError;
    EXPECT_TRUE(stream.str() == expected);
    ASSERT_TRUE(f.WriteMapped((dir / "mapped.dcm").string())) << f.FLastError;
    EXPECT_TRUE(ReadAll(dir / "mapped.dcm") == expected);
    ASSERT_TRUE(f.SaveToFile("")) << f.FLastError;
    EXPECT_TRUE(ReadAll(source) == expected);
    // The index names the fragments in the rewritten file: their lengths, first and last bytes.
    TanDicomFileObject back;
    ASSERT_EQ(back.LoadHeaderFromFile(source.string(), false), "");
    TanPrivatePixelDataInfo index(back);
    ASSERT_EQ(index.FFrameSet.GetCount(), static_cast<uint32_t>(std::stoi(c.frames)));
    std::size_t k = 0;
    for (const auto& frame : index.FFrameSet.FFrames) {
      for (std::size_t j = 0; j < frame.FOffsets.size(); ++j, ++k) {
        ASSERT_LT(k, c.fragments.size());
        EXPECT_EQ(frame.FLengths[j], c.fragments[k]);
        EXPECT_EQ(expected[frame.FOffsets[j]], static_cast<char>(0x10 + k));
        EXPECT_EQ(expected[frame.FOffsets[j] + frame.FLengths[j] - 1], static_cast<char>(0x20 + k));
      }
    }
    EXPECT_EQ(k, c.fragments.size());

    // A fragment layout changed under the loaded object fails the write: the index would
    // name the wrong bytes. The target is left alone.
    Put(source, original);
    TanDicomFileObject changed;
    ASSERT_EQ(changed.LoadForRewrite(source.string(), false), "");
    ASSERT_TRUE(changed.BuildPrivatePixelDataInfo());
    std::string moved = original;
    const uint64_t lengthField = values[0] - 4;
    moved[lengthField] = static_cast<char>(moved[lengthField] + 2);
    Put(source, moved);
    EXPECT_FALSE(changed.SaveToFile((dir / "whole.dcm").string()));
    EXPECT_TRUE(ReadAll(dir / "whole.dcm") == expected);
    EXPECT_EQ(Listing(dir), (std::vector<std::string>{"large.dcm", "mapped.dcm", "whole.dcm"}));
    for (const char* name : {"large.dcm", "mapped.dcm", "whole.dcm"}) fs::remove(dir / name);
  }
}

TEST_F(FileWrite, EncapsulatedPixelDataStaysInTheFileOnlyWhenItsHeadersGiveTheFrames) {
  // Loaded whole, as LoadFromFile loads them: small values, frames that need the fragments'
  // bytes to be found, an offset table whose entries are not the frames the item headers give,
  // odd fragment lengths, a value cut short, a missing delimiter.
  const uint32_t mib = 1u << 20;
  struct Case {
    const char* name;
    const char* frames;
    std::vector<uint32_t> table;
    std::vector<uint32_t> fragments;
    uint64_t cutFromEnd;
  };
  const Case cases[] = {
      {"small", "1", {}, {2 * mib}, 0},
      {"frames across fragments", "2", {}, {30 * mib, 30 * mib, 30 * mib}, 0},
      {"table of one entry for three frames", "3", {0}, {24 * mib, 24 * mib, 24 * mib}, 0},
      // Tables whose entries group the fragments otherwise than the item headers do.
      {"table entries off the fragment starts", "3", {0, 100, 200}, {24 * mib, 24 * mib, 24 * mib}, 0},
      {"table of two entries for one frame", "1", {0, 40 * mib + 8}, {40 * mib, 30 * mib}, 0},
      {"table of one entry past the start for one frame", "1", {8}, {40 * mib, 30 * mib}, 0},
      {"odd fragment", "1", {}, {40 * mib + 1, 30 * mib}, 0},
      {"no frames", "0", {}, {70 * mib}, 0},
      {"no delimiter", "1", {}, {70 * mib}, 8},
      {"cut", "1", {}, {70 * mib}, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path source = dir / "image.dcm";
    WriteEncapsulatedImage(source, c.frames, c.table, c.fragments);
    fs::resize_file(source, fs::file_size(source) - c.cutFromEnd);
    TanDicomFileObject whole;
    const std::string expected = whole.LoadFromFile(source.string(), false);
    TanDicomFileObject f;
    EXPECT_EQ(f.LoadForRewrite(source.string(), false), expected);
    EXPECT_FALSE(f.HasSourceTail());
    EXPECT_EQ(f.FDataSet.Find(tag::PixelData) != nullptr, whole.FDataSet.Find(tag::PixelData) != nullptr);
  }
}

TEST_F(FileWrite, SparseEncapsulatedImageOfFourGigabytesIsRewrittenInBoundedMemory) {
  // Two frames of one fragment each, 2 GiB apiece, the file sparse: the rewrite neither takes
  // their size in memory nor writes their holes.
  const std::vector<uint32_t> fragments = {0x7FFF0000u, 0x7FFF0000u};
  const fs::path image = dir / "huge.dcm";
  const std::vector<uint64_t> values = WriteEncapsulatedImage(image, "2", {}, fragments);
  PutByte(image, values[0], 3);
  PutByte(image, values[1] + fragments[1] - 1, 4);
  const int grownMiB = RewriteGrowthMiB(image, "ID-ENCAPS");
  ASSERT_GE(grownMiB, 0) << "the rewrite failed";
  EXPECT_LT(grownMiB, 64) << "peak resident memory grew by " << grownMiB << " MiB";
  RecordProperty("peak_rss_growth_mib", grownMiB);

  TanDicomFileObject back;
  ASSERT_EQ(back.LoadHeaderFromFile(image.string(), false), "");
  ASSERT_NE(back.FDataSet.Find(tag::PatientID), nullptr);
  EXPECT_EQ(back.FDataSet.Find(tag::PatientID)->GetString(), "ID-ENCAPS");
  TanPrivatePixelDataInfo index(back);
  ASSERT_EQ(index.FFrameSet.GetCount(), 2u);
  const auto& first = index.FFrameSet.FFrames[0];
  const auto& second = index.FFrameSet.FFrames[1];
  ASSERT_EQ(first.FOffsets.size(), 1u);
  ASSERT_EQ(second.FOffsets.size(), 1u);
  EXPECT_EQ(first.FLengths[0], fragments[0]);
  EXPECT_EQ(second.FLengths[0], fragments[1]);
  EXPECT_EQ(uint64_t{second.FOffsets[0]}, uint64_t{first.FOffsets[0]} + fragments[0] + 8);
  EXPECT_EQ(ByteAt(image, first.FOffsets[0]), 3);
  EXPECT_EQ(ByteAt(image, uint64_t{second.FOffsets[0]} + fragments[1] - 1), 4);
  EXPECT_EQ(fs::file_size(image), uint64_t{second.FOffsets[0]} + fragments[1] + 8);
  struct stat st{};
  ASSERT_EQ(stat(image.c_str(), &st), 0);
  EXPECT_LT(uint64_t(st.st_blocks) * 512, 64ull << 20);
}

}  // namespace
}  // namespace ORN_dicom
