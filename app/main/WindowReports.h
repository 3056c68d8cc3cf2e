// The report lines of the program for the end-to-end tests and the benchmarks. With
// VISTREL_REPORT_WINDOW=1 in its environment the program prints, on stdout, one line for each
// thing a user would see change or click: the start's steps on the program's clock, the places of
// the windows' buttons, the study boxes and their tiles, each stack window's engine reports (ready,
// image, window and level), the menus as they open, the boxes and message-line notices shown, and
// each hanging-protocol request. Without it nothing is hooked and nothing is printed.
// The lines' forms are given where each is printed (WindowReports.cpp); the tests parse them.
#pragma once

namespace app {
class TFormAbout;
class TFormLanguageSettings;
}  // namespace app
namespace vistrel_main {
class TFormApplication;
}

namespace vistrel_program {

struct TProgramParts;
class THangingProtocolProxy;

namespace window_reports {

// Whether the lines are asked for (VISTREL_REPORT_WINDOW=1).
bool Enabled();

// Milliseconds since the program started, the clock of every line.
long long MillisecondsSinceStart();

// "start: program clock at <us>": where the program clock starts on the wall clock, so that a
// timeline can put the dynamic loading before it.
void ProgramClock();

// "start: <step>; t=<ms>": a step of the start.
void StartStep(const char* step);

// The hooks, one a window, installed once the window is made.
void LanguageDialog(app::TFormLanguageSettings* dialog);
void MainWindow(vistrel_main::TFormApplication* window, TProgramParts* parts);
void AboutWindow(app::TFormAbout* about);

// A hanging-protocol proxy that reports each request and each display command of its engine.
THangingProtocolProxy* NewReportingHangingProtocolProxy();

}  // namespace window_reports
}  // namespace vistrel_program
