/*
 * Builds the print wizard's window in code and steers it from settings to progress to closing.
 * Next switches to the progress sheet and calls FOnContinue, which may run the whole job while
 * messages are still served. Clicks made by the program and the closing of the window therefore go
 * through one-shot timers, so that they run from the message loop. ApplyGuiSettings brings in
 * colours, texts and the monitor rectangles that FormShow uses for centring; it picks the title by
 * the target, so the target has to be set before it is called.
 */
#include "print/wizard/TfmPrintGUI.h"

#include <algorithm>

#include "gui/startup/ColorsAndFonts.h"
#include "gui/startup/TResourceInitialization.h"
#include "gui/support/PropertiesPage.h"
#include "platform/vcl/ShortCuts.h"

namespace vistrel {

using app::TsgColors;
using app::TsgPropertiesPage;

namespace {

// The checks run left to right: Init gets only a non-empty text, and the error flag and emptiness
// are asked only after Init succeeded.
bool OpenPage(TsgPropertiesPage& page, const std::wstring& text) {
  return !text.empty() && page.Init(text, -1) && !page.PopErrorFlag() && !page.IsEmpty();
}

// Callers pass the present caption as the fallback, so a text missing from the page leaves the
// control as it was.
std::wstring PageText(TsgPropertiesPage& page, const wchar_t* key, const std::wstring& fallback) {
  return page.SeekChild(key) ? page.GetChildAttribute<std::wstring>(L"value", fallback, -1) : fallback;
}

// The resources pointer must not be null; only a missing colour table is handled here, by
// returning the fallback.
TColor ColorOf(TResourceInitialization* resources, const wchar_t* name, TColor fallback) {
  TsgColors* colors = resources->GetColors();
  return colors ? colors->GetColor(name, fallback) : fallback;
}

// The font is changed in place, so the control has to be told through FontChanged afterwards.
void SetFontColor(TControl* control, TColor color) {
  control->Font.Color = color;
  control->FontChanged();
}

// The cast cuts off the fraction: 25 at 1.5 gives 37, and 37 at 1/1.5 gives 24. Scaling back
// therefore does not restore the old size exactly.
int Scaled(int value, double factor) { return static_cast<int>(value * factor); }

}  // namespace

// ---- TfrmPrintProgress ----

TfrmPrintProgress::TfrmPrintProgress(TComponent* owner) : TFrame(owner) {
  SetBounds(0, 0, 400, 272);
  lblProgressHeader = new TTntLabel(this);
  lblProgressHeader->SetParent(this);
  lblProgressHeader->AutoSize = false;
  lblProgressHeader->SetBounds(0, 0, 400, 37);
  lblProgressHeader->SetAlign(alTop);
  lblProgressHeader->SetLayout(tlCenter);
  cgPrintProgress = new TCGauge(this);
  cgPrintProgress->SetParent(this);
  cgPrintProgress->SetBounds(0, 37, 400, 31);
  cgPrintProgress->SetAlign(alTop);
  cgPrintProgress->MaxValue = 0;
  btnCancelPrint = new TTntButton(this);
  btnCancelPrint->SetParent(this);
  btnCancelPrint->SetBounds(20, 100, 75, 25);
  btnCancelPrint->SetCaption(L"Cancel");
  btnCancelPrint->SetHint(L"cancel printing");
  btnCancelPrint->Cancel = true;
  // FOnCancel is looked up at the click, so it can be assigned after construction; while it is
  // empty the button does nothing.
  btnCancelPrint->OnClick = [this](TObject*) {
    if (FOnCancel) FOnCancel();
  };
  OnResize = [this](TObject*) { FrameResize(); };
}

void TfrmPrintProgress::FrameResize() {
  // Integer division rounds down: in a frame 400 wide the 75 wide button lands at 162.
  btnCancelPrint->SetLeft((Width() - btnCancelPrint->Width()) / 2);
}

void TfrmPrintProgress::ApplyGuiSettings(TResourceInitialization* resources) {
  // The gauge is reset even when there are no resources, since the null check comes after it.
  cgPrintProgress->MinValue = 0;
  cgPrintProgress->MaxValue = 0;
  cgPrintProgress->SetProgress(0);
  if (!resources) return;
  const TColor text = ColorOf(resources, L"cInfoText", btnCancelPrint->Font.Color);
  SetFontColor(btnCancelPrint, text);
  SetFontColor(lblProgressHeader, text);
  cgPrintProgress->BackColor = ColorOf(resources, L"cInfo", cgPrintProgress->BackColor);
  cgPrintProgress->ForeColor = ColorOf(resources, L"cSelected", cgPrintProgress->ForeColor);
  cgPrintProgress->Invalidate();
  TsgPropertiesPage page;
  if (OpenPage(page, resources->GetText(L"GUI_STRINGS")))
    btnCancelPrint->SetCaption(PageText(page, L"dicom_print_cancel_print", btnCancelPrint->Caption()));
}

// The gauge keeps its left edge and width because it is aligned to the top and follows the frame's
// width. The button is centred again at the end, once its new width is known.
void TfrmPrintProgress::Scale(double factor) {
  if (factor <= 0) return;
  cgPrintProgress->SetBounds(cgPrintProgress->Left(), Scaled(cgPrintProgress->Top(), factor), cgPrintProgress->Width(),
                             Scaled(cgPrintProgress->Height(), factor));
  btnCancelPrint->SetBounds(btnCancelPrint->Left(), Scaled(btnCancelPrint->Top(), factor),
                            Scaled(btnCancelPrint->Width(), factor), Scaled(btnCancelPrint->Height(), factor));
  btnCancelPrint->Font.Size = Scaled(btnCancelPrint->Font.Size, factor);
  btnCancelPrint->FontChanged();
  cgPrintProgress->Font.Size = Scaled(cgPrintProgress->Font.Size, factor);
  cgPrintProgress->FontChanged();
  FrameResize();
}

// ---- TfmPrintGUI ----

TfmPrintGUI::TfmPrintGUI(TComponent* owner) : TForm(owner) {
  // The order matters, because later steps put their controls on parents made earlier: the header
  // needs pnlBase, the button bar and margins need the tab sheets, and the pages need the sheets
  // and the Next button.
  SetUpWindow();
  BuildFrame();
  BuildHeader();
  BuildPageControl();
  BuildButtonBar();
  BuildProgressMargins();
  CreateTimers();
  EmbedPages();
  OnShow = [this](TObject*) { FormShow(); };
}

void TfmPrintGUI::SetUpWindow() {
  // Without a border there is no system title bar, so moving the window is left to the handlers
  // set in BuildHeader.
  SetBorderStyle(bsNone);
  SetFormStyle(fsStayOnTop);
  SetColor(clWhite);
  SetBounds(0, 0, 402, 314);
  SetCaption(L"Print settings");
  Font.Name = "MS Sans Serif";
  Font.SetHeight(-11);
  FontChanged();
}

// The outer panel with a thin margin on each side, and the base panel inside it.
void TfmPrintGUI::BuildFrame() {
  Panel1 = new TPanel(this);
  Panel1->SetParent(this);
  Panel1->SetAlign(alClient);
  Panel1->BevelOuter = bvNone;
  // Five pixels on each side turn the form's width of 402 into 392, the width given to the header.
  // The bevels are kept in FSpacers so that Scale can reach them.
  const struct {
    TAlign align;
  } spacers[] = {{alTop}, {alRight}, {alLeft}, {alBottom}};
  for (const auto& s : spacers) {
    auto* bevel = new TBevel(this);
    bevel->SetParent(Panel1);
    bevel->SetBounds(0, 0, 5, 5);
    bevel->SetAlign(s.align);
    FSpacers.push_back(bevel);
  }
  pnlBase = new TPanel(this);
  pnlBase->SetParent(Panel1);
  pnlBase->SetAlign(alClient);
  pnlBase->SetColor(clSilver);
}

// The dark title bar; pressing and moving on any of its parts drags the window.
void TfmPrintGUI::BuildHeader() {
  pnlHeader = new TPanel(this);
  pnlHeader->SetParent(pnlBase);
  pnlHeader->SetBounds(0, 0, 392, 25);
  pnlHeader->SetAlign(alTop);
  pnlHeader->SetColor(clBlack);
  pnlHeader->SetCursor(crSizeAll);
  imgHeader = new TImage(this);
  imgHeader->SetParent(pnlHeader);
  imgHeader->SetBounds(0, 0, 30, 23);
  imgHeader->SetAlign(alLeft);
  lblHeader = new TTntLabel(this);
  lblHeader->SetParent(pnlHeader);
  lblHeader->SetBounds(34, 5, 120, 13);
  lblHeader->SetCaption(L"DICOM print");
  lblHeader->Font.Color = clWhite;
  lblHeader->Font.Style = fsBold;
  lblHeader->FontChanged();
  // The mouse events go to the control under the cursor, so the picture and the label need the
  // handlers too; otherwise only the bare parts of the panel would drag.
  for (TControl* c : std::initializer_list<TControl*>{pnlHeader, imgHeader, lblHeader}) {
    c->OnMouseDown = [this](TObject*, TMouseButton button, TShiftState, int, int) { HeaderMouseDown(button); };
    c->OnMouseMove = [this](TObject*, TShiftState shift, int, int) { HeaderMouseMove(shift); };
  }
}

// Two tabless sheets: settings first, progress once the job runs.
void TfmPrintGUI::BuildPageControl() {
  pcPrinting = new TPageControl(this);
  pcPrinting->SetParent(pnlBase);
  pcPrinting->SetAlign(alClient);
  tsPrintSettings = new TTabSheet(this);
  tsPrintSettings->SetPageControl(pcPrinting);
  tsPrintSettings->SetCaption(L"Settings");
  // With both tabs hidden the user cannot change sheets; only SetActivePage does.
  tsPrintSettings->TabVisible = false;
  tsPrintProgress = new TTabSheet(this);
  tsPrintProgress->SetPageControl(pcPrinting);
  tsPrintProgress->SetCaption(L"Progress");
  tsPrintProgress->TabVisible = false;
}

// Next and Exit along the bottom of the settings sheet.
void TfmPrintGUI::BuildButtonBar() {
  pnlControl = new TPanel(this);
  pnlControl->SetParent(tsPrintSettings);
  pnlControl->SetBounds(0, 0, 390, 30);
  pnlControl->SetAlign(alBottom);
  btnContinuePrint = new TTntButton(this);
  btnContinuePrint->SetParent(pnlControl);
  btnContinuePrint->SetBounds(216, 2, 75, 25);
  btnContinuePrint->SetCaption(L"Next");
  btnContinuePrint->SetHint(L"continue printing");
  btnContinuePrint->OnClick = [this](TObject*) { btnContinuePrintClick(); };
  btnCancel = new TTntButton(this);
  btnCancel->SetParent(pnlControl);
  btnCancel->SetBounds(299, 2, 75, 25);
  btnCancel->SetCaption(L"Exit");
  btnCancel->SetHint(L"exit printing");
  btnCancel->Cancel = true;
  btnCancel->OnClick = [this](TObject*) { CloseWizard(false); };
}

void TfmPrintGUI::BuildProgressMargins() {
  Bevel1 = new TBevel(this);
  Bevel1->SetParent(tsPrintProgress);
  Bevel1->SetBounds(0, 0, 10, 10);
  Bevel1->SetAlign(alLeft);
  Bevel2 = new TBevel(this);
  Bevel2->SetParent(tsPrintProgress);
  Bevel2->SetBounds(0, 0, 10, 10);
  Bevel2->SetAlign(alRight);
}

// Auto-continue's wait for the window, and the posted click and close it serves from the loop.
void TfmPrintGUI::CreateTimers() {
  Timer1 = new TTimer(this);
  // Stays off until SetAutoContinue turns it on, then looks every 100 ms whether the window is
  // visible.
  Timer1->SetEnabled(false);
  Timer1->SetInterval(100);
  Timer1->OnTimer = [this](TObject*) { Timer1Timer(); };
  FClickTimer = new TTimer(this);
  FClickTimer->SetEnabled(false);
  FClickTimer->SetInterval(1);
  FClickTimer->OnTimer = [this](TObject*) {
    // The timer goes off before the click, because the click can run a whole job that serves
    // messages, and the timer would fire again inside it. Next is checked again since it may have
    // been disabled after the click was queued.
    FClickTimer->SetEnabled(false);
    if (btnContinuePrint->Visible() && btnContinuePrint->Enabled()) btnContinuePrint->Click();
  };
  FCloseTimer = new TTimer(this);
  FCloseTimer->SetEnabled(false);
  FCloseTimer->SetInterval(1);
  FCloseTimer->OnTimer = [this](TObject*) {
    FCloseTimer->SetEnabled(false);
    // Only a modal wizard hands FCloseResult to its caller; otherwise the window just closes.
    if (Modal()) {
      SetModalResult(FCloseResult);
    } else {
      Close();
    }
  };
}

// The settings and progress frames fill their sheets; the settings sheet shows first.
void TfmPrintGUI::EmbedPages() {
  // Both pages are created without an owner, so the destructor has to delete them.
  FSettingsPage = new TfrmPrintSettings(nullptr);
  FSettingsPage->SetParent(tsPrintSettings);
  FSettingsPage->SetAlign(alClient);
  FSettingsPage->SetVisible(true);
  // Invalid settings disable Next, which also stops the automatic click, as that checks Enabled.
  FSettingsPage->FOnValidityChange = [this](bool valid) { btnContinuePrint->SetEnabled(valid); };
  FProgressPage = new TfrmPrintProgress(nullptr);
  FProgressPage->SetParent(tsPrintProgress);
  FProgressPage->SetAlign(alClient);
  FProgressPage->SetVisible(true);
  pcPrinting->SetActivePage(tsPrintSettings);
}

TfmPrintGUI::~TfmPrintGUI() {
  // The timers stop first so that none of their handlers runs during the teardown. The validity
  // callback is cleared before the pages are deleted because it reaches into the Next button.
  Timer1->SetEnabled(false);
  FClickTimer->SetEnabled(false);
  FCloseTimer->SetEnabled(false);
  FSettingsPage->FOnValidityChange = nullptr;
  delete FProgressPage;
  delete FSettingsPage;
}

void TfmPrintGUI::SelectCurrentView() { FSettingsPage->SelectCurrentView(); }

void TfmPrintGUI::SelectActiveStack(bool selectAll) {
  FSettingsPage->SelectActiveStack();
  if (selectAll) FSettingsPage->SelectAll();
  // The current-view choice is disabled after the stack is selected, so the user cannot switch to
  // it.
  FSettingsPage->rbCurrentView->SetEnabled(false);
}

void TfmPrintGUI::SelectActiveStackRange(int count, int firstIndex, int lastIndex) {
  FSettingsPage->SelectActiveStack();
  FSettingsPage->SelectAll();
  // The range is set after SelectAll, so the given first and last index are the final word.
  FSettingsPage->SetRange(count, firstIndex, lastIndex);
  FSettingsPage->rbCurrentView->SetEnabled(false);
}

// The total in the caption comes from the settings page, not from max: position 3 with 12 images
// and the text "CT" reads "3 of 12  :  CT", whatever max is.
void TfmPrintGUI::SetProgress(int min, int position, int max, const std::wstring& text) {
  FProgressPage->cgPrintProgress->ShowPosition(min, position, max);
  std::wstring caption = std::to_wstring(position) + L" of " + std::to_wstring(FSettingsPage->GetImageCount());
  if (!text.empty()) caption += L"  :  " + text;
  FProgressPage->lblProgressHeader->SetCaption(caption);
}

void TfmPrintGUI::btnContinuePrintClick() {
  // One job per wizard: the job serves messages while it waits, and a second click (the user's,
  // or a double click beside the auto-continue) started a second job inside the first, both
  // asking the same engine for their images and writing into one job.
  if (FJobStarted) return;
  // Set before the job is called, so a click served during the job already finds it. It is not
  // reset here, so another job needs a new wizard.
  FJobStarted = true;
  SetProgress(0, 0, FSettingsPage->GetImageCount(), L"");
  pcPrinting->SetActivePage(tsPrintProgress);
  // Comes last because the call may not return until the job is over; the progress sheet has to be
  // active by then.
  if (FOnContinue) FOnContinue();
}

// A completed run ends with mrCancel and any other with mrAbort, so callers have to tell them
// apart by these values. Only the timer is started here; a second call before it fires replaces
// the result.
void TfmPrintGUI::CloseWizard(bool completed) {
  FCloseResult = completed ? mrCancel : mrAbort;
  FCloseTimer->SetEnabled(true);
}

void TfmPrintGUI::SetAutoContinue(bool on) {
  Timer1->SetEnabled(on);
  Application->ProcessMessages();
}

void TfmPrintGUI::Timer1Timer() {
  // The timer is still on at this point, so the check repeats after another 100 ms.
  if (!Visible()) return;  // waits until the wizard shows
  Timer1->SetEnabled(false);
  Application->ProcessMessages();
  PressContinue();
}

void TfmPrintGUI::PressContinue() {
  // When Next is hidden or disabled no click is queued. Timer1 has already turned itself off by
  // then, so the automatic run does not try again and the wizard waits for the user.
  if (btnContinuePrint->Visible() && btnContinuePrint->Enabled()) FClickTimer->SetEnabled(true);
  Application->ProcessMessages();
}

std::function<void(TfmPrintGUI&)>& TfmPrintGUI::OnWizardShown() {
  // One hook serves all wizards. It is created on first use and returned by reference, so callers
  // install theirs by assigning to the result.
  static std::function<void(TfmPrintGUI&)> hook;
  return hook;
}

void TfmPrintGUI::FormShow() {
  pcPrinting->SetActivePage(tsPrintSettings);
  if (FSettingsPage->rbActiveStack->Checked() && FSettingsPage->edBegin->Enabled()) FSettingsPage->edBegin->SetFocus();
  const TPoint cursor = GetCursorPos();
  // The first rectangle whose left-to-right range holds the cursor wins. On one from 0,0 to
  // 1920,1080 a 402 by 314 form goes to 960 - 201 = 759 and 540 - 157 = 383. Without rectangles,
  // as before ApplyGuiSettings, the form stays where it is.
  for (const TRect& r : FMonitorRects) {
    if (r.Left <= cursor.x && cursor.x <= r.Right) {
      SetBounds((r.Left + r.Right) / 2 - Width() / 2, (r.Top + r.Bottom) / 2 - Height() / 2, Width(), Height());
      break;
    }
  }
  // Called after the placement, so the hook sees the final position.
  if (OnWizardShown()) OnWizardShown()(*this);
}

void TfmPrintGUI::HeaderMouseDown(TMouseButton button) {
  if (button == mbLeft) FDragPoint = GetCursorPos();
}

void TfmPrintGUI::HeaderMouseMove(TShiftState shift) {
  if (!(shift & ssLeft)) return;
  // Screen coordinates are used because positions relative to the control shift as the window
  // moves. Each event moves the form by the distance since the last one: from 100,100 to 103,98
  // means 3 right and 2 up. Then the stored point is advanced.
  const TPoint now = GetCursorPos();
  SetBounds(Left() + now.x - FDragPoint.x, Top() + now.y - FDragPoint.y, Width(), Height());
  FDragPoint = now;
  Repaint();
}

void TfmPrintGUI::ApplyGuiSettings(TResourceInitialization* resources) {
  if (!resources) return;
  // The lower bound of 0 matters because a negative total would turn into a huge size in the cast.
  FMonitorRects.assign(static_cast<size_t>(std::max(0, resources->GetMonitorTotal())), TRect{});
  for (size_t i = 0; i < FMonitorRects.size(); ++i) resources->GetMonitorRectAt(static_cast<int>(i), &FMonitorRects[i]);
  FSettingsPage->ApplyGuiSettings(resources);
  FProgressPage->ApplyGuiSettings(resources);
  pnlHeader->SetColor(ColorOf(resources, L"cTitle", pnlHeader->Color()));
  SetColor(ColorOf(resources, L"cActive", Color()));
  pnlBase->SetColor(ColorOf(resources, L"cDefault", pnlBase->Color()));
  SetFontColor(lblHeader, ColorOf(resources, L"cTitleText", lblHeader->Font.Color));
  const TColor text = ColorOf(resources, L"cInfoText", btnCancel->Font.Color);
  SetFontColor(btnCancel, text);
  SetFontColor(btnContinuePrint, text);

  TsgPropertiesPage images;
  if (OpenPage(images, resources->GetText(L"GUI_IMAGES")) && images.SeekChild(L"dicom_print")) {
    const std::wstring name = images.GetChildAttribute<std::wstring>(L"image", L"", -1);
    // A name the images module lacks keeps the built-in picture.
    if (!name.empty()) {
      imgHeader->Picture()->LoadFromResourceName(resources->GetImagesModule(), name);
      imgHeader->Invalidate();
    }
  }
  TsgPropertiesPage strings;
  if (OpenPage(strings, resources->GetText(L"GUI_STRINGS"))) {
    if (IsPrintTarget()) {
      lblHeader->SetCaption(PageText(strings, L"dicom_print_header", lblHeader->Caption()));
    } else {
      // The title built in by the constructor names printing, so a preview first gets its own
      // default, which then serves as the fallback for the lookup.
      lblHeader->SetCaption(L"Preparing Images");
      lblHeader->SetCaption(PageText(strings, L"select_image_header", lblHeader->Caption()));
    }
    btnContinuePrint->SetCaption(PageText(strings, L"dicom_print_continue", btnContinuePrint->Caption()));
    btnCancel->SetCaption(PageText(strings, L"dicom_print_exit", btnCancel->Caption()));
  }
}

// Works on the present sizes, so calls add up: 1.5 twice gives about 2.25 times the first size.
void TfmPrintGUI::Scale(double factor) {
  if (factor <= 0) return;
  auto s = [factor](int v) { return Scaled(v, factor); };
  SetBounds(Left(), Top(), s(Width()), s(Height()));
  for (TBevel* b : FSpacers) {
    // Alignment sets a spacer's length, so only its thickness is scaled: the height at top and
    // bottom, the width at the sides.
    if (b->Align() == alTop || b->Align() == alBottom) {
      b->SetHeight(s(b->Height()));
    } else {
      b->SetWidth(s(b->Width()));
    }
  }
  pnlHeader->SetHeight(s(pnlHeader->Height()));
  imgHeader->SetWidth(s(imgHeader->Width()));
  lblHeader->Font.Size = s(lblHeader->Font.Size);
  lblHeader->FontChanged();
  pnlControl->SetHeight(s(pnlControl->Height()));
  for (TButton* b : {btnContinuePrint, btnCancel}) {
    // These buttons are not aligned to anything, so their position has to be scaled along with
    // their size.
    b->SetBounds(s(b->Left()), s(b->Top()), s(b->Width()), s(b->Height()));
    b->Font.Size = s(b->Font.Size);
    b->FontChanged();
  }
  Bevel1->SetWidth(s(Bevel1->Width()));
  Bevel2->SetWidth(s(Bevel2->Width()));
  FSettingsPage->Scale(factor);
  FProgressPage->Scale(factor);
}

}  // namespace vistrel
