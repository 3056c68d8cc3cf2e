// The main window's print commands over a stand-in client area: which writer or dialog each
// command picks, what the dialog is set to, the mark of Add Range and the button's repeat.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/process/Process.h"
#include "print/commands/MainWindowPrintCommands.h"

using namespace vistrel;

namespace {

// Answers nothing and captures nothing. What matters is its address, by which Recorder::WindowName
// tells the stacks apart.
class NoWindow : public print::iPRINT_WINDOW {
 public:
  platform::WindowHandle EngineWindow() const override { return {}; }
  int32_t MarkedImageCount() const override { return 0; }
  bool InfoShown() const override { return false; }
  bool SecondaryCapture(const uint8_t*, int64_t, const std::string&) override { return false; }
  bool GetCellPosition(int32_t, int32_t&, int32_t&, int32_t&) override { return false; }
};

struct Stack : iPRINT_STACK_OWNER {
  explicit Stack(std::string n) : name(std::move(n)) {}
  std::string name;
  int32_t current = 0, shown = 1, images = 20;
  NoWindow window;
  int32_t CurrentImage() const override { return current; }
  int32_t ShownImageCount() const override { return shown; }
  int32_t ImageCount() const override { return images; }
  int32_t EngineImageCount() const override { return images; }
  int32_t MarkedImageCount() const override { return 0; }
  print::iPRINT_WINDOW& PrintWindow() override { return window; }
  app::TResourceInitialization* PrintResources() override { return nullptr; }
  double GuiScaleFactor() const override { return 1.0; }
};

// Fixed answers for a 2 x 1 area; the recorder notes that a composer job was asked for and does
// not look at the area.
class NoArea : public print::iPRINT_CLIENT_AREA {
 public:
  int32_t Columns() const override { return 2; }
  int32_t Rows() const override { return 1; }
  int32_t ColumnGranularity() const override { return 1; }
  int32_t RowGranularity() const override { return 1; }
  int32_t CellCount() const override { return 2; }
  int32_t ActiveCellIndex() const override { return 0; }
  print::iPRINT_WINDOW* CellWindow(int32_t) override { return nullptr; }
};

// The cells are borrowed pointers into the fixture's stacks. A negative maximized or active means
// none, as the host interface says.
struct Host : iPRINT_COMMAND_HOST {
  std::vector<Stack*> cells;
  int32_t maximized = -1, active = 0;
  bool mpr = false;
  int errors = 0;
  NoArea area;
  bool HasClientArea() const override { return true; }
  std::vector<iPRINT_STACK_OWNER*> PrintScope() override {
    // A maximised cell narrows the scope of an application dialog to itself; otherwise all cells
    // belong to it.
    if (maximized >= 0) return {cells[size_t(maximized)]};
    return {cells.begin(), cells.end()};
  }
  iPRINT_STACK_OWNER* ChosenPrintWindow() override {
    // The maximised cell goes before the active one.
    const int32_t i = maximized >= 0 ? maximized : active;
    return i >= 0 ? cells[size_t(i)] : nullptr;
  }
  print::iPRINT_CLIENT_AREA& PrintClientArea() override { return area; }
  app::TResourceInitialization* PrintResources() override { return nullptr; }
  double GuiScaleFactor() const override { return 1.0; }
  int32_t CellCount() const override { return int32_t(cells.size()); }
  int32_t MaximizedCellIndex() const override { return maximized; }
  int32_t ActiveCellIndex() const override { return active; }
  // There is no bounds check, so an index must name an existing cell; ActiveWindow and
  // MaximizedWindow filter out negative ones before they ask.
  iPRINT_STACK_OWNER* CellPrintWindow(int32_t i) override { return cells[size_t(i)]; }
  bool ActiveWindowShowsMpr() override { return mpr; }
  void ShowNoComposerError() override { ++errors; }
};

// Every writer call and every dialog run, as one line each.
struct Recorder {
  std::vector<std::string> calls;
  bool composerRuns = false;
  // Windows carry no name, so the stack is found by comparing addresses; "?" marks a window that
  // belongs to no cell of the host.
  std::string WindowName(Host& host, print::iPRINT_WINDOW& w) {
    for (Stack* s : host.cells)
      if (&s->window == &w) return s->name;
    return "?";
  }
  // Replaces every action of the struct, so that no job is written, no wizard opens and no
  // composer is looked up. The functions capture the recorder and the host by address, so both
  // must outlive the commands built from them.
  TPrintCommandActions Actions(Host& host) {
    TPrintCommandActions a;
    a.printScreenJob = [this, &host](print::iPRINT_WINDOW& w) {
      calls.push_back("print screen " + WindowName(host, w));
      return true;
    };
    a.windowJob = [this, &host](print::iPRINT_WINDOW& w, const std::string& type) {
      calls.push_back("window job " + WindowName(host, w) + " " + type);
      return true;
    };
    a.composerJob = [this](print::iPRINT_CLIENT_AREA&) {
      calls.push_back("composer job");
      return true;
    };
    a.execute = [this](iDICOM_PRINT_DIALOG_WRAPPER& d, bool autoContinue) {
      // The pointer cast gives null for an application dialog, which picks the other branch; the
      // reference cast there throws if the dialog is neither kind.
      auto* stack = dynamic_cast<TanDICOMPrintDialogWrapperForStack*>(&d);
      TsgPrintGUIController& gui = stack ? stack->Gui() : dynamic_cast<TanDICOMPrintDialogWrapperForApp&>(d).Gui();
      std::string line = std::string(stack ? "stack dialog" : "app dialog") + (gui.IsPreviewTarget() ? " preview" : " print");
      int32_t first = 0, last = 0, skip = 0;
      if (d.IsCurrentViewMode()) line += " view";
      // The dialog's range counts from 1, while the commands select from 0; taking 1 off makes the
      // lines comparable, so 1..20 is recorded as 0..19.
      if (d.GetRange(first, last, skip))
        line.append(" ").append(std::to_string(first - 1)).append("..").append(std::to_string(last - 1));
      // "wait" means the wizard stays for the user, which of these commands AddRange alone asks
      // for.
      line += autoContinue ? " auto" : " wait";
      calls.push_back(line);
    };
    // Reads the flag at the time of the call, so a test can start or stop the composer after the
    // commands were built.
    a.composerRunning = [this] { return composerRuns; };
    a.composerSettingsValid = [] { return true; };
    // A failed activation leaves no line; it shows in the host's error count instead.
    a.activateComposer = [this] {
      if (composerRuns) calls.push_back("activate composer");
      return composerRuns;
    };
    a.clearCancel = [] {};
    return a;
  }
};

class PrintCommands : public ::testing::Test {
 protected:
  // Takes the first n of the four stacks, so n must not exceed 4. The pointers hold because the
  // vector is not resized afterwards.
  void Cells(int n) {
    host.cells.clear();
    for (int i = 0; i < n; ++i) host.cells.push_back(&stacks[size_t(i)]);
  }
  // Clears the record first, so the result holds the calls of this one command and nothing from
  // the set-up before it.
  std::vector<std::string> Run(std::function<void(TanMainWindowPrintCommands&)> command) {
    recorder.calls.clear();
    command(commands);
    return recorder.calls;
  }
  std::vector<Stack> stacks{Stack("A"), Stack("B"), Stack("C"), Stack("D")};
  Host host;
  Recorder recorder;
  // Has to come last: members are initialised in the order of declaration, and this one uses the
  // host and the recorder.
  TanMainWindowPrintCommands commands{host, recorder.Actions(host)};
};

using Calls = std::vector<std::string>;

}  // namespace

TEST_F(PrintCommands, EachCasePicksItsWriterOrDialog) {
  struct Case {
    const char* name;
    int cells;
    int32_t maximized, active;
    void (TanMainWindowPrintCommands::*command)();
    Calls expected;
  };
  // Stack B gets a current image other than 0, so the case without a mark shows both ends: the
  // mark's rest value 0 and the current image 4 give 0..4.
  stacks[1].current = 4;
  // An empty list means that nothing may be called. With one cell and none active, Print Screen
  // has no window to write, and it does not fall back to the dialog.
  const Case cases[] = {
      {"print screen, maximised", 4, 2, 0, &TanMainWindowPrintCommands::PrintScreen, {"print screen C"}},
      {"print screen, one cell", 1, -1, 0, &TanMainWindowPrintCommands::PrintScreen, {"print screen A"}},
      {"print screen, one cell, none active", 1, -1, -1, &TanMainWindowPrintCommands::PrintScreen, {}},
      {"print screen, 2 x 2", 4, -1, 1, &TanMainWindowPrintCommands::PrintScreen, {"app dialog print view auto"}},
      {"add image", 4, -1, 1, &TanMainWindowPrintCommands::AddImage, {"composer job"}},
      {"add image, maximised", 4, 3, 1, &TanMainWindowPrintCommands::AddImage, {"window job D PREVIEW_IMAGE"}},
      {"add page", 4, -1, 1, &TanMainWindowPrintCommands::AddPage, {"app dialog preview view auto"}},
      {"add page, maximised", 4, 0, 1, &TanMainWindowPrintCommands::AddPage, {"window job A PRINT_PREVIEW"}},
      {"add stack", 4, -1, 1, &TanMainWindowPrintCommands::AddStack, {"stack dialog preview 0..19 auto"}},
      {"add stack, none active", 4, -1, -1, &TanMainWindowPrintCommands::AddStack, {}},
      {"add range, no mark", 4, -1, 1, &TanMainWindowPrintCommands::AddRange, {"stack dialog preview 0..4 wait"}},
  };
  // All cases share one commands object, so each must leave the mark at 0 for the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Cells(c.cells);
    host.maximized = c.maximized;
    host.active = c.active;
    EXPECT_EQ(Run([&](TanMainWindowPrintCommands& m) { (m.*c.command)(); }), c.expected);
    EXPECT_EQ(commands.FirstImageOfRange(), 0);
  }
}

TEST_F(PrintCommands, AddRangeUsesTheMarkOrTheView) {
  Cells(2);
  host.active = 0;
  Stack& w = stacks[0];
  // The value -2 is the sign for no mark because -1 is a real mark: the one taken when the engine
  // has no current image.
  struct Case {
    const char* name;
    int32_t markAt;  // the current image when Mark First runs; -2: no mark
    int32_t current, shown;
    const char* expected;
  };
  // In "mark 6, engine now not ready" the current image is -1, so the mark stands in for it and
  // the range is 6..6. A mark of -1 selects the whole stack, 0..19. In the 2 x 2 view at 8 the
  // range is 8 to 8 + 4 - 1.
  const Case cases[] = {
      {"mark 7, current 3", 7, 3, 1, "stack dialog preview 3..7 wait"},
      {"mark 2, current 9", 2, 9, 1, "stack dialog preview 2..9 wait"},
      {"no mark: from image 0", -2, 5, 1, "stack dialog preview 0..5 wait"},
      {"mark met an engine not ready", -1, 5, 1, "stack dialog preview 0..19 wait"},
      {"mark 6, engine now not ready", 6, -1, 1, "stack dialog preview 6..6 wait"},
      {"2 x 2 view at 8", -2, 8, 4, "stack dialog preview 8..11 wait"},
      // An engine not ready in a 2 x 2 view asks for (-1, 2); the wizard drops the sign.
      {"2 x 2 view, engine not ready", -2, -1, 4, "stack dialog preview 1..2 wait"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.markAt != -2) {
      // The current image is first where the mark is to be set and moves to its final place
      // afterwards, like a user scrolling between the two commands.
      w.current = c.markAt;
      commands.MarkFirstImageOfRange();
      EXPECT_EQ(commands.FirstImageOfRange(), c.markAt);
      EXPECT_EQ(commands.Checked(), TPrintCommand::AddRange);
    }
    w.current = c.current;
    w.shown = c.shown;
    EXPECT_EQ(Run([](TanMainWindowPrintCommands& m) { m.AddRange(); }), Calls{c.expected});
    EXPECT_EQ(commands.FirstImageOfRange(), 0);
  }
  // Mark First with no active window marks 0.
  host.active = -1;
  commands.MarkFirstImageOfRange();
  EXPECT_EQ(commands.FirstImageOfRange(), 0);
}

TEST_F(PrintCommands, TheButtonRepeatsTheCheckedCommandElsePrintScreen) {
  Cells(1);
  host.active = 0;
  // Needed before Repeat can find a command: the items start hidden, and a hidden one is not
  // repeated.
  commands.Configure(true, true);
  EXPECT_EQ(Run([](TanMainWindowPrintCommands& m) { m.Repeat(); }), Calls{"print screen A"});
  commands.AddImage();
  EXPECT_EQ(Run([](TanMainWindowPrintCommands& m) { m.Repeat(); }), Calls{"composer job"});
  commands.MarkFirstImageOfRange();
  // Marking is enough to make the button run Add Range. Mark and current image are both 0, hence
  // 0..0.
  EXPECT_EQ(Run([](TanMainWindowPrintCommands& m) { m.Repeat(); }), Calls{"stack dialog preview 0..0 wait"});

  // Without [COMPOSER] the composer items are hidden: the button falls back to Print Screen.
  commands.Configure(true, false);
  // The command itself does not look at its visibility: it runs and becomes the checked one. The
  // check is made in Repeat.
  commands.AddStack();
  EXPECT_EQ(Run([](TanMainWindowPrintCommands& m) { m.Repeat(); }), Calls{"print screen A"});
}

TEST_F(PrintCommands, TheMenuFollowsTheActiveWindowAndTheComposer) {
  Cells(2);
  host.active = 1;
  commands.Configure(false, true);
  EXPECT_FALSE(commands.Visible(TPrintCommand::PrintScreen));
  EXPECT_TRUE(commands.Visible(TPrintCommand::AddStack));
  // Configure showed all composer items; the update hides Show Composer again, as no composer runs
  // yet.
  commands.UpdateMenu();
  EXPECT_FALSE(commands.Visible(TPrintCommand::ShowComposer));
  EXPECT_TRUE(commands.Visible(TPrintCommand::AddRange));
  host.mpr = true;
  recorder.composerRuns = true;
  // Both conditions changed since the last opening: the reconstruction hides the two stack items,
  // and the running composer brings Show Composer back.
  commands.UpdateMenu();
  EXPECT_FALSE(commands.Visible(TPrintCommand::AddRange));
  EXPECT_FALSE(commands.Visible(TPrintCommand::AddStack));
  EXPECT_TRUE(commands.Visible(TPrintCommand::ShowComposer));

  EXPECT_EQ(Run([](TanMainWindowPrintCommands& m) { m.ShowComposer(); }), Calls{"activate composer"});
  recorder.composerRuns = false;
  // Without a composer nothing is recorded, and the host is asked for its error message once.
  EXPECT_EQ(Run([](TanMainWindowPrintCommands& m) { m.ShowComposer(); }), Calls{});
  EXPECT_EQ(host.errors, 1);
}

// The [COMPOSER] settings are read at each opening of the menu: a composer program that goes
// away between two openings hides Add Range and Add Stack, and one that comes back shows them.
TEST_F(PrintCommands, TheMenuReadsTheComposerSettingsAtEachOpening) {
  namespace fs = std::filesystem;
  // The process id keeps test runs going on at the same time out of each other's directory.
  const fs::path root = fs::temp_directory_path() / ("print-menu-" + std::to_string(platform::CurrentProcessId()));
  // Clears what an earlier process with the same id may have left.
  fs::remove_all(root);
  fs::create_directories(root);
  const fs::path ini = root / "program.ini", program = root / "Quill.exe";
  // The unnamed stream closes at the end of the statement, so the settings are on disk before they
  // are read.
  std::ofstream(ini) << "[COMPOSER]\nTempDIR=" << (root / "composer").string() << "\nExecutive=" << program.string()
                     << "\n";
  std::ofstream(program) << "#!/bin/sh\n";
  TPrintCommandActions actions = recorder.Actions(host);
  // Set before the menu is built, because the commands keep their own copy of the actions. The
  // path is captured by reference and lives to the end of the test.
  actions.composerSettingsValid = [&ini] { return orn_ini::TanComposerIni(ini.string()).IsValid(); };
  TanMainWindowPrintCommands menu(host, actions);
  Cells(2);
  host.active = 0;
  menu.Configure(false, true);
  menu.UpdateMenu();
  EXPECT_TRUE(menu.Visible(TPrintCommand::AddRange));
  EXPECT_TRUE(menu.Visible(TPrintCommand::AddStack));
  // The settings file stays as it is: removing the program it names is enough to make the settings
  // invalid.
  fs::remove(program);
  menu.UpdateMenu();
  EXPECT_FALSE(menu.Visible(TPrintCommand::AddRange));
  EXPECT_FALSE(menu.Visible(TPrintCommand::AddStack));
  std::ofstream(program) << "#!/bin/sh\n";
  menu.UpdateMenu();
  EXPECT_TRUE(menu.Visible(TPrintCommand::AddRange));
  EXPECT_TRUE(menu.Visible(TPrintCommand::AddStack));
  fs::remove_all(root);
}

TEST_F(PrintCommands, AStackWindowsOwnButtonAndAddImageItem) {
  Cells(4);
  host.maximized = 2;
  host.active = 1;
  commands.AddPage();
  // Counts the clearing of the cancel flag, which the recorder's own version leaves unseen.
  int cleared = 0;
  TPrintCommandActions actions = recorder.Actions(host);
  actions.clearCancel = [&cleared] { ++cleared; };
  TanMainWindowPrintCommands own(host, actions);
  // Makes Add Page the checked command, which differs from the initial Print Screen, so the last
  // check can tell an untouched value from a reset one. With cell 2 maximised it writes a window
  // job and does not clear the cancel flag.
  own.AddPage();
  // The button: that stack's wizard on its current view, for the print manager, by itself.
  EXPECT_EQ(Run([&](TanMainWindowPrintCommands&) { own.PrintStack(stacks[3]); }),
            Calls{"stack dialog print view auto"});
  // The single clearing comes from PrintStack, as the Add Page before it went past the dialog.
  EXPECT_EQ(cleared, 1);
  // The stack's Add Image item writes the composer job even with a maximised cell.
  EXPECT_EQ(Run([&](TanMainWindowPrintCommands&) { own.AddActiveImage(); }), Calls{"composer job"});
  // Neither changes the command the main window's button repeats.
  EXPECT_EQ(own.Checked(), TPrintCommand::AddPage);
}
