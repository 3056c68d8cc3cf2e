// The one home of writing a file and of removing what killed writers left: user files named
// like any temporary our programs ever made survive every write and every clean-up, links are
// never followed, a killed writer leaves nothing after the clean-up, and a failed write keeps
// the old file byte for byte with the system's reason.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "platform/core/LastError.h"
#include "platform/files/SafeFileWrite.h"
#include "platform/files/WriterJournal.h"
#include "platform/files/tests/TempFolder.h"

namespace fs = std::filesystem;
using platform::SafeFileWrite;
using vistrel_test::ReadAll;
using vistrel_test::TempFolder;

namespace {

// Files a user may keep beside any target: named like every temporary our writers made, of
// this naming and earlier ones, with process ids of ended and running processes.
const std::map<std::string, std::string> kUserFiles = {
    {".x.123.1.part", "user 1"},
    {".vt.123.1.part", "user 2"},
    {"a.pdf.99.part", "user 3"},
    {"report.pdf.part", "user 4"},
    {".notes.txt.99999.1.part", "user 5"},
    {".holiday.jpg.4000000.1.part", "user 6"},
    {".target.vtmp-0123456789abcdef", "user 7"},
    {".vtmp-fedcba9876543210", "user 8"},
    {"target.new", "user 9"},
    {"target.~tmp1", "user 10"},
    {".target." + std::to_string(getpid()) + ".1.part", "user 11"},
};

std::map<std::string, std::string> Contents(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder))
    files[entry.path().filename().string()] =
        entry.is_symlink() ? "-> " + fs::read_symlink(entry.path()).string() : ReadAll(entry.path().string());
  return files;
}

// Each test keeps the writers' journals in a state folder of its own.
class SafeFileWriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_STATE_HOME", state_.Path().c_str(), 1);
    SafeFileWrite::NameEveryTemporaryForTests(false);
  }
  void TearDown() override { SafeFileWrite::NameEveryTemporaryForTests(false); }

  // Runs `body` in a child process, which ends as the body returns (or is killed in it).
  static int InChild(const std::function<int()>& body) {
    const pid_t child = fork();
    if (child == 0) _exit(body());
    int status = 0;
    waitpid(child, &status, 0);
    return status;
  }

  TempFolder state_, files_;
};

TEST_F(SafeFileWriteTest, UserFilesNamedLikeTemporariesSurviveEveryWriteAndCleanUp) {
  struct Case {
    const char* name;
    bool named;  // as on a file system without O_TMPFILE
    SafeFileWrite::Existing existing;
    bool targetThere;
  };
  const Case cases[] = {
      {"unnamed replace", false, SafeFileWrite::Existing::Replace, true},
      {"unnamed new", false, SafeFileWrite::Existing::NeverReplace, false},
      {"named replace", true, SafeFileWrite::Existing::Replace, true},
      {"named new", true, SafeFileWrite::Existing::NeverReplace, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    for (const auto& [name, content] : kUserFiles) folder.Write(name, content);
    if (c.targetThere) folder.Write("target", "old");
    SafeFileWrite::NameEveryTemporaryForTests(c.named);
    std::string reason;
    ASSERT_TRUE(platform::WriteFileSafely(folder / "target", "new", &reason, c.existing)) << reason;
    // A killed writer's journal is cleaned too; another writer's files are none of its business.
    InChild([&] {
      SafeFileWrite writer(folder / "target");
      if (writer.Create() != platform::kInvalidFileHandle && writer.Write("half", 4)) writer.Close();
      ::kill(::getpid(), SIGKILL);
      return 1;
    });
    platform::RemoveEndedWritersTemporaries();
    std::map<std::string, std::string> expected = kUserFiles;
    expected["target"] = "new";
    EXPECT_EQ(Contents(folder.Path()), expected);
  }
}

TEST_F(SafeFileWriteTest, NeverReplaceKeepsWhatIsThereAndMayTakeTheNextName) {
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "named" : "unnamed");
    SafeFileWrite::NameEveryTemporaryForTests(named);
    TempFolder folder;
    folder.Write("a.pdf", "earlier");
    fs::create_symlink(folder / "elsewhere", folder / "a-2.pdf");  // dangling: still a name
    SafeFileWrite pdf(folder / "a.pdf", SafeFileWrite::Existing::NeverReplace);
    ASSERT_NE(pdf.Create(), platform::kInvalidFileHandle);
    ASSERT_TRUE(pdf.Write("document", 8));
    EXPECT_FALSE(pdf.Commit());
    EXPECT_EQ(platform::GetLastError(), platform::err::FileExists);
    ASSERT_TRUE(pdf.Retarget(folder / "a-2.pdf"));
    EXPECT_FALSE(pdf.Commit());
    EXPECT_FALSE(pdf.Retarget(files_ / "a-3.pdf"));  // another folder
    ASSERT_TRUE(pdf.Retarget(folder / "a-3.pdf"));
    EXPECT_TRUE(pdf.Commit());
    EXPECT_EQ(Contents(folder.Path()), (std::map<std::string, std::string>{
                                           {"a.pdf", "earlier"},
                                           {"a-2.pdf", "-> " + (folder / "elsewhere")},
                                           {"a-3.pdf", "document"}}));
    EXPECT_FALSE(fs::exists(folder / "elsewhere"));
  }
}

TEST_F(SafeFileWriteTest, ALinkAtTheTargetIsReplacedNeverWrittenThrough) {
  TempFolder folder;
  folder.Write("kept", "link target");
  fs::create_symlink(folder / "kept", folder / "target");
  ASSERT_TRUE(platform::WriteFileSafely(folder / "target", "new"));
  EXPECT_FALSE(fs::is_symlink(folder / "target"));
  EXPECT_EQ(ReadAll(folder / "target"), "new");
  EXPECT_EQ(ReadAll(folder / "kept"), "link target");
}

// A writer killed between any two of its steps leaves no partial file under the target's name,
// and after the clean-up nothing of it at all.
TEST_F(SafeFileWriteTest, AKilledWriterLeavesNothingAfterTheCleanUp) {
  enum Step { kCreated, kWritten, kNamedForABatch, kSwappedKeepingOld, kCommitted };
  for (const bool named : {false, true}) {
    for (int step = kCreated; step <= kCommitted; ++step) {
      SCOPED_TRACE(std::string(named ? "named " : "unnamed ") + std::to_string(step));
      TempFolder folder;
      for (const auto& [name, content] : kUserFiles) folder.Write(name, content);
      folder.Write("target", "old");
      SafeFileWrite::NameEveryTemporaryForTests(named);
      const int status = InChild([&] {
        SafeFileWrite writer(folder / "target");
        auto stop = [&](int at) {
          if (at == step) ::kill(::getpid(), SIGKILL);
        };
        if (writer.Create() == platform::kInvalidFileHandle) return 1;
        stop(kCreated);
        if (!writer.Write("new", 3)) return 1;
        stop(kWritten);
        writer.Close();
        stop(kNamedForABatch);
        if (!writer.PublishKeepingOld()) return 1;
        stop(kSwappedKeepingOld);
        writer.Discard();
        return 0;
      });
      if (step != kCommitted) {
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
      }
      const std::string now = ReadAll(folder / "target");
      EXPECT_TRUE(now == "old" || now == "new") << now;
      platform::RemoveEndedWritersTemporaries();
      std::map<std::string, std::string> expected = kUserFiles;
      expected["target"] = step >= kSwappedKeepingOld ? "new" : "old";
      EXPECT_EQ(Contents(folder.Path()), expected);
    }
  }
}

// The clean-up takes a path only from an ended writer's journal, reaches it without following
// a link, and removes only a regular file with a temporary's name.
TEST_F(SafeFileWriteTest, CleanUpFollowsNoLinkAndRemovesOnlyRecordedTemporaries) {
  TempFolder folder, elsewhere;
  const std::string token = ".vtmp-00112233445566ff";
  elsewhere.Write("f" + token, "behind a folder link");
  elsewhere.Write("g", "behind a file link");
  folder.Write("plain", "recorded, but no temporary's name");
  folder.Write("t" + token, "a leftover");
  folder.Write("u" + token, "never recorded");
  fs::create_symlink(elsewhere.Path(), folder / "linked");
  fs::create_symlink(elsewhere / "g", folder / ("l" + token));
  fs::create_directory(folder / ("d" + token));
  const std::string resolved = fs::canonical(folder.Path()).string();
  InChild([&] {
    for (const std::string& name : {std::string("plain"), "t" + token, "l" + token, "d" + token, "linked/f" + token, "../" + token})
      if (!platform::RecordWriterTemporary(resolved + "/" + name)) return 1;
    return 0;
  });
  EXPECT_EQ(platform::RemoveEndedWritersTemporaries(), 1);
  EXPECT_FALSE(fs::exists(folder / ("t" + token)));
  EXPECT_EQ(ReadAll(folder / "plain"), "recorded, but no temporary's name");
  EXPECT_EQ(ReadAll(folder / ("u" + token)), "never recorded");
  EXPECT_TRUE(fs::is_symlink(folder / ("l" + token)));
  EXPECT_EQ(ReadAll(elsewhere / "g"), "behind a file link");
  EXPECT_EQ(ReadAll(elsewhere / ("f" + token)), "behind a folder link");
  EXPECT_TRUE(fs::is_directory(folder / ("d" + token)));
  // The journal went with its clean-up; a running writer's stays and is not touched.
  EXPECT_TRUE(fs::is_empty(platform::WriterJournalFolder()));
  folder.Write("v" + token, "a running writer's");
  ASSERT_TRUE(platform::RecordWriterTemporary(resolved + "/v" + token));
  EXPECT_EQ(platform::RemoveEndedWritersTemporaries(), 0);
  EXPECT_EQ(ReadAll(folder / ("v" + token)), "a running writer's");
  platform::ForgetWriterTemporary(resolved + "/v" + token);
}

TEST_F(SafeFileWriteTest, TheJournalIsEmptiedWhenNoTemporaryIsOutstanding) {
  SafeFileWrite::NameEveryTemporaryForTests(true);
  TempFolder folder;
  const int status = InChild([&] {
    for (int i = 0; i < 50; ++i)
      if (!platform::WriteFileSafely(folder / "target", std::string(100, char('a' + i % 26)))) return 1;
    for (const auto& entry : fs::directory_iterator(platform::WriterJournalFolder()))
      if (fs::file_size(entry.path()) != 0) return 2;
    return 0;
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// A write that the system refuses part-way (the file-size limit here, a full disk alike) keeps
// the old file byte for byte, leaves no temporary and tells the system's reason.
TEST_F(SafeFileWriteTest, AFailedWriteKeepsTheOldFileAndTellsWhy) {
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "named" : "unnamed");
    TempFolder folder;
    const std::string old(5000, 'o');
    folder.Write("target", old);
    int reasons[2];
    ASSERT_EQ(::pipe(reasons), 0);
    InChild([&] {
      SafeFileWrite::NameEveryTemporaryForTests(named);
      const rlimit limit{4096, 4096};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      std::string reason;
      const bool written = platform::WriteFileSafely(folder / "target", std::string(100000, 'n'), &reason);
      if (::write(reasons[1], reason.data(), reason.size()) < 0) return 2;
      return written ? 1 : 0;
    });
    ::close(reasons[1]);
    char text[256] = {};
    const ssize_t n = ::read(reasons[0], text, sizeof text - 1);
    ::close(reasons[0]);
    EXPECT_EQ(std::string(text, n > 0 ? size_t(n) : 0), "File too large");
    platform::RemoveEndedWritersTemporaries();
    EXPECT_EQ(Contents(folder.Path()), (std::map<std::string, std::string>{{"target", old}}));
  }
}

TEST_F(SafeFileWriteTest, AMissingFolderOrNameFailsAsCreatingFails) {
  EXPECT_FALSE(platform::WriteFileSafely(files_ / "missing/target", "x"));
  SafeFileWrite none("");
  EXPECT_EQ(none.Create(), platform::kInvalidFileHandle);
  EXPECT_EQ(platform::GetLastError(), platform::err::PathNotFound);
  SafeFileWrite folder(files_.Path() + "/");
  EXPECT_EQ(folder.Create(), platform::kInvalidFileHandle);
  EXPECT_TRUE(fs::is_empty(files_.Path()));
}

}  // namespace
