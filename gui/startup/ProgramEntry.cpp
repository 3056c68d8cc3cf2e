#include "gui/startup/ProgramEntry.h"

#include <exception>
#include <memory>

#include "gui/startup/ColorsAndFonts.h"
#include "gui/startup/HintWindow.h"
#include "gui/startup/LanguageSettings.h"
#include "gui/startup/TResourceInitialization.h"
#include "platform/com/Library.h"
#include "platform/process/CommandLine.h"
#include "platform/process/Process.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/SysUtils.h"

namespace app {

int64_t& SessionNumber() {
  static int64_t session = -1;
  return session;
}

int64_t SessionNumberFromCommandLine(const std::string& commandLine, int showWindow) {
  if (showWindow == 0 || commandLine.empty()) return -1;
  const size_t blank = commandLine.find(' ');
  if (blank == std::string::npos) return -1;
  return static_cast<int64_t>(StrToIntDef(commandLine.substr(0, blank), -1));
}

std::string CommandLineOfArguments(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += platform::QuoteArgument(argv[i]);
  }
  return line;
}

void PublishParentProcess() {
  // The parent's own entries only: a snapshot of every process takes tens of milliseconds of
  // the start on a busy machine.
  const uint32_t parent = platform::ParentProcessId();
  if (!platform::SetEnvironmentVariable("EV_ORNSYS_VISTREL_PARENT_PROCESS_ID", std::to_string(parent))) return;
  const std::string name = parent != 0 ? platform::ProcessExecutableName(parent) : std::string();
  if (name.empty() || !platform::SetEnvironmentVariable("EV_ORNSYS_VISTREL_PARENT_PROCESS_NAME", name))
    platform::DeleteEnvironmentVariable("EV_ORNSYS_VISTREL_PARENT_PROCESS_NAME");
}

namespace {

// Never deleted while the program runs: windows keep pointers to them until the process ends.
std::unique_ptr<TvsFonts>& EntryFonts() {
  static std::unique_ptr<TvsFonts> fonts;
  return fonts;
}
std::unique_ptr<TvsColors>& EntryColors() {
  static std::unique_ptr<TvsColors> colors;
  return colors;
}

void RunSequence(const std::string& commandLine, int showWindow, const TStartupWindows& windows) {
  // COM needs no set-up on this platform: components are loaded by file name.
  Application->HintWindowClass = [](TComponent* owner) -> THintWindow* { return new TORNHint(owner); };

  // Lives until the next start-up or the process's end: the main window keeps a pointer to it.
  // Never destroyed at the end: an exit() (the X11 platform's, when the display goes) would
  // otherwise make its pending cursors and free its modules while the program's threads run.
  static auto* entryRecord = new std::unique_ptr<TResourceInitialization>;
  *entryRecord = std::make_unique<TResourceInitialization>();
  TResourceInitialization& record = **entryRecord;
  record.Load(-1, "");
  record.LoadCursors();
  record.LoadHints();

  Application->Initialize();
  Application->Title = L"Vistrel";
  // The start-up forms, none shown yet: the main window, which as the first form becomes the
  // application's main form, the About window, then the language window. The language window
  // stays hidden for the whole run, so its controls and list are left until it would be shown.
  TCustomForm* main = windows.MakeMainWindow ? windows.MakeMainWindow() : nullptr;
  if (main) Application->MainForm = main;
  if (windows.MakeAboutWindow) windows.MakeAboutWindow();
  std::unique_ptr<TFormLanguageSettings> languageWindow = std::make_unique<TFormLanguageSettings>(
      nullptr, nullptr, nullptr, TFormLanguageSettings::TControlsWhenShown{});
  // Only the main window may be the application's main form; this one is never shown.
  if (Application->MainForm == languageWindow.get()) Application->MainForm = nullptr;

  EntryFonts() = std::make_unique<TvsFonts>(&record);
  EntryColors() = std::make_unique<TvsColors>(&record);
  const TvsColors& colors = *EntryColors();
  const TvsFonts& fonts = *EntryFonts();
  THintColors& hint = HintColors();
  hint.Border = colors.GetColor(L"cTitle", 0);
  hint.Text = colors.GetColor(L"cTitle", 0);
  hint.Background = colors.GetColor(L"cInfo", 0xFFFFFF);

  if (windows.ApplyMainWindowResources) windows.ApplyMainWindowResources(record, colors, fonts);
  if (windows.ApplyAboutResources) windows.ApplyAboutResources(record, colors, fonts);

  SessionNumber() = SessionNumberFromCommandLine(commandLine, showWindow);
  if (windows.ShowDicomPrintButton) windows.ShowDicomPrintButton(SessionNumber() != -1);

  if (!main) return;
  // In stand-alone mode this returns once the start-up question has been answered.
  main->Show();
  if (windows.SetHangingProtocols) windows.SetHangingProtocols();
  PublishParentProcess();
  Application->Run();
}

}  // namespace

int RunProgramEntry(const std::string& commandLine, int showWindow, const TStartupWindows& windows) {
  try {
    RunSequence(commandLine, showWindow, windows);
  } catch (const std::exception& error) {
    Application->MessageBox(platform::Utf8ToWide(error.what()), Application->Title, MB_OK | MB_ICONERROR);
  } catch (...) {
    Application->MessageBox(L"", Application->Title, MB_OK | MB_ICONERROR);
  }
  return 0;
}

}  // namespace app
