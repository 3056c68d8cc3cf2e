// Key-image temporary files: the per-process folder names, file names and the states kept in
// the attribute word, and a renumbering whose failed write loses nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "derived/keyimages/KeyImageCleaner.h"
#include "derived/keyimages/KeyImageFiles.h"
#include "derived/keyimages/tests/KeyImageFixtures.h"
#include "dicom/io/file/TanDicomFileObject.h"
#include "platform/files/FileAttributes.h"
#include "platform/files/OwnFolders.h"
#include "platform/process/Process.h"
#include "platform/process/ProcessIdentity.h"
#include "platform/process/ProcessSnapshot.h"
#include "platform/process/Wait.h"
#include "tests/tools/AllDescriptorsTaken.h"
#include "tests/tools/KillPoints.h"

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

// Sets the kernel's boot time as a step of the wall clock does, for as long as it lives.
class ClockStep {
 public:
  explicit ClockStep(int64_t seconds) { platform::BootTimeShift() = seconds; }
  ~ClockStep() { platform::BootTimeShift() = 0; }
};

// The key of a folder's records in the user's state folder: its parent resolved, its own name.
std::string RecordKeyOf(const fs::path& folder) {
  return platform::TextKey((fs::canonical(folder.parent_path()) / folder.filename()).string());
}

// A run's folder keeps its name for the whole run, whatever the clock does: a step neither moves
// its key images into another folder nor leaves the first to look like an ended run's. Its
// records stay as an earlier version reads them.
TEST_F(KeyImageFiles, TheRunsFolderKeepsItsNameWhenTheClockIsSet) {
  const vistrel_tests::OwnWriterJournals state;  // the records of this test alone
  const std::string folder = MakeProcessFolder(root_.string());
  ASSERT_FALSE(folder.empty());
  for (const int64_t step : {int64_t{3600}, int64_t{-86400}}) {
    SCOPED_TRACE(step);
    const ClockStep set(step);
    EXPECT_EQ(MakeProcessFolder(root_.string()), folder);
    EXPECT_TRUE(IsLiveProcessFolder(folder));
  }
  std::string record;
  ASSERT_TRUE(platform::ReadRecord(platform::UserStateSubfolder("runfolders"), RecordKeyOf(folder), record));
  EXPECT_EQ(record, (fs::canonical(root_) / OwnProcessFolderName()).string() + "\n");
}

// Whether a run's folder is stale, as the cleaners ask it (FindStaleFolders): its owner is told
// by the start since boot recorded beside it, which no step of the wall clock moves, and by the
// name's creation time, which every step moves, only for a folder without a readable record of
// its owner (an earlier version's). A live owner's folder is never stale; an ended owner's is.
TEST_F(KeyImageFiles, AStepOfTheClockTakesNoLiveRunsFolderForStale) {
  using key_image_fixtures::ProcessStart;
  const vistrel_tests::OwnWriterJournals state;
  const ProcessStart self = key_image_fixtures::StartOf(platform::CurrentProcessId());
  ASSERT_NE(self.pid, 0u);
  std::unique_ptr<platform::Process> child = platform::Process::Start("/bin/sleep 600", {});
  ASSERT_TRUE(child);
  const ProcessStart other = key_image_fixtures::StartOf(child->Id());
  ASSERT_NE(other.pid, 0u);
  const ProcessStart ended = key_image_fixtures::EndedProcess();
  ASSERT_NE(ended.pid, 0u);
  const std::string boot = self.start.bootId;
  const std::string otherBoot(boot.size(), boot[0] == '0' ? '1' : '0');
  constexpr uint64_t kSecond = 10000000;  // of a creation time
  constexpr int64_t kHourOn = 3600, kDayBack = -86400;

  // The record of the owner: as this version writes it, or any text.
  using Record = std::function<std::string(const std::string& recorded)>;
  const auto owner = [](uint32_t pid, const std::string& bootId, uint64_t ticks) -> Record {
    return [=](const std::string& recorded) {
      return recorded + "\n" + std::to_string(pid) + "\n" + bootId + " " + std::to_string(ticks) + "\n";
    };
  };
  const auto text = [](const std::string& bytes) -> Record { return [=](const std::string&) { return bytes; }; };
  // As a run in that PID namespace records itself: its id names another process here, or none.
  const auto ownerIn = [&](uint32_t pid, const std::string& bootId, uint64_t ticks, const std::string& pidns) -> Record {
    return [=](const std::string& recorded) { return owner(pid, bootId, ticks)(recorded) + pidns + "\n"; };
  };
  const uint64_t thisNamespace = platform::PidNamespaceOf("self");
  ASSERT_NE(thisNamespace, 0u);
  const std::string here = "pidns " + std::to_string(thisNamespace);
  const std::string elsewhere = "pidns " + std::to_string(thisNamespace + 1);
  const Record asMade, none = text("");
  const struct {
    const char* what;
    ProcessStart process;
    uint64_t earlier;  // the name's creation time this much before the process's
    Record record;     // asMade: as MakeProcessFolder left it; none: no record
    int64_t step;
    bool live;
  } cases[] = {
      {"this run's", self, 0, asMade, 0, true},
      {"this run's, the clock set on", self, 0, asMade, kHourOn, true},
      {"this run's, the clock set back", self, 0, asMade, kDayBack, true},
      {"another run's, the clock set on", other, 0, owner(other.pid, boot, other.start.ticks), kHourOn, true},
      {"another run's, the clock set back", other, 0, owner(other.pid, boot, other.start.ticks), kDayBack, true},
      {"of an earlier version", self, 0, none, 0, true},
      {"of an earlier version, ended", ended, 0, none, 0, false},
      {"ended", ended, 0, owner(ended.pid, boot, ended.start.ticks), 0, false},
      {"ended, the clock set back", ended, 0, owner(ended.pid, boot, ended.start.ticks), kDayBack, false},
      {"of an earlier version, its id taken by a later process", self, kSecond, none, 0, false},
      {"its id taken by a later process", self, kSecond, owner(self.pid, boot, self.start.ticks - 100), 0, false},
      {"its id taken by a later process, the clock set on", self, kSecond,
       owner(self.pid, boot, self.start.ticks - 100), kHourOn, false},
      {"the name alike, the start since boot not", self, 0, owner(self.pid, boot, self.start.ticks + 1), 0, false},
      {"of another boot", self, 0, owner(self.pid, otherBoot, self.start.ticks), 0, false},
      // A record that does not read as this folder's owner leaves the name to decide.
      {"a damaged record", self, 0, text("12\n\x01\xff garbage"), 0, true},
      {"a damaged record, ended", ended, 0, text("12\n\x01\xff garbage"), 0, false},
      {"a record without its ticks", self, 0,
       [&](const std::string& r) { return r + "\n" + std::to_string(self.pid) + "\n" + boot + " \n"; }, 0, true},
      {"a record of another process", ended, 0, owner(self.pid, boot, self.start.ticks), 0, false},
      {"a record of another folder", ended, 0,
       [&](const std::string& r) { return owner(ended.pid, boot, ended.start.ticks)(r + "x"); }, 0, false},
      {"ended here, of another PID namespace", ended, 0, ownerIn(ended.pid, boot, ended.start.ticks, elsewhere), 0,
       true},
      {"its id taken here, of another PID namespace", self, kSecond,
       ownerIn(self.pid, boot, self.start.ticks - 100, elsewhere), 0, true},
      {"ended, of this PID namespace", ended, 0, ownerIn(ended.pid, boot, ended.start.ticks, here), 0, false},
      {"this run's, of this PID namespace", self, 0, ownerIn(self.pid, boot, self.start.ticks, here), 0, true},
      {"ended, a damaged namespace line", ended, 0, ownerIn(ended.pid, boot, ended.start.ticks, "pidns 1x"), 0,
       false},
      {"an oversized record", self, 0, text(std::string(70 * 1024, '7')), 0, true},
      {"an oversized record, ended", ended, 0,
       [&](const std::string& r) { return owner(ended.pid, boot, ended.start.ticks)(r) + std::string(70 * 1024, ' '); },
       0, false},
  };
  const std::string owners = platform::UserStateSubfolder("runowners");
  ASSERT_FALSE(owners.empty());
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path root = root_ / ("case" + std::to_string(++index));
    fs::create_directories(root);
    const std::string name = ProcessFolderName(c.process.pid, c.process.created - c.earlier);
    const std::string folder = MakeProcessFolder(root.string(), name);
    ASSERT_EQ(folder, (root / name).string());
    if (c.record) {
      const std::string key = RecordKeyOf(folder);
      platform::RemoveRecord(owners, key);
      const std::string bytes = c.record((fs::canonical(root) / name).string());
      if (!bytes.empty()) {
        ASSERT_TRUE(platform::WriteRecord(owners, key, bytes));
      }
    }
    const ClockStep set(c.step);
    EXPECT_EQ(IsLiveProcessFolder(folder), c.live);
    EXPECT_EQ(orn_key_images::TanKeyImageCleanerImplementation::FindStaleFolders(root.string()),
              c.live ? std::vector<std::string>{} : std::vector<std::string>{name});
  }
  // A process that cannot be looked at now (no descriptor left) is never taken for ended, with
  // a record of its start or without.
  for (const int64_t step : {int64_t{0}, kHourOn}) {
    const ClockStep set(step);
    bool live = false, liveAsNamed = false;
    {
      vistrel_tests::AllDescriptorsTaken none;
      live = IsLiveProcessFolder((root_ / "case2" / ProcessFolderName(self.pid, self.created)).string());
      liveAsNamed = IsLiveProcessFolder((root_ / "case6" / ProcessFolderName(self.pid, self.created)).string());
    }
    EXPECT_TRUE(live) << step;
    EXPECT_TRUE(liveAsNamed) << step;
  }
  child->Terminate(0);
  EXPECT_EQ(platform::WaitForObject(child.get(), vistrel_tests::kWaitBoundMs), platform::kWaitObject0);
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
