/*
 * Runs the folder functions on the real file system and checks both the returned path and what is
 * on disk. Each test works below a root of its own, made before it and deleted after it, so
 * counters start at 0. Besides the plain cases, names are occupied by folders, links and files to
 * show when the search goes on and when it ends.
 */
#include "viewer/handoff/HandoffFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <fstream>

namespace fs = std::filesystem;
using namespace vistrel::handoff;

namespace {

class HandoffFoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random number keeps two runs of the same test from sharing a root.
    root_ = fs::temp_directory_path() /
            ("handoff_folders_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
             std::to_string(std::random_device{}()));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

}  // namespace

TEST_F(HandoffFoldersTest, UniqueFoldersCountInUpperCaseHex) {
  const std::string base = root_.string() + "/";
  EXPECT_EQ(CreateUniqueFolder(base, "TEM_", ""), base + "TEM_00000000");
  // The base without its slash must give the same kind of path, and 0 is taken by now.
  EXPECT_EQ(CreateUniqueFolder(root_.string(), "TEM_", ""), base + "TEM_00000001");
  // Fills 2 to 9 so that the next number is the first with a letter. The link to a folder occupies
  // 0000000A, which leaves 0000000B.
  for (int i = 2; i < 10; ++i) fs::create_directory(base + "TEM_" + Hex8(uint32_t(i)));
  fs::create_directory(base + "elsewhere");
  fs::create_directory_symlink(base + "elsewhere", base + "TEM_0000000A");  // a folder too
  // The suffix is part of the name, so its count starts at 0 again.
  EXPECT_EQ(CreateUniqueFolder(base, "TEM_", ".x"), base + "TEM_00000000.x");
  EXPECT_EQ(CreateUniqueFolder(base, "TEM_", ""), base + "TEM_0000000B");
  // A missing parent is made.
  EXPECT_EQ(CreateUniqueFolder(base + "a/b", "", ""), base + "a/b/00000000");
  EXPECT_TRUE(fs::is_directory(base + "a/b/00000000"));
}

TEST_F(HandoffFoldersTest, TheSearchEndsAtANameThatIsNoFolder) {
  const std::string base = root_.string() + "/";
  std::ofstream(base + "TEM_00000000") << "a plain file";
  EXPECT_EQ(CreateUniqueFolder(base, "TEM_", ""), "");
  std::string path = "unchanged";
  EXPECT_FALSE(CreatePrintTempFolder(base, path));
  EXPECT_EQ(path, "unchanged");

  fs::create_symlink(base + "nowhere", base + "MPR_00000000");  // a link to nothing
  EXPECT_EQ(CreateUniqueFolder(base, "MPR_", ""), "");
  // The forced creation must not make the folder the link points at.
  EXPECT_FALSE(fs::exists(base + "nowhere"));
  EXPECT_FALSE(fs::exists(base + "TEM_00000001"));
}

TEST_F(HandoffFoldersTest, RenderFolderPathsMustFitTheRequest) {
  std::string path;
  ASSERT_TRUE(CreatePrintTempFolder(root_.string(), path));
  EXPECT_EQ(path, root_.string() + "/TEM_00000000");

  // A base so long that the render folder reaches 260 characters is refused.
  std::string longBase = root_.string() + "/";
  while (longBase.size() < 250) longBase += "d";
  // The base has at least 250 characters; "/TEM_00000000" adds 13, giving 263 or more. Making the
  // base first leaves length as the reason for the refusal.
  ASSERT_TRUE(ForceFolder(longBase));
  std::string refused = "unchanged";
  EXPECT_FALSE(CreatePrintTempFolder(longBase, refused));
  EXPECT_EQ(refused, "unchanged");
}

TEST_F(HandoffFoldersTest, ForceFolderAndDeleteFolderTree) {
  const std::string deep = root_.string() + "/x/y/z/";
  EXPECT_TRUE(ForceFolder(deep));
  EXPECT_TRUE(ForceFolder(deep));
  EXPECT_FALSE(ForceFolder(""));
  std::ofstream(deep + "file") << "x";
  std::ofstream(root_.string() + "/x/other") << "y";
  EXPECT_TRUE(DeleteFolderTree(root_.string() + "/x/"));
  EXPECT_FALSE(fs::exists(root_ / "x"));
  // A folder that was not there counts as gone.
  EXPECT_TRUE(DeleteFolderTree(root_.string() + "/never"));
}

TEST_F(HandoffFoldersTest, ForceFolderBelowAFileFails) {
  std::ofstream(root_.string() + "/plain") << "x";
  EXPECT_FALSE(ForceFolder(root_.string() + "/plain/sub"));
  EXPECT_EQ(CreateUniqueFolder(root_.string() + "/plain", "", ""), "");
}
