// Every crash point of a save all or none: a 20-image save over two folders (and the new
// DICOMDIR it makes) is killed at each call to the disk of its commit, and of its undo where
// its folders cannot be flushed; at each stop what a user's machine may bring before the next
// start is applied; then the next start settles (in the long form killed in turn at each of its
// own calls, and a last start after it). Afterwards every image is all old or all new, no
// original is left hidden, no file is lost, no journal is left or set aside, and no notice tells
// a change by another program or a file that could not be put back.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "dicom/io/file/TanCommitBatch.h"
#include "platform/files/DiskSteps.h"
#include "platform/files/SafeFileWrite.h"
#include "platform/files/WriterJournal.h"
#include "platform/files/WriterJournalFormat.h"
#include "platform/files/WriterNotices.h"
#include "platform/files/tests/WriterJournalFolder.h"
#include "tests/tools/InChild.h"
#include "tests/tools/KillPoints.h"
#include "tests/tools/ReadAll.h"
#include "tests/tools/ReadOnlyMount.h"

namespace ORN_dicom {
namespace {

namespace fs = std::filesystem;

using vistrel_tests::ReadAll;

constexpr int kImagesPerFolder = 10;
const char* const kFolders[] = {"a", "b"};

// The calls to the disk counted from the save's commit (or the start's clean-up) on; the one
// the process is killed at.
std::atomic<int> stepsMade{0}, killAtStep{0};

void KillAtStep(platform::DiskStep) {
  if (++stepsMade == killAtStep) ::kill(::getpid(), SIGKILL);
}

// The calls are counted from here on.
void CountCalls() {
  stepsMade = 0;
  platform::BeforeDiskStep() = KillAtStep;
}

// Runs `body` in a child killed at the call to the disk `step` (0: never) it makes once it counts
// them (CountCalls); true when it was.
bool KilledAt(int step, const std::function<int()>& body) {
  const int status = vistrel_tests::InChild([&] {
    killAtStep = step;
    return body();
  });
  const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  EXPECT_TRUE(killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << "status " << status;
  return killed;
}

class SaveCrashPoints : public ::testing::Test {
 protected:
  // In memory where the machine has it: the walk flushes the disk thousands of times.
  void SetUp() override {
    const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    root_ = base / ("vistrel_crash_points_" + std::to_string(std::random_device{}()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "state");
    root_ = fs::canonical(root_);
    ::setenv("XDG_STATE_HOME", (root_ / "state").c_str(), 1);  // the journals of this test alone
  }
  void TearDown() override {
    ::unsetenv("XDG_STATE_HOME");
    if (stateOnItsOwnDisk_) ::umount2((root_ / "state").c_str(), MNT_DETACH);
    fs::remove_all(root_);
  }

  // Puts the state folder on a small file system of its own (a tmpfs in a mount namespace of
  // this process's own, where the test may mount), so that it can be filled; false where not.
  bool StateFolderOnItsOwnDisk() {
    stateOnItsOwnDisk_ = vistrel_tests::PrivateMounts() &&
                         ::mount("tmpfs", (root_ / "state").c_str(), "tmpfs", 0, "size=2m,nr_inodes=256") == 0;
    return stateOnItsOwnDisk_;
  }

  std::vector<std::string> Images() const {
    std::vector<std::string> images;
    for (const char* folder : kFolders)
      for (int i = 0; i < kImagesPerFolder; ++i) images.push_back(std::string(folder) + "/IM" + std::to_string(i));
    return images;
  }

  void Restore() {
    for (const char* folder : kFolders) {
      fs::remove_all(root_ / folder);
      fs::remove_all(root_ / (std::string(folder) + ".away"));
      fs::create_directories(root_ / folder);
    }
    fs::remove_all(root_ / "snapshot");
    for (const std::string& image : Images()) std::ofstream(root_ / image, std::ios::binary) << "old " << image;
    platform::TakeWriterNotices();
  }

  // The save of every image and a new DICOMDIR, all or none; `undone` where its folders cannot
  // be flushed once every file is swapped, so that it puts every file back.
  int Save(bool undone) {
    TanCommitBatch batch;
    std::vector<std::string> targets = Images();
    targets.push_back("a/DICOMDIR");
    for (const std::string& target : targets) {
      const std::string path = (root_ / target).string();
      auto temporary = std::make_unique<platform::SafeFileWrite>(path);
      if (!temporary->CreateClosed() || !temporary->Write("new " + target)) return 1;
      const platform::FileStamp readAs = platform::PlainFileStamp(path);
      batch.Add(std::move(temporary), target.size(), readAs);
    }
    platform::SafeFileWrite::FolderFlushFault() = undone ? EIO : 0;
    CountCalls();
    std::string reason;
    std::vector<TanCommitBatch::NotRestored> notRestored;
    const bool saved = batch.CommitAllOrNone(reason, notRestored);
    if (saved != !undone || !notRestored.empty()) return 2;
    return TanCommitBatch::WaitForOldFiles(std::chrono::minutes(1)) ? 0 : 3;
  }

  // The journals left, set aside ones too.
  static std::vector<std::string> JournalFiles() {
    std::vector<std::string> names;
    const std::string folder = platform::WriterJournalFolder();
    if (fs::exists(folder))
      for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().string());
    return names;
  }

  // Every image all old (and no DICOMDIR) or all new (and the new DICOMDIR), nothing else in the
  // folders, no journal left, and nothing told that was not so.
  void ExpectAllOldOrAllNew(const std::string& trace) {
    SCOPED_TRACE(trace);
    const bool completed = fs::exists(root_ / "a/DICOMDIR");
    std::vector<std::string> expected = Images();
    if (completed) expected.push_back("a/DICOMDIR");
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> found;
    for (const char* folder : kFolders)
      for (const auto& entry : fs::directory_iterator(root_ / folder))
        found.push_back(std::string(folder) + "/" + entry.path().filename().string());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, expected) << "an original left hidden, a temporary left or a file lost";
    std::size_t mixed = 0;
    for (const std::string& file : expected)
      if (ReadAll(root_ / file) != (completed ? "new " : "old ") + file) ++mixed;
    EXPECT_EQ(mixed, 0u) << "images not " << (completed ? "new" : "old") << " as the others";
    EXPECT_TRUE(JournalFiles().empty()) << "a journal left or set aside";
    for (const std::string& notice : platform::TakeWriterNotices())
      for (const char* wrong : {"another program", "could not be put back", "cannot be read"})
        EXPECT_EQ(notice.find(wrong), std::string::npos) << notice;
  }

  fs::path root_;
  bool stateOnItsOwnDisk_ = false;
};

// Fills the file system `folder` is on, blocks and file entries both, with files in `folder`;
// true when not one more file can be made there.
bool FillTheDisk(const fs::path& folder) {
  fs::create_directories(folder);
  const std::string block(4096, 'x');
  for (int n = 0;; ++n) {
    const int fd = ::open((folder / std::to_string(n)).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return errno == ENOSPC;  // no file entry left
    if (n == 0) {
      for (std::size_t size = block.size(); size > 0; size /= 2)
        while (::write(fd, block.data(), size) == static_cast<ssize_t>(size)) {
        }
    }
    ::close(fd);
  }
}

// The last frame of the only journal, cut in half where it is one no flush stood behind (a
// record the writer relies on, the batch's or its done record, is on the disk before the step
// that follows it can be, so a power cut never tears it once a step was made).
void CutTheUnflushedTail(const std::string& journal) {
  const std::string bytes = ReadAll(journal);
  std::size_t at = 0, last = 0;
  std::string record;
  for (std::size_t frame; (frame = platform::writer_journal::FrameAt(bytes, at, record)) != 0; at += frame) last = at;
  if (at == 0 || at != bytes.size()) return;
  platform::writer_journal::FrameAt(bytes, last, record);
  if (record.empty() || std::string("=-TW").find(record[0]) == std::string::npos) return;
  fs::resize_file(journal, last + (at - last) / 2);
}

TEST_F(SaveCrashPoints, EveryCrashPointOfASaveEndsAllOldOrAllNew) {
  const bool longForm = vistrel_tests::KillRounds(1) > 1;
  const bool readOnly = vistrel_tests::ReadOnlyMountsWork(root_.string());
  const std::string away = (root_ / "b.away").string(), folder = (root_ / "b").string();
  const auto journal = [] {
    for (const std::string& path : JournalFiles())
      if (path.size() > 8 && path.compare(path.size() - 8, 8, ".journal") == 0) return path;
    return std::string();
  };
  // Each: what is done after the kill, what the next start runs under (in its child), and what
  // is put right again before the last start.
  struct Disturbance {
    const char* what;
    std::function<void()> after;
    std::function<bool()> underNextStart;
    std::function<void()> before;
  };
  std::vector<Disturbance> disturbances = {
      {"nothing", nullptr, nullptr, nullptr},
      {"a hard-link snapshot of both folders",
       [&] {
         for (const char* name : kFolders) {
           fs::create_directories(root_ / "snapshot" / name);
           for (const auto& entry : fs::directory_iterator(root_ / name))
             fs::create_hard_link(entry.path(), root_ / "snapshot" / name / entry.path().filename());
         }
       },
       nullptr, nullptr},
      {"a mode change of every file",
       [&] {
         for (const char* name : kFolders)
           for (const auto& entry : fs::directory_iterator(root_ / name))
             fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
       },
       nullptr, nullptr},
      {"the journal's last unflushed record cut", [&] { CutTheUnflushedTail(journal()); }, nullptr, nullptr},
      {"the journal padded with zeros to its block's end",
       [&] {
         const std::string path = journal();
         fs::resize_file(path, (fs::file_size(path) / 4096 + 1) * 4096);
       },
       nullptr, nullptr},
      {"bytes of nothing after the journal's last record",
       [&] { std::ofstream(journal(), std::ios::binary | std::ios::app) << "\x07garb"; }, nullptr, nullptr},
      {"a folder moved away and brought back", [&] { fs::rename(folder, away); }, nullptr,
       [&] { fs::rename(away, folder); }},
      {"a folder moved with a link left at its place",
       [&] {
         fs::rename(folder, away);
         fs::create_directory_symlink(away, folder);
       },
       nullptr,
       [&] {
         fs::remove(folder);
         fs::rename(away, folder);
       }},
      {"the state folder refusing the notices", nullptr,
       [] {
         platform::writer_journal::NoticesCannotBeLeft() = true;
         return true;
       },
       nullptr},
  };
  if (readOnly)  // where the test may mount (a mount namespace of its own)
    disturbances.push_back({"the disk read-only", nullptr,
                            [&] { return vistrel_tests::PrivateMounts() && vistrel_tests::MountReadOnly(folder); },
                            nullptr});
  if (readOnly && StateFolderOnItsOwnDisk()) {
    const fs::path filler = root_ / "state" / "filler";
    disturbances.push_back({"the state folder's disk full", [filler] { EXPECT_TRUE(FillTheDisk(filler)); }, nullptr,
                            [filler] { fs::remove_all(filler); }});
  }
  std::size_t cases = 0;
  int calls[2] = {0, 0};  // the calls to the disk of the commit and of the undo
  for (const bool undone : {false, true})
    for (int step = 1;; ++step) {
      bool killed = true;
      // Each stop meets one disturbance in turn, and in the long form every one; there the next
      // start is killed at each of its own calls under the disturbance of the turn.
      const std::size_t turn = static_cast<std::size_t>(step) % disturbances.size();
      for (std::size_t d = 0; d < disturbances.size(); ++d) {
        const Disturbance& disturbance = disturbances[d];
        if (!longForm && d != turn) continue;
        for (int startStep = longForm && d == turn ? 1 : 0;; ++startStep) {
          const std::string trace = std::string(undone ? "the undo's" : "the commit's") + " call " +
                                    std::to_string(step) + ", " + disturbance.what +
                                    (startStep == 0 ? std::string() : ", the next start killed at its call " +
                                                                          std::to_string(startStep));
          Restore();
          killed = KilledAt(step, [&] { return Save(undone); });
          if (!killed) break;
          if (disturbance.after) disturbance.after();
          const bool startKilled = KilledAt(startStep, [&] {
            if (disturbance.underNextStart && !disturbance.underNextStart()) return 1;
            CountCalls();
            platform::RemoveEndedWritersTemporaries();
            return 0;
          });
          if (disturbance.before) disturbance.before();
          platform::RemoveEndedWritersTemporaries();  // the last start
          ExpectAllOldOrAllNew(trace);
          ++cases;
          if (cases % 50 == 0) {
            std::printf("%zu cases so far: %s\n", cases, trace.c_str());
            std::fflush(stdout);
          }
          calls[undone] = step;
          if (::testing::Test::HasFailure()) {
            std::printf("%zu cases, stopped at the first failure: %s\n", cases, trace.c_str());
            return;
          }
          if (!startKilled) break;
          ASSERT_LT(startStep, 2000) << "the next start never ends";
        }
        if (!killed) break;
      }
      if (!killed) break;  // past the last call
      ASSERT_LT(step, 2000) << "the save never ends";
    }
  std::printf("%zu cases: a save killed at each of the %d calls to the disk of its commit and the %d of its undo, "
              "disturbed (%zu ways%s) and settled%s\n",
              cases, calls[0], calls[1], disturbances.size(), longForm ? ", each at every stop" : ", one at each stop in turn",
              longForm ? ", the next start killed at each of its calls" : "");
}

}  // namespace
}  // namespace ORN_dicom
