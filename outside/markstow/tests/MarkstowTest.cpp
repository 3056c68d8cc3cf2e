// Markstow.exe as a process: key images handed over by the data-broker proxy end in the host
// store, with the attribute protocol's states checked at each step, and a saver killed
// half-way loses nothing: the key image stays as it was and the next saver stores it; a saver
// that has ended is started again once by the next hand-over; the cleaning modes store and
// remove only what lies in folders of ended processes.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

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
#include "platform/com/Library.h"
#include "platform/files/FileAttributes.h"
#include "platform/core/Clock.h"
#include "platform/process/Process.h"
#include "platform/process/ProcessSnapshot.h"
#include "platform/windows/Messages.h"
#include "platform/windows/Window.h"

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
    platform::DeleteEnvironmentVariable("MARKSTOW_PAUSE_AFTER_COPY_MS");
    ORN_dicom::NewLocalFileSetProxy(nullptr);
    fs::remove_all(FRoot);
  }

  // A key image of the host's first patient, ready (or in another state) for the saver.
  fs::path KeyImage(const std::string& name, uint32_t attributes = attr::ReadOnly | attr::Archive) {
    ORN_dicom::testing::TestImage image;
    image.patientID = "HOSTPID1";
    image.patientName = "Alpha^Ann";
    image.studyUID = host_store_test::StudyUID(1, 1);
    image.seriesUID = host_store_test::StudyUID(1, 1) + ".99";
    image.sopInstance = image.seriesUID + "." + std::to_string(++FKeyCount);
    image.modality = "OT";
    const fs::path path = FKeys / name;
    fs::create_directories(path.parent_path());
    EXPECT_TRUE(ORN_dicom::testing::WriteTestImage(path.string(), image));
    EXPECT_TRUE(platform::SetFileAttributes(path.string(), attributes));
    return path;
  }

  // Serves messages until `count` reports came back, at most `seconds`.
  bool WaitForReports(size_t count, int seconds = 60) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (FCodes.size() < count && std::chrono::steady_clock::now() < end) {
      platform::ProcessMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return FCodes.size() >= count;
  }

  // The Referenced File IDs of the host's first patient in its DICOMDIR.
  std::vector<std::string> HostFileIDs() {
    ORN_dicom::TanDicomFileSet fileSet;
    std::vector<std::string> ids;
    if (!fileSet.OpenDicomDir((FRoot / "host" / "PAT1" / "DICOMDIR").string())) return ids;
    for (auto* patient : fileSet.GetDicomDir()->Patients())
      for (auto* study : patient->FStudies)
        for (auto* series : study->FSeries)
          for (int32_t i = 0; i < series->FImages.Count(); ++i) ids.push_back(series->FImages.At(i)->GetReferencedFileID());
    return ids;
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

TEST_F(Markstow, ASaverKilledHalfWayLosesNothing) {
  const fs::path key = KeyImage("K1.ornkitmp");
  const std::string original = proxy_test::ReadAll(key);
  const std::string dicomDir = proxy_test::ReadAll(FRoot / "host" / "PAT1" / "DICOMDIR");
  ASSERT_TRUE(platform::SetEnvironmentVariable("MARKSTOW_PAUSE_AFTER_COPY_MS", "60000"));

  const std::string saver = platform::ProgramFolder() + "Markstow.exe";
  ORN_key_images::TgbKeyImagesProcess record;
  ASSERT_TRUE(ORN_key_images::StartKeyObjectSaver(record, saver, FKeys.string(), FWindow->Handle(), kSession, 0));
  FSavers.push_back(record.ProcessId);
  ASSERT_TRUE(ORN_key_images::NotifyKeyObjectSaver(record, 20000));
  // The saver has taken the file and copied it; it is killed before the DICOMDIR is written.
  const fs::path copy = FRoot / "host" / "PAT1" / "KEYOBJ" / "KO000001";
  for (int i = 0; i < 1000 && !fs::exists(copy); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(fs::exists(copy));
  EXPECT_EQ(State(key), "taken");
  auto process = platform::Process::Open(record.ProcessId);
  ASSERT_TRUE(process);
  ASSERT_TRUE(process->Terminate(9));
  for (int i = 0; i < 500 && platform::FindWindow(ORN_key_images::SaverWindowTitle(record)); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));

  // Nothing lost: the key image as it was, the host's DICOMDIR as it was.
  EXPECT_EQ(proxy_test::ReadAll(key), original);
  EXPECT_EQ(proxy_test::ReadAll(FRoot / "host" / "PAT1" / "DICOMDIR"), dicomDir);
  EXPECT_TRUE(FCodes.empty());

  // The next saver of the folder hands the claimed file back and stores it.
  platform::DeleteEnvironmentVariable("MARKSTOW_PAUSE_AFTER_COPY_MS");
  ORN_key_images::TgbKeyImagesProcess next;
  ASSERT_TRUE(ORN_key_images::StartKeyObjectSaver(next, saver, FKeys.string(), FWindow->Handle(), kSession, 0));
  FSavers.push_back(next.ProcessId);
  ASSERT_TRUE(ORN_key_images::NotifyKeyObjectSaver(next, 20000));
  ASSERT_TRUE(WaitForReports(1));
  EXPECT_EQ(FCodes, (std::vector<int32_t>{0}));
  EXPECT_EQ(State(key), "taken");
  EXPECT_EQ(proxy_test::ReadAll(key), original);
  const std::vector<std::string> ids = HostFileIDs();
  EXPECT_NE(std::find(ids.begin(), ids.end(), "KEYOBJ\\KO000002"), ids.end());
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

TEST_F(Markstow, NoSaverProgramGivesNotPresent) {
  // A folder whose saver cannot start (an empty folder text is a bad argument).
  ORN_dicom::iDICOM_FILE_SET_PROXY* proxy = ORN_dicom::CreateBrokerFileSetProxy(kSession, 0);
  EXPECT_EQ(proxy->CallSaveKeyObjects("", FWindow->Handle()), 1);
  ORN_key_images::TgbKeyImagesProcess record;
  EXPECT_FALSE(ORN_key_images::StartKeyObjectSaver(record, (FRoot / "Nowhere.exe").string(), FKeys.string(),
                                                   FWindow->Handle(), kSession, 0));
  EXPECT_EQ(record.ProcessId, 0u);
}

TEST_F(Markstow, ASaverThatHasEndedIsStartedAgainOnce) {
  const fs::path first = KeyImage("K1.ornkitmp");
  ORN_dicom::iDICOM_FILE_SET_PROXY* proxy = ORN_dicom::CreateBrokerFileSetProxy(kSession, 0);
  ASSERT_EQ(proxy->CallSaveKeyObjects(FKeys.string().c_str(), FWindow->Handle()), 0);
  ASSERT_TRUE(WaitForReports(1));
  ORN_key_images::TgbKeyImagesProcess dead;
  dead.Folder = FKeys.string();
  // The saver of the folder: the only Markstow whose window names it.
  for (const platform::ProcessEntry& entry : platform::ProcessSnapshot()) {
    ORN_key_images::TgbKeyImagesProcess candidate{entry.pid, FKeys.string()};
    if (entry.exeName == "Markstow.exe" && platform::FindWindow(ORN_key_images::SaverWindowTitle(candidate)))
      dead = candidate;
  }
  ASSERT_NE(dead.ProcessId, 0u);
  FSavers.push_back(dead.ProcessId);
  ASSERT_TRUE(platform::Process::Open(dead.ProcessId)->Terminate(9));
  for (int i = 0; i < 500 && ORN_key_images::IsKeyObjectSaverRunning(dead); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));

  const fs::path second = KeyImage("K2.ornkitmp");
  ASSERT_EQ(proxy->CallSaveKeyObjects(FKeys.string().c_str(), FWindow->Handle()), 0);
  ASSERT_TRUE(WaitForReports(2));
  EXPECT_EQ(FCodes, (std::vector<int32_t>{0, 0}));
  EXPECT_EQ(State(second), "taken");
  for (const platform::ProcessEntry& entry : platform::ProcessSnapshot()) {
    ORN_key_images::TgbKeyImagesProcess candidate{entry.pid, FKeys.string()};
    if (entry.exeName == "Markstow.exe" && platform::FindWindow(ORN_key_images::SaverWindowTitle(candidate)))
      FSavers.push_back(entry.pid);
  }
}

TEST_F(Markstow, CleaningModesStoreAndRemoveOnlyInFoldersOfEndedProcesses) {
  // The root: a folder of an ended process, this process's own and another program's.
  std::unique_ptr<platform::Process> ended = platform::Process::Start("/bin/true", {true, false});
  ASSERT_TRUE(ended);
  uint64_t created = 0;
  ASSERT_TRUE(platform::ProcessCreationTime(ended->Id(), created));
  const std::string stale = ORN_key_images::ProcessFolderName(ended->Id(), created);
  ended->Resume();
  for (int i = 0; i < 5000 && ended->ExitCode() == platform::kStillActive; ++i) platform::Sleep(1);
  const std::string live = ORN_key_images::OwnProcessFolderName();
  const fs::path root = FKeys;
  const fs::path ready = KeyImage(stale + "/1.ornkitmp");
  const fs::path transient = KeyImage(stale + "/2.ornkitmp", attr::Hidden);
  const fs::path discarded = KeyImage(stale + "/3.ornkitmp", attr::Offline);
  const fs::path mine = KeyImage(live + "/4.ornkitmp", attr::Hidden);
  const fs::path theirs = KeyImage("photos/5.ornkitmp", attr::Offline);
  const size_t before = HostFileIDs().size();
  const std::string saver = platform::ProgramFolder() + "Markstow.exe";

  auto clean = [&](int mode) {
    std::unique_ptr<platform::Process> process = platform::Process::Start(
        ORN_key_images::BuildSaverCommandLine(saver, 0, 0, root.string(), mode, kSession, 0), {});
    ASSERT_TRUE(process);
    for (int i = 0; i < 60000 && process->ExitCode() == platform::kStillActive; ++i) platform::Sleep(1);
    EXPECT_EQ(process->ExitCode(), 0u);
  };
  // Mode 2: the ready file is stored, the transient and discarded ones removed (the discarded
  // one is never stored).
  clean(ORN_key_images::kSaverRemove);
  EXPECT_FALSE(fs::exists(transient));
  EXPECT_FALSE(fs::exists(discarded));
  EXPECT_FALSE(fs::exists(ready));  // stored, then removed as done with
  EXPECT_EQ(HostFileIDs().size(), before + 1);
  EXPECT_FALSE(fs::exists(root / stale));
  EXPECT_EQ(State(mine), "other");  // this live process's file
  EXPECT_TRUE(fs::exists(theirs));

  // Mode 1: a transient file of an ended process is archived first.
  const fs::path kept = KeyImage(stale + "/6.ornkitmp", attr::Hidden);
  clean(ORN_key_images::kSaverArchiveAndRemove);
  EXPECT_FALSE(fs::exists(kept));
  EXPECT_EQ(HostFileIDs().size(), before + 2);
  EXPECT_TRUE(fs::exists(mine));
  EXPECT_TRUE(fs::exists(theirs));
}

}  // namespace
