/*
 * Checks mappings made without a file, on a scratch file and under a name. Bytes written through
 * one view are read back through another view, another handle or the file itself. Refused calls
 * are judged by their result and mostly by the last error too, read before another platform call
 * can replace it. Handles and views are let go separately, and a name must stay openable until the
 * last of them is gone.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/core/LastError.h"
#include "platform/files/tests/TempFolder.h"
#include "platform/memory/FileMapping.h"
#include "platform/memory/ScratchFile.h"
#include "platform/process/NamedFileMapping.h"

namespace {

using namespace platform;

TEST(FileMapping, ViewsOfAPagingFileMappingShareTheBytes) {
  FileMapping* mapping = CreateFileMapping(kNoFile, 3 * kAllocationGranularity);
  ASSERT_NE(mapping, nullptr);
  auto* whole = static_cast<unsigned char*>(MapView(mapping, 0, 0));
  // This view starts one granule in, so second[5] and whole[kAllocationGranularity + 5] are the
  // same byte.
  auto* second = static_cast<unsigned char*>(MapView(mapping, kAllocationGranularity, 16));
  ASSERT_NE(whole, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(whole[kAllocationGranularity + 5], 0);
  second[5] = 42;
  EXPECT_EQ(whole[kAllocationGranularity + 5], 42);

  // Closing the handle keeps the views; unmapping takes any address inside a view.
  EXPECT_TRUE(CloseFileMapping(mapping));
  EXPECT_TRUE(UnmapView(second + 7));
  EXPECT_FALSE(UnmapView(second + 7));
  EXPECT_EQ(GetLastError(), err::InvalidAddress);
  EXPECT_TRUE(UnmapView(whole));
}

TEST(FileMapping, RefusedViewsAndSizes) {
  EXPECT_EQ(CreateFileMapping(kNoFile, 0), nullptr);
  EXPECT_EQ(GetLastError(), err::InvalidParameter);

  // One byte more than a granule: at offset kAllocationGranularity a length of 1 just fits, while
  // 2 runs one byte past the end.
  FileMapping* mapping = CreateFileMapping(kNoFile, kAllocationGranularity + 1);
  ASSERT_NE(mapping, nullptr);
  EXPECT_EQ(MapView(mapping, 4096, 1), nullptr);  // not on a 64 KiB boundary
  EXPECT_EQ(GetLastError(), err::InvalidParameter);
  EXPECT_EQ(MapView(mapping, kAllocationGranularity, 2), nullptr);  // beyond the mapping
  EXPECT_EQ(GetLastError(), err::AccessDenied);
  void* view = MapView(mapping, kAllocationGranularity, 1);
  EXPECT_NE(view, nullptr);
  EXPECT_TRUE(UnmapView(view));
  EXPECT_TRUE(CloseFileMapping(mapping));
}

TEST(FileMapping, MappingOnAScratchFileGrowsItAndNeverOpensAnExistingOne) {
  const vistrel_test::TempFolder folder;
  const std::string path = folder / "scratch";
  const int file = CreateScratchFile(path);
  ASSERT_NE(file, kNoFile);
  EXPECT_EQ(CreateScratchFile(path), kNoFile);
  EXPECT_EQ(GetLastError(), err::FileExists);

  FileMapping* mapping = CreateFileMapping(file, kAllocationGranularity);
  ASSERT_NE(mapping, nullptr);
  auto* view = static_cast<unsigned char*>(MapView(mapping, 0, 8));
  ASSERT_NE(view, nullptr);
  std::memcpy(view, "abcdefgh", 8);
  EXPECT_TRUE(UnmapView(view));
  EXPECT_TRUE(CloseFileMapping(mapping));
  // Only 8 bytes were mapped and written, so a length of a whole granule shows that the file was
  // grown to the mapping's size.
  EXPECT_EQ(lseek(file, 0, SEEK_END), static_cast<off_t>(kAllocationGranularity));
  char head[8] = {};
  EXPECT_EQ(pread(file, head, 8, 0), 8);
  EXPECT_EQ(std::string(head, 8), "abcdefgh");

  EXPECT_TRUE(CloseScratchFile(file));
  EXPECT_TRUE(DeleteScratchFile(path));
  EXPECT_FALSE(DeleteScratchFile(path));
  EXPECT_EQ(GetLastError(), err::FileNotFound);
}

// The process id keeps test processes running at the same time off each other's names. Within one
// process equal arguments give the same name, so unrelated mappings need different ones.
std::string UniqueName(const std::string& what) {
  return "test-fm-" + what + "-" + std::to_string(getpid());
}

// A name is one mapping, whoever holds it; it lives while a handle or a view holds it.
TEST(FileMapping, NamedMappingIsSharedUntilItsLastHolderLetsGo) {
  const std::string name = UniqueName("shared/one%");
  FileMapping* first = CreateFileMapping(kNoFile, 2 * kAllocationGranularity, name);
  ASSERT_NE(first, nullptr);
  // Creating and opening both return a handle; the last error tells them apart, Success here and
  // AlreadyExists for the second call.
  EXPECT_EQ(GetLastError(), err::Success);
  auto* a = static_cast<unsigned char*>(MapView(first, kAllocationGranularity, 16));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a[3], 0);
  a[3] = 0x5A;

  // The existing mapping, at its own size; the same bytes another process opens by the name.
  FileMapping* second = CreateFileMapping(kNoFile, 5 * kAllocationGranularity, name);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(GetLastError(), err::AlreadyExists);
  // The mapping kept its 2 granules despite the 5 asked for, so this offset is exactly its end and
  // even one byte is refused.
  EXPECT_EQ(MapView(second, 2 * kAllocationGranularity, 1), nullptr);
  EXPECT_EQ(GetLastError(), err::AccessDenied);
  auto* b = static_cast<unsigned char*>(MapView(second, kAllocationGranularity, 16));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b[3], 0x5A);
  auto other = NamedFileMapping::Open(name);
  ASSERT_TRUE(other);
  EXPECT_EQ(other->Size(), 2 * kAllocationGranularity);
  EXPECT_EQ(other->Map()->Data()[kAllocationGranularity + 3], 0x5A);
  // This holder has to go as well, or the name would still open at the end of the test.
  other.reset();

  // A similar name that escapes differently is another mapping.
  FileMapping* similar = CreateFileMapping(kNoFile, kAllocationGranularity, UniqueName("shared%2Fone%25"));
  ASSERT_NE(similar, nullptr);
  EXPECT_EQ(GetLastError(), err::Success);
  EXPECT_TRUE(CloseFileMapping(similar));

  EXPECT_TRUE(CloseFileMapping(first));
  EXPECT_TRUE(CloseFileMapping(second));
  EXPECT_TRUE(UnmapView(b));
  // The opened object is a temporary that ends with this statement, so the check itself does not
  // keep the name alive.
  EXPECT_TRUE(NamedFileMapping::Open(name)) << "a view still holds the name";
  EXPECT_TRUE(UnmapView(a + 5));
  EXPECT_FALSE(NamedFileMapping::Open(name));
  EXPECT_EQ(GetLastError(), err::FileNotFound);

  // Made afresh: zeros again.
  FileMapping* again = CreateFileMapping(kNoFile, kAllocationGranularity, name);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(GetLastError(), err::Success);
  auto* c = static_cast<unsigned char*>(MapView(again, 0, 0));
  EXPECT_EQ(c[kAllocationGranularity - 1], 0);
  EXPECT_TRUE(UnmapView(c));
  EXPECT_TRUE(CloseFileMapping(again));
}

TEST(FileMapping, RefusedNamedMappings) {
  // Nothing of that name, and no size to make it with.
  EXPECT_EQ(CreateFileMapping(kNoFile, 0, UniqueName("empty")), nullptr);
  EXPECT_EQ(GetLastError(), err::InvalidParameter);
  EXPECT_FALSE(NamedFileMapping::Open(UniqueName("empty")));

  // 255 bytes is the longest file name: "map-" and 251 more ("/" takes three).
  std::string longest = "/" + UniqueName("long");
  // Escaped, this is 3 + 248 = 251 bytes, and 255 with "map-"; the n appended below makes 256. The
  // padding goes on the end, so the process id stays in the name.
  longest.resize(1 + 248, 'n');
  FileMapping* fits = CreateFileMapping(kNoFile, 1, longest);
  ASSERT_NE(fits, nullptr);
  EXPECT_TRUE(CloseFileMapping(fits));
  EXPECT_EQ(CreateFileMapping(kNoFile, 1, longest + "n"), nullptr);
  EXPECT_EQ(GetLastError(), err::FilenameExcedRange);

  const vistrel_test::TempFolder folder;
  const std::string path = folder / "named_on_file";
  const int file = CreateScratchFile(path);
  ASSERT_GE(file, 0);
  // A name cannot be combined with a file. The descriptor still belongs to the test after the
  // refusal, so it is closed below.
  EXPECT_EQ(CreateFileMapping(file, kAllocationGranularity, UniqueName("onfile")), nullptr);
  EXPECT_EQ(GetLastError(), err::NotSupported);
  EXPECT_TRUE(CloseScratchFile(file));
  EXPECT_TRUE(DeleteScratchFile(path));
}

}  // namespace
