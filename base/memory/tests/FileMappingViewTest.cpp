/*
 * Exercises reservations and the windows mapped from them: on the paging file, on a file named to
 * the constructor, and on named mappings shared between pools or processes. A test makes a pool,
 * calls Reserve to fix its size, maps a window, uses its bytes and hands the pointer back through
 * Unmap, which sets it to null. Failures show as an invalid pool or a null window, with the reason
 * in GetLastErrorText.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/memory/TanFileMappingView.h"
#include "platform/process/CommandLine.h"
#include "platform/process/NamedFileMapping.h"
#include "platform/process/Process.h"
#include "platform/process/Wait.h"
#include "tests/tools/Eventually.h"

namespace {

using ORN_std::TanFileMappingView;
namespace fs = std::filesystem;

// The process id keeps concurrent runs of the test binary apart; the name separates the tests
// within one run.
std::string TempPath(const std::string& name) {
  return ::testing::TempDir() + "vistrel_pool_" + std::to_string(getpid()) + "_" + name;
}

TEST(FileMappingView, PagingFilePoolMapsWindows) {
  // A null name and an empty one must behave alike.
  for (const char* name : {static_cast<const char*>(nullptr), ""}) {
    TanFileMappingView pool(name);
    EXPECT_FALSE(pool.IsValid());
    EXPECT_TRUE(pool.Reserve(65537, nullptr).IsValid());
    EXPECT_EQ(pool.GetSize(), 65537u);
    EXPECT_EQ(pool.GetLastErrorText(), "");

    // The size is 64 KiB plus one, so offset 65536 is the last valid byte and also the first of a
    // second 64 KiB block.
    void* last = pool.Map(65536, 1);
    ASSERT_NE(last, nullptr);
    static_cast<unsigned char*>(last)[0] = 9;
    pool.Unmap(last);
    EXPECT_EQ(last, nullptr);

    struct Case {
      uint64_t offset, bytes;
    };
    // A window needs an offset below the size and an end no later than it. {65537, 0} ends exactly
    // at the size but is refused for its offset; {65536, 2} starts on the last byte and ends one
    // too far, at 65538.
    for (Case c : {Case{65537, 1}, Case{65537, 0}, Case{0, 65538}, Case{65536, 2}}) {
      EXPECT_EQ(pool.Map(c.offset, c.bytes), nullptr) << c.offset << " " << c.bytes;
      EXPECT_EQ(pool.GetLastErrorText(), "Out of range");
    }
    // The 9 was written through a window that is gone by now, so it must have stayed in the
    // mapping itself.
    auto* whole = static_cast<unsigned char*>(pool.Map(0, 65537));
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole[65536], 9);
    pool.Unmap(whole);
  }
}

TEST(FileMappingView, WindowAtAnUnalignedOffset) {
  TanFileMappingView pool;
  pool.Reserve(0x30000, nullptr);
  // 0x12345 is 0x10000 + 0x2345, so the returned pointer lies 0x2345 bytes into its view.
  auto* p = static_cast<unsigned char*>(pool.Map(0x12345, 16));
  ASSERT_NE(p, nullptr);
  // The view starts at the 64 KiB boundary below the offset.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p - 0x2345) % 4096, 0u);
  p[0] = 0xAB;
  // The negative index stays inside the view, because that begins 0x2345 bytes before p.
  p[-0x2345] = 0xCD;
  // A second window over the same bytes while p is still open. Its length of 0x2346 makes index
  // 0x2345, the byte p points to, its last one.
  auto* again = static_cast<unsigned char*>(pool.Map(0x10000, 0x2346));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again[0x2345], 0xAB);
  EXPECT_EQ(again[0], 0xCD);
  pool.Unmap(p);
  EXPECT_EQ(p, nullptr);
  pool.Unmap(p);  // null does nothing
  pool.Unmap(again);
}

TEST(FileMappingView, FilePoolCreatesAndDeletesItsOwnFile) {
  const std::string path = TempPath("own");
  {
    TanFileMappingView pool(path.c_str());
    // The constructor creates the file; Reserve only gives it its size.
    EXPECT_TRUE(fs::exists(path));
    ASSERT_TRUE(pool.Reserve(100000, nullptr).IsValid());
    // The file grows in whole 64 KiB blocks: 100000 bytes need two, which is 2 * 65536 = 131072.
    EXPECT_EQ(fs::file_size(path), 131072u);
    void* p = pool.Map(99999, 1);
    EXPECT_NE(p, nullptr);
    pool.Unmap(p);
  }
  EXPECT_FALSE(fs::exists(path));
}

TEST(FileMappingView, FilePoolNeverTouchesAFileItDidNotCreate) {
  const std::string path = TempPath("theirs");
  { std::ofstream(path) << "keep me"; }
  {
    TanFileMappingView pool(path.c_str());
    EXPECT_FALSE(pool.IsValid());
    // The texts of system errors end in CR LF, unlike the pool's own "Out of range".
    EXPECT_EQ(pool.GetLastErrorText(), "The file exists.\r\n");
    pool.Reserve(65536, nullptr);  // a failed pool does nothing
    EXPECT_FALSE(pool.IsValid());
    EXPECT_EQ(pool.GetSize(), 0u);
  }
  // Read after the pool is destroyed, since its destructor is what deletes a file that the pool
  // created.
  std::ifstream in(path);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep me");
  fs::remove(path);
}

TEST(FileMappingView, FailedReservationDeletesTheFileAndFailsThePool) {
  const std::string path = TempPath("failed");
  TanFileMappingView pool(path.c_str());
  ASSERT_TRUE(fs::exists(path));
  EXPECT_FALSE(pool.Reserve(0, nullptr).IsValid());  // an empty file cannot be mapped
  EXPECT_EQ(pool.GetLastErrorText(), "The parameter is incorrect.\r\n");
  EXPECT_EQ(pool.GetSize(), 0u);
  // The file goes at the moment of the failure, while the pool object is still alive.
  EXPECT_FALSE(fs::exists(path));
  EXPECT_FALSE(pool.Reserve(65536, nullptr).IsValid());  // stays failed
}

TEST(FileMappingView, AnotherReservationReplacesTheMapping) {
  TanFileMappingView pool;
  pool.Reserve(65536, nullptr);
  void* p = pool.Map(0, 4);
  static_cast<unsigned char*>(p)[0] = 1;
  pool.Unmap(p);
  ASSERT_TRUE(pool.Reserve(200000, nullptr).IsValid());
  EXPECT_EQ(pool.GetSize(), 200000u);
  auto* q = static_cast<unsigned char*>(pool.Map(0, 4));
  ASSERT_NE(q, nullptr);
  // The first mapping held 1 at this offset.
  EXPECT_EQ(q[0], 0);  // a new mapping
  pool.Unmap(q);
}

// Reservations of one name share one mapping, in this process or another (which opens it by
// the name); the name goes with the last pool that holds it.
TEST(FileMappingView, ReservationsOfOneNameShareTheMapping) {
  // The slash inside the name must be accepted too.
  const std::string name = "vistrel-pool-" + std::to_string(getpid()) + "/shared";
  {
    TanFileMappingView first;
    ASSERT_TRUE(first.Reserve(65537, name.c_str()).IsValid());
    EXPECT_EQ(first.GetSize(), 65537u);
    EXPECT_EQ(first.GetLastErrorText(), "");
    auto* p = static_cast<unsigned char*>(first.Map(65536, 1));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[0], 0);
    p[0] = 0x77;
    first.Unmap(p);

    auto other = platform::NamedFileMapping::Open(name);
    ASSERT_TRUE(other);
    // The mapping itself has the rounded size, two blocks of 64 KiB, while GetSize above gives the
    // 65537 that were asked for.
    EXPECT_EQ(other->Size(), 131072u);
    EXPECT_EQ(other->Map()->Data()[65536], 0x77);
    // Written through the opened mapping, to be read through the second pool below.
    other->Map(0, 1)->Data()[0] = 0x11;

    {
      // The existing mapping is opened, whatever size this reservation asks.
      TanFileMappingView second("");
      ASSERT_TRUE(second.Reserve(0x30000, name.c_str()).IsValid());
      // GetSize repeats the request, although the mapping that was opened has only 0x20000 bytes.
      EXPECT_EQ(second.GetSize(), 0x30000u);
      auto* q = static_cast<unsigned char*>(second.Map(0, 65537));
      ASSERT_NE(q, nullptr);
      EXPECT_EQ(q[0], 0x11);
      EXPECT_EQ(q[65536], 0x77);
      second.Unmap(q);
      // Beyond the opened mapping the system refuses the view.
      EXPECT_EQ(second.Map(0x20000, 1), nullptr);
      EXPECT_NE(second.GetLastErrorText(), "");
      EXPECT_NE(second.GetLastErrorText(), "Out of range");
    }
    // With this handle and the second pool gone, the first pool alone keeps the name alive.
    other.reset();
    EXPECT_TRUE(platform::NamedFileMapping::Open(name)) << "the first pool still holds it";
  }
  EXPECT_FALSE(platform::NamedFileMapping::Open(name));
}

TEST(FileMappingView, AnotherProcessWritesIntoANamedReservation) {
  const std::string name = "vistrel-pool-" + std::to_string(getpid()) + "-child";
  TanFileMappingView pool;
  ASSERT_TRUE(pool.Reserve(100, name.c_str()).IsValid());
  const std::string exe = platform::ExecutablePath();
  // The helper program is expected in the directory of the test executable; the + 1 keeps the
  // slash.
  const std::string helper = exe.substr(0, exe.rfind('/') + 1) + "process_helper";
  auto child = platform::Process::Start(platform::QuoteArgument(helper) + " map-write " + name + " hello", {});
  ASSERT_TRUE(child);
  // The bounded wait turns a hanging child into a test failure.
  ASSERT_EQ(platform::WaitForObject(child.get(), vistrel_tests::kWaitBoundMs), platform::kWaitObject0);
  // A POSIX exit status keeps eight bits, in which 65536 would read as 0; the remainder fits:
  // 65536 - 655 * 100 = 36.
  EXPECT_EQ(child->ExitCode(), 36u);  // the size the child saw (65536), modulo 100
  // The child has ended by now, so its bytes must outlive it in the shared mapping.
  auto* p = static_cast<unsigned char*>(pool.Map(0, 5));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(p), 5), "hello");
  pool.Unmap(p);
}

TEST(FileMappingView, UnnamedReservationsAreTheirOwn) {
  TanFileMappingView a, b;
  for (const char* name : {static_cast<const char*>(nullptr), ""}) {
    // On the second pass both pools reserve again, which replaces the mapping that holds the 5
    // from the first pass.
    ASSERT_TRUE(a.Reserve(65536, name).IsValid());
    ASSERT_TRUE(b.Reserve(65536, name).IsValid());
    auto* p = static_cast<unsigned char*>(a.Map(0, 1));
    auto* q = static_cast<unsigned char*>(b.Map(0, 1));
    p[0] = 5;
    EXPECT_EQ(q[0], 0);
    a.Unmap(p);
    b.Unmap(q);
  }
}

// A name that cannot name an object here is refused with the system's text, and the pool fails.
TEST(FileMappingView, TooLongANameFailsThePool) {
  TanFileMappingView pool("");
  EXPECT_FALSE(pool.Reserve(65536, std::string(300, 'x').c_str()).IsValid());
  EXPECT_EQ(pool.GetLastErrorText(), "The filename or extension is too long.\r\n");
  EXPECT_EQ(pool.GetSize(), 0u);
  // The same request succeeds on a fresh pool, so only the earlier failure can refuse it here.
  EXPECT_FALSE(pool.Reserve(65536, nullptr).IsValid());  // stays failed
}

}  // namespace
