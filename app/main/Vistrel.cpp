// Vistrel.exe: the program entry. Runs the start-up sequence, shows the main window and runs
// the message loop, then ends the process at once with exit code 0; nothing is torn down
// after that.
#include <chrono>
#include <cstdio>
#include <string>

#include "app/main/HangingProtocolProxy.h"
#include "app/main/MainWindowParts.h"
#include "app/mainwindow/TFormAbout.h"
#include "app/mainwindow/TFormApplication.h"
#include "gui/startup/ColorsAndFonts.h"
#include "gui/startup/ProgramEntry.h"
#include "gui/startup/TResourceInitialization.h"
#include "platform/com/Library.h"
#include "platform/process/Process.h"
#include "platform/windows/Application.h"

namespace {

const auto kProgramStart = std::chrono::steady_clock::now();

long long MillisecondsSinceStart() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - kProgramStart).count();
}

// For the end-to-end tests and the benchmark: one line per engine report of a stack window
// that a user sees change (ready, image with the track bar, window and level), with the
// milliseconds since the program started. The frame's own handlers run first.
void ReportStackWindow(TFrameStackWindow* frame) {
  TgbWorkAreaPanel* area = frame->WorkArea();
  if (!area) return;
  auto ready = std::move(area->OnEngineReady);
  area->OnEngineReady = [frame, ready](TObject* sender) {
    if (ready) ready(sender);
    std::printf("stack %p ready: images %d; t=%lld\n", static_cast<void*>(frame), frame->trbarNavigator->Max(),
                MillisecondsSinceStart());
    std::fflush(stdout);
  };
  auto image = std::move(area->OnImageChanged);
  area->OnImageChanged = [frame, image](TObject* sender, int32_t first, int32_t current) {
    if (image) image(sender, first, current);
    std::printf("stack %p image: %d; track bar: %d of %d; t=%lld\n", static_cast<void*>(frame), first + 1,
                frame->trbarNavigator->Position(), frame->trbarNavigator->Max(), MillisecondsSinceStart());
    std::fflush(stdout);
  };
  auto level = std::move(area->OnWindowLevelChanged);
  area->OnWindowLevelChanged = [frame, level](TObject* sender, double centre, double width) {
    if (level) level(sender, centre, width);
    std::printf("stack %p window: centre %g width %g; t=%lld\n", static_cast<void*>(frame), centre, width,
                MillisecondsSinceStart());
    std::fflush(stdout);
  };
}

// The hanging-protocol proxy of the program: made at start from the program's ini, held by the
// main window, its engine let go when the message loop has ended.
vistrel_program::THangingProtocolProxy& HangingProtocols() {
  static auto* proxy = new vistrel_program::THangingProtocolProxy;  // lives until the process ends
  return *proxy;
}

// The main window with the About window that asks at start; both live until the process ends.
TCustomForm* MakeMainWindow(app::TResourceInitialization& record, app::TvsColors& colors, app::TvsFonts& fonts) {
  auto* about = new app::TFormAbout(nullptr);
  about->SetCaption(L"About Vistrel");  // borderless: the title names the window for the desktop
  about->ApplyGuiResources(&record, &colors, &fonts);
  app::TGuiResources gui;
  gui.Colors = &colors;
  gui.Fonts = &fonts;
  gui.Scale = static_cast<double>(fonts.Ratio);
  static auto* parts = new vistrel_program::TProgramParts;  // lives until the process ends
  auto* window = new vistrel_main::TFormApplication(nullptr, vistrel_program::MainWindowParts(*parts, gui));
  vistrel_program::ConnectMainWindow(*parts, *window);
  window->ApplyGuiResources(&record, &colors, &fonts);
  window->StartupQuestion = about;
  window->SetHPStub(&HangingProtocols());
  // The end-to-end tests read what the window shows from this line.
  std::string report;
  if (platform::GetEnvironmentVariable("VISTREL_REPORT_WINDOW", report) && report == "1") {
    parts->TileHost.OnStackWindowMade = ReportStackWindow;
    window->OnStudyBoxesComplete = [window] {
      std::printf("window: %s; %s; boxes complete: %zu\n", platform::WideToUtf8(window->Caption()).c_str(),
                  platform::WideToUtf8(window->lblStudiesListTitle->Caption()).c_str(),
                  window->AddedStudyBoxes.size());
      std::fflush(stdout);
    };
  }
  return window;
}

}  // namespace

int main(int argc, char** argv) {
  const int showWindow = platform::StartupShowWindow();
  const std::string commandLine = app::CommandLineOfArguments(argc, argv);
  {
    platform::Application application(argc, argv, true);
    app::RunProgramEntry(commandLine, showWindow, MakeMainWindow);
    HangingProtocols().ReleaseEngine();
  }
  platform::ExitProcessNow(0);
}
