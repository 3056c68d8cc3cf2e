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
#include "gui/startup/tests/PagesRecord.h"
#include "platform/process/Process.h"
#include "platform/vcl/tests/KeyPresses.h"
#include "platform/vcl/tests/Screenshot.h"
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
  page.SpacingLeft();  // the general format
  EXPECT_EQ(page.edSliceSpacing->Text(), L"10");
  page.edSliceSpacing->SetText(L"4,5");  // the locale's separator
  EXPECT_EQ(d.gui.GetNumberOfSlices(), 21);
  page.edSliceSpacing->SetText(L"2.5");  // and the point
  EXPECT_EQ(d.gui.GetNumberOfSlices(), 37);
  for (const wchar_t* junk : {L"abc", L"", L"."}) {  // no number: the spacing in use comes back at once
    page.edSliceSpacing->SetText(junk);
    EXPECT_EQ(d.gui.GetNumberOfSlices(), 37);
    EXPECT_EQ(page.edSliceSpacing->Text(), L"2,5");
  }

  // A count of 1 leaves the stored spacing: the count reported is still the one it gives.
  page.edNumberOfSlices->SetText(L"1");
  EXPECT_EQ(d.gui.GetNumberOfSlices(), 37);
  EXPECT_EQ(page.edNumberOfSlices->Text(), L"1");
  page.edNumberOfSlices->SetText(L"46");
  EXPECT_EQ(d.gui.GetNumberOfSlices(), 46);
  EXPECT_DOUBLE_EQ(d.gui.GetSliceSpacing(), 2);

  // One slice chosen, then a boundary dragged: the field shows the count of the new range.
  page.edNumberOfSlices->SetText(L"1");
  ASSERT_EQ(page.edNumberOfSlices->Text(), L"1");
  TanCanvasPanel& second = *page.Preview(1);
  const double y = second.SecondBoundary().y1;
  second.MouseDown(50, int(y));
  ASSERT_TRUE(second.DraggingSecond());
  second.MouseMove(50, int(y) - 20);
  second.MouseUp();
  EXPECT_GT(d.gui.GetNumberOfSlices(), 1);
  EXPECT_EQ(page.edNumberOfSlices->Text(), std::to_wstring(d.gui.GetNumberOfSlices()));
  FormatSettings.DecimalSeparator = saved;
}

// The filled page stores the spacing its count gives: with extents of 40 pixels at 1 mm each
// the range is 80 mm, 28 slices, a spacing of 80/27 mm; a later range of 70 mm then holds 25
// slices of that spacing (24 of 3 mm).
TEST(MprDialogForm, TheFilledCountDecidesTheStoredSpacing) {
  em::MprProjectionRecord r = Record();
  r.PixelSize2 = 1;
  r.Previews[1] = Preview(2, 177, 177, 40, 40);
  r.Previews[2] = Preview(3, 177, 177, 40, 40);
  Dialog d;
  d.gui.SetProjections(r);
  auto& page = d.page();
  EXPECT_DOUBLE_EQ(d.gui.GetFirstBoundaryDistance() + d.gui.GetSecondBoundaryDistance(), 80);
  EXPECT_EQ(d.gui.GetNumberOfSlices(), 28);
  EXPECT_DOUBLE_EQ(d.gui.GetSliceSpacing(), 80.0 / 27);
  TanCanvasPanel& second = *page.Preview(1);
  second.SetSecondOffset(30);
  second.OnRange(second.GetRange());
  EXPECT_EQ(d.gui.GetNumberOfSlices(), 25);
  EXPECT_EQ(page.edNumberOfSlices->Text(), L"25");
}

// A typed spacing shows the count it gives, a count of 1 too, which leaves the stored spacing.
TEST(MprDialogForm, ATypedSpacingShowsTheCountItGives) {
  const struct {
    const wchar_t* typed;
    int shown;     // in the count field and the up-down
    int reported;  // the count the stored spacing gives
  } cases[] = {{L"10", 10, 10}, {L"200", 1, 31}, {L"90", 2, 2}, {L"0", 31, 31}};
  for (const auto& c : cases) {
    Dialog d;
    d.gui.SetProjections(Record());  // range 90 mm, 31 slices of 3 mm
    auto& page = d.page();
    page.edSliceSpacing->SetText(c.typed);
    EXPECT_EQ(page.edNumberOfSlices->Text(), std::to_wstring(c.shown)) << c.typed;
    EXPECT_EQ(page.UpDownNumberOfSlices->Position(), c.shown) << c.typed;
    EXPECT_EQ(d.gui.GetNumberOfSlices(), c.reported) << c.typed;
    EXPECT_EQ(page.edSliceSpacing->Text(), c.typed) << "the field keeps what was typed";
  }
}

// The spacing shown is the range shared out, in the general format.
TEST(MprDialogForm, TheSpacingShownIsInTheGeneralFormat) {
  Dialog d;
  d.gui.SetProjections(Record());
  auto& page = d.page();
  page.Preview(1)->SetSecondOffset(90.0137);  // a range of 90.00685 mm
  page.ChooseProjection(0);
  ASSERT_EQ(d.gui.GetNumberOfSlices(), 31);
  EXPECT_NE(d.gui.GetSliceSpacing(), 3.0);
  EXPECT_EQ(page.edSliceSpacing->Text(), FormatMprGeneral(d.gui.GetSliceSpacing()));
  EXPECT_GT(page.edSliceSpacing->Text().size(), 7u);
  page.SpacingLeft();
  EXPECT_EQ(page.edSliceSpacing->Text(), FormatMprGeneral(d.gui.GetSliceSpacing()));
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
  const int preview = scaled.gui.GetPreviewWidth();
  scaled.gui.ScaleDialog(0);
  scaled.gui.ScaleDialog(-1);
  EXPECT_EQ(scaled.gui.Form()->Width(), w);
  scaled.gui.ScaleDialog(1.5);
  EXPECT_EQ(scaled.gui.Form()->Width(), int(w * 1.5));
  EXPECT_EQ(scaled.gui.Form()->btnContinueCreation->Width(), int(next * 1.5));
  // The spacers round the body and either side of the progress page grow too (truncated).
  EXPECT_EQ(scaled.gui.Form()->bvTop->Height(), 7);
  EXPECT_EQ(scaled.gui.Form()->bvLeft->Width(), 7);
  EXPECT_EQ(scaled.gui.Form()->Bevel1->Width(), 15);
  EXPECT_EQ(scaled.gui.Form()->pnlBase->Left(), 7);
  // The progress page keeps its smallest size.
  auto* page = scaled.gui.Form()->Progress;
  page->SetAlign(alNone);
  page->SetBounds(0, 0, 100, 100);
  EXPECT_EQ(page->Width(), 380);
  EXPECT_EQ(page->Height(), 265);
  // The engine renders the previews at the size the scaled dialog asks, before it is shown.
  EXPECT_GT(scaled.gui.GetPreviewWidth(), preview * 14 / 10);
}

// The whole path: the engine's record, the pending dialog shown from the timer, Next running
// the creation run with the page's values, and the dialog closed and freed afterwards. A
// watchdog closes a dialog that would otherwise stay open.
// The characters the spacing and count fields let through; Enter only into the count field.
TEST(MprDialogForm, TheNumberFieldsTakeDigitsPointAndEditingCharactersOnly) {
  const struct {
    wchar_t key;
    bool spacing, count;
  } cases[] = {
      {L'0', true, true},   {L'9', true, true},   {L'.', true, true},   {0x08, true, true},   {0x09, true, true},
      {L'%', true, true},   {L'\'', true, true},  {0x0D, false, true},  {L'A', false, false}, {L'e', false, false},
      {L' ', false, false}, {L',', false, false}, {L'-', false, false}, {L'+', false, false}, {L'!', false, false},
      {L'(', false, false}, {L'$', false, false}, {0x16, false, false}, {0x1B, false, false},
  };
  Dialog d;
  d.gui.SetProjections(Record());
  auto& page = d.page();
  for (const auto& c : cases) {
    for (TEdit* field : {page.edSliceSpacing, page.edNumberOfSlices}) {
      wchar_t key = c.key;
      field->OnKeyPress(field, key);
      EXPECT_EQ(key != 0, field == page.edSliceSpacing ? c.spacing : c.count) << int(c.key);
    }
  }
  // Enter in the spacing field ends the entry: the field shows the spacing in use.
  page.edSliceSpacing->SetText(L"4.");
  EXPECT_EQ(page.edSliceSpacing->Text(), L"4.");
  wchar_t enter = 0x0D;
  page.edSliceSpacing->OnKeyPress(page.edSliceSpacing, enter);
  EXPECT_EQ(page.edSliceSpacing->Text(), FormatMprGeneral(d.gui.GetSliceSpacing()));
  // Leaving it for another field does the same.
  page.FocusMovedTo(page.edSliceSpacing);
  page.edSliceSpacing->SetText(L"9");
  page.FocusMovedTo(page.edName);
  EXPECT_EQ(page.edSliceSpacing->Text(), FormatMprGeneral(d.gui.GetSliceSpacing()));
}

// Texts, colours and pictures of the start-up record: a section replaces its control's text,
// a section without "value" and a missing section leave the text; the three millimetre
// labels get ", (mm)" when the page was read, and nothing changes without a page.
TEST(MprDialogForm, TextsAndColoursComeFromTheStartupRecord) {
  using app::test::Page;
  app::test::PagesRecord record(
      {{L"GUI_STRINGS",
        Page(L"GUI_STRINGS", L"<secondary_mpr_series_header value=\"Neue Serie\"/>"
                             L"<secondary_mpr_series_continue value=\"Weiter\"/>"
                             L"<secondary_mpr_series_exit/>"
                             L"<secondary_mpr_series_cancel_creation value=\"Abbruch\"/>"
                             L"<secondary_mpr_series_projection_title_axial value=\"AXIAL-T\"/>"
                             L"<secondary_mpr_series_projection_title_coronal value=\"KORONAL\"/>"
                             L"<secondary_mpr_series_settings_slice_thickness value=\"Dicke\"/>"
                             L"<secondary_mpr_series_settings_range value=\"Bereich\"/>"
                             L"<secondary_mpr_series_settings_name value=\"Bezeichnung\"/>")},
       {L"GUI_COLORS", Page(L"GUI_COLORS", L"<cInfoText red=\"1\" green=\"2\" blue=\"3\"/>"
                                           L"<cTitle red=\"10\" green=\"20\" blue=\"30\"/>"
                                           L"<cSelected red=\"200\" green=\"0\" blue=\"0\"/>")}});
  const auto RGB = [](int r, int g, int b) { return TColor(r | g << 8 | b << 16); };
  Dialog d;
  d.gui.SetResources(&record);
  d.gui.SetProjections(Record(1));
  TFormSecondaryMPRSeries& form = *d.gui.Form();
  auto& page = d.page();
  EXPECT_EQ(form.lblHeader->Caption(), L"Neue Serie");
  EXPECT_EQ(form.btnContinueCreation->Caption(), L"Weiter");
  EXPECT_EQ(form.btnCancel->Caption(), L"Exit");
  EXPECT_EQ(form.Progress->btnCancelCreation->Caption(), L"Abbruch");
  EXPECT_EQ(page.lblObliqueTitle->Caption(), L"AXIAL-T");
  EXPECT_EQ(page.cbProjectionTitle->Item(0), L"KORONAL");
  EXPECT_EQ(page.cbProjectionTitle->Item(1), L"SAGITTAL");
  EXPECT_EQ(page.lblSliceThickness->Caption(), L"Dicke, (mm)");
  EXPECT_EQ(page.lblSliceSpacing->Caption(), L"Slice Spacing, (mm)");
  EXPECT_EQ(page.lblRange->Caption(), L"Bereich, (mm)");
  EXPECT_EQ(page.lblName->Caption(), L"Bezeichnung");
  EXPECT_EQ(page.lblNumberOfSlices->Caption(), L"Number Of Slices");
  const TColor info = RGB(1, 2, 3);
  for (TControl* c : std::initializer_list<TControl*>{page.lblObliqueTitle, page.lblSliceSpacing, page.edRange,
                                                      form.btnContinueCreation, form.Progress->lblProgressHeader})
    EXPECT_EQ(c->Font.Color, info);
  EXPECT_EQ(form.pnlHeader->Color(), RGB(10, 20, 30));
  EXPECT_EQ(form.Progress->cgCreationProgress->ForeColor, RGB(200, 0, 0));

  app::test::PagesRecord empty({});
  Dialog plain;
  plain.gui.SetResources(&empty);
  plain.gui.SetProjections(Record());
  EXPECT_EQ(plain.page().lblSliceThickness->Caption(), L"Slice Thickness");
  EXPECT_EQ(plain.gui.Form()->btnContinueCreation->Caption(), L"Next");
}

// Escape with the keyboard in a field of the settings page is Exit: the dialog closes without a
// run. On the progress page it is the page's Cancel: the run is asked to stop. Enter on the
// focused Next button presses Next.
TEST(MprDialogForm, EscapeIsExitOnTheSettingsPageAndCancelDuringTheRun) {
  {
    TFormSecondaryMPRSeries form(nullptr);
    int runs = 0;
    form.OnContinue = [&] { ++runs; };
    PressKeysWhileModal(form, {{[&form] { return form.Settings->edSliceSpacing; }, Qt::Key_Escape}});
    EXPECT_EQ(form.ShowModal(), mrAbort);  // as Exit closes it
    EXPECT_EQ(runs, 0);
  }
  {
    TFormSecondaryMPRSeries form(nullptr);
    int runs = 0, cancels = 0;
    form.OnContinue = [&] { ++runs; };  // the run goes on until cancelled
    form.Progress->OnCancel = [&] {
      ++cancels;
      form.CloseDialog(true);  // the run ended: the dialog closes
    };
    // Next by the keyboard (Enter on the focused button), then Escape in the progress page.
    PressKeysWhileModal(form, {{[&form] { return form.btnContinueCreation; }, Qt::Key_Return},
                               {[&form] { return &form; }, Qt::Key_Escape}});
    EXPECT_EQ(form.ShowModal(), mrCancel);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(cancels, 1);
  }
}

// With the focus on the settings page's buttons: Escape on Next is still Exit, and Enter on
// Exit is Exit's (the dialog has no default button): the dialog closes without a run.
TEST(MprDialogForm, EscapeOnNextAndEnterOnExitAreExit) {
  for (const bool onNext : {true, false}) {
    TFormSecondaryMPRSeries form(nullptr);
    int runs = 0;
    form.OnContinue = [&] { ++runs; };
    PressKeysWhileModal(form, {{[&form, onNext] { return onNext ? form.btnContinueCreation : form.btnCancel; },
                                onNext ? Qt::Key_Escape : Qt::Key_Return}});
    EXPECT_EQ(form.ShowModal(), mrAbort) << onNext;  // as Exit closes it
    EXPECT_EQ(runs, 0) << onNext;
  }
}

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
  // The tests change the environment: the font configuration's loading, which reads it, ends first.
  platform::Application::AwaitFontConfiguration();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
