// A stack window's DICOM print over a real engine, handed to a print manager (a stand-in that
// prints each job into "<OutputDIR>/<job id>.pdf" a moment later and removes the job, as the
// print manager does): the job is printed; while a process of the print manager's file name
// runs, the print manager is not started a second time (the running one finds new jobs itself).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/tests/EngineHarness.h"
#include "platform/process/Process.h"
#include "platform/process/ProcessSnapshot.h"
#include "platform/windows/tests/Pump.h"
#include "print/dialog/DicomPrintDialogWrappers.h"
#include "print/receive/tests/EnginePrintWindow.h"
#include "print/receive/tests/PrintStack.h"
#include "viewer/contextmenu/MenuSettingsIni.h"

namespace fs = std::filesystem;
using ORN_engine::testing::EngineHarness;

namespace {

struct Stack : vistrel::iPRINT_STACK_OWNER {
  explicit Stack(EngineHarness& engine) : window(engine) { window.info = false; }
  print_test::EnginePrintWindow window;
  int32_t CurrentImage() const override { return 0; }
  int32_t ShownImageCount() const override { return 1; }
  int32_t ImageCount() const override { return 12; }
  int32_t EngineImageCount() const override { return 12; }
  int32_t MarkedImageCount() const override { return 0; }
  vistrel::print::iPRINT_WINDOW& PrintWindow() override { return window; }
  app::TResourceInitialization* PrintResources() override { return nullptr; }
  double GuiScaleFactor() const override { return 1.0; }
};

// The wizard's choice: the current view.
class CurrentViewWrapper : public vistrel::TanDICOMPrintDialogWrapperForStack {
 public:
  using TanDICOMPrintDialogWrapperForStack::TanDICOMPrintDialogWrapperForStack;
  bool IsCurrentViewMode() override { return true; }
  bool IsMarkedImagesMode() override { return false; }
};

// The print folder, the stand-in print manager under a given file name with its settings, and
// the program's ini that names them.
class PrintManagerHandOff : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("print-handoff-" + std::to_string(platform::CurrentProcessId()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "manager");
    ini_ = orn_ini::ProgramIniPath();
    ASSERT_TRUE(engine_.Open(print_test::StackFiles(), 256, 256));
  }
  void TearDown() override {
    if (namesake_) namesake_->Terminate(9);
    engine_.Stop();
    fs::remove(ini_);
    fs::remove_all(root_);
  }
  void WriteManager(const std::string& fileName) {
    const fs::path manager = root_ / "manager" / fileName;
    std::ofstream(manager) << "#!/bin/sh\nid=$(basename \"$1\" .JOB)\nsleep 1\nmkdir -p '" << (root_ / "pdfs").string()
                           << "'\nprintf '%%PDF-1.4' > '" << (root_ / "pdfs").string() << "'/\"$id.pdf\"\n"
                           << "rm -rf \"${1%.JOB}\" \"$1\"\n";
    fs::permissions(manager, fs::perms::owner_all);
    std::ofstream(root_ / "manager" / "PrintManager.ini") << "[PRINT MANAGER]\nOutputDIR=" << (root_ / "pdfs").string()
                                                          << "\n";
    std::ofstream(ini_) << "[DICOM PRINT]\nTempDIR=" << (root_ / "print").string() << "\nPrintManager=" << manager.string()
                        << "\nLogFile=" << (root_ / "print.log").string() << "\n";
  }
  // The current view printed through the stack's wizard.
  void Print() {
    Stack stack(engine_);
    CurrentViewWrapper wrapper(&stack);
    wrapper.RunPrintJob(wrapper.Gui());
  }
  std::string Log() const {
    std::ifstream in(root_ / "print.log");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  std::string Pdf() const { return (root_ / "pdfs" / "00000000.pdf").string(); }

  fs::path root_;
  std::string ini_;
  EngineHarness engine_;
  std::unique_ptr<platform::Process> namesake_;  // a program of the print manager's name elsewhere
};

}  // namespace

TEST_F(PrintManagerHandOff, ThePrintManagerPrintsTheJob) {
  // Its own name, so that no print manager running elsewhere is met.
  WriteManager("StandInPrintManager.exe");
  Print();
  EXPECT_NE(Log().find(" was started."), std::string::npos) << Log();
  EXPECT_TRUE(platform::testing::PumpUntil([&] { return fs::exists(Pdf()); }));
}

// A program of the print manager's file name runs (in another folder here, a copy of sleep):
// the print manager is not started a second time, and that counts as started.
TEST_F(PrintManagerHandOff, ARunningProgramOfTheSameNameIsNotStartedAgain) {
  WriteManager("PrintManager.exe");
  fs::create_directories(root_ / "elsewhere");
  const fs::path namesake = root_ / "elsewhere" / "PrintManager.exe";
  fs::copy_file("/bin/sleep", namesake);
  namesake_ = platform::Process::Start("\"" + namesake.string() + "\" 600", {});
  ASSERT_NE(namesake_, nullptr);
  ASSERT_TRUE(platform::testing::PumpUntil([&] {
    const auto counted = platform::CountRunningProcesses({namesake.string()}, platform::NameCase::Ignore);
    return counted && counted->front() > 0;
  }));
  Print();
  EXPECT_NE(Log().find(" was started."), std::string::npos) << Log();
  // The stand-in would print within a second of its start: nothing comes, the job stays.
  platform::testing::PumpUntil([] { return false; }, 3000);
  EXPECT_FALSE(fs::exists(Pdf()));
  int jobs = 0;
  std::error_code ec;
  for (const auto& entry : fs::recursive_directory_iterator(root_ / "print", ec))
    jobs += entry.path().extension() == ".JOB";
  EXPECT_EQ(jobs, 1) << "the job file stays for the running print manager";
  EXPECT_EQ(namesake_->ExitCode(), platform::kStillActive);
}
