// Markstow.exe as a process: key images handed over by the data-broker proxy end in the host
// store, with the attribute protocol's states checked at each step (kills at many points:
// MarkstowKillTest.cpp); a saver
// that has ended keeps its record and the next hand-over answers 5; each key image goes to its own
// patient's file set, whichever patient the host shows; the cleaning modes store and remove
// only what lies in folders of ended processes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <thread>

#include "components/fetchbay/HostStore.h"
#include "dicom/entities/records/TanPatientIE.h"
#include "dicom/entities/records/TanSeriesIE.h"
#include "dicom/entities/records/TanStudyIE.h"
#include "fileset/proxy/BrokerProxies.h"
#include "fileset/proxy/KeyObjectSaver.h"
#include "fileset/proxy/ProxyCodes.h"
#include "fileset/proxy/testing/HostStoreBuilder.h"
#include "fileset/proxy/tests/ProxyTestFolder.h"
#include "fileset/set/TanDicomFileSet.h"
#include "derived/keyimages/KeyImageCleaner.h"
#include "derived/keyimages/KeyImageFiles.h"
#include "derived/keyimages/tests/KeyImageFixtures.h"
#include "platform/com/Library.h"
#include "platform/files/FileAttributes.h"
#include "platform/core/Clock.h"
#include "platform/process/Process.h"
#include "platform/process/ProcessSnapshot.h"
#include "platform/windows/Messages.h"
#include "platform/windows/Window.h"
#include "platform/windows/tests/Pump.h"
#include "tests/tools/Eventually.h"

namespace {

namespace fs = std::filesystem;
namespace attr = platform::attr;
constexpr int64_t kSession = 5150;

// Reads the attribute word of a key-image file as the protocol's state.
std::string State(const fs::path& path) {
  const uint32_t word = platform::GetFileAttributes(path.string());
  if (word == platform::kInvalidFileAttributes) return "missing";
  if ((word & (attr::ReadOnly | attr::Archive)) == (attr::ReadOnly | attr::Archive) &&
      !(word & (attr::Hidden | attr::Offline)))
    return "ready";
  if ((word & attr::Offline) && !(word & (attr::Hidden | attr::ReadOnly | attr::Archive))) return "taken";
  return "other";
}

class Markstow : public ::testing::Test {
 protected:
  void SetUp() override {
    FRoot = proxy_test::ScratchFolder("markstow");
    std::string error;
    ASSERT_TRUE(host_store_test::BuildHostStore(FRoot / "host", kSession, error)) << error;
    ASSERT_TRUE(platform::SetEnvironmentVariable("VISTREL_HOST_STORE", (FRoot / "host").string()));
    FKeys = FRoot / "keys";
    FWindow = std::make_unique<platform::Window>([this](uint32_t message, platform::WParam, platform::LParam code) {
      if (message == ORN_dicom::proxy_code::kKeyObjectSavedMessage) FCodes.push_back(static_cast<int32_t>(code));
      return platform::LResult{0};
    });
  }
  void TearDown() override {
    for (uint32_t pid : FSavers)
      if (auto process = platform::Process::Open(pid)) process->Terminate(1);
    ORN_dicom::NewLocalFileSetProxy(nullptr);
    fs::remove_all(FRoot);
  }

  // A key image of a study of the host's first patient (or of the patient and study given),
  // ready (or in another state) for the saver.
  fs::path KeyImage(const std::string& name, uint32_t attributes = attr::ReadOnly | attr::Archive,
                    const std::string& patientID = "HOSTPID1",
                    const std::string& studyUID = host_store_test::StudyUID(1, 1)) {
    const fs::path path = FKeys / name;
    EXPECT_FALSE(key_image_fixtures::WriteKeyImage(path, {++FKeyCount, patientID, studyUID, 0, attributes}).empty())
        << path;
    return path;
  }

  // Serves messages until `count` reports came back.
  bool WaitForReports(size_t count) {
    return platform::testing::PumpUntil([&] { return FCodes.size() >= count; });
  }

  // The Referenced File IDs of a host patient's DICOMDIR (the first patient's by default).
  std::vector<std::string> HostFileIDs(const std::string& patientFolder = "PAT1") {
    ORN_dicom::TanDicomFileSet fileSet;
    std::vector<std::string> ids;
    if (!fileSet.OpenDicomDir((FRoot / "host" / patientFolder / "DICOMDIR").string())) return ids;
    for (auto* patient : fileSet.GetDicomDir()->Patients())
      for (auto* study : patient->FStudies)
        for (auto* series : study->FSeries)
          for (int32_t i = 0; i < series->FImages.Count(); ++i) ids.push_back(series->FImages.At(i)->GetReferencedFileID());
    return ids;
  }

  // The folder name of a run of a process that ran and has ended, below the key-image root, as
  // the run made it (recorded, closed to others).
  std::string EndedProcessFolder() {
    const std::string folder = key_image_fixtures::EndedRunFolder(FKeys);
    EXPECT_FALSE(folder.empty());
    return folder.empty() ? std::string() : fs::path(folder).filename().string();
  }

  // Runs the saver's cleaning of the root in the mode to its end.
  static void Clean(const fs::path& root, int mode) {
    const std::string saver = platform::ProgramFolder() + "Markstow.exe";
    std::unique_ptr<platform::Process> process = platform::Process::Start(
        ORN_key_images::BuildSaverCommandLine(saver, 0, 0, root.string(), mode, kSession, 0), {});
    ASSERT_TRUE(process);
    vistrel_tests::Eventually([&] { return process->ExitCode() != platform::kStillActive; });
    EXPECT_EQ(process->ExitCode(), 0u);
  }

  // A file below the key root with the bytes, its folders made.
  fs::path Leftover(const std::string& name, const std::string& bytes = "x") {
    const fs::path path = FKeys / name;
    fs::create_directories(path.parent_path());
    proxy_test::WriteAll(path, bytes);
    return path;
  }

  fs::path FRoot, FKeys;
  std::unique_ptr<platform::Window> FWindow;
  std::vector<int32_t> FCodes;
  std::vector<uint32_t> FSavers;
  int FKeyCount = 0;
};

TEST_F(Markstow, KeyImagesHandedOverEndInTheHostStore) {
  const fs::path first = KeyImage("K1.ornkitmp");
  const fs::path second = KeyImage("SUB/K2.ornkitmp");
  const fs::path hidden = KeyImage("K3.ornkitmp", attr::ReadOnly | attr::Archive | attr::Hidden);
  EXPECT_EQ(State(first), "ready");
  EXPECT_EQ(State(second), "ready");
  const size_t before = HostFileIDs().size();

  ORN_dicom::iDICOM_FILE_SET_PROXY* proxy = ORN_dicom::CreateBrokerFileSetProxy(kSession, 0);
  ASSERT_EQ(proxy->CallSaveKeyObjects(FKeys.string().c_str(), FWindow->Handle()), 0);
  ASSERT_TRUE(WaitForReports(2));
  EXPECT_EQ(FCodes, (std::vector<int32_t>{0, 0}));
  // Taken by the saver, and stored: the host's file set references the copies relative to
  // the patient's folder, without an extension (host file IDs).
  EXPECT_EQ(State(first), "taken");
  EXPECT_EQ(State(second), "taken");
  EXPECT_EQ(State(hidden), "other");
  std::vector<std::string> ids = HostFileIDs();
  ASSERT_EQ(ids.size(), before + 2);
  EXPECT_NE(std::find(ids.begin(), ids.end(), "KEYOBJ\\KO000001"), ids.end());
  EXPECT_NE(std::find(ids.begin(), ids.end(), "KEYOBJ\\KO000002"), ids.end());
  EXPECT_EQ(proxy_test::ReadAll(FRoot / "host" / "PAT1" / "KEYOBJ" / "KO000001"), proxy_test::ReadAll(first));

  // A second hand-over of the folder wakes the same saver for a new file.
  const fs::path third = KeyImage("K4.ornkitmp");
  ASSERT_EQ(proxy->CallSaveKeyObjects(FKeys.string().c_str(), FWindow->Handle()), 0);
  ASSERT_TRUE(WaitForReports(3));
  EXPECT_EQ(FCodes.back(), 0);
  EXPECT_EQ(State(third), "taken");
  EXPECT_EQ(HostFileIDs().size(), before + 3);
  // The host serves the stored key image by its ID.
  ORN_dicom::iDICOM_FILE_OBJECT_PROXY* files = ORN_dicom::CreateBrokerFileObjectProxy(kSession, 0);
  ORN_dicom::TanDicomFileObject object;
  EXPECT_EQ(files->LoadFileObject("KEYOBJ\\KO000003", &object, true, false), 0);
  ORN_dicom::NewLocalFileObjectProxy();
}

TEST_F(Markstow, AFileThatCannotBeStoredIsHandedBack) {
  const fs::path key = KeyImage("K1.ornkitmp");
  // The saver's session is not the host's: nothing can be stored.
  ORN_dicom::iDICOM_FILE_SET_PROXY* proxy = ORN_dicom::CreateBrokerFileSetProxy(kSession + 1, 0);
  ASSERT_EQ(proxy->CallSaveKeyObjects(FKeys.string().c_str(), FWindow->Handle()), 0);
  ASSERT_TRUE(WaitForReports(1));
  EXPECT_EQ(FCodes, (std::vector<int32_t>{5}));
  EXPECT_EQ(State(key), "ready");
  EXPECT_FALSE(fs::exists(FRoot / "host" / "PAT1" / "KEYOBJ" / "KO000001"));
}

// The host shows its second patient when the saver wakes (the user said Yes and the host moved
// on at once): each key image goes to the file set of its own patient and study, never to the
// current one; one that no host patient's file set holds stays ready in its folder.
TEST_F(Markstow, KeyImagesGoToTheirOwnPatientNotTheHostsCurrentOne) {
  const std::string first = host_store_test::StudyUID(1, 1), second = host_store_test::StudyUID(2, 1);
  struct Case {
    const char* name;
    std::string patientID, studyUID;
    const char* storedUnder;  // the patient folder, or null: left ready
  } cases[] = {
      {"the first patient's, while the second is current", "HOSTPID1", first, "PAT1"},
      {"the current patient's", "HOSTPID2", second, "PAT2"},
      {"a patient the host does not have", "HOSTPID9", first, nullptr},
      {"a study that is not the patient's", "HOSTPID2", first, nullptr},
  };
  {
    fetchbay::THostStore store((FRoot / "host").string());
    ASSERT_TRUE(store.Load());
    ASSERT_TRUE(store.SetCurrent(1));
  }
  std::map<std::string, size_t> before;
  for (const char* folder : {"PAT1", "PAT2", "PAT3"}) before[folder] = HostFileIDs(folder).size();
  std::vector<fs::path> keys;
  for (size_t i = 0; i < std::size(cases); ++i)
    keys.push_back(KeyImage("K" + std::to_string(i) + ".ornkitmp", attr::ReadOnly | attr::Archive,
                            cases[i].patientID, cases[i].studyUID));

  ORN_dicom::iDICOM_FILE_SET_PROXY* proxy = ORN_dicom::CreateBrokerFileSetProxy(kSession, 0);
  ASSERT_EQ(proxy->CallSaveKeyObjects(FKeys.string().c_str(), FWindow->Handle()), 0);
  ASSERT_TRUE(WaitForReports(std::size(cases)));
  std::map<std::string, size_t> added;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(State(keys[i]), c.storedUnder ? "taken" : "ready");
    if (c.storedUnder) ++added[c.storedUnder];
  }
  for (const char* folder : {"PAT1", "PAT2", "PAT3"}) {
    SCOPED_TRACE(folder);
    EXPECT_EQ(HostFileIDs(folder).size(), before[folder] + added[folder]);
    EXPECT_EQ(fs::exists(FRoot / "host" / folder / "KEYOBJ" / "KO000001"), added[folder] > 0);
    EXPECT_FALSE(fs::exists(FRoot / "host" / folder / "KEYOBJ" / "KO000002"));
  }
  // The first patient's key image is its own in the store.
  EXPECT_EQ(proxy_test::ReadAll(FRoot / "host" / "PAT1" / "KEYOBJ" / "KO000001"), proxy_test::ReadAll(keys[0]));
  EXPECT_EQ(std::count(FCodes.begin(), FCodes.end(), 0), 2);
  EXPECT_EQ(std::count(FCodes.begin(), FCodes.end(), 5), 2);
}

TEST_F(Markstow, NoSaverProgramGivesNotPresent) {
  // A folder whose saver cannot start (an empty folder text is a bad argument).
  ORN_dicom::iDICOM_FILE_SET_PROXY* proxy = ORN_dicom::CreateBrokerFileSetProxy(kSession, 0);
  EXPECT_EQ(proxy->CallSaveKeyObjects("", FWindow->Handle()), 1);
  ORN_key_images::TgbKeyImagesProcess record;
  EXPECT_FALSE(ORN_key_images::StartKeyObjectSaver(record, (FRoot / "Nowhere.exe").string(), FKeys.string(),
                                                   FWindow->Handle(), kSession, 0));
  EXPECT_EQ(record.ProcessId, 0u);
}

// The Markstow processes whose window names the folder.
std::vector<uint32_t> SaversOf(const fs::path& folder) {
  std::vector<uint32_t> savers;
  for (const platform::ProcessEntry& entry : platform::ProcessSnapshot()) {
    ORN_key_images::TgbKeyImagesProcess candidate{entry.pid, folder.string()};
    if (entry.exeName == "Markstow.exe" && platform::FindWindow(ORN_key_images::SaverWindowTitle(candidate)))
      savers.push_back(entry.pid);
  }
  return savers;
}

// Two saves of a folder start one saver and wake it twice. Once it has ended it keeps its
// record: the next save finds no window and answers 5, no saver is started again, and the key
// image stays marked for saving in its folder.
TEST_F(Markstow, ASaverThatHasEndedKeepsItsRecordAndTheSaveAnswersFive) {
  KeyImage("K1.ornkitmp");
  ORN_dicom::iDICOM_FILE_SET_PROXY* proxy = ORN_dicom::CreateBrokerFileSetProxy(kSession, 0);
  ASSERT_EQ(proxy->CallSaveKeyObjects(FKeys.string().c_str(), FWindow->Handle()), 0);
  ASSERT_TRUE(WaitForReports(1));
  const std::vector<uint32_t> first = SaversOf(FKeys);
  ASSERT_EQ(first.size(), 1u);
  FSavers.push_back(first[0]);
  KeyImage("K2.ornkitmp");
  ASSERT_EQ(proxy->CallSaveKeyObjects(FKeys.string().c_str(), FWindow->Handle()), 0);
  ASSERT_TRUE(WaitForReports(2));
  EXPECT_EQ(SaversOf(FKeys), first);

  const ORN_key_images::TgbKeyImagesProcess dead{first[0], FKeys.string()};
  ASSERT_TRUE(platform::Process::Open(dead.ProcessId)->Terminate(9));
  vistrel_tests::Eventually([&] { return !ORN_key_images::IsKeyObjectSaverRunning(dead); });
  const fs::path third = KeyImage("K3.ornkitmp");
  EXPECT_EQ(proxy->CallSaveKeyObjects(FKeys.string().c_str(), FWindow->Handle()), ORN_dicom::proxy_code::kFailed);
  const std::vector<uint32_t> after = SaversOf(FKeys);
  FSavers.insert(FSavers.end(), after.begin(), after.end());
  EXPECT_TRUE(after.empty());
  EXPECT_EQ(State(third), "ready");
  EXPECT_EQ(FCodes, (std::vector<int32_t>{0, 0}));
}

// A saver that comes up slowly (here: held suspended for a second and a half, beyond a
// second's looking) is still found and woken once its window is there: not reported as failed.
TEST_F(Markstow, ASaverSlowToMakeItsWindowIsStillWoken) {
  const fs::path key = KeyImage("K1.ornkitmp");
  platform::Process::Options options;
  options.suspended = true;
  options.hidden = true;
  std::unique_ptr<platform::Process> saver = platform::Process::Start(
      ORN_key_images::BuildSaverCommandLine(platform::ProgramFolder() + "Markstow.exe", platform::CurrentProcessId(),
                                            FWindow->Handle(), FKeys.string(), ORN_key_images::kSaverArchive,
                                            kSession, 0),
      options);
  ASSERT_TRUE(saver);
  FSavers.push_back(saver->Id());
  const ORN_key_images::TgbKeyImagesProcess record{saver->Id(), FKeys.string()};
  std::thread late([&saver] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    saver->Resume();
  });
  const bool woken = ORN_key_images::NotifyKeyObjectSaver(record, 60000);
  late.join();
  EXPECT_TRUE(woken);
  ASSERT_TRUE(WaitForReports(1));
  EXPECT_EQ(FCodes, std::vector<int32_t>{0});
  EXPECT_EQ(State(key), "taken");
}

TEST_F(Markstow, ASaverThatEndsAtOnceIsStartedOnceAndTheSaveAnswersFive) {
  // Without a host store every saver ends at once (saying so on the standard error, which it
  // shares with this test): the hand-over starts it once and answers that no message was posted.
  const fs::path key = KeyImage("K1.ornkitmp");
  platform::DeleteEnvironmentVariable("VISTREL_HOST_STORE");
  ASSERT_TRUE(fetchbay::THostStore::Locate().empty()) << "a store is named beside the test";
  const fs::path said = FRoot / "stderr.txt";
  std::fflush(stderr);
  const int saved = ::dup(2);
  const int into = ::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(into, 0);
  ::dup2(into, 2);
  ::close(into);
  ORN_dicom::iDICOM_FILE_SET_PROXY* proxy = ORN_dicom::CreateBrokerFileSetProxy(kSession, 0);
  const int32_t code = proxy->CallSaveKeyObjects(FKeys.string().c_str(), FWindow->Handle());
  std::fflush(stderr);
  ::dup2(saved, 2);
  ::close(saved);
  EXPECT_EQ(code, ORN_dicom::proxy_code::kFailed);
  const std::string text = proxy_test::ReadAll(said);
  size_t starts = 0;
  for (size_t at = text.find("Markstow: no host store"); at != std::string::npos;
       at = text.find("Markstow: no host store", at + 1))
    ++starts;
  EXPECT_EQ(starts, 1u) << text;
  EXPECT_EQ(State(key), "ready");
  EXPECT_TRUE(FCodes.empty());
}

TEST_F(Markstow, CleaningModesStoreAndRemoveOnlyInFoldersOfEndedProcesses) {
  // The root: a folder of an ended process, this process's own and another program's.
  const std::string stale = EndedProcessFolder();
  ASSERT_FALSE(stale.empty());
  const std::string live = ORN_key_images::OwnProcessFolderName();
  const fs::path root = FKeys;
  const fs::path ready = KeyImage(stale + "/1.ornkitmp");
  const fs::path transient = KeyImage(stale + "/2.ornkitmp", attr::Hidden);
  const fs::path discarded = KeyImage(stale + "/3.ornkitmp", attr::Offline);
  const fs::path mine = KeyImage(live + "/4.ornkitmp", attr::Hidden);
  const fs::path theirs = KeyImage("photos/5.ornkitmp", attr::Offline);
  // A live run's folder as the saver sees it once the clock was set on by an hour after the run
  // named it: the name's creation time is not the one its process has now, its recorded start
  // since boot is.
  uint32_t self = 0;
  uint64_t created = 0;
  platform::StartSinceBoot start;
  ASSERT_TRUE(ORN_key_images::ParseProcessFolderName(live, self, created));
  ASSERT_TRUE(platform::ProcessStartSinceBoot(self, start));
  const std::string stepped = ORN_key_images::ProcessFolderName(self, created - 3600 * 10000000ull);
  ASSERT_FALSE(ORN_key_images::MakeProcessFolder(root.string(), stepped).empty());
  ASSERT_TRUE(ORN_key_images::RecordProcessFolderOwner((root / stepped).string(), self, start));
  const fs::path steppedReady = KeyImage(stepped + "/9.ornkitmp");
  const fs::path steppedTransient = KeyImage(stepped + "/10.ornkitmp", attr::Hidden);
  // Left by a run that showed another patient: one the host has, one it does not.
  const fs::path otherPatient =
      KeyImage(stale + "/7.ornkitmp", attr::ReadOnly | attr::Archive, "HOSTPID3", host_store_test::StudyUID(3, 1));
  const fs::path unknownPatient =
      KeyImage(stale + "/8.ornkitmp", attr::ReadOnly | attr::Archive, "HOSTPID9", host_store_test::StudyUID(9, 1));
  const size_t before = HostFileIDs().size(), beforeThird = HostFileIDs("PAT3").size();
  // Mode 2: the ready file is stored, the transient and discarded ones removed (the discarded
  // one is never stored).
  Clean(root, ORN_key_images::kSaverRemove);
  EXPECT_FALSE(fs::exists(transient));
  EXPECT_FALSE(fs::exists(discarded));
  EXPECT_FALSE(fs::exists(ready));  // stored, then removed as done with
  EXPECT_EQ(HostFileIDs().size(), before + 1);
  // The other patient's key image went to its own file set; the unknown patient's stays ready
  // in the folder, which stays with it.
  EXPECT_FALSE(fs::exists(otherPatient));
  EXPECT_EQ(HostFileIDs("PAT3").size(), beforeThird + 1);
  EXPECT_EQ(State(unknownPatient), "ready");
  EXPECT_TRUE(fs::exists(root / stale));
  EXPECT_EQ(State(mine), "other");  // this live process's file
  EXPECT_TRUE(fs::exists(theirs));
  EXPECT_EQ(State(steppedReady), "ready");
  EXPECT_EQ(State(steppedTransient), "other");

  // Mode 1: a transient file of an ended process is archived first.
  const fs::path kept = KeyImage(stale + "/6.ornkitmp", attr::Hidden);
  Clean(root, ORN_key_images::kSaverArchiveAndRemove);
  EXPECT_FALSE(fs::exists(kept));
  EXPECT_EQ(HostFileIDs().size(), before + 2);
  EXPECT_EQ(HostFileIDs("PAT3").size(), beforeThird + 1);
  EXPECT_EQ(State(unknownPatient), "ready");
  EXPECT_EQ(std::distance(fs::directory_iterator(root / stale), fs::directory_iterator()), 1);
  EXPECT_TRUE(fs::exists(mine));
  EXPECT_TRUE(fs::exists(theirs));
  EXPECT_EQ(State(steppedReady), "ready");
  EXPECT_EQ(State(steppedTransient), "other");
}

TEST_F(Markstow, LinksOutOfAStaleFolderAreNeitherMarkedNorStored) {
  // Key images outside the root, reached from a stale folder through a link to their folder and
  // a link to one file: the cleaning that archives leaves their states and stores none of them.
  const std::string stale = EndedProcessFolder();
  ASSERT_FALSE(stale.empty());
  const fs::path inside = KeyImage(stale + "/1.ornkitmp", attr::Hidden);
  const fs::path outsideTransient = KeyImage("../elsewhere/2.ornkitmp", attr::Hidden);
  const fs::path outsideReady = KeyImage("../elsewhere/3.ornkitmp");
  const fs::path outsideFile = KeyImage("../alone/4.ornkitmp");
  fs::create_directory_symlink(FRoot / "elsewhere", FKeys / stale / "linked");
  fs::create_symlink(outsideFile, FKeys / stale / "5.ornkitmp");
  const size_t before = HostFileIDs().size();

  Clean(FKeys, ORN_key_images::kSaverArchiveAndRemove);
  EXPECT_FALSE(fs::exists(inside));
  EXPECT_EQ(HostFileIDs().size(), before + 1);
  EXPECT_EQ(platform::GetFileAttributes(outsideTransient.string()), attr::Hidden);
  EXPECT_EQ(State(outsideReady), "ready");
  EXPECT_EQ(State(outsideFile), "ready");
  EXPECT_TRUE(fs::is_symlink(FKeys / stale / "linked"));
}

TEST_F(Markstow, RemoveOnlyCleaningTakesWhatEndedMprRunsLeft) {
  // A secondary MPR root: below each run's process folder its task folders, each with the
  // slices (key-image files), the slice the run was writing and the engine's folder with the
  // engine's slices, a half-written one and its end marker.
  const fs::path root = FKeys;
  const std::string dead = EndedProcessFolder(), odd = EndedProcessFolder();
  const std::string live = ORN_key_images::OwnProcessFolderName();
  ASSERT_FALSE(dead.empty());
  ASSERT_FALSE(odd.empty());
  // A run that was stored, a run killed half-way and one cancelled.
  KeyImage(dead + "/00000000/00000000.ornkitmp", attr::Offline);
  KeyImage(dead + "/00000000/00000001.ornkitmp", attr::Offline);
  KeyImage(dead + "/00000001/00000000.ornkitmp", attr::Hidden);
  KeyImage(dead + "/00000001/00000001.ornkitmp", attr::Hidden);
  Leftover(dead + "/00000001/00000002", "DICM, half");
  Leftover(dead + "/00000001/TEM_00000000/00000002");
  Leftover(dead + "/00000001/TEM_00000000/00000003.part");
  Leftover(dead + "/00000002/TEM_00000000/00000000");
  Leftover(dead + "/00000002/TEM_00000000/cancel", "");
  Leftover(dead + "/00000003/TEM_00000000/error", "");
  // A running process's task.
  const fs::path liveSlice = KeyImage(live + "/00000000/00000000.ornkitmp", attr::Hidden);
  const fs::path liveEngine = Leftover(live + "/00000000/TEM_00000000/00000001.part");
  // What the cleaning does not know as a run's stays, and so do its folders; links lead
  // outside the root and are not followed.
  const fs::path outside = FRoot / "outside";
  fs::create_directories(outside / "engine");
  const fs::path outsideSlice = outside / "00000000.ornkitmp";
  proxy_test::WriteAll(outsideSlice, "x");
  ASSERT_TRUE(platform::SetFileAttributes(outsideSlice.string(), attr::Offline));
  proxy_test::WriteAll(outside / "engine" / "00000000", "x");
  const fs::path unknownPatient =
      KeyImage(odd + "/00000000/00000000.ornkitmp", attr::ReadOnly | attr::Archive, "HOSTPID9",
               host_store_test::StudyUID(9, 1));
  KeyImage(odd + "/00000000/00000001.ornkitmp", attr::Offline);
  Leftover(odd + "/00000000/TEM_00000000/00000000");
  Leftover(odd + "/00000001/TEM_00000000/00000000");
  Leftover(odd + "/00000001/TEM_00000000/notes.txt");
  Leftover(odd + "/00000001/00000000.dcm");
  Leftover(odd + "/00000002/TEMP0000/00000000");
  Leftover(odd + "/photos/00000000");
  fs::create_directory_symlink(outside, root / odd / "00000003");
  fs::create_directory_symlink(outside / "engine", root / odd / "00000000" / "TEM_00000001");
  fs::create_symlink(outsideSlice, root / odd / "00000000" / "00000002.ornkitmp");

  Clean(root, ORN_key_images::kSaverRemove);
  // Every entry below a folder (links listed, not followed), by relative path.
  auto entriesBelow = [](const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
      names.push_back(it->path().lexically_relative(folder).string());
    std::sort(names.begin(), names.end());
    return names;
  };
  // The ended runs' series are gone with their folders.
  EXPECT_EQ(entriesBelow(root / dead), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(root / dead));
  EXPECT_EQ(State(liveSlice), "other");
  EXPECT_TRUE(fs::exists(liveEngine));
  EXPECT_EQ(entriesBelow(root / odd),
            (std::vector<std::string>{"00000000", "00000000/00000000.ornkitmp", "00000000/00000002.ornkitmp",
                                      "00000000/TEM_00000001", "00000001", "00000001/00000000.dcm",
                                      "00000001/TEM_00000000", "00000001/TEM_00000000/notes.txt", "00000002",
                                      "00000002/TEMP0000", "00000002/TEMP0000/00000000", "00000003", "photos",
                                      "photos/00000000"}));
  EXPECT_EQ(State(unknownPatient), "ready");  // a patient the host does not have: kept for a later save
  EXPECT_EQ(State(outsideSlice), "taken");
  EXPECT_TRUE(fs::exists(outside / "engine" / "00000000"));
}

}  // namespace
