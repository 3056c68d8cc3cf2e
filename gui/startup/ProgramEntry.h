// The program entry's start-up sequence: the start-up record, cursors and hints, the hint
// window class and colours, the session number, the parent process for the children; then
// the message loop and the teardown. The caller ends the process afterwards.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class TCustomForm;

namespace app {

class TResourceInitialization;
class TvsColors;
class TvsFonts;

using TApplyGuiResources =
    std::function<void(TResourceInitialization& record, const TvsColors& colors, const TvsFonts& fonts)>;

// The program's own windows, each call made at its turn in the start-up sequence; an empty one
// is skipped. The windows and the colours and fonts they are given live until the process ends.
struct TStartupWindows {
  // Makes the main window, the first form, which thereby becomes the application's main form;
  // not shown yet. Without one the sequence ends before showing anything.
  std::function<TCustomForm*()> MakeMainWindow;
  // Makes the About window, after the main window; not shown yet.
  std::function<void()> MakeAboutWindow;
  // The main window's, then the About window's colours, fonts and texts, once the colours and
  // fonts are built.
  TApplyGuiResources ApplyMainWindowResources;
  TApplyGuiResources ApplyAboutResources;
  // Once the session number is set: tells the main window whether a session is open.
  std::function<void(bool session)> ShowDicomPrintButton;
  // After the main window has been shown: hands it the hanging-protocol proxy.
  std::function<void()> SetHangingProtocols;
};

// The host's session, -1 in stand-alone mode; set once before the message loop.
int64_t& SessionNumber();

// The session number of a command line (without the program name): the integer before the
// first blank, read only when the program was not started hidden (showWindow not 0); no
// blank, no number or a value outside 32 bits gives -1.
int64_t SessionNumberFromCommandLine(const std::string& commandLine, int showWindow);

// The command line a Windows program is handed, from the arguments after the program name:
// each quoted as needed and joined with blanks.
std::string CommandLineOfArguments(int argc, char** argv);

// Names the parent process in EV_ORNSYS_VISTREL_PARENT_PROCESS_ID and
// EV_ORNSYS_VISTREL_PARENT_PROCESS_NAME for every child started later; the name is removed
// when it cannot be found.
void PublishParentProcess();

// Runs the start-up sequence with the program's windows, shows the main window and runs the
// message loop until it ends; without a main window the sequence ends after the start-up. An
// exception ends the sequence with one message box. Returns 0.
int RunProgramEntry(const std::string& commandLine, int showWindow, const TStartupWindows& windows = {});

}  // namespace app
