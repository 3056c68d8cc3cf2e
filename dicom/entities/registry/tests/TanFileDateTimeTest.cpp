/*
 * Exercises the reading and ordering of file times and the same-file check against real files in a
 * temporary directory. The fixture creates that directory for a test and removes it afterwards,
 * and Make writes a file and then stamps it with a chosen write time. Tests compare
 * TanFileDateTime objects built from those paths, so the order is create, stamp, then read. Times
 * are 64-bit tick counts, with 0 for a missing file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <random>

#include "dicom/entities/registry/TanFileDateTime.h"
#include "platform/files/FileHandle.h"
#include "platform/files/FileTime.h"

namespace ORN_utility {
namespace {

namespace fs = std::filesystem;

class FileDateTimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random number and the test name keep test processes running at the same time out of each
    // other's directories.
    FDir = fs::temp_directory_path() /
           ("filedatetime_" + std::to_string(std::random_device{}()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(FDir);
    fs::create_directories(FDir);
  }
  void TearDown() override { fs::remove_all(FDir); }

  std::string Make(const std::string& name, uint64_t writeTicks) {
    const std::string path = (FDir / name).string();
    // The unnamed stream closes at the end of this statement. The content must be on file before
    // the time is set, or a later flush would move the write time again.
    std::ofstream(path) << name;
    platform::FileHandle h = platform::CreateFile(path, platform::access::GenericWrite, platform::share::Read,
                                                  platform::Disposition::OpenExisting, 0);
    // ASSERT macros need a function returning void, so this helper, which returns the path, uses
    // EXPECT.
    EXPECT_NE(h, platform::kInvalidFileHandle);
    platform::FileTime t{writeTicks};
    EXPECT_TRUE(platform::SetFileTime(h, nullptr, nullptr, &t));
    platform::CloseFile(h);
    return path;
  }

  fs::path FDir;
};

// Ticks are 100 ns long: 86,400 seconds times 10,000,000.
constexpr uint64_t kDay = 864000000000ull;
constexpr uint64_t k2020 = 132223104000000000ull;  // 2020-01-01 UTC

TEST_F(FileDateTimeTest, MissingFilesRankFirstAndEqual) {
  const std::string existing = Make("a.dcm", k2020);
  TanFileDateTime missingA((FDir / "missing_a").string(), 0);
  TanFileDateTime missingB((FDir / "missing_b").string(), 0);
  TanFileDateTime present(existing, 0);
  EXPECT_FALSE(missingA.Valid());
  EXPECT_EQ(missingA.FileTime(), 0u);
  EXPECT_TRUE(present.Valid());
  EXPECT_TRUE(TanFileDateTime::IsEarlier(missingB, present));
  EXPECT_FALSE(TanFileDateTime::IsEarlier(present, missingA));
  // Two missing files compare as equal: neither earlier, each not later.
  EXPECT_FALSE(TanFileDateTime::IsEarlier(missingA, missingB));
  EXPECT_FALSE(TanFileDateTime::IsEarlier(missingB, missingA));
  EXPECT_TRUE(TanFileDateTime::IsNotLater(missingA, missingB));
  EXPECT_TRUE(TanFileDateTime::IsNotLater(missingB, missingA));
  // A second object for the same missing path must tie as well, so the result does not depend on
  // comparing an object with itself.
  TanFileDateTime missingA2((FDir / "missing_a").string(), 0);
  EXPECT_FALSE(TanFileDateTime::IsEarlier(missingA, missingA2));
  EXPECT_TRUE(TanFileDateTime::IsNotLater(missingA, missingA2));
}

TEST_F(FileDateTimeTest, EqualTimesCompareEqualWhateverElseDiffers) {
  // Same creation time, different write times and names: the asked time alone decides.
  const std::string older = Make("z_older.dcm", k2020);
  const std::string newer = Make("a_newer.dcm", k2020 + kDay);
  platform::FileTime creation{k2020 - kDay};
  for (const std::string& p : {older, newer}) {
    platform::FileHandle h = platform::CreateFile(p, platform::access::GenericWrite, platform::share::Read,
                                                  platform::Disposition::OpenExisting, 0);
    const bool set = platform::SetFileTime(h, &creation, nullptr, nullptr);
    // The handle is closed before the result is looked at, because GTEST_SKIP returns from the
    // test at once.
    platform::CloseFile(h);
    if (!set) GTEST_SKIP() << "the file system keeps no settable creation time";
  }
  TanFileDateTime a(older, 0), b(newer, 0);
  ASSERT_TRUE(a.Valid() && b.Valid());
  EXPECT_EQ(a.FileTime(), b.FileTime());
  EXPECT_FALSE(TanFileDateTime::IsEarlier(a, b));
  EXPECT_FALSE(TanFileDateTime::IsEarlier(b, a));
  EXPECT_TRUE(TanFileDateTime::IsNotLater(a, b));
  EXPECT_TRUE(TanFileDateTime::IsNotLater(b, a));
  // The write times do differ and decide when they are the asked kind.
  TanFileDateTime wa(older, TanFileDateTime::kLastWrite), wb(newer, TanFileDateTime::kLastWrite);
  EXPECT_TRUE(TanFileDateTime::IsEarlier(wa, wb));
  EXPECT_FALSE(TanFileDateTime::IsNotLater(wb, wa));
}

TEST_F(FileDateTimeTest, KindsReadTheirTimeInLocalForm) {
  const std::string path = Make("k.dcm", k2020);
  TanFileDateTime write(path, TanFileDateTime::kLastWrite);
  ASSERT_TRUE(write.Valid());
  // Local time lies within a day of UTC.
  EXPECT_LT(write.FileTime() > k2020 ? write.FileTime() - k2020 : k2020 - write.FileTime(), kDay);
  TanFileDateTime other(path, 7);  // any other kind reads the creation time
  EXPECT_TRUE(other.Valid());
  // The path must be found despite the spaces around it, so the constructor has to trim it.
  TanFileDateTime padded("  " + path + " ", 2);
  EXPECT_TRUE(padded.Valid());
}

// Another spelling of the path and a hard link both lead to the same file and must match. The
// second file has an equal write time yet is a different file, and a missing path gives false
// instead of an error.
TEST_F(FileDateTimeTest, SameFileByDeviceAndInode) {
  const std::string path = Make("s.dcm", k2020);
  const std::string other = Make("t.dcm", k2020);
  fs::create_hard_link(path, FDir / "hard.dcm");
  EXPECT_TRUE(TanFileDateTime::IsSameFile(path, (FDir / "." / "s.dcm").string()));
  EXPECT_TRUE(TanFileDateTime::IsSameFile(path, (FDir / "hard.dcm").string()));
  EXPECT_FALSE(TanFileDateTime::IsSameFile(path, other));
  EXPECT_FALSE(TanFileDateTime::IsSameFile(path, (FDir / "gone").string()));
}

}  // namespace
}  // namespace ORN_utility
