// The session number of the command line and the parent process handed to children.
#include <gtest/gtest.h>

#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "gui/startup/HintWindow.h"
#include "gui/startup/LanguageSettings.h"
#include "gui/startup/ProgramEntry.h"
#include "gui/startup/TResourceInitialization.h"
#include "platform/process/Process.h"
#include "platform/process/Wait.h"
#include "platform/vcl/Forms.h"
#include "tests/tools/Eventually.h"

namespace app {
namespace {

TEST(SessionNumberTest, FromTheCommandLine) {
  struct Case {
    const char* line;
    int show;
    int64_t session;
  } cases[] = {
      {"1234 end", 10, 1234},       {"1234", 10, -1},        {"1234\tmore", 10, -1},
      {"-1 more", 10, -1},          {"-5 more", 10, -5},     {"99999999999 more", 10, -1},
      {"1234 end", 0, -1},          {"", 10, -1},            {"abc def", 10, -1},
      {"$10 x", 10, 16},            {"0x1F x", 10, 31},      {"  12 x", 1, -1},
      {"2147483647 x", 10, 2147483647}, {"-2147483648 x", 10, -2147483648LL},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SessionNumberFromCommandLine(c.line, c.show), c.session) << "'" << c.line << "' show " << c.show;
}

TEST(SessionNumberTest, CommandLineOfTheArguments) {
  char program[] = "Vistrel.exe", a[] = "1234", b[] = "end", tab[] = "12\t34", blank[] = "x y";
  char* plain[] = {program, a, b, nullptr};
  EXPECT_EQ(CommandLineOfArguments(3, plain), "1234 end");
  char* quoted[] = {program, tab, blank, nullptr};
  EXPECT_EQ(CommandLineOfArguments(3, quoted), "\"12\t34\" \"x y\"");
  EXPECT_EQ(SessionNumberFromCommandLine(CommandLineOfArguments(3, quoted), 10), -1);
}

TEST(StartUpSequenceTest, SetsTheSessionAndWritesNothingToStandardOutput) {
  // Without a main window the sequence ends after the start-up: the session is set and
  // nothing is written to standard output.
  const auto hintClass = Application->HintWindowClass;
  for (const auto& [line, session] : {std::pair<const char*, int64_t>{"1234 end", 1234}, {"1234", -1}}) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(RunProgramEntry(line, 10), 0);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << line;
    EXPECT_EQ(SessionNumber(), session) << line;
  }
  SessionNumber() = -1;
  Application->HintWindowClass = hintClass;
}

// The program's windows see each step of the start in its turn: the main window made first and
// the application's main form, the About window after it, the language window only then; the
// hint colours (read from the colours built after the forms) before the windows get their
// resources, the main window's before the About window's; the session number after those and
// before the main window is told about it and shown; the hanging-protocol proxy handed over once
// the show has returned; the parent process published before the message loop runs.
TEST(StartUpSequenceTest, RunsTheStepsInTheirOrder) {
  const auto hintClass = Application->HintWindowClass;
  const THintColors hintColors = HintColors();
  constexpr TColor kUnread = 0x123456;
  HintColors().Border = kUnread;
  platform::DeleteEnvironmentVariable("EV_ORNSYS_VISTREL_PARENT_PROCESS_ID");
  auto languageWindowMade = [] {
    for (int i = 0; i < Screen->FormCount(); ++i)
      if (dynamic_cast<TFormLanguageSettings*>(Screen->Forms(i))) return true;
    return false;
  };
  std::vector<std::string> steps;
  auto step = [&](const std::string& name) {
    std::string seen;
    std::string parent;
    if (languageWindowMade()) seen += " language window";
    if (HintColors().Border != kUnread) seen += " hint colours";
    if (SessionNumber() != -1) seen += " session " + std::to_string(SessionNumber());
    if (platform::GetEnvironmentVariable("EV_ORNSYS_VISTREL_PARENT_PROCESS_ID", parent)) seen += " parent";
    steps.push_back(name + ":" + seen);
  };

  std::unique_ptr<TForm> main, about;
  std::vector<const TvsColors*> colors;
  TStartupWindows windows;
  windows.MakeMainWindow = [&]() -> TCustomForm* {
    main = std::make_unique<TForm>(nullptr);
    main->OnShow = [&](TObject*) { step("main window shown"); };
    step("main window made");
    // Ends the message loop once it runs (before it, the loop is not entered at all).
    QTimer::singleShot(0, [&] {
      step("message loop");
      Application->Terminate();
    });
    return main.get();
  };
  windows.MakeAboutWindow = [&] {
    EXPECT_EQ(Application->MainForm, main.get());
    about = std::make_unique<TForm>(nullptr);
    step("About window made");
  };
  windows.ApplyMainWindowResources = [&](TResourceInitialization&, const TvsColors& c, const TvsFonts&) {
    colors.push_back(&c);
    step("main window resources");
  };
  windows.ApplyAboutResources = [&](TResourceInitialization&, const TvsColors& c, const TvsFonts&) {
    colors.push_back(&c);
    step("About window resources");
  };
  windows.ShowDicomPrintButton = [&](bool session) {
    step(session ? "DICOM print button shown" : "DICOM print button hidden");
  };
  windows.SetHangingProtocols = [&] { step("hanging protocols"); };

  EXPECT_EQ(RunProgramEntry("1234 end", 10, windows), 0);
  EXPECT_EQ(steps, (std::vector<std::string>{
                       "main window made:",
                       "About window made:",
                       "main window resources: language window hint colours",
                       "About window resources: language window hint colours",
                       "DICOM print button shown: language window hint colours session 1234",
                       "main window shown: language window hint colours session 1234",
                       "hanging protocols: language window hint colours session 1234",
                       "message loop: language window hint colours session 1234 parent",
                   }));
  ASSERT_EQ(colors.size(), 2u);
  EXPECT_EQ(colors[0], colors[1]);  // one colours object for both windows
  EXPECT_EQ(Application->MainForm, main.get());  // the language window made after it is not

  main.reset();
  about.reset();
  SessionNumber() = -1;
  HintColors() = hintColors;
  Application->HintWindowClass = hintClass;
}

TEST(StartupShowWindowTest, HiddenStartReachesTheChildOnly) {
  // A child started hidden sees the show state 0; one started normally sees none, even when
  // this process holds the variable.
  const auto out = std::filesystem::temp_directory_path() /
                   ("vistrel_child_show_" + std::to_string(platform::CurrentProcessId()));
  platform::SetEnvironmentVariable("VISTREL_SHOW_WINDOW", "0");
  for (bool hidden : {true, false}) {
    platform::Process::Options options;
    options.hidden = hidden;
    auto child = platform::Process::Start("/bin/sh -c \"echo show=$VISTREL_SHOW_WINDOW > " + out.string() + "\"",
                                          options);
    ASSERT_NE(child, nullptr);
    ASSERT_EQ(platform::WaitForObject(child.get(), vistrel_tests::kWaitBoundMs), platform::kWaitObject0);
    std::ifstream in(out);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, hidden ? "show=0" : "show=") << hidden;
  }
  platform::DeleteEnvironmentVariable("VISTREL_SHOW_WINDOW");
  std::filesystem::remove(out);
}

TEST(ParentProcessTest, ChildrenSeeBothVariables) {
  platform::DeleteEnvironmentVariable("EV_ORNSYS_VISTREL_PARENT_PROCESS_ID");
  platform::DeleteEnvironmentVariable("EV_ORNSYS_VISTREL_PARENT_PROCESS_NAME");
  PublishParentProcess();
  std::string id, name;
  ASSERT_TRUE(platform::GetEnvironmentVariable("EV_ORNSYS_VISTREL_PARENT_PROCESS_ID", id));
  EXPECT_EQ(id, std::to_string(platform::ParentProcessId()));
  ASSERT_TRUE(platform::GetEnvironmentVariable("EV_ORNSYS_VISTREL_PARENT_PROCESS_NAME", name));
  EXPECT_EQ(name, platform::ProcessExecutableName(platform::ParentProcessId()));

  // A child started afterwards inherits both.
  const auto out = std::filesystem::temp_directory_path() /
                   ("vistrel_child_env_" + std::to_string(platform::CurrentProcessId()));
  auto child = platform::Process::Start(
      "/bin/sh -c \"echo $EV_ORNSYS_VISTREL_PARENT_PROCESS_ID:$EV_ORNSYS_VISTREL_PARENT_PROCESS_NAME > " +
          out.string() + "\"",
      {});
  ASSERT_NE(child, nullptr);
  ASSERT_EQ(platform::WaitForObject(child.get(), vistrel_tests::kWaitBoundMs), platform::kWaitObject0);
  std::ifstream in(out);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, id + ":" + name);
  std::filesystem::remove(out);
}

}  // namespace
}  // namespace app
