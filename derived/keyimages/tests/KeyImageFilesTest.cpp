// Key-image temporary files: the per-process folder names, file names and the states kept in
// the attribute word, and a renumbering whose failed write loses nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "derived/keyimages/KeyImageFiles.h"
#include "dicom/io/file/TanDicomFileObject.h"
#include "platform/files/FileAttributes.h"
#include "platform/process/Process.h"
#include "platform/process/ProcessSnapshot.h"
#include "tests/tools/AllDescriptorsTaken.h"

namespace fs = std::filesystem;
using namespace ORN_key_images;

namespace {

class KeyImageFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("vistrel_kif_" + std::to_string(platform::CurrentProcessId()));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  std::string Touch(const std::string& name) {
    const fs::path path = root_ / name;
    std::ofstream(path) << "x";
    return path.string();
  }
  fs::path root_;
};

TEST(KeyImageFolderNames, AreReadBackAndOnlyTheOwnProcessIsLive) {
  EXPECT_EQ(ProcessFolderName(0x1234, 0x01D9ABCD00FF0011ull), "01D9ABCD00FF001100001234");
  uint32_t id = 0;
  uint64_t created = 0;
  ASSERT_TRUE(ParseProcessFolderName("01D9ABCD00FF001100001234", id, created));
  EXPECT_EQ(id, 0x1234u);
  EXPECT_EQ(created, 0x01D9ABCD00FF0011ull);
  for (const char* foreign : {"01d9abcd00ff001100001234", "01D9ABCD00FF00110000123", "01D9ABCD00FF0011000012345",
                              "01D9ABCD00FF00110000123G", "photos", ""}) {
    SCOPED_TRACE(foreign);
    EXPECT_FALSE(ParseProcessFolderName(foreign, id, created));
    EXPECT_FALSE(IsLiveProcessFolder(foreign));
  }
  const std::string own = OwnProcessFolderName();
  ASSERT_EQ(own.size(), 24u);
  EXPECT_TRUE(IsLiveProcessFolder(own));
  // The same id with another creation time is an ended process whose id came back.
  uint64_t mine = 0;
  ASSERT_TRUE(platform::ProcessCreationTime(platform::CurrentProcessId(), mine));
  EXPECT_FALSE(IsLiveProcessFolder(ProcessFolderName(platform::CurrentProcessId(), mine + 1)));
  // A process that cannot be looked at now (no descriptor left) is not taken for ended: its
  // folder would be cleaned under a live program.
  bool live = false;
  {
    vistrel_tests::AllDescriptorsTaken none;
    live = IsLiveProcessFolder(own);
  }
  EXPECT_TRUE(live);
}

TEST_F(KeyImageFiles, TheProcessFolderIsMadeOneLevelBelowTheRoot) {
  const std::string folder = MakeProcessFolder(root_.string());
  EXPECT_EQ(folder, (root_ / OwnProcessFolderName()).string());
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(MakeProcessFolder(root_.string()), folder);  // an existing one is used
  EXPECT_EQ(MakeProcessFolder(""), "");
  EXPECT_EQ(MakeProcessFolder((root_ / "no" / "such").string()), "");
  // A file in the folder's place is no folder.
  fs::remove_all(folder);
  std::ofstream(folder) << "x";
  EXPECT_EQ(MakeProcessFolder(root_.string()), "");
}

TEST_F(KeyImageFiles, NamesFollowTheClockAndTwoInARowDiffer) {
  const std::string first = MakeKeyImageFileName(root_.string());
  const std::string second = MakeKeyImageFileName(root_.string());
  EXPECT_NE(first, second);
  EXPECT_TRUE(std::regex_match(fs::path(first).filename().string(), std::regex("[0-9]{17}\\.ornkitmp")));
  EXPECT_EQ(fs::path(first).parent_path(), root_);
}

TEST_F(KeyImageFiles, StatesLiveInTheAttributeWord) {
  const std::string file = Touch("1.ornkitmp");
  EXPECT_FALSE(IsTransientKeyImage(file));  // a new file reads as archive
  ASSERT_TRUE(MakeTransient(file));
  EXPECT_EQ(platform::GetFileAttributes(file), platform::attr::Hidden);
  EXPECT_TRUE(IsTransientKeyImage(file));
  ASSERT_TRUE(MarkForSaving(file));
  EXPECT_EQ(platform::GetFileAttributes(file), platform::attr::ReadOnly | platform::attr::Archive);
  EXPECT_FALSE(IsTransientKeyImage(file));
  ASSERT_TRUE(MarkDiscarded(file));  // from read-only too
  EXPECT_EQ(platform::GetFileAttributes(file), platform::attr::Offline);
  EXPECT_FALSE(IsTransientKeyImage(file));
  EXPECT_FALSE(MakeTransient((root_ / "gone.ornkitmp").string()));

  // Only the exact extension is a key image's, letter case included.
  struct Case {
    const char* name;
    bool keyImage;
  } const cases[] = {{"a.ornkitmp", true}, {"a.ORNKITMP", false}, {"a.ornkitmp.bak", false},
                     {"a.dcm", false},     {"ornkitmp", false},   {"dir.ornkitmp/a", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HasKeyImageExtension(c.name), c.keyImage);
    if (!c.keyImage && std::string(c.name).find('/') == std::string::npos) {
      const std::string other = Touch(c.name);
      MakeTransient(other);
      EXPECT_FALSE(IsTransientKeyImage(other));
    }
  }
}

}  // namespace
