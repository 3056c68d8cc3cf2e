// The studies panel over the bundled sample (six patients) with the program's real parts and
// its shipped settings (the English module's fonts, colours and scale), offscreen: for every
// patient, with every study box open, each text of each tile and the panel's title "Studies: N"
// show whole, and each box's title whole or with its hint, measured with the font metrics of the
// label's own font against every control the label lies in. The panel takes its width from the
// boxes' tiles as they finish building (fitting on, as at a start without a configured width).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "app/main/MainWindowParts.h"
#include "app/mainwindow/TFormApplication.h"
#include "browser/studies/TFrameStudyBoxFrameSet.h"
#include "browser/tiles/TFrameStackInfo.h"
#include "gui/startup/ColorsAndFonts.h"
#include "gui/startup/TResourceInitialization.h"
#include "platform/com/Library.h"
#include "platform/process/Process.h"
#include "platform/vcl/Graphics.h"
#include "platform/windows/Messages.h"
#include "platform/windows/tests/Pump.h"

using vistrel_main::TFormApplication;
namespace fs = std::filesystem;

namespace {

using platform::testing::PumpUntil;

// A copy of the bundled sample (its DICOMDIR and files) in a folder of this test's own.
struct TSampleCopy {
  fs::path path = fs::temp_directory_path() / ("sample_panel_texts_" + std::to_string(std::random_device{}()));
  TSampleCopy() {
    const fs::path out = platform::ProgramFolder();
    fs::create_directories(path);
    std::error_code error;
    fs::copy_file(out / "DICOMDIR", path / "DICOMDIR", error);
    if (!error) fs::copy(out / "SAMPLE", path / "SAMPLE", fs::copy_options::recursive, error);
    ok = !error;
  }
  ~TSampleCopy() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  bool ok = false;
};

// The text's width in the label's own font.
int TextWidth(TLabel* label) {
  TBitmap bitmap;
  bitmap.Canvas()->Font = label->Font;
  return bitmap.Canvas()->TextWidth(label->Caption());
}

// The columns of the screen the control's text covers, from `left` within the control for
// `width` pixels, cut to every control it lies in: whole when nothing was cut.
bool ShowsWhole(TControl* control, int width, std::string& where) {
  const int left = control->ClientToScreen(TPoint{0, 0}).x, right = left + width;
  for (TControl* outer = control; outer; outer = outer->Parent()) {
    const int outerLeft = outer->ClientToScreen(TPoint{0, 0}).x, outerRight = outerLeft + outer->Width();
    if (left < outerLeft || right > outerRight) {
      where = outer->Name() + " (text " + std::to_string(left) + ".." + std::to_string(right) + ", control " +
              std::to_string(outerLeft) + ".." + std::to_string(outerRight) + ")";
      return false;
    }
  }
  return true;
}

class SamplePanelTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sample_.ok) << "no bundled sample beside the test program (the build makes it)";
    // The program's start-up record, fonts and colours, as its entry applies them.
    record_.Load(-1, "Vistrel");
    fonts_ = std::make_unique<app::TvsFonts>(&record_);
    colors_ = std::make_unique<app::TvsColors>(&record_);
    parts_ = std::make_unique<vistrel_program::TProgramParts>();
    form_ = std::make_unique<TFormApplication>(nullptr, vistrel_program::MainWindowParts(*parts_));
    vistrel_program::ConnectMainWindow(*parts_, *form_);
    vistrel_program::SetGuiResources(*parts_, app::TGuiResources{colors_.get(), fonts_.get(), double(fonts_->Ratio)});
    form_->ApplyGuiResources(&record_, colors_.get(), fonts_.get());
    form_->ExecutableFolderPath = sample_.path.string() + "/";
    form_->MessageBoxHook = [](const std::wstring&, const std::wstring&, uint32_t) { return IDOK; };
    form_->RunPatientNavigator = [](int32_t&, int32_t&, int32_t&) { return false; };
    form_->SetBounds(0, 0, 1280, 1000);
    form_->Show();
    platform::KillTimer(form_->Handle(), form_->StartTimerId());
    form_->OpenStandaloneFileSet();
  }
  void TearDown() override {
    form_.reset();
    parts_.reset();
  }

  ORN_browser::TFrameStudyBoxFrameSet& Boxes() {
    auto* panel = dynamic_cast<vistrel_program::TStudiesPanelOf*>(form_->FStudyBoxFrameSet.get());
    EXPECT_NE(panel, nullptr);
    return *panel->Real();
  }

  // Every text of every tile of the open boxes, every box's title that neither shows whole nor
  // has its hint, and the panel's title that does not show whole in its header: "<text>: cut
  // by <control>".
  std::vector<std::string> CutTexts() {
    std::vector<std::string> cut;
    std::string where;
    ORN_browser::TFrameStudyBoxFrameSet& boxes = Boxes();
    for (int b = 0; b < boxes.BoxCount(); ++b) {
      ORN_browser::TFrameStudyBox* box = boxes.Box(b);
      // A box's title does not widen the panel: one longer than the tiles scrolls in its header
      // and tells itself whole in its hint.
      if (!ShowsWhole(box->statictextTitle, TextWidth(box->statictextTitle), where) &&
          !box->statictextTitle->ShowHint)
        cut.push_back(platform::WideToUtf8(box->statictextTitle->Caption()) + ": cut by " + where + ", no hint");
      for (int t = 0; box->TileSet() && t < box->TileCount(); ++t) {
        auto* tile = dynamic_cast<ORN_browser::TFrameStackInfo*>(box->TileSet()->Tile(t)->Control());
        if (!tile || !tile->Visible()) continue;
        for (TLabel* label : {tile->lblSeriesNum, tile->lblNumOfImages, tile->lblProtocol, tile->lblDateTime,
                              tile->lblModality, tile->lblPartOfBody, tile->lblDescription}) {
          if (label->Caption().empty()) continue;
          if (!ShowsWhole(label, TextWidth(label), where))
            cut.push_back(platform::WideToUtf8(label->Caption()) + ": cut by " + where);
        }
      }
    }
    // The panel's title lies in its header; at the tiles' width the header's buttons may stand
    // over its end, as the form is laid out.
    TLabel* title = form_->lblStudiesListTitle;
    if (!ShowsWhole(title, TextWidth(title), where))
      cut.push_back(platform::WideToUtf8(title->Caption()) + ": cut by " + where);
    return cut;
  }

  // The patient's boxes complete, each open with its tiles built, and the window laid out.
  void ShowEveryBox() {
    ASSERT_TRUE(PumpUntil([this] { return form_->FStudyBoxesComplete; }));
    ORN_browser::TFrameStudyBoxFrameSet& boxes = Boxes();
    for (int b = 0; b < boxes.BoxCount(); ++b) {
      ORN_browser::TFrameStudyBox* box = boxes.Box(b);
      if (!box->IsExpanded()) {
        box->tbOpenCollaps->SetDown(true);
        box->tbOpenCollapsClick(box->tbOpenCollaps);
      }
      ASSERT_TRUE(PumpUntil([box] { return box->AreTilesBuilt(); }));
    }
    PumpUntil([] { return false; }, 200);
  }

  TSampleCopy sample_;
  app::TResourceInitialization record_;
  std::unique_ptr<app::TvsFonts> fonts_;
  std::unique_ptr<app::TvsColors> colors_;
  std::unique_ptr<vistrel_program::TProgramParts> parts_;
  std::unique_ptr<TFormApplication> form_;
};

TEST_F(SamplePanelTexts, EveryPatientShowsEveryTileTextAndTitleWhole) {
  ASSERT_EQ(form_->FFileSet.GetDicomDir()->Patients().Count(), 6);
  for (int patient = 0; patient < 6; ++patient) {
    SCOPED_TRACE("patient " + std::to_string(patient + 1));
    if (patient > 0) form_->tbNextPatient->Click();
    ASSERT_EQ(form_->FPatientIndex, patient);
    ASSERT_NO_FATAL_FAILURE(ShowEveryBox());
    EXPECT_FALSE(form_->tbMinimizeToIcons->Down()) << "the panel did not shrink to its icons";
    for (const std::string& cut : CutTexts()) ADD_FAILURE() << cut;
  }
}

}  // namespace
