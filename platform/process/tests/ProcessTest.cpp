#include <gtest/gtest.h>

#include <signal.h>


#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <fstream>
#include <iterator>
#include <thread>
#include <sstream>
#include <string>

#include "platform/core/LastError.h"
#include "platform/process/CommandLine.h"
#include "platform/process/Event.h"
#include "platform/process/NamedObjects.h"
#include "platform/process/Process.h"
#include "platform/process/ProcessIdentity.h"
#include "platform/process/ProcessSnapshot.h"
#include "platform/process/tests/TestNames.h"
#include "platform/text/CForm.h"
#include "tests/tools/AllDescriptorsTaken.h"
#include "tests/tools/Eventually.h"

namespace platform {
namespace {

using testing::OutProgram;
using testing::UniqueName;

std::string Helper() { return QuoteArgument(OutProgram("process_helper")); }

std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

TEST(CommandLine, SplitsAsWindowsPrograms) {
  const struct {
    const char* line;
    std::vector<std::string> args;
  } cases[] = {
      {"prog a b", {"prog", "a", "b"}},
      {"  prog\t a  ", {"prog", "a"}},
      {"\"C:/Program Files/x.exe\" 1 2", {"C:/Program Files/x.exe", "1", "2"}},
      {"/a/b\\c.exe x", {"/a/b\\c.exe", "x"}},
      {"p \"a b\" c", {"p", "a b", "c"}},
      {"p a\\\\\"b c\"", {"p", "a\\b c"}},
      {"p a\\\"b", {"p", "a\"b"}},
      {"p a\\\\b", {"p", "a\\\\b"}},
      {"p \"a\"\"b\"", {"p", "a\"b"}},
      {"p \"\"", {"p", ""}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.args) << c.line;
}

TEST(CommandLine, QuotedArgumentsSplitBackUnchanged) {
  const std::vector<std::string> args = {"x", "a b", "", "q\"uote", "tail\\", "in\\ner", "both \\\"x\\"};
  std::string line = "prog";
  for (const auto& a : args) line.append(" ").append(QuoteArgument(a));
  std::vector<std::string> expected = {"prog"};
  expected.insert(expected.end(), args.begin(), args.end());
  EXPECT_EQ(SplitCommandLine(line), expected);
}

TEST(CommandLine, JoinRefusesAProgramNameThatWouldSplitDifferently) {
  const struct {
    const char* what;
    std::string program;
    std::vector<std::string> args;
    bool carried;
  } cases[] = {
      {"plain", "/bin/prog", {"a b", "", "q\"uote", "tail\\"}, true},
      {"blanks in the name", "/my tools/prog", {"x"}, true},
      {"backslash at the end of a name without blanks", "/t/prog\\", {}, true},
      {"empty name", "", {"x"}, true},
      {"quote in the name", "/t/my \"prog", {"x"}, false},
      {"quote in a name without blanks", "/t/a\"b", {}, false},
      {"backslash before the closing quote of a quoted name", "/my tools/prog\\", {}, false},
  };
  for (const auto& c : cases) {
    const std::string line = JoinCommandLine(c.program, c.args);
    EXPECT_EQ(!line.empty(), c.carried) << c.what;
    if (!c.carried) continue;
    std::vector<std::string> expected{c.program};
    expected.insert(expected.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(SplitCommandLine(line), expected) << c.what;
  }
}

TEST(Process, RunsAndReportsItsExitCode) {
  auto p = Process::Start(Helper() + " exit 42", {});
  ASSERT_TRUE(p);
  EXPECT_NE(p->Id(), 0u);
  EXPECT_EQ(WaitForObject(p.get(), vistrel_tests::kWaitBoundMs), kWaitObject0);
  EXPECT_EQ(p->ExitCode(), 42u);
  EXPECT_EQ(WaitForObject(p.get(), 0), kWaitObject0);  // stays signalled
}

TEST(Process, SuspendedDoesNotRunUntilResumed) {
  const std::string name = UniqueName("suspended");
  auto e = Event::Create(true, false, name);
  ASSERT_TRUE(e);
  auto p = Process::Start(Helper() + " set-event " + name, {.suspended = true, .hidden = true});
  ASSERT_TRUE(p);
  EXPECT_EQ(WaitForObject(e.get(), 200), kWaitTimeout);
  EXPECT_EQ(p->ExitCode(), kStillActive);
  ASSERT_TRUE(p->Resume());
  EXPECT_EQ(WaitForObjects({e.get()}, vistrel_tests::kWaitBoundMs), kWaitObject0);
  EXPECT_EQ(WaitForObject(p.get(), vistrel_tests::kWaitBoundMs), kWaitObject0);
  EXPECT_EQ(p->ExitCode(), 0u);
  EXPECT_FALSE(p->Resume());
}

TEST(Process, TerminateGivesTheExitCodeAndFailsOnceEnded) {
  auto p = Process::Start(Helper() + " sleep", {});
  ASSERT_TRUE(p);
  EXPECT_EQ(WaitForObject(p.get(), 50), kWaitTimeout);
  ASSERT_TRUE(p->Terminate(7));
  EXPECT_EQ(WaitForObject(p.get(), vistrel_tests::kWaitBoundMs), kWaitObject0);
  EXPECT_EQ(p->ExitCode(), 7u);
  EXPECT_FALSE(p->Terminate(1));
}

// A suspended child gets its arguments as a child started at once does; one whose handle goes
// without Resume never runs the program and ends with exit code 0.
TEST(Process, SuspendedChildRunsWithItsArgumentsOrEndsUnrunWhenNeverResumed) {
  const std::string out = (std::filesystem::temp_directory_path() / UniqueName("suspended-args.txt")).string();
  auto p = Process::Start(Helper() + " args-to " + QuoteArgument(out) + " \"one two\" three", {.suspended = true});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->Resume());
  EXPECT_EQ(WaitForObject(p.get(), vistrel_tests::kWaitBoundMs), kWaitObject0);
  EXPECT_EQ(p->ExitCode(), 0u);
  EXPECT_EQ(ReadLines(out), (std::vector<std::string>{"one two", "three"}));
  std::filesystem::remove(out);

  const std::string name = UniqueName("never-resumed");
  auto e = Event::Create(true, false, name);
  ASSERT_TRUE(e);
  auto never = Process::Start(Helper() + " set-event " + name, {.suspended = true});
  ASSERT_TRUE(never);
  auto watch = Process::Open(never->Id());
  ASSERT_TRUE(watch);
  never.reset();
  EXPECT_EQ(WaitForObject(watch.get(), vistrel_tests::kWaitBoundMs), kWaitObject0);
  EXPECT_EQ(WaitForObject(e.get(), 0), kWaitTimeout);
}

TEST(Process, SuspendedChildCanBeTerminated) {
  auto p = Process::Start(Helper() + " exit 3", {.suspended = true});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->Terminate(0));
  EXPECT_EQ(WaitForObject(p.get(), vistrel_tests::kWaitBoundMs), kWaitObject0);
  EXPECT_EQ(p->ExitCode(), 0u);
}

TEST(Process, MissingProgramFailsAtOnce) {
  EXPECT_FALSE(Process::Start("/nonexistent/folder/prog.exe a b", {}));
  EXPECT_EQ(GetLastError(), err::FileNotFound);
  EXPECT_FALSE(Process::Start("no-such-program-anywhere-xyz", {}));
  EXPECT_EQ(GetLastError(), err::FileNotFound);
  EXPECT_FALSE(Process::Start("   ", {}));
}

TEST(Process, ProgramInAFolderWithBlanksStartsWhenQuoted) {
  const auto dir = std::filesystem::temp_directory_path() / (UniqueName("dir") + " with blanks");
  std::filesystem::create_directories(dir);
  const auto copy = dir / "helper prog";
  std::filesystem::copy_file(OutProgram("process_helper"), copy);
  const std::string out = (dir / "args.txt").string();
  auto p = Process::Start(QuoteArgument(copy.string()) + " args-to " + QuoteArgument(out) + " \"one two\" three", {});
  ASSERT_TRUE(p);
  EXPECT_EQ(WaitForObject(p.get(), vistrel_tests::kWaitBoundMs), kWaitObject0);
  EXPECT_EQ(p->ExitCode(), 0u);
  EXPECT_EQ(ReadLines(out), (std::vector<std::string>{"one two", "three"}));
  // Unquoted, the name stops at the first blank and is not found.
  EXPECT_FALSE(Process::Start(copy.string() + " exit 0", {}));
  std::filesystem::remove_all(dir);
}

// The named objects' folder reaches a child with its start, so that the child shares this
// process's objects, never through a change of this process's environment (which another
// thread may be reading meanwhile).
TEST(Process, AChildIsGivenTheNamedObjectsFolderWithItsStart) {
  const char* before = std::getenv(named::kFolderVariable);
  const std::string had = before != nullptr ? before : "(unset)";
  auto p = Process::Start(Helper() + " env-is " + named::kFolderVariable + " " + QuoteArgument(named::Folder()), {});
  ASSERT_TRUE(p);
  ASSERT_EQ(WaitForObject(p.get(), vistrel_tests::kWaitBoundMs), kWaitObject0);
  EXPECT_EQ(p->ExitCode(), 0u);
  const char* after = std::getenv(named::kFolderVariable);
  EXPECT_EQ(after != nullptr ? after : "(unset)", had);
}

TEST(Process, ChildSeesEnvironmentAndItsParent) {
  const std::string var = "VISTREL_TEST_" + std::to_string(::getpid());
  ASSERT_TRUE(SetEnvironmentVariable(var, "value 1"));
  std::string got;
  ASSERT_TRUE(GetEnvironmentVariable(var, got));
  EXPECT_EQ(got, "value 1");
  auto p = Process::Start(Helper() + " env-is " + var + " \"value 1\"", {});
  ASSERT_TRUE(p);
  ASSERT_EQ(WaitForObject(p.get(), vistrel_tests::kWaitBoundMs), kWaitObject0);
  EXPECT_EQ(p->ExitCode(), 0u);
  ASSERT_TRUE(DeleteEnvironmentVariable(var));
  EXPECT_FALSE(GetEnvironmentVariable(var, got));
  EXPECT_EQ(GetLastError(), err::EnvvarNotFound);

  const std::string out = (std::filesystem::temp_directory_path() / UniqueName("parent")).string();
  auto q = Process::Start(Helper() + " parent-to " + QuoteArgument(out), {});
  ASSERT_TRUE(q);
  ASSERT_EQ(WaitForObject(q.get(), vistrel_tests::kWaitBoundMs), kWaitObject0);
  const auto lines = ReadLines(out);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::to_string(CurrentProcessId()));
  EXPECT_EQ(lines[1], ProcessExecutableName(CurrentProcessId()));
  EXPECT_EQ(lines[1], "test_platform_process");
  std::filesystem::remove(out);
}

// Whether the process entry of a child goes (it ended and was collected); a zombie keeps its
// entry until it is collected.
bool CollectedSoon(uint32_t pid) {
  const std::string stat = "/proc/" + std::to_string(pid) + "/stat";
  // A process that goes while its entry is looked at answers "No such process" (ESRCH) rather
  // than "not found": either means it is gone.
  return vistrel_tests::Eventually([&] {
    std::error_code error;
    return !std::filesystem::exists(stat, error);
  });
}

// A child whose handle is closed while it runs is collected when it ends, without anyone
// waiting on it; so are a suspended child whose handle goes without Resume and a child its
// handle ended.
TEST(Process, ChildLetGoIsCollectedWhenItEnds) {
  const std::string name = UniqueName("let-go");
  auto go = Event::Create(true, false, name);
  ASSERT_TRUE(go);
  auto running = Process::Start(Helper() + " wait-event " + name + " 20000", {});
  ASSERT_TRUE(running);
  const uint32_t runningPid = running->Id();
  auto watch = Process::Open(runningPid);  // not a child handle: it never collects
  ASSERT_TRUE(watch);
  running.reset();
  EXPECT_EQ(WaitForObject(watch.get(), 200), kWaitTimeout);  // let go, not ended
  ASSERT_TRUE(go->Set());
  EXPECT_EQ(WaitForObject(watch.get(), vistrel_tests::kWaitBoundMs), kWaitObject0);
  EXPECT_TRUE(CollectedSoon(runningPid));

  auto never = Process::Start(Helper() + " exit 0", {.suspended = true});
  ASSERT_TRUE(never);
  const uint32_t neverPid = never->Id();
  never.reset();
  EXPECT_TRUE(CollectedSoon(neverPid));

  auto killed = Process::Start(Helper() + " sleep", {});
  ASSERT_TRUE(killed);
  const uint32_t killedPid = killed->Id();
  ASSERT_TRUE(killed->Terminate(0));
  killed.reset();
  EXPECT_TRUE(CollectedSoon(killedPid));
}

// The threads that collect children let go take only their own: a child ending beside them
// still gives its exit code to its handle.
TEST(Process, ExitCodesStayWithTheirHandlesWhileOthersAreCollected) {
  const std::string name = UniqueName("end-together");
  auto go = Event::Create(true, false, name);
  ASSERT_TRUE(go);
  const std::string waiting = Helper() + " wait-event " + name + " 20000";
  auto kept = Process::Start(waiting, {});
  ASSERT_TRUE(kept);
  std::vector<uint32_t> letGo;
  for (int i = 0; i < 4; ++i) {
    auto child = Process::Start(waiting, {});
    ASSERT_TRUE(child);
    letGo.push_back(child->Id());
  }
  ASSERT_TRUE(go->Set());
  ASSERT_EQ(WaitForObject(kept.get(), vistrel_tests::kWaitBoundMs), kWaitObject0);
  EXPECT_EQ(kept->ExitCode(), 0u);
  for (uint32_t pid : letGo) EXPECT_TRUE(CollectedSoon(pid)) << pid;
}

TEST(Process, HardExitSkipsEverythingAndGivesTheCode) {
  auto p = Process::Start(Helper() + " hard-exit 9", {});
  ASSERT_TRUE(p);
  ASSERT_EQ(WaitForObject(p.get(), vistrel_tests::kWaitBoundMs), kWaitObject0);
  EXPECT_EQ(p->ExitCode(), 9u);
}

TEST(Process, OpenWaitsForAProcessThatIsNotOurChild) {
  auto self = Process::Open(CurrentProcessId());
  ASSERT_TRUE(self);
  EXPECT_EQ(self->ExitCode(), kStillActive);
  EXPECT_EQ(WaitForObject(self.get(), 0), kWaitTimeout);
  EXPECT_FALSE(Process::Open(0));
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

TEST(ProcessSnapshot, ListsOurselvesAndOurChildWithTheirParents) {
  auto child = Process::Start(QuoteArgument(testing::OutProgram("process_helper")) + " sleep", {});
  ASSERT_TRUE(child);
  const auto entries = ProcessSnapshot();
  const ProcessEntry* self = nullptr;
  const ProcessEntry* kid = nullptr;
  for (const auto& e : entries) {
    if (e.pid == CurrentProcessId()) self = &e;
    if (e.pid == child->Id()) kid = &e;
  }
  ASSERT_TRUE(self && kid);
  EXPECT_EQ(self->parentPid, ParentProcessId());
  EXPECT_EQ(self->exeName, "test_platform_process");
  EXPECT_EQ(kid->parentPid, CurrentProcessId());
  child->Terminate(0);
  EXPECT_EQ(WaitForObject(child.get(), vistrel_tests::kWaitBoundMs), kWaitObject0);
}

TEST(ProcessSnapshot, CreationTimeIsAFileTimeOfThisRun) {
  uint64_t self = 0, child = 0;
  ASSERT_TRUE(ProcessCreationTime(CurrentProcessId(), self));
  const uint64_t now = (static_cast<uint64_t>(std::time(nullptr)) + 11644473600ull) * 10000000ull;
  EXPECT_LE(self, now + 20000000ull);  // the boot time is given in whole seconds
  EXPECT_GT(self, now - 864000000000ull);
  auto p = Process::Start(QuoteArgument(testing::OutProgram("process_helper")) + " sleep", {});
  ASSERT_TRUE(p);
  ASSERT_TRUE(ProcessCreationTime(p->Id(), child));
  EXPECT_GE(child, self);
  p->Terminate(0);
  WaitForObject(p.get(), vistrel_tests::kWaitBoundMs);
  EXPECT_FALSE(ProcessCreationTime(0, child));
}

// A process's start since boot is the boot's id and its start in clock ticks (field 22 of its
// stat), which no step of the wall clock moves; its creation time, made from the kernel's boot
// time, moves with every step.
TEST(ProcessSnapshot, TheStartSinceBootStaysWhenTheClockIsSet) {
  const auto startTicks = [](uint32_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    for (int i = 3; i <= 22; ++i) fields >> field;
    return std::stoull(field);
  };
  std::ifstream bootId("/proc/sys/kernel/random/boot_id");
  std::string boot;
  std::getline(bootId, boot);
  auto p = Process::Start(QuoteArgument(testing::OutProgram("process_helper")) + " sleep", {});
  ASSERT_TRUE(p);
  for (const uint32_t pid : {CurrentProcessId(), p->Id()}) {
    uint64_t created = 0;
    ASSERT_TRUE(ProcessCreationTime(pid, created));
    for (const int64_t step : {int64_t{0}, int64_t{3600}, int64_t{-86400}}) {
      SCOPED_TRACE(step);
      StartSinceBoot start;
      uint64_t createdNow = 0;
      BootTimeShift() = step;
      const bool looked = ProcessStartSinceBoot(pid, start) && ProcessCreationTime(pid, createdNow);
      BootTimeShift() = 0;
      ASSERT_TRUE(looked);
      EXPECT_EQ(start.bootId, boot);
      EXPECT_EQ(start.ticks, startTicks(pid));
      EXPECT_EQ(createdNow, created + static_cast<uint64_t>(step * 10000000));
    }
  }
  p->Terminate(0);
  ASSERT_EQ(WaitForObject(p.get(), vistrel_tests::kWaitBoundMs), kWaitObject0);
  for (const uint32_t ended : {p->Id(), 0u}) {
    StartSinceBoot start;
    SetLastError(0);
    EXPECT_FALSE(ProcessStartSinceBoot(ended, start)) << ended;
    EXPECT_EQ(GetLastError(), err::InvalidParameter) << ended;
  }
}

// A start since boot read back from a record, whose bytes may be anyone's: its own form exactly,
// within its limits, or nothing (the record's earlier fields then decide).
TEST(ProcessSnapshot, AStartSinceBootIsReadBackInItsOwnFormOnly) {
  const std::string id64(64, 'a');
  const struct {
    std::string text;
    bool read;
    std::string bootId;
    uint64_t ticks;
  } cases[] = {
      {"6e1f0c2a-4b4d-4bb0-9b7a-3f1d2c0e9a11 12345", true, "6e1f0c2a-4b4d-4bb0-9b7a-3f1d2c0e9a11", 12345},
      {id64 + " 0", true, id64, 0},
      {"ab 18446744073709551615", true, "ab", UINT64_MAX},
      {"a" + id64 + " 1", false, "", 0},           // a boot id longer than any
      {"ab 18446744073709551616", false, "", 0},   // ticks past 64 bits
      {"ab 000000000000000000001", false, "", 0},  // more digits than any
      {" 1", false, "", 0},
      {"ab ", false, "", 0},
      {"ab", false, "", 0},
      {"ab 1 ", false, "", 0},
      {"ab 1\n", false, "", 0},
      {"ab  1", false, "", 0},
      {"ag 1", false, "", 0},
      {"ab -1", false, "", 0},
      {"ab 1x", false, "", 0},
      {"", false, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    StartSinceBoot start{"kept", 7};
    EXPECT_EQ(ParseStartSinceBoot(c.text, start), c.read);
    EXPECT_EQ(start.bootId, c.read ? c.bootId : std::string("kept"));
    EXPECT_EQ(start.ticks, c.read ? c.ticks : 7u);
    if (c.read) {
      EXPECT_EQ(StartSinceBootText(start), c.text);
    }
  }
}

// Whether a process recorded earlier may still run: by its start since boot when the record has
// one, so that no step of the clock takes a live process for ended; by its creation time in a
// record of an earlier form. A look that cannot be taken (no descriptor left) answers yes.
TEST(ProcessSnapshot, ARecordedProcessIsToldByItsStartSinceBoot) {
  const uint32_t self = CurrentProcessId();
  uint64_t created = 0;
  StartSinceBoot start;
  ASSERT_TRUE(ProcessCreationTime(self, created));
  ASSERT_TRUE(ProcessStartSinceBoot(self, start));
  auto p = Process::Start(QuoteArgument(testing::OutProgram("process_helper")) + " sleep", {});
  ASSERT_TRUE(p);
  const uint32_t ended = p->Id();
  uint64_t endedCreated = 0;
  StartSinceBoot endedStart;
  ASSERT_TRUE(ProcessCreationTime(ended, endedCreated));
  ASSERT_TRUE(ProcessStartSinceBoot(ended, endedStart));
  p->Terminate(0);
  ASSERT_EQ(WaitForObject(p.get(), vistrel_tests::kWaitBoundMs), kWaitObject0);
  const std::string otherBootId(start.bootId.size(), start.bootId[0] == '0' ? '1' : '0');
  const StartSinceBoot earlierForm, otherBoot{otherBootId, start.ticks}, later{start.bootId, start.ticks + 1};
  const struct {
    const char* what;
    uint32_t pid;
    uint64_t created;
    StartSinceBoot start;
    int64_t step;
    bool mayRun;
  } cases[] = {
      {"running", self, created, start, 0, true},
      {"running, the clock set on", self, created, start, 3600, true},
      {"running, the clock set back", self, created, start, -86400, true},
      {"running, the creation time of another clock", self, created + 1, start, 0, true},
      {"another process with the id", self, created, later, 0, false},
      {"of another boot", self, created, otherBoot, 0, false},
      {"ended", ended, endedCreated, endedStart, 0, false},
      {"earlier form, running", self, created, earlierForm, 0, true},
      {"earlier form, another process with the id", self, created + 1, earlierForm, 0, false},
      {"earlier form, ended", ended, endedCreated, earlierForm, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BootTimeShift() = c.step;
    const bool mayRun = MayStillRun(c.pid, c.created, c.start);
    BootTimeShift() = 0;
    EXPECT_EQ(mayRun, c.mayRun);
  }
  bool any = false;
  {
    vistrel_tests::AllDescriptorsTaken none;
    any = MayStillRun(ended, endedCreated, endedStart) && MayStillRun(self, created, later) &&
          MayStillRun(ended, endedCreated, earlierForm);
  }
  EXPECT_TRUE(any) << "a look that could not be taken took a process for ended";
}

// A record keeps a process as its identity: read back as written, and told alive only while that
// process runs; once it has ended, its id given to another process (here this one) does not make
// the record alive again.
TEST(ProcessIdentity, ARecordedProcessIsNotTakenForAnotherWithItsId) {
  ProcessIdentity self;
  ASSERT_TRUE(ProcessIdentity::Current(self));
  EXPECT_EQ(self.Pid, CurrentProcessId());
  EXPECT_FALSE(self.Start.bootId.empty());
  // Start times are kept in clock ticks (10 ms); an optimised test reaches this line within the
  // tick it started in, and a child started then would share this process's start. A pid comes
  // back only after its process has ended, so the record below needs a later start.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  auto p = Process::Start(QuoteArgument(testing::OutProgram("process_helper")) + " sleep", {});
  ASSERT_TRUE(p);
  ProcessIdentity child;
  ASSERT_TRUE(ProcessIdentity::Of(p->Id(), child));
  EXPECT_TRUE(child.MayStillRun());
  p->Terminate(0);
  ASSERT_EQ(WaitForObject(p.get(), vistrel_tests::kWaitBoundMs), kWaitObject0);
  EXPECT_FALSE(ProcessIdentity::Of(child.Pid, child)) << "an ended process has no identity now";
  EXPECT_EQ(GetLastError(), err::InvalidParameter);

  ProcessIdentity recycled = child;
  recycled.Pid = self.Pid;  // the ended process's record, its id now held by a live process
  ProcessIdentity earlierForm = recycled;
  earlierForm.Start = {};
  const struct {
    const char* what;
    const ProcessIdentity& identity;
    bool mayRun;
  } cases[] = {
      {"this process", self, true},
      {"ended", child, false},
      {"ended, its id held by another", recycled, false},
      {"ended, its id held by another, recorded without a start since boot", earlierForm, false},
      {"no process", ProcessIdentity{}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.identity.MayStillRun(), c.mayRun);
    ProcessIdentity read;
    ASSERT_TRUE(ProcessIdentity::FromLines(c.identity.Lines(), read));
    EXPECT_EQ(read.Pid, c.identity.Pid);
    EXPECT_EQ(read.Created, c.identity.Created);
    EXPECT_EQ(read.Start.bootId, c.identity.Start.bootId);
    EXPECT_EQ(read.Start.ticks, c.identity.Start.ticks);
  }
}

// The lines of an identity are read from bytes that may be hostile: the id and creation time must
// be whole numbers of their size; a third line that is no start since boot is passed by, as is
// whatever follows.
TEST(ProcessIdentity, ItsLinesAreReadBackInTheirOwnFormOnly) {
  const struct {
    const char* text;
    bool read;
    uint32_t pid;
    const char* bootId;
  } cases[] = {
      {"12\n34", true, 12, ""},
      {"12\n34\nab-01 5", true, 12, "ab-01"},
      {"12\n34\nab-01 5\nlater fields", true, 12, "ab-01"},
      {"12\n34\nnot a start", true, 12, ""},
      {"4294967295\n1", true, 4294967295u, ""},
      {"12", false, 0, ""},
      {"12\n", false, 0, ""},
      {"x\n34", false, 0, ""},
      {"12\n3x", false, 0, ""},
      {"-1\n34", false, 0, ""},
      {"4294967296\n1", false, 0, ""},
      {"12\n12345678901234567890", false, 0, ""},
      {"", false, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ProcessIdentity identity{7, 8, {"kept", 9}};
    EXPECT_EQ(ProcessIdentity::FromLines(c.text, identity), c.read);
    EXPECT_EQ(identity.Pid, c.read ? c.pid : 7u);
    EXPECT_EQ(identity.Start.bootId, c.read ? c.bootId : "kept");
  }
}

// The namespace line of an identity is read in its own form only, after the start since boot or
// in its place; anything else there is passed by. It goes out with the lines and comes back.
TEST(ProcessIdentity, ItsNamespaceLineIsReadInItsOwnFormOnly) {
  const struct {
    const char* text;
    uint64_t pidNamespace;
    const char* bootId;
  } cases[] = {
      {"12\n34\nab-01 5\npidns 4026531836", 4026531836u, "ab-01"},
      {"12\n34\npidns 4026531836", 4026531836u, ""},
      {"12\n34\nab-01 5\npidns 4026531836\nlater fields", 4026531836u, "ab-01"},
      {"12\n34\nab-01 5", 0, "ab-01"},
      {"12\n34\nab-01 5\npidns 0", 0, "ab-01"},
      {"12\n34\nab-01 5\npidns x1", 0, "ab-01"},
      {"12\n34\nab-01 5\npidns 18446744073709551616", 0, "ab-01"},
      {"12\n34\nab-01 5\npidns  7", 0, "ab-01"},
      {"12\n34\nab-01 5\nPIDNS 7", 0, "ab-01"},
      {"12\n34\nnot a start\npidns 7", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ProcessIdentity identity;
    ASSERT_TRUE(ProcessIdentity::FromLines(c.text, identity));
    EXPECT_EQ(identity.PidNamespace, c.pidNamespace);
    EXPECT_EQ(identity.Start.bootId, c.bootId);
  }
  ProcessIdentity self;
  ASSERT_TRUE(ProcessIdentity::Current(self));
  EXPECT_NE(self.PidNamespace, 0u);
  EXPECT_EQ(self.PidNamespace, PidNamespaceOf("self"));
  ProcessIdentity read;
  ASSERT_TRUE(ProcessIdentity::FromLines(self.Lines(), read));
  EXPECT_EQ(read.PidNamespace, self.PidNamespace);
  EXPECT_TRUE(read.MayStillRun());
}

// A run in a PID namespace of its own (a session in a sandbox or a container, with its own /proc)
// records itself with the id it has there (1 here), which names another process in this
// namespace. From here its record cannot be proven ended, so it may still run; the same record
// without its namespace line (an earlier form) is judged by that other process.
TEST(ProcessIdentity, ARunInAnotherPidNamespaceMayStillRun) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a PID namespace";
  int report[2], hold[2];
  ASSERT_EQ(::pipe(report), 0);
  ASSERT_EQ(::pipe(hold), 0);
  const pid_t outer = ::fork();
  if (outer == 0) {
    ::close(report[0]);
    ::close(hold[1]);
    if (::unshare(CLONE_NEWPID | CLONE_NEWNS) != 0) ::_exit(10);
    const pid_t inner = ::fork();
    if (inner == 0) {
      if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          ::mount("proc", "/proc", "proc", 0, nullptr) != 0)
        ::_exit(11);
      ProcessIdentity self;
      if (!ProcessIdentity::Current(self)) ::_exit(12);
      const std::string lines = self.Lines();
      if (::write(report[1], lines.data(), lines.size()) != static_cast<ssize_t>(lines.size())) ::_exit(13);
      ::close(report[1]);
      char end = 0;
      while (::read(hold[0], &end, 1) < 0 && errno == EINTR) {
      }
      ::_exit(0);  // the test let go
    }
    ::close(report[1]);
    int status = 0;
    if (inner < 0 || ::waitpid(inner, &status, 0) != inner) ::_exit(14);
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 15);
  }
  ASSERT_GT(outer, 0);
  ::close(report[1]);
  ::close(hold[0]);
  std::string text;
  char chunk[256];
  for (ssize_t got; (got = ::read(report[0], chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<size_t>(got));
  ::close(report[0]);
  ProcessIdentity recorded;
  const bool read = ProcessIdentity::FromLines(text, recorded);
  ProcessIdentity earlierForm = recorded;
  earlierForm.PidNamespace = 0;
  const bool mayRun = recorded.MayStillRun(), mayRunAsEarlierForm = earlierForm.MayStillRun();
  ::close(hold[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(outer, &status, 0), outer);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << status << " (10: no namespace; 11: no /proc of its own; 12: no identity; 13: not reported)";
  ASSERT_TRUE(read) << text;
  EXPECT_EQ(recorded.Pid, 1u);
  EXPECT_NE(recorded.PidNamespace, 0u);
  EXPECT_NE(recorded.PidNamespace, PidNamespaceOf("self"));
  EXPECT_TRUE(mayRun) << "a live run of another PID namespace was taken for ended";
  EXPECT_FALSE(mayRunAsEarlierForm) << "the id 1 here is another process";
}

// Processes are counted by the file name alone, in letter case as asked.
TEST(ProcessSnapshot, ProcessesAreCountedByTheirExecutablesFileName) {
  const std::string name = "Count" + std::to_string(CurrentProcessId()) + ".exe";
  const std::filesystem::path program = std::filesystem::temp_directory_path() / name;
  std::filesystem::copy_file("/bin/sleep", program, std::filesystem::copy_options::overwrite_existing);
  const auto count = [](const std::string& path, NameCase nameCase) {
    const auto counts = CountRunningProcesses({path}, nameCase);
    return counts ? counts->at(0) : -1;
  };
  EXPECT_EQ(count(name, NameCase::Exact), 0);
  std::vector<std::unique_ptr<Process>> running;
  for (int32_t expected : {1, 2}) {
    running.push_back(Process::Start(QuoteArgument(program.string()) + " 30", {}));
    ASSERT_TRUE(running.back());
    vistrel_tests::Eventually([&] { return count(name, NameCase::Exact) >= expected; });
    EXPECT_EQ(count(name, NameCase::Exact), expected);
  }
  const std::string upper = platform::AsciiUppercase(name);
  const struct {
    std::string path;
    NameCase nameCase;
    int32_t count;
  } cases[] = {
      {"/some/folder/" + name, NameCase::Exact, 2},  // the folder is not compared
      {upper, NameCase::Exact, 0},
      {upper, NameCase::Ignore, 2},
      {"/SOME/" + upper, NameCase::Ignore, 2},
      {name.substr(0, name.size() - 1), NameCase::Ignore, 0},  // the whole name
      {name + "x", NameCase::Exact, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(count(c.path, c.nameCase), c.count) << c.path;
  // Several names from one look, in the order asked.
  const auto several = CountRunningProcesses({upper, name, "test_platform_process"}, NameCase::Exact);
  ASSERT_TRUE(several);
  ASSERT_EQ(several->size(), 3u);
  EXPECT_EQ(several->at(0), 0);
  EXPECT_EQ(several->at(1), 2);
  EXPECT_GE(several->at(2), 1);  // this test, and whatever tests run beside it
  // One killed behind its handle's back stays unreaped (a zombie) and is no longer counted.
  const uint32_t killed = running.front()->Id();
  ASSERT_EQ(::kill(static_cast<pid_t>(killed), SIGKILL), 0);
  vistrel_tests::Eventually([&] { return count(name, NameCase::Exact) == 1; });
  EXPECT_EQ(count(name, NameCase::Exact), 1);
  EXPECT_TRUE(std::filesystem::exists("/proc/" + std::to_string(killed) + "/stat")) << "reaped already";
  for (auto& process : running) {
    process->Terminate(0);
    WaitForObject(process.get(), vistrel_tests::kWaitBoundMs);
  }
  std::filesystem::remove(program);
}

TEST(ProcessSnapshot, AChildThatEndedIsGoneBeforeItIsReaped) {
  auto p = Process::Start(QuoteArgument(testing::OutProgram("process_helper")) + " sleep", {});
  ASSERT_TRUE(p);
  const uint32_t pid = p->Id();
  // Killed behind the handle's back: the child stays unreaped (a zombie) until the handle asks.
  ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGKILL), 0);
  EXPECT_TRUE(vistrel_tests::Eventually([&] {
    for (const auto& e : ProcessSnapshot())
      if (e.pid == pid) return false;
    return true;
  })) << "still listed";
  uint64_t created = 0;
  EXPECT_FALSE(ProcessCreationTime(pid, created));
  EXPECT_EQ(WaitForObject(p.get(), vistrel_tests::kWaitBoundMs), kWaitObject0);
}

}  // namespace
}  // namespace platform
