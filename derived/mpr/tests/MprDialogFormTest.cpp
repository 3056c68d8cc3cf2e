// The reconstruction-series dialog with real widgets offscreen: the settings page filled from
// a projection record (start boundaries, spacing, count, titles), the user's spacing and
// count entries (one slice, fractions with the locale's separator), projection 3 mirroring
// projection 2 with swapped sides, the progress line, scaling, and the whole path from the
// engine's record through the pending dialog to Next, the run and the closed, freed dialog.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "derived/mpr/SecondaryMprDialogWrapper.h"
#include "derived/mpr/TanSecondaryMPRSeriesGUI.h"
#include "platform/process/Process.h"
#include "platform/vcl/Screenshot.h"
#include "platform/vcl/SysUtils.h"
#include "platform/windows/Application.h"

using namespace vistrel;
namespace em = ORN_image::engine_msg;

namespace {

// A grey picture with a brighter band, so a screenshot shows which way is up.
em::MprPreview Preview(int kind, int w, int h, double firstExtent, double secondExtent) {
  em::MprPreview p;
  p.Kind = kind;
  p.Width = w;
  p.Height = h;
  p.Rgb.resize(size_t(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t v = uint8_t(y < h / 4 ? 220 : 60 + (x * 100) / w);
      for (int c = 0; c < 3; ++c) p.Rgb[(size_t(y) * w + x) * 3 + c] = v;
    }
  const double centre = h / 2.0;
  p.Line[0] = 0;
  p.Line[1] = centre;
  p.Line[2] = w;
  p.Line[3] = centre;
  p.FirstExtent = firstExtent;
  p.SecondExtent = secondExtent;
  return p;
}

em::MprProjectionRecord Record(int kind1 = 0, double swappedSign = 1) {
  em::MprProjectionRecord r;
  r.SliceThickness = 1.25;
  r.PixelSize2 = 0.5;
  r.PixelSize3 = 0.25;
  r.Previews[0] = Preview(kind1, 177, 177, 0, 0);
  r.Previews[1] = Preview(2, 177, 177, 200, 200);
  r.Previews[2] = Preview(3, 177, 177, 100, 100 * swappedSign);
  return r;
}

struct Dialog {
  TanSecondaryMPRSeriesGUI gui{nullptr};
  TSecondaryMPRSeriesSettingsFrame& page() { return *gui.Form()->Settings; }
};

TEST(MprDialogForm, TheSettingsPageStartsAt45MillimetresEachSideAndThreeMillimetreSpacing) {
  Dialog d;
  EXPECT_EQ(d.gui.GetPreviewWidth(), 177);
  EXPECT_EQ(d.gui.GetPreviewHeight(), 177);
  d.gui.SetProjections(Record());
  EXPECT_DOUBLE_EQ(d.gui.GetFirstBoundaryDistance(), 45);
  EXPECT_DOUBLE_EQ(d.gui.GetSecondBoundaryDistance(), 45);
  EXPECT_DOUBLE_EQ(d.gui.GetSliceSpacing(), 3);
  EXPECT_EQ(d.gui.GetNumberOfSlices(), 31);
  EXPECT_DOUBLE_EQ(d.gui.GetSliceThickness(), 1.25);
  EXPECT_EQ(d.page().UpDownNumberOfSlices->Max, 901);
  EXPECT_EQ(d.page().edNumberOfSlices->Text(), L"31");
  EXPECT_EQ(d.page().lblObliqueTitle->Caption(), L"OBLIQUE");
  EXPECT_EQ(d.gui.GetSeriesDescription(), L"OBLIQUE");
  EXPECT_EQ(d.page().cbProjectionTitle->Item(0), L"CORONAL");
  EXPECT_EQ(d.page().cbProjectionTitle->Item(1), L"SAGITTAL");

  Dialog unknown;
  unknown.gui.SetProjections(Record(7));
  EXPECT_EQ(unknown.page().lblObliqueTitle->Caption(), L"UNKNOWN");
  EXPECT_EQ(unknown.gui.GetSeriesDescription(), L"UNKNOWN");
  Dialog axial;
  axial.gui.SetProjections(Record(1));
  EXPECT_EQ(axial.gui.GetSeriesDescription(), L"TRANSVERSE");
}

TEST(MprDialogForm, SpacingAndCountEntriesDecideEachOther) {
  const char saved = FormatSettings.DecimalSeparator;
  FormatSettings.DecimalSeparator = ',';
  Dialog d;
  d.gui.SetProjections(Record());
  auto& page = d.page();
  page.edSliceSpacing->SetText(L"10");
  EXPECT_EQ(d.gui.GetNumberOfSlices(), 10);
  EXPECT_EQ(page.edNumberOfSlices->Text(), L"10");
  page.SpacingLeft();
  EXPECT_EQ(page.edSliceSpacing->Text(), L"10");
  page.edSliceSpacing->SetText(L"4,5");  // the locale's separator
  EXPECT_EQ(d.gui.GetNumberOfSlices(), 21);
  page.edSliceSpacing->SetText(L"2.5");  // and the point
  EXPECT_EQ(d.gui.GetNumberOfSlices(), 37);
  page.edSliceSpacing->SetText(L"abc");  // no number: nothing changes
  EXPECT_EQ(d.gui.GetNumberOfSlices(), 37);
  page.SpacingLeft();
  EXPECT_EQ(page.edSliceSpacing->Text(), L"2,5");

  page.edNumberOfSlices->SetText(L"1");  // one slice
  EXPECT_EQ(d.gui.GetNumberOfSlices(), 1);
  page.edNumberOfSlices->SetText(L"46");
  EXPECT_EQ(d.gui.GetNumberOfSlices(), 46);
  EXPECT_DOUBLE_EQ(d.gui.GetSliceSpacing(), 2);
  FormatSettings.DecimalSeparator = saved;
}

TEST(MprDialogForm, Projection3MirrorsProjection2WithSwappedSides) {
  Dialog d;
  d.gui.SetProjections(Record(0, -1));  // projection 3's second extent below 0: sides swapped
  auto& page = d.page();
  page.Preview(1)->SetSecondOffset(60);  // 30 mm on the second side, 45 on the first
  page.ChooseProjection(1);
  // Ratio 200 / 100 = 2 on both sides; projection 3's first side is projection 2's second.
  EXPECT_DOUBLE_EQ(page.Preview(2)->GetFirstOffset(), 30);
  EXPECT_DOUBLE_EQ(page.Preview(2)->GetSecondOffset(), 45);
  EXPECT_TRUE(page.pnlProjection2Desk->Visible());
  EXPECT_FALSE(page.pnlProjection1Desk->Visible());

  // Dragging projection 3's first boundary moves projection 2's second one.
  TanCanvasPanel& third = *page.Preview(2);
  const double y = third.FirstBoundary().y1;
  third.MouseDown(50, int(y));
  ASSERT_TRUE(third.DraggingFirst());
  third.MouseMove(50, int(y) + 10);
  third.MouseUp();
  EXPECT_DOUBLE_EQ(page.Preview(1)->GetSecondOffset(), 2 * third.GetFirstOffset());
  EXPECT_DOUBLE_EQ(d.gui.GetSecondBoundaryDistance(), third.GetFirstOffset());
}

TEST(MprDialogForm, TheProgressLineAndScaling) {
  Dialog d;
  d.gui.SetProjections(Record());
  d.page().edNumberOfSlices->SetText(L"10");
  d.gui.ShowProgress(0, 3, 10, "File: ...\\00000002");
  auto* progress = d.gui.Form()->Progress;
  EXPECT_EQ(progress->lblProgressHeader->Caption(), L"3 of 10  :  File: ...\\00000002");
  EXPECT_EQ(progress->cgCreationProgress->Progress(), 3);
  EXPECT_EQ(progress->cgCreationProgress->MaxValue, 10);
  d.gui.ShowProgress(0, 12, -1, nullptr);  // beyond the maximum: raised; a negative one is kept
  EXPECT_EQ(progress->lblProgressHeader->Caption(), L"12 of 10");
  EXPECT_EQ(progress->cgCreationProgress->MaxValue, 12);

  Dialog scaled;
  const int w = scaled.gui.Form()->Width(), next = scaled.gui.Form()->btnContinueCreation->Width();
  scaled.gui.ScaleDialog(0);
  scaled.gui.ScaleDialog(-1);
  EXPECT_EQ(scaled.gui.Form()->Width(), w);
  scaled.gui.ScaleDialog(1.5);
  EXPECT_EQ(scaled.gui.Form()->Width(), int(w * 1.5));
  EXPECT_EQ(scaled.gui.Form()->btnContinueCreation->Width(), int(next * 1.5));
}

// The whole path: the engine's record, the pending dialog shown from the timer, Next running
// the creation run with the page's values, and the dialog closed and freed afterwards. A
// watchdog closes a dialog that would otherwise stay open.
TEST(MprDialogForm, ARecordOpensTheDialogAndNextRunsTheCreation) {
  auto& pending = SecondaryMprPendingDialog::Instance();
  int runs = 0, slices = 0;
  TFormSecondaryMPRSeries* shown = nullptr;
  const auto make = [&] {
    SecondaryMprDialogSource source;
    source.Title = L"CT 2.5 mm";
    source.RunTask = [&](iSECONDARY_MPR_SERIES_CREATION_GUI_CALLBACK& gui) {
      ++runs;
      slices = gui.GetNumberOfSlices();
      EXPECT_EQ(gui.GetSeriesName(), L"CT 2.5 mm");
      return true;
    };
    auto w = std::make_unique<TanSecondaryMPRSeriesDialogWrapper>(source, &TanSecondaryMPRSeriesGUI::Make);
    shown = static_cast<TanSecondaryMPRSeriesGUI*>(w->Gui())->Form();
    return w;
  };
  // Data 60 and 70 pixels of 1 mm from the centre line, so the boundaries show at 45 mm.
  em::MprProjectionRecord record = Record();
  record.PixelSize2 = 1.0;
  record.Previews[1].FirstExtent = 60;
  record.Previews[1].SecondExtent = 70;
  const auto bytes = em::WriteMprProjectionRecord(record);
  std::string reason;
  bool timerStarted = false;
  ASSERT_TRUE(pending.OnRecord(bytes.data(), bytes.size(), make, [&] { timerStarted = true; }, reason)) << reason;
  ASSERT_TRUE(timerStarted);

  TTimer press(nullptr), watchdog(nullptr);
  bool pictured = false;
  press.SetInterval(200);
  press.OnTimer = [&](TObject*) {
    press.SetEnabled(false);
    std::filesystem::create_directories("screenshots");
    pictured = SaveScreenshot(shown, "screenshots/mpr_dialog_form.png");
    shown->btnContinueCreation->Click();
  };
  watchdog.SetInterval(10000);
  watchdog.OnTimer = [&](TObject*) {
    watchdog.SetEnabled(false);
    ADD_FAILURE() << "the dialog stayed open";
    shown->CloseDialog(false);
  };
  pending.OnTimer();  // the stack window's timer: shows the dialog modally until it closes
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(slices, 31);
  EXPECT_TRUE(pictured);
  EXPECT_FALSE(pending.HasPending());
}

}  // namespace

int main(int argc, char** argv) {
  platform::SetEnvironmentVariable("QT_QPA_PLATFORM", "offscreen");
  platform::Application app(argc, argv, true);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
