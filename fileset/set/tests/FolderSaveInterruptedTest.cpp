// The open-folder save ended part-way (a signal, kill -9, two instances, the clean-up itself
// ended) and the next start's settling of it: every image ends as it was before the save or as
// the save made it, no original is ever removed, a file another program changed since is kept
// as it is, and the user is told once what was done.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "dicom/io/file/TanCommitBatch.h"
#include "fileset/set/TanDicomFileSet.h"
#include "fileset/testing/TestImages.h"
#include "platform/files/KilledBatchSettling.h"
#include "platform/files/WriterJournal.h"
#include "tests/tools/KillPoints.h"
#include "tests/tools/ReadAll.h"

using namespace ORN_dicom;
namespace fs = std::filesystem;

namespace {

constexpr int kImages = 6;
constexpr int kExchanges = kImages + 1;  // and the DICOMDIR

using vistrel_tests::ReadAll;

std::map<std::string, std::string> FolderState(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.is_regular_file()) files[e.path().filename().string()] = ReadAll(e.path());
  return files;
}

std::vector<std::string> Temporaries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder))
    if (platform::HasWriterTemporaryToken(e.path().filename().string())) names.push_back(e.path().filename().string());
  return names;
}

bool EndedBy(int status, int signal) { return WIFSIGNALED(status) && WTERMSIG(status) == signal; }

const char* SignalName(int signal) {
  switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    case SIGINT: return "SIGINT";
    default: return "SIGKILL";
  }
}

// Runs `body` in a child with the interrupt signals at their default (the writers' clean-up
// installs its handler there, as in a program); its wait status.
int InChild(const std::function<void()>& body) {
  const pid_t child = fork();
  if (child == 0) {
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) std::signal(signal, SIG_DFL);
    body();
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

class FolderSaveInterrupted : public ::testing::Test {
 protected:
  // Declared first: the writers' journals of the whole test are its own.
  vistrel_tests::OwnWriterJournals journals_;

  void SetUp() override {
    root_ = fs::temp_directory_path() / ("folder_save_interrupted_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    folder_ = root_ / "study";
    fs::create_directories(folder_);
    for (int i = 0; i < kImages; ++i) {
      ORN_dicom::testing::TestImage image;
      image.seriesUID = "1.2.3.4.1.1";
      image.sopInstance = image.seriesUID + "." + std::to_string(i + 1);
      image.instanceNumber = i + 1;
      image.position = std::vector<double>{0, 0, i * 2.0};
      ASSERT_TRUE(ORN_dicom::testing::WriteTestImage((folder_ / ("im" + std::to_string(i) + ".dcm")).string(), image));
    }
    original_ = FolderState(folder_);
    const fs::path saved = root_ / "saved";
    fs::copy(folder_, saved);
    TanDicomFileSet set;
    ASSERT_TRUE(set.BuildFromFolder(saved.string(), false));
    ASSERT_TRUE(set.SaveWithImages()) << set.GetLastError();
    ASSERT_TRUE(TanCommitBatch::WaitForOldFiles(std::chrono::minutes(1)));
    saved_ = FolderState(saved);
    saved_.erase("DICOMDIR");  // its Media Storage SOP Instance UID is new with each write
  }
  void TearDown() override {
    TanCommitBatch::FBeforeRename = nullptr;
    TanCommitBatch::FAfterExchanges = nullptr;
    fs::remove_all(root_);
  }

  // The folder as it was before any save.
  void Restore() {
    for (const auto& e : fs::directory_iterator(folder_)) fs::remove(e.path());
    for (const auto& [name, bytes] : original_) std::ofstream(folder_ / name, std::ios::binary) << bytes;
    platform::TakeWriterNotices();
  }

  // A save of the folder in a child, ended by `signal` right before its exchange `at` (from 1),
  // or after its last one (0); the child's wait status.
  int SaveEndedBy(int signal, int at) {
    return InChild([&] {
      auto count = std::make_shared<std::atomic<int>>(0);
      TanCommitBatch::FBeforeRename = [count, at, signal] {
        if (count->fetch_add(1) + 1 == at) ::raise(signal);
      };
      if (at == 0) TanCommitBatch::FAfterExchanges = [signal] { ::raise(signal); };
      TanDicomFileSet set;
      _exit(set.BuildFromFolder(folder_.string(), false) && set.SaveWithImages() ? 3 : 4);
    });
  }

  // The folder is as before the save, or (`completed`) as the save made it.
  void ExpectAllOldOrAllNew(bool completed) {
    std::map<std::string, std::string> now = FolderState(folder_);
    EXPECT_EQ(now.count("DICOMDIR"), completed ? 1u : 0u);
    now.erase("DICOMDIR");
    EXPECT_TRUE(now == (completed ? saved_ : original_)) << "a mix of old and new images, or a temporary, is left";
  }

  // The one notice the settling left (told once), or "" when none.
  std::string TheNotice() {
    const std::vector<std::string> told = platform::TakeWriterNotices();
    EXPECT_LE(told.size(), 1u);
    EXPECT_TRUE(platform::TakeWriterNotices().empty()) << "told once";
    return told.empty() ? std::string() : told[0];
  }

  std::string PutBackNotice(int replaced) {
    return "A save into \"" + fs::canonical(folder_).string() + "\" was cut short after it had replaced " +
           std::to_string(replaced) + " of its " + std::to_string(kExchanges) +
           " files; they were put back as they were before it.";
  }

  fs::path root_, folder_;
  std::map<std::string, std::string> original_, saved_;
};

// SIGTERM, SIGHUP and SIGINT (the desktop's ways to end a program) at every exchange of the
// save end as kill -9 does: after the next start every image is old, or every image new, and
// the notice counts what was put back.
TEST_F(FolderSaveInterrupted, ASignalAtAnyExchangeEndsAllOldOrAllNew) {
  for (const int signal : {SIGTERM, SIGHUP, SIGINT, SIGKILL})
    for (int at = 0; at <= kExchanges; ++at) {
      SCOPED_TRACE(std::string(SignalName(signal)) + " before exchange " + std::to_string(at));
      Restore();
      ASSERT_TRUE(EndedBy(SaveEndedBy(signal, at), signal));
      platform::RemoveEndedWritersTemporaries();  // the next start of any of the programs
      ExpectAllOldOrAllNew(at == 0);
      EXPECT_TRUE(Temporaries(folder_).empty());
      const std::string notice = TheNotice();
      if (at == 0)
        EXPECT_NE(notice.find("it is complete now."), std::string::npos) << notice;
      else if (at == 1)
        EXPECT_EQ(notice, "");
      else
        EXPECT_EQ(notice, PutBackNotice(at - 1));
    }
}

// The save has returned, told as done, and its old images wait to be removed behind it when the
// process ends (the program's end cut short, a logout's SIGTERM, a kill): every image already
// holds what the save made, the old ones are kept beside them under their recorded names, and
// the next start removes them without a word: the save was not cut short.
TEST_F(FolderSaveInterrupted, TheOldImagesLeftByAnEndedProgramGoAtTheNextStart) {
  for (const int signal : {0, SIGTERM, SIGKILL}) {
    SCOPED_TRACE(signal == 0 ? "the program's end cut short" : SignalName(signal));
    Restore();
    const int status = InChild([&] {
      TanCommitBatch::FBeforeOldFilesRemoved = [] {
        for (;;) ::pause();
      };
      TanDicomFileSet set;
      const bool saved = set.BuildFromFolder(folder_.string(), false) && set.SaveWithImages();
      if (saved && signal != 0) ::raise(signal);
      _exit(saved ? 3 : 4);
    });
    if (signal == 0)
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
    else
      ASSERT_TRUE(EndedBy(status, signal)) << status;
    for (const auto& [name, bytes] : saved_) EXPECT_EQ(ReadAll(folder_ / name), bytes) << name;
    std::vector<std::string> kept;
    for (const std::string& name : Temporaries(folder_)) kept.push_back(ReadAll(folder_ / name));
    std::vector<std::string> old;
    for (const auto& [name, bytes] : original_) old.push_back(bytes);
    std::sort(kept.begin(), kept.end());
    std::sort(old.begin(), old.end());
    EXPECT_EQ(kept, old) << "every old image waits beside its new one";
    platform::RemoveEndedWritersTemporaries();  // the next start of any of the programs
    ExpectAllOldOrAllNew(true);
    EXPECT_TRUE(Temporaries(folder_).empty());
    EXPECT_EQ(TheNotice(), "") << "the save was told as done: nothing to tell";
  }
}

// The clean-up that settles the save is itself ended (a signal at each of its renames and
// removals): the next start's clean-up finishes the work, all old, and tells it once with the
// true count.
TEST_F(FolderSaveInterrupted, ASignalDuringTheSettlingLeavesItForTheNextStart) {
  constexpr int kKilledAt = 4;  // three images replaced
  for (const int signal : {SIGTERM, SIGHUP, SIGINT, SIGKILL})
    for (int step = 1;; ++step) {
      SCOPED_TRACE(std::string(SignalName(signal)) + " at settling step " + std::to_string(step));
      Restore();
      ASSERT_TRUE(EndedBy(SaveEndedBy(SIGKILL, kKilledAt), SIGKILL));
      const int status = InChild([&] {
        auto count = std::make_shared<std::atomic<int>>(0);
        platform::writer_journal::BeforeSettlingStep() = [count, step, signal] {
          if (count->fetch_add(1) + 1 == step) ::raise(signal);
        };
        platform::RemoveEndedWritersTemporaries();
      });
      const bool ended = EndedBy(status, signal);
      ASSERT_TRUE(ended || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << status;
      platform::RemoveEndedWritersTemporaries();
      ExpectAllOldOrAllNew(false);
      EXPECT_TRUE(Temporaries(folder_).empty());
      EXPECT_EQ(TheNotice(), PutBackNotice(kKilledAt - 1));
      if (!ended) break;  // past the settling's last step
      ASSERT_LT(step, 4 * kExchanges) << "the settling never ends";
    }
}

// The user writes an image the save had replaced after the save was killed, before the next
// start: in place (cp over it), or removed and made again (which may get the inode back). (A
// rewrite in place that puts back the file's size and modification time leaves nothing that
// tells it from the save's file: the change time does not count, as a mode change or a backup's
// hard link moves it too.)
// The settling leaves that image as the user wrote it, keeps its old content beside it and
// names both; the other images are put back.
TEST_F(FolderSaveInterrupted, AnImageTheUserWroteAfterTheKillIsKept) {
  const fs::path edited = folder_ / "im0.dcm";
  const struct {
    const char* what;
    std::function<void()> edit;
  } cases[] = {
      {"written in place", [&] { std::ofstream(edited, std::ios::binary | std::ios::trunc) << "the user's image"; }},
      {"removed and made again",
       [&] {
         fs::remove(edited);
         std::ofstream(edited, std::ios::binary) << "the user's image";
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Restore();
    ASSERT_TRUE(EndedBy(SaveEndedBy(SIGKILL, 4), SIGKILL));
    ASSERT_NE(ReadAll(edited), original_.at("im0.dcm")) << "the save had replaced it";
    c.edit();
    const std::string written = ReadAll(edited);
    platform::RemoveEndedWritersTemporaries();
    std::map<std::string, std::string> now = FolderState(folder_);
    EXPECT_EQ(now.at("im0.dcm"), written) << "the user's image is kept";
    const std::vector<std::string> kept = Temporaries(folder_);
    ASSERT_EQ(kept.size(), 1u) << "its old content is kept beside it";
    EXPECT_EQ(now.at(kept[0]), original_.at("im0.dcm"));
    now.erase(kept[0]);
    now["im0.dcm"] = original_.at("im0.dcm");
    EXPECT_TRUE(now == original_) << "the other images are put back";
    const std::string notice = TheNotice();
    EXPECT_NE(notice.find("2 of them were put back"), std::string::npos) << notice;
    EXPECT_NE(notice.find("changed by another program"), std::string::npos) << notice;
    // The file beside it is named for what it holds: the user's image before the save, not a
    // leftover of the save's to be thrown away.
    EXPECT_NE(notice.find("im0.dcm\" (its content before the save kept beside it as \"" +
                          (fs::canonical(folder_) / kept[0]).string() + "\")"),
              std::string::npos)
        << notice;
  }
}

// Two instances save the folder one after the other and both are killed, the second having read
// what the first left (its images indexed already are not written again): the next start
// settles the later save first, then the earlier one, and the folder is as it was before both,
// or, both saves having made all their exchanges, as the later one made it.
TEST_F(FolderSaveInterrupted, TwoKilledSavesOfOneFolderAreSettledLatestFirst) {
  const struct {
    int first, second;  // the exchange each was killed before (0: after its last)
    bool completed;
  } cases[] = {{4, 3, false}, {3, 5, false}, {6, 2, false}, {2, 5, false}, {0, 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE("killed before exchange " + std::to_string(c.first) + ", then " + std::to_string(c.second));
    Restore();
    ASSERT_TRUE(EndedBy(SaveEndedBy(SIGKILL, c.first), SIGKILL));
    ASSERT_TRUE(EndedBy(SaveEndedBy(SIGKILL, c.second), SIGKILL));
    platform::RemoveEndedWritersTemporaries();
    ExpectAllOldOrAllNew(c.completed);
    EXPECT_TRUE(Temporaries(folder_).empty());
    EXPECT_EQ(platform::TakeWriterNotices().size(), 2u);
  }
}

// While the batch waits for its swaps, its temporaries beside images of mode 0600 in a folder
// open to all are closed to others as those images are, whatever the umask.
TEST_F(FolderSaveInterrupted, PendingTemporariesHaveTheirTargetsAccess) {
  const mode_t umaskBefore = ::umask(022);
  for (int i = 0; i < kImages; ++i) fs::permissions(folder_ / ("im" + std::to_string(i) + ".dcm"), fs::perms(0600));
  fs::permissions(folder_, fs::perms(0755));
  std::map<std::string, mode_t> modes;
  TanCommitBatch::FBeforeRename = [&] {
    if (!modes.empty()) return;
    for (const auto& e : fs::directory_iterator(folder_)) {
      const std::string name = e.path().filename().string();
      if (!platform::HasWriterTemporaryToken(name) || name.rfind(".DICOMDIR", 0) == 0) continue;
      struct stat st {};
      ::lstat(e.path().c_str(), &st);
      modes[name] = st.st_mode & 07777;
    }
  };
  TanDicomFileSet set;
  ASSERT_TRUE(set.BuildFromFolder(folder_.string(), false));
  EXPECT_TRUE(set.SaveWithImages()) << set.GetLastError();
  ASSERT_TRUE(TanCommitBatch::WaitForOldFiles(std::chrono::minutes(1)));  // before the folder goes
  ::umask(umaskBefore);
  EXPECT_EQ(modes.size(), static_cast<std::size_t>(kImages));
  for (const auto& [name, mode] : modes) EXPECT_EQ(mode, 0600u) << name;
  for (int i = 0; i < kImages; ++i) {
    struct stat st {};
    ::lstat((folder_ / ("im" + std::to_string(i) + ".dcm")).c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
  }
}

}  // namespace
