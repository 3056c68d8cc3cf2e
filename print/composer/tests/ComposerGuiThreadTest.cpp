// The composer as the GUI thread meets it, with an application and the real QuillComposer.exe:
// a failed background start is reported on the GUI thread, and the can-close question to a
// stopped composer keeps the GUI thread serving until its bound.
#include <gtest/gtest.h>

#include <QTimer>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/process/tests/OwnProcessGroup.h"
#include "platform/windows/Messages.h"
#include "platform/windows/tests/Pump.h"
#include "print/composer/ComposerRun.h"
#include "print/composer/tests/PrintErrorBox.h"
#include "print/composer/TanComposerProcess.h"
#include "print/composer/tests/ProgramIniForTest.h"

namespace fs = std::filesystem;
using namespace vistrel::print;
using platform::testing::PumpUntil;

namespace {

const std::string kComposer = PRINT_OUT_DIR "/QuillComposer.exe";

using platform::testing::PumpUntil;

class ComposerGuiThread : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("composer_gui_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

}  // namespace

// The [COMPOSER] program exists and may be executed, but its folder's name holds a double quote,
// which the command line cannot carry: the background start fails, and its box is made on the
// GUI thread, not on the start's own thread.
TEST_F(ComposerGuiThread, AFailedBackgroundStartIsReportedOnTheGuiThread) {
  fs::create_directories(root_ / "a\"b");
  const fs::path program = root_ / "a\"b" / "Quill.exe";
  fs::copy_file(kComposer, program);
  const print_test::ProgramIniForTest ini("[COMPOSER]\nTempDIR=" + (root_ / "temp").string() +
                                         "\nExecutive=" + program.string() + "\n");
  std::thread::id shownOn;
  std::string shown;
  SetPrintErrorBox([&](const std::string& text, const std::string& caption) {
    shownOn = std::this_thread::get_id();
    shown = caption + ": " + text;
  });
  StartComposerAsync();
  EXPECT_TRUE(WaitComposerAsync(20000));
  ASSERT_TRUE(PumpUntil([&] { return !shown.empty(); }));
  EXPECT_EQ(shownOn, std::this_thread::get_id());
  EXPECT_EQ(shown.rfind("windows API error: Unable to start \"" + program.string() + "\"", 0), 0u) << shown;
  SetPrintErrorBox(nullptr);
}

// The real composer, stopped (SIGSTOP), does not answer: the question ends at its bound with
// "no", and the GUI thread's timers fired all along. Let go on, the composer obeys the close.
TEST_F(ComposerGuiThread, TheQuestionToAStoppedComposerKeepsTheGuiThreadServing) {
  const platform::testing::OwnProcessGroup group;  // the composer it stops in a group of its own
  orn_tool::TanComposerProcess composer("gui-thread-wait");
  std::string error;
  ASSERT_TRUE(composer.Start(ComposerCommand(kComposer, root_.string()), error)) << error;
  ASSERT_TRUE(composer.QueryCanClose(vistrel_tests::kWaitBoundMs));  // up and answering: nothing to print, it agrees
  ASSERT_EQ(::kill(static_cast<pid_t>(composer.ProcessId()), SIGSTOP), 0);
  // Whatever fails below, the composer goes on and is told to close.
  struct TLetGo {
    orn_tool::TanComposerProcess& composer;
    ~TLetGo() {
      ::kill(static_cast<pid_t>(composer.ProcessId()), SIGCONT);
      composer.Close();
    }
  } letGo{composer};
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(50);
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_FALSE(composer.QueryCanClose(2000));
  const auto waited = std::chrono::steady_clock::now() - asked;
  timer.stop();
  EXPECT_GE(waited, std::chrono::milliseconds(1990));
  EXPECT_GE(ticks, 10);
  ::kill(static_cast<pid_t>(composer.ProcessId()), SIGCONT);
  composer.Close();
  EXPECT_TRUE(PumpUntil([&] { return !composer.IsRunning(); }));
}
