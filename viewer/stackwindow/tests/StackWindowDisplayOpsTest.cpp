// The display operations hanging protocols drive, with real widgets (offscreen): first against a
// recording window standing where the engine is (exact messages and answers), then against the
// real engine Pixtrane.exe on a generated CT stack (the engine's reports and pictures).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/com/Library.h"
#include "platform/process/tests/TestNames.h"
#include "platform/text/CForm.h"
#include "platform/vcl/Forms.h"
#include "viewer/stackwindow/TFrameStackWindow.h"
#include "viewer/stackwindow/tests/MessageRecorder.h"
#include "viewer/stackwindow/tests/RecordedStackWindow.h"
#include "viewer/stackwindow/tests/RealEngine.h"

namespace fs = std::filesystem;
namespace msg = ORN_image::engine_msg;
using platform::testing::PumpUntil;

namespace {

platform::LParam Matrix(int columns, int rows) { return platform::LParam(columns) | (platform::LParam(rows) << 16); }

class DisplayOpsTest : public RecordedStackWindowTest {
 protected:
  std::vector<platform::LParam> Posted(uint32_t code) {
    engine_.Settle();
    std::vector<platform::LParam> out;
    for (const auto& m : engine_.Of(code)) out.push_back(m.lParam);
    return out;
  }
};

TEST_F(DisplayOpsTest, SetImageMatrixDerivesANearSquareLayoutAndPostsIt) {
  struct Case {
    const char* name;
    int first, rows, columns;
    bool result;
    int wantColumns, wantRows;
  } cases[] = {
      {"(0, 0) on 10 images", 10, 0, 0, true, 4, 3},
      {"(0, 6)", 10, 0, 6, true, 3, 2},
      {"(2, 0): n = 2", 10, 2, 0, true, 2, 1},
      {"(2, 3) unchanged", 10, 2, 3, true, 3, 2},
      {"(3, 0)", 10, 3, 0, true, 2, 2},
      {"(5, 0)", 10, 5, 0, true, 3, 2},
      {"(7, 0)", 10, 7, 0, true, 3, 3},
      {"(1, 1)", 10, 1, 1, true, 1, 1},
      {"a negative count is refused", 10, -4, 0, false, 0, 0},
      {"(0, -3) is refused", 10, 0, -3, false, 0, 0},
      {"(-2, 3) is refused", 10, -2, 3, false, 0, 0},
  };
  EngineReady(10);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settle();
    EXPECT_EQ(frame_->SetImageMatrix(c.rows, c.columns), c.result);
    const auto posted = Posted(msg::kMatrix);
    if (!c.result) {
      EXPECT_TRUE(posted.empty());
      continue;
    }
    EXPECT_EQ(posted, std::vector<platform::LParam>{Matrix(c.wantColumns, c.wantRows)});
    EXPECT_EQ(frame_->MatrixColumns(), c.wantColumns);
    EXPECT_EQ(frame_->MatrixRows(), c.wantRows);
    EXPECT_EQ(frame_->tbMatrix->Hint(),
              L"matrix:" + std::to_wstring(c.wantColumns) + L"x" + std::to_wstring(c.wantRows));
    // Down for a stack of several images, also for 1 x 1, and the matrix counts as set.
    EXPECT_TRUE(frame_->tbMatrix->Down());
    EXPECT_TRUE(frame_->MatrixSet());
  }
}

TEST_F(DisplayOpsTest, ApplyImageMatrixRefusesWithoutEngineOrButtonExceptOneByOne) {
  // No engine window yet.
  EXPECT_FALSE(frame_->ApplyImageMatrix(2, 2));
  EXPECT_FALSE(frame_->SetImageMatrix(0, 0));
  // A single image hides the matrix button: only 1 x 1 goes, and the button stays up.
  EngineReady(1);
  EXPECT_FALSE(frame_->tbMatrix->Visible());
  EXPECT_FALSE(frame_->ApplyImageMatrix(2, 1));
  EXPECT_TRUE(Posted(msg::kMatrix).empty());
  EXPECT_TRUE(frame_->ApplyImageMatrix(1, 1));
  EXPECT_EQ(Posted(msg::kMatrix), std::vector<platform::LParam>{Matrix(1, 1)});
  EXPECT_FALSE(frame_->tbMatrix->Down());
  // (0, 0) on an empty first count derives nothing.
  EXPECT_FALSE(frame_->ApplyImageMatrix(0, 3));
}

TEST_F(DisplayOpsTest, ApplyImageMatrixLeavesReconstructionFirst) {
  EngineReady(12);
  frame_->tbMPR->SetVisible(true);
  frame_->tbMPR->SetEnabled(true);
  frame_->tbMPR->SetDown(true);
  frame_->EnterReconstructionMode();
  Settle();
  EXPECT_TRUE(frame_->ApplyImageMatrix(2, 2));
  EXPECT_FALSE(frame_->tbMPR->Down());
  EXPECT_TRUE(frame_->tbMatrix->Enabled());
  EXPECT_EQ(Posted(msg::kReconstructionAvailable).size(), 1u);  // leave reconstruction
  EXPECT_EQ(Posted(msg::kMatrix), std::vector<platform::LParam>{Matrix(2, 2)});
}

TEST_F(DisplayOpsTest, MatrixAndResetLayTheToolsOutForNormalDisplayAlsoOutsideReconstruction) {
  EngineReady(12);
  for (bool reset : {false, true}) {
    SCOPED_TRACE(reset ? "reset" : "matrix");
    Settle();
    EXPECT_TRUE(reset ? frame_->ResetView() : frame_->ApplyImageMatrix(2, 2));
    EXPECT_EQ(Posted(msg::kReconstructionAvailable).size(), 1u);
    main_.Settle();
    // The end of the reconstruction layout (tool code 0), then the inverse state applied again.
    const auto told = main_.Of(stack_msg::kToolSwitch);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0].wParam, platform::WParam(frame_->Handle()));
    EXPECT_EQ(told[0].lParam, tool_code::kNone);
    EXPECT_EQ(told[1].wParam, platform::WParam(frame_->Handle()));
    EXPECT_EQ(told[1].lParam, tool_code::kInverse);
  }
}

TEST_F(DisplayOpsTest, ResetViewStopsTheCineAndReturnsToOneImage) {
  EXPECT_FALSE(frame_->ResetView());
  EngineReady(20);
  ASSERT_TRUE(frame_->ApplyImageMatrix(2, 3));
  ASSERT_TRUE(frame_->PlayCine(0, 0));
  Settle();
  EXPECT_TRUE(frame_->ResetView());
  EXPECT_EQ(Posted(msg::kCineStopped).size(), 1u);
  EXPECT_EQ(Posted(msg::kMatrix), std::vector<platform::LParam>{0x10001});
  EXPECT_TRUE(frame_->CineStopped());
  EXPECT_FALSE(frame_->tbForward->Down());
  EXPECT_FALSE(frame_->tbMatrix->Down());
  EXPECT_EQ(frame_->MatrixColumns(), 1);
  EXPECT_EQ(frame_->MatrixRows(), 1);
  EXPECT_FALSE(frame_->MatrixSet());
}

TEST_F(DisplayOpsTest, PlayCineLoopsForModesZeroAndOneAndRefusesShortStacksAndReconstruction) {
  struct Case {
    int loop, fps;
    bool loopDown;
    int wantFps;
  } cases[] = {{0, 12, true, 12}, {1, 0, true, 12}, {2, 30, false, 30}, {-1, 0, false, 30}};
  EngineReady(20);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.loop);
    Settle();
    EXPECT_TRUE(frame_->PlayCine(c.loop, c.fps));
    EXPECT_EQ(frame_->tbLoot->Down(), c.loopDown);
    EXPECT_TRUE(frame_->tbForward->Down());
    EXPECT_FALSE(frame_->CineStopped());
    EXPECT_FALSE(frame_->CinePaused());
    const auto started = Posted(msg::kCineStarted);
    ASSERT_FALSE(started.empty());
    // Rate in the low word, forward (0) in the third byte, the loop bit in the fourth.
    EXPECT_EQ(started.back(), platform::LParam(c.wantFps) | (platform::LParam(c.loopDown ? 1 : 0) << 24));
  }
  frame_->tbMPR->SetVisible(true);
  frame_->tbMPR->SetDown(true);
  EXPECT_FALSE(frame_->PlayCine(0, 10));
  frame_->tbMPR->SetDown(false);
  EngineReady(1);
  EXPECT_FALSE(frame_->PlayCine(0, 10));
  EXPECT_TRUE(Posted(msg::kCineStarted).empty());
}

TEST_F(DisplayOpsTest, StartMprPostsTheKindsMessageOnlyWithAnEnabledButton) {
  {
    // No engine: the wait ends with the failure at its bound, shortened here as in the
    // protocol test of the bound, since nothing can answer it.
    const uint32_t bound = TFrameStackWindow::EngineWaitBound();
    TFrameStackWindow::EngineWaitBound() = 150;
    EXPECT_FALSE(frame_->StartMpr(1));
    TFrameStackWindow::EngineWaitBound() = bound;
  }
  frame_->ReinitializeEngine();
  EngineReady(30);
  frame_->OnEngineProgress(0, Matrix(30, 30));  // initialisation complete
  // Hidden button: the answer says nothing was done.
  frame_->tbMPR->SetVisible(false);
  EXPECT_FALSE(frame_->StartMpr(1));
  frame_->tbMPR->SetVisible(true);
  frame_->tbMPR->SetEnabled(false);
  EXPECT_FALSE(frame_->StartMpr(1));
  EXPECT_TRUE(Posted(msg::kStartReconstruction1).empty());
  const std::pair<int, uint32_t> kinds[] = {{1, msg::kStartReconstruction1},
                                            {2, msg::kStartReconstruction2},
                                            {3, msg::kStartReconstruction3},
                                            {7, msg::kStartReconstructionOther}};
  for (const auto& [kind, message] : kinds) {
    SCOPED_TRACE(kind);
    frame_->tbMPR->SetDown(false);
    frame_->LeaveReconstructionMode();
    frame_->tbMPR->SetEnabled(true);
    ASSERT_TRUE(frame_->PlayCine(0, 0));
    Settle();
    EXPECT_TRUE(frame_->StartMpr(kind));
    EXPECT_TRUE(frame_->tbMPR->Down());
    EXPECT_TRUE(frame_->CineStopped());
    EXPECT_FALSE(frame_->tbMatrix->Enabled());  // the reconstruction tool layout
    EXPECT_EQ(Posted(message).size(), 1u);
    EXPECT_EQ(Posted(msg::kCineStopped).size(), 1u);
  }
}

TEST_F(DisplayOpsTest, PresentationStatesAreChosenByNameThroughTheMenu) {
  EXPECT_FALSE(frame_->SelectPresentationState(L"Lung"));
  EXPECT_FALSE(frame_->ClearPresentationState());
  EngineReady(5);
  // The button is hidden without a list: nothing was done.
  EXPECT_FALSE(frame_->SelectPresentationState(L"Lung"));
  EXPECT_TRUE(frame_->ClearPresentationState());
  EXPECT_TRUE(Posted(msg::kPresentationStateApplied).empty());

  std::vector<std::wstring> asked;
  frame_->OnSelectPresentationStateItem = [&asked](const std::wstring& name) {
    asked.push_back(name);
    if (name.empty()) return 0;
    return name == L"Lung" ? 2 : -1;
  };
  frame_->tbPS->SetVisible(true);
  frame_->tbPS->SetEnabled(true);
  EXPECT_TRUE(frame_->SelectPresentationState(L"Lung"));
  EXPECT_TRUE(frame_->tbPS->Down());
  EXPECT_EQ(Posted(msg::kPresentationStateApplied), std::vector<platform::LParam>{2});
  Settle();
  EXPECT_FALSE(frame_->SelectPresentationState(L"lung"));  // no item of that name
  EXPECT_TRUE(frame_->tbPS->Down());
  EXPECT_TRUE(Posted(msg::kPresentationStateApplied).empty());
  EXPECT_TRUE(frame_->SelectPresentationState(L""));  // the original
  EXPECT_EQ(Posted(msg::kPresentationStateApplied), std::vector<platform::LParam>{0});
  EXPECT_EQ(asked, (std::vector<std::wstring>{L"Lung", L"lung", L""}));
  frame_->tbPS->SetDown(true);
  Settle();
  EXPECT_TRUE(frame_->ClearPresentationState());
  EXPECT_FALSE(frame_->tbPS->Down());
  EXPECT_EQ(Posted(msg::kPresentationStateApplied), std::vector<platform::LParam>{0});
  // A disabled button (the reconstruction's tool layout) still takes the hanging protocol's
  // choice.
  Settle();
  frame_->tbPS->SetEnabled(false);
  EXPECT_TRUE(frame_->SelectPresentationState(L"Lung"));
  EXPECT_TRUE(frame_->tbPS->Down());
  EXPECT_EQ(Posted(msg::kPresentationStateApplied), std::vector<platform::LParam>{2});
}

// A hanging protocol names a state by its entry in the engine's list: every entry the list
// holds is chosen (and checked in the menu), a number beyond it or below 0 is refused.
TEST_F(DisplayOpsTest, PresentationStatesAreChosenByTheirEntryInTheList) {
  EngineReady(5);
  frame_->WorkAreaPresentationStatesAvailable(true);
  const char list[] = "DEFAULT\nLung\nBone";
  frame_->WorkAreaPresentationStateList(list, sizeof list - 1);
  ASSERT_TRUE(frame_->tbPS->Visible());
  frame_->tbPS->SetEnabled(true);
  Settle();
  const auto& items = frame_->PopupWrapper()->PresentationStateItems();
  ASSERT_EQ(items.size(), 3u);
  for (int32_t entry : {2, 1, 0}) {
    SCOPED_TRACE(entry);
    EXPECT_TRUE(frame_->SelectPresentationState(entry));
    EXPECT_EQ(frame_->tbPS->Down(), entry > 0);
    EXPECT_EQ(Posted(msg::kPresentationStateApplied), std::vector<platform::LParam>{entry});
    for (auto* item : items) EXPECT_EQ(item->Checked(), item->Tag == entry) << item->Tag;
    Settle();
  }
  for (int32_t entry : {3, -1}) {
    SCOPED_TRACE(entry);
    EXPECT_FALSE(frame_->SelectPresentationState(entry));
    EXPECT_TRUE(Posted(msg::kPresentationStateApplied).empty());
    EXPECT_TRUE(items[0]->Checked());  // the last choice stays
  }
}

TEST_F(DisplayOpsTest, PresentationStateWaitsForThePendingListAndEndsWhenItIsRefused) {
  EngineReady(5);
  frame_->OnSelectPresentationStateItem = [](const std::wstring&) { return 1; };
  frame_->WorkAreaPresentationStatesAvailable(true);  // the list is now pending
  // The engine refuses the list meanwhile: the button goes, and so does the answer.
  platform::Window refusal([this](uint32_t, platform::WParam, platform::LParam) -> platform::LResult {
    frame_->WorkAreaPresentationStateList(nullptr, 0);
    return 0;
  });
  platform::PostMessage(refusal.Handle(), 0x9000, 0, 0);
  EXPECT_FALSE(frame_->SelectPresentationState(L"A"));
  EXPECT_FALSE(frame_->tbPS->Visible());
}

// A palette file of three presets in the temporary folder (the program's own file may be
// shared with other tests running at the same time).
class PaletteFile {
 public:
  explicit PaletteFile(const std::vector<std::string>& names = {"Hot Iron", "Green Ramp", "Ice"})
      : path_((fs::temp_directory_path() / platform::testing::UniqueName("palette.ini")).string()) {
    std::ofstream out(path_);
    std::string ramp;
    char hex[3];
    for (int i = 0; i < 256; ++i) {
      std::snprintf(hex, sizeof(hex), "%02X", i);
      ramp += hex;
    }
    const std::string zero(512, '0'), full(512, 'F');
    const std::string channels[3][3] = {{ramp, zero, zero}, {zero, ramp, zero}, {ramp, ramp, full}};
    for (size_t i = 0; i < names.size() && i < 3; ++i)
      out << "[" << names[i] << "]\nR-Channel-Data=" << channels[i][0] << "\nG-Channel-Data=" << channels[i][1]
          << "\nB-Channel-Data=" << channels[i][2] << "\n";
  }
  ~PaletteFile() { std::remove(path_.c_str()); }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// Switching palette colour on reads the program's presets file into the frame's own set. Without
// the file the set is left empty, so no palette goes to the engine, while the menu keeps its
// preset items. The program's folder holds the shipped file: the check runs in a second run of
// this test program, linked into a folder of its own.
TEST_F(DisplayOpsTest, PaletteButtonWithoutThePresetsFileLeavesNoPreset) {
  if (fs::exists(platform::ProgramFolder() + kPaletteColorPresetsFileName)) {
    const fs::path folder = fs::path(platform::ProgramFolder()) / platform::testing::UniqueName("no-palette");
    fs::create_directory(folder);
    const fs::path self = platform::ModuleFileName();
    const fs::path program = folder / self.filename();
    std::error_code error;
    fs::create_hard_link(self, program, error);
    if (error) {
      fs::remove_all(folder);
      GTEST_SKIP() << "no link to the test program: " << error.message();
    }
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string command = "timeout 600 '" + program.string() + "' --gtest_filter=" +
                                test->test_suite_name() + "." + test->name() + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    fs::remove_all(folder);
    EXPECT_EQ(status, 0) << "the run without the presets file failed";
    return;
  }
  EngineReady(5);
  PaletteFile file;
  ASSERT_TRUE(frame_->DisplayPalettePresets().LoadFromFile(file.Path()));
  frame_->PopupWrapper()->SetPaletteColorPresets(frame_->DisplayPalettePresets());
  Settle();
  frame_->tbPaletteColor->SetDown(true);
  frame_->tbPaletteColorClick(frame_->tbPaletteColor);
  EXPECT_FALSE(frame_->DisplayPalettePresets().IsLoaded());
  EXPECT_EQ(frame_->PopupWrapper()->PalettePresetItems().size(), 3u);
  EXPECT_TRUE(Posted(msg::kPaletteOnOff).empty());
}

TEST_F(DisplayOpsTest, PalettePresetsByNameFallBackToTheConfiguredOne) {
  EngineReady(5);
  if (!fs::exists(platform::ProgramFolder() + kPaletteColorPresetsFileName)) {
    // Nothing loaded and no file beside the program: nothing to apply.
    EXPECT_FALSE(frame_->SelectPaletteColorPreset(L"Ice"));
    EXPECT_FALSE(frame_->tbPaletteColor->Down());
  }
  PaletteFile file;
  ASSERT_TRUE(frame_->DisplayPalettePresets().LoadFromFile(file.Path()));
  // Switching palette colour on reloads the presets from the program's own file when there is
  // one (the build ships it): the names are those of the presets held at each step.
  auto nameAt = [this](uint32_t index) {
    const std::string name = frame_->DisplayPalettePresets().GetAt(index).GetName();
    return std::wstring(name.begin(), name.end());
  };
  auto lowered = [](std::wstring text) { return platform::AsciiLowercase(std::move(text)); };
  struct Case {
    const char* name;
    std::function<std::wstring()> preset;
    int wantIndex;
  } cases[] = {
      {"an exact name", [&] { return nameAt(2); }, 2},
      {"an empty name keeps the selection", [] { return std::wstring(); }, 2},
      // falls back to the configured preset (none: preset 0)
      {"case matters", [&] { return lowered(nameAt(2)); }, 0},
      {"a second exact name", [&] { return nameAt(1); }, 1},
      {"unknown", [] { return std::wstring(L"Rainbow"); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settle();
    EXPECT_TRUE(frame_->SelectPaletteColorPreset(c.preset()));
    EXPECT_EQ(frame_->SelectedPalettePreset(), c.wantIndex);
    EXPECT_TRUE(frame_->tbPaletteColor->Down());
    EXPECT_TRUE(frame_->tbPaletteColor->Down());
    engine_.Settle();
    // The table (768 bytes) first, then palette on with the panel's window, then a redraw.
    const auto codes = engine_.Codes();
    ASSERT_GE(codes.size(), 3u);
    EXPECT_EQ(codes[0], msg::kPalette);
    EXPECT_EQ(engine_.Of(msg::kPalette)[0].cbData, 768u);
    EXPECT_EQ(codes[1], msg::kPaletteOnOff);
    EXPECT_EQ(engine_.Of(msg::kPaletteOnOff)[0].lParam, platform::LParam(frame_->WorkArea()->Handle()));
    EXPECT_EQ(codes[2], msg::kRedraw);
  }
  Settle();
  EXPECT_TRUE(frame_->ResetPaletteColor());
  EXPECT_FALSE(frame_->tbPaletteColor->Down());
  EXPECT_FALSE(frame_->tbPaletteColor->Down());
  EXPECT_EQ(Posted(msg::kPaletteOnOff), std::vector<platform::LParam>{0});
}

TEST_F(DisplayOpsTest, PalettePresetOfANonAsciiNameIsFound) {
  EngineReady(5);
  // The presets file is UTF-8, the hanging protocol's name wide text.
  PaletteFile file({"Hot Iron", "W\xc3\xa4rme", "Ice"});
  ASSERT_TRUE(frame_->DisplayPalettePresets().LoadFromFile(file.Path()));
  Settle();
  EXPECT_TRUE(frame_->SelectPaletteColorPreset(L"W\u00e4rme"));
  EXPECT_EQ(frame_->SelectedPalettePreset(), 1);
}

TEST_F(DisplayOpsTest, ResetPaletteColorNeedsTheEngine) { EXPECT_FALSE(frame_->ResetPaletteColor()); }

TEST_F(DisplayOpsTest, VoiPresetsByNameOrTheFullRangeWindow) {
  EngineReady(5);
  frame_->SetWindowLevelPresets({{"Full Range", 0, 0, 0}, {"Lung", -600, 1500, 0}, {"Flat", 40, 1, 0},
                                 {"Lung", 100, 200, 0}, {"Sch\xc3\xa4" "del", 40, 80, 0}});
  struct Case {
    const char* name;
    std::wstring preset;
    bool result;
    bool mpr;
    std::vector<uint32_t> codes;
    platform::LParam window;
    std::wstring hint;
  } cases[] = {
      {"the first preset of the name", L"Lung", true, false, {msg::kFullRangeWindow, msg::kWindowLevel},
       msg::PackWindowValues(-600, 1500), L" Default preset: Lung "},
      {"in reconstruction", L"Lung", true, true, {msg::kMprFullRangeWindow, msg::kMprWindowLevel},
       msg::PackWindowValues(-600, 1500), L" Default preset: Lung "},
      {"width 1 gives the full range", L"Flat", true, false, {msg::kFullRangeWindow}, 0, L" Full Range "},
      {"Full Range has width 0", L"Full Range", true, false, {msg::kFullRangeWindow}, 0, L" Full Range "},
      {"case matters", L"lung", true, false, {msg::kFullRangeWindow}, 0, L" Full Range "},
      // The presets file is UTF-8, the hanging protocol's name wide text.
      {"a name beyond ASCII", L"Sch\u00e4del", true, false, {msg::kFullRangeWindow, msg::kWindowLevel},
       msg::PackWindowValues(40, 80), L" Default preset: Sch\u00e4del "},
      {"empty", L"", true, false, {msg::kFullRangeWindow}, 0, L" Full Range "},
      {"empty in reconstruction", L"", true, true, {msg::kMprFullRangeWindow}, 0, L" Full Range "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    frame_->tbMPR->SetDown(c.mpr);
    Settle();
    EXPECT_EQ(frame_->SelectVoiPreset(c.preset), c.result);
    engine_.Settle();
    EXPECT_EQ(engine_.Codes(), c.codes);
    if (c.codes.size() == 2) {
      EXPECT_EQ(engine_.messages[1].lParam, c.window);
    }
    EXPECT_EQ(frame_->lblVOIHint->Caption(), c.hint);
  }
}

TEST_F(DisplayOpsTest, ZoomWindowAndRotationGoToTheEngine) {
  EngineReady(5);
  frame_->SetZoomFactor(1.5, false);
  EXPECT_FALSE(frame_->ZoomKnown());
  EXPECT_EQ(Posted(msg::kZoom), std::vector<platform::LParam>{15000});
  Settle();
  frame_->SetZoomFactor(0, false);
  engine_.Settle();
  EXPECT_EQ(engine_.Codes(), std::vector<uint32_t>{msg::kZoomToFit});
  Settle();
  frame_->SetWindowLevel(40.4, 400.6, false);
  EXPECT_FALSE(frame_->WindowKnown());
  EXPECT_EQ(Posted(msg::kWindowLevel), std::vector<platform::LParam>{(40 << 16) | 401});
  Settle();
  frame_->SetWindowLevel(-1000, 70000, true);  // clamped into the 16-bit fields, not wrapped
  EXPECT_EQ(Posted(msg::kWindowLevel), std::vector<platform::LParam>{msg::PackWindowValues(-1000, 65535)});
  Settle();
  frame_->SetWindowLevel(40, 0, false);
  frame_->SetWindowLevel(40, -5, false);
  engine_.Settle();
  EXPECT_TRUE(engine_.Codes().empty());

  struct Turn {
    int count;
    size_t right, left;
  } turns[] = {{1, 1, 0}, {3, 3, 0}, {-2, 0, 2}, {0, 0, 0}, {5, 1, 0}, {-1, 0, 1}};
  for (const Turn& t : turns) {
    SCOPED_TRACE(t.count);
    Settle();
    frame_->Rotate(t.count, false);
    EXPECT_EQ(Posted(msg::kRotateRight).size(), t.right);
    EXPECT_EQ(Posted(msg::kRotateLeft).size(), t.left);
  }
  // In reconstruction neither zoom nor window reach the engine.
  frame_->tbMPR->SetVisible(true);
  frame_->tbMPR->SetDown(true);
  Settle();
  frame_->SetZoomFactor(2, false);
  frame_->SetWindowLevel(40, 400, false);
  engine_.Settle();
  EXPECT_TRUE(engine_.Codes().empty());
  EXPECT_FALSE(frame_->UnsupportedDisplayOperation());
}

TEST_F(DisplayOpsTest, RotationOfALinkedFrameStaysWithItWhenNotHandedOn) {
  EngineReady(5);
  int handed = 0;
  frame_->OnLinkedRotateRight = [&handed](TFrameStackWindow*) { return ++handed, true; };
  frame_->LinkOptions().SetLinkBySpatialTransform(true);
  frame_->tbLink->SetDown(true);
  Settle();
  frame_->Rotate(2, false);
  EXPECT_EQ(handed, 0);
  EXPECT_EQ(Posted(msg::kRotateRight).size(), 2u);
  frame_->Rotate(1, true);
  EXPECT_EQ(handed, 1);
}

// ---- With the real engine ----

using real_engine::Picture;

// How many pixels show colour (red, green and blue apart).
size_t ColouredPixels(const std::vector<uint32_t>& pixels) {
  size_t n = 0;
  for (uint32_t p : pixels) {
    const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    if (std::abs(r - g) > 30 || std::abs(g - b) > 30) ++n;
  }
  return n;
}

class DisplayOpsEngineTest : public real_engine::StackWindowWithEngine {
 protected:
  void SetUp() override {
    StackWindowWithEngine::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(StartEngine(12));
    ASSERT_TRUE(frame_->WaitForEngine());
    ASSERT_TRUE(PumpUntil([&] { return frame_->WorkArea()->FramesTaken() > 0; }));
  }
  // Waits until the engine drew a picture other than `before`.
  bool PictureChangesFrom(const std::vector<uint32_t>& before) {
    return PumpUntil([&] { return Picture(frame_->WorkArea()) != before; });
  }
  void Quiet() { PumpUntil([] { return false; }, 300); }
};

TEST_F(DisplayOpsEngineTest, MatrixAndResetChangeThePictureAndBringItBack) {
  Quiet();
  const std::vector<uint32_t> first = Picture(frame_->WorkArea());
  ASSERT_TRUE(frame_->SetImageMatrix(0, 0));  // 12 images: 4 columns x 3 rows
  EXPECT_EQ(frame_->MatrixColumns(), 4);
  EXPECT_EQ(frame_->MatrixRows(), 3);
  ASSERT_TRUE(PictureChangesFrom(first));
  EXPECT_TRUE(frame_->ResetView());
  EXPECT_TRUE(PumpUntil([&] { return Picture(frame_->WorkArea()) == first; }));
}

TEST_F(DisplayOpsEngineTest, ZoomAndWindowComeBackInTheEnginesReports) {
  frame_->SetZoomFactor(2.0, false);
  EXPECT_TRUE(PumpUntil([&] { return frame_->CurrentZoom() == 2.0; })) << frame_->CurrentZoom();
  EXPECT_TRUE(frame_->ZoomKnown());  // the report after the operation was no link source
  frame_->SetZoomFactor(0, false);
  EXPECT_TRUE(PumpUntil([&] { return frame_->CurrentZoom() != 2.0 && frame_->CurrentZoom() > 0; }));

  frame_->SetWindowLevel(300, 600, false);
  EXPECT_TRUE(PumpUntil([&] { return frame_->WindowCentre() == 300 && frame_->WindowWidth() == 600; }))
      << frame_->WindowCentre() << " " << frame_->WindowWidth();
  frame_->SetWindowLevelPresets({{"Full Range", 0, 0, 0}, {"Lung", -600, 1500, 0}});
  EXPECT_TRUE(frame_->SelectVoiPreset(L"Lung"));
  EXPECT_TRUE(PumpUntil([&] { return frame_->WindowCentre() == -600 && frame_->WindowWidth() == 1500; }));
  EXPECT_TRUE(frame_->SelectVoiPreset(L"Brain"));  // the full-range window instead
  EXPECT_TRUE(PumpUntil([&] { return frame_->WindowWidth() != 1500; }));
}

TEST_F(DisplayOpsEngineTest, RotationTurnsThePictureAndBack) {
  Quiet();
  const std::vector<uint32_t> first = Picture(frame_->WorkArea());
  frame_->Rotate(1, false);
  ASSERT_TRUE(PictureChangesFrom(first));
  const std::vector<uint32_t> right = Picture(frame_->WorkArea());
  frame_->Rotate(-2, false);  // passes the first picture on the way to a quarter turn left
  Quiet();
  const std::vector<uint32_t> left = Picture(frame_->WorkArea());
  EXPECT_NE(left, first);
  EXPECT_NE(left, right);
  frame_->Rotate(1, false);
  EXPECT_TRUE(PumpUntil([&] { return Picture(frame_->WorkArea()) == first; }));
}

TEST_F(DisplayOpsEngineTest, CineStartedOverARunningOneKeepsRunning) {
  EXPECT_TRUE(frame_->PlayCine(0, 25));
  ASSERT_TRUE(PumpUntil([&] { return frame_->CurrentImageIndex() >= 2; }));
  EXPECT_TRUE(frame_->PlayCine(0, 20));  // the engine reports the stop of the first, then the start
  Quiet();
  EXPECT_FALSE(frame_->CineStopped());
  EXPECT_TRUE(frame_->IsCinePlaying());
  EXPECT_TRUE(frame_->tbForward->Down());
  const int now = frame_->CurrentImageIndex();
  EXPECT_TRUE(PumpUntil([&] { return frame_->CurrentImageIndex() != now; }));
  EXPECT_TRUE(frame_->ResetView());
}

TEST_F(DisplayOpsEngineTest, CineRunsUntilTheViewIsReset) {
  // A looping cine runs until stopped: images keep changing until the reset, then settle.
  EXPECT_TRUE(frame_->PlayCine(0, 25));
  EXPECT_TRUE(frame_->tbLoot->Down());
  ASSERT_TRUE(PumpUntil([&] { return frame_->CurrentImageIndex() >= 3; }));
  EXPECT_TRUE(frame_->ResetView());
  EXPECT_TRUE(frame_->CineStopped());
  // Settled: no new image for a second (reports already on their way may still arrive).
  int last = -1, steady = 0;
  EXPECT_TRUE(PumpUntil(
      [&] {
        PumpUntil([] { return false; }, 250);
        steady = frame_->CurrentImageIndex() == last ? steady + 1 : 0;
        last = frame_->CurrentImageIndex();
        return steady >= 4;
      }));
}

TEST_F(DisplayOpsEngineTest, PaletteColoursThePictureAndResetMakesItGreyAgain) {
  Quiet();
  ASSERT_EQ(ColouredPixels(Picture(frame_->WorkArea())), 0u);
  PaletteFile file;
  ASSERT_TRUE(frame_->DisplayPalettePresets().LoadFromFile(file.Path()));
  EXPECT_TRUE(frame_->SelectPaletteColorPreset(L"Hot Iron"));
  EXPECT_TRUE(PumpUntil([&] { return ColouredPixels(Picture(frame_->WorkArea())) > 1000; }));
  EXPECT_TRUE(frame_->ResetPaletteColor());
  EXPECT_TRUE(PumpUntil([&] { return ColouredPixels(Picture(frame_->WorkArea())) == 0; }));
}

TEST_F(DisplayOpsEngineTest, ReconstructionStartsOnAVolumeAndPresentationStatesRefuseWhereNoneAre) {
  // The stack's slices form a volume, so the engine offers reconstruction and the button goes
  // down; it offers no presentation states, so selecting one says it did nothing.
  EXPECT_TRUE(frame_->InitialisationComplete());
  EXPECT_TRUE(frame_->StartMpr(1));
  EXPECT_TRUE(frame_->tbMPR->Down());
  EXPECT_FALSE(frame_->SelectPresentationState(L"A"));
  EXPECT_TRUE(frame_->ClearPresentationState());
}

}  // namespace
