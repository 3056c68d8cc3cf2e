// Closing the main window while an outside program has not finished: the real composer stopped
// (SIGSTOP) while it is asked, and a key-image save whose saver has not reported.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "app/mainwindow/TFormApplication.h"
#include "app/mainwindow/tests/FakeHost.h"
#include "app/mainwindow/tests/MainWindowFakes.h"
#include "platform/files/FileAttributes.h"
#include "platform/process/tests/OwnProcessGroup.h"
#include "platform/windows/Messages.h"
#include "platform/windows/tests/Pump.h"
#include "print/composer/ComposerRun.h"
#include "print/composer/TanComposerProcess.h"

// Last: Qt's keyword macros would clash with names of the headers above.
#include <QTimer>

#include "platform/windows/tests/Pump.h"

using namespace vistrel_main;
using platform::testing::PumpUntil;
namespace fs = std::filesystem;

namespace {

struct Box {
  std::wstring text, caption;
  uint32_t flags;
};

using platform::testing::PumpUntil;

// A saver that takes the folder and has not reported anything yet.
class SilentSaverProxy : public test::FakeHostProxy {
 public:
  SilentSaverProxy() : FakeHostProxy(std::make_shared<test::FakeHostState>()) {}

 protected:
  int32_t SaveKeyObjects(const char*, platform::WindowHandle) override { return 0; }
};

class Closing : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("closing_" + std::to_string(std::random_device{}()));
    fs::create_directories(folder_);
    parts_.MakeStudiesPanel = [] { return std::unique_ptr<iSTUDIES_PANEL>(new test::FakeStudiesPanel); };
    parts_.MakeClientArea = [] { return std::unique_ptr<iCLIENT_AREA>(new test::FakeClientArea); };
    form_ = std::make_unique<TFormApplication>(nullptr, parts_);
    form_->MessageBoxHook = [this](const std::wstring& text, const std::wstring& caption, uint32_t flags) {
      boxes_.push_back({text, caption, flags});
      const int answer = answers_.empty() ? IDOK : answers_.front();
      if (!answers_.empty()) answers_.erase(answers_.begin());
      return answer;
    };
    form_->TerminateProcess = [this] { ++terminated_; };
  }
  void TearDown() override {
    // A composer a failed test left stopped goes on and is told to close.
    orn_tool::TanComposerProcess* composer = vistrel::print::GetComposerProcess(false, nullptr);
    if (composer != nullptr && composer->IsRunning()) {
      ::kill(static_cast<pid_t>(composer->ProcessId()), SIGCONT);
      composer->Close();
    }
    form_.reset();
    fs::remove_all(folder_);
  }

  // The composer this test stops starts in a process group of its own (see OwnProcessGroup).
  platform::testing::OwnProcessGroup group_;
  fs::path folder_;
  TMainWindowParts parts_;
  std::unique_ptr<TFormApplication> form_;
  std::vector<Box> boxes_;
  std::vector<int> answers_;
  int terminated_ = 0;
};

}  // namespace

// The close button while the composer is stopped: the window is served during the 15 s wait
// (a timer fires, and the close it tries again meanwhile is the same close), then the one
// question comes; OK closes, and the composer, let go on, obeys.
TEST_F(Closing, AStoppedComposerIsAwaitedWithTheWindowServedThenTheUserDecides) {
  orn_tool::TanComposerProcess* composer =
      vistrel::print::GetComposerProcess(true, vistrel::print::GetRunId(true).c_str());
  ASSERT_NE(composer, nullptr);
  std::string error;
  ASSERT_TRUE(composer->Start(vistrel::print::ComposerCommand(VISTREL_COMPOSER, folder_.string()), error)) << error;
  ASSERT_TRUE(composer->QueryCanClose(vistrel_tests::kWaitBoundMs));  // up and answering
  ASSERT_EQ(::kill(static_cast<pid_t>(composer->ProcessId()), SIGSTOP), 0);

  int servedBeforeTheQuestion = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (!boxes_.empty()) return;
    ++servedBeforeTheQuestion;
    form_->tbCloseClick(nullptr);  // a second close during the wait
  });
  timer.start(100);
  answers_ = {IDOK};
  const auto clicked = std::chrono::steady_clock::now();
  form_->tbClose->Click();
  const auto waited = std::chrono::steady_clock::now() - clicked;
  timer.stop();

  EXPECT_GE(servedBeforeTheQuestion, 10);
  EXPECT_GE(waited, std::chrono::milliseconds(orn_tool::TanComposerProcess::kCanCloseWaitMs));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, L"This operation will cause Quill Composer to be closed.");
  EXPECT_EQ(boxes_[0].caption, L"Warning");
  EXPECT_EQ(boxes_[0].flags, uint32_t(MB_OKCANCEL | MB_ICONWARNING));
  EXPECT_EQ(terminated_, 1);
  ::kill(static_cast<pid_t>(composer->ProcessId()), SIGCONT);
  EXPECT_TRUE(PumpUntil([&] { return !composer->IsRunning(); }));
}

// Key images handed to the saver, which has not reported them, and the real composer running:
// the close asks nothing of its own about the save (the saver goes on with it, and what it has
// not stored stays marked in its folder); the composer, which agrees, is told to close.
TEST_F(Closing, ASaveUnderWayAsksNoQuestionOfItsOwn) {
  orn_tool::TanComposerProcess* composer =
      vistrel::print::GetComposerProcess(true, vistrel::print::GetRunId(true).c_str());
  ASSERT_NE(composer, nullptr);
  std::string error;
  ASSERT_TRUE(composer->Start(vistrel::print::ComposerCommand(VISTREL_COMPOSER, folder_.string()), error)) << error;
  ASSERT_TRUE(composer->QueryCanClose(vistrel_tests::kWaitBoundMs));  // up and answering: nothing to print, it agrees
  ORN_dicom_impl::InstallFileSetProxy(new SilentSaverProxy);
  std::vector<std::string> files;
  for (const char* name : {"a.ornkitmp", "b.ornkitmp"}) {
    files.push_back((folder_ / name).string());
    std::ofstream(files.back()) << "x";
    ASSERT_TRUE(platform::SetFileAttributes(files.back(), platform::attr::Hidden));
  }
  ASSERT_TRUE(form_->ArchiveKeyImageFolder(folder_.string()));
  ASSERT_TRUE(form_->CGaugeProgressBarBottom->Visible());
  form_->tbClose->Click();
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(terminated_, 1);
  for (const std::string& path : files)
    EXPECT_EQ(platform::GetFileAttributes(path), platform::attr::ReadOnly | platform::attr::Archive);
  EXPECT_TRUE(PumpUntil([&] { return !composer->IsRunning(); }));
  ORN_dicom_impl::InstallFileSetProxy(nullptr);
}

// The session ends with the close: the copies of the host's files (the patient's images) go
// with it, and so does the run's folder in the temporary folder.
TEST_F(Closing, TheCopiesOfTheHostsFilesGoWhenTheSessionEnds) {
  const std::string copy = form_->FHostFiles.CopyOf("PID1", "CT\\CT0001", [](std::ostream& out) {
    out << "a patient's image";
    return true;
  });
  ASSERT_FALSE(copy.empty());
  ASSERT_TRUE(fs::exists(copy));
  const fs::path run = fs::path(form_->FHostFiles.Folder()).parent_path();
  form_->tbClose->Click();
  EXPECT_EQ(terminated_, 1);
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_FALSE(fs::exists(run)) << "the run's folder goes too";
}
