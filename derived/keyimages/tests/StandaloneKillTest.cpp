// The stand-alone save of key images and secondary MPR slices (the local proxy writing into the
// program's own file set) killed (SIGKILL) or stopped (SIGSTOP) at many points: after each kill
// the DICOMDIR reads in dcmdump and passes dciodvfy and nothing half-written is under a final
// name; the next start saves every key image the user confirmed exactly once (never deletes
// one) and leaves nothing behind. Points: the writer stopped right after one of the operations a
// whole save makes in the folders it writes (drawn with a seed that VISTREL_KILL_SEED replays),
// and exact moments, as its temporary or its copy appears in the key-object folder.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <thread>

#include "derived/keyimages/KeyImageFiles.h"
#include "derived/keyimages/tests/KeyImageFixtures.h"
#include "fileset/proxy/testing/HostStoreBuilder.h"
#include "fileset/proxy/testing/KeyObjectChecks.h"
#include "platform/com/Library.h"
#include "platform/files/FileAttributes.h"
#include "platform/files/WriterJournal.h"
#include "platform/process/Process.h"
#include "platform/process/ProcessSnapshot.h"
#include "platform/process/tests/OwnProcessGroup.h"
#include "tests/tools/KillPoints.h"

namespace {

namespace fs = std::filesystem;
namespace attr = platform::attr;
namespace checks = key_object_checks;

using key_image_fixtures::NextEntry;

bool IsTemporary(const std::string& name) { return platform::HasWriterTemporaryToken(name); }
bool IsCopy(const std::string& name) { return name.size() == 8 && name.rfind("KO", 0) == 0; }

// The entries below a folder with their attribute words, for a failure's message.
std::string Entries(const fs::path& folder) {
  std::string text;
  std::error_code ec;
  for (const auto& entry : fs::recursive_directory_iterator(folder, ec)) {
    char word[16];
    std::snprintf(word, sizeof word, "%#x", platform::GetFileAttributes(entry.path().string()));
    text += " " + fs::relative(entry.path(), folder).string() + " (" + word + ")";
  }
  return text.empty() ? " nothing" : text;
}

class StandaloneKills : public ::testing::Test {
 protected:
  // Declared first: the writers' journals of the whole test are its own.
  vistrel_tests::OwnWriterJournals journals_;
  // The savers the rounds stop start in a process group of their own (see OwnProcessGroup).
  platform::testing::OwnProcessGroup group_;

  void SetUp() override {
    FRoot = fs::temp_directory_path() / ("standalone_kills_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(FRoot);
    std::string error;
    ASSERT_TRUE(host_store_test::BuildHostStore(FRoot / "store", 1, error)) << error;
    FFileSet = FRoot / "store" / "PAT1";
    fs::create_directories(FFileSet / "KEYOBJ");
  }
  void TearDown() override { fs::remove_all(FRoot); }

  // The folder of a run of a process that has ended below the root, as the run made it.
  static fs::path EndedRunFolder(const fs::path& root) {
    const std::string folder = key_image_fixtures::EndedRunFolder(root);
    EXPECT_FALSE(folder.empty());
    return folder;
  }

  fs::path KeyImage(const fs::path& path) {
    EXPECT_FALSE(FKeys.Write(path).empty()) << path;
    return path;
  }

  std::unique_ptr<platform::Process> Tool(const std::string& mode, const std::vector<fs::path>& paths) {
    std::string line = platform::ProgramFolder() + "keyimage_save_tool " + mode + " \"" +
                       (FFileSet / "DICOMDIR").string() + "\"";
    for (const fs::path& path : paths) line += " \"" + path.string() + "\"";
    return platform::Process::Start(line, {});
  }
  static bool Wait(platform::Process& process) {
    return vistrel_tests::Eventually([&] { return process.ExitCode() != platform::kStillActive; });
  }
  // The key images of a kill round (see KeyImageLedger::WriteRound), each written.
  std::vector<fs::path> RoundKeys(const fs::path& folder, bool series) {
    std::vector<fs::path> keys = FKeys.WriteRound(folder, series);
    for (const fs::path& key : keys) EXPECT_FALSE(key.empty());
    return keys;
  }
  // The folders a save writes in: the key-object folder, the file set's and the key images' own.
  std::vector<fs::path> SaveFolders(const fs::path& folder, bool series) const {
    return {FFileSet / "KEYOBJ", FFileSet, series ? folder / "00000001" : folder};
  }

  fs::path FRoot, FFileSet;
  key_image_fixtures::KeyImageLedger FKeys;
};

TEST_F(StandaloneKills, KilledOrStoppedAnywhereTheNextStartSavesEveryConfirmedImageOnce) {
  std::mt19937 random(vistrel_tests::KillSeed(1212));
  const int rounds = vistrel_tests::KillRounds(3);
  const fs::path keyRoot = FRoot / "keys", mprRoot = FRoot / "mpr";
  fs::create_directories(keyRoot);
  fs::create_directories(mprRoot);
  // A whole save of each kind counts the operations the kill points are drawn from.
  size_t operations[2] = {0, 0};
  for (const bool series : {false, true}) {
    const fs::path folder = EndedRunFolder(series ? mprRoot : keyRoot);
    RoundKeys(folder, series);
    vistrel_tests::WriterOperations made(SaveFolders(folder, series));
    auto save = Tool("save", {folder});
    ASSERT_TRUE(save && Wait(*save));
    EXPECT_EQ(save->ExitCode(), 0u);
    operations[series] = made.Seen();
    ASSERT_GT(operations[series], 0u);
  }

  int kills = 0, stops = 0, keyRounds = 0, mprRounds = 0;
  std::map<std::string, int> leftByKill;
  for (int round = 0; round < rounds; ++round) {
    const bool series = round % 2 == 1;
    const size_t point = std::uniform_int_distribution<size_t>(1, operations[series])(random);
    SCOPED_TRACE("round " + std::to_string(round) + ", after operation " + std::to_string(point) + " of " +
                 std::to_string(operations[series]));
    const fs::path folder = EndedRunFolder(series ? mprRoot : keyRoot);
    const std::vector<fs::path> keys = RoundKeys(folder, series);
    (series ? mprRounds : keyRounds)++;

    // Every round stops the writer and checks the file set while it stands still: a third of
    // them as the first entry of a kind appears, the others right after the drawn operation
    // (or once the save is done, when it made fewer).
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    inotify_add_watch(watch, (FFileSet / "KEYOBJ").c_str(), IN_CREATE | IN_MOVED_TO);
    vistrel_tests::WriterOperations made(SaveFolders(folder, series));
    auto save = Tool("save", {folder});
    ASSERT_TRUE(save);
    std::string at = "operation " + std::to_string(point);
    if (round % 3 == 2) {
      // A copy is written unnamed: the first entry a save makes in the folder is the copy.
      at = NextEntry(watch, vistrel_tests::kWaitBoundMs, IsCopy);
      EXPECT_FALSE(at.empty());
    } else {
      made.WaitFor(point, [&] { return save->ExitCode() != platform::kStillActive; });
    }
    ::kill(static_cast<pid_t>(save->Id()), SIGSTOP);
    ++stops;
    EXPECT_EQ(checks::FaultsAfterKill(FFileSet, FKeys.bytes), "") << "stopped at " << at;
    close(watch);
    save->Terminate(9);
    ::kill(static_cast<pid_t>(save->Id()), SIGCONT);
    Wait(*save);
    ++kills;
    EXPECT_EQ(checks::FaultsAfterKill(FFileSet, FKeys.bytes), "");
    const auto listed = checks::Listed(FFileSet / "DICOMDIR");
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(FFileSet / "KEYOBJ", ec)) {
      const std::string name = entry.path().filename().string();
      if (IsTemporary(name) || checks::IsTemporaryName(name)) ++leftByKill["a temporary"];
      else if (IsCopy(name) && !listed.count("KEYOBJ\\" + name)) ++leftByKill["a copy not listed"];
    }
    for (const fs::path& key : keys)
      if (platform::GetFileAttributes(key.string()) == (attr::ReadOnly | attr::Archive))
        ++leftByKill[listed.size() && [&] {
          for (const auto& [id, uid] : listed)
            if (uid == FKeys.uids[FKeys.uids.size() - keys.size() + (&key - keys.data())]) return true;
          return false;
        }() ? "a key image marked though listed" : "a key image marked, not yet listed"];

    // The next start: what the kill left is saved or removed, and the run's folder goes.
    auto start = Tool("start", {keyRoot, mprRoot});
    ASSERT_TRUE(start && Wait(*start));
    EXPECT_FALSE(fs::exists(folder)) << "the ended run's folder stayed, holding:" << Entries(folder);
    EXPECT_EQ(checks::FaultsAfterRecovery(FFileSet, FKeys.uids, {FFileSet}), "");
    if (HasFailure()) break;
  }
  std::printf("kills %d (%d of them stopped first): %d key-image rounds, %d MPR series rounds; "
              "a whole save makes %zu operations (%zu for a series)\n",
              kills, stops, keyRounds, mprRounds, operations[0], operations[1]);
  for (const auto& [what, count] : leftByKill) std::printf("  kills that left %s: %d\n", what.c_str(), count);
}

// A save killed inside the taking of its last key image (the word cleared on the way from
// ready to offline, after the DICOMDIR listed it): the next start takes it and removes the run's
// folder. A key image in such a word that the file set does not list stays, and so its folder.
TEST_F(StandaloneKills, AKeyImageWhoseTakingWasCutShortGoesWhenTheFileSetListsIt) {
  const fs::path keyRoot = FRoot / "keys";
  struct Case {
    const char* what;
    uint32_t word;
    bool listed;
  } cases[] = {
      {"read-only alone (the stored bits cleared)", attr::ReadOnly, true},
      {"no bit (made writable, not yet offline)", attr::Normal, true},
      {"no bit, not listed (the last case: its folder stays)", attr::Normal, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = EndedRunFolder(keyRoot);
    const std::vector<fs::path> keys = RoundKeys(folder, false);
    if (c.listed) {
      auto save = Tool("save", {folder});
      ASSERT_TRUE(save && Wait(*save));
      ASSERT_EQ(save->ExitCode(), 0u);
    }
    ASSERT_TRUE(platform::SetFileAttributes(keys.back().string(), c.word));
    ASSERT_EQ(platform::GetFileAttributes(keys.back().string()), c.word);
    auto start = Tool("start", {keyRoot});
    ASSERT_TRUE(start && Wait(*start));
    if (c.listed) {
      EXPECT_FALSE(fs::exists(folder)) << "the ended run's folder stayed, holding:" << Entries(folder);
      EXPECT_EQ(checks::FaultsAfterRecovery(FFileSet, FKeys.uids, {FFileSet}), "");
    } else {
      // A confirmed image on its way to being marked, say: never removed.
      EXPECT_EQ(platform::GetFileAttributes(keys.back().string()), c.word);
    }
  }
}

// What an ended writer recorded in the file set goes at the next start; files named like the
// temporaries of older namings, of ended and live writers, and files that are not a writer's
// stay (no name proves a file ours).
TEST_F(StandaloneKills, LeftoversInTheFileSetGoAtTheNextStart) {
  std::unique_ptr<platform::Process> ended = platform::Process::Start("/bin/true", {false, false});
  ASSERT_TRUE(ended);
  Wait(*ended);
  const std::string dead = std::to_string(ended->Id()), live = std::to_string(::getpid());
  const fs::path keys = FFileSet / "KEYOBJ";
  struct Case {
    fs::path path;
    bool stays;
  } cases[] = {
      {keys / ".vistrel-copy-Ab12Cd", true},
      {keys / "KO000002.copying", true},
      {keys / "KO000003", true},  // complete, but recorded as no writer's copy
      {keys / (".KO000004." + dead + ".9.part"), true},
      {keys / (".KO000005." + live + ".9.part"), true},
      {FFileSet / (".DICOMDIR." + dead + ".2.part"), true},
      {FFileSet / (".DICOMDIR." + live + ".2.part"), true},
      {FFileSet / ".DICOMDIR.vtmp-0123456789abcdef", false},  // recorded by an ended writer
      {keys / ".KO000006.vtmp-0123456789abcdef", true},       // recorded by none
      {keys / "README", true},
  };
  for (const Case& c : cases) std::ofstream(c.path) << "x";
  const pid_t writer = fork();
  if (writer == 0) _exit(platform::RecordWriterTemporary(fs::canonical(FFileSet).string() + "/.DICOMDIR.vtmp-0123456789abcdef") ? 0 : 1);
  int status = 0;
  ASSERT_EQ(waitpid(writer, &status, 0), writer);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::string dicomDir = checks::ReadAll(FFileSet / "DICOMDIR");
  auto start = Tool("start", {FRoot / "keys"});
  ASSERT_TRUE(start && Wait(*start));
  for (const Case& c : cases) EXPECT_EQ(fs::exists(c.path), c.stays) << c.path;
  EXPECT_EQ(checks::ReadAll(FFileSet / "DICOMDIR"), dicomDir);
}

}  // namespace

