// The time-stamped log line: local time to the millisecond, the text as given (a leading tab
// stays), a new line each call, and an empty text that deletes the log; whatever else is
// planted at the log's name is left as it is.
#include "viewer/handoff/StampedLog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/files/tests/TempFolder.h"
#include "platform/process/Process.h"

namespace fs = std::filesystem;

TEST(StampedLog, LinesCarryTheLocalTimeAndTheTextAsGiven) {
  const fs::path log = fs::temp_directory_path() / ("stamped-" + std::to_string(platform::CurrentProcessId()) + ".log");
  fs::remove(log);
  // The bounds are read from the clock the log reads; std::time() reads a coarser one that may
  // still show the second before a stamp taken just after it turned.
  const auto seconds = [] { return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()); };
  const std::time_t before = seconds();
  vistrel::handoff::AppendStampedLine(log.string(), "first");
  vistrel::handoff::AppendStampedLine(log.string(), "\tsecond ");
  vistrel::handoff::AppendStampedLine("", "nowhere");
  std::ifstream in(log);
  std::string a, b, more;
  std::getline(in, a);
  std::getline(in, b);
  EXPECT_FALSE(std::getline(in, more));
  ASSERT_EQ(a.size(), std::string("[2026.01.01 00:00:00.000] - first").size()) << a;
  EXPECT_EQ(a.substr(24), "] - first");
  EXPECT_EQ(b.substr(24), "] - \tsecond ");
  // The stamp is this machine's local time of the call (to the second, allowing a tick over).
  bool matches = false;
  const std::time_t after = seconds();
  for (std::time_t t = before; t <= after && !matches; ++t) {
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "[%Y.%m.%d %H:%M:%S.", &local);
    matches = a.rfind(stamp, 0) == 0;
  }
  EXPECT_TRUE(matches) << a;
  vistrel::handoff::AppendStampedLine(log.string(), "");  // a fresh start: an empty log
  ASSERT_TRUE(fs::exists(log));
  EXPECT_EQ(fs::file_size(log), 0u);
}

// A link, a folder or a pipe at the log's name takes no line and never blocks the writer; the
// fresh start (an empty text) removes none of them, nor what a link points at.
TEST(StampedLog, WhatIsPlantedAtTheLogsNameIsLeftAlone) {
  using vistrel_test::ReadAll;
  using vistrel_test::TempFolder;
  struct Case {
    const char* what;
    std::function<void(const TempFolder&)> plant;
    fs::file_type afterFreshStart;
  };
  const std::vector<Case> cases = {
      {"a link to another file", [](const TempFolder& f) { fs::create_symlink(f / "target", f / "log"); },
       fs::file_type::symlink},
      {"a link to a folder", [](const TempFolder& f) { fs::create_directory_symlink(f / "folder", f / "log"); },
       fs::file_type::symlink},
      {"an empty folder", [](const TempFolder& f) { f.MakeFolder("log"); }, fs::file_type::directory},
      {"a pipe without a reader", [](const TempFolder& f) { ::mkfifo((f / "log").c_str(), 0600); },
       fs::file_type::fifo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    folder.Write("target", "kept\n");
    folder.MakeFolder("folder");
    c.plant(folder);
    const fs::file_type planted = fs::symlink_status(folder / "log").type();
    vistrel::handoff::AppendStampedLine(folder / "log", "line");
    EXPECT_EQ(fs::symlink_status(folder / "log").type(), planted);
    EXPECT_EQ(ReadAll(folder / "target"), "kept\n");
    EXPECT_TRUE(fs::is_empty(folder / "folder"));
    vistrel::handoff::AppendStampedLine(folder / "log", "");
    EXPECT_EQ(fs::symlink_status(folder / "log").type(), c.afterFreshStart);
    EXPECT_EQ(ReadAll(folder / "target"), "kept\n");
    EXPECT_TRUE(fs::is_directory(folder / "folder"));
  }
}
