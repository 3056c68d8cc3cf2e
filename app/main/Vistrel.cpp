// Vistrel.exe: the program entry. Runs the start-up sequence, shows the main window and runs
// the message loop, then ends the process at once with exit code 0 once the old files of its
// saves are removed; nothing is torn down after that.
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "app/main/HangingProtocolProxy.h"
#include "app/main/MainWindowParts.h"
#include "app/main/WindowReports.h"
#include "app/mainwindow/HostFileCache.h"
#include "app/mainwindow/TFormAbout.h"
#include "app/mainwindow/TFormApplication.h"
#include "dicom/io/file/TanCommitBatch.h"
#include "dicom/settings/dicom_file_set_ini.h"
#include "gui/startup/ColorsAndFonts.h"
#include "gui/startup/LanguageSettings.h"
#include "gui/startup/ProgramEntry.h"
#include "gui/startup/TResourceInitialization.h"
#include "platform/files/OpenFileLimit.h"
#include "platform/files/WriterJournal.h"
#include "platform/com/Library.h"
#include "platform/process/EnvironmentReaders.h"
#include "platform/process/Process.h"
#include "platform/vcl/LocaleSeparator.h"
#include "platform/windows/Application.h"
#include "viewer/engine/TgbStackEngineProcess.h"

namespace {

namespace reports = vistrel_program::window_reports;

// What killed runs of ours left (platform/files/WriterJournal.h, HostFileCache.h), removed on a
// thread of its own while the program reads its settings and makes its first windows: those
// read and write nothing of what it removes (temporaries with names of their own, the session
// copies' folders, the DICOM files of an unfinished commit), and with a few dozen journals of
// ended runs left on a disk it is milliseconds of the start. The main window waits for it
// before it is made, since it starts reading the file set at once. It reads HOME, XDG_STATE_HOME
// and TMPDIR: a change of the environment waits for its end (EnvironmentReaders.h).
std::thread gLeftoversCleanUp;
std::mutex gLeftoversCleanUpGuard;

void StartLeftoversCleanUp() {
  gLeftoversCleanUp = std::thread([] {
    platform::RemoveEndedWritersTemporaries();
    vistrel_main::THostFileCache::RemoveEndedRunsCopies();
  });
}

void WaitForLeftoversCleanUp() {
  const std::lock_guard<std::mutex> hold(gLeftoversCleanUpGuard);
  if (gLeftoversCleanUp.joinable()) gLeftoversCleanUp.join();
}

// The program's threads that read the environment while it starts: the clean-up and the font
// configuration's loading.
void WaitForEnvironmentReaders() {
  WaitForLeftoversCleanUp();
  platform::Application::AwaitFontConfiguration();
}

// The hanging-protocol proxy of the program: made at start from the program's ini, held by the
// main window, its engine let go when the message loop has ended.
vistrel_program::THangingProtocolProxy& HangingProtocols() {
  // Lives until the process ends.
  static auto* proxy =
      reports::Enabled() ? reports::NewReportingHangingProtocolProxy() : new vistrel_program::THangingProtocolProxy;
  return *proxy;
}

// The program's windows and the parts the main window joins, made at start; they live until the
// process ends.
vistrel_program::TProgramParts* gParts = nullptr;
vistrel_main::TFormApplication* gMainWindow = nullptr;
app::TFormAbout* gAboutWindow = nullptr;

// The main window, the first form made: the application's main form. Its parts get the colours
// and fonts with the window's own, later.
TCustomForm* MakeMainWindow() {
  gParts = new vistrel_program::TProgramParts;
  if (reports::Enabled()) {
    reports::ProgramClock();
    reports::StartStep("making the main window");
  }
  const vistrel_main::TMainWindowParts windowParts = vistrel_program::MainWindowParts(*gParts);
  WaitForLeftoversCleanUp();
  gMainWindow = new vistrel_main::TFormApplication(nullptr, windowParts);
  vistrel_program::ConnectMainWindow(*gParts, *gMainWindow);
  platform::Application::OnDisplayLost([window = gMainWindow] { window->CloseWithoutDisplay(); });
  // The end-to-end tests read what the window shows from these lines.
  if (reports::Enabled()) reports::MainWindow(gMainWindow, gParts);
  return gMainWindow;
}

// The About window, made after the main window: its question at start in stand-alone mode.
void MakeAboutWindow() {
  gAboutWindow = new app::TFormAbout(nullptr);
  gAboutWindow->SetCaption(L"About Vistrel");  // borderless: the title names the window for the desktop
  gMainWindow->StartupQuestion = gAboutWindow;
  if (reports::Enabled()) reports::AboutWindow(gAboutWindow);
}

void ApplyMainWindowResources(app::TResourceInitialization& record, const app::TvsColors& colors,
                              const app::TvsFonts& fonts) {
  vistrel_program::SetGuiResources(*gParts, app::TGuiResources{&colors, &fonts, static_cast<double>(fonts.Ratio)});
  gMainWindow->ApplyGuiResources(&record, &colors, &fonts);
}

void ApplyAboutResources(app::TResourceInitialization& record, const app::TvsColors& colors,
                         const app::TvsFonts& fonts) {
  gAboutWindow->ApplyGuiResources(&record, &colors, &fonts);
}

void ShowSessionMode(bool session) {
  // The engines' command lines carry the session number of this program's command line (-1,
  // all bits set, in stand-alone mode); no engine starts before the window shows.
  ORN_image::TgbStackEngineProcess::SetSessionNumber(static_cast<uint64_t>(app::SessionNumber()));
  vistrel_program::ShowSessionMode(*gParts, *gMainWindow, session);
}

void SetHangingProtocols() { gMainWindow->SetHPStub(&HangingProtocols()); }

}  // namespace

int main(int argc, char** argv) {
  // Taken out of the environment before any thread of the program reads it.
  const int showWindow = platform::StartupShowWindow();
  // Descriptors enough for a save or a settling of thousands of files (OpenFileLimit.h).
  platform::RaiseOpenFileLimit();
  // What writers of ours and session runs that were killed left, and nothing else.
  StartLeftoversCleanUp();
  // The file set's own settings ("ORNDicomFileSet.ini" beside the program: stack rules and
  // series grouping), once, before any file set is opened.
  ORN_dicomdir::InitializeFileSetSettings();
  const std::string commandLine = app::CommandLineOfArguments(argc, argv);
  {
    platform::Application application(argc, argv, true);
    // The application has taken the desktop's locale: the program's own settings (calibration
    // factors, the reconstruction dialog's numbers) use its decimal separator.
    TakeDecimalSeparatorFromLocale();
    // In place of the application's own wait, which names only its font thread.
    platform::SetEnvironmentReaderWait(&WaitForEnvironmentReaders);
    // The language dialog comes before the main window is made.
    if (reports::Enabled()) app::SetLanguageDialogHook(reports::LanguageDialog);
    app::TStartupWindows windows;
    windows.MakeMainWindow = MakeMainWindow;
    windows.MakeAboutWindow = MakeAboutWindow;
    windows.ApplyMainWindowResources = ApplyMainWindowResources;
    windows.ApplyAboutResources = ApplyAboutResources;
    windows.ShowDicomPrintButton = ShowSessionMode;
    windows.SetHangingProtocols = SetHangingProtocols;
    app::RunProgramEntry(commandLine, showWindow, windows);
    HangingProtocols().ReleaseEngine();
  }
  WaitForLeftoversCleanUp();  // a start that failed before the main window was made
  // A save's old files go behind it (TanCommitBatch.h): the disk gets their space back before
  // the program ends. Each removal ends on the disk's word; what a stuck disk keeps past the
  // limit stays recorded for the next start.
  ORN_dicom::TanCommitBatch::WaitForOldFiles(std::chrono::minutes(1));
  platform::ExitProcessNow(0);
}
