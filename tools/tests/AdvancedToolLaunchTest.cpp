// Handing the file set over to an advanced tool: the arguments it receives, and real starts of
// the stand-in tool (signalling, ending without a signal, signalling only after minutes, late)
// with the image it reads from the mapping.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/tests/FakeClock.h"
#include "platform/process/Event.h"
#include "platform/process/NamedFileMapping.h"
#include "tests/tools/ReadAll.h"
#include "tools/AdvancedToolLaunch.h"
#include "tools/tests/ToolsTestFiles.h"

namespace app {
namespace {

namespace fs = std::filesystem;

// The program path is not among the arguments. The session number picks the mode: exactly -1 gives
// "-r" and the folder, every other value tried gives "-w" and the number, and the folder is then
// dropped. 9007199254740993 is 2^53 + 1, which a double cannot hold, so a detour through double
// would change its digits. The closing "end" follows even an empty language argument.
TEST(AdvancedToolArguments, StandAloneSessionAndEdgeValues) {
  struct Case {
    const char* what;
    TsgAdvancedToolCall call;
    std::vector<std::string> expected;
  };
  const std::string hostile = R"(/data/O'Brien "x" $(touch pwned); `id` \" a\/)";
  const std::vector<Case> cases = {
      {"stand-alone: the folder with its separator, one argument whatever it holds",
       {"/t/tool", "m", 1234, 2, -1, hostile, "/lang/English.dll"},
       {"m", "1234", "2", "-r", hostile, "/lang/English.dll", "end"}},
      {"session: the number, no folder",
       {"/t/tool", "m", 5, 0, 9007199254740993LL, "/ignored/", "x"},
       {"m", "5", "0", "-w", "9007199254740993", "x", "end"}},
      {"no language module: an empty argument; patient -1 written unsigned",
       {"/t/tool", "m", 1, static_cast<uint32_t>(-1), -1, "/f/", ""},
       {"m", "1", "4294967295", "-r", "/f/", "", "end"}},
      {"a negative session number other than -1 is a session",
       {"/t/tool", "m", 1, 0, -2, "/f/", ""},
       {"m", "1", "0", "-w", "-2", "", "end"}},
  };
  for (const Case& c : cases) EXPECT_EQ(AdvancedToolArguments(c.call), c.expected) << c.what;
}

// A DICOMDIR-like image: preamble, "DICM", then a payload that fills the length.
std::string FakeImage(size_t length) {
  std::string image(128, '\0');
  // Each further letter depends on its position, so misplaced bytes do not compare equal: offset
  // 132 gets 'c', as 132 % 26 is 2. A length below 132 still gives 132 bytes, because preamble and
  // marker are not cut.
  image += "DICM";
  while (image.size() < length) image += static_cast<char>('a' + image.size() % 26);
  return image;
}

class AdvancedToolRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tool's folder has a blank in its name.
    fs::create_directories(folder_.Path("my tools"));
    program_ = folder_.Path("my tools") + "/advanced tool";
    // This overload of copy_file throws when the target exists, so the folder must be emptied
    // before SetUp is called a second time.
    fs::copy_file(VISTREL_ADVANCED_TOOL, program_);
    out_ = folder_.Path("tool");
    ::setenv("VISTREL_ADVANCED_TOOL_OUT", out_.c_str(), 1);
    ::unsetenv("VISTREL_ADVANCED_TOOL_MODE");
    call_.Executive = program_;
    call_.Folder = "/data/set with blanks/";
    call_.LanguageModule = "";
    image_ = FakeImage(5000);
    // Both callbacks look at image_ when they are called, not now, so a test may still change the
    // image after SetUp.
    source_.Length = [this] { return static_cast<uint32_t>(image_.size()); };
    source_.Write = [this](void* buffer) {
      // Copies as many bytes as Length reports, so the buffer must be at least that large.
      std::memcpy(buffer, image_.data(), image_.size());
      return true;
    };
    handOver_.Idle = [this] { ++idles_; };
  }
  void TearDown() override {
    ::unsetenv("VISTREL_ADVANCED_TOOL_OUT");
    ::unsetenv("VISTREL_ADVANCED_TOOL_MODE");
  }
  // Gives an empty map while the tool has not written its report, and a key that is absent then
  // reads as "" through operator[].
  std::map<std::string, std::string> Report() const {
    std::ifstream file(out_ + ".txt");
    std::map<std::string, std::string> values;
    std::string line;
    while (std::getline(file, line)) {
      // Splitting at the first blank only keeps the blanks of the value: "place /data/set with
      // blanks/" gives the key "place" and the whole path.
      const auto blank = line.find(' ');
      values[line.substr(0, blank)] = blank == std::string::npos ? "" : line.substr(blank + 1);
    }
    return values;
  }
  std::string Saved() const { return vistrel_tests::ReadAll(out_ + ".dicomdir"); }

  test::ScratchFolder folder_;
  std::string program_, out_;
  TsgAdvancedToolCall call_;
  std::string image_;
  TsgDicomDirImage source_;
  TsgAdvancedToolHandOver handOver_;
  int idles_ = 0;
};

TEST_F(AdvancedToolRun, ToolReadsTheImageAndSignals) {
  call_.PatientIndex = 3;
  ASSERT_TRUE(handOver_.Run(call_, source_, false));
  EXPECT_EQ(handOver_.Result, TsgAdvancedToolStart::Signalled);
  EXPECT_TRUE(handOver_.MappingFilled);
  auto report = Report();
  EXPECT_EQ(report["check"], "ok");
  // 36 characters is the length of a UUID text, which serves as the mapping's name.
  EXPECT_EQ(report["mapping"].size(), 36u);
  EXPECT_EQ(report["size"], "5000");
  EXPECT_EQ(report["patient"], "3");
  EXPECT_EQ(report["mode"], "-r");
  EXPECT_EQ(report["place"], "/data/set with blanks/");
  EXPECT_EQ(report["language"], "");
  EXPECT_EQ(report["quiet"], "0");
  // The saved copy is compared whole, so a mapping that is cut short or shifted fails even when
  // the reported size is right.
  EXPECT_EQ(Saved(), image_);
}

TEST_F(AdvancedToolRun, AutomaticRunMakesTheQuietEvent) {
  call_.SessionNumber = 77;
  ASSERT_TRUE(handOver_.Run(call_, source_, true));
  auto report = Report();
  EXPECT_EQ(report["quiet"], "1");
  EXPECT_EQ(report["mode"], "-w");
  EXPECT_EQ(report["place"], "77");
}

// A tool that ends before it signals was started all the same: no failure.
TEST_F(AdvancedToolRun, ToolThatEndsWithoutSignallingCountsAsStarted) {
  ::setenv("VISTREL_ADVANCED_TOOL_MODE", "exit", 1);
  EXPECT_TRUE(handOver_.Run(call_, source_, false));
  EXPECT_EQ(handOver_.Result, TsgAdvancedToolStart::EndedBeforeSignal);
  EXPECT_TRUE(handOver_.MappingFilled);
  EXPECT_EQ(Report()["check"], "ok");
}

// There is no overall limit: a tool that takes minutes still finds the mapping and is waited
// for until it signals. The clock is a fake one that each round of messages moves on by a
// minute; the tool signals (here the test for it) after ten rounds.
TEST_F(AdvancedToolRun, SlowToolIsWaitedForWithoutLimit) {
  ::setenv("VISTREL_ADVANCED_TOOL_MODE", "hang", 1);
  platform::testing::FakeClock clock;
  bool mappingThere = false;
  // This replaces the counting callback of SetUp, so it has to count the rounds itself.
  handOver_.Idle = [&] {
    ++idles_;
    clock.Advance(60000);
    const std::string name = Report()["mapping"];
    // The tool may need more than ten rounds to write its report, and without the mapping's name
    // there is nothing to open. That is also why the later check is for at least ten rounds, not
    // exactly ten.
    if (idles_ < 10 || name.empty()) return;
    std::unique_ptr<platform::NamedFileMapping> mapping = platform::NamedFileMapping::Open(name);
    mappingThere = mapping != nullptr;
    // The event's name is derived from the mapping's, so the one name in the report is enough to
    // reach both.
    if (std::unique_ptr<platform::Event> started = platform::Event::Open(name + kAdvancedToolStartEventSuffix))
      started->Set();
  };
  EXPECT_TRUE(handOver_.Run(call_, source_, false));
  EXPECT_EQ(handOver_.Result, TsgAdvancedToolStart::Signalled);
  EXPECT_GE(idles_, 10);
  EXPECT_TRUE(mappingThere) << "the mapping was gone while the tool was still running";
  const pid_t tool = static_cast<pid_t>(std::stol(Report()["pid"]));
  // kill with 0 or a negative number would reach whole process groups, the test's own among them,
  // so the number must be positive before it is used.
  ASSERT_GT(tool, 0);
  ::kill(tool, SIGKILL);  // the test's own tool
}

TEST_F(AdvancedToolRun, LateSignalKeepsTheMessagesRunning) {
  ::setenv("VISTREL_ADVANCED_TOOL_MODE", "late", 1);
  EXPECT_TRUE(handOver_.Run(call_, source_, false));
  EXPECT_GE(idles_, 3);
}

// The filled column tells how far Run got. The first five cases fail before the image is in the
// mapping, the last two only when the program is to be started. Either way the result is
// NotStarted and the tool leaves no report.
TEST_F(AdvancedToolRun, NothingStartsWithoutProgramOrImage) {
  struct Case {
    const char* what;
    std::function<void()> change;
    bool filled;
  };
  const std::vector<Case> cases = {
      {"no program", [this] { call_.Executive = folder_.Path("missing"); }, false},
      {"empty program", [this] { call_.Executive.clear(); }, false},
      {"a folder", [this] { call_.Executive = folder_.Path("my tools"); }, false},
      {"length 0", [this] { image_.clear(); }, false},
      {"writer fails", [this] { source_.Write = [](void*) { return false; }; }, false},
      {"not a program", [this] { call_.Executive = folder_.Write("notes.txt", "text"); }, true},
      {"a quote in the program's name: the command line would name another program",
       [this] {
         call_.Executive = folder_.Path("my tools") + "/advanced \"tool\"";
         // The file with the quotes in its name really exists, so the failure comes from the name
         // and not from a missing program.
         fs::copy_file(program_, call_.Executive);
       },
       true},
  };
  for (const Case& c : cases) {
    fs::remove_all(folder_.Path("my tools"));
    // Restores the program, the call, the image and the callbacks, so the change made by one case
    // does not reach the next.
    SetUp();
    c.change();
    EXPECT_FALSE(handOver_.Run(call_, source_, false)) << c.what;
    EXPECT_EQ(handOver_.MappingFilled, c.filled) << c.what;
    EXPECT_EQ(handOver_.Result, TsgAdvancedToolStart::NotStarted) << c.what;
    EXPECT_FALSE(fs::exists(out_ + ".txt")) << c.what;
  }
}

}  // namespace
}  // namespace app
