// Appending to a log: whatever is planted at the log's name (a link, a pipe, a folder) gets
// nothing written and never blocks the writer; a plain log grows by whole entries.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/files/AppendToLog.h"
#include "platform/files/tests/TempFolder.h"

namespace fs = std::filesystem;
using vistrel_test::ReadAll;
using vistrel_test::TempFolder;

namespace {

TEST(AppendToLog, AppendsToAPlainLogAndRefusesAnythingElseAtItsName) {
  struct Case {
    const char* what;
    std::function<void(const TempFolder&)> plant;  // what is at "log" before the append
    bool appended;
    std::string log;     // the log's content after, when it is a file
    std::string target;  // "target"'s content after
  };
  const std::vector<Case> cases = {
      {"nothing: the log is made", [](const TempFolder&) {}, true, "entry\n", ""},
      {"a log: the entry goes at its end",
       [](const TempFolder& f) { f.Write("log", "old\n"); }, true, "old\nentry\n", ""},
      {"a link to a file",
       [](const TempFolder& f) {
         f.Write("target", "kept");
         fs::create_symlink(f / "target", f / "log");
       },
       false, "kept", "kept"},
      {"a link to nothing", [](const TempFolder& f) { fs::create_symlink(f / "target", f / "log"); }, false, "", ""},
      {"a folder", [](const TempFolder& f) { f.MakeFolder("log"); }, false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    c.plant(folder);
    const fs::file_status before = fs::symlink_status(folder / "log");
    EXPECT_EQ(platform::AppendToLog(folder / "log", "entry\n"), c.appended);
    if (!c.appended) {
      EXPECT_EQ(fs::symlink_status(folder / "log").type(), before.type());
      EXPECT_EQ(fs::exists(folder / "target"), !c.target.empty());
      if (fs::is_directory(folder / "log")) {
        EXPECT_TRUE(fs::is_empty(folder / "log"));
      }
    }
    if (fs::is_regular_file(folder / "log")) {
      EXPECT_EQ(ReadAll(folder / "log"), c.log);
    }
    if (fs::exists(folder / "target")) {
      EXPECT_EQ(ReadAll(folder / "target"), c.target);
    }
  }
}

TEST(AppendToLog, MakesTheLogWithTheUmasksMode) {
  TempFolder folder;
  const mode_t old = ::umask(027);
  ASSERT_TRUE(platform::AppendToLog(folder / "log", "x"));
  ::umask(old);
  struct stat st {};
  ASSERT_EQ(::lstat((folder / "log").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A pipe at the log's name never takes the entry: without a reader the append fails at once
// (it would otherwise wait for a reader for ever), with one the reader gets nothing.
TEST(AppendToLog, RefusesAPipeWithOrWithoutAReaderWithoutBlocking) {
  TempFolder folder;
  ASSERT_EQ(::mkfifo((folder / "log").c_str(), 0600), 0);
  EXPECT_FALSE(platform::AppendToLog(folder / "log", "entry\n"));

  const int reader = ::open((folder / "log").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  EXPECT_FALSE(platform::AppendToLog(folder / "log", "entry\n"));
  char byte;
  EXPECT_EQ(::read(reader, &byte, 1), 0);  // no writer left, nothing written
  ::close(reader);
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(folder / "log")));
}

// Entries of several processes appending at once each stay whole: every line of the log is one
// writer's complete entry, and none is lost.
TEST(AppendToLog, EntriesOfSeveralProcessesNeverInterleave) {
  TempFolder folder;
  const std::string log = folder / "log";
  constexpr int kWriters = 4, kEntries = 100;
  constexpr size_t kEntrySize = 20000;
  std::vector<pid_t> writers;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const std::string entry = std::string(kEntrySize - 1, char('a' + w)) + "\n";
      bool ok = true;
      for (int n = 0; n < kEntries; ++n) ok = platform::AppendToLog(log, entry) && ok;
      ::_exit(ok ? 0 : 1);
    }
    writers.push_back(pid);
  }
  for (const pid_t pid : writers) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::string text = ReadAll(log);
  ASSERT_EQ(text.size(), kWriters * kEntries * kEntrySize);
  for (size_t at = 0; at < text.size(); at += kEntrySize) {
    const std::string line = text.substr(at, kEntrySize);
    ASSERT_EQ(line, std::string(kEntrySize - 1, line[0]) + "\n") << "an entry split at " << at;
  }
}

TEST(RemoveLog, RemovesAPlainFileAndNothingElse) {
  struct Case {
    const char* what;
    std::function<void(const TempFolder&)> plant;
    bool removed;
  };
  const std::vector<Case> cases = {
      {"a log", [](const TempFolder& f) { f.Write("log", "old"); }, true},
      {"a link to a file", [](const TempFolder& f) { fs::create_symlink(f / "target/inside", f / "log"); }, false},
      {"a folder", [](const TempFolder& f) { f.MakeFolder("log"); }, false},
      {"a link to a folder", [](const TempFolder& f) { fs::create_directory_symlink(f / "target", f / "log"); }, false},
      {"a pipe", [](const TempFolder& f) { ::mkfifo((f / "log").c_str(), 0600); }, false},
      {"nothing", [](const TempFolder&) {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    folder.MakeFolder("target");
    folder.Write("target/inside", "kept");
    c.plant(folder);
    const bool there = fs::exists(fs::symlink_status(folder / "log"));
    EXPECT_EQ(platform::RemoveLog(folder / "log"), c.removed);
    EXPECT_EQ(fs::exists(fs::symlink_status(folder / "log")), there && !c.removed);
    EXPECT_EQ(ReadAll(folder / "target/inside"), "kept");
  }
}

// A text embedded in an entry stays on its line: each control character shows as \xNN; spaces,
// backslashes and every byte from 0x80 up (UTF-8 text, also a stray byte) pass as they are.
TEST(LogLineText, ControlCharactersAreEscapedAndTheRestKept) {
  const struct {
    std::string text, line;
  } cases[] = {
      {"plain text, with spaces", "plain text, with spaces"},
      {"first\r\nsecond\n", "first\\x0D\\x0Asecond\\x0A"},
      {std::string("nul\0tab\tesc\x1b[0m unit\x1f del\x7f", 26), "nul\\x00tab\\x09esc\\x1B[0m unit\\x1F del\\x7F"},
      {"Überprüfung – 患者 ✓ C:\\a", "Überprüfung – 患者 ✓ C:\\a"},
      {"stray \xff\x80 bytes", "stray \xff\x80 bytes"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::LogLineText(c.text), c.line) << c.line;
}

}  // namespace
