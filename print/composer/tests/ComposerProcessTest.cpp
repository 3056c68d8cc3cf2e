/*
 * Checks the composer process object, the launcher, the log writer and the settings reader against
 * real child processes and files. A probe program plays the composer and reports through marker
 * files in the test's own folder: "started" once it has the events open, "activated" after an
 * activation. The background start works once per program run, so only the last test calls it, and
 * that test needs a process in which no run-wide composer was made.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/process/Event.h"
#include "platform/process/Process.h"
#include "platform/process/ProcessSnapshot.h"
#include "print/composer/ComposerRun.h"
#include "print/composer/tests/PrintErrorBox.h"
#include "print/composer/PrintLog.h"
#include "viewer/contextmenu/MenuSettingsIni.h"
#include "print/composer/TanComposerProcess.h"
#include "print/composer/tests/ProgramIniForTest.h"
#include "tests/tools/Eventually.h"

namespace fs = std::filesystem;
using orn_tool::TanComposerProcess;
using namespace vistrel::print;

namespace {

const std::string kProbe = PRINT_OUT_DIR "/print_composer_probe";

using vistrel_tests::Eventually;

class ComposerProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("print_composer_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // A folder left by a broken-off run could hold an old "started" marker, and a test would go on
    // before its probe is ready.
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  // Start appends a blank and the run id, so with the answer "yes" and the id "run-yes" the probe
  // gets root, yes and run-yes as its three arguments.
  std::string Command(const std::string& answer) const {
    return "\"" + kProbe + "\" \"" + root_.string() + "\" " + answer;
  }
  fs::path root_;
};

}  // namespace

TEST(ComposerRunId, UuidTextAndRenewal) {
  const std::string id = MakeRunId();
  ASSERT_EQ(id.size(), 36u);
  // Groups of 8-4-4-4-12 digits put the dashes at 8, 8+1+4 = 13, 18 and 23; 32 digits and 4 dashes
  // make the 36 characters.
  for (size_t at : {8u, 13u, 18u, 23u}) EXPECT_EQ(id[at], '-');
  const std::string first = GetRunId(false);
  EXPECT_EQ(GetRunId(false), first);
  EXPECT_NE(GetRunId(true), first);
}

TEST_F(ComposerProcessTest, EventsAreNamedByWordAndId) {
  TanComposerProcess process("abc");
  ASSERT_TRUE(process.HasEvents());
  for (const char* word : {"CAN_CLOSE_", "CAN_CLOSE_YES_", "CAN_CLOSE_NO_", "CLOSE_", "ACTIVATE_"})
    EXPECT_NE(platform::Event::Open(std::string("COMPOSERMSG_") + word + "abc"), nullptr) << word;
  EXPECT_FALSE(process.IsRunning());
  EXPECT_TRUE(process.QueryCanClose());  // not running: nothing is asked
  EXPECT_TRUE(process.CanClose());
}

TEST_F(ComposerProcessTest, AnswersBothWaysClosesAndActivates) {
  for (const char* answer : {"yes", "no"}) {
    SCOPED_TRACE(answer);
    TanComposerProcess process(("run-" + std::string(answer)).c_str());
    std::string error;
    ASSERT_TRUE(process.Start(Command(answer), error)) << error;
    EXPECT_TRUE(process.IsRunning());
    ASSERT_TRUE(Eventually([&] { return fs::exists(root_ / "started"); }));
    EXPECT_EQ(process.CanClose(), std::string(answer) == "yes");
    // Asking again shows that the events can be reused: each question resets both answers first,
    // and the probe replies anew.
    EXPECT_EQ(process.QueryCanClose(), std::string(answer) == "yes");
    process.Activate();
    EXPECT_TRUE(Eventually([&] { return fs::exists(root_ / "activated"); }));
    EXPECT_TRUE(process.Start(Command(answer), error));  // running: nothing new starts
    process.Close();
    // IsRunning turns false only when the watcher thread has seen the probe exit, so it lags
    // behind Close and is polled.
    EXPECT_TRUE(Eventually([&] { return !process.IsRunning(); }));
    // Without this the "no" round would find the markers of the "yes" round and not wait for its
    // own probe.
    fs::remove(root_ / "started");
    fs::remove(root_ / "activated");
  }
}

TEST_F(ComposerProcessTest, CanCloseWaitIsBoundedAndEndsWithTheComposer) {
  TanComposerProcess process("silent-run");
  std::string error;
  ASSERT_TRUE(process.Start(Command("silent"), error)) << error;
  ASSERT_TRUE(Eventually([&] { return fs::exists(root_ / "started"); }));
  EXPECT_FALSE(process.QueryCanClose(300));  // no answer: not taken as agreement

  // The composer dies while the question waits: the wait ends at once with agreement.
  std::thread killer([&] {
    // The pause lets the question below begin first. An earlier kill would give true as well,
    // since an ended composer counts as agreeing.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    auto p = platform::Process::Open(process.ProcessId());
    if (p) p->Terminate(9);
  });
  EXPECT_TRUE(process.QueryCanClose(vistrel_tests::kWaitBoundMs));  // no answer in time would be false
  killer.join();
  // No polling here: the question itself joins the watcher and clears the running state when it
  // sees the process end.
  EXPECT_FALSE(process.IsRunning());
}

TEST_F(ComposerProcessTest, AFailedStartSaysWhatCouldNotStart) {
  TanComposerProcess process("failing");
  std::string error;
  EXPECT_FALSE(process.Start("\"" + (root_ / "missing.exe").string() + "\" x", error));
  // rfind from position 0 tests for a prefix. The command appears as given, without the run id
  // "failing" that Start appends to the real command line; the system's message after the line
  // break is not compared.
  EXPECT_EQ(error.rfind("Unable to start \"" + (root_ / "missing.exe").string() + "\" x\n", 0), 0u) << error;
  EXPECT_FALSE(process.IsRunning());
}

TEST_F(ComposerProcessTest, LaunchProcessNeedsExeAndStartsOneInstance) {
  std::vector<std::string> boxes;
  SetPrintErrorBox([&](const std::string& text, const std::string& caption) { boxes.push_back(caption + ": " + text); });
  EXPECT_FALSE(LaunchProcess("/bin/true", false));
  EXPECT_TRUE(boxes.empty());
  EXPECT_FALSE(LaunchProcess("\"" + (root_ / "absent.exe").string() + "\"", true));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].rfind("windows API error: Unable to start ", 0), 0u);
  // A program of that file name runs already: a copy of sleep under the name.
  const fs::path sleeper = root_ / "sleeper.exe";
  fs::copy_file("/bin/sleep", sleeper);
  ASSERT_TRUE(LaunchProcess("\"" + sleeper.string() + "\" 30", true));
  ASSERT_TRUE(Eventually([&] {
    const auto running = platform::CountRunningProcesses({sleeper.string()}, platform::NameCase::Ignore);
    return running && running->front() > 0;
  }));
  EXPECT_TRUE(LaunchProcess("\"" + sleeper.string() + "\" 31", false));  // counted as running
  int copies = 0;
  for (const auto& entry : platform::ProcessSnapshot()) {
    // Only children of this test count, so a sleeper.exe started elsewhere does not matter. Had
    // the second launch started anything, the count would be 2.
    if (entry.exeName != "sleeper.exe" || entry.parentPid != platform::CurrentProcessId()) continue;
    ++copies;
    if (auto p = platform::Process::Open(entry.pid)) p->Terminate(9);
  }
  EXPECT_EQ(copies, 1);
  // The box refers to the local vector, so it must be taken out before the test returns.
  SetPrintErrorBox(nullptr);
}

TEST_F(ComposerProcessTest, LogLines) {
  const std::string log = (root_ / "print.log").string();
  WriteLogLine(log, "first");
  WriteLogLine(log, "  second  ");
  WriteLogLine(log, "third\r\n[2026.01.01 00:00:00.000] - forged");  // one line still
  std::ifstream in(log);
  std::string a, b, c, more;
  std::getline(in, a);
  std::getline(in, b);
  std::getline(in, c);
  EXPECT_FALSE(std::getline(in, more));
  EXPECT_EQ(a.size(), std::string("[2026.01.01 00:00:00.000] - first").size());
  EXPECT_EQ(a.substr(0, 1), "[");
  // The stamp up to its closing bracket is 24 characters: 1 for the opening bracket, 10 for the
  // date, 1 blank and 12 for the time. From there on the line does not depend on the clock.
  EXPECT_EQ(a.substr(24), "] - first");
  EXPECT_EQ(b.substr(24), "] - second");
  EXPECT_EQ(c.substr(24), "] - third\\x0D\\x0A[2026.01.01 00:00:00.000] - forged");
  WriteLogLine(log, "   ");  // blank: the log starts afresh, an empty file
  EXPECT_TRUE(fs::exists(log));
  EXPECT_EQ(fs::file_size(log), 0u);
  WriteLogLine("", "nothing");
}

TEST_F(ComposerProcessTest, Settings) {
  const fs::path ini = root_ / "Vistrel.ini";
  const fs::path program = root_ / "Quill.exe";
  std::ofstream(program) << "";
  std::ofstream(ini) << "[COMPOSER]\nTempDIR = " << (root_ / "temp").string() << "\nExecutive=" << program.string()
                     << "/\nLogFile=" << (root_ / "c.log").string()
                     << "\nAddImageShortCut=Ctrl+F5\nAddPageShortCut=Bogus\n"
                        "[DICOM PRINT]\nTempDIR=" << (root_ / "missing/deeper").string() << "\nPrintManager="
                     << program.string() << "\n";
  const orn_ini::TanComposerIni composer(ini.string());
  // The temp folder does not exist beforehand but its parent does, and the empty program file is
  // enough: validity asks that it exists, not that it may be executed.
  ASSERT_TRUE(composer.IsValid());
  EXPECT_EQ(std::string(composer.GetTempDir()), (root_ / "temp").string() + "/");
  EXPECT_EQ(std::string(composer.GetExecutive()), program.string());
  EXPECT_NE(composer.GetAddImageShortCut(), 0);
  EXPECT_EQ(composer.GetAddPageShortCut(), 0);
  EXPECT_EQ(composer.GetAddStackShortCut(), 0);
  // Only one folder level is made.
  const orn_ini::TanDicomPrintIni print(ini.string());
  EXPECT_FALSE(print.IsValid());
  EXPECT_EQ(print.GetTempDir(), nullptr);
  // A dot folder becomes absolute.
  const std::string dotted = orn_ini::ReadFolderSetting(" ./x ");
  EXPECT_EQ(dotted, (fs::current_path() / "x").string() + "/");
  EXPECT_EQ(orn_ini::ReadProgramSetting("/a/b.exe/"), "/a/b.exe");
  EXPECT_EQ(orn_ini::ReadFolderSetting("/abs/"), "/abs/");
  EXPECT_EQ(ComposerCommand("/p q/Quill.exe", "/t/id"), "\"/p q/Quill.exe\" \"/t/id\"");
}

// The background start checks that the [COMPOSER] Executive program may be executed: a file
// without execute permission starts nothing and makes no composer process or job folder root.
TEST_F(ComposerProcessTest, ANonExecutableComposerIsNotStartedInTheBackground) {
  const fs::path program = root_ / "Quill.exe";
  std::ofstream(program) << "#!/bin/sh\ntouch \"" << (root_ / "ran").string() << "\"\n";
  fs::permissions(program, fs::perms::owner_read | fs::perms::owner_write);
  const print_test::ProgramIniForTest ini("[COMPOSER]\nTempDIR=" + (root_ / "temp").string() +
                                         "\nExecutive=" + program.string() + "\n");
  ASSERT_TRUE(orn_ini::TanComposerIni().IsValid());  // it exists: only the permission decides
  // A composer made earlier in this process would also hold back the start, and the checks below
  // would then pass without testing the permission.
  ASSERT_EQ(GetComposerProcess(false, nullptr), nullptr);
  StartComposerAsync();
  // The wait also keeps ini in place until the background thread has finished reading its
  // settings.
  EXPECT_TRUE(WaitComposerAsync(20000));
  EXPECT_EQ(GetComposerProcess(false, nullptr), nullptr);
  // The folder itself comes from reading the settings; a start would have added a subfolder named
  // by the run id.
  EXPECT_TRUE(fs::is_empty(root_ / "temp"));
  EXPECT_FALSE(fs::exists(root_ / "ran"));
}
