/*
 * Builds the dialog in code as one page control with a settings page and a progress page, and
 * moves between them itself. Next shows the progress page and then calls OnContinue from within
 * the click, so messages are handled during a run only where something pumps them, as ShowProgress
 * does. SetResources brings the monitor rectangles, colours, picture and texts, while ScaleDialog
 * multiplies whatever sizes the controls have at that moment. Closing goes through the modal
 * result, which tells an exit from the end of a run.
 */
#include "derived/mpr/TFormSecondaryMPRSeries.h"

#include <algorithm>
#include <cmath>

#include "gui/startup/ColorsAndFonts.h"
#include "gui/startup/TResourceInitialization.h"
#include "gui/support/PropertiesPage.h"

namespace vistrel {

namespace {
// Aligned children take their places now, not when the hidden form is first shown: the
// preview size is asked of the scaled form before it shows.
void Realign(TWinControl* control) {
  // The parent is aligned before its children, since each child divides up the area it has just
  // been given.
  control->AlignControls();
  for (int i = 0; i < control->ControlCount(); ++i)
    if (auto* child = dynamic_cast<TWinControl*>(control->Controls(i))) Realign(child);
}
}  // namespace

TSecondaryMPRSeriesProgressFrame::TSecondaryMPRSeriesProgressFrame(TComponent* owner) : TFrame(owner) {
  SetBounds(0, 0, 400, 272);
  lblProgressHeader = new TLabel(this);
  lblProgressHeader->SetParent(this);
  // With AutoSize off the label keeps its height of 37 whatever its text, so the gauge placed at
  // top 37 starts right below it.
  lblProgressHeader->AutoSize = false;
  lblProgressHeader->SetLayout(tlCenter);
  lblProgressHeader->SetAlign(alTop);
  lblProgressHeader->SetHeight(37);
  cgCreationProgress = new TGauge(this);
  cgCreationProgress->SetParent(this);
  cgCreationProgress->SetBounds(0, 37, 400, 31);
  cgCreationProgress->Anchors = akLeft | akTop | akRight;
  btnCancelCreation = new TButton(this);
  btnCancelCreation->SetParent(this);
  btnCancelCreation->SetBounds(20, 100, 75, 25);
  btnCancelCreation->SetCaption(L"Cancel");
  btnCancelCreation->Cancel = true;
  btnCancelCreation->OnClick = [this](TObject*) {
    if (OnCancel) OnCancel();
  };
  // Assigned last, because CentreButton uses the button and the gauge, which do not exist yet when
  // SetBounds runs at the top of the constructor.
  OnResize = [this](TObject*) { CentreButton(); };
}

// Raises a too small size to the minimum, so the frame can end up larger than the area its
// parent's alignment offers.
void TSecondaryMPRSeriesProgressFrame::SetBounds(int left, int top, int width, int height) {
  TFrame::SetBounds(left, top, std::max(width, kMinWidth), std::max(height, kMinHeight));
}

void TSecondaryMPRSeriesProgressFrame::CentreButton() {
  // In a frame 400 wide, a button 75 wide gets left (400 - 75) / 2 = 162; the left of 20 from the
  // constructor is only a starting value.
  btnCancelCreation->SetLeft((Width() - btnCancelCreation->Width()) / 2);
  cgCreationProgress->SetWidth(Width());
}

TFormSecondaryMPRSeries::TFormSecondaryMPRSeries(TComponent* owner) : TForm(owner) {
  SetBorderStyle(bsNone);
  SetFormStyle(fsStayOnTop);
  SetCaption(L"Secondary MPR Series Creation");  // borderless: the title names the window for the desktop
  SetColor(clWhite);
  SetBounds(0, 0, 843, 412);
  Panel1 = new TPanel(this);
  Panel1->SetParent(this);
  Panel1->SetAlign(alClient);
  Panel1->BevelOuter = bvNone;
  Panel1->BorderStyle = bsSingle;
  Panel1->SetColor(clWhite);
  // The size is the strip's thickness: its height at the top or bottom, its width at the left or
  // right. The alignment stretches the other dimension.
  const auto spacer = [this](TWinControl* parent, TAlign align, int size) {
    auto* bevel = new TBevel(this);
    bevel->SetParent(parent);
    bevel->SetAlign(align);
    if (align == alTop || align == alBottom)
      bevel->SetHeight(size);
    else
      bevel->SetWidth(size);
    return bevel;
  };
  bvTop = spacer(Panel1, alTop, 5);
  bvBottom = spacer(Panel1, alBottom, 5);
  bvLeft = spacer(Panel1, alLeft, 5);
  bvRight = spacer(Panel1, alRight, 5);
  pnlBase = new TPanel(this);
  pnlBase->SetParent(Panel1);
  pnlBase->SetAlign(alClient);
  pnlBase->BevelOuter = bvNone;
  pnlBase->BorderStyle = bsSingle;
  pnlBase->SetColor(clSilver);
  pnlHeader = new TPanel(this);
  pnlHeader->SetParent(pnlBase);
  pnlHeader->SetAlign(alTop);
  pnlHeader->SetHeight(25);
  pnlHeader->BevelOuter = bvNone;
  pnlHeader->BorderStyle = bsSingle;
  pnlHeader->SetColor(clBlack);
  pnlHeader->SetCursor(crSizeAll);
  imgHeader = new TImage(this);
  imgHeader->SetParent(pnlHeader);
  imgHeader->SetBounds(0, 0, 30, 23);
  imgHeader->SetAlign(alLeft);
  imgHeader->Stretch = true;
  imgHeader->Center = true;
  imgHeader->Transparent = true;
  lblHeader = new TLabel(this);
  lblHeader->SetParent(pnlHeader);
  lblHeader->SetCaption(L"Secondary MPR Series Creation");
  lblHeader->SetBounds(34, 5, 500, 15);
  lblHeader->Font.Color = clWhite;
  lblHeader->Font.Style = fsBold;
  lblHeader->FontChanged();
  // A borderless form has no title bar to drag, so the header panel takes that role. The picture
  // and the label lie on top of the panel and are handed over too.
  AttachTitleDrag(this, pnlHeader, {imgHeader, lblHeader});

  pcMPRSeries = new TPageControl(this);
  pcMPRSeries->SetParent(pnlBase);
  pcMPRSeries->SetAlign(alClient);
  tsSettings = new TTabSheet(this);
  tsSettings->SetPageControl(pcMPRSeries);
  // Both tabs stay hidden, so the user cannot switch pages by clicking; the code does it through
  // SetActivePage.
  tsSettings->TabVisible = false;
  tsSettings->SetCaption(L"Settings");
  tsProgress = new TTabSheet(this);
  tsProgress->SetPageControl(pcMPRSeries);
  tsProgress->TabVisible = false;
  tsProgress->SetCaption(L"Progress");

  pnlControl = new TPanel(this);
  pnlControl->SetParent(tsSettings);
  pnlControl->SetAlign(alBottom);
  pnlControl->SetHeight(30);
  pnlControl->BevelOuter = bvNone;
  btnContinueCreation = new TButton(this);
  btnContinueCreation->SetParent(pnlControl);
  btnContinueCreation->SetBounds(656, 3, 75, 25);
  btnContinueCreation->SetCaption(L"Next");
  btnContinueCreation->OnClick = [this](TObject*) { PressNext(); };
  btnCancel = new TButton(this);
  btnCancel->SetParent(pnlControl);
  btnCancel->SetBounds(739, 3, 75, 25);
  btnCancel->SetCaption(L"Exit");
  btnCancel->Cancel = true;
  btnCancel->OnClick = [this](TObject*) { CloseDialog(false); };

  Settings = new TSecondaryMPRSeriesSettingsFrame(this);
  Settings->SetParent(tsSettings);
  Settings->SetAlign(alClient);
  Bevel1 = spacer(tsProgress, alLeft, 10);
  Bevel2 = spacer(tsProgress, alRight, 10);
  Progress = new TSecondaryMPRSeriesProgressFrame(this);
  Progress->SetParent(tsProgress);
  Progress->SetAlign(alClient);

  Timer1 = new TTimer(this);
  Timer1->SetInterval(100);
  Timer1->SetEnabled(false);
  // Presses Next on the user's behalf. A tick that finds the form still hidden returns with the
  // timer running, so the press waits until the form is visible.
  Timer1->OnTimer = [this](TObject*) {
    if (!Visible()) return;
    // Switched off before messages are pumped, or another tick could enter this handler again and
    // press Next twice.
    Timer1->SetEnabled(false);
    Application->ProcessMessages();
    // Tested after the pump, since the messages just handled may already have moved the dialog to
    // the progress page.
    if (btnContinueCreation->Visible() && btnContinueCreation->Enabled() && !OnProgressPage())
      btnContinueCreation->Click();
  };
  // These buttons lie outside the settings frame, so the frame is told when the focus goes to one
  // of them. The pointer is captured by value because the loop variable changes.
  for (TButton* b : {btnContinueCreation, btnCancel})
    b->OnEnter = [this, b](TObject*) { Settings->FocusMovedTo(b); };
  OnShow = [this](TObject*) { FormShow(); };
  pcMPRSeries->SetActivePage(tsSettings);
}

void TFormSecondaryMPRSeries::FillSettings(double thickness, double pixelSize2, double pixelSize3,
                                           const TanProjectionDescriptor& p1, const TanProjectionDescriptor& p2,
                                           const TanProjectionDescriptor& p3) {
  Settings->FillSettings(thickness, pixelSize2, pixelSize3, p1, p2, p3);
}

// One hook for all forms of this class, returned by reference so that a caller can assign it. It
// starts empty, and FormShow tests it before calling.
std::function<void(TFormSecondaryMPRSeries&)>& TFormSecondaryMPRSeries::OnDialogShown() {
  static std::function<void(TFormSecondaryMPRSeries&)> hook;
  return hook;
}

void TFormSecondaryMPRSeries::FormShow() {
  pcMPRSeries->SetActivePage(tsSettings);
  // Only the horizontal cursor position is compared and the first matching rectangle wins. Both
  // edges count as inside, so on a border shared by two monitors the one earlier in the list is
  // taken. With no match the form stays where it is.
  const int x = GetCursorPos().x;
  for (const TRect& m : MonitorRects) {
    if (m.Left <= x && x <= m.Right) {
      // On a monitor from 1920 to 3840 across and 0 to 1080 down, a form of 843 by 412 gets left
      // 2880 - 421 = 2459 and top 540 - 206 = 334.
      SetBounds((m.Left + m.Right) / 2 - Width() / 2, (m.Top + m.Bottom) / 2 - Height() / 2, Width(), Height());
      break;
    }
  }
  if (OnDialogShown()) OnDialogShown()(*this);
}

void TFormSecondaryMPRSeries::PressNext() {
  // The gauge and label are reset before the page is switched, so the values of an earlier run do
  // not appear on it.
  ShowProgress(0, 0, Settings->GetNumberOfSlices(), L"");
  pcMPRSeries->SetActivePage(tsProgress);
  // Gives the progress page a chance to paint before OnContinue takes over the thread.
  Application->ProcessMessages();
  if (OnContinue) OnContinue();
}

void TFormSecondaryMPRSeries::ShowProgress(int32_t minimum, int32_t position, int32_t maximum,
                                           const std::wstring& text) {
  Progress->cgCreationProgress->ShowPosition(minimum, position, maximum);
  // The total comes from the settings, while the gauge uses the maximum passed in. Position 3 with
  // 20 slices and the text "Axial" reads "3 of 20  :  Axial".
  std::wstring label = std::to_wstring(position) + L" of " + std::to_wstring(Settings->GetNumberOfSlices());
  if (!text.empty()) label += L"  :  " + text;
  Progress->lblProgressHeader->SetCaption(label);
  // Lets the new position paint and a click on Cancel be handled during a run. Other handlers can
  // therefore run inside this call, and callers must expect that.
  Application->ProcessMessages();
}

void TFormSecondaryMPRSeries::SetAutoContinue(bool on) {
  // The timer may start before the form is shown, as the wrapper's Execute does it; its ticks do
  // nothing until then.
  Timer1->SetEnabled(on);
  Application->ProcessMessages();
}

void TFormSecondaryMPRSeries::CloseDialog(bool afterRun) {
  // Setting the result ends the modal loop: mrCancel after a run, mrAbort when the user leaves
  // with Exit.
  SetModalResult(afterRun ? mrCancel : mrAbort);
}

void TFormSecondaryMPRSeries::SetResources(TResourceInitialization* resources) {
  if (resources == nullptr) return;
  MonitorRects.clear();
  const int count = resources->GetMonitorCount();
  for (int i = 0; i < count; ++i) {
    TRect r{};
    // A monitor whose rectangle cannot be read is left out, so positions in MonitorRects need not
    // match the monitor numbers.
    if (resources->GetMonitorRectAt(i, &r)) MonitorRects.push_back(r);
  }
  Settings->ApplyResources(resources);
  ApplyColours(resources);
  ApplyHeaderPicture(resources);
  ApplyTexts(resources);
}

void TFormSecondaryMPRSeries::ApplyColours(TResourceInitialization* resources) {
  TGauge* gauge = Progress->cgCreationProgress;
  // The gauge is emptied before the colours are looked up, so this happens even when the resources
  // have none.
  gauge->MinValue = 0;
  gauge->MaxValue = 0;
  gauge->SetProgress(0);
  app::TsgColors* colors = resources->GetColors();
  if (colors == nullptr) return;
  const auto font = [](TControl* c, TColor colour) {
    c->Font.Color = colour;
    c->FontChanged();
  };
  const TColor info = colors->GetColor(L"cInfoText", Progress->btnCancelCreation->Font.Color);
  font(Progress->btnCancelCreation, info);
  font(Progress->lblProgressHeader, info);
  gauge->BackColor = colors->GetColor(L"cInfo", gauge->BackColor);
  gauge->ForeColor = colors->GetColor(L"cSelected", gauge->ForeColor);
  gauge->Invalidate();
  pnlHeader->SetColor(colors->GetColor(L"cTitle", pnlHeader->Color()));
  SetColor(colors->GetColor(L"cActive", Color()));
  Panel1->SetColor(colors->GetColor(L"cActive", Panel1->Color()));
  pnlBase->SetColor(colors->GetColor(L"cDefault", pnlBase->Color()));
  font(lblHeader, colors->GetColor(L"cTitleText", lblHeader->Font.Color));
  for (TButton* b : {btnContinueCreation, btnCancel}) font(b, colors->GetColor(L"cInfoText", b->Font.Color));
}

void TFormSecondaryMPRSeries::ApplyHeaderPicture(TResourceInitialization* resources) {
  app::TsgPropertiesPage page;
  const std::wstring text = resources->GetText(L"GUI_IMAGES");
  // The picture is optional: a missing text, a text that does not parse or an absent section
  // leaves the header as it is.
  if (text.empty() || !page.Init(text, -1) || page.PopErrorFlag() || !page.SeekChild(L"secondary_mpr_series")) return;
  const std::wstring name = page.GetChildAttribute<std::wstring>(L"image", L"", -1);
  if (name.empty() || resources->GetImagesModule() == nullptr) return;
  if (imgHeader->Picture()->LoadFromResourceName(resources->GetImagesModule(), name)) imgHeader->Invalidate();
}

void TFormSecondaryMPRSeries::ApplyTexts(TResourceInitialization* resources) {
  app::TsgPropertiesPage page;
  const std::wstring text = resources->GetText(L"GUI_STRINGS");
  if (text.empty() || !page.Init(text, -1) || page.PopErrorFlag()) return;
  const auto read = [&page](const wchar_t* section, TControl* control) {
    // A missing section keeps the caption set in the constructor, and the present caption is also
    // passed as the default for a missing value.
    if (page.SeekChild(section))
      control->SetCaption(page.GetChildAttribute<std::wstring>(L"value", control->Caption(), -1));
  };
  read(L"secondary_mpr_series_header", lblHeader);
  read(L"secondary_mpr_series_continue", btnContinueCreation);
  read(L"secondary_mpr_series_exit", btnCancel);
  read(L"secondary_mpr_series_cancel_creation", Progress->btnCancelCreation);
}

void TFormSecondaryMPRSeries::ScaleDialog(double f) {
  // Written as a negation so that NaN is refused along with zero and negative factors.
  if (!(f > 0)) return;
  // Rounds toward zero: at 1.25 the width 843 becomes 1053 and the header height 25 becomes 31.
  // Each call starts from the current sizes, so calls multiply: 1.5 twice gives about 2.25.
  const auto scale = [f](int v) { return int(std::trunc(v * f)); };
  SetBounds(Left(), Top(), scale(Width()), scale(Height()));
  pnlHeader->SetHeight(scale(pnlHeader->Height()));
  for (TControl* c : std::initializer_list<TControl*>{bvTop, bvBottom}) c->SetHeight(scale(c->Height()));
  for (TControl* c : std::initializer_list<TControl*>{bvLeft, bvRight, Bevel1, Bevel2}) c->SetWidth(scale(c->Width()));
  imgHeader->SetWidth(scale(imgHeader->Width()));
  // Must follow the picture's scaling, as it uses the new width: at 1.25 the picture goes from 30
  // to 37 and the label to 41. The gap of 4 is not scaled.
  lblHeader->SetLeft(imgHeader->Width() + 4);
  pnlControl->SetHeight(scale(pnlControl->Height()));
  lblHeader->Font.Size = scale(lblHeader->Font.Size);
  lblHeader->FontChanged();
  for (TButton* b : {btnContinueCreation, btnCancel}) {
    b->SetBounds(scale(b->Left()), scale(b->Top()), scale(b->Width()), scale(b->Height()));
    b->Font.Size = scale(b->Font.Size);
    b->FontChanged();
  }
  Settings->ScaleDialog(f);
  Progress->Font.Size = scale(Progress->Font.Size);
  Progress->FontChanged();
  TLabel* line = Progress->lblProgressHeader;
  line->SetBounds(scale(line->Left()), scale(line->Top()), line->Width(), line->Height());
  TGauge* gauge = Progress->cgCreationProgress;
  // Only the vertical values are scaled here; CentreButton sets the gauge's width from the frame.
  gauge->SetBounds(gauge->Left(), scale(gauge->Top()), gauge->Width(), scale(gauge->Height()));
  TButton* cancel = Progress->btnCancelCreation;
  // The left is kept for now, because CentreButton works it out from the new button width.
  cancel->SetBounds(cancel->Left(), scale(cancel->Top()), scale(cancel->Width()), scale(cancel->Height()));
  Progress->CentreButton();
  Application->ProcessMessages();
  // Comes after all the size changes above, so that the aligned controls are placed once with
  // their final heights and widths. Settings->Layout follows because the settings frame has its
  // new size only then.
  Realign(this);
  Settings->Layout();
}

}  // namespace vistrel
