// The main window with the program's real parts (studies panel, study boxes, stack tiles,
// client area and stack windows with their engines Pixtrane.exe), offscreen, on a generated
// file set of one patient with 3 studies of 1, 2 and 5 stacks (global stack indexes 0 | 1 2 |
// 3 to 7): the first study shown after opening, the matrix filled for each size, the stack
// navigation across studies with the question answered by the test, the tool broadcast, and
// the stack windows' commands that reach the main window (the DICOM info panel, the cell
// layout and dragging, the DICOM print hand-offs and lossy mode).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <thread>

#include "app/main/MainWindowParts.h"
#include "gui/widgets/DragDrop.h"
#include "print/composer/ComposerRun.h"
#include "print/composer/tests/PrintErrorBox.h"
#include "app/mainwindow/TFormApplication.h"
#include "derived/mpr/TFormSecondaryMPRSeries.h"
#include "gui/startup/TResourceInitialization.h"
#include "fileset/set/TanDicomFileSet.h"
#include "fileset/testing/TestImages.h"
#include "platform/com/Library.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/tests/MessageBoxAnswers.h"
#include "platform/vcl/tests/Screenshot.h"
#include "platform/windows/Messages.h"
#include "platform/windows/tests/Pump.h"

using vistrel_main::TFormApplication;
namespace fs = std::filesystem;

namespace {

constexpr int kStacks = 8;

// One patient; study s has {1, 2, 5}[s] series of 3 images each, one stack per series. The
// newest study comes first in the file set, so the dates fall with the study.
// A folder of this process's own (ctest runs the cases as parallel processes), removed at exit.
struct TOwnFolder {
  fs::path path = fs::temp_directory_path() / ("main_window_display_" + std::to_string(std::random_device{}()));
  ~TOwnFolder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

const fs::path& ProgramFolder() {
  static const TOwnFolder own;
  static const fs::path folder = [] {
    const fs::path f = own.path;
    fs::remove_all(f);
    const int series[] = {1, 2, 5};
    int n = 0;
    for (int s = 0; s < 3; ++s)
      for (int r = 0; r < series[s]; ++r)
        for (int i = 0; i < 3; ++i) {
          ORN_dicom::testing::TestImage image;
          image.patientID = "PID1";
          image.patientName = "Display^Test";
          image.studyUID = "1.2.826.0.1.3680043.9.7779." + std::to_string(s + 1);
          image.seriesUID = image.studyUID + "." + std::to_string(r + 1);
          image.seriesNumber = std::to_string(r + 1);
          image.sopInstance = image.seriesUID + "." + std::to_string(i + 1);
          image.studyDate = "2024010" + std::to_string(9 - s);
          image.instanceNumber = i + 1;
          image.position = std::vector<double>{0, 0, static_cast<double>(i)};
          image.rows = image.columns = 16;
          fs::create_directories(f / "IMG");
          EXPECT_TRUE(ORN_dicom::testing::WriteTestImage((f / "IMG" / ("IM" + std::to_string(++n))).string(), image));
        }
    ORN_dicom::TanDicomFileSet set;
    EXPECT_TRUE(set.BuildFromFolder(f.string(), false)) << set.GetLastError();
    EXPECT_TRUE(set.BuildStacks(true)) << set.GetLastError();
    EXPECT_TRUE(set.SaveDicomDir(false)) << set.GetLastError();
    return f;
  }();
  return folder;
}

using platform::testing::PumpUntil;

void Pump(int milliseconds) {
  PumpUntil([] { return false; }, milliseconds);
}

class MainWindowDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    parts_ = std::make_unique<vistrel_program::TProgramParts>();
    form_ = std::make_unique<TFormApplication>(nullptr, vistrel_program::MainWindowParts(*parts_));
    // As the program joins them: the stack windows get the main window's closures and the tag
    // viewer as their DICOM info panel.
    vistrel_program::ConnectMainWindow(*parts_, *form_);
    form_->ExecutableFolderPath = ProgramFolder().string() + "/";
    form_->MessageBoxHook = [this](const std::wstring& text, const std::wstring&, uint32_t) {
      questions_.push_back(text);
      if (answers_.empty()) return IDOK;
      const int answer = answers_.front();
      answers_.erase(answers_.begin());
      return answer;
    };
    form_->SetBounds(0, 0, 1200, 800);
    form_->Show();
    // The test opens the file set itself, not on the timer that showing arms.
    platform::KillTimer(form_->Handle(), form_->StartTimerId());
    // The studies panel shown, as the program's patient display shows it from the start-up record.
    form_->pnlLeft->SetVisible(true);
    form_->Splitter->SetVisible(true);
    form_->OpenStandaloneFileSet();
    ASSERT_NO_FATAL_FAILURE(ShowFirstStudy());
  }
  // A patient of several studies opens with no stack shown: the first study is chosen, as its
  // one tile's click (or the navigator) chooses it.
  void ShowFirstStudy() {
    ASSERT_TRUE(PumpUntil([this] { return form_->FStudyBoxesComplete; }));
    EXPECT_LT(Area().FindFirstFilledCell(), 0);
    EXPECT_EQ(form_->FStudyIndex, -1);
    EXPECT_EQ(form_->FStackIndex, -1);
    form_->ShowStudy(0, 0, 0);
    ASSERT_TRUE(WaitForEngines());
  }
  void TearDown() override {
    vistrel::print::SetShowComposerCommand(nullptr);  // the command runs on the window
    form_.reset();
    parts_.reset();
  }

  vistrel_main::iSTUDIES_PANEL& Panel() { return *form_->FStudyBoxFrameSet; }
  vistrel_main::iCLIENT_AREA& Area() { return *form_->FClientArea; }

  // The global stack index of each cell's window, -1 for an empty cell.
  std::vector<int> Cells() {
    std::vector<int> cells;
    for (int i = 0; i < Area().CellCount(); ++i)
      cells.push_back(Area().CellHasWindow(i) ? Panel().GetStackIndexByWindow(Area().CellWindowHandle(i)) : -1);
    return cells;
  }
  TFrameStackWindow* Frame(int cell) {
    auto* view = dynamic_cast<vistrel_program::TStackWindowView*>(Area().CellWindow(cell));
    return view ? view->Get() : nullptr;
  }
  // Every window of the matrix has an engine that answered.
  bool WaitForEngines() {
    return PumpUntil([this] {
      for (int i = 0; i < Area().CellCount(); ++i)
        if (TFrameStackWindow* frame = Frame(i); frame && !frame->EngineReady() && !frame->EngineFailed())
          return false;
      return true;
    });
  }
  // A point of a cell's window on the screen: its centre as the cursor centring computes it, or
  // one of its corner pixels.
  TPoint Centre(int cell) {
    const TPoint a = Corner(cell, false), b = Corner(cell, true);
    return {(a.x + b.x) / 2, (a.y + b.y) / 2};
  }
  TPoint Corner(int cell, bool last) {
    TFrameStackWindow* f = Frame(cell);
    return f->ClientToScreen(last ? TPoint{f->Width() - 1, f->Height() - 1} : TPoint{0, 0});
  }
  void SetMatrixAndFill(int columns, int rows) {
    form_->SetMatrix(columns, rows);
    form_->FillMatrix();
    ASSERT_TRUE(WaitForEngines());
    Pump(100);
  }

  std::unique_ptr<vistrel_program::TProgramParts> parts_;
  std::unique_ptr<TFormApplication> form_;
  std::vector<std::wstring> questions_;
  std::vector<int> answers_;
};

// The patient of three studies opened with nothing shown (the fixture checks), its first study
// chosen: that study's one stack shows.
TEST_F(MainWindowDisplay, ChoosingTheFirstStudyShowsItsStackAndKeepsTheButtonsInStep) {
  EXPECT_EQ(Panel().BoxCount(), 3);
  EXPECT_EQ(Panel().GetStackCount(), kStacks);
  EXPECT_EQ(Cells(), std::vector<int>({0}));
  EXPECT_EQ(form_->FPatientIndex, 0);
  EXPECT_EQ(form_->FStudyIndex, 0);
  EXPECT_EQ(form_->FStackIndex, 0);
  EXPECT_TRUE(Panel().Box(0)->IsExpanded());
  EXPECT_FALSE(Panel().Box(1)->IsExpanded());
  EXPECT_EQ(Area().GetActiveCellIndex(), 0);
  // Hidden stacks follow the only one shown: next and last only.
  EXPECT_FALSE(form_->tnPrevStack->Enabled());
  EXPECT_FALSE(form_->tbFirstStack->Enabled());
  EXPECT_TRUE(form_->tbNextStack->Enabled());
  EXPECT_TRUE(form_->tbLastStack->Enabled());
  EXPECT_TRUE(questions_.empty());
}

// The study boxes size the studies panel through the main window: a box collapsed or expanded
// gives it the remembered width, or with minimise-to-icons down the boxes' content width; a
// box that built its tiles fits it to their width when fitting is on. The boxes also know the
// session mode and register their titles as dynamic hints.
TEST_F(MainWindowDisplay, StudyBoxesSizeTheStudiesPanelThroughTheMainWindow) {
  vistrel_main::iSTUDY_BOX* second = Panel().Box(1);
  ASSERT_NE(second, nullptr);
  form_->tbMinimizeToIcons->SetDown(false);
  form_->FStudiesPanelWidth = 321;
  ASSERT_TRUE(second->Expand());
  EXPECT_EQ(form_->pnlLeft->Width(), 321);
  form_->tbMinimizeToIcons->SetDown(true);
  ASSERT_TRUE(second->Collapse());
  EXPECT_EQ(form_->pnlLeft->Width(), Panel().GetPreferredWidth() + form_->ResizeBarWidth());

  form_->FFitStudiesPanel = true;
  parts_->BrowserHost.FitStudiesPanelWidth(250);
  EXPECT_EQ(form_->pnlLeft->Width(), 250 + form_->ResizeBarWidth() + 2);
  EXPECT_EQ(form_->FStudiesPanelWidth, 250 + form_->ResizeBarWidth() + 2);

  // Told once the session number is set: the study boxes and the DICOM print button follow it.
  for (const bool session : {true, false}) {
    vistrel_program::ShowSessionMode(*parts_, *form_, session);
    EXPECT_EQ(parts_->BrowserHost.SessionMode, session);
    EXPECT_EQ(form_->tbDicomPrint->Visible(), session);
  }
  ASSERT_TRUE(parts_->BrowserHost.SetDynamicHint);
  parts_->BrowserHost.SetDynamicHint("study title", L"A study");
  EXPECT_STREQ(form_->FDynamicHints->GetHint("study title"), L"A study");
}

// The composer's first show after a job was handed over runs the main window's Show Composer
// command: with no composer open it says so, once.
TEST_F(MainWindowDisplay, TheComposersFirstShowRunsTheMainWindowsShowComposerCommand) {
  questions_.clear();
  vistrel::print::ShowComposerOnce();
  vistrel::print::ShowComposerOnce();
  EXPECT_EQ(questions_, std::vector<std::wstring>{form_->Texts.msgNoOpenComposerInstances});
}

// A stack window placed from its tile shows the tile's icon while it is dragged.
TEST_F(MainWindowDisplay, AStackWindowTakesItsTilesIconAsItsDragPicture) {
  TFrameStackWindow* frame = Frame(0);
  ASSERT_NE(frame, nullptr);
  app::TfrmDragDrop* drag = nullptr;
  for (int i = 0; i < frame->ComponentCount() && drag == nullptr; ++i)
    drag = dynamic_cast<app::TfrmDragDrop*>(frame->Components(i));
  ASSERT_NE(drag, nullptr);
  EXPECT_FALSE(drag->imgIcon->Picture()->Empty());
}

// A series or study job's stacks take the picture size of the active window's work area,
// whichever window exports; with no active window, 512 x 512.
TEST_F(MainWindowDisplay, AnExportJobTakesItsPictureSizeFromTheActiveWindow) {
  form_->SetMatrix(2, 1);
  form_->FillMatrix();
  ASSERT_TRUE(WaitForEngines());
  // The second window twice as wide as the first, so the two sizes differ.
  Frame(0)->WorkArea()->SetBounds(0, 0, 100, 80);
  Frame(1)->WorkArea()->SetBounds(0, 0, 200, 90);
  for (int active : {1, 0}) {
    SCOPED_TRACE(active);
    Frame(active)->Activate(0);
    Pump(50);
    ASSERT_EQ(Area().GetActiveCellIndex(), active);
    int32_t columns = 0, rows = 0;
    vistrel_program::ActiveWindowPictureSize(*form_, columns, rows);
    EXPECT_EQ(columns, Frame(active)->WorkArea()->ClientWidth());
    EXPECT_EQ(rows, Frame(active)->WorkArea()->ClientHeight());
  }
  EXPECT_NE(Frame(0)->WorkArea()->ClientWidth(), Frame(1)->WorkArea()->ClientWidth());
  Area().ReleaseAllWindows();
  ASSERT_LT(Area().GetActiveCellIndex(), 0);
  int32_t columns = 0, rows = 0;
  vistrel_program::ActiveWindowPictureSize(*form_, columns, rows);
  EXPECT_EQ(columns, 512);
  EXPECT_EQ(rows, 512);
}

// The export program starts through the outside programs' one start: a start that fails says
// "Unable to start " with the command first; the run then reports its own failure.
TEST(ExportProgramStart, AFailedStartSaysUnableToStartBeforeTheRunsOwnFailure) {
  const fs::path root = fs::temp_directory_path() / ("export_launch_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "bin");
  fs::create_directories(root / "job");
  const fs::path program = root / "bin" / "Snapsheaf.exe";
  std::ofstream(program) << "#!/bin/sh\nexit 0\n";
  fs::permissions(program, fs::perms::owner_read | fs::perms::owner_write);  // cannot start
  ORN_xml::TanJobInfo job;
  job.location_path = platform::Utf8ToWide((root / "job").string());
  job.patients.emplace_back();
  std::vector<std::string> boxes;
  vistrel::print::SetPrintErrorBox([&](const std::string& text, const std::string& caption) {
    boxes.push_back(caption + ": " + text);
  });
  std::unique_ptr<platform::Process> started;
  EXPECT_EQ(ORN_xml::StartExportJob(job, (root / "bin").string() + "/", vistrel_program::LaunchExportProgram, &started),
            ORN_xml::ExportRunResult::StartFailed);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].rfind("windows API error: Unable to start " + program.string() + " ", 0), 0u) << boxes[0];
  EXPECT_EQ(std::wstring(ORN_xml::ExportRunMessage(ORN_xml::ExportRunResult::StartFailed)),
            L"Cannot start Export BMP\\JPEG utility.");
  EXPECT_FALSE(started);
  // A program that can start: started, its handle given, nothing said.
  fs::permissions(program, fs::perms::owner_all);
  EXPECT_EQ(ORN_xml::StartExportJob(job, (root / "bin").string() + "/", vistrel_program::LaunchExportProgram, &started),
            ORN_xml::ExportRunResult::Started);
  EXPECT_TRUE(started);
  EXPECT_EQ(boxes.size(), 1u);
  vistrel::print::SetPrintErrorBox(nullptr);
  fs::remove_all(root);
}

TEST_F(MainWindowDisplay, FillMatrixForEachMatrixSize) {
  struct Case {
    int columns, rows;
    std::vector<int> cells;
  };
  const Case cases[] = {
      {1, 1, {0}},
      {2, 1, {0, 1}},
      {1, 2, {0, 1}},
      {2, 2, {0, 1, 2, 3}},
      {3, 2, {0, 1, 2, 3, 4, 5}},
      {3, 3, {0, 1, 2, 3, 4, 5, 6, 7, -1}},  // more cells than stacks
      {1, 1, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows));
    SetMatrixAndFill(c.columns, c.rows);
    EXPECT_EQ(Cells(), c.cells);
    EXPECT_EQ(Area().GetActiveCellIndex(), 0);
    // The panel follows the matrix: a box is open exactly when it shows a stack.
    const int shownTo = *std::max_element(c.cells.begin(), c.cells.end());
    EXPECT_TRUE(Panel().Box(0)->IsExpanded());
    EXPECT_EQ(Panel().Box(1)->IsExpanded(), shownTo >= 1);
    EXPECT_EQ(Panel().Box(2)->IsExpanded(), shownTo >= 3);
    // Each window's header mark names its study's place in time: the studies' dates fall.
    const wchar_t* ages[] = {L"latest study", L"previous study", L"previous to previous study"};
    for (size_t cell = 0; cell < c.cells.size(); ++cell) {
      if (c.cells[cell] < 0) continue;
      const int study = c.cells[cell] == 0 ? 0 : c.cells[cell] <= 2 ? 1 : 2;
      ASSERT_NE(Frame(int(cell)), nullptr);
      EXPECT_EQ(Frame(int(cell))->pbChronologicalOrder->Hint(), ages[study]) << "cell " << cell;
    }
  }
  EXPECT_TRUE(questions_.empty());
}

TEST_F(MainWindowDisplay, FillMatrixFollowsTheActiveWindowAndTheRangeRules) {
  SetMatrixAndFill(2, 2);
  // The active window shows stack 3; the run from 3 would not fill the matrix: it starts at 3
  // lowered so that four stacks fit... here 3 + 4 <= 8, so 3 to 6 with 3 active.
  Frame(3)->Activate(0);
  Pump(50);
  EXPECT_EQ(form_->FillMatrix(), 1);
  ASSERT_TRUE(WaitForEngines());
  EXPECT_EQ(Cells(), std::vector<int>({3, 4, 5, 6}));
  EXPECT_EQ(Area().GetActiveCellIndex(), 0);
  // Stack 6 active: 6 + 4 > 8, so the run starts at 4 and stack 6 stays the active one.
  Frame(3)->Activate(0);
  Pump(50);
  form_->FillMatrix();
  ASSERT_TRUE(WaitForEngines());
  EXPECT_EQ(Cells(), std::vector<int>({4, 5, 6, 7}));
  EXPECT_EQ(Area().GetActiveCellIndex(), 2);

  // ShowStackRange: the active stack may be any shown one or the one just past the run (then
  // none is activated); two past the run is refused and leaves the matrix empty, as are starts
  // and actives outside the stacks.
  struct Case {
    int start, active;
    bool shown;
    std::vector<int> cells;
  };
  const Case cases[] = {
      {2, 5, true, {2, 3, 4, 5}},  {2, 6, true, {2, 3, 4, 5}},      {2, 7, false, {-1, -1, -1, -1}},
      {2, 1, false, {-1, -1, -1, -1}},
      {6, 7, true, {4, 5, 6, 7}},  {8, -1, false, {-1, -1, -1, -1}}, {-1, -1, false, {-1, -1, -1, -1}},
      {0, -1, true, {0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + "/" + std::to_string(c.active));
    EXPECT_EQ(form_->ShowStackRange(c.start, c.active), c.shown);
    ASSERT_TRUE(WaitForEngines());
    EXPECT_EQ(Cells(), c.cells);
  }
}

// One navigation step: what it does, the answers to its questions, then the matrix.
struct Step {
  const char* name;
  std::function<void(TFormApplication&)> action;
  std::vector<int> answers;
  std::vector<int> cells;
  int active;
  int questions;
};

void RunSteps(MainWindowDisplay* test, TFormApplication& form, const std::vector<Step>& steps,
              std::vector<std::wstring>& questions, std::vector<int>& answers,
              const std::function<std::vector<int>()>& cells, const std::function<int()>& active,
              const std::function<bool()>& ready) {
  (void)test;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    questions.clear();
    answers = step.answers;
    step.action(form);
    ASSERT_TRUE(ready());
    Pump(100);
    EXPECT_EQ(cells(), step.cells);
    EXPECT_EQ(active(), step.active);
    EXPECT_EQ(static_cast<int>(questions.size()), step.questions);
    for (const std::wstring& q : questions) EXPECT_EQ(q, L"You are about to go to another study!");
  }
}

auto Next = [](TFormApplication& f) { f.tbNextStack->Click(); };
auto Previous = [](TFormApplication& f) { f.tnPrevStack->Click(); };
auto NextPage = [](TFormApplication& f) { f.NextStackPage(); };
auto PreviousPage = [](TFormApplication& f) { f.PreviousStackPage(); };
auto First = [](TFormApplication& f) { f.tbFirstStack->Click(); };
auto Last = [](TFormApplication& f) { f.tbLastStack->Click(); };

TEST_F(MainWindowDisplay, NavigationInAOneCellMatrixAcrossStudies) {
  const std::vector<Step> steps = {
      // Into the collapsed second study: asked; Cancel changes nothing.
      {"next, cancelled", Next, {IDCANCEL}, {0}, 0, 1},
      {"next into study 2", Next, {IDOK}, {1}, 0, 1},
      {"next within study 2", Next, {}, {2}, 0, 0},
      {"next into study 3", Next, {IDOK}, {3}, 0, 1},
      {"previous back into study 2", Previous, {IDOK}, {2}, 0, 1},
      {"last", Last, {IDOK}, {7}, 0, 1},
      {"next at the end does nothing", Next, {}, {7}, 0, 0},
      {"previous page", PreviousPage, {}, {6}, 0, 0},
      {"first", First, {IDOK}, {0}, 0, 1},
      {"previous at the start does nothing", Previous, {}, {0}, 0, 0},
      {"next page", NextPage, {IDOK}, {1}, 0, 1},
  };
  RunSteps(this, *form_, steps, questions_, answers_, [this] { return Cells(); },
           [this] { return Area().GetActiveCellIndex(); }, [this] { return WaitForEngines(); });
  EXPECT_EQ(form_->FStackIndex >= 0, true);
}

TEST_F(MainWindowDisplay, NavigationInATwoByTwoMatrix) {
  SetMatrixAndFill(2, 2);
  const std::vector<Step> steps = {
      {"next activates cell 1", Next, {}, {0, 1, 2, 3}, 1, 0},
      {"next activates cell 2", Next, {}, {0, 1, 2, 3}, 2, 0},
      {"next activates cell 3", Next, {}, {0, 1, 2, 3}, 3, 0},
      // From the last cell the windows shift and stack 4 comes into cell 3 (study 3 is open).
      {"next brings stack 4", Next, {}, {1, 2, 3, 4}, 3, 0},
      {"next page brings the rest, one at a time", NextPage, {}, {4, 5, 6, 7}, 3, 0},
      {"previous activates cell 2", Previous, {}, {4, 5, 6, 7}, 2, 0},
      {"first asks once for the closed first studies", First, {IDOK}, {0, 1, 2, 3}, 0, 1},
      {"last", Last, {}, {4, 5, 6, 7}, 3, 0},
      // One stack per pass: the first and the second study are each asked about once.
      {"previous page", PreviousPage, {IDOK, IDOK}, {0, 1, 2, 3}, 0, 2},
  };
  RunSteps(this, *form_, steps, questions_, answers_, [this] { return Cells(); },
           [this] { return Area().GetActiveCellIndex(); }, [this] { return WaitForEngines(); });
}

TEST_F(MainWindowDisplay, NavigationMessagesFromTheKeyboardCollapseABurst) {
  SetMatrixAndFill(2, 2);
  // Page Down three times before the queue is served: one step.
  for (int i = 0; i < 3; ++i) form_->ApplicationEvents1->ShortCut(0x22, 0);
  ASSERT_TRUE(platform::PeekMessage(form_->Handle(), vistrel_main::kWmNextStack, vistrel_main::kWmNextStack));
  Pump(300);
  ASSERT_TRUE(WaitForEngines());
  EXPECT_EQ(Area().GetActiveCellIndex(), 1);
  EXPECT_FALSE(platform::PeekMessage(form_->Handle(), vistrel_main::kWmNextStack, vistrel_main::kWmNextStack));
  // End and Home.
  form_->ApplicationEvents1->ShortCut(0x23, 0);
  Pump(300);
  ASSERT_TRUE(WaitForEngines());
  Pump(100);
  EXPECT_EQ(Cells(), std::vector<int>({4, 5, 6, 7}));
  answers_ = {IDOK};
  form_->ApplicationEvents1->ShortCut(0x24, 0);
  Pump(300);
  ASSERT_TRUE(WaitForEngines());
  Pump(100);
  EXPECT_EQ(Cells(), std::vector<int>({0, 1, 2, 3}));
}

TEST_F(MainWindowDisplay, ToolButtonsReachEveryWindowOfTheMatrix) {
  SetMatrixAndFill(2, 1);
  // What the windows receive of the stack-window messages.
  std::vector<std::vector<std::pair<platform::WParam, platform::LParam>>> received(2);
  for (int cell = 0; cell < 2; ++cell) {
    TFrameStackWindow* frame = Frame(cell);
    ASSERT_NE(frame, nullptr);
    auto inner = frame->WindowProc;
    frame->WindowProc = [inner, &received, cell](uint32_t m, platform::WParam w, platform::LParam l) {
      // What the main window sends itself (a relay carries the reporting window's handle).
      if ((m == 0x8864 || m == 0x8806) && (w == 0 || w == 0xFFFFFFFF))
        received[static_cast<size_t>(cell)].push_back({w, m == 0x8806 ? -l - 1 : l});
      return inner(m, w, l);
    };
  }
  struct Case {
    const char* name;
    TToolButton* button;
    std::vector<std::pair<platform::WParam, platform::LParam>> messages;  // 0x8806 noted as -kind - 1
    std::function<bool(TFrameStackWindow*)> effect;
  };
  form_->FMeasurementType = 3;
  const Case cases[] = {
      {"window level", form_->tbVOI, {{0, 2}}, [](TFrameStackWindow* f) { return f->tbVOI->Down(); }},
      {"pan", form_->tbPan, {{0, 3}}, [](TFrameStackWindow* f) { return f->tbPan->Down(); }},
      {"navigator", form_->tbNavigator, {{0, 4}}, [](TFrameStackWindow* f) { return f->tbNavigator->Down(); }},
      {"magnifier", form_->tbMagnifier, {{0, 5}}, [](TFrameStackWindow* f) { return f->tbMagnifier->Down(); }},
      {"measurement", form_->tbMeasurement, {{0, 6}, {0, -4}},
       [](TFrameStackWindow* f) { return f->tbMeasurement->Down(); }},
      {"edge", form_->tbEdgeEnhancement, {{0, 7}}, nullptr},
      {"zoom", form_->tbZoom, {{0, 1}}, [](TFrameStackWindow* f) { return f->tbZoom->Down(); }},
      {"link on", form_->tbLink, {{0xFFFFFFFF, 17}}, [](TFrameStackWindow* f) { return f->tbLink->Down(); }},
      {"reset while linked", form_->tbReset, {{0, 0x10009}}, nullptr},
      {"palette on", form_->tbPaletteColor, {{0xFFFFFFFF, 19}}, nullptr},
      {"palette off", form_->tbPaletteColor, {{0, 19}}, nullptr},
      {"inverse: no message, set at once", form_->tbInverse, {},
       [](TFrameStackWindow* f) { return f->IsInverse(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (auto& r : received) r.clear();
    c.button->Click();
    // The link comes back only with the windows' replies to the reset.
    if (c.button == form_->tbReset) {
      EXPECT_FALSE(form_->tbLink->Down());
    }
    if (c.button == form_->tbInverse) {
      for (int cell = 0; cell < 2; ++cell) EXPECT_TRUE(c.effect(Frame(cell)));  // before the queue runs
    }
    Pump(200);
    for (int cell = 0; cell < 2; ++cell) {
      EXPECT_EQ(received[static_cast<size_t>(cell)], c.messages) << "cell " << cell;
      if (c.effect) {
        EXPECT_TRUE(c.effect(Frame(cell))) << "cell " << cell;
      }
    }
  }
}

// A step forward shows the new window's first image, a step back its last one (the stacks have
// 3 images; every window starts on its second).
TEST_F(MainWindowDisplay, StepsShowTheFirstImageForwardAndTheLastImageBack) {
  SetMatrixAndFill(2, 2);
  const auto fromSecondImage = [this] {
    for (int cell = 0; cell < 4; ++cell) ASSERT_TRUE(Frame(cell)->GoToImage(1));
    ASSERT_TRUE(PumpUntil([this] {
      for (int cell = 0; cell < 4; ++cell)
        if (Frame(cell)->CurrentImageIndex() != 1) return false;
      return true;
    }));
  };
  struct Step {
    const char* name;
    std::function<void(TFormApplication&)> action;
    std::vector<int> cells;
    int active, image, questions;
  };
  const auto activateFirstCell = [this](TFormApplication&) { Area().CellWindow(0)->Activate(); };
  const std::vector<Step> steps = {
      {"next activates cell 1", Next, {0, 1, 2, 3}, 1, 0, 0},
      {"previous back to cell 0", Previous, {0, 1, 2, 3}, 0, 2, 0},
      {"last", Last, {4, 5, 6, 7}, 3, 2, 0},
      {"previous from cell 0 brings stack 3 in",
       [&](TFormApplication& f) {
         activateFirstCell(f);
         Pump(100);
         f.tnPrevStack->Click();
       },
       {3, 4, 5, 6}, 0, 2, 0},
      {"first", First, {0, 1, 2, 3}, 0, 0, 1},
      {"next from cell 3 brings stack 4 in",
       [&](TFormApplication& f) {
         Area().CellWindow(3)->Activate();
         Pump(100);
         f.tbNextStack->Click();
       },
       {1, 2, 3, 4}, 3, 0, 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    ASSERT_NO_FATAL_FAILURE(fromSecondImage());
    questions_.clear();
    step.action(*form_);
    ASSERT_TRUE(WaitForEngines());
    Pump(100);
    EXPECT_EQ(Cells(), step.cells);
    EXPECT_EQ(Area().GetActiveCellIndex(), step.active);
    EXPECT_TRUE(PumpUntil([&] { return Frame(step.active)->CurrentImageIndex() == step.image; }))
        << "image " << Frame(step.active)->CurrentImageIndex();
    EXPECT_EQ(static_cast<int>(questions_.size()), step.questions);
  }
}

// A stack window paging past its last or before its first image steps to the next or the
// previous stack, and the cursor follows into the new cell unless it already lies inside it
// (its last row and column count as inside).
TEST_F(MainWindowDisplay, CursorIsCentredOnTheNewCellOnlyWhenOutsideIt) {
  SetMatrixAndFill(2, 2);
  struct Step {
    const char* name;
    bool next;
    std::function<TPoint()> cursor;  // where the cursor stands before the step
    std::vector<int> cells;
    int active;
    std::function<TPoint()> after;  // where it stands after
  };
  const TPoint away = form_->ClientToScreen({2, 2});  // on the tool bar, in no cell
  const std::vector<Step> steps = {
      {"next from cell 0, cursor outside", true, [&] { return away; }, {0, 1, 2, 3}, 1, [&] { return Centre(1); }},
      {"next, cursor on the last pixel of cell 2", true, [&] { return Corner(2, true); }, {0, 1, 2, 3}, 2,
       [&] { return Corner(2, true); }},
      {"next, cursor on the first pixel of cell 3", true, [&] { return Corner(3, false); }, {0, 1, 2, 3}, 3,
       [&] { return Corner(3, false); }},
      {"next brings stack 4 into cell 3, cursor in cell 0", true, [&] { return Centre(0); }, {1, 2, 3, 4}, 3,
       [&] { return Centre(3); }},
      {"previous, cursor just past cell 2's last column", false,
       [&] { return TPoint{Corner(2, true).x + 1, Centre(2).y}; }, {1, 2, 3, 4}, 2, [&] { return Centre(2); }},
      {"previous from cell 0 brings stack 0, cursor outside", false,
       [&] {
         form_->tnPrevStack->Click();  // activates cell 1
         form_->tnPrevStack->Click();  // activates cell 0
         EXPECT_EQ(Area().GetActiveCellIndex(), 0);
         return away;
       },
       {0, 1, 2, 3}, 0, [&] { return Centre(0); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    const TPoint before = step.cursor();
    SetCursorPos(before.x, before.y);
    step.next ? form_->OnNextStack() : form_->OnPreviousStack();
    ASSERT_TRUE(WaitForEngines());
    Pump(100);
    EXPECT_EQ(Cells(), step.cells);
    EXPECT_EQ(Area().GetActiveCellIndex(), step.active);
    const TPoint want = step.after(), cursor = GetCursorPos();
    EXPECT_EQ(cursor.x, want.x);
    EXPECT_EQ(cursor.y, want.y);
  }
  // No step (the first stack is shown and active): the cursor stays.
  SetCursorPos(away.x, away.y);
  form_->OnPreviousStack();
  EXPECT_EQ(GetCursorPos().x, away.x);
  EXPECT_EQ(GetCursorPos().y, away.y);
  EXPECT_EQ(Cells(), std::vector<int>({0, 1, 2, 3}));
}

// With a cell maximized, the navigation moves the maximized view over the filled cells and
// leaves the matrix as it is; the cursor follows a step back only.
TEST_F(MainWindowDisplay, NavigationWhileACellIsMaximizedMovesTheMaximizedView) {
  SetMatrixAndFill(2, 2);
  Frame(1)->tbOnOff->Click();  // the window's own maximize button
  ASSERT_EQ(Area().MaximizedIndex(), 1);
  const TPoint away = form_->ClientToScreen({2, 2});
  struct Step {
    const char* name;
    std::function<void(TFormApplication&)> action;
    int maximized;
    bool centred;  // the cursor went to the centre of the maximized window
  };
  const std::vector<Step> steps = {
      {"next button", Next, 2, false},
      {"next page", NextPage, 3, false},
      {"a window paging before its first image", [](TFormApplication& f) { f.OnPreviousStack(); }, 2, true},
      {"previous page", PreviousPage, 1, false},
      {"a window paging past its last image", [](TFormApplication& f) { f.OnNextStack(); }, 2, false},
      {"previous button", Previous, 1, false},
      {"previous again", Previous, 0, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    SetCursorPos(away.x, away.y);
    step.action(*form_);
    ASSERT_TRUE(WaitForEngines());
    Pump(100);
    EXPECT_EQ(Area().MaximizedIndex(), step.maximized);
    EXPECT_EQ(Cells(), std::vector<int>({0, 1, 2, 3}));
    // The maximized window fills the client area; the others are hidden behind it.
    TFrameStackWindow* shown = Frame(step.maximized);
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->Visible());
    EXPECT_GE(shown->Width(), Area().Control()->ClientWidth() - 8);
    const TPoint want = step.centred ? Centre(step.maximized) : away, cursor = GetCursorPos();
    EXPECT_EQ(cursor.x, want.x);
    EXPECT_EQ(cursor.y, want.y);
  }
  EXPECT_TRUE(questions_.empty());
}

// The screenshot run (a display server, VISTREL_SCREENSHOTS naming the folder): the window with
// the 2 x 2 matrix filled with the first four stacks, each drawn by its engine.
TEST_F(MainWindowDisplay, ScreenshotOfTheFilledTwoByTwoMatrix) {
  const char* folder = std::getenv("VISTREL_SCREENSHOTS");
  if (!folder) GTEST_SKIP() << "VISTREL_SCREENSHOTS names no folder";
  SetMatrixAndFill(2, 2);
  ASSERT_EQ(Cells(), std::vector<int>({0, 1, 2, 3}));
  // The 16 x 16 images enlarged, so a person sees each stack's picture.
  for (int cell = 0; cell < 4; ++cell) {
    ASSERT_TRUE(PumpUntil([&] { return Frame(cell)->WorkArea()->FramesTaken() > 0; })) << cell;
    Frame(cell)->SetZoomFactor(12, false);
    ASSERT_TRUE(PumpUntil([&] { return Frame(cell)->CurrentZoom() == 12.0; })) << cell;
  }
  ASSERT_TRUE(WaitUntilExposed(form_.get(), 5000));
  Pump(500);
  EXPECT_TRUE(SaveScreenshot(form_.get(), std::string(folder) + "/matrix_2x2_filled.png"));
}

// The value the tag viewer shows for a tag such as L"0008 : 0018", without its padding.
std::wstring ShownValue(vistrel_program::TDicomInfoPanel& info, const std::wstring& tag) {
  TTntStringGrid* grid = info.Panel()->GetTagGrid()->gInfo;
  for (int r = grid->FixedRows(); r < grid->RowCount(); ++r)
    if (grid->Cells(0, r) == tag) {
      std::wstring value = grid->Cells(3, r);
      while (!value.empty() && (value.back() == L' ' || value.back() == L'\0')) value.pop_back();
      return value;
    }
  return L"(no row " + tag + L")";
}

// A real wheel turn over a window's picture, as the system delivers it.
void Wheel(TFrameStackWindow* frame, int delta) {
  TgbWorkAreaPanel* panel = frame->WorkArea();
  const TPoint p = panel->ClientToScreen(TPoint{panel->Width() / 2, panel->Height() / 2});
  platform::SendMessage(panel->Handle(), ORN_image::engine_msg::kWmMouseWheel, platform::WParam(uint16_t(int16_t(delta))) << 16,
                        platform::LParam((uint32_t(uint16_t(p.y)) << 16) | uint16_t(p.x)));
}

TEST_F(MainWindowDisplay, DicomInfoDocksTheTagViewerOnTheCurrentImageAndFollowsTheWheel) {
  TFrameStackWindow* frame = Frame(0);
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(frame->EngineReady());
  // The program's windows get the start-up record when they enter a cell; this test's window
  // has none, so the frame gets one here.
  app::TResourceInitialization record;
  frame->ApplyGuiSettings(&record);
  frame->tbDICOMInfoGrid->SetDown(true);
  frame->tbDICOMInfoGrid->OnClick(frame->tbDICOMInfoGrid);
  auto* info = dynamic_cast<vistrel_program::TDicomInfoPanel*>(frame->DicomInfoPanel());
  ASSERT_NE(info, nullptr) << "the program's factory makes the tag viewer's panel";
  EXPECT_EQ(info->Panel()->Parent(), frame->pnlBase);
  EXPECT_EQ(info->Panel()->Align(), alBottom);
  EXPECT_TRUE(info->Panel()->Visible());
  EXPECT_TRUE(frame->sptDICOMInfoGrid->Visible());
  // Docked below the picture, which keeps the rest of the base panel.
  TControl* picture = frame->pnlWorkArea;
  EXPECT_GT(info->Panel()->Height(), 100);
  EXPECT_LE(info->Panel()->Top() + info->Panel()->Height(), frame->pnlBase->ClientHeight());
  EXPECT_LE(picture->Top() + picture->Height(), info->Panel()->Top());
  // Stack 0 is series 1 of study 1: images ...7779.1.1.1 to .3.
  const std::wstring uid = L"1.2.826.0.1.3680043.9.7779.1.1.";
  EXPECT_EQ(ShownValue(*info, L"0008 : 0018"), uid + L"1");
  EXPECT_EQ(ShownValue(*info, L"0010 : 0020"), L"PID1");
  EXPECT_EQ(info->Panel()->cmbImagesList->Item(info->Panel()->cmbImagesList->ItemIndex()), L"1/3");

  // A wheel step shows the next image; the panel follows with that image's elements.
  Wheel(frame, -120);
  ASSERT_TRUE(PumpUntil([&] { return frame->CurrentImageIndex() == 1; }));
  EXPECT_EQ(ShownValue(*info, L"0008 : 0018"), uid + L"2");
  EXPECT_EQ(ShownValue(*info, L"0020 : 0013"), L"2");
  EXPECT_EQ(info->Panel()->cmbImagesList->Item(info->Panel()->cmbImagesList->ItemIndex()), L"2/3");

  // Hidden, it does not follow; shown again, it catches up with the image shown meanwhile.
  info->Panel()->tbCloseInfoClick(nullptr);
  EXPECT_FALSE(frame->tbDICOMInfoGrid->Down());
  EXPECT_FALSE(frame->sptDICOMInfoGrid->Visible());
  Wheel(frame, -120);
  ASSERT_TRUE(PumpUntil([&] { return frame->CurrentImageIndex() == 2; }));
  EXPECT_EQ(ShownValue(*info, L"0008 : 0018"), uid + L"2");
  frame->SetDicomInfoShown(true);
  EXPECT_EQ(frame->DicomInfoPanel(), info) << "made once";
  EXPECT_EQ(ShownValue(*info, L"0008 : 0018"), uid + L"3");

  // Expanded, the panel covers the picture; docked again, the splitter returns.
  info->Panel()->pnlDICOMGridHeaderDblClick(nullptr);
  EXPECT_EQ(info->Panel()->Align(), alClient);
  EXPECT_FALSE(frame->sptDICOMInfoGrid->Visible());
  info->Panel()->pnlDICOMGridHeaderDblClick(nullptr);
  EXPECT_EQ(info->Panel()->Align(), alBottom);
  EXPECT_TRUE(frame->sptDICOMInfoGrid->Visible());
  EXPECT_TRUE(questions_.empty());
}

TEST_F(MainWindowDisplay, StackWindowsAskTheMainWindowForTheCellLayoutAndMoveBetweenCells) {
  int rows = 0, columns = 0;
  std::vector<bool> filled;
  ASSERT_TRUE(Frame(0)->GetCellLayout);
  EXPECT_FALSE(Frame(0)->GetCellLayout(rows, columns, filled)) << "one cell: nowhere to go";

  SetMatrixAndFill(3, 3);  // 8 stacks, the last cell empty
  ASSERT_EQ(Cells(), std::vector<int>({0, 1, 2, 3, 4, 5, 6, 7, -1}));
  TFrameStackWindow* frame = Frame(0);
  ASSERT_TRUE(frame->GetCellLayout(rows, columns, filled));
  EXPECT_EQ(rows, 3);
  EXPECT_EQ(columns, 3);
  EXPECT_EQ(filled, std::vector<bool>({true, true, true, true, true, true, true, true, false}));

  auto centre = [&](int cell) {
    int left = 0, top = 0, width = 0, height = 0;
    Area().GetCellBounds(cell, left, top, width, height);
    return Area().Control()->ClientToScreen(TPoint{left + width / 2, top + height / 2});
  };
  for (int cell : {0, 4, 8}) EXPECT_EQ(frame->CellIndexAtScreenPoint(centre(cell).x, centre(cell).y, true), cell);
  const TPoint outside = form_->ClientToScreen(TPoint{5, form_->ClientHeight() - 5});
  EXPECT_EQ(frame->CellIndexAtScreenPoint(outside.x, outside.y, true), -1);

  // Dragged by its header from its cell to the empty one.
  // The drag image takes its cell at the first move, near the press.
  SetCursorPos(centre(0).x, centre(0).y);
  ASSERT_EQ(GetCursorPos().x, centre(0).x) << "the test moves the pointer";
  frame->pnlTopMouseDown(mbLeft, 5, 5);
  ASSERT_TRUE(frame->Dragging());
  SetCursorPos(centre(0).x + 10, centre(0).y + 10);
  frame->pnlTopMouseMove(TShiftState(ssLeft), 15, 15);
  SetCursorPos(centre(8).x, centre(8).y);
  frame->pnlTopMouseMove(TShiftState(ssLeft), 5, 5);
  frame->pnlTopMouseUp(mbLeft, 5, 5);
  EXPECT_FALSE(frame->Dragging());
  Pump(100);
  EXPECT_EQ(Cells(), std::vector<int>({-1, 1, 2, 3, 4, 5, 6, 7, 0}));
  EXPECT_EQ(Frame(8), frame);

  // Moved back through the closure the cell chooser uses.
  frame->MoveCell(8, 0);
  EXPECT_EQ(Cells(), std::vector<int>({0, 1, 2, 3, 4, 5, 6, 7, -1}));

  // A maximized cell: nothing to drag in.
  frame->WorkAreaDoubleClick(0, 0);
  ASSERT_EQ(Area().MaximizedIndex(), 0);
  EXPECT_FALSE(frame->GetCellLayout(rows, columns, filled));
  frame->WorkAreaDoubleClick(0, 0);
  EXPECT_EQ(Area().MaximizedIndex(), -1);
  EXPECT_TRUE(questions_.empty());
}

// Opposite pan chosen in one window's menu reaches the menus of the other windows, which their
// linked pan reads, and the windows placed later.
TEST_F(MainWindowDisplay, OppositePanReachesTheOtherWindowsAndTheWindowsPlacedLater) {
  SetMatrixAndFill(2, 1);
  auto checked = [this](int cell) { return Frame(cell)->PopupWrapper()->IsItemChecked(L"imOppositePan"); };
  ASSERT_FALSE(checked(0));
  ASSERT_FALSE(checked(1));
  Frame(0)->PopupWrapper()->SetOppositePanChecked(true);  // what the user's click leaves
  Frame(0)->OnMenuOppositePan(true);
  ASSERT_TRUE(PumpUntil([this] { return form_->FOppositePan; }));
  EXPECT_TRUE(checked(0));
  EXPECT_TRUE(checked(1));

  SetMatrixAndFill(3, 1);
  ASSERT_NE(Frame(2), nullptr);
  EXPECT_TRUE(checked(2)) << "a window placed later";

  Frame(1)->PopupWrapper()->SetOppositePanChecked(false);
  Frame(1)->OnMenuOppositePan(false);
  ASSERT_TRUE(PumpUntil([this] { return !form_->FOppositePan; }));
  for (int cell = 0; cell < 3; ++cell) EXPECT_FALSE(checked(cell)) << "cell " << cell;
}

TEST_F(MainWindowDisplay, PrintHandOffsReachTheMainWindowsCommandsAndLossyRequestsAskFirst) {
  SetMatrixAndFill(2, 1);
  TFrameStackWindow* frame = Frame(0);
  ASSERT_NE(frame, nullptr);
  ASSERT_NE(Frame(1), nullptr);
  Frame(1)->Activate(0);
  ASSERT_TRUE(PumpUntil([this] { return Area().GetActiveCellIndex() == 1; }));
  // The writers and wizard runs, recorded: which window and which dialog each hand-off reached.
  std::vector<std::string> calls;
  auto cellOf = [this](vistrel::print::iPRINT_WINDOW& w) {
    for (int cell = 0; cell < Area().CellCount(); ++cell)
      if (Frame(cell) && Frame(cell)->EngineWindow() == w.EngineWindow()) return std::to_string(cell);
    return std::string("?");
  };
  vistrel::TPrintCommandActions actions;
  actions.printScreenJob = [&](vistrel::print::iPRINT_WINDOW& w) {
    calls.push_back("print screen " + cellOf(w));
    return true;
  };
  actions.windowJob = [&](vistrel::print::iPRINT_WINDOW& w, const std::string& type) {
    calls.push_back("window job " + cellOf(w) + " " + type);
    return true;
  };
  actions.composerJob = [&](vistrel::print::iPRINT_CLIENT_AREA& area) {
    vistrel::print::iPRINT_WINDOW* w = area.CellWindow(area.ActiveCellIndex());
    calls.push_back("composer job " + (w ? cellOf(*w) : std::string("none")));
    return true;
  };
  actions.execute = [&](vistrel::iDICOM_PRINT_DIALOG_WRAPPER& d, bool autoContinue) {
    auto& answers = dynamic_cast<vistrel::iDICOM_PRINT_DIALOG_WRAPPER_CALLBACK&>(d);
    const bool stack = dynamic_cast<vistrel::TanDICOMPrintDialogWrapperForStack*>(&d) != nullptr;
    calls.push_back(std::string(stack ? "stack wizard of " : "app wizard of ") +
                    std::to_string(answers.GetStackCount()) + ", " + std::to_string(answers.GetImageCount()) +
                    " images" + (autoContinue ? ", auto" : ", waits"));
  };
  actions.composerRunning = [] { return false; };
  actions.activateComposer = [] { return false; };
  actions.clearCancel = [] {};
  form_->SetPrintActions(actions);
  const std::string images0 = std::to_string(frame->FirstImageCount()),
                    images1 = std::to_string(Frame(1)->FirstImageCount());
  struct Case {
    const char* name;
    std::function<void()> run;
    std::string expected;
  };
  const Case cases[] = {
      {"print screen", [&] { frame->OnMenuPrintScreen(nullptr); }, "app wizard of 2, " + images1 + " images, auto"},
      {"add image", [&] { frame->OnMenuAddImage(nullptr); }, "composer job 1"},
      {"add page", [&] { frame->OnMenuAddPage(nullptr); }, "app wizard of 2, " + images1 + " images, auto"},
      {"add stack: the active window's", [&] { frame->OnMenuAddStack(nullptr); },
       "stack wizard of 1, " + images1 + " images, auto"},
      {"the window's own button", [&] { frame->tbDicomPrintClick(nullptr); },
       "stack wizard of 1, " + images0 + " images, auto"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    calls.clear();
    questions_.clear();
    c.run();
    EXPECT_EQ(calls, std::vector<std::string>{c.expected});
    EXPECT_TRUE(questions_.empty());
  }

  // The menu's lossy request presses the main window's button; cancelled, all stays lossless.
  questions_.clear();
  answers_ = {IDCANCEL};
  frame->OnMenuLossyAll(nullptr);
  ASSERT_EQ(questions_.size(), 1u);
  EXPECT_EQ(questions_[0], form_->Texts.msgQueryReinitializeStacks + L"\n" + form_->Texts.msgQueryToConfirm);
  EXPECT_FALSE(form_->tbLossyMode->Down());
  EXPECT_FALSE(form_->IsStackLossy(0, 0, 0));
  // Confirmed, every study box switches its stacks.
  answers_ = {IDOK};
  frame->OnMenuLossyAll(nullptr);
  EXPECT_TRUE(form_->tbLossyMode->Down());
  EXPECT_TRUE(form_->AreAllStacksLossy());
  answers_ = {IDOK};
  frame->OnMenuSetLossless(nullptr);
  EXPECT_FALSE(form_->tbLossyMode->Down());
  EXPECT_FALSE(form_->IsStackLossy(0, 0, 0));
  EXPECT_EQ(questions_.size(), 3u);

  // The menu's lossy stack makes the window's own stack lossy through its tile; lossy study
  // every stack of its study through the study box.
  int study = -1, series = -1, stack = -1;
  ASSERT_TRUE(frame->GetStackNumbers);
  frame->GetStackNumbers(study, series, stack);
  frame->OnMenuLossyStack(nullptr);
  EXPECT_TRUE(form_->IsStackLossy(study, series, stack));
  SetMessageBoxAnswers({IDOK, IDOK});  // the study box may ask before it switches
  frame->OnMenuLossyStudy(nullptr);
  SetMessageBoxAnswers({});
  EXPECT_TRUE(form_->AreAllStacksOfStudyLossy(study));
}

// The active window's engine delivers the plane of its image; the main window holds it as the
// same container the window made (one type on both sides): the producing engine and one
// 384-byte record, not a reading of the bytes as some other layout.
TEST_F(MainWindowDisplay, TheMainWindowHoldsTheActiveWindowsReferenceLinesAsTheyWereMade) {
  SetMatrixAndFill(2, 1);
  TFrameStackWindow* frame = Frame(1);
  ASSERT_NE(frame, nullptr);
  frame->Activate(0);
  ASSERT_TRUE(PumpUntil(
      [&] { return form_->FReferenceLines && form_->FReferenceLines->EngineWindow() == frame->EngineWindow(); }));
  ASSERT_EQ(form_->FReferenceLines->Planes().size(), 1u);
  EXPECT_EQ(form_->FReferenceLines->Planes()[0].Rows, 16);
  EXPECT_EQ(form_->FReferenceLines->Planes()[0].Columns, 16);
}

// ---- A stack window's modal dialogs while its window goes ----

// The modal form open now and not yet ended (the innermost), or null. An ended form leaves its
// loop once the handler running inside that loop has returned.
TCustomForm* OpenModalForm() {
  TCustomForm* open = nullptr;
  for (int i = 0; i < Screen->FormCount(); ++i)
    if (Screen->Forms(i)->Modal() && Screen->Forms(i)->ModalResult() == mrNone) open = Screen->Forms(i);
  return open;
}

// Each dialog of a stack window, opened on the window of cell 0, meets each event that can take
// that window away: its close button, a hanging protocol laying the matrix out anew, and
// another patient (the file set opened again: every tile and window goes). While the dialog is
// open the application's keys (Home, End, F11, F12) go to it: no key handler of the main
// window or of a stack window takes them, and the matrix stays as it was. A dialog whose window
// went ends by itself, or (the print wizard and the reconstruction series, which the window
// cannot close) its window's objects stay until the test closes it; under ASan nothing is read
// after it was freed, and (LSan) nothing kept stays behind. A reconstruction-series dialog
// that waits for its timer goes with its window.
// One run a dialog, so that each stays short on a loaded machine.
class MainWindowDialogs : public MainWindowDisplay, public ::testing::WithParamInterface<int> {};

TEST_P(MainWindowDialogs, AStackWindowsDialogKeepsTheKeysAndOutlivesNothingOfItsWindow) {
  namespace em = ORN_image::engine_msg;
  vistrel::TPrintCommandActions actions;
  actions.printScreenJob = [](vistrel::print::iPRINT_WINDOW&) { return true; };
  actions.windowJob = [](vistrel::print::iPRINT_WINDOW&, const std::string&) { return true; };
  actions.composerJob = [](vistrel::print::iPRINT_CLIENT_AREA&) { return true; };
  actions.execute = [](vistrel::iDICOM_PRINT_DIALOG_WRAPPER&, bool) {
    TForm wizard(nullptr);  // stands for the print wizard's modal run
    wizard.ShowModal();
  };
  actions.composerRunning = [] { return false; };
  actions.activateComposer = [] { return false; };
  actions.clearCancel = [] {};
  form_->SetPrintActions(actions);
  const std::vector<uint8_t> projections = em::WriteMprProjectionRecord(em::MprProjectionRecord{});
  vistrel::SecondaryMprPendingDialog& pending = vistrel::SecondaryMprPendingDialog::Instance();

  struct Dialog {
    const char* name;
    std::function<void(TFrameStackWindow&)> open;  // returns when the dialog has closed
    bool endsWithItsWindow;
  };
  const Dialog dialogs[] = {
      {"picture export", [](TFrameStackWindow& f) { f.tbExportBMP->Click(); }, true},
      {"film export", [](TFrameStackWindow& f) { f.tbExportAVI->Click(); }, true},
      {"calibration", [](TFrameStackWindow& f) { f.OnMenuCalibrate(nullptr); }, true},
      {"annotation editor", [](TFrameStackWindow& f) { f.OnMenuEditText(nullptr); }, true},
      {"print wizard", [](TFrameStackWindow& f) { f.tbDicomPrintClick(nullptr); }, false},
      {"reconstruction series",
       [&](TFrameStackWindow& f) {
         f.OnSecondaryMprProjection(projections.data(), uint32_t(projections.size()), &f);
         PumpUntil([&] { return !pending.HasPending(); });  // shown from its timer, until closed
       },
       false},
  };
  struct Event {
    const char* name;
    std::function<void(TFrameStackWindow&)> run;
    bool windowGoes;
  };
  const Event events[] = {
      {"close button", [](TFrameStackWindow& f) { f.tbHide->Click(); }, false},
      {"hanging protocol",
       [this](TFrameStackWindow&) {
         form_->SetLayout(1, 1);
         form_->FillMatrix();
       },
       false},
      {"another patient", [this](TFrameStackWindow&) { form_->OpenStandaloneFileSet(); }, true},
  };
  constexpr uint16_t kKeys[] = {0x24, 0x23, 0x7A, 0x7B};  // Home, End, F11, F12

  // Whatever stays open is closed: Next first for the reconstruction series (its run must not
  // reach a window that went), then Cancel.
  auto closeWhatIsOpen = [] {
    for (int guard = 0; guard < 5; ++guard) {
      TCustomForm* open = OpenModalForm();
      if (!open) return;
      if (auto* mpr = dynamic_cast<vistrel::TFormSecondaryMPRSeries*>(open)) {
        // A run that cannot make the series says so in a box, answered here.
        SetMessageBoxAnswers({IDOK});
        mpr->btnContinueCreation->Click();
        SetMessageBoxAnswers({});
        Pump(100);
        if (mpr->ModalResult() != mrNone) continue;
      }
      open->SetModalResult(mrCancel);
      Pump(50);
    }
  };

  const Dialog& dialog = dialogs[GetParam()];
  {
    for (const Event& event : events) {
      SCOPED_TRACE(std::string(dialog.name) + " / " + event.name);
      SetMatrixAndFill(2, 1);
      TFrameStackWindow* frame = Frame(0);
      ASSERT_NE(frame, nullptr);
      frame->Activate(0);
      Pump(100);
      const std::vector<int> cellsBefore = Cells();
      bool ran = false, endedByItself = false;
      TTimer during(nullptr), watchdog(nullptr);
      during.SetInterval(300);
      during.OnTimer = [&](TObject*) {
        // A dialog slow to come up (a loaded machine) is looked for again at the next tick.
        TCustomForm* shown = OpenModalForm();
        if (!shown) return;
        during.SetEnabled(false);
        ran = true;
        for (uint16_t key : kKeys) {
          EXPECT_FALSE(form_->ApplicationEvents1->ShortCut(key, 0)) << "key " << key;
          for (int cell = 0; cell < Area().CellCount(); ++cell)
            if (TFrameStackWindow* f = Frame(cell); f && f->ApplicationEvents1) {
              EXPECT_FALSE(f->ApplicationEvents1->ShortCut(key, 0)) << "key " << key << " in cell " << cell;
            }
        }
        Pump(100);
        EXPECT_EQ(Cells(), cellsBefore) << "the keys moved the matrix";
        event.run(*frame);
        Pump(300);
        endedByItself = shown->ModalResult() != mrNone;
        closeWhatIsOpen();
      };
      watchdog.SetInterval(60000);
      watchdog.OnTimer = [&](TObject*) {
        watchdog.SetEnabled(false);
        ADD_FAILURE() << "the dialog stayed open";
        closeWhatIsOpen();
      };
      during.SetEnabled(true);
      watchdog.SetEnabled(true);
      dialog.open(*frame);
      watchdog.SetEnabled(false);
      EXPECT_TRUE(ran);
      if (event.windowGoes && dialog.endsWithItsWindow) {
        EXPECT_TRUE(endedByItself);
      }
      EXPECT_FALSE(pending.HasPending());
      Pump(200);  // what a gone window kept is freed from the loop
      if (event.windowGoes) {
        ASSERT_NO_FATAL_FAILURE(ShowFirstStudy());
      }
      ASSERT_TRUE(WaitForEngines());
    }
  }

  if (std::string(dialog.name) != "reconstruction series") return;
  // A reconstruction-series dialog that waits for its timer when its window goes is dropped:
  // the timer then shows nothing (before, it showed a dialog whose run named the freed window).
  SetMatrixAndFill(2, 1);
  TFrameStackWindow* frame = Frame(0);
  ASSERT_NE(frame, nullptr);
  frame->OnSecondaryMprProjection(projections.data(), uint32_t(projections.size()), frame);
  ASSERT_TRUE(pending.HasPending());
  bool shown = false;
  TTimer look(nullptr);
  look.SetInterval(20);
  look.OnTimer = [&](TObject*) {
    if (OpenModalForm()) {
      shown = true;
      closeWhatIsOpen();
    }
  };
  look.SetEnabled(true);
  // The dialog's timer is due when the study boxes' teardown lets pending messages through:
  // it must not open the dialog there, inside the teardown, for the window that goes.
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  form_->OpenStandaloneFileSet();
  EXPECT_FALSE(pending.HasPending());
  Pump(500);
  look.SetEnabled(false);
  EXPECT_FALSE(shown);
  ASSERT_TRUE(PumpUntil([this] { return form_->FStudyBoxesComplete; }));
}

INSTANTIATE_TEST_SUITE_P(EachDialog, MainWindowDialogs, ::testing::Range(0, 6));

}  // namespace
