#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

#include "platform/files/SafeFileWrite.h"
#include "platform/process/CommandLine.h"
#include "platform/process/Process.h"
#include "platform/process/ProcessSnapshot.h"
#include "platform/process/Wait.h"
#include "platform/process/tests/TestNames.h"
#include "platform/windows/WindowRegistry.h"
#include "tests/tools/Eventually.h"
#include "tests/tools/ReadAll.h"

namespace platform {
namespace {

using testing::OutProgram;
using testing::UniqueName;

// Sets the kernel's boot time as a step of the wall clock does, for as long as it lives.
class ClockStep {
 public:
  explicit ClockStep(int64_t seconds) { BootTimeShift() = seconds; }
  ~ClockStep() { BootTimeShift() = 0; }
};

// A handle of a window the process of this id would own, with a serial no window of the test has.
WindowHandle HandleOf(uint32_t pid, uint32_t serial) {
  return static_cast<WindowHandle>(uint64_t{pid} << 32 | (0x40000000u + serial));
}

using vistrel_tests::ReadAll;

// The earlier version's reading of an entry, kept as it was released: a program of that version
// runs beside this one while it is updated, and must still read the entries this one writes.
struct EarlierEntry {
  uint32_t pid = 0;
  uint64_t startTime = 0;
  std::string title;
};

std::optional<EarlierEntry> ReadAsTheEarlierVersion(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  char text[4096];
  ssize_t n = -1;
  const bool plain = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (plain) {
    do n = ::read(fd, text, sizeof text - 1);
    while (n < 0 && errno == EINTR);
  }
  ::close(fd);
  if (!plain || n < 0) return std::nullopt;
  text[n] = '\0';
  // "<pid> <start>\n<title>"
  char* at = text;
  char* end = nullptr;
  const unsigned long pid = std::strtoul(at, &end, 10);
  if (end == at || *end != ' ') return std::nullopt;
  at = end + 1;
  const unsigned long long start = std::strtoull(at, &end, 10);
  if (end == at || *end != '\n') return std::nullopt;
  EarlierEntry e;
  e.pid = static_cast<uint32_t>(pid);
  e.startTime = start;
  e.title.assign(end + 1);  // up to a zero byte, as written
  return e;
}

// A program of the earlier version beside this one reads what this one publishes: the owner's
// process id and creation time, by which it takes the window for live, and the title. A title is
// kept up to a zero byte in it, as that reader reads it.
TEST(WindowRegistry, TheEarlierVersionReadsTheEntriesThisOneWrites) {
  const uint32_t pid = CurrentProcessId();
  uint64_t created = 0;
  StartSinceBoot start;
  ASSERT_TRUE(ProcessCreationTime(pid, created));
  ASSERT_TRUE(ProcessStartSinceBoot(pid, start));
  const std::string title = UniqueName("earlier");
  const struct {
    std::string published, read;
  } titles[] = {{title, title}, {title + std::string(1, '\0') + "tail", title}, {"", ""}};
  uint32_t serial = 0;
  for (const auto& t : titles) {
    const WindowHandle window = HandleOf(pid, ++serial);
    window_registry::Publish(window, t.published);
    const std::string path = window_registry::EntryPath(window);
    const std::optional<EarlierEntry> e = ReadAsTheEarlierVersion(path);
    ASSERT_TRUE(e) << "the earlier version takes the window for gone";
    EXPECT_EQ(e->pid, pid);
    EXPECT_EQ(e->startTime, created);
    EXPECT_EQ(e->title, t.read);
    // The start since boot follows the title's zero byte, where that reader does not look.
    EXPECT_EQ(ReadAll(path), std::to_string(pid) + ' ' + std::to_string(created) + '\n' + t.read + '\0' +
                                  start.bootId + ' ' + std::to_string(start.ticks));
    EXPECT_TRUE(window_registry::IsLive(window));
    if (!t.read.empty()) {
      EXPECT_EQ(window_registry::FindByTitle(t.read), window);
    }
    window_registry::Withdraw(window);
  }
}

// A window's first entry is linked in under its name; a new title replaces the entry whole.
TEST(WindowRegistry, ANewTitleReplacesTheEntry) {
  const WindowHandle window = HandleOf(CurrentProcessId(), 100);
  const std::string first = UniqueName("first"), second = UniqueName("second");
  window_registry::Publish(window, first);
  EXPECT_EQ(window_registry::FindByTitle(first), window);
  window_registry::Publish(window, second);
  EXPECT_EQ(window_registry::FindByTitle(second), window);
  EXPECT_NE(window_registry::FindByTitle(first), window);
  window_registry::Withdraw(window);
  EXPECT_FALSE(window_registry::IsPublished(window));
}

// A window is told live by its owner's start since boot, which no step of the wall clock moves,
// and by the owner's creation time only in an entry of the earlier form. A window whose process
// id another process has taken since is gone in either form, and FindWindow removes its entry.
TEST(WindowRegistry, AStepOfTheClockTakesNoLiveWindowForGone) {
  auto child = Process::Start(QuoteArgument(OutProgram("process_helper")) + " sleep", {});
  ASSERT_TRUE(child);
  const uint32_t self = CurrentProcessId(), other = child->Id();
  uint64_t selfCreated = 0, otherCreated = 0;
  StartSinceBoot otherStart;
  ASSERT_TRUE(ProcessCreationTime(self, selfCreated));
  ASSERT_TRUE(ProcessCreationTime(other, otherCreated));
  ASSERT_TRUE(ProcessStartSinceBoot(other, otherStart));
  const std::string boot = otherStart.bootId;
  const std::string otherBoot = std::string(boot.size(), boot[0] == '0' ? '1' : '0');
  const auto earlierForm = [](uint32_t pid, uint64_t created, const std::string& title) {
    return std::to_string(pid) + ' ' + std::to_string(created) + '\n' + title;
  };
  const auto newForm = [&](uint32_t pid, uint64_t created, const std::string& title, const std::string& bootId,
                           uint64_t ticks) {
    return earlierForm(pid, created, title) + '\0' + bootId + ' ' + std::to_string(ticks);
  };
  constexpr uint64_t kSecond = 10000000;  // of a creation time
  constexpr int64_t kHourOn = 3600, kDayBack = -86400;
  const uint64_t ticks = otherStart.ticks;

  enum Bytes { Published, Written };
  const struct {
    const char* what;
    uint32_t owner;
    Bytes bytes;
    std::function<std::string(const std::string& title)> text;  // of a Written entry
    int64_t step;
    bool live;
  } cases[] = {
      {"published", self, Published, {}, 0, true},
      {"published, the clock set on", self, Published, {}, kHourOn, true},
      {"published, the clock set back", self, Published, {}, kDayBack, true},
      {"of another process, the clock set on", other, Written,
       [&](const std::string& t) { return newForm(other, otherCreated, t, boot, ticks); }, kHourOn, true},
      {"earlier form", self, Written, [&](const std::string& t) { return earlierForm(self, selfCreated, t); }, 0,
       true},
      {"earlier form, the id taken by a later process", other, Written,
       [&](const std::string& t) { return earlierForm(other, otherCreated - kSecond, t); }, 0, false},
      {"the id taken by a later process", other, Written,
       [&](const std::string& t) { return newForm(other, otherCreated - kSecond, t, boot, ticks - 100); }, 0, false},
      {"the id taken by a later process, the clock set on", other, Written,
       [&](const std::string& t) { return newForm(other, otherCreated - kSecond, t, boot, ticks - 100); }, kHourOn,
       false},
      {"the creation time alike, the start since boot not", other, Written,
       [&](const std::string& t) { return newForm(other, otherCreated, t, boot, ticks + 1); }, 0, false},
      {"of another boot", other, Written,
       [&](const std::string& t) { return newForm(other, otherCreated, t, otherBoot, ticks); }, 0, false},
      {"fields of a later version after the start since boot", other, Written,
       [&](const std::string& t) { return newForm(other, otherCreated, t, boot, ticks) + '\0' + "more"; }, kHourOn,
       true},
      // Bytes after the title that are no start since boot: the creation time decides.
      {"a start since boot without its ticks", self, Written,
       [&](const std::string& t) { return earlierForm(self, selfCreated, t) + '\0' + boot + ' '; }, 0, true},
      {"a start since boot without its ticks, the id taken by a later process", other, Written,
       [&](const std::string& t) { return earlierForm(other, otherCreated - kSecond, t) + '\0' + boot; }, 0,
       false},
  };
  uint32_t serial = 100;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const WindowHandle window = HandleOf(c.owner, ++serial);
    const std::string title = UniqueName("step");
    if (c.bytes == Published) window_registry::Publish(window, title);
    else ASSERT_TRUE(WriteFileSafely(window_registry::EntryPath(window), c.text(title)));
    {
      const ClockStep step(c.step);
      EXPECT_EQ(window_registry::IsLive(window), c.live);
      EXPECT_EQ(window_registry::FindByTitle(title), c.live ? window : 0);
    }
    EXPECT_EQ(window_registry::IsPublished(window), c.live) << "a live window's entry removed, or a gone one's kept";
    window_registry::Withdraw(window);
  }
  child->Terminate(0);
  EXPECT_EQ(WaitForObject(child.get(), vistrel_tests::kWaitBoundMs), kWaitObject0);
}

}  // namespace
}  // namespace platform
