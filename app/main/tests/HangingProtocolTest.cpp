// The main window's display operations for hanging protocols and its hanging-protocol button
// and menu, with real widgets (offscreen): the program's studies panel, tiles, client area and
// stack windows, each stack drawn by a real engine (Pixtrane.exe) from a generated file set.
// The hanging-protocol engine itself is a recording stand-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/main/HangingProtocolProxy.h"
#include "app/main/MainWindowParts.h"
#include "app/mainwindow/TFormApplication.h"
#include "dicom/entities/records/TanPatientIE.h"
#include "dicom/entities/records/TanPrivateIE.h"
#include "dicom/entities/records/TanSeriesIE.h"
#include "dicom/entities/records/TanStudyIE.h"
#include "platform/com/Library.h"
#include "platform/process/tests/TestNames.h"
#include "platform/text/CForm.h"
#include "platform/vcl/SysUtils.h"
#include "platform/vcl/tests/PanelFrame.h"
#include "platform/windows/tests/Pump.h"
#include "protocol/EngineMessages.h"

using namespace vistrel_main;
namespace fs = std::filesystem;
using platform::testing::PumpUntil;

namespace {

// The generated file set with its DICOMDIR (two patients: one with a CT and an MR study, one
// with a cardiac study of two series), made once for the program.
struct FileSetFolder {
  fs::path folder;
  ~FileSetFolder() {
    std::error_code ignored;
    if (!folder.empty()) fs::remove_all(folder, ignored);
  }
};

const fs::path& FileSet() {
  static FileSetFolder made;
  static const fs::path folder = [] {
    const fs::path dir = fs::temp_directory_path() / platform::testing::UniqueName("hp-set");
    made.folder = dir;
    const std::string tool = std::string(VISTREL_SOURCE_DIR) + "/tests/tools/make_viewer_fileset.py";
    if (std::system(("/usr/bin/python3 '" + tool + "' '" + dir.string() + "'").c_str()) != 0) return fs::path();
    const std::string build = std::string("'") + DICOM_DUMP + "' --build '" + dir.string() + "' >/dev/null";
    if (std::system(build.c_str()) != 0) return fs::path();
    return dir;
  }();
  return folder;
}

// A palette file in the temporary folder.
std::string PaletteFile() {
  static const std::string path = [] {
    const std::string p = (fs::temp_directory_path() / platform::testing::UniqueName("hp-palette.ini")).string();
    std::ofstream out(p);
    std::string ramp;
    char hex[3];
    for (int i = 0; i < 256; ++i) {
      std::snprintf(hex, sizeof(hex), "%02X", i);
      ramp += hex;
    }
    out << "[Ice]\nR-Channel-Data=" << std::string(512, '0') << "\nG-Channel-Data=" << ramp
        << "\nB-Channel-Data=" << std::string(512, 'F') << "\n";
    return p;
  }();
  return path;
}

// The hanging-protocol engine's proxy: keeps every request and answers as told.
struct RecordingProxy : I_HP_PROXY {
  bool Engine = true, ListAnswer = true, PrepareAnswer = true, ApplyAnswer = true;
  std::vector<std::wstring> Names{L"Two up", L"Four up", L"Compare"};
  std::vector<std::string> Calls;

  bool HasEngine() override { return Engine; }
  bool GetStudyProtocolNames(const std::string& study, std::vector<std::wstring>& names) override {
    Calls.push_back("names " + study);
    if (ListAnswer) names = Names;
    return ListAnswer;
  }
  bool ApplyStudyProtocol(const std::string& study, int protocol) override {
    Calls.push_back("study " + study + " " + std::to_string(protocol));
    return true;
  }
  bool PrepareStackProtocol(const std::string& stack, const std::string& study, int protocol) override {
    Calls.push_back("prepare " + stack + " " + study + " " + std::to_string(protocol));
    return PrepareAnswer;
  }
  bool ApplyStackProtocol(const std::string& stack, const std::string& study, int protocol) override {
    Calls.push_back("stack " + stack + " " + study + " " + std::to_string(protocol));
    return ApplyAnswer;
  }
};

std::vector<uint32_t> Picture(TFrameStackWindow* frame) {
  int w = 0, h = 0;
  std::vector<uint32_t> pixels;
  PanelFrame(frame->WorkArea(), w, h, pixels);
  return pixels;
}

class HangingProtocols : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(FileSet().empty()) << "the file set was not made";
    parts_ = std::make_unique<vistrel_program::TProgramParts>();
    form_ = std::make_unique<TFormApplication>(nullptr, vistrel_program::MainWindowParts(*parts_));
    parts_->TileHost.MainWindow = [this] { return form_->Handle(); };
    form_->ExecutableFolderPath = FileSet().string() + "/";
    form_->MessageBoxHook = [](const std::wstring&, const std::wstring&, uint32_t) { return IDOK; };
    form_->TerminateProcess = [] {};
    // The patient navigator of a file set of several patients: the first patient.
    form_->RunPatientNavigator = [](int32_t& patient, int32_t& study, int32_t& stack) {
      patient = 0, study = -1, stack = -1;
      return true;
    };
    form_->SetBounds(0, 0, 1000, 700);
    form_->Show();
  }
  void TearDown() override {
    form_.reset();
    parts_.reset();
  }
  // The shown window opens the file set beside the "program" on its start timer; waits until
  // the shown patient's boxes exist.
  void Open() {
    ASSERT_TRUE(PumpUntil([&] { return form_->FileSetOpen() && form_->FStudyBoxesComplete; }));
    ASSERT_TRUE(form_->FClientArea);
    for (const ORN_dicom::TanPatientIE* p : Patients()) {
      std::vector<std::string> keys;
      for (int32_t st = 0; st < p->FStudies.Count(); ++st)
        for (int32_t se = 0; se < p->FStudies.At(st)->FSeries.Count(); ++se)
          for (int32_t sk = 0; sk < p->FStudies.At(st)->FSeries.At(se)->Stacks().Count(); ++sk)
            keys.push_back(Trim(p->FStudies.At(st)->FSeries.At(se)->Stacks().At(sk)->GetStackKey()));
      (p == Patients()[form_->FListedPatient] ? shown_ : other_) = keys;
    }
    ASSERT_EQ(shown_.size(), 2u);
    ASSERT_FALSE(other_.empty());
  }
  // A patient of two studies opens with nothing shown; the user chooses the first study (its
  // one tile), whose stack then shows in the active window.
  void ChooseFirstStudy() {
    EXPECT_LT(form_->FClientArea->FindFirstFilledCell(), 0);
    form_->ShowStudy(form_->FPatientIndex, 0, 0);
    ASSERT_GE(form_->FClientArea->GetActiveCellIndex(), 0);
  }
  std::vector<ORN_dicom::TanPatientIE*> Patients() {
    std::vector<ORN_dicom::TanPatientIE*> out;
    auto& patients = form_->FFileSet.GetDicomDir()->Patients();
    for (int32_t i = 0; i < patients.Count(); ++i) out.push_back(patients.At(i));
    return out;
  }
  // The stack window in a cell, null for an empty cell.
  TFrameStackWindow* FrameIn(int cell) {
    auto* window = dynamic_cast<vistrel_program::TTileStackWindow*>(parts_->TileHost.CellWindow(cell));
    return window ? window->Frame() : nullptr;
  }
  // The cell whose window shows the stack, -1 for none.
  int CellOf(const std::string& key) {
    for (int i = 0; i < form_->FClientArea->CellCount(); ++i)
      if (form_->IsWindowOfStack(form_->FClientArea->CellWindow(i), key.c_str(), false)) return i;
    return -1;
  }
  TFrameStackWindow* FrameOf(const std::string& key) {
    const int cell = CellOf(key);
    return cell >= 0 ? FrameIn(cell) : nullptr;
  }
  // Both stacks of the shown patient side by side, their engines ready and drawn.
  void ShowBoth() {
    form_->SetLayout(2, 1);
    ASSERT_TRUE(form_->ShowStack(shown_[0].c_str()));
    ASSERT_TRUE(form_->ShowStack(shown_[1].c_str()));
    for (const std::string& key : shown_) {
      TFrameStackWindow* frame = FrameOf(key);
      ASSERT_TRUE(frame);
      ASSERT_TRUE(frame->WaitForEngine());
      ASSERT_TRUE(PumpUntil([&] { return frame->WorkArea()->FramesTaken() > 0; }));
    }
  }
  void Quiet() { PumpUntil([] { return false; }, 300); }

  std::unique_ptr<vistrel_program::TProgramParts> parts_;
  std::unique_ptr<TFormApplication> form_;
  std::vector<std::string> shown_, other_;
};

// A tile selected while a protocol is applied leaves the studies panel's repaint to the end of
// that application; a tile selected afterwards repaints the panel at once again.
TEST_F(HangingProtocols, ATileSelectedWhileAProtocolIsAppliedLeavesThePanelsRepaintToItsEnd) {
  ASSERT_NO_FATAL_FAILURE(Open());
  Quiet();
  EXPECT_EQ(form_->FApplyingProtocol, 0);
  EXPECT_FALSE(form_->FStudiesPanelRefreshPending);
  iSTUDY_BOX* box = form_->FStudyBoxFrameSet->Box(0);
  ASSERT_TRUE(box && box->TileCount() > 0);
  for (const bool applying : {true, false}) {
    SCOPED_TRACE(applying ? "while a protocol is applied" : "afterwards");
    form_->FApplyingProtocol = applying ? 1 : 0;
    form_->OnStackSelected(box, box->Tile(0));
    EXPECT_EQ(form_->FStudiesPanelRefreshPending, applying);
    form_->FApplyingProtocol = 0;
    form_->FStudiesPanelRefreshPending = false;
  }
}

TEST_F(HangingProtocols, BeforeAPatientIsShownNothingActsAndTheMatrixIsOnlyKept) {
  // (The start timer opens the file set only once messages run; SetMatrix lets them run last.)
  form_->SetLayout(3, 3);
  EXPECT_EQ(form_->FMatrixColumns, 1);
  EXPECT_FALSE(form_->ShowStack("KEY"));
  EXPECT_FALSE(form_->SetZoom("KEY", 2));
  EXPECT_FALSE(form_->Rotate("KEY", 90));
  EXPECT_EQ(form_->FindCellAtPosition(0, 0, 1, 1), -1);
  EXPECT_FALSE(form_->LoadStackIntoCell("KEY", 0, false));
  form_->SetMatrix(2, 2);
  EXPECT_EQ(form_->FMatrixColumns, 2);
  EXPECT_EQ(form_->FMatrixRows, 2);
}

TEST_F(HangingProtocols, LayoutPlacesAndShowsStacksByKey) {
  ASSERT_NO_FATAL_FAILURE(Open());
  const std::string& a = shown_[0];
  const std::string& b = shown_[1];

  form_->SetLayout(2, 2);
  EXPECT_EQ(form_->FClientArea->CellCount(), 4);
  EXPECT_EQ(form_->FMatrixColumns, 2);
  // The centre of (0.5, 0.5, 0.5, 0.5) lies three quarters across and down: the last cell.
  EXPECT_EQ(form_->FindCellAtPosition(0.5, 0.5, 0.5, 0.5), 3);
  EXPECT_EQ(form_->FindCellAtPosition(0, 0, 0.5, 0.5), 0);
  EXPECT_EQ(form_->FindCellAtPosition(0.5, 0, 0.5, 0.5), 1);
  EXPECT_EQ(form_->FindCellAtPosition(0, 0, -0.5, 0.5), -1);
  EXPECT_EQ(form_->FindCellAtPosition(0, 0, 1.5, 2.5), -1);  // the centre outside every cell

  EXPECT_TRUE(form_->PlaceStack(a.c_str(), 0.5, 0.5, 0.5, 0.5));
  EXPECT_EQ(CellOf(a), 3);
  ASSERT_TRUE(FrameIn(3));
  // The placement waited for the engine: it is ready when the command returns.
  EXPECT_TRUE(FrameIn(3)->EngineReady());
  EXPECT_FALSE(form_->PlaceStack(b.c_str(), 0, 0, -0.5, 0.5));
  EXPECT_FALSE(form_->PlaceStack(other_[0].c_str(), 0, 0, 0.5, 0.5));  // another patient's stack
  EXPECT_FALSE(form_->PlaceStack("", 0, 0, 0.5, 0.5));
  EXPECT_FALSE(form_->PlaceStack(nullptr, 0, 0, 0.5, 0.5));
  EXPECT_EQ(form_->FClientArea->FindFirstEmptyCell(), 0);

  // Shown in the first empty cell and made active; shown again it stays active.
  EXPECT_TRUE(form_->ShowStack(b.c_str()));
  EXPECT_EQ(CellOf(b), 0);
  EXPECT_EQ(form_->FClientArea->GetActiveCellIndex(), 0);
  EXPECT_TRUE(form_->ShowStack(b.c_str()));
  EXPECT_TRUE(form_->ShowStack(a.c_str()));
  EXPECT_EQ(form_->FClientArea->GetActiveCellIndex(), 3);
  EXPECT_TRUE(FrameIn(3)->IsActive());
  EXPECT_FALSE(FrameIn(0)->IsActive());

  // A name that differs only in case or by a trailing blank names no stack.
  const std::string upper = platform::AsciiUppercase(a), blank = a + " ";
  for (const std::string& wrong : {blank, std::string("NOT A KEY")}) {
    EXPECT_FALSE(form_->ShowStack(wrong.c_str())) << wrong;
    EXPECT_FALSE(form_->SetZoom(wrong.c_str(), 2)) << wrong;
  }
  if (upper != a) {
    EXPECT_FALSE(form_->SetZoom(upper.c_str(), 2));
  }

  // The layout empties every cell, also with the matrix the area has already.
  form_->SetLayout(2, 2);
  EXPECT_EQ(form_->FClientArea->FindFirstEmptyCell(), 0);
  EXPECT_EQ(CellOf(a), -1);
  EXPECT_EQ(CellOf(b), -1);
  // A negative count is no matrix the area takes: the cells are emptied and the matrix stays.
  form_->SetLayout(-1, 2);
  EXPECT_EQ(form_->FClientArea->CellCount(), 4);
  EXPECT_EQ(form_->FMatrixColumns, 2);
  EXPECT_EQ(form_->FMatrixRows, 2);
  form_->SetLayout(1, 1);
  EXPECT_EQ(form_->FClientArea->CellCount(), 1);
  EXPECT_EQ(form_->FMatrixColumns, 1);
  // One cell, held by a: b finds no window and no empty cell, and nothing is activated.
  EXPECT_TRUE(form_->ShowStack(a.c_str()));
  EXPECT_FALSE(form_->ShowStack(b.c_str()));
  EXPECT_EQ(CellOf(a), 0);
  EXPECT_TRUE(FrameIn(0)->IsActive());

  // The matrix chooser's matrix keeps the shown stack; the same matrix again changes nothing.
  form_->SetMatrix(2, 1);
  EXPECT_EQ(form_->FClientArea->CellCount(), 2);
  EXPECT_EQ(form_->FMatrixColumns, 2);
  EXPECT_EQ(form_->FMatrixRows, 1);
  EXPECT_TRUE(FrameOf(a) && FrameOf(a)->IsActive());
  form_->SetMatrix(2, 1);
  EXPECT_EQ(form_->FClientArea->CellCount(), 2);
}

// Opening shows the first study's stack by itself; placing it elsewhere moves that window to
// the new cell and starts its engine over: the engine reads the stack again, reports ready and
// draws into the same panel at the new cell's size.
TEST_F(HangingProtocols, PlacingAShownStackMovesItsWindowAndRestartsItsEngine) {
  ASSERT_NO_FATAL_FAILURE(Open());
  const std::string& a = shown_[0];
  form_->SetMatrix(2, 2);  // keeps the shown stack in cell 0
  ASSERT_EQ(CellOf(a), 0);
  TFrameStackWindow* frame = FrameIn(0);
  ASSERT_TRUE(frame && frame->WaitForEngine());
  ASSERT_TRUE(PumpUntil([&] { return frame->WorkArea()->FramesTaken() > 0; }));
  const int images = frame->ImageCount();
  ASSERT_GT(images, 0);

  // What the engine tells the panel from now on.
  std::vector<std::pair<uint32_t, platform::LParam>> reports;
  auto inner = frame->WorkArea()->WindowProc;
  frame->WorkArea()->WindowProc = [&, inner](uint32_t m, platform::WParam w, platform::LParam l) {
    if (m >= 0x8000) reports.push_back({m, l});
    return inner(m, w, l);
  };
  // The hook writes into this test's own vector: it is taken off again on every way out.
  struct RestoreWindowProc {
    TFrameStackWindow* frame;
    decltype(inner) proc;
    ~RestoreWindowProc() { frame->WorkArea()->WindowProc = proc; }
  } restore{frame, inner};
  const uint64_t framesBefore = frame->WorkArea()->FramesTaken();

  EXPECT_TRUE(form_->PlaceStack(a.c_str(), 0.5, 0.5, 0.5, 0.5));
  // The same window, now in the last cell; its engine starts again (the placement does not
  // wait for it, the window's next request does).
  EXPECT_EQ(CellOf(a), 3);
  EXPECT_EQ(FrameIn(3), frame);
  EXPECT_EQ(FrameIn(0), nullptr);
  ASSERT_TRUE(frame->WaitForEngine());
  EXPECT_TRUE(frame->EngineReady());
  EXPECT_FALSE(frame->EngineFailed());

  namespace msg = ORN_image::engine_msg;
  const auto count = [&](uint32_t m) { return std::count_if(reports.begin(), reports.end(), [m](auto& r) { return r.first == m; }); };
  EXPECT_EQ(count(msg::kEngineReady), 1);
  EXPECT_EQ(count(msg::kImageCount), 1);
  // Every image header read again (in batches), the progress rising to a complete report.
  std::vector<platform::LParam> progress;
  for (const auto& [m, l] : reports)
    if (m == msg::kInitProgress) progress.push_back(l);
  ASSERT_FALSE(progress.empty());
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_EQ(progress.back(), platform::LParam(images | (images << 16)));
  EXPECT_EQ(frame->ImageCount(), images);
  EXPECT_EQ(frame->CurrentImageIndex(), 0);

  // The picture in the new cell: drawn again at the panel's size there, not empty.
  int left = 0, top = 0, width = 0, height = 0;
  form_->FClientArea->GetCellBounds(3, left, top, width, height);
  EXPECT_GE(frame->Left(), 0);
  EXPECT_LE(frame->Width(), width);
  EXPECT_LE(frame->Height(), height);
  const TPoint origin = frame->ClientToScreen({0, 0});
  const TPoint area = form_->FClientArea->Control()->ClientToScreen({0, 0});
  EXPECT_GE(origin.x, area.x + left);
  EXPECT_GE(origin.y, area.y + top);
  ASSERT_TRUE(PumpUntil([&] { return frame->WorkArea()->FramesTaken() > framesBefore; }));
  Quiet();
  int w = 0, h = 0;
  std::vector<uint32_t> pixels;
  ASSERT_TRUE(PanelFrame(frame->WorkArea(), w, h, pixels));
  EXPECT_EQ(w, frame->WorkArea()->Width());
  EXPECT_EQ(h, frame->WorkArea()->Height());
  EXPECT_TRUE(std::any_of(pixels.begin(), pixels.end(), [](uint32_t p) { return (p & 0xFFFFFF) != 0; }))
      << "the picture is black";

  // Requests reach the restarted engine: a step to the last image comes back.
  EXPECT_TRUE(frame->GoToImage(images - 1));
  EXPECT_TRUE(PumpUntil([&] { return frame->CurrentImageIndex() == images - 1; }));
}

TEST_F(HangingProtocols, StackWindowOperationsReachTheWindowOfTheNamedStackOnly) {
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_NO_FATAL_FAILURE(ShowBoth());
  const char* a = shown_[0].c_str();
  TFrameStackWindow* frame = FrameOf(shown_[0]);
  TFrameStackWindow* other = FrameOf(shown_[1]);
  ASSERT_TRUE(frame && other);

  // The image matrix: columns and rows arrive in the window's order (rows first).
  EXPECT_TRUE(form_->SetStackMatrix(a, 3, 2));
  EXPECT_EQ(frame->MatrixColumns(), 3);
  EXPECT_EQ(frame->MatrixRows(), 2);
  EXPECT_EQ(other->MatrixColumns(), 1);
  EXPECT_TRUE(form_->ResetStackView(a));
  EXPECT_EQ(frame->MatrixColumns(), 1);
  EXPECT_FALSE(frame->MatrixSet());

  // Cine until reset; the stack forms a volume, so the engine offers reconstruction, which a
  // reset leaves; no presentation states.
  EXPECT_TRUE(form_->StartCine(a, 2, 25));
  EXPECT_FALSE(frame->tbLoot->Down());
  EXPECT_TRUE(PumpUntil([&] { return frame->CurrentImageIndex() >= 3; }));
  EXPECT_TRUE(form_->ResetStackView(a));
  EXPECT_TRUE(frame->CineStopped());
  ASSERT_TRUE(PumpUntil([&] { return frame->tbMPR->Visible(); }));
  EXPECT_TRUE(form_->StartReconstruction(a, 1));
  EXPECT_TRUE(frame->tbMPR->Down());
  EXPECT_TRUE(form_->ResetStackView(a));
  EXPECT_FALSE(frame->tbMPR->Down());
  EXPECT_FALSE(form_->ApplyPresentationState(a, 1));
  EXPECT_TRUE(form_->RemovePresentationState(a));

  // Overlay, inverse and link.
  // (The main window shows the information of every window it places.)
  ASSERT_TRUE(frame->tbInfo->Down());
  EXPECT_TRUE(form_->ShowInformation(a, false));
  EXPECT_FALSE(form_->ShowInformation(a, false));  // no change the second time
  EXPECT_FALSE(frame->tbInfo->Down());
  EXPECT_TRUE(other->tbInfo->Down());
  EXPECT_TRUE(form_->ShowInformation(a, true));
  EXPECT_TRUE(form_->SetInverse(a, true));
  // The engine answers every inverse with its state; the reset's answer may still be on its way.
  EXPECT_TRUE(PumpUntil([&] { return frame->IsInverse(); }));
  EXPECT_FALSE(other->IsInverse());
  EXPECT_TRUE(form_->LinkStack(a, true));
  EXPECT_TRUE(frame->tbLink->Down());
  EXPECT_TRUE(form_->LinkStack(a, false));
  EXPECT_TRUE(form_->SetInverse(a, false));
  EXPECT_TRUE(PumpUntil([&] { return !frame->IsInverse(); }));

  // Palette colour and window presets.
  ASSERT_TRUE(frame->DisplayPalettePresets().LoadFromFile(PaletteFile()));
  EXPECT_TRUE(form_->ApplyPaletteColor(a, L"Ice"));
  EXPECT_TRUE(frame->tbPaletteColor->Down());
  EXPECT_TRUE(form_->ResetPaletteColor(a));
  EXPECT_FALSE(frame->tbPaletteColor->Down());
  frame->SetWindowLevelPresets({{"Full Range", 0, 0, 0}, {"Lung", -600, 1500, 0}});
  EXPECT_TRUE(form_->ApplyVoiPreset(a, L"Lung"));
  EXPECT_TRUE(PumpUntil([&] { return frame->WindowCentre() == -600 && frame->WindowWidth() == 1500; }));
  EXPECT_TRUE(form_->ApplyVoiPreset(a, L"Bone"));  // no such preset: the full-range window instead
  EXPECT_FALSE(form_->ResetVoiPreset(a));

  // Window, zoom: the engine's reports come back; the other window keeps its own.
  const double otherZoom = other->CurrentZoom();
  EXPECT_TRUE(form_->SetWindowLevel(a, 300, 600));
  EXPECT_TRUE(PumpUntil([&] { return frame->WindowCentre() == 300 && frame->WindowWidth() == 600; }));
  EXPECT_TRUE(form_->SetZoom(a, 2));
  EXPECT_TRUE(PumpUntil([&] { return frame->CurrentZoom() == 2.0; }));
  EXPECT_EQ(other->CurrentZoom(), otherZoom);

  // Every operation refuses a name no window shows.
  for (const char* none : {static_cast<const char*>(nullptr), "", "NOT A KEY"}) {
    SCOPED_TRACE(none ? none : "(null)");
    EXPECT_FALSE(form_->SetStackMatrix(none, 2, 2));
    EXPECT_FALSE(form_->ResetStackView(none));
    EXPECT_FALSE(form_->StartCine(none, 0, 0));
    EXPECT_FALSE(form_->StartReconstruction(none, 1));
    EXPECT_FALSE(form_->ShowInformation(none, true));
    EXPECT_FALSE(form_->SetInverse(none, true));
    EXPECT_FALSE(form_->LinkStack(none, true));
    EXPECT_FALSE(form_->ApplyPresentationState(none, 0));
    EXPECT_FALSE(form_->ApplyPaletteColor(none, L"Ice"));
    EXPECT_FALSE(form_->ApplyVoiPreset(none, L"Lung"));
    EXPECT_FALSE(form_->RemovePresentationState(none));
    EXPECT_FALSE(form_->ResetPaletteColor(none));
    EXPECT_FALSE(form_->ResetVoiPreset(none));
    EXPECT_FALSE(form_->SetWindowLevel(none, 40, 400));
    EXPECT_FALSE(form_->SetZoom(none, 1));
    EXPECT_FALSE(form_->FlipVertical(none));
    EXPECT_FALSE(form_->FlipHorizontal(none));
    EXPECT_FALSE(form_->Rotate(none, 90));
  }
}

TEST_F(HangingProtocols, FlipsAndRotationsTurnThePictureOfTheNamedStack) {
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_NO_FATAL_FAILURE(ShowBoth());
  const char* a = shown_[0].c_str();
  TFrameStackWindow* frame = FrameOf(shown_[0]);
  Quiet();
  const std::vector<uint32_t> first = Picture(frame);
  const auto settled = [&] {
    Quiet();
    return Picture(frame);
  };
  // The picture once the engine's answer has come (a loaded machine may take longer than a
  // quiet spell): changed from the one before, then settled.
  const auto turned = [&](const std::vector<uint32_t>& before) {
    PumpUntil([&] { return Picture(frame) != before; });
    return settled();
  };
  const auto backToFirst = [&] { return PumpUntil([&] { return Picture(frame) == first; }); };

  EXPECT_TRUE(form_->FlipVertical(a));
  EXPECT_NE(turned(first), first);
  EXPECT_TRUE(form_->FlipVertical(a));
  EXPECT_TRUE(backToFirst());
  EXPECT_TRUE(form_->FlipHorizontal(a));
  EXPECT_TRUE(form_->FlipHorizontal(a));
  EXPECT_TRUE(backToFirst());

  // 90 one turn right; the angle is unsigned, so 0xFFFFFFA6 ("-90") is 47721857 quarter turns,
  // one more to the right: half a turn from the start, and 180 brings it back.
  EXPECT_TRUE(form_->Rotate(a, 90));
  const std::vector<uint32_t> right = turned(first);
  EXPECT_NE(right, first);
  EXPECT_TRUE(form_->Rotate(a, static_cast<uint32_t>(-90)));
  const std::vector<uint32_t> half = turned(right);
  EXPECT_NE(half, first);
  EXPECT_NE(half, right);
  EXPECT_TRUE(form_->Rotate(a, 180));
  EXPECT_TRUE(backToFirst());
  // 270 three turns right, the same picture as one turn left; 360 and 89 none.
  EXPECT_TRUE(form_->Rotate(a, 270));
  const std::vector<uint32_t> left = turned(first);
  EXPECT_NE(left, first);
  EXPECT_NE(left, right);
  EXPECT_TRUE(form_->Rotate(a, 360));
  EXPECT_TRUE(form_->Rotate(a, 89));
  EXPECT_EQ(settled(), left);
  EXPECT_TRUE(form_->Rotate(a, 450));  // 450 is 90
  EXPECT_TRUE(backToFirst());
}

TEST_F(HangingProtocols, ButtonAndMenuApplyTheRememberedProtocolOfTheCurrentStudy) {
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_NO_FATAL_FAILURE(ChooseFirstStudy());
  RecordingProxy proxy;
  // The button's drop-down menu is the form's from the start; without a proxy it stays empty
  // and the button does nothing.
  ASSERT_TRUE(form_->m_HPPopupMenu);
  EXPECT_EQ(form_->tbHP->DropdownMenu, form_->m_HPPopupMenu);
  form_->tbHPClick(nullptr);
  EXPECT_FALSE(form_->BuildHPMenu(0));
  form_->m_HPPopupMenuPopup(nullptr);
  EXPECT_EQ(form_->m_HPPopupMenu->Items()->Count(), 0);

  form_->SetHPStub(&proxy);
  EXPECT_EQ(form_->tbHP->DropdownMenu, form_->m_HPPopupMenu);
  const int study = form_->FStudyBoxFrameSet->FirstExpandedStudy();
  ASSERT_GE(study, 0);
  const std::string reference = form_->StudyReference(study);
  EXPECT_EQ(reference, std::to_string(form_->FListedPatient) + "-" +
                           Patients()[form_->FListedPatient]->FStudies.At(study)->GetStudyInstanceUID());

  // The chosen study's stack shows in an active window: the protocol applies to that
  // stack of the study (prepared, then applied), with the study's protocol 0.
  const auto expectStackCalls = [&](int protocol) {
    const std::string tail = " " + reference + " " + std::to_string(protocol);
    ASSERT_EQ(proxy.Calls.size(), 2u);
    EXPECT_EQ(proxy.Calls[0].rfind("prepare ", 0), 0u) << proxy.Calls[0];
    EXPECT_EQ(proxy.Calls[1].rfind("stack ", 0), 0u) << proxy.Calls[1];
    for (const std::string& call : proxy.Calls)
      EXPECT_TRUE(call.size() > tail.size() && call.compare(call.size() - tail.size(), tail.size(), tail) == 0)
          << call;
  };
  form_->tbHPClick(nullptr);
  expectStackCalls(0);

  // The menu: one item per protocol, the remembered one checked.
  form_->m_HPPopupMenuPopup(nullptr);
  TMenuItem* items = form_->m_HPPopupMenu->Items();
  ASSERT_EQ(items->Count(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(items->Items(i)->Name(), "HPItem" + std::to_string(i));
    EXPECT_EQ(items->Items(i)->Tag, i);
    EXPECT_EQ(items->Items(i)->Caption(), proxy.Names[size_t(i)]);
    EXPECT_TRUE(items->Items(i)->Enabled);
    EXPECT_EQ(items->Items(i)->Checked(), i == 0);
  }
  // Picking the third applies it to the study and the box remembers it.
  proxy.Calls.clear();
  items->Items(2)->Click();
  expectStackCalls(2);
  int remembered = -1;
  EXPECT_TRUE(form_->FStudyBoxFrameSet->GetRememberedProtocol(study, remembered));
  EXPECT_EQ(remembered, 2);
  form_->m_HPPopupMenuPopup(nullptr);
  EXPECT_TRUE(form_->m_HPPopupMenu->Items()->Items(2)->Checked());
  EXPECT_FALSE(form_->m_HPPopupMenu->Items()->Items(0)->Checked());

  // With the boxes in reverse order each study's menu still checks its own box's protocol.
  const int otherStudy = 1 - study;  // the shown patient has two studies
  form_->tbSortingForward->SetDown(!form_->tbSortingForward->Down());
  form_->tbSortingForwardClick(nullptr);
  ASSERT_TRUE(form_->BuildHPMenu(study));
  EXPECT_TRUE(form_->m_HPPopupMenu->Items()->Items(2)->Checked());
  ASSERT_TRUE(form_->BuildHPMenu(otherStudy));
  EXPECT_TRUE(form_->m_HPPopupMenu->Items()->Items(0)->Checked());
  EXPECT_FALSE(form_->m_HPPopupMenu->Items()->Items(2)->Checked());
  EXPECT_EQ(proxy.Calls.back(), "names " + form_->StudyReference(otherStudy));

  // A refused list keeps the items; an empty one empties the menu.
  proxy.ListAnswer = false;
  EXPECT_FALSE(form_->BuildHPMenu(study));
  EXPECT_EQ(form_->m_HPPopupMenu->Items()->Count(), 3);
  proxy.ListAnswer = true;
  proxy.Names.clear();
  EXPECT_FALSE(form_->BuildHPMenu(study));
  EXPECT_EQ(form_->m_HPPopupMenu->Items()->Count(), 0);
  proxy.Names = {L"Two up", L"Four up", L"Compare"};

  // With a stack window active, the protocol goes for its stack: prepared, then applied.
  form_->SetLayout(1, 1);
  ASSERT_TRUE(form_->ShowStack(shown_[1].c_str()));
  int stackStudy = -1, series = -1, stack = -1;
  ASSERT_TRUE(form_->FClientArea->CellWindow(0)->GetIdentity(stackStudy, series, stack));
  const std::string stackReference = form_->StudyReference(stackStudy);
  int boxProtocol = -1;
  ASSERT_TRUE(form_->FStudyBoxFrameSet->GetRememberedProtocol(stackStudy, boxProtocol));
  proxy.Calls.clear();
  form_->tbHPClick(nullptr);
  const std::string key = shown_[1];
  EXPECT_EQ(proxy.Calls, (std::vector<std::string>{
                             "prepare " + key + " " + stackReference + " " + std::to_string(boxProtocol),
                             "stack " + key + " " + stackReference + " " + std::to_string(boxProtocol)}));
  // Picking protocol 1 for the stack; the button then applies 1 again.
  form_->m_HPPopupMenuPopup(nullptr);
  proxy.Calls.clear();
  form_->m_HPPopupMenu->Items()->Items(1)->Click();
  form_->tbHPClick(nullptr);
  EXPECT_EQ(proxy.Calls, (std::vector<std::string>{"prepare " + key + " " + stackReference + " 1",
                                                   "stack " + key + " " + stackReference + " 1",
                                                   "prepare " + key + " " + stackReference + " 1",
                                                   "stack " + key + " " + stackReference + " 1"}));
  // The engine refuses the stack: the same protocol goes to the whole study.
  proxy.PrepareAnswer = false;
  proxy.Calls.clear();
  form_->tbHPClick(nullptr);
  EXPECT_EQ(proxy.Calls, (std::vector<std::string>{"prepare " + key + " " + stackReference + " 1",
                                                   "study " + stackReference + " 1"}));
  // Without an engine a stack-level request does nothing.
  proxy.Engine = false;
  proxy.Calls.clear();
  form_->tbHPClick(nullptr);
  EXPECT_TRUE(proxy.Calls.empty());

  // Taking the proxy away leaves the menu as it was and asks nothing more.
  form_->SetHPStub(nullptr);
  EXPECT_FALSE(form_->BuildHPMenu(study));
  form_->tbHPClick(nullptr);
  EXPECT_TRUE(proxy.Calls.empty());
}

}  // namespace

// The engine's display commands reach this window through its display provider: the layout,
// the stack-window operations of the named stack, the paired off commands, and the refusals.
TEST_F(HangingProtocols, DisplayCallbacksDriveTheWindowsOfTheNamedStack) {
  ASSERT_NO_FATAL_FAILURE(Open());
  ORN_hp::iHP_DISPLAY_CALLBACK* display = form_->DisplayCallbacks();
  ASSERT_TRUE(display);
  const char* a = shown_[0].c_str();

  EXPECT_TRUE(display->SetLayout(2, 1));
  EXPECT_EQ(form_->FClientArea->CellCount(), 2);
  EXPECT_TRUE(display->PlaceStack(a, 0.5, 0, 0.5, 1));
  EXPECT_EQ(CellOf(shown_[0]), 1);
  EXPECT_TRUE(display->ShowStack(shown_[1].c_str()));
  EXPECT_EQ(CellOf(shown_[1]), 0);
  TFrameStackWindow* frame = FrameOf(shown_[0]);
  ASSERT_TRUE(frame);
  ASSERT_TRUE(frame->WaitForEngine());
  ASSERT_TRUE(PumpUntil([&] { return frame->WorkArea()->FramesTaken() > 0; }));

  EXPECT_TRUE(display->SetZoom(a, 0));  // fits the image
  EXPECT_TRUE(display->SetWindowLevel(a, 40, 400));
  EXPECT_TRUE(display->FlipVertical(a));
  EXPECT_TRUE(display->FlipVertical(a));
  EXPECT_TRUE(display->Rotate(a, 45));  // no turn, still carried out
  EXPECT_FALSE(display->ResetVoiPreset(a));  // the window has no such operation
  EXPECT_FALSE(display->NoOpCommand1(a, 1));
  EXPECT_FALSE(display->NoOpCommand2(a));
  EXPECT_FALSE(display->ApplyPresentationState(a, 3));  // the stack has no presentation states

  // A stack that is not shown, or no stack, is refused by every command.
  for (const char* key : {"NOT A KEY", "", static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(key ? key : "<null>");
    EXPECT_FALSE(display->ShowInformation(key));
    EXPECT_FALSE(display->HideInformation(key));
    EXPECT_FALSE(display->SetZoom(key, 2));
    EXPECT_FALSE(display->Rotate(key, 90));
    EXPECT_FALSE(display->PlaceStack(key, 0, 0, 0.5, 1));
  }
  // A layout of a single cell empties both cells.
  EXPECT_TRUE(display->SetLayout(1, 1));
  EXPECT_EQ(CellOf(shown_[0]), -1);
  EXPECT_EQ(CellOf(shown_[1]), -1);
}

namespace {

// A proxy that names the first protocol fitting a stack as told.
struct FittingProxy : RecordingProxy {
  int Fits = 1;
  int FirstProtocolForStack(const std::string& stack, const std::string& study, bool apply) override {
    Calls.push_back("first " + stack + " " + study + (apply ? " apply" : " select"));
    return Fits;
  }
};

// The program's ini beside a stand-in "program" in a folder of its own: the stand-in engine of
// the hanging-protocol tests and a protocol file.
struct StandInProgram {
  fs::path folder = fs::temp_directory_path() / platform::testing::UniqueName("hp-program");
  StandInProgram() {
    fs::create_directories(folder);
    std::ofstream(folder / "HangingProtocol.xml") << "<protocols/>\n";
    std::ofstream(folder / "Vistrel.ini") << "[HANGING PROTOCOL]\nHPDLLName=" << platform::ProgramFolder()
                                          << "HPStandInEngine.dll\n";
  }
  ~StandInProgram() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  std::string Program() const { return (folder / "Vistrel.exe").string(); }
};

}  // namespace

// A stack key is looked up in the references the file set keeps, not in the records: without
// them no stack is found and none is placed, though the records hold the key.
TEST_F(HangingProtocols, AStackIsFoundThroughTheFileSetsReferences) {
  ASSERT_NO_FATAL_FAILURE(Open());
  int patient = -1, study = -1, series = -1, stack = -1;
  ASSERT_TRUE(form_->FindStackReference(shown_[1], patient, study, series, stack));
  const auto* reference = form_->FFileSet.GetStackReference(shown_[1]);
  ASSERT_NE(reference, nullptr);
  EXPECT_EQ(patient, reference->GetPatientIndex());
  EXPECT_EQ(study, reference->GetStudyIndex());
  EXPECT_EQ(series, reference->GetSeriesIndex());
  EXPECT_EQ(stack, reference->GetStackIndex());

  form_->FFileSet.ClearReferences();
  EXPECT_FALSE(form_->FindStackReference(shown_[1], patient, study, series, stack));
  form_->SetLayout(1, 1);
  EXPECT_FALSE(form_->PlaceStack(shown_[1].c_str(), 0, 0, 1, 1));
  EXPECT_EQ(CellOf(shown_[1]), -1);
  form_->FFileSet.RebuildReferences();
}

TEST_F(HangingProtocols, ASelectedTileRemembersTheFirstProtocolThatFitsItsStack) {
  ASSERT_NO_FATAL_FAILURE(Open());
  FittingProxy proxy;
  form_->SetHPStub(&proxy);
  ASSERT_TRUE(form_->MatchHangingProtocol);
  int patient = -1, study = -1, series = -1, stack = -1;
  ASSERT_TRUE(form_->FindStackReference(shown_[1], patient, study, series, stack));
  const std::string call = "first " + shown_[1] + " " + form_->StudyReference(study);
  int remembered = -1;

  // The second protocol of the list is the first that fits: the study's box remembers 1.
  form_->MatchHangingProtocol(study, series, stack);
  EXPECT_EQ(proxy.Calls, (std::vector<std::string>{call + " select"}));
  ASSERT_TRUE(form_->FStudyBoxFrameSet->GetRememberedProtocol(study, remembered));
  EXPECT_EQ(remembered, 1);
  // A stack's own request applies it as well.
  proxy.Fits = 2;
  EXPECT_TRUE(form_->ApplyProtocolForStack(study, series, stack));
  EXPECT_EQ(proxy.Calls.back(), call + " apply");
  ASSERT_TRUE(form_->FStudyBoxFrameSet->GetRememberedProtocol(study, remembered));
  EXPECT_EQ(remembered, 2);

  // None fits, indexes outside the patient, or no engine: the box keeps its protocol.
  proxy.Fits = -1;
  form_->SelectProtocolForStack(study, series, stack);
  EXPECT_FALSE(form_->ApplyProtocolForStack(study, series, stack));
  proxy.Calls.clear();
  form_->SelectProtocolForStack(study, series, stack + 5);
  form_->SelectProtocolForStack(study + 5, 0, 0);
  form_->SelectProtocolForStack(-1, 0, 0);
  EXPECT_TRUE(proxy.Calls.empty());
  // A stack whose key is not made yet: the engine is asked with the empty key as it stands, and
  // finds no protocol for it.
  ORN_dicom::TanPrivateIE* record =
      form_->FFileSet.GetDicomDir()->Patients().At(patient)->FStudies.At(study)->FSeries.At(series)->Stacks().At(stack);
  const std::string key = record->GetStackKey();
  record->SetStackKey("");
  form_->SelectProtocolForStack(study, series, stack);
  EXPECT_FALSE(form_->ApplyProtocolForStack(study, series, stack));
  const std::string unkeyed = "first  " + form_->StudyReference(study);
  EXPECT_EQ(proxy.Calls, (std::vector<std::string>{unkeyed + " select", unkeyed + " apply"}));
  record->SetStackKey(key);
  proxy.Calls.clear();
  proxy.Fits = 0;
  proxy.Engine = false;
  form_->SelectProtocolForStack(study, series, stack);
  EXPECT_FALSE(form_->ApplyProtocolForStack(study, series, stack));
  EXPECT_TRUE(proxy.Calls.empty());
  ASSERT_TRUE(form_->FStudyBoxFrameSet->GetRememberedProtocol(study, remembered));
  EXPECT_EQ(remembered, 2);
  form_->SetHPStub(nullptr);
}

// A proxy whose study request places the shown patient's two stacks side by side, as an engine
// does through the display operations.
struct PlacingProxy : FittingProxy {
  TFormApplication* Form = nullptr;
  std::vector<std::string> Keys;
  int ApplyingSeen = 0;
  bool ApplyStudyProtocol(const std::string& study, int protocol) override {
    FittingProxy::ApplyStudyProtocol(study, protocol);
    ApplyingSeen = Form->FApplyingProtocol;
    Form->SetLayout(2, 1);
    for (size_t i = 0; i < Keys.size(); ++i) Form->PlaceStack(Keys[i].c_str(), 0.5 * i, 0, 0.5, 1);
    return true;
  }
};

TEST_F(HangingProtocols, PlacementsOfAProtocolKeepTheRememberedProtocolAndTheNextSelectionAsksAgain) {
  ASSERT_NO_FATAL_FAILURE(Open());
  PlacingProxy proxy;
  proxy.Form = form_.get();
  proxy.Keys = shown_;
  form_->SetHPStub(&proxy);
  int patient = -1, study = -1, series = -1, stack = -1;
  ASSERT_TRUE(form_->FindStackReference(shown_[0], patient, study, series, stack));
  form_->FStudyBoxFrameSet->SetRememberedProtocol(study, 2);

  // The placements select their tiles, but ask for no protocol: the applied one stays.
  form_->ApplyProtocolToStudy(study, 2);
  EXPECT_EQ(proxy.ApplyingSeen, 1);
  EXPECT_EQ(form_->FApplyingProtocol, 0);
  EXPECT_FALSE(form_->FStudiesPanelRefreshPending);
  EXPECT_GE(CellOf(shown_[0]), 0);
  EXPECT_GE(CellOf(shown_[1]), 0);
  EXPECT_EQ(std::count_if(proxy.Calls.begin(), proxy.Calls.end(),
                          [](const std::string& call) { return call.rfind("first ", 0) == 0; }),
            0);
  int remembered = -1;
  ASSERT_TRUE(form_->FStudyBoxFrameSet->GetRememberedProtocol(study, remembered));
  EXPECT_EQ(remembered, 2);

  // A tile the user selects afterwards chooses its study's protocol again.
  proxy.Calls.clear();
  iSTUDY_BOX* box = form_->FStudyBoxFrameSet->Box(0);
  ASSERT_TRUE(box && box->TileCount() > 0);
  form_->OnStackSelected(box, box->Tile(0));
  ASSERT_EQ(proxy.Calls.size(), 1u);
  EXPECT_EQ(proxy.Calls[0].rfind("first ", 0), 0u);
  form_->SetHPStub(nullptr);
}

// A protocol that lays the current study out beside the prior (another study of the patient)
// and leaves the prior's window active, as the real engine's last placement does.
struct PriorBesideProxy : FittingProxy {
  TFormApplication* Form = nullptr;
  std::string Current, Prior;  // stack keys
  bool ApplyStackProtocol(const std::string& stack, const std::string& study, int protocol) override {
    FittingProxy::ApplyStackProtocol(stack, study, protocol);
    Form->SetLayout(2, 1);
    Form->PlaceStack(Current.c_str(), 0, 0, 0.5, 1);
    Form->PlaceStack(Prior.c_str(), 0.5, 0, 0.5, 1);
    Form->ShowStack(Prior.c_str());
    return true;
  }
};

TEST_F(HangingProtocols, F11AndF12StepTheProtocolsOfTheActiveWindowsStudy) {
  ASSERT_NO_FATAL_FAILURE(Open());
  PriorBesideProxy proxy;
  proxy.Form = form_.get();
  proxy.Current = shown_[0];
  proxy.Prior = shown_[1];
  form_->SetHPStub(&proxy);
  int patient = -1, study = -1, series = -1, stack = -1, prior = -1;
  ASSERT_TRUE(form_->FindStackReference(shown_[0], patient, study, series, stack));
  ASSERT_TRUE(form_->FindStackReference(shown_[1], patient, prior, series, stack));
  ASSERT_NE(study, prior);
  const std::string priorReference = form_->StudyReference(prior);
  const auto activeStudy = [&] {
    int st = -1, se = -1, sk = -1;
    iSTACK_WINDOW* window = form_->FClientArea->CellWindow(form_->FClientArea->GetActiveCellIndex());
    return window && window->GetIdentity(st, se, sk) ? st : -1;
  };
  // The button, the current study's window active: its protocol 0; the layout leaves the
  // prior's window active, and the prior's box remembers its protocol 0.
  form_->SetLayout(1, 1);
  ASSERT_TRUE(form_->ShowStack(shown_[0].c_str()));
  form_->FStudyBoxFrameSet->SetRememberedProtocol(study, 0);
  form_->tbHPClick(nullptr);
  ASSERT_EQ(activeStudy(), prior);
  form_->FStudyBoxFrameSet->SetRememberedProtocol(prior, 0);

  const uint16_t kF11 = 0x7A, kF12 = 0x7B;
  struct Step {
    uint16_t key;
    int protocol;  // of the active window's study, for its stack
  };
  // Three protocols: from 0, F11 gives 1 and 2, then 0 again; F12 from 0 gives the last.
  const Step steps[] = {{kF11, 1}, {kF11, 2}, {kF11, 0}, {kF12, 2}, {kF12, 1}};
  for (const Step& step : steps) {
    SCOPED_TRACE((step.key == kF11 ? "F11 to " : "F12 to ") + std::to_string(step.protocol));
    proxy.Calls.clear();
    EXPECT_TRUE(form_->ApplicationEvents1->ShortCut(step.key, 0));
    const std::string tail = priorReference + " " + std::to_string(step.protocol);
    EXPECT_EQ(proxy.Calls, (std::vector<std::string>{"names " + priorReference, "prepare " + shown_[1] + " " + tail,
                                                     "stack " + shown_[1] + " " + tail}));
    int remembered = -1;
    EXPECT_TRUE(form_->FStudyBoxFrameSet->GetRememberedProtocol(prior, remembered));
    EXPECT_EQ(remembered, step.protocol);
    EXPECT_EQ(activeStudy(), prior);
  }
  form_->SetHPStub(nullptr);
}

TEST_F(HangingProtocols, TheStartRunsTheProtocolOnceTheEngineAcceptedAndTheBoxesAreIn) {
  // No studies panel yet: no stack is lossy.
  EXPECT_FALSE(form_->HasLossyStack());
  ASSERT_NO_FATAL_FAILURE(Open());
  EXPECT_FALSE(form_->HasLossyStack());
  // This file set's first patient has two studies.
  EXPECT_FALSE(form_->FirstPatientHasOneStack());
  ASSERT_NO_FATAL_FAILURE(ChooseFirstStudy());
  RecordingProxy proxy;
  form_->SetHPStub(&proxy);

  // A disabled button (the engine refused the file set) runs nothing.
  form_->tbHP->SetEnabled(false);
  form_->RunHangingProtocolAtStart();
  EXPECT_TRUE(proxy.Calls.empty());
  EXPECT_FALSE(form_->FRunHangingProtocolPending);

  // Boxes still coming: the run waits for the last one.
  form_->tbHP->SetEnabled(true);
  form_->FStudyBoxesComplete = false;
  form_->RunHangingProtocolAtStart();
  EXPECT_TRUE(proxy.Calls.empty());
  EXPECT_TRUE(form_->FRunHangingProtocolPending);
  form_->AddNextStudyBox();  // the listing's last tick
  EXPECT_TRUE(form_->FStudyBoxesComplete);
  EXPECT_FALSE(form_->FRunHangingProtocolPending);
  // The button's run: the box's protocol 0, for the active window's stack.
  ASSERT_FALSE(proxy.Calls.empty());
  EXPECT_EQ(proxy.Calls.back().rfind("stack ", 0), 0u) << proxy.Calls.back();
  EXPECT_EQ(proxy.Calls.back().substr(proxy.Calls.back().size() - 2), " 0");

  // A run asked before another file set was opened is dropped by the opening.
  form_->FStudyBoxesComplete = false;
  form_->RunHangingProtocolAtStart();
  form_->InitializeHangingProtocols(false);
  EXPECT_FALSE(form_->FRunHangingProtocolPending);
  form_->FStudyBoxesComplete = true;
  form_->SetHPStub(nullptr);
}

// The program's own proxy over the stand-in engine: made from the ini, initialised over the
// window's file set, a protocol laid out through the window's display operations; opening
// another DICOMDIR or a folder rebuilds the references and makes the engine anew before it is
// asked again.
TEST_F(HangingProtocols, TheProgramsProxyFollowsEveryOpenOfTheFileSet) {
  ASSERT_NO_FATAL_FAILURE(Open());
  StandInProgram program;
  vistrel_program::THangingProtocolProxy proxy(program.Program());
  form_->SetHPStub(&proxy);
  EXPECT_FALSE(form_->tbHP->Enabled());
  form_->InitializeHangingProtocols(false);
  EXPECT_TRUE(form_->tbHP->Enabled());
  EXPECT_TRUE(proxy.HasEngine());

  const auto applyAndCheck = [&] {
    int patient = -1, study = -1, series = -1, stack = -1;
    ASSERT_TRUE(form_->FindStackReference(shown_[1], patient, study, series, stack));
    // The stand-in lays the study's stacks out side by side and links them.
    ASSERT_TRUE(proxy.ApplyStudyProtocol(form_->StudyReference(study), 0));
    EXPECT_EQ(form_->FClientArea->CellCount(), 1);
    EXPECT_EQ(CellOf(shown_[1]), 0);
    // The references lead into the tree the window shows.
    const auto* reference = form_->FFileSet.GetStackReference(shown_[1]);
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(reference->GetPrivateIE(), Patients()[patient]->FStudies.At(study)->FSeries.At(series)->Stacks().At(stack));
  };
  ASSERT_NO_FATAL_FAILURE(applyAndCheck());

  // Another DICOMDIR (the same files read anew): the old tree is freed.
  struct Dialog : TOpenDialog {
    using TOpenDialog::TOpenDialog;
    bool Execute() override { return true; }
  };
  auto* dialog = new Dialog(form_.get());
  dialog->FileName = platform::Utf8ToWide((FileSet() / "DICOMDIR").string());
  form_->OpenDicomDirFileDialog = dialog;
  form_->FStudyBoxesComplete = false;
  form_->OpenDicomDirFileExecute(nullptr);
  EXPECT_TRUE(form_->tbHP->Enabled());
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_NO_FATAL_FAILURE(applyAndCheck());

  // A file set built from a folder (not saved): the same, with the first patient's studies
  // made known to the engine.
  form_->SelectFolder = [](std::wstring& folder) {
    folder = platform::Utf8ToWide(FileSet().string());
    return true;
  };
  form_->FStudyBoxesComplete = false;
  form_->OpenFolderExecute(nullptr);
  EXPECT_TRUE(form_->tbHP->Enabled());
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_NO_FATAL_FAILURE(applyAndCheck());
  form_->SetHPStub(nullptr);
  proxy.ReleaseEngine();
}
