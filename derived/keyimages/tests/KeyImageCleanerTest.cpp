// The cleaner over one root holding the folder of this live process, folders of ended
// processes and folders of something else: every folder of 24 characters that is no live
// process's own is stale, only hidden-alone files in them are transient, and the removal of
// finished files never touches work marked for saving nor another program's file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "derived/keyimages/KeyImageCleaner.h"
#include "derived/keyimages/KeyImageFiles.h"
#include "derived/keyimages/KeyImageStore.h"
#include "derived/keyimages/StandaloneRecovery.h"
#include "derived/keyimages/tests/KeyImageFixtures.h"
#include "derived/mpr/MprTaskCleaner.h"
#include "platform/core/Clock.h"
#include "fileset/set/TanDicomFileSet.h"
#include "fileset/testing/TestImages.h"
#include "platform/files/FileAttributes.h"
#include "platform/files/OwnFolders.h"
#include "platform/process/Process.h"
#include "platform/process/ProcessSnapshot.h"
#include "tests/tools/Eventually.h"
#include "tests/tools/KillPoints.h"

namespace fs = std::filesystem;
using namespace orn_key_images;

namespace {

std::string EndedProcessFolderName() { return key_image_fixtures::EndedProcessFolder(); }

class KeyImageCleaner : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("vistrel_kic_" + std::to_string(platform::CurrentProcessId()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    live_ = ORN_key_images::OwnProcessFolderName();
    dead_ = EndedProcessFolderName();
    ASSERT_EQ(dead_.size(), 24u);
    for (const std::string& folder : {live_, foreignHex_, foreignName_, lowerCase_})
      fs::create_directories(root_ / folder);
    // The ended run's folder as the run made it: recorded, closed to others.
    ASSERT_FALSE(ORN_key_images::MakeProcessFolder(root_.string(), dead_).empty());
  }
  void TearDown() override { fs::remove_all(root_); }

  std::string File(const std::string& folder, const std::string& name, uint32_t word) {
    const fs::path path = root_ / folder / name;
    std::ofstream(path) << "x";
    EXPECT_TRUE(platform::SetFileAttributes(path.string(), word));
    return path.string();
  }

  fs::path root_;
  std::string live_, dead_;
  // 24 characters, but no process folder's name; lower case is not one either.
  const std::string foreignHex_ = "ZZZZZZZZZZZZZZZZZZZZZZZZ";
  const std::string foreignName_ = "photos";
  const std::string lowerCase_ = "0000000000000000000000ff";
  TanKeyImageCleanerImplementation cleaner_;
};

TEST_F(KeyImageCleaner, EveryFolderOfTwentyFourCharactersOfNoLiveProcessIsStale) {
  // Named as an ended run's folder: one nobody recorded, and a recorded one that is open to
  // others now. With the names of 24 characters that are no process folder's and the ended
  // run's own folder, all are stale; this live process's folder and "photos" are not.
  const std::string unrecorded = EndedProcessFolderName();
  fs::create_directories(root_ / unrecorded);
  const std::string opened = EndedProcessFolderName();
  ASSERT_FALSE(ORN_key_images::MakeProcessFolder(root_.string(), opened).empty());
  fs::permissions(root_ / opened, fs::perms::group_read | fs::perms::group_exec, fs::perm_options::add);
  std::vector<std::string> stale = {dead_, unrecorded, opened, foreignHex_, lowerCase_};
  std::sort(stale.begin(), stale.end());
  EXPECT_EQ(TanKeyImageCleanerImplementation::FindStaleFolders(root_.string()), stale);
  EXPECT_EQ(TanKeyImageCleanerImplementation::FindStaleFolders(root_.string() + "/"), stale);
  // A stale folder with another attribute beside the folder bit is not searched.
  ASSERT_TRUE(platform::SetFileAttributes((root_ / dead_).string(), platform::attr::Hidden));
  stale.erase(std::find(stale.begin(), stale.end(), dead_));
  EXPECT_EQ(TanKeyImageCleanerImplementation::FindStaleFolders(root_.string()), stale);
}

TEST_F(KeyImageCleaner, OnlyHiddenAloneFilesOfStaleFoldersAreTransient) {
  File(dead_, "1.ornkitmp", platform::attr::ReadOnly | platform::attr::Archive);
  File(dead_, "2.ornkitmp", platform::attr::Offline);
  File(dead_, "3.dcm", platform::attr::Hidden);
  File(live_, "4.ornkitmp", platform::attr::Hidden);
  File(foreignName_, "5.ornkitmp", platform::attr::Hidden);
  int32_t count = -1;
  EXPECT_FALSE(cleaner_.HasStaleTransientFiles(root_.string(), &count));
  EXPECT_EQ(count, 0);
  File(dead_, "6.ornkitmp", platform::attr::Hidden);
  File(dead_, "7.ornkitmp", platform::attr::Hidden | platform::attr::ReadOnly);
  EXPECT_TRUE(cleaner_.HasStaleTransientFiles(root_.string(), nullptr));
  EXPECT_TRUE(cleaner_.HasStaleTransientFiles(root_.string(), &count));
  EXPECT_EQ(count, 1);
  // One in a folder of 24 characters that no process owns counts too.
  File(foreignHex_, "8.ornkitmp", platform::attr::Hidden);
  EXPECT_TRUE(cleaner_.HasStaleTransientFiles(root_.string(), &count));
  EXPECT_EQ(count, 2);
  EXPECT_TRUE(cleaner_.CountTransientFiles((root_ / live_).string(), &count));
  EXPECT_EQ(count, 1);
}

TEST_F(KeyImageCleaner, TheRemovalTakesOnlyFinishedKeyImagesAndEmptyFolders) {
  const std::string ready = File(dead_, "1.ornkitmp", platform::attr::ReadOnly | platform::attr::Archive);
  const std::string discarded = File(dead_, "2.ornkitmp", platform::attr::Offline);
  const std::string transient = File(dead_, "3.ornkitmp", platform::attr::Hidden);
  EXPECT_EQ(RemoveFinishedKeyImages((root_ / dead_).string(), false), 1);
  EXPECT_FALSE(fs::exists(discarded));
  EXPECT_TRUE(fs::exists(ready));
  EXPECT_TRUE(fs::exists(transient));
  EXPECT_EQ(RemoveFinishedKeyImages((root_ / dead_).string() + "/", true), 1);
  EXPECT_FALSE(fs::exists(transient));
  EXPECT_TRUE(fs::exists(ready));  // work marked for saving is never removed
  ASSERT_TRUE(platform::SetFileAttributes(ready, platform::attr::Offline));
  EXPECT_EQ(RemoveFinishedKeyImages((root_ / dead_).string(), true), 1);
  EXPECT_FALSE(fs::exists(root_ / dead_));
  // Another program's file in a folder keeps the folder.
  const std::string theirs = File(foreignName_, "notes.txt", platform::attr::Offline);
  File(foreignName_, "8.ornkitmp", platform::attr::Offline);
  EXPECT_EQ(RemoveFinishedKeyImages((root_ / foreignName_).string(), true), 1);
  EXPECT_TRUE(fs::exists(theirs));
}

// Links in the tree, whatever they point at, are neither counted nor entered, and what they
// point at stays as it was: a link named as a stale folder, links to finished and transient key images,
// a link named as an MPR task folder and one named as a slice, all into a folder outside.
TEST_F(KeyImageCleaner, TheCleanersFollowNoLinkOutOfTheirTree) {
  const fs::path outside = root_.string() + "_outside";
  fs::create_directories(outside / "TEM_00000001");
  const auto outsideFile = [&](const std::string& name, uint32_t word) {
    std::ofstream(outside / name) << "keep";
    EXPECT_TRUE(platform::SetFileAttributes((outside / name).string(), word));
  };
  outsideFile("1.ornkitmp", platform::attr::Offline);
  outsideFile("2.ornkitmp", platform::attr::Hidden);
  outsideFile("00000002", platform::attr::Archive);
  outsideFile("TEM_00000001/00000003", platform::attr::Archive);
  // A recorded run's folder replaced by a link.
  const std::string ended = EndedProcessFolderName();
  ASSERT_NE(ended, dead_);
  ASSERT_FALSE(ORN_key_images::MakeProcessFolder(root_.string(), ended).empty());
  fs::remove(root_ / ended);
  fs::create_directory_symlink(outside, root_ / ended);
  fs::create_symlink(outside / "1.ornkitmp", root_ / dead_ / "1.ornkitmp");
  fs::create_symlink(outside / "2.ornkitmp", root_ / dead_ / "2.ornkitmp");
  fs::create_directory_symlink(outside, root_ / dead_ / "00000001");
  fs::create_symlink(outside / "00000002", root_ / dead_ / "00000002");

  std::vector<std::string> stale = {dead_, foreignHex_, lowerCase_};
  std::sort(stale.begin(), stale.end());
  EXPECT_EQ(TanKeyImageCleanerImplementation::FindStaleFolders(root_.string()), stale);
  int32_t count = -1;
  EXPECT_FALSE(cleaner_.HasStaleTransientFiles(root_.string(), &count));
  EXPECT_EQ(count, 0);
  EXPECT_EQ(vistrel::RemoveWhatAnEndedRunLeft((root_ / dead_).string()), 0);
  // Discarding takes the folder's own transient key image, not the one a link points at.
  File(dead_, "5.ornkitmp", platform::attr::Hidden);
  EXPECT_EQ(ORN_key_images::TanKeyImageStore::DiscardTransient((root_ / dead_).string()), 1);
  for (const char* name : {"1.ornkitmp", "2.ornkitmp", "00000002", "TEM_00000001/00000003"})
    EXPECT_TRUE(fs::exists(outside / name)) << name;
  EXPECT_EQ(platform::GetFileAttributes((outside / "2.ornkitmp").string()), platform::attr::Hidden);
  for (const char* name : {"1.ornkitmp", "2.ornkitmp", "00000001", "00000002"})
    EXPECT_TRUE(fs::is_symlink(root_ / dead_ / name)) << name;
  fs::remove_all(outside);
}

TEST_F(KeyImageCleaner, OneRunningInstanceIsNoSecond) {
  // A program of a name of its own, run once and then twice.
  const std::string name = "Kic" + std::to_string(platform::CurrentProcessId()) + ".exe";
  const fs::path program = root_ / name;
  fs::copy_file("/bin/sleep", program);
  std::vector<std::unique_ptr<platform::Process>> running;
  int32_t count = -1;
  EXPECT_FALSE(cleaner_.IsProcessRunning(name, &count));
  EXPECT_EQ(count, 0);
  for (int expected : {1, 2}) {
    running.push_back(platform::Process::Start(program.string() + " 30", {}));
    ASSERT_TRUE(running.back());
    vistrel_tests::Eventually([&] { return cleaner_.IsProcessRunning(name, &count), count >= expected; });
    EXPECT_EQ(count, expected);
    EXPECT_EQ(cleaner_.IsProcessRunning(name, nullptr), expected == 2);
  }
  for (auto& process : running) process->Terminate(0);
  EXPECT_FALSE(cleaner_.IsProcessRunning(name.substr(0, name.size() - 1), &count));  // the name exactly
}

TEST_F(KeyImageCleaner, TheCleanerIsStartedWithTheRootAndItsMode) {
  // A stand-in saver records its command line.
  const fs::path saver = root_ / "saver.sh";
  std::ofstream(saver) << "#!/bin/sh\necho \"$@\" > " << (root_ / "args").string() << "\n";
  fs::permissions(saver, fs::perms::owner_all);
  for (bool removeOnly : {false, true}) {
    SCOPED_TRACE(removeOnly);
    fs::remove(root_ / "args");
    ASSERT_TRUE(cleaner_.StartCleaner(7, 1, saver.string(), root_.string() + "/", removeOnly));
    // The stand-in writes its line with one echo: the line is whole once it ends.
    vistrel_tests::Eventually([&] {
      std::ifstream in(root_ / "args");
      std::string text((std::istreambuf_iterator<char>(in)), {});
      return !text.empty() && text.back() == '\n';
    });
    std::ifstream in(root_ / "args");
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "0 0 " + root_.string() + "  " + (removeOnly ? "2" : "1") + " 4294967303 end");
  }
  EXPECT_FALSE(cleaner_.StartCleaner(0, 0, (root_ / "missing.exe").string(), root_.string(), false));
}

}  // namespace

namespace {

// The recovery at a stand-alone start says that it wrote the DICOMDIR (the caller then reads it
// again), also when the file system gave the last DICOMDIR written the first one's inode back,
// as ext4 does after two writes: here two copies an ended writer left unlisted are listed, one
// write each, round after round.
TEST(StandaloneRecovery, ADicomDirWrittenTwiceIsToldRewrittenWhateverItsInode) {
  const vistrel_tests::OwnWriterJournals state;  // the copy records of this test
  const key_image_fixtures::ProcessStart ended = key_image_fixtures::EndedProcess();
  ASSERT_NE(ended.pid, 0u);
  const fs::path root = fs::temp_directory_path() / ("vistrel_recovery_" + std::to_string(platform::CurrentProcessId()));
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    fs::remove_all(root);
    const fs::path set = root / "set";
    fs::create_directories(set / "KEYOBJ");
    ORN_dicom::testing::TestImage image;
    ASSERT_TRUE(ORN_dicom::testing::WriteTestImage((set / "IM1").string(), image));
    {
      ORN_dicom::TanDicomFileSet fileSet;
      ASSERT_TRUE(fileSet.BuildFromFolder(set.string(), false));
      ASSERT_TRUE(fileSet.SaveDicomDir(false));
    }
    const std::string top = fs::canonical(set).string();
    for (int k = 1; k <= 2; ++k) {
      const std::string name = "KO00000" + std::to_string(k);
      ORN_dicom::testing::TestImage key = image;
      key.sopInstance = image.sopInstance + ".9" + std::to_string(k);
      ASSERT_TRUE(ORN_dicom::testing::WriteTestImage((set / "KEYOBJ" / name).string(), key));
      ASSERT_TRUE(platform::WriteRecord(platform::UserStateSubfolder("keycopies"),
                                        platform::TextKey(top) + "-" + name + "-" + std::to_string(ended.pid) + "-" +
                                            std::to_string(k),
                                        top + "\n" + name + "\n" + key.sopInstance + "\n" + std::to_string(ended.pid) +
                                            "\n" + std::to_string(ended.created)));
    }
    EXPECT_TRUE(RecoverEndedStandaloneRuns(nullptr, (set / "DICOMDIR").string(), {}, nullptr));
    ORN_dicom::TanDicomFileSet listed;
    ASSERT_TRUE(listed.OpenDicomDir((set / "DICOMDIR").string()));
    EXPECT_EQ(listed.GetDicomDir()->GetImageCount(), 3);
  }
  fs::remove_all(root);
}

}  // namespace
