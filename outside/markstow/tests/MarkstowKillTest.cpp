// Markstow.exe killed (SIGKILL) and stopped (SIGSTOP) at many points of its saving, key images
// and secondary MPR slices alike: after each kill the host's DICOMDIR reads in dcmdump and
// passes dciodvfy and nothing half-written is under a final name; the save taken up again (a
// new saver of the folder) or the next session start (the saver's cleaning) stores every key
// image exactly once and leaves nothing behind. The points: the saver stopped right after one of
// the operations a whole save makes in the folders it writes (drawn with a seed that
// VISTREL_KILL_SEED replays), and exact moments, as the first entry of a kind appears in the
// key-object folder (its temporary, or its copy before the DICOMDIR names it).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <thread>

#include "components/fetchbay/HostStore.h"
#include "derived/keyimages/KeyImageFiles.h"
#include "derived/keyimages/tests/KeyImageFixtures.h"
#include "fileset/proxy/KeyFileProtocol.h"
#include "fileset/proxy/KeyObjectFolder.h"
#include "fileset/proxy/KeyObjectSaver.h"
#include "fileset/proxy/ProxyCodes.h"
#include "fileset/proxy/testing/HostStoreBuilder.h"
#include "fileset/proxy/testing/KeyObjectChecks.h"
#include "fileset/proxy/tests/ProxyTestFolder.h"
#include "platform/files/FileAttributes.h"
#include "platform/files/WriterJournal.h"
#include "platform/com/Library.h"
#include "platform/process/Process.h"
#include "platform/process/ProcessSnapshot.h"
#include "platform/process/tests/OwnProcessGroup.h"
#include "platform/windows/Messages.h"
#include "platform/windows/Window.h"
#include "tests/tools/KillPoints.h"

namespace {

namespace fs = std::filesystem;
namespace attr = platform::attr;
namespace checks = key_object_checks;
constexpr int64_t kSession = 5151;

// The entries made in a folder, as they come (inotify), so that a process can be stopped at the
// moment one appears.
class FolderWatch {
 public:
  explicit FolderWatch(const fs::path& folder) {
    FFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (FFd >= 0) inotify_add_watch(FFd, folder.c_str(), IN_CREATE | IN_MOVED_TO);
  }
  ~FolderWatch() {
    if (FFd >= 0) close(FFd);
  }
  // The name of the next entry made whose name passes the test, within the time; "" when none.
  template <class Test>
  std::string Next(int milliseconds, Test test) {
    return key_image_fixtures::NextEntry(FFd, milliseconds, test);
  }

 private:
  int FFd = -1;
};

class MarkstowKills : public ::testing::Test {
 protected:
  // Declared first: the writers' journals of the whole test are its own.
  vistrel_tests::OwnWriterJournals journals_;
  // The savers the rounds stop start in a process group of their own (see OwnProcessGroup).
  platform::testing::OwnProcessGroup group_;

  void SetUp() override {
    FRoot = proxy_test::ScratchFolder("markstow_kills");
    std::string error;
    ASSERT_TRUE(host_store_test::BuildHostStore(FRoot / "host", kSession, error)) << error;
    ASSERT_TRUE(platform::SetEnvironmentVariable("VISTREL_HOST_STORE", (FRoot / "host").string()));
    FPatient = FRoot / "host" / "PAT1";
    fs::create_directories(FPatient / "KEYOBJ");
    FWindow = std::make_unique<platform::Window>([this](uint32_t message, platform::WParam, platform::LParam code) {
      if (message == ORN_dicom::proxy_code::kKeyObjectSavedMessage) FCodes.push_back(static_cast<int32_t>(code));
      return platform::LResult{0};
    });
  }
  void TearDown() override {
    for (uint32_t pid : FSavers) {
      ::kill(static_cast<pid_t>(pid), SIGKILL);
      ::kill(static_cast<pid_t>(pid), SIGCONT);
    }
    fs::remove_all(FRoot);
  }

  // The folder of a run of a process that has ended below the root, as the run made it.
  static fs::path EndedRunFolder(const fs::path& root) {
    const std::string folder = key_image_fixtures::EndedRunFolder(root);
    EXPECT_FALSE(folder.empty());
    return folder;
  }

  // A ready key image of the first patient's study, big enough that copying it takes a while.
  fs::path KeyImage(const fs::path& path) {
    EXPECT_FALSE(FKeys.Write(path).empty()) << path;
    return path;
  }

  // Starts a saver (mode 0) for the folder and wakes it; its process id.
  uint32_t StartSaver(const fs::path& folder) {
    ORN_key_images::TgbKeyImagesProcess record;
    EXPECT_TRUE(ORN_key_images::StartKeyObjectSaver(record, platform::ProgramFolder() + "Markstow.exe",
                                                    folder.string(), FWindow->Handle(), kSession, 0));
    FSavers.push_back(record.ProcessId);
    EXPECT_TRUE(ORN_key_images::NotifyKeyObjectSaver(record, vistrel_tests::kWaitBoundMs));
    return record.ProcessId;
  }

  // Gone, or ended and not yet collected, with every thread of it ended. The first thread shows
  // 'Z' as soon as it has ended, while the process's other threads may still be ending and hold
  // its descriptors, and with them its writer journal's lock: a saver started then finds that
  // journal held and leaves the killed saver's temporaries to a later start.
  static bool Ended(uint32_t pid) {
    const std::string proc = "/proc/" + std::to_string(pid);
    std::ifstream stat(proc + "/stat");
    std::string text;
    std::getline(stat, text);
    if (text.empty()) return true;
    const size_t close = text.rfind(')');
    if (close == std::string::npos || close + 2 >= text.size() || text[close + 2] != 'Z') return false;
    std::error_code error;
    size_t threads = 0;
    for (fs::directory_iterator it(proc + "/task", error), end; !error && it != end; it.increment(error)) ++threads;
    return !error && threads <= 1;
  }

  static void Kill(uint32_t pid, int signal = SIGKILL) {
    ::kill(static_cast<pid_t>(pid), signal);
    EXPECT_TRUE(vistrel_tests::Eventually([&] {
      platform::ProcessMessages();
      return Ended(pid);
    }));
  }

  // Runs the saver's cleaning of the root in the mode to its end (the next session's start).
  static void Clean(const fs::path& root, int mode) {
    std::unique_ptr<platform::Process> process = platform::Process::Start(
        ORN_key_images::BuildSaverCommandLine(platform::ProgramFolder() + "Markstow.exe", 0, 0, root.string(), mode,
                                              kSession, 0),
        {});
    ASSERT_TRUE(process);
    vistrel_tests::Eventually([&] { return process->ExitCode() != platform::kStillActive; });
    EXPECT_EQ(process->ExitCode(), 0u);
  }

  // Whether every key image of the folder is taken, listed in the host's DICOMDIR and
  // recorded as stored.
  bool AllStored(const std::vector<fs::path>& keys) {
    const std::string records = checks::ReadAll(FRoot / "host" / "keyobjects.txt");
    for (const fs::path& key : keys)
      if (records.find(key.string() + "\t") == std::string::npos) return false;
    std::set<std::string> listed;
    for (const auto& [id, uid] : checks::Listed(FPatient / "DICOMDIR")) listed.insert(uid);
    for (const fs::path& key : keys) {
      const uint32_t word = platform::GetFileAttributes(key.string());
      if (word != attr::Offline || !listed.count(ORN_dicom_impl::key_objects::InstanceUidOf(key.string())))
        return false;
    }
    return true;
  }
  // Serves messages until a saver reported.
  void WaitForReport() {
    vistrel_tests::Eventually([&] {
      platform::ProcessMessages();
      return !FCodes.empty();
    });
  }
  // Serves messages until every key image is stored.
  bool WaitAllStored(const std::vector<fs::path>& keys) {
    return vistrel_tests::Eventually([&] {
      platform::ProcessMessages();
      return AllStored(keys);
    });
  }
  // The key images of a kill round (see KeyImageLedger::WriteRound), each written.
  std::vector<fs::path> RoundKeys(const fs::path& folder, bool series) {
    std::vector<fs::path> keys = FKeys.WriteRound(folder, series);
    for (const fs::path& key : keys) EXPECT_FALSE(key.empty());
    return keys;
  }
  // The folders a save writes in: the key-object folder, the patient's, the host's records and
  // the key images' own.
  std::vector<fs::path> SaveFolders(const fs::path& folder, bool series) const {
    return {FPatient / "KEYOBJ", FPatient, FRoot / "host", series ? folder / "00000001" : folder};
  }

  fs::path FRoot, FPatient;
  std::unique_ptr<platform::Window> FWindow;
  std::vector<int32_t> FCodes;
  std::vector<uint32_t> FSavers;
  key_image_fixtures::KeyImageLedger FKeys;
};

// The first kind of entry a round stops the saver at.
bool IsTemporary(const std::string& name) { return platform::HasWriterTemporaryToken(name); }
bool IsCopy(const std::string& name) { return name.size() == 8 && name.rfind("KO", 0) == 0; }

TEST_F(MarkstowKills, KilledOrStoppedAnywhereTheSaveIsTakenUpAndNothingIsLeft) {
  std::mt19937 random(vistrel_tests::KillSeed(20261212));
  const int rounds = vistrel_tests::KillRounds(3);
  const fs::path keyRoot = FRoot / "keys", mprRoot = FRoot / "mpr";
  // A whole save of each kind counts the operations the kill points are drawn from.
  size_t operations[2] = {0, 0};
  for (const bool series : {false, true}) {
    const fs::path folder = EndedRunFolder(series ? mprRoot : keyRoot);
    const std::vector<fs::path> keys = RoundKeys(folder, series);
    vistrel_tests::WriterOperations made(SaveFolders(folder, series));
    const uint32_t saver = StartSaver(folder);
    ASSERT_TRUE(WaitAllStored(keys));
    Kill(saver);
    operations[series] = made.Seen();
    ASSERT_GT(operations[series], 0u);
  }

  int kills = 0, stops = 0, keyRounds = 0, mprRounds = 0, retaken = 0, cleaned = 0;
  std::map<std::string, int> leftByKill;  // what the kills left before the recovery
  for (int round = 0; round < rounds; ++round) {
    // Even rounds: key images of a run's folder; odd rounds: a secondary MPR series, slices
    // in the run's task folder below the MPR root.
    const bool series = round % 2 == 1;
    const size_t point = std::uniform_int_distribution<size_t>(1, operations[series])(random);
    SCOPED_TRACE("round " + std::to_string(round) + ", after operation " + std::to_string(point) + " of " +
                 std::to_string(operations[series]));
    const fs::path root = series ? mprRoot : keyRoot;
    const fs::path folder = EndedRunFolder(root);
    const std::vector<fs::path> keys = RoundKeys(folder, series);
    (series ? mprRounds : keyRounds)++;

    // Every round stops the saver and checks the folder while it stands still: a third of them
    // as the first entry of a kind appears, the others right after the drawn operation (or
    // once the save is done, when it made fewer).
    FolderWatch watch(FPatient / "KEYOBJ");
    vistrel_tests::WriterOperations made(SaveFolders(folder, series));
    const uint32_t saver = StartSaver(folder);
    std::string at = "operation " + std::to_string(point);
    if (round % 3 == 2) {
      // A copy is written unnamed: the first entry a save makes in the folder is the copy.
      at = watch.Next(vistrel_tests::kWaitBoundMs, IsCopy);
      EXPECT_FALSE(at.empty());
    } else {
      made.WaitFor(point, [&] { return AllStored(keys); });
    }
    ::kill(static_cast<pid_t>(saver), SIGSTOP);
    ++stops;
    EXPECT_EQ(checks::FaultsAfterKill(FPatient, FKeys.bytes), "") << "stopped at " << at;
    Kill(saver);
    ++kills;
    EXPECT_EQ(checks::FaultsAfterKill(FPatient, FKeys.bytes), "");
    std::error_code ec;
    const auto listed = checks::Listed(FPatient / "DICOMDIR");
    for (const auto& entry : fs::directory_iterator(FPatient / "KEYOBJ", ec)) {
      const std::string name = entry.path().filename().string();
      if (IsTemporary(name)) ++leftByKill["a temporary"];
      else if (IsCopy(name) && !listed.count("KEYOBJ\\" + name)) ++leftByKill["a copy not listed"];
    }
    for (const fs::path& key : keys) {
      const uint32_t word = platform::GetFileAttributes(key.string());
      if (word == attr::Offline) ++leftByKill["a key image taken (or stored)"];
      else if (word != (attr::ReadOnly | attr::Archive)) ++leftByKill["a key image half-taken or half-handed-back"];
    }

    // Half the rounds take the save up again with a new saver of the folder (each wake first
    // takes back what a killed saver had taken); the other half leave it to the next session's
    // start.
    if (round % 4 < 2) {
      const uint32_t again = StartSaver(folder);
      EXPECT_TRUE(WaitAllStored(keys));
      // Done: savers of the rounds before do not pile up. Ended as a signal ends a program,
      // with its temporaries: the saver may still be in a later pass (a second wake tidies the
      // claims), or in the last step of its last record's write, where the old record waits
      // under the temporary's name until the folder is flushed and a signal leaves it recorded
      // for the next start. That start's clean-up runs before the check, as every program's
      // start runs it; whatever it cannot prove a writer made stays and fails the check.
      Kill(again, SIGTERM);
      platform::RemoveEndedWritersTemporaries();
      ++retaken;
    } else {
      Clean(root, series ? ORN_key_images::kSaverRemove : ORN_key_images::kSaverArchiveAndRemove);
      EXPECT_FALSE(fs::exists(folder)) << "the ended run's folder stayed";
      ++cleaned;
    }
    EXPECT_EQ(checks::FaultsAfterRecovery(FPatient, FKeys.uids, {FRoot / "host"}), "");
    if (HasFailure()) break;
  }
  std::printf("kills %d (%d of them stopped first): %d key-image rounds, %d MPR series rounds; "
              "taken up again %d, by the next start %d; a whole save makes %zu operations (%zu for a series)\n",
              kills, stops, keyRounds, mprRounds, retaken, cleaned, operations[0], operations[1]);
  for (const auto& [what, count] : leftByKill) std::printf("  kills that left %s: %d\n", what.c_str(), count);
}

// A stopped saver holds the store: another saver waits for it only so long, hands its file
// back and reports it failed; the stopped one killed, the next saver stores both.
TEST_F(MarkstowKills, AStoppedSaverHoldsNobodyForGood) {
  const fs::path first = FRoot / "keys" / "A", second = FRoot / "keys" / "B";
  // Several key images: the first saver is stopped at its first copy, while it still holds the
  // store for the others (with one alone, a quick saver had let the store go before the stop).
  std::vector<fs::path> keys;
  for (int i = 1; i <= 12; ++i) keys.push_back(KeyImage(first / ("K" + std::to_string(i) + ".ornkitmp")));
  FolderWatch watch(FPatient / "KEYOBJ");
  const uint32_t stopped = StartSaver(first);
  ASSERT_NE(watch.Next(vistrel_tests::kWaitBoundMs, IsCopy), "");
  ::kill(static_cast<pid_t>(stopped), SIGSTOP);

  keys.push_back(KeyImage(second / "K13.ornkitmp"));
  FCodes.clear();
  StartSaver(second);
  WaitForReport();
  ASSERT_EQ(FCodes, (std::vector<int32_t>{5}));
  EXPECT_EQ(platform::GetFileAttributes(keys.back().string()), attr::ReadOnly | attr::Archive);
  EXPECT_EQ(checks::FaultsAfterKill(FPatient, FKeys.bytes), "");

  Kill(stopped);
  StartSaver(first);
  StartSaver(second);
  EXPECT_TRUE(WaitAllStored(keys));
  // The savers still run: the record shows every key image once its last write has swapped it
  // in, and that write ends after (the old record waits under the temporary's name until the
  // folder is flushed). Nothing may be left once they are done.
  std::string faults;
  vistrel_tests::Eventually([&] {
    faults = checks::FaultsAfterRecovery(FPatient, FKeys.uids, {FRoot / "host"});
    return faults.empty();
  });
  EXPECT_EQ(faults, "");
}

// A saver killed after its DICOMDIR named the copy and before it recorded the key image as
// stored: the save taken up again finds it stored, and no second copy is made.
TEST_F(MarkstowKills, AKeyImageStoredBeforeTheKillIsNotStoredTwice) {
  const fs::path folder = FRoot / "keys" / "A";
  const fs::path key = KeyImage(folder / "K1.ornkitmp");
  // The state of such a kill: the copy listed, the key image taken, claimed, not recorded.
  {
    ORN_dicom::TanDicomFileSet fileSet;
    ASSERT_TRUE(fileSet.OpenDicomDir((FPatient / "DICOMDIR").string()));
    const std::string copy = ORN_dicom_impl::key_objects::CopyIn(fileSet, key.string());
    ASSERT_FALSE(copy.empty());
    ASSERT_TRUE(fileSet.AddFile(copy) && fileSet.SaveDicomDir(false));
    ASSERT_TRUE(platform::SetFileAttributes(key.string(), attr::Offline));
    proxy_test::WriteAll(FRoot / "host" / "keyclaims.txt", key.string() + "\t\n");
  }
  StartSaver(folder);
  WaitForReport();
  EXPECT_EQ(FCodes, (std::vector<int32_t>{0}));
  EXPECT_EQ(checks::FaultsAfterRecovery(FPatient, FKeys.uids, {FRoot / "host"}), "");
  EXPECT_FALSE(fs::exists(FPatient / "KEYOBJ" / "KO000002"));
}

// A saver killed while it took a key image or handed it back leaves the file's word half-way
// (a word is written in two steps: its stored bits, then its write permission): the next
// saver of the folder hands back and stores every such file it had claimed, once. A claimed
// file the user made transient again is the user's and stays so.
TEST_F(MarkstowKills, AKeyImageLeftHalfTakenIsStoredByTheNextSaver) {
  const fs::path folder = FRoot / "keys" / "A";
  struct Case {
    const char* name;
    uint32_t word;
    bool stored;
  } cases[] = {
      {"take killed after its first step", attr::ReadOnly, true},
      {"take killed after clearing the word", attr::Normal, true},
      {"taken", attr::Offline, true},
      {"hand-back killed after its first step", attr::Normal, true},
      {"hand-back killed after clearing offline", attr::Archive, true},
      {"made transient again by the user", attr::Hidden, false},
  };
  std::string claims;
  std::vector<std::string> storedUids;
  std::vector<fs::path> keys;
  for (const Case& c : cases) {
    const fs::path key = KeyImage(folder / ("K" + std::to_string(keys.size()) + ".ornkitmp"));
    ASSERT_TRUE(platform::SetFileAttributes(key.string(), c.word)) << c.name;
    ASSERT_EQ(platform::GetFileAttributes(key.string()), c.word) << c.name;
    claims += key.string() + "\t\n";
    if (c.stored) storedUids.push_back(FKeys.uids.back());
    keys.push_back(key);
  }
  proxy_test::WriteAll(FRoot / "host" / "keyclaims.txt", claims);

  StartSaver(folder);
  vistrel_tests::Eventually([&] {
    platform::ProcessMessages();
    return FCodes.size() >= storedUids.size();
  });
  EXPECT_EQ(FCodes, std::vector<int32_t>(storedUids.size(), 0));
  for (size_t i = 0; i < keys.size(); ++i)
    EXPECT_EQ(platform::GetFileAttributes(keys[i].string()), cases[i].stored ? attr::Offline : attr::Hidden)
        << cases[i].name;
  EXPECT_EQ(checks::FaultsAfterRecovery(FPatient, storedUids, {FRoot / "host"}), "");
}

// The record of claims keeps only what still holds a file back: a claim of a file stored, gone
// or ready again goes when a saver recovers, while a file another folder's killed saver took
// keeps its claim until a saver of that folder hands it back.
TEST_F(MarkstowKills, SpentClaimsGoAndHeldOnesStay) {
  const fs::path folder = FRoot / "keys" / "A";
  const fs::path stored = KeyImage(folder / "K0.ornkitmp");
  StartSaver(folder);
  ASSERT_TRUE(WaitAllStored({stored}));
  const fs::path elsewhere = KeyImage(FRoot / "keys" / "B" / "K1.ornkitmp");
  ASSERT_TRUE(platform::SetFileAttributes(elsewhere.string(), attr::Offline));
  const fs::path ready = KeyImage(FRoot / "keys" / "B" / "K2.ornkitmp");
  const fs::path gone = FRoot / "keys" / "B" / "K3.ornkitmp";
  proxy_test::WriteAll(FRoot / "host" / "keyclaims.txt", stored.string() + "\t\n" + gone.string() + "\t\n" +
                                                            elsewhere.string() + "\t\n" + ready.string() + "\t\n");
  const fs::path next = KeyImage(folder / "K4.ornkitmp");
  FCodes.clear();
  StartSaver(folder);
  ASSERT_TRUE(WaitAllStored({stored, next}));
  // The recovery ran before the new key image was claimed: its own claim is the only new line.
  EXPECT_EQ(checks::ReadAll(FRoot / "host" / "keyclaims.txt"), elsewhere.string() + "\t\n" + next.string() + "\t\n");
  EXPECT_EQ(platform::GetFileAttributes(elsewhere.string()), attr::Offline);
}

// A record of claims that exists and cannot be read is never written over: the saver takes no
// file it cannot put on record, and says it did not store it.
TEST_F(MarkstowKills, AnUnreadableClaimRecordIsKeptAndNothingIsTaken) {
  const fs::path folder = FRoot / "keys" / "A";
  const fs::path key = KeyImage(folder / "K0.ornkitmp");
  const fs::path claims = FRoot / "host" / "keyclaims.txt";
  constexpr uintmax_t kOverTheLimit = (64u << 20) + 1;
  { std::ofstream(claims.string()) << "earlier claims\n"; }
  fs::resize_file(claims, kOverTheLimit);
  StartSaver(folder);
  WaitForReport();
  EXPECT_EQ(FCodes, (std::vector<int32_t>{ORN_dicom::proxy_code::kFailed}));
  EXPECT_EQ(fs::file_size(claims), kOverTheLimit);
  EXPECT_TRUE(ORN_dicom_impl::key_file::IsReady(key.string()));
}

// Leftovers of killed savers in the host: what an ended writer recorded goes at the next saver's
// start; files named like temporaries of older namings, of ended and live writers, are kept
// (no name proves a file ours), as are files that are not a writer's.
TEST_F(MarkstowKills, LeftoversOfKilledSaversGoAtTheNextStart) {
  const fs::path keys = FPatient / "KEYOBJ";
  std::unique_ptr<platform::Process> ended = platform::Process::Start("/bin/true", {false, false});
  ASSERT_TRUE(ended);
  const uint32_t dead = ended->Id();
  vistrel_tests::Eventually([&] { return ended->ExitCode() != platform::kStillActive; });
  const std::string live = std::to_string(platform::CurrentProcessId());
  struct Case {
    fs::path path;
    bool stays;
  } cases[] = {
      {keys / "KO000001.tmp123456789", true},                          // named like an older saver's
      {keys / "KO000002.copying", true},
      {keys / ".vistrel-copy-Ab12Cd", true},
      {keys / "KO000003", true},                                       // complete, but recorded as no saver's copy
      {keys / (".KO000004." + std::to_string(dead) + ".7.part"), true},   // named like an ended writer's
      {keys / (".KO000005." + live + ".7.part"), true},
      {FPatient / (".DICOMDIR." + std::to_string(dead) + ".3.part"), true},
      {FRoot / "host" / (".keyobjects.txt." + std::to_string(dead) + ".1.part"), true},
      {FPatient / ".DICOMDIR.vtmp-0123456789abcdef", false},           // recorded by an ended writer
      {keys / ".KO000006.vtmp-0123456789abcdef", true},                // recorded by none
      {keys / "notes.txt", true},                                      // not ours
  };
  for (const Case& c : cases) proxy_test::WriteAll(c.path, "");
  const pid_t writer = fork();
  if (writer == 0) _exit(platform::RecordWriterTemporary(fs::canonical(FPatient).string() + "/.DICOMDIR.vtmp-0123456789abcdef") ? 0 : 1);
  int status = 0;
  ASSERT_EQ(waitpid(writer, &status, 0), writer);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::string dicomDir = checks::ReadAll(FPatient / "DICOMDIR");
  Clean(FRoot / "keys", ORN_key_images::kSaverRemove);  // nothing stale to clean: only the leftovers go
  for (const Case& c : cases) EXPECT_EQ(fs::exists(c.path), c.stays) << c.path;
  EXPECT_EQ(checks::ReadAll(FPatient / "DICOMDIR"), dicomDir);
}

}  // namespace
