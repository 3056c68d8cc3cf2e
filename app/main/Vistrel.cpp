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
// The HP button's place on the screen (the tests click it), printed again with every ready
// report: the tool strip settles its layout after the boxes are complete.
vistrel_main::TFormApplication* gReportedWindow = nullptr;
void ReportHangingProtocolButton() {
  if (!gReportedWindow) return;
  const TPoint hp = gReportedWindow->tbHP->ClientToScreen(TPoint{0, 0});
  std::printf("hp button: %s at %d %d %d %d\n", gReportedWindow->tbHP->Enabled() ? "enabled" : "disabled", hp.x,
              hp.y, gReportedWindow->tbHP->Width(), gReportedWindow->tbHP->Height());
}

// Places of the buttons the end-to-end tests click, on the screen: "button <caption>: x y w h".
void ReportButton(const char* caption, TToolButton* button) {
  if (!button) return;
  const TPoint at = button->ClientToScreen(TPoint{0, 0});
  std::printf("button %s: %d %d %d %d\n", caption, at.x, at.y, button->Width(), button->Height());
}

void ReportMainWindowButtons() {
  if (!gReportedWindow) return;
  ReportButton("Keys", gReportedWindow->tbSaveKeyImages);
  ReportButton("X", gReportedWindow->tbClose);
}

void ReportStackWindow(TFrameStackWindow* frame) {
  TgbWorkAreaPanel* area = frame->WorkArea();
  if (!area) return;
  auto ready = std::move(area->OnEngineReady);
  area->OnEngineReady = [frame, ready](TObject* sender) {
    if (ready) ready(sender);
    std::printf("stack %p ready: images %d; t=%lld\n", static_cast<void*>(frame), frame->trbarNavigator->Max(),
                MillisecondsSinceStart());
    ReportHangingProtocolButton();
    ReportButton("K", frame->tbAddKeyImage);
    if (frame->tbMPR->Visible()) ReportButton("3D", frame->tbMPR);
    ReportMainWindowButtons();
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

// For the end-to-end tests and the benchmark: one line when a protocol is asked for and one
// when the engine has carried it out, with the milliseconds since the program started.
class TReportingHangingProtocolProxy : public vistrel_program::THangingProtocolProxy {
 public:
  bool ApplyStudyProtocol(const std::string& study, int protocol) override {
    return Report("study " + study, protocol, [&] { return THangingProtocolProxy::ApplyStudyProtocol(study, protocol); });
  }
  bool ApplyStackProtocol(const std::string& stackKey, const std::string& study, int protocol) override {
    return Report("stack " + stackKey + " of study " + study, protocol,
                  [&] { return THangingProtocolProxy::ApplyStackProtocol(stackKey, study, protocol); });
  }

 private:
  template <class Apply>
  bool Report(const std::string& what, int protocol, Apply apply) {
    std::printf("hp apply: protocol %d to %s; t=%lld\n", protocol, what.c_str(), MillisecondsSinceStart());
    std::fflush(stdout);
    const bool applied = apply();
    std::printf("hp applied: %s; t=%lld\n", applied ? "yes" : "no", MillisecondsSinceStart());
    std::fflush(stdout);
    return applied;
  }
};

bool ReportWindow() {
  std::string report;
  return platform::GetEnvironmentVariable("VISTREL_REPORT_WINDOW", report) && report == "1";
}

// The hanging-protocol proxy of the program: made at start from the program's ini, held by the
// main window, its engine let go when the message loop has ended.
vistrel_program::THangingProtocolProxy& HangingProtocols() {
  // Lives until the process ends.
  static auto* proxy = ReportWindow() ? new TReportingHangingProtocolProxy : new vistrel_program::THangingProtocolProxy;
  return *proxy;
}

// The hanging-protocol menu's items each time it is rebuilt, the checked one marked "*".
void ReportHangingProtocolMenu(vistrel_main::TFormApplication* window) {
  if (!window->m_HPPopupMenu) return;
  auto popup = std::move(window->m_HPPopupMenu->OnPopup);
  window->m_HPPopupMenu->OnPopup = [window, popup](TObject* sender) {
    if (popup) popup(sender);
    std::string items;
    TMenuItem* menu = window->m_HPPopupMenu->Items();
    for (int i = 0; i < menu->Count(); ++i)
      items += (i ? " | " : "") + platform::WideToUtf8(menu->Items(i)->Caption()) + (menu->Items(i)->Checked() ? "*" : "");
    std::printf("hp menu: %s; t=%lld\n", items.c_str(), MillisecondsSinceStart());
    std::fflush(stdout);
  };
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
  if (ReportWindow()) {
    parts->TileHost.OnStackWindowMade = ReportStackWindow;
    gReportedWindow = window;
    ReportHangingProtocolMenu(window);
    window->OnStudyBoxesComplete = [window] {
      std::printf("window: %s; %s; boxes complete: %zu\n", platform::WideToUtf8(window->Caption()).c_str(),
                  platform::WideToUtf8(window->lblStudiesListTitle->Caption()).c_str(),
                  window->AddedStudyBoxes.size());
      ReportHangingProtocolButton();
      ReportMainWindowButtons();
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
