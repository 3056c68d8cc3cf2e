// Temporaries published together: every target replaced whole or left as it was, no temporary
// left behind, and the targets that kept their bytes named.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <map>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dicom/io/file/TanCommitBatch.h"
#include "dicom/io/file/TanDicomFileObject.h"
#include "dicom/io/iod/TanDDEFactory.h"
#include "platform/files/FileAttributes.h"
#include "platform/core/LastError.h"
#include "platform/core/SystemMessage.h"
#include "platform/text/CForm.h"
#include "platform/files/DiskSteps.h"
#include "platform/files/SafeFileWrite.h"
#include "platform/files/WriterJournal.h"
#include "tests/tools/Hold.h"
#include "tests/tools/InChild.h"
#include "tests/tools/KillPoints.h"
#include "tests/tools/ReadAll.h"
#include "tests/tools/UnderOpenFileLimit.h"

namespace ORN_dicom {
namespace {

namespace fs = std::filesystem;

using vistrel_tests::ReadAll;

void Put(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes; }

// Every file below the folder, relative to it.
std::vector<std::string> Listing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) names.push_back(fs::relative(entry.path(), folder).string());
  std::sort(names.begin(), names.end());
  return names;
}

class CommitBatch : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureDDERegistry();
    dir = fs::temp_directory_path() /
          ("vistrel_batch_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
           std::to_string(std::random_device{}()));
    fs::remove_all(dir);
    fs::create_directories(dir / "a");
    fs::create_directories(dir / "b");
    TanDDEFactory factory(TransferSyntaxKind::ExplicitLittle);
    file.FDataSet.SetTransferSyntaxKind(TransferSyntaxKind::ExplicitLittle);
    file.FDataSet.Insert(factory->MakeDDE(0x0008, 0x0016, 1, "1.2.840.10008.5.1.4.1.1.7"));
    file.FDataSet.Insert(factory->MakeDDE(0x0008, 0x0018, 1, "1.2.3.4.5"));
    const std::vector<unsigned char> pixels(4096, 7);
    file.FDataSet.Insert(factory->MakeDDE(0x7FE0, 0x0010, 1, uint32_t{4096}, static_cast<const void*>(pixels.data())));
    ASSERT_TRUE(file.WriteMapped((dir / "written.dcm").string()));  // gives the file its meta group
    written = ReadAll(dir / "written.dcm");
    fs::remove(dir / "written.dcm");
  }
  void TearDown() override { fs::remove_all(dir); }

  // Writes the file into a temporary for each target and adds it to the batch.
  void Add(TanCommitBatch& batch, const std::vector<std::string>& targets) {
    for (const std::string& target : targets) {
      auto temporary = std::make_unique<platform::SafeFileWrite>((dir / target).string());
      ASSERT_TRUE(file.WriteToTemporary(*temporary)) << file.FLastError;
      batch.Add(std::move(temporary), file.GetEncodedSize());
    }
  }

  fs::path dir;
  TanDicomFileObject file;
  std::string written;
};

// A save all or none of 1,100 files under the usual soft limit of 1,024 open files: the
// pending temporaries hold no descriptors, and every target is replaced.
TEST_F(CommitBatch, AllOrNoneOfMoreFilesThanTheLimitOfOpenFiles) {
  const vistrel_tests::OwnWriterJournals journals;
  std::vector<std::string> targets;
  for (int i = 0; i < 1100; ++i) {
    targets.push_back("a/" + std::to_string(i) + ".dcm");
    Put(dir / targets.back(), "old");
  }
  const vistrel_tests::UnderOpenFileLimit limit(1024);
  ASSERT_TRUE(limit.Set());
  TanCommitBatch batch;
  ASSERT_NO_FATAL_FAILURE(Add(batch, targets));
  std::string reason;
  std::vector<TanCommitBatch::NotRestored> notRestored;
  EXPECT_TRUE(batch.CommitAllOrNone(reason, notRestored)) << reason;
  for (const std::string& target : targets) ASSERT_EQ(ReadAll(dir / target), written) << target;
  ASSERT_TRUE(TanCommitBatch::WaitForOldFiles(std::chrono::minutes(1)));
  EXPECT_EQ(Listing(dir).size(), targets.size()) << "no temporary or old file left";
}

// The folders cannot be flushed once every file is swapped (a failing disk answers EIO): the
// save fails with that reason and every target holds its old bytes again, as a single write
// keeps its old file; the file the save made where there was none (a new DICOMDIR) is removed
// again, and nothing else is left. Targets read before (swapped only as read) and targets that
// were not are put back alike.
TEST_F(CommitBatch, AllOrNoneFailsAndPutsEveryFileBackWhenAFolderCannotBeFlushed) {
  const vistrel_tests::OwnWriterJournals journals;
  const std::vector<std::string> targets = {"a/1.dcm", "a/2.dcm", "b/3.dcm"};
  for (const std::string& target : targets) Put(dir / target, "old " + target);
  TanCommitBatch batch;
  for (const std::string target : {"a/1.dcm", "a/2.dcm", "a/DICOMDIR", "b/3.dcm"}) {
    auto temporary = std::make_unique<platform::SafeFileWrite>((dir / target).string());
    ASSERT_TRUE(file.WriteToTemporary(*temporary)) << file.FLastError;
    const bool read = target != "a/2.dcm" && target != "a/DICOMDIR";
    batch.Add(std::move(temporary), file.GetEncodedSize(),
              read ? platform::PlainFileStamp((dir / target).string()) : platform::FileStamp{});
  }
  std::string reason;
  std::vector<TanCommitBatch::NotRestored> notRestored;
  platform::SafeFileWrite::FolderFlushFault() = EIO;
  const bool saved = batch.CommitAllOrNone(reason, notRestored);
  platform::SafeFileWrite::FolderFlushFault() = 0;
  EXPECT_FALSE(saved);
  EXPECT_EQ(reason, "\"" + (dir / "a/1.dcm").string() + "\": " +
                        platform::SystemMessage(platform::ErrorFromErrno(EIO)));
  EXPECT_TRUE(notRestored.empty()) << notRestored.front().target;
  for (const std::string& target : targets) EXPECT_TRUE(ReadAll(dir / target) == "old " + target) << target;
  EXPECT_EQ(Listing(dir), targets) << "the new DICOMDIR removed, no temporary left";
}

// The folder is on a file system that cannot exchange two names (exFAT through FUSE answers
// EINVAL): the save fails before any file is changed, whichever target comes first (one read
// before, swapped only as read, or a DICOMDIR that was not), and says that this disk cannot take
// a save all or none, not the system's bare "The parameter is incorrect."; no file is replaced
// by a rename the undo could not take back.
TEST_F(CommitBatch, AllOrNoneOnADiskThatCannotExchangeNamesSaysSo) {
  const vistrel_tests::OwnWriterJournals journals;
  for (const std::string first : {"a/1.dcm", "a/DICOMDIR"}) {
    SCOPED_TRACE(first + " first");
    const std::vector<std::string> targets = {"a/1.dcm", "a/DICOMDIR"};
    for (const std::string& target : targets) Put(dir / target, "old " + target);
    TanCommitBatch batch;
    for (const std::string& target : {first, first == targets[0] ? targets[1] : targets[0]}) {
      auto temporary = std::make_unique<platform::SafeFileWrite>((dir / target).string());
      ASSERT_TRUE(file.WriteToTemporary(*temporary)) << file.FLastError;
      const bool read = target != "a/DICOMDIR";
      batch.Add(std::move(temporary), file.GetEncodedSize(),
                read ? platform::PlainFileStamp((dir / target).string()) : platform::FileStamp{});
    }
    std::string reason;
    std::vector<TanCommitBatch::NotRestored> notRestored;
    platform::SafeFileWrite::ExchangeFault() = EINVAL;
    const bool saved = batch.CommitAllOrNone(reason, notRestored);
    platform::SafeFileWrite::ExchangeFault() = 0;
    EXPECT_FALSE(saved);
    EXPECT_EQ(reason, "\"" + (dir / first).string() +
                          "\": the disk it is on cannot exchange two files' names, which a save of all files or none needs.");
    EXPECT_TRUE(notRestored.empty());
    for (const std::string& target : targets) EXPECT_TRUE(ReadAll(dir / target) == "old " + target) << target;
    EXPECT_EQ(Listing(dir), targets) << "no temporary left";
  }
}

// The folder of a save is moved away after its new files are written and before the first of
// them takes its target's name (the user renaming folders meanwhile), with nothing or another
// folder left at its path: the save fails and changes no file, and the new files it made are
// removed from the folder they were made in, wherever it is now; nothing of the save's is left
// in it, nor at its old path.
TEST_F(CommitBatch, AllOrNoneRemovesItsFilesFromAFolderMovedBeforeItsFirstSwap) {
  const vistrel_tests::OwnWriterJournals journals;
  for (const std::string left : {"nothing", "another folder"}) {
    SCOPED_TRACE(left + " at its path");
    fs::remove_all(dir / "a");
    fs::remove_all(dir / "moved");
    fs::create_directories(dir / "a");
    const std::vector<std::string> targets = {"1.dcm", "2.dcm", "3.dcm"};
    for (const std::string& target : targets) Put(dir / "a" / target, "old " + target);
    TanCommitBatch batch;
    for (const std::string target : {"1.dcm", "2.dcm", "3.dcm", "DICOMDIR"}) {
      auto temporary = std::make_unique<platform::SafeFileWrite>((dir / "a" / target).string());
      ASSERT_TRUE(file.WriteToTemporary(*temporary)) << file.FLastError;
      const bool read = target != "DICOMDIR";
      batch.Add(std::move(temporary), file.GetEncodedSize(),
                read ? platform::PlainFileStamp((dir / "a" / target).string()) : platform::FileStamp{});
    }
    fs::rename(dir / "a", dir / "moved");
    if (left == "another folder") fs::create_directories(dir / "a");
    std::string reason;
    std::vector<TanCommitBatch::NotRestored> notRestored;
    EXPECT_FALSE(batch.CommitAllOrNone(reason, notRestored));
    EXPECT_TRUE(notRestored.empty());
    EXPECT_EQ(Listing(dir / "moved"), targets) << "the save's new files are left in the folder moved";
    for (const std::string& target : targets) EXPECT_TRUE(ReadAll(dir / "moved" / target) == "old " + target) << target;
    if (left == "another folder") {
      EXPECT_TRUE(Listing(dir / "a").empty());
    }
    fs::remove_all(dir / "a");
  }
}

// The calls to the disk a save makes, in their order.
std::mutex stepsMutex;
std::vector<platform::DiskStep> stepsSeen;

void NoteStep(platform::DiskStep step) {
  const std::lock_guard<std::mutex> lock(stepsMutex);
  stepsSeen.push_back(step);
}

// Whether the journal was flushed after its last record before step `at`, and there was one.
bool RecordOnDiskBefore(const std::vector<platform::DiskStep>& steps, std::size_t at) {
  bool flushed = false, recorded = false;
  for (std::size_t i = 0; i < at; ++i) {
    if (steps[i] == platform::DiskStep::Record) flushed = false, recorded = true;
    if (steps[i] == platform::DiskStep::RecordFlush) flushed = true;
  }
  return recorded && flushed;
}

// A save writes its records ahead of its steps: the batch's record is on the disk (the journal
// flushed) before its first exchange or rename can be, and its done record before the first of
// its old files is removed, so that a power cut never leaves a step on the disk that no record
// there names. One flush covers all of the batch's exchanges.
TEST_F(CommitBatch, AllOrNoneWritesItsRecordsAheadOfItsSteps) {
  const vistrel_tests::OwnWriterJournals journals;
  const std::vector<std::string> targets = {"a/1.dcm", "a/2.dcm", "b/3.dcm"};
  for (const std::string& target : targets) Put(dir / target, "old " + target);
  TanCommitBatch batch;
  for (const std::string target : {"a/1.dcm", "a/2.dcm", "a/DICOMDIR", "b/3.dcm"}) {
    auto temporary = std::make_unique<platform::SafeFileWrite>((dir / target).string());
    ASSERT_TRUE(file.WriteToTemporary(*temporary)) << file.FLastError;
    const bool read = target != "a/DICOMDIR";
    batch.Add(std::move(temporary), file.GetEncodedSize(),
              read ? platform::PlainFileStamp((dir / target).string()) : platform::FileStamp{});
  }
  stepsSeen.clear();
  platform::BeforeDiskStep() = NoteStep;
  std::string reason;
  std::vector<TanCommitBatch::NotRestored> notRestored;
  const bool saved = batch.CommitAllOrNone(reason, notRestored);
  ASSERT_TRUE(TanCommitBatch::WaitForOldFiles(std::chrono::minutes(1)));
  platform::BeforeDiskStep() = nullptr;
  ASSERT_TRUE(saved) << reason;
  const std::vector<platform::DiskStep> steps = stepsSeen;
  const auto isSwap = [](platform::DiskStep step) {
    return step == platform::DiskStep::Exchange || step == platform::DiskStep::Rename;
  };
  const auto firstSwap = std::find_if(steps.begin(), steps.end(), isSwap);
  ASSERT_NE(firstSwap, steps.end());
  EXPECT_TRUE(RecordOnDiskBefore(steps, static_cast<std::size_t>(firstSwap - steps.begin())))
      << "an exchange before the batch's record is on the disk";
  const auto lastSwap = std::find_if(steps.rbegin(), steps.rend(), isSwap).base();
  const auto firstRemoval = std::find(lastSwap, steps.end(), platform::DiskStep::Remove);
  ASSERT_NE(firstRemoval, steps.end());
  EXPECT_TRUE(RecordOnDiskBefore(steps, static_cast<std::size_t>(firstRemoval - steps.begin())))
      << "an old file removed before the done record is on the disk";
  EXPECT_EQ(std::count(firstSwap, lastSwap, platform::DiskStep::RecordFlush), 0) << "one flush for every exchange";
}

// The calls to the disk the undo of a save makes, counted from the first one after its last
// swap; the one the process is killed at (0: none).
std::atomic<bool> undoing{false};
std::atomic<int> undoSteps{0}, killAtUndoStep{0};

void KillAtUndoStep(platform::DiskStep) {
  if (undoing && ++undoSteps == killAtUndoStep) ::kill(::getpid(), SIGKILL);
}

// A save is undone (its folders cannot be flushed once every file is swapped) and killed at each
// call to the disk its undo makes: between the access each old file is given back and its swap
// back, between two swaps back, among the removals of the new files. What the undo did itself
// never reads as another program's change: the next start ends every target all old (the new
// DICOMDIR removed) or, killed before the undo had put any back, all new, with nothing else left,
// and tells no file as not put back.
TEST_F(CommitBatch, AKillAnywhereInTheUndoOfASaveEndsAllOldOrAllNew) {
  const vistrel_tests::OwnWriterJournals journals;
  const std::vector<std::string> targets = {"a/1.dcm", "a/2.dcm", "b/3.dcm"};
  for (int step = 1;; ++step) {
    SCOPED_TRACE("killed at the undo's call " + std::to_string(step));
    fs::remove_all(dir / "a");
    fs::remove_all(dir / "b");
    fs::create_directories(dir / "a");
    fs::create_directories(dir / "b");
    for (const std::string& target : targets) Put(dir / target, "old " + target);
    const int status = vistrel_tests::InChild([&] {
      TanCommitBatch batch;
      for (const std::string target : {"a/1.dcm", "a/2.dcm", "a/DICOMDIR", "b/3.dcm"}) {
        auto temporary = std::make_unique<platform::SafeFileWrite>((dir / target).string());
        if (!file.WriteToTemporary(*temporary)) return 1;
        const bool read = target != "a/DICOMDIR";
        batch.Add(std::move(temporary), file.GetEncodedSize(),
                  read ? platform::PlainFileStamp((dir / target).string()) : platform::FileStamp{});
      }
      killAtUndoStep = step;
      TanCommitBatch::FAfterExchanges = [] { undoing = true; };
      platform::BeforeDiskStep() = KillAtUndoStep;
      platform::SafeFileWrite::FolderFlushFault() = EIO;
      std::string reason;
      std::vector<TanCommitBatch::NotRestored> notRestored;
      return batch.CommitAllOrNone(reason, notRestored) ? 2 : notRestored.empty() ? 0 : 3;
    });
    const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    ASSERT_TRUE(killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << status;
    platform::RemoveEndedWritersTemporaries();  // the next start
    const bool completed = fs::exists(dir / "a/DICOMDIR");
    for (const std::string& target : targets)
      EXPECT_TRUE(ReadAll(dir / target) == (completed ? written : "old " + target)) << target << " is not as the rest";
    std::vector<std::string> expected = targets;
    if (completed) expected.insert(expected.begin() + 2, "a/DICOMDIR");
    EXPECT_EQ(Listing(dir), expected) << "no temporary left";
    const std::vector<std::string> told = platform::TakeWriterNotices();
    for (const std::string& notice : told)
      EXPECT_EQ(notice.find("could not be put back"), std::string::npos) << notice;
    if (!killed) break;  // past the undo's last call
    ASSERT_LT(step, 200) << "the undo never ends";
  }
}

// The state folder fills up during a save (another program's download), so that the record of
// a swap cannot be written: the batch stops there and puts every file back, leaving nothing
// beside, as a batch whose first record cannot be written never begins; a kill after such a
// swap would have left a mix that no record names. Swaps of targets read before and of one
// that was not, first or later in the batch, alike.
TEST_F(CommitBatch, AllOrNoneStopsAtASwapWhoseRecordCannotBeWritten) {
  const vistrel_tests::OwnWriterJournals journals;
  const std::vector<std::string> targets = {"a/1.dcm", "a/2.dcm", "a/3.dcm", "b/4.dcm"};
  for (const std::size_t failing : {1, 2, 4}) {
    SCOPED_TRACE("the record of swap " + std::to_string(failing));
    for (const std::string& target : targets) Put(dir / target, "old " + target);
    const int status = vistrel_tests::InChild([&] {
      TanCommitBatch batch;
      for (const std::string& target : targets) {
        auto temporary = std::make_unique<platform::SafeFileWrite>((dir / target).string());
        if (!file.WriteToTemporary(*temporary)) return 10;
        const bool read = target != "a/2.dcm";
        batch.Add(std::move(temporary), file.GetEncodedSize(),
                  read ? platform::PlainFileStamp((dir / target).string()) : platform::FileStamp{});
      }
      std::size_t swaps = 0;
      TanCommitBatch::FBeforeRename = [&] {
        if (++swaps != failing) return;
        // From this swap on no file may grow: the journal's next record is refused (EFBIG), as
        // in a full state folder, while the swaps themselves write nothing.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 1;
        ::setrlimit(RLIMIT_FSIZE, &limit);
      };
      std::string reason;
      std::vector<TanCommitBatch::NotRestored> notRestored;
      if (batch.CommitAllOrNone(reason, notRestored)) return 1;
      if (reason != "\"" + (dir / targets[failing - 1]).string() + "\": the save's record cannot be written.") return 2;
      return notRestored.empty() ? 0 : 3;
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    for (const std::string& target : targets) EXPECT_EQ(ReadAll(dir / target), "old " + target) << target;
    EXPECT_EQ(Listing(dir), targets) << "no temporary left";
  }
}

// A user whose state folder cannot be made (a read-only home): no temporary of the save can be
// recorded, so none can be swapped in. The save is refused before its first step, the reason
// naming the folder of the record and why it cannot be made (it was the swap's own later error,
// "The parameter is incorrect"), and every target, old or new, stays as it was.
TEST_F(CommitBatch, AllOrNoneWithoutARecordIsRefusedNamingTheStateFolder) {
  Put(dir / "a/1.dcm", "old a/1.dcm");
  Put(dir / "not-a-folder", "");
  const std::string state = (dir / "not-a-folder" / "state").string();
  const std::vector<std::string> before = Listing(dir);
  const int status = vistrel_tests::InChild([&] {
    // The child runs alone: its environment changes while no other thread reads it.
    ::setenv("XDG_STATE_HOME", state.c_str(), 1);
    TanCommitBatch batch;
    for (const std::string target : {"a/1.dcm", "b/2.dcm"}) {
      auto temporary = std::make_unique<platform::SafeFileWrite>((dir / target).string());
      if (!file.WriteToTemporary(*temporary)) return 10;
      batch.Add(std::move(temporary), file.GetEncodedSize(), platform::PlainFileStamp((dir / target).string()));
    }
    std::size_t steps = 0;
    std::string reason;
    std::vector<TanCommitBatch::NotRestored> notRestored;
    if (batch.CommitAllOrNone(reason, notRestored, [&](std::size_t, std::size_t) { ++steps; })) return 1;
    if (reason != "\"" + (dir / "a/1.dcm").string() + "\": The record of files being written cannot be kept in \"" +
                      state + "/vistrel/writers\": " + platform::ErrorTextC(ENOTDIR) + ".") {
      std::printf("reason: %s\n", reason.c_str());
      std::fflush(stdout);
      return 2;
    }
    return steps == 0 && notRestored.empty() ? 0 : 3;
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(ReadAll(dir / "a/1.dcm"), "old a/1.dcm");
  EXPECT_EQ(Listing(dir), before) << "nothing new beside the targets";
}

// The folder of a save is moved away midway through its swaps, and another folder made at its
// path (the user renaming folders meanwhile): nothing is swapped into the other folder, the
// save fails, and in the folder moved every file it swapped is put back and nothing of the
// save's is left, though that folder is no longer at its path. An image there that another
// program changed meanwhile is not written over: the failure names it, and where its content
// before the save is kept.
TEST_F(CommitBatch, AllOrNonePutsBackTheFilesOfAFolderReplacedMidway) {
  const vistrel_tests::OwnWriterJournals journals;
  const std::vector<std::string> images = {"1.dcm", "2.dcm", "3.dcm", "4.dcm"};
  const struct {
    const char* what;
    std::size_t beforeSwap;
    bool changed;
  } cases[] = {
      {"before the third image", 3, false},
      {"before the new DICOMDIR", 5, false},
      {"before the third image, the first changed meanwhile", 3, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* folder : {"a", "moved"}) fs::remove_all(dir / folder);
    fs::create_directories(dir / "a");
    std::map<std::string, std::string> before;
    for (const std::string& image : images) {
      Put(dir / "a" / image, "old " + image);
      before[image] = "old " + image;
    }
    TanCommitBatch batch;
    for (const std::string name : {"1.dcm", "2.dcm", "3.dcm", "4.dcm", "DICOMDIR"}) {
      const std::string target = (dir / "a" / name).string();
      auto temporary = std::make_unique<platform::SafeFileWrite>(target);
      ASSERT_TRUE(file.WriteToTemporary(*temporary)) << file.FLastError;
      batch.Add(std::move(temporary), file.GetEncodedSize(),
                fs::exists(target) ? platform::PlainFileStamp(target) : platform::FileStamp{});
    }
    std::size_t swaps = 0;
    TanCommitBatch::FBeforeRename = [&] {
      if (++swaps != c.beforeSwap) return;
      fs::rename(dir / "a", dir / "moved");
      fs::create_directories(dir / "a");
      Put(dir / "a/other", "another folder's");
      if (!c.changed) return;
      Put(dir / "moved/changed", "changed");
      fs::rename(dir / "moved/changed", dir / "moved/1.dcm");
      before["1.dcm"] = "changed";
    };
    std::string reason;
    std::vector<TanCommitBatch::NotRestored> notRestored;
    const bool saved = batch.CommitAllOrNone(reason, notRestored);
    TanCommitBatch::FBeforeRename = nullptr;
    EXPECT_FALSE(saved);
    EXPECT_EQ(Listing(dir / "a"), std::vector<std::string>{"other"}) << "nothing swapped into the other folder";
    std::map<std::string, std::string> moved;
    for (const std::string& name : Listing(dir / "moved")) moved[name] = ReadAll(dir / "moved" / name);
    if (c.changed) {
      ASSERT_EQ(notRestored.size(), 1u);
      EXPECT_EQ(notRestored[0].target, (dir / "a/1.dcm").string());
      const fs::path kept = notRestored[0].kept;
      EXPECT_EQ(kept.parent_path(), fs::canonical(dir / "moved")) << kept;
      EXPECT_EQ(ReadAll(kept), "old 1.dcm") << "the content before the save, where the failure says";
      moved.erase(kept.filename().string());
    } else {
      EXPECT_TRUE(notRestored.empty()) << notRestored.front().target;
    }
    EXPECT_EQ(moved, before) << "every file put back, nothing of the save's left";
  }
}

// A save over more folders than a batch holds open (kHeldFolders), the 18th of 20 moved during the
// commit (the user renaming folders meanwhile; another folder, or a link to it, left at its
// path): the save stops, and every file it swapped in that folder goes back through the folder
// it truly is, found beside its old place, with no original left hidden and nothing of the
// save's left; what the user is told names the folder where it is now. Moved out of its parent, where the save cannot find it, what the save left in it stays
// in the journal, and the next start puts it back once the folder is back at its place.
TEST_F(CommitBatch, AllOrNonePutsBackAFolderPastTheHeldOnesMovedDuringTheCommit) {
  const vistrel_tests::OwnWriterJournals journals;
  constexpr int kFolders = 20, kImages = 4, kMoved = 18;
  static_assert(kFolders > static_cast<int>(TanCommitBatch::kHeldFolders));
  const auto folderName = [](int f) { return std::string(f < 10 ? "F0" : "F") + std::to_string(f); };
  const auto imageName = [](int f, int i) {
    const std::string n = std::to_string((f - 1) * kImages + i);
    return "IM" + std::string(4 - n.size(), '0') + n;
  };
  const fs::path moved = dir / folderName(kMoved), renamed = dir / "F18 renamed", away = dir / "away" / "F18";
  const struct {
    const char* what;
    std::string beforeSwapOf;  // the image whose swap the folder is moved before
    int stoppedAt;             // the image of the moved folder whose step stops the save
    bool anotherAtItsPath;
    bool outOfItsParent;
    bool linkAtItsPath = false;
  } cases[] = {
      {"after its swaps", folderName(kMoved + 1) + "/" + imageName(kMoved + 1, 1), 1, false, false},
      {"midway through its swaps", folderName(kMoved) + "/" + imageName(kMoved, 3), 3, false, false},
      {"before its first swap", folderName(kMoved) + "/" + imageName(kMoved, 1), 1, false, false},
      {"after its swaps, another folder made at its path", folderName(kMoved + 1) + "/" + imageName(kMoved + 1, 1), 1,
       true, false},
      {"after its swaps, out of its parent", folderName(kMoved + 1) + "/" + imageName(kMoved + 1, 1), 1, false, true},
      {"after its swaps, a link to it left at its path", folderName(kMoved + 1) + "/" + imageName(kMoved + 1, 1), 1,
       false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("moved ") + c.what);
    fs::remove_all(dir);
    std::map<std::string, std::string> before;  // every image, by its path in the folder as moved
    for (int f = 1; f <= kFolders; ++f) {
      fs::create_directories(dir / folderName(f));
      for (int i = 1; i <= kImages; ++i) {
        const std::string image = folderName(f) + "/" + imageName(f, i);
        Put(dir / image, "old " + image);
        before[(f != kMoved ? dir / image : (c.outOfItsParent ? moved : renamed) / imageName(f, i)).string()] =
            "old " + image;
      }
    }
    fs::create_directories(away.parent_path());
    const fs::path told = dir.string() + ".told";
    const int status = vistrel_tests::InChild([&] {
      TanCommitBatch batch;
      for (int f = 1; f <= kFolders; ++f)
        for (int i = 1; i <= kImages + (f == kMoved ? 1 : 0); ++i) {
          // The moved folder gets a new file too, where nothing was before.
          const std::string target = (dir / folderName(f) / (i > kImages ? "NEW" : imageName(f, i))).string();
          auto temporary = std::make_unique<platform::SafeFileWrite>(target);
          if (!temporary->CreateClosed() || !temporary->Write("new " + target)) return 1;
          const platform::FileStamp readAs = platform::PlainFileStamp(target);
          batch.Add(std::move(temporary), 8, readAs);
        }
      TanCommitBatch::FBeforeExchange = [&](const std::string& target) {
        if (target != (dir / c.beforeSwapOf).string()) return;
        fs::rename(moved, c.outOfItsParent ? away : renamed);
        if (c.anotherAtItsPath) fs::create_directories(moved);
        if (c.linkAtItsPath) fs::create_directory_symlink(renamed, moved);
      };
      std::string reason;
      std::vector<TanCommitBatch::NotRestored> notRestored;
      if (batch.CommitAllOrNone(reason, notRestored)) return 2;
      std::ofstream out(told);
      out << reason << '\n';
      for (const TanCommitBatch::NotRestored& file : notRestored) out << file.target << '\n' << file.kept << '\n';
      return 0;
    });
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::istringstream lines(ReadAll(told));
    fs::remove(told);
    std::string reason;
    std::getline(lines, reason);
    std::vector<std::string> kept;
    for (std::string target, keptAs; std::getline(lines, target) && std::getline(lines, keptAs);)
      kept.push_back(keptAs);
    if (c.outOfItsParent) {
      // Nowhere the save can tell: nothing is named as kept where it is not, and the next start,
      // once the folder is back, puts every file back from the journal.
      for (const std::string& path : kept) EXPECT_TRUE(path.empty()) << path;
      EXPECT_EQ(reason, "\"" + (moved / imageName(kMoved, c.stoppedAt)).string() +
                            "\": its folder was moved away or replaced during the save.");
      fs::rename(away, moved);
      platform::RemoveEndedWritersTemporaries();
      for (const std::string& notice : platform::TakeWriterNotices())
        EXPECT_NE(notice.find("they were put back as they were before it"), std::string::npos) << notice;
    } else {
      EXPECT_TRUE(kept.empty()) << kept.front();
      EXPECT_EQ(reason, "\"" + (moved / imageName(kMoved, c.stoppedAt)).string() + "\": its folder was moved to \"" +
                            fs::canonical(renamed).string() + "\" during the save.");
      platform::RemoveEndedWritersTemporaries();  // the next start finds nothing to do
    }
    fs::remove_all(dir / "away");
    if (c.linkAtItsPath) fs::remove(moved);
    if (c.anotherAtItsPath) {
      EXPECT_TRUE(Listing(moved).empty()) << "nothing swapped into the other folder";
      fs::remove_all(moved);
    }
    // What differs from before the save: an image not old, an original left hidden, a file lost.
    std::vector<std::string> differing;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
      if (entry.is_directory()) continue;
      const auto found = before.find(entry.path().string());
      if (found == before.end() || ReadAll(entry.path()) != found->second)
        differing.push_back(entry.path().string() + ": " + ReadAll(entry.path()));
      if (found != before.end()) before.erase(found);
    }
    for (const auto& [path, content] : before) differing.push_back(path + " is gone");
    EXPECT_TRUE(differing.empty()) << differing.size() << " differ, the first " << differing.front();
  }
  TanCommitBatch::FBeforeExchange = nullptr;
}

// A save over a tree of a thousand series folders, under a limit of open files far below one for
// each folder: it is not refused for their number, and every file is replaced.
TEST_F(CommitBatch, AllOrNoneOverAThousandFolders) {
  const vistrel_tests::OwnWriterJournals journals;
  std::vector<std::string> targets;
  for (int f = 0; f < 1000; ++f) {
    const std::string folder = "study" + std::to_string(f / 100) + "/series" + std::to_string(f);
    fs::create_directories(dir / folder);
    targets.push_back(folder + "/IM0");
    Put(dir / targets.back(), "old");
  }
  std::sort(targets.begin(), targets.end());
  const vistrel_tests::UnderOpenFileLimit limit(256);
  ASSERT_TRUE(limit.Set());
  TanCommitBatch batch;
  for (const std::string& target : targets) {
    auto temporary = std::make_unique<platform::SafeFileWrite>((dir / target).string());
    ASSERT_TRUE(temporary->CreateClosed() && temporary->Write("new")) << target;
    batch.Add(std::move(temporary), 3, platform::PlainFileStamp((dir / target).string()));
  }
  std::string reason;
  std::vector<TanCommitBatch::NotRestored> notRestored;
  ASSERT_TRUE(batch.CommitAllOrNone(reason, notRestored)) << reason;
  ASSERT_TRUE(TanCommitBatch::WaitForOldFiles(std::chrono::minutes(1)));
  std::size_t replaced = 0;
  for (const std::string& target : targets) replaced += ReadAll(dir / target) == "new";
  EXPECT_EQ(replaced, targets.size());
  EXPECT_EQ(Listing(dir), targets) << "no temporary or old file left";
}

// The files' data cannot be brought to the disk (a failing disk answers EIO to every flush of
// data, the file system's and each file's): nothing is renamed, every target keeps its bytes
// and no temporary is left. All or none names the first target and the system's text; a
// plain commit names every target as one that kept its bytes.
TEST_F(CommitBatch, NoTargetIsReplacedWhenTheDataCannotBeFlushed) {
  const vistrel_tests::OwnWriterJournals journals;
  const std::vector<std::string> targets = {"a/1.dcm", "a/2.dcm", "b/3.dcm"};
  for (const bool allOrNone : {true, false}) {
    SCOPED_TRACE(allOrNone ? "all or none" : "plain commit");
    for (const std::string& target : targets) Put(dir / target, "old " + target);
    TanCommitBatch batch;
    ASSERT_NO_FATAL_FAILURE(Add(batch, targets));
    int renames = 0;
    TanCommitBatch::FBeforeRename = [&] { ++renames; };
    platform::SafeFileWrite::DataFlushFault() = EIO;
    std::string reason;
    std::vector<TanCommitBatch::NotRestored> notRestored;
    std::vector<std::string> failed;
    const bool saved = allOrNone ? batch.CommitAllOrNone(reason, notRestored) : batch.Commit(&failed);
    platform::SafeFileWrite::DataFlushFault() = 0;
    TanCommitBatch::FBeforeRename = nullptr;
    EXPECT_FALSE(saved);
    EXPECT_EQ(renames, 0);
    if (allOrNone) {
      EXPECT_EQ(reason, "\"" + (dir / "a/1.dcm").string() + "\": " +
                            platform::SystemMessage(platform::ErrorFromErrno(EIO)));
      EXPECT_TRUE(notRestored.empty());
    } else {
      std::vector<std::string> all;
      for (const std::string& target : targets) all.push_back((dir / target).string());
      std::sort(failed.begin(), failed.end());
      EXPECT_EQ(failed, all);
    }
    for (const std::string& target : targets) EXPECT_EQ(ReadAll(dir / target), "old " + target) << target;
    batch.DropSpares();
    EXPECT_EQ(Listing(dir), targets);
  }
}

// All or none tells its progress on the calling thread, one step at a time, two for each
// file: every file's data is on the disk before the first swap (no target replaced during
// the first steps), and the last step comes with the last swap. The old files go behind the
// commit, on a thread of their own: held there, they wait beside their targets, and once let
// go nothing but the targets is left.
TEST_F(CommitBatch, AllOrNoneTellsEachStepInItsOrder) {
  const vistrel_tests::OwnWriterJournals journals;
  const std::vector<std::string> targets = {"a/1.dcm", "a/2.dcm", "b/3.dcm", "b/4.dcm"};
  for (const std::string& target : targets) Put(dir / target, "old " + target);
  TanCommitBatch batch;
  ASSERT_NO_FATAL_FAILURE(Add(batch, targets));
  const std::size_t n = targets.size();
  const std::thread::id caller = std::this_thread::get_id();
  std::vector<std::size_t> told;
  const auto replaced = [&] {
    std::size_t count = 0;
    for (const std::string& target : targets) count += ReadAll(dir / target) == written;
    return count;
  };
  // The removal behind the commit waits until the test lets it go (at its end, whatever fails).
  struct Hold : vistrel_tests::Hold {
    Hold() { TanCommitBatch::FBeforeOldFilesRemoved = Before(); }
    ~Hold() {
      LetGo();
      TanCommitBatch::WaitForOldFiles(std::chrono::minutes(1));
      TanCommitBatch::FBeforeOldFilesRemoved = nullptr;
    }
  } hold;
  std::string reason;
  std::vector<TanCommitBatch::NotRestored> notRestored;
  ASSERT_TRUE(batch.CommitAllOrNone(reason, notRestored, [&](std::size_t done, std::size_t steps) {
    EXPECT_EQ(std::this_thread::get_id(), caller);
    EXPECT_EQ(steps, TanCommitBatch::kStepsPerFile * n);
    told.push_back(done);
    // First the data of every file, then the swaps.
    const std::size_t swapped = done <= n ? 0 : std::min(done - n, n);
    EXPECT_EQ(replaced(), swapped) << "step " << done;
  })) << reason;
  std::vector<std::size_t> expected(TanCommitBatch::kStepsPerFile * n);
  std::iota(expected.begin(), expected.end(), std::size_t{1});
  EXPECT_EQ(told, expected);
  EXPECT_EQ(replaced(), n);
  EXPECT_EQ(Listing(dir).size(), 2 * n) << "each old file beside its target until let go";
  hold.LetGo();
  ASSERT_TRUE(TanCommitBatch::WaitForOldFiles(std::chrono::minutes(1)));
  EXPECT_EQ(Listing(dir), targets);
}

TEST_F(CommitBatch, ReplacesEveryTargetOnlyWhenCommitted) {
  const std::vector<std::string> targets = {"a/1.dcm", "a/2.dcm", "b/3.dcm", "b/new.dcm"};
  for (const std::string& target : targets)
    if (target != "b/new.dcm") Put(dir / target, "old " + target);
  TanCommitBatch batch;
  Add(batch, targets);
  EXPECT_FALSE(batch.IsEmpty());
  // Until the commit the targets keep their bytes, and the temporaries wait beside them.
  for (const std::string& target : targets)
    if (target != "b/new.dcm") {
      EXPECT_EQ(ReadAll(dir / target), "old " + target);
    }
  EXPECT_EQ(Listing(dir).size(), 7u);
  std::vector<std::string> failed;
  EXPECT_TRUE(batch.Commit(&failed));
  EXPECT_TRUE(failed.empty());
  EXPECT_TRUE(batch.IsEmpty());
  for (const std::string& target : targets) EXPECT_EQ(ReadAll(dir / target), written) << target;
  // The three old files wait beside their targets, to be written over by later temporaries;
  // they go with the batch.
  EXPECT_TRUE(batch.HoldsSpares());
  EXPECT_EQ(Listing(dir).size(), 7u);
  EXPECT_TRUE(batch.Commit(&failed));  // an empty batch commits nothing
  batch.DropSpares();
  EXPECT_EQ(Listing(dir), (std::vector<std::string>{"a/1.dcm", "a/2.dcm", "b/3.dcm", "b/new.dcm"}));
}

TEST_F(CommitBatch, LaterTemporariesAreWrittenOverTheReplacedFiles) {
  // Old files shorter and longer than the new content, one that has a second link and one that
  // a reader holds open: what that link and that reader reach is never written over.
  struct Case {
    std::string target;
    std::string old;
  };
  const std::vector<Case> cases = {
      {"a/short.dcm", "old"},
      {"a/long.dcm", std::string(written.size() * 3, 'L')},
      {"b/linked.dcm", std::string(written.size() * 2, 'K')},
      {"b/read.dcm", std::string(written.size() * 2, 'R')},
  };
  std::vector<std::string> targets;
  for (const Case& c : cases) {
    Put(dir / c.target, c.old);
    targets.push_back(c.target);
  }
  fs::create_hard_link(dir / "b/linked.dcm", dir / "link.dcm");
  std::ifstream reader(dir / "b/read.dcm", std::ios::binary);
  TanCommitBatch batch;
  Add(batch, targets);
  ASSERT_TRUE(batch.Commit());
  ASSERT_TRUE(batch.HoldsSpares());

  const std::vector<std::string> next = {"a/n0.dcm", "b/n1.dcm", "a/n2.dcm", "b/n3.dcm", "a/n4.dcm"};
  std::vector<std::string> reused;
  for (const std::string& target : next) {
    auto temporary = std::make_unique<platform::SafeFileWrite>((dir / target).string());
    temporary->OfferSpare(batch.TakeSpare());
    ASSERT_TRUE(file.WriteToTemporary(*temporary)) << file.FLastError;
    if (temporary->Reused()) reused.push_back(target);
    batch.Add(std::move(temporary), file.GetEncodedSize());
  }
  EXPECT_FALSE(batch.HoldsSpares());
  // The spares are taken last first: the read and the linked file's are refused and removed,
  // new files made instead.
  EXPECT_EQ(reused, (std::vector<std::string>{"a/n2.dcm", "b/n3.dcm"}));
  ASSERT_TRUE(batch.Commit());
  for (const std::string& target : targets) EXPECT_EQ(ReadAll(dir / target), written) << target;
  for (const std::string& target : next) EXPECT_EQ(ReadAll(dir / target), written) << target;
  EXPECT_EQ(ReadAll(dir / "link.dcm"), cases[2].old);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(reader), {}), cases[3].old);
  batch.DropSpares();
  EXPECT_EQ(Listing(dir), (std::vector<std::string>{"a/long.dcm", "a/n0.dcm", "a/n2.dcm", "a/n4.dcm", "a/short.dcm",
                                                    "b/linked.dcm", "b/n1.dcm", "b/n3.dcm", "b/read.dcm",
                                                    "link.dcm"}));
}

TEST_F(CommitBatch, TargetThatCannotBeReplacedKeepsItsBytesAndIsNamed) {
  Put(dir / "a/1.dcm", "old 1");
  Put(dir / "a/locked.dcm", "a read-only file that must survive");
  ASSERT_TRUE(platform::SetFileAttributes((dir / "a/locked.dcm").string(), platform::attr::ReadOnly));
  TanCommitBatch batch;
  Add(batch, {"a/1.dcm", "a/locked.dcm", "b/2.dcm"});
  std::vector<std::string> failed;
  EXPECT_FALSE(batch.Commit(&failed));
  EXPECT_EQ(failed, std::vector<std::string>{(dir / "a/locked.dcm").string()});
  EXPECT_EQ(ReadAll(dir / "a/locked.dcm"), "a read-only file that must survive");
  EXPECT_EQ(ReadAll(dir / "a/1.dcm"), written);
  EXPECT_EQ(ReadAll(dir / "b/2.dcm"), written);
  batch.DropSpares();  // the old a/1.dcm
  EXPECT_EQ(Listing(dir), (std::vector<std::string>{"a/1.dcm", "a/locked.dcm", "b/2.dcm"}));
  ASSERT_TRUE(platform::SetFileAttributes((dir / "a/locked.dcm").string(), platform::attr::Normal));
}

TEST_F(CommitBatch, BatchNeverCommittedRemovesItsTemporaries) {
  Put(dir / "a/1.dcm", "old 1");
  {
    TanCommitBatch batch;
    Add(batch, {"a/1.dcm", "b/2.dcm"});
    EXPECT_FALSE(batch.IsFull());
  }
  EXPECT_EQ(ReadAll(dir / "a/1.dcm"), "old 1");
  EXPECT_EQ(Listing(dir), std::vector<std::string>{"a/1.dcm"});
}

TEST_F(CommitBatch, IsFullAtItsLimitOfBytesOrFiles) {
  TanCommitBatch bytes;
  bytes.Add(std::make_unique<platform::SafeFileWrite>((dir / "a/x").string()), TanCommitBatch::kMaxBytes);
  EXPECT_TRUE(bytes.IsFull());
  TanCommitBatch files;
  for (std::size_t i = 0; i + 1 < TanCommitBatch::kMaxFiles; ++i)
    files.Add(std::make_unique<platform::SafeFileWrite>((dir / "a/x").string()), 1);
  EXPECT_FALSE(files.IsFull());
  files.Add(std::make_unique<platform::SafeFileWrite>((dir / "a/x").string()), 1);
  EXPECT_TRUE(files.IsFull());
}

}  // namespace
}  // namespace ORN_dicom
