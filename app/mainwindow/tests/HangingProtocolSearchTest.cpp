// How the display operations find the window of a named stack, with stand-in stack windows in a
// stand-in client area over a real file set: the first cell in index order wins, and a wait
// during which the matrix is laid out anew never reaches a cell or window that is gone.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "app/mainwindow/TFormApplication.h"
#include "app/mainwindow/tests/MainWindowFakes.h"
#include "dicom/entities/records/TanPatientIE.h"
#include "dicom/entities/records/TanPrivateIE.h"
#include "dicom/entities/records/TanSeriesIE.h"
#include "dicom/entities/records/TanStudyIE.h"
#include "fileset/testing/TestImages.h"
#include "platform/vcl/SysUtils.h"

using namespace vistrel_main;
using vistrel_main::test::FakeClientArea;
using vistrel_main::test::FakeStackWindow;
using vistrel_main::test::FakeStudiesPanel;
using vistrel_main::test::Received;
namespace fs = std::filesystem;

namespace {

// A stand-in window with the display operations: it counts zoom commands, and its wait for
// the engine may run a command of its own (as a nested engine command would).
class DisplayWindow : public FakeStackWindow {
 public:
  using FakeStackWindow::FakeStackWindow;
  int Zooms = 0;
  std::function<void()> DuringWait;
  bool WaitForEngine() override {
    if (auto run = std::exchange(DuringWait, nullptr)) run();
    return true;
  }
  void SetZoomFactor(double, bool) override { ++Zooms; }
};

class HangingProtocolSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("hp_search_" + std::to_string(std::random_device{}()));
    fs::create_directories(folder_ / "IMG");
    // One patient, one study, two series of two images: two stacks.
    for (int series = 0; series < 2; ++series)
      for (int i = 0; i < 2; ++i) {
        ORN_dicom::testing::TestImage image;
        image.patientID = "PID1";
        image.patientName = "Patient^1";
        image.studyUID = "1.2.3.1";
        image.seriesUID = "1.2.3.1." + std::to_string(series + 1);
        image.sopInstance = image.seriesUID + "." + std::to_string(i + 1);
        image.instanceNumber = i + 1;
        image.position = std::vector<double>{0, 0, static_cast<double>(i)};
        const std::string name = "IM" + std::to_string(series) + std::to_string(i);
        ASSERT_TRUE(ORN_dicom::testing::WriteTestImage((folder_ / "IMG" / name).string(), image));
      }
    ORN_dicom::TanDicomFileSet set;
    ASSERT_TRUE(set.BuildFromFolder(folder_.string(), false)) << set.GetLastError();
    ASSERT_TRUE(set.BuildStacks(true)) << set.GetLastError();
    ASSERT_TRUE(set.SaveDicomDir(false)) << set.GetLastError();

    parts_.MakeStudiesPanel = [] { return std::unique_ptr<iSTUDIES_PANEL>(new FakeStudiesPanel); };
    parts_.MakeClientArea = [this] {
      auto area = std::make_unique<FakeClientArea>();
      area_ = area.get();
      return std::unique_ptr<iCLIENT_AREA>(std::move(area));
    };
    form_ = std::make_unique<TFormApplication>(nullptr, parts_);
    form_->ExecutableFolderPath = folder_.string() + "/";
    form_->MessageBoxHook = [](const std::wstring&, const std::wstring&, uint32_t) { return IDOK; };
    form_->TerminateProcess = [] {};
    form_->OpenStandaloneFileSet();
    ASSERT_TRUE(form_->FileSetOpen());
    ASSERT_TRUE(area_);
    ORN_dicom::TanStudyIE* study = form_->FFileSet.GetDicomDir()->Patients().At(0)->FStudies.At(0);
    ASSERT_EQ(study->FSeries.Count(), 2);
    for (int s = 0; s < 2; ++s) keys_.push_back(Trim(study->FSeries.At(s)->Stacks().At(0)->GetStackKey()));
    ASSERT_FALSE(keys_[0].empty());
    ASSERT_NE(keys_[0], keys_[1]);
  }
  void TearDown() override {
    form_.reset();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  // A window showing study 0, series `series`, stack 0.
  std::unique_ptr<DisplayWindow> Window(const std::string& name, int series) {
    auto w = std::make_unique<DisplayWindow>(&log_, name);
    w->Study = 0, w->Series = series, w->Stack = 0;
    return w;
  }

  fs::path folder_;
  TMainWindowParts parts_;
  FakeClientArea* area_ = nullptr;
  std::unique_ptr<TFormApplication> form_;
  std::vector<Received> log_;
  std::vector<std::string> keys_;
};

TEST_F(HangingProtocolSearch, TheFirstCellShowingTheStackIsTheOneActedOn) {
  form_->SetLayout(3, 1);
  auto other = Window("other", 1), first = Window("first", 0), second = Window("second", 0);
  area_->Cells = {other.get(), first.get(), second.get()};
  EXPECT_TRUE(form_->SetZoom(keys_[0].c_str(), 2));
  EXPECT_EQ(first->Zooms, 1);
  EXPECT_EQ(second->Zooms, 0);
  EXPECT_EQ(other->Zooms, 0);
  // A window without identity, or with indexes the patient lacks, shows no stack.
  auto unknown = Window("unknown", 0);
  unknown->Study = -1;
  area_->Cells = {unknown.get(), nullptr, second.get()};
  EXPECT_TRUE(form_->SetZoom(keys_[0].c_str(), 2));
  EXPECT_EQ(unknown->Zooms, 0);
  EXPECT_EQ(second->Zooms, 1);
  EXPECT_FALSE(form_->IsWindowOfStack(nullptr, keys_[0].c_str(), false));
  auto missing = Window("missing", 5);
  EXPECT_THROW(form_->IsWindowOfStack(missing.get(), keys_[0].c_str(), false), std::out_of_range);
}

TEST_F(HangingProtocolSearch, ALayoutDuringTheWaitEndsTheSearchWithoutTouchingCellsThatAreGone) {
  form_->SetLayout(3, 1);
  auto other = Window("other", 1), target = Window("target", 0), later = Window("later", 0);
  area_->Cells = {other.get(), target.get(), later.get()};
  // While the target's engine is awaited, a nested command lays out one empty cell.
  target->DuringWait = [this] { form_->SetLayout(1, 1); };
  EXPECT_FALSE(form_->SetZoom(keys_[0].c_str(), 2));
  EXPECT_EQ(area_->CellCount(), 1);
  EXPECT_EQ(target->Zooms, 0);  // it left its cell during the wait
  EXPECT_EQ(later->Zooms, 0);   // and the cell count was read again: no cell past the new end

  // A wait during which the window only moves to another cell: the search goes on from the
  // same position and acts on what it then finds there.
  form_->SetLayout(2, 1);
  area_->Cells = {target.get(), later.get()};
  target->DuringWait = [this] { std::swap(area_->Cells[0], area_->Cells[1]); };
  EXPECT_TRUE(form_->SetZoom(keys_[0].c_str(), 2));
  EXPECT_EQ(target->Zooms + later->Zooms, 1);
}

// The angle is unsigned: its whole quarter turns, taken modulo 4 (four turns are none).
TEST_F(HangingProtocolSearch, RotationTakesTheUnsignedAngleInWholeQuarterTurns) {
  struct Turns : DisplayWindow {
    using DisplayWindow::DisplayWindow;
    std::vector<int> Asked;
    void Rotate(int quarterTurns, bool handOn) override {
      EXPECT_FALSE(handOn);
      Asked.push_back(quarterTurns);
    }
  };
  form_->SetLayout(1, 1);
  Turns window(&log_, "turns");
  window.Study = 0, window.Series = 0, window.Stack = 0;
  area_->Cells = {&window};
  const std::pair<uint32_t, int> cases[] = {{90, 1},   {180, 2},  {270, 3},  {360, 0},
                                            {45, 0},   {89, 0},   {450, 1},  {static_cast<uint32_t>(-90), 1},
                                            {static_cast<uint32_t>(-270), 3}, {0xFFFFFFFFu, 2}};
  for (const auto& [degrees, turns] : cases) {
    window.Asked.clear();
    EXPECT_TRUE(form_->Rotate(keys_[0].c_str(), degrees)) << degrees;
    EXPECT_EQ(window.Asked, std::vector<int>{turns}) << degrees;
  }
}

}  // namespace
