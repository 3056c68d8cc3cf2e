// The time-stamped log line: local time to the millisecond, the text as given (a leading tab
// stays), a new line each call, and an empty text that deletes the log.
#include "viewer/handoff/StampedLog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/process/Process.h"

namespace fs = std::filesystem;

TEST(StampedLog, LinesCarryTheLocalTimeAndTheTextAsGiven) {
  const fs::path log = fs::temp_directory_path() / ("stamped-" + std::to_string(platform::CurrentProcessId()) + ".log");
  fs::remove(log);
  const std::time_t before = std::time(nullptr);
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
  for (std::time_t t = before; t <= std::time(nullptr) && !matches; ++t) {
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "[%Y.%m.%d %H:%M:%S.", &local);
    matches = a.rfind(stamp, 0) == 0;
  }
  EXPECT_TRUE(matches) << a;
  vistrel::handoff::AppendStampedLine(log.string(), "");
  EXPECT_FALSE(fs::exists(log));
}

// Starting afresh removes the log file only: a link in its place (and what it points at) and a
// folder of that name stay.
TEST(StampedLog, AFreshStartRemovesNoLinkNorFolder) {
  const fs::path root = fs::temp_directory_path() / ("stamped-kept-" + std::to_string(platform::CurrentProcessId()));
  fs::remove_all(root);
  fs::create_directories(root / "folder.log");
  std::ofstream(root / "users.txt") << "keep";
  fs::create_symlink(root / "users.txt", root / "link.log");
  for (const char* name : {"folder.log", "link.log"}) {
    vistrel::handoff::AppendStampedLine((root / name).string(), "");
    EXPECT_TRUE(fs::exists(fs::symlink_status(root / name))) << name;
  }
  EXPECT_TRUE(fs::is_regular_file(root / "users.txt"));
  fs::remove_all(root);
}
