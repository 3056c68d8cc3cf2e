// A stack window's DICOM print over a real engine, handed to a print manager (a stand-in that
// prints each job into "<OutputDIR>/<job id>.pdf" a moment later and removes the job, as the
// print manager does): the message line names the PDF file at the hand-over, then says it was
// printed once the file is there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/tests/EngineHarness.h"
#include "platform/process/Process.h"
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
  std::vector<std::string> messages;
  int32_t CurrentImage() const override { return 0; }
  int32_t ShownImageCount() const override { return 1; }
  int32_t ImageCount() const override { return 12; }
  int32_t EngineImageCount() const override { return 12; }
  int32_t MarkedImageCount() const override { return 0; }
  vistrel::print::iPRINT_WINDOW& PrintWindow() override { return window; }
  app::TResourceInitialization* PrintResources() override { return nullptr; }
  double GuiScaleFactor() const override { return 1.0; }
  vistrel::print::TMessageLine PrintMessageLine() override {
    return [this](const std::string& m) { messages.push_back(m); };
  }
};

// The wizard's choice: the current view.
class CurrentViewWrapper : public vistrel::TanDICOMPrintDialogWrapperForStack {
 public:
  using TanDICOMPrintDialogWrapperForStack::TanDICOMPrintDialogWrapperForStack;
  bool IsCurrentViewMode() override { return true; }
  bool IsMarkedImagesMode() override { return false; }
};

}  // namespace

TEST(PrintManagerHandOff, TheMessageLineNamesThePdfAndThenSaysItWasPrinted) {
  const fs::path root = fs::temp_directory_path() / ("print-handoff-" + std::to_string(platform::CurrentProcessId()));
  fs::remove_all(root);
  fs::create_directories(root / "manager");
  // Its own name, so that no print manager running elsewhere counts as this one.
  const fs::path manager = root / "manager" / "StandInPrintManager.exe";
  std::ofstream(manager) << "#!/bin/sh\nid=$(basename \"$1\" .JOB)\nsleep 1\nmkdir -p '" << (root / "pdfs").string()
                         << "'\nprintf '%%PDF-1.4' > '" << (root / "pdfs").string() << "'/\"$id.pdf\"\n"
                         << "rm -rf \"${1%.JOB}\" \"$1\"\n";
  fs::permissions(manager, fs::perms::owner_all);
  std::ofstream(root / "manager" / "PrintManager.ini") << "[PRINT MANAGER]\nOutputDIR=" << (root / "pdfs").string()
                                                       << "\n";
  const std::string ini = orn_ini::ProgramIniPath();
  std::ofstream(ini) << "[DICOM PRINT]\nTempDIR=" << (root / "print").string() << "\nPrintManager=" << manager.string()
                     << "\nLogFile=" << (root / "print.log").string() << "\n";

  EngineHarness engine;
  ASSERT_TRUE(engine.Open(print_test::StackFiles(), 256, 256));
  Stack stack(engine);
  {
    CurrentViewWrapper wrapper(&stack);
    wrapper.RunPrintJob(wrapper.Gui());
  }
  const std::string pdf = (root / "pdfs" / "00000000.pdf").string();
  ASSERT_EQ(stack.messages, std::vector<std::string>{"Printing to the PDF file " + pdf});
  EXPECT_TRUE(platform::testing::PumpUntil([&] { return stack.messages.size() == 2; }));
  EXPECT_EQ(stack.messages.back(), "Printed to the PDF file " + pdf);
  EXPECT_TRUE(fs::exists(pdf));
  engine.Stop();
  fs::remove(ini);
  fs::remove_all(root);
}
