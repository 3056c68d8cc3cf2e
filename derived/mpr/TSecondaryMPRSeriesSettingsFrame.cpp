/*
 * Builds the settings page and keeps its fields, the preview boundaries and the slice numbers in
 * step. FillSettings loads the three projections and hooks the previews' OnRange; until it has run
 * the previews are null and the boundary distances read 0. A drag goes through UpdateRange into
 * FSlices and out to the fields, with a drag on projection 3 passing MirrorFromProjection3 first,
 * while typing reaches the same FSlices through SpacingTyped or CountChanged. FQuiet is raised
 * round texts that code writes, which keeps their change events from being taken as user entries.
 * ApplyResources has to run before FillSettings, because FillSettings copies KindTitles into the
 * captions.
 */
#include "derived/mpr/TSecondaryMPRSeriesSettingsFrame.h"

#include <cmath>
#include <initializer_list>

#include "gui/startup/ColorsAndFonts.h"
#include "gui/startup/TResourceInitialization.h"
#include "gui/support/PropertiesPage.h"
#include "platform/vcl/SysUtils.h"

namespace vistrel {

namespace {
constexpr double kStartBoundary = 45.0;  // mm on each side when the page is filled
constexpr double kStartSpacing = 3.0;    // mm

// The signs forced on the extents tell the panel which side each boundary moves to: first
// negative, second positive. A non-empty Picture must hold Width x Height x 3 bytes; its pixels
// are copied during construction, so the descriptor need not outlive the panel. The panel has no
// owner, as the returned unique_ptr holds it.
std::unique_ptr<TanCanvasPanel> MakePreview(const TanProjectionDescriptor& p, bool lines) {
  const uint8_t* picture = p.Picture.empty() ? nullptr : p.Picture.data();
  if (!lines) return std::make_unique<TanCanvasPanel>(nullptr, int32_t(p.Width), int32_t(p.Height), picture);
  return std::make_unique<TanCanvasPanel>(nullptr, p.Line[0], p.Line[1], p.Line[2], p.Line[3], -std::fabs(p.FirstExtent),
                                          std::fabs(p.SecondExtent), int32_t(p.Width), int32_t(p.Height), picture);
}
}  // namespace

// Shared by both number fields, which differ just in Enter. A comma or a minus sign is dropped, so
// decimals are typed with a point. Passing here does not make the text a number: SpacingTyped and
// CountChanged still parse it.
bool MprNumberCharPasses(wchar_t key, bool enterPasses) {
  if (key >= L'0' && key <= L'9') return true;
  switch (key) {
    case L'.': case 0x08: case 0x09: case L'%': case L'\'':  // Backspace, Tab
      return true;
    case 0x0D:  // Enter
      return enterPasses;
    default:
      return false;
  }
}

TSecondaryMPRSeriesSettingsFrame::TSecondaryMPRSeriesSettingsFrame(TComponent* owner) : TFrame(owner) {
  SetBounds(0, 0, 726, 325);
  SetColor(clSilver);
  const auto panel = [this](TWinControl* parent, TColor colour) {
    auto* p = new TPanel(this);
    p->SetParent(parent);
    p->BevelOuter = bvNone;
    p->SetColor(colour);
    return p;
  };
  pnlMain = panel(this, clSilver);
  pnlMain->SetAlign(alClient);
  pnlMain->BorderStyle = bsSingle;
  pnlOblique = panel(pnlMain, clSilver);
  pnlOblique->SetBounds(0, 0, 241, 325);
  pnlProjections = panel(pnlMain, clSilver);
  pnlProjections->SetBounds(241, 0, 241, 325);
  pnlSettings = panel(pnlMain, clSilver);
  pnlSettings->SetBounds(482, 0, 244, 325);

  lblObliqueTitle = NewLabel(pnlOblique, 16, 20, L"");
  lblObliqueTitle->Font.Style = fsBold | fsUnderline;
  lblObliqueTitle->FontChanged();
  pnlObliqueDesk = panel(pnlOblique, clWhite);
  pnlObliqueDesk->SetBounds(28, 72, 181, 181);
  pnlOblique1Desk = panel(pnlObliqueDesk, clGray);
  pnlOblique1Desk->SetBounds(1, 1, 177, 177);
  // The preview frames: a white desk with a line round it, the grey inner desk likewise.
  for (TPanel* desk : {pnlObliqueDesk, pnlOblique1Desk}) desk->BorderStyle = bsSingle;

  cbProjectionTitle = new TComboBox(this);
  cbProjectionTitle->SetParent(pnlProjections);
  cbProjectionTitle->SetStyle(csDropDownList);
  cbProjectionTitle->SetBounds(16, 16, 209, 21);
  cbProjectionTitle->Font.Style = fsBold | fsUnderline;
  cbProjectionTitle->FontChanged();
  cbProjectionTitle->OnChange = [this](TObject*) { ChooseProjection(cbProjectionTitle->ItemIndex()); };
  pnlProjectionDesk = panel(pnlProjections, clWhite);
  pnlProjectionDesk->SetBounds(28, 72, 181, 181);
  pnlProjection1Desk = panel(pnlProjectionDesk, clGray);
  pnlProjection1Desk->SetBounds(1, 1, 177, 177);
  pnlProjection2Desk = panel(pnlProjectionDesk, clGray);
  pnlProjection2Desk->SetBounds(1, 1, 177, 177);
  pnlProjection2Desk->Hide();
  for (TPanel* desk : {pnlProjectionDesk, pnlProjection1Desk, pnlProjection2Desk}) desk->BorderStyle = bsSingle;

  lblSettingsTitle = NewLabel(pnlSettings, 16, 20, L"Settings");
  lblSettingsTitle->Font.Style = fsBold | fsUnderline;
  lblSettingsTitle->FontChanged();
  lblSliceThickness = NewLabel(pnlSettings, 16, 47, L"Slice Thickness");
  edSliceThickness = NewEdit(pnlSettings, 16, 61, 212);
  edSliceThickness->SetEnabled(false);
  lblSliceSpacing = NewLabel(pnlSettings, 16, 88, L"Slice Spacing");
  edSliceSpacing = NewEdit(pnlSettings, 16, 102, 212);
  edSliceSpacing->OnChange = [this](TObject*) { SpacingTyped(); };
  // Setting the key to 0 is how a VCL key handler swallows a character before the edit sees it.
  edSliceSpacing->OnKeyPress = [this](TObject*, wchar_t& key) {
    if (!SpacingKeyPress(key)) key = 0;
  };
  lblRange = NewLabel(pnlSettings, 16, 129, L"Range");
  edRange = NewEdit(pnlSettings, 16, 143, 212);
  edRange->SetEnabled(false);
  lblNumberOfSlices = NewLabel(pnlSettings, 16, 170, L"Number Of Slices");
  edNumberOfSlices = NewEdit(pnlSettings, 16, 184, 195);
  // The text goes in before OnChange is attached, because CountChanged uses UpDownNumberOfSlices,
  // which is created further down.
  edNumberOfSlices->SetText(L"3");
  edNumberOfSlices->OnChange = [this](TObject*) { CountChanged(); };
  edNumberOfSlices->OnKeyPress = [this](TObject*, wchar_t& key) {
    if (!CountKeyPress(key)) key = 0;
  };
  UpDownNumberOfSlices = new TUpDown(this);
  UpDownNumberOfSlices->SetParent(pnlSettings);
  UpDownNumberOfSlices->SetBounds(213, 184, 15, 21);
  // Both limits stay at 1 until FillSettings takes the real ones from FSlices.
  UpDownNumberOfSlices->Min = 1;
  UpDownNumberOfSlices->Max = 1;
  UpDownNumberOfSlices->Wrap = false;
  // A click just writes the new position into the count field; that field's change event then runs
  // CountChanged, so clicks and typing share one path.
  UpDownNumberOfSlices->OnClick = [this](TObject*, TUDBtnType) {
    edNumberOfSlices->SetText(std::to_wstring(UpDownNumberOfSlices->Position()));
  };
  lblName = NewLabel(pnlSettings, 16, 211, L"Name");
  edName = NewEdit(pnlSettings, 16, 225, 212);
  lblDescription = NewLabel(pnlSettings, 16, 252, L"Description");
  edDescription = NewEdit(pnlSettings, 16, 266, 212);
  // Attached after the panels exist, since Layout places them all. Before FillSettings it takes
  // the branch without previews.
  pnlMain->OnResize = [this](TObject*) { Layout(); };
  // Each control that can take the focus from the spacing or count field reports it here. A new
  // focusable control left out of this list would not complete a pending entry. The lambda takes c
  // by value because c changes on each pass.
  for (TWinControl* c : std::initializer_list<TWinControl*>{cbProjectionTitle, edSliceSpacing, edNumberOfSlices,
                                                            UpDownNumberOfSlices, edName, edDescription})
    c->OnEnter = [this, c](TObject*) { FocusMovedTo(c); };
}

// FFocused holds the control entered last and is null at first, which matches neither field.
// Entering the same control again, for example when the window is reactivated, completes nothing.
void TSecondaryMPRSeriesSettingsFrame::FocusMovedTo(TWinControl* control) {
  TWinControl* left = FFocused;
  FFocused = control;
  if (left == control) return;
  if (left == edSliceSpacing) SpacingLeft();
  if (left == edNumberOfSlices) CountChanged();
}

TLabel* TSecondaryMPRSeriesSettingsFrame::NewLabel(TWinControl* parent, int left, int top, const wchar_t* caption) {
  auto* l = new TLabel(this);
  l->SetParent(parent);
  l->SetCaption(caption);
  l->SetLeft(left);
  l->SetTop(top);
  return l;
}

TEdit* TSecondaryMPRSeriesSettingsFrame::NewEdit(TWinControl* parent, int left, int top, int width) {
  auto* e = new TEdit(this);
  e->SetParent(parent);
  e->SetBounds(left, top, width, 21);
  e->SetColor(clWhite);
  return e;
}

// Titles come from KindTitles, which ApplyResources can replace; the names in
// FormatKindDescription are fixed. The two also differ for kind 1 by default: AXIAL here,
// TRANSVERSE there.
std::wstring TSecondaryMPRSeriesSettingsFrame::FormatKindTitle(int kind) const {
  return kind >= 0 && kind <= 3 ? KindTitles[kind] : L"UNKNOWN";
}

std::wstring TSecondaryMPRSeriesSettingsFrame::FormatKindDescription(int kind) {
  static const wchar_t* const kNames[] = {L"OBLIQUE", L"TRANSVERSE", L"CORONAL", L"SAGITTAL"};
  return kind >= 0 && kind <= 3 ? kNames[kind] : L"UNKNOWN";
}

void TSecondaryMPRSeriesSettingsFrame::FillSettings(double thickness, double pixelSize2, double pixelSize3,
                                                    const TanProjectionDescriptor& p1,
                                                    const TanProjectionDescriptor& p2,
                                                    const TanProjectionDescriptor& p3) {
  FThickness = thickness;
  FPixelSize2 = pixelSize2;
  FPixelSize3 = pixelSize3;
  // A negative second extent in projection 3 pairs that extent with the first one of projection 2,
  // and its first with the second. The ratios are pixels of projection 2 per pixel of projection
  // 3: unswapped first extents of 120 and 60 give FFirstRatio 2.
  FSwapped = p3.SecondExtent < 0;
  const double third1 = std::fabs(FSwapped ? p3.SecondExtent : p3.FirstExtent);
  const double third2 = std::fabs(FSwapped ? p3.FirstExtent : p3.SecondExtent);
  // An extent of 0 in projection 3 gives no ratio: its boundaries then stay at their limits.
  FFirstRatio = third1 > 0 ? std::fabs(p2.FirstExtent) / third1 : 0;
  FSecondRatio = third2 > 0 ? std::fabs(p2.SecondExtent) / third2 : 0;

  FPreviews[0] = MakePreview(p1, false);
  FPreviews[1] = MakePreview(p2, true);
  FPreviews[2] = MakePreview(p3, true);
  lblObliqueTitle->SetCaption(FormatKindTitle(p1.Kind));
  edDescription->SetText(FormatKindDescription(p1.Kind));
  cbProjectionTitle->ClearItems();
  cbProjectionTitle->AddItem(FormatKindTitle(p2.Kind));
  cbProjectionTitle->AddItem(FormatKindTitle(p3.Kind));
  cbProjectionTitle->SetItemIndex(0);

  FQuiet = true;
  edSliceThickness->SetText(L" " + FormatMprFixed(thickness));
  edSliceSpacing->SetText(FormatMprFixed(thickness));
  FQuiet = false;
  // The start boundary is turned from millimetres into pixels and then held at the far limit. At
  // 0.5 mm per pixel 45 mm is 90 pixels, but an extent of 80 stops it at 80. Without a positive
  // pixel size the boundaries stay at the far limits the panel's constructor gave them.
  if (pixelSize2 > 0) {
    FPreviews[1]->SetFirstOffset(kStartBoundary / pixelSize2);
    FPreviews[1]->SetSecondOffset(kStartBoundary / pixelSize2);
  }
  // Needs the offsets set above: two boundaries at 90 pixels and 0.5 mm per pixel give a range of
  // 90 mm. The up-down's limits are read from FSlices after this call, and must be in place before
  // CountChanged below runs the count through the control.
  FSlices.Fill(FPreviews[1]->GetRange() * FPixelSize2, kStartSpacing);
  UpDownNumberOfSlices->Min = FSlices.Minimum();
  UpDownNumberOfSlices->Max = FSlices.Maximum();

  FPreviews[0]->SetParent(pnlOblique1Desk);
  FPreviews[1]->SetParent(pnlProjection1Desk);
  FPreviews[2]->SetParent(pnlProjection2Desk);
  // OnRange fires from a mouse drag and not from SetFirstOffset or SetSecondOffset, so copying
  // offsets between the two previews cannot set off a loop.
  FPreviews[1]->OnRange = [this](double range) { UpdateRange(range); };
  FPreviews[2]->OnRange = [this](double) { MirrorFromProjection3(); };
  ChooseProjection(0);
  Layout();
  UpdateRange(FPreviews[1]->GetRange());
  // The count shown decides the stored spacing, as if it had been entered.
  CountChanged();
}

// Offsets are kept in preview pixels and the callers get millimetres: 90 pixels at 0.5 mm per
// pixel read as 45.
double TSecondaryMPRSeriesSettingsFrame::GetFirstBoundaryDistance() const {
  return FPreviews[1] ? FPreviews[1]->GetFirstOffset() * FPixelSize2 : 0;
}

double TSecondaryMPRSeriesSettingsFrame::GetSecondBoundaryDistance() const {
  return FPreviews[1] ? FPreviews[1]->GetSecondOffset() * FPixelSize2 : 0;
}

// Index 0 shows projection 2, any other projection 3. The hidden preview is not kept up to date
// during a drag on projection 2, so its boundaries are brought over here when it is shown: with a
// ratio of 2 and no swap, 90 pixels become 45. A missing ratio skips the copy, which would
// otherwise divide by 0.
void TSecondaryMPRSeriesSettingsFrame::ChooseProjection(int index) {
  pnlProjection1Desk->SetVisible(index == 0);
  pnlProjection2Desk->SetVisible(index != 0);
  if (!FPreviews[1] || !FPreviews[2]) return;
  if (index != 0 && FFirstRatio > 0 && FSecondRatio > 0) {
    const double first = FPreviews[1]->GetFirstOffset(), second = FPreviews[1]->GetSecondOffset();
    FPreviews[2]->SetFirstOffset((FSwapped ? second : first) / FFirstRatio);
    FPreviews[2]->SetSecondOffset((FSwapped ? first : second) / FSecondRatio);
    FPreviews[2]->Repaint();
  }
  UpdateRange(FPreviews[1]->GetRange());
}

// The reverse of the copy in ChooseProjection: with a ratio of 2 and no swap, a drag to 50 pixels
// in projection 3 puts the boundary of projection 2 at 100. SetFirstOffset and SetSecondOffset
// apply the limits of projection 2, so the range is read back from that preview and not from the
// dragged one.
void TSecondaryMPRSeriesSettingsFrame::MirrorFromProjection3() {
  const double first = FPreviews[2]->GetFirstOffset(), second = FPreviews[2]->GetSecondOffset();
  FPreviews[1]->SetFirstOffset((FSwapped ? second : first) * FFirstRatio);
  FPreviews[1]->SetSecondOffset((FSwapped ? first : second) * FSecondRatio);
  UpdateRange(FPreviews[1]->GetRange());
}

// Takes the range in pixels of projection 2, so 180 at 0.5 mm per pixel is stored as 90 mm. The
// fields are filled from what FSlices then holds, not from the argument. Without FQuiet the count
// and spacing texts written here would come back through CountChanged and SpacingTyped as new
// entries.
void TSecondaryMPRSeriesSettingsFrame::UpdateRange(double range) {
  FSlices.SetRange(range * FPixelSize2);
  FQuiet = true;
  edRange->SetText(L" " + FormatMprGeneral(FSlices.Range()));
  UpDownNumberOfSlices->SetPosition(FSlices.NumberOfSlices());
  edNumberOfSlices->SetText(std::to_wstring(FSlices.NumberOfSlices()));
  edSliceSpacing->SetText(FormatMprGeneral(FSlices.SliceSpacing()));
  FQuiet = false;
}

void TSecondaryMPRSeriesSettingsFrame::ShowSpacing() {
  FQuiet = true;
  edSliceSpacing->SetText(FormatMprGeneral(FSlices.SliceSpacing()));
  FQuiet = false;
}

void TSecondaryMPRSeriesSettingsFrame::SpacingTyped() {
  if (FQuiet) return;
  double spacing = 0;
  if (!ParseMprDecimal(edSliceSpacing->Text(), spacing)) {
    ShowSpacing();  // no number: the spacing in use comes back at once
    return;
  }
  // Zero or less changes nothing and leaves the text alone, which lets the user type the 0 of 0.5
  // and go on.
  if (!(spacing > 0)) return;
  // The count follows the typed spacing at once, but the spacing field is not rewritten under the
  // user's caret. ShowSpacing puts the stored value there on Enter or when the field is left.
  const int32_t count = FSlices.TypeSpacing(spacing);
  FQuiet = true;
  UpDownNumberOfSlices->SetPosition(count);
  edNumberOfSlices->SetText(std::to_wstring(count));
  FQuiet = false;
}

void TSecondaryMPRSeriesSettingsFrame::SpacingLeft() { ShowSpacing(); }

// Enter completes the entry as leaving the field does, and is then dropped, as the filter is
// called with enterPasses false.
bool TSecondaryMPRSeriesSettingsFrame::SpacingKeyPress(wchar_t key) {
  if (key == 0x0D) SpacingLeft();
  return MprNumberCharPasses(key, false);
}

bool TSecondaryMPRSeriesSettingsFrame::CountKeyPress(wchar_t key) { return MprNumberCharPasses(key, true); }

void TSecondaryMPRSeriesSettingsFrame::ApplyResources(app::TResourceInitialization* resources) {
  if (resources == nullptr) return;
  if (app::TsgColors* colors = resources->GetColors()) {
    const TColor text = colors->GetColor(L"cInfoText", lblObliqueTitle->Font.Color);
    for (TControl* c : std::initializer_list<TControl*>{
             lblObliqueTitle, cbProjectionTitle, lblSettingsTitle, lblSliceThickness, edSliceThickness, lblSliceSpacing,
             edSliceSpacing, lblRange, edRange, lblNumberOfSlices, edNumberOfSlices, lblName, edName, lblDescription,
             edDescription}) {
      c->Font.Color = text;
      c->FontChanged();
    }
  }
  // The colours are already applied by now. An empty text, a failed Init or a raised error flag
  // ends the method here with the built-in titles and captions kept.
  app::TsgPropertiesPage page;
  const std::wstring text = resources->GetText(L"GUI_STRINGS");
  if (text.empty() || !page.Init(text, -1) || page.PopErrorFlag()) return;
  // Falls back to the value passed in, so a section absent from the page leaves its title or
  // caption as it was.
  const auto read = [&page](const wchar_t* section, const std::wstring& current) {
    if (!page.SeekChild(section)) return current;
    return page.GetChildAttribute<std::wstring>(L"value", current, -1);
  };
  // The order must match the kinds 0 to 3, as the index is also the one into KindTitles.
  static const wchar_t* const kKindSections[4] = {
      L"secondary_mpr_series_oblique_title", L"secondary_mpr_series_projection_title_axial",
      L"secondary_mpr_series_projection_title_coronal", L"secondary_mpr_series_projection_title_sagittal"};
  for (int kind = 0; kind < 4; ++kind) KindTitles[kind] = read(kKindSections[kind], KindTitles[kind]);
  const struct {
    const wchar_t* section;
    TLabel* label;
    bool millimetres;
  } kLabels[] = {
      {L"secondary_mpr_series_settings_title", lblSettingsTitle, false},
      {L"secondary_mpr_series_settings_slice_thickness", lblSliceThickness, true},
      {L"secondary_mpr_series_settings_slice_spacing", lblSliceSpacing, true},
      {L"secondary_mpr_series_settings_range", lblRange, true},
      {L"secondary_mpr_series_settings_slice_count", lblNumberOfSlices, false},
      {L"secondary_mpr_series_settings_name", lblName, false},
      {L"secondary_mpr_series_settings_description", lblDescription, false},
  };
  // The unit is added after the lookup, so the resource texts have to come without it: "Range" is
  // shown as "Range, (mm)".
  for (const auto& l : kLabels)
    l.label->SetCaption(read(l.section, l.label->Caption()) + (l.millimetres ? L", (mm)" : L""));
}

void TSecondaryMPRSeriesSettingsFrame::CountChanged() {
  if (FQuiet) return;
  int32_t count = 0;
  const std::wstring text = edNumberOfSlices->Text();
  // A text that is no integer, such as the empty field while the user retypes the count, leaves
  // the slices as they are.
  if (!TryStrToInt(System::AnsiString(text.begin(), text.end()), count)) return;
  // The count handed to FSlices is read back from the up-down, which puts the control's Min and
  // Max between the typed number and the slices.
  UpDownNumberOfSlices->SetPosition(count);
  FSlices.ChooseCount(UpDownNumberOfSlices->Position());
  ShowSpacing();
}

void TSecondaryMPRSeriesSettingsFrame::Layout() {
  // The last column takes what the division leaves over: a width of 725 gives 241, 241 and 243.
  const int third = pnlMain->Width() / 3;
  pnlOblique->SetBounds(0, 0, third, pnlMain->Height());
  pnlProjections->SetBounds(third, 0, third, pnlMain->Height());
  pnlSettings->SetBounds(2 * third, 0, pnlMain->Width() - 2 * third, pnlMain->Height());
  if (FPreviews[0] && FPreviews[1] && FPreviews[2]) {
    // The extra 2 pixels are the desk's single border, one on each side. The outer desks add 4 for
    // their own border and a one-pixel gap, so a preview 200 wide gets an inner desk of 202 and an
    // outer one of 206.
    const auto fit = [](TPanel* desk, TanCanvasPanel* preview) {
      desk->SetBounds(1, 1, preview->Width() + 2, preview->Height() + 2);
      preview->SetBounds(0, 0, preview->Width(), preview->Height());
    };
    fit(pnlOblique1Desk, FPreviews[0].get());
    fit(pnlProjection1Desk, FPreviews[1].get());
    fit(pnlProjection2Desk, FPreviews[2].get());
    pnlObliqueDesk->SetBounds(0, 0, pnlOblique1Desk->Width() + 4, pnlOblique1Desk->Height() + 4);
    pnlProjectionDesk->SetBounds(0, 0, pnlProjection1Desk->Width() + 4, pnlProjection1Desk->Height() + 4);
  } else {
    // Before the previews exist the desks are squares of 10/13 of the column: 242 wide gives 186,
    // with inner desks of 182.
    const int side = pnlProjections->Width() * 10 / 13;
    pnlObliqueDesk->SetBounds(0, 0, side, side);
    pnlProjectionDesk->SetBounds(0, 0, side, side);
    for (TPanel* inner : {pnlOblique1Desk, pnlProjection1Desk, pnlProjection2Desk})
      inner->SetBounds(1, 1, side - 4, side - 4);
  }
  // Both outer desks get the position computed from the projection desk, which keeps their top
  // left corners level across the two columns even where their sizes differ.
  const int left = (pnlProjections->Width() - pnlProjectionDesk->Width()) / 2;
  const int top = (pnlProjections->Height() - pnlProjectionDesk->Height()) / 2;
  pnlObliqueDesk->SetBounds(left, top, pnlObliqueDesk->Width(), pnlObliqueDesk->Height());
  pnlProjectionDesk->SetBounds(left, top, pnlProjectionDesk->Width(), pnlProjectionDesk->Height());
}

// Scales from the present sizes, so calls multiply: 1.25 twice gives about 1.56. Results are cut
// to whole pixels, 21 becoming 26 at 1.25. The test is written so that a NaN factor is refused
// along with zero and negatives.
void TSecondaryMPRSeriesSettingsFrame::ScaleDialog(double f) {
  if (!(f > 0)) return;
  const auto scale = [f](int v) { return int(std::trunc(v * f)); };
  pnlMain->Font.Size = scale(pnlMain->Font.Size);
  pnlMain->FontChanged();
  pnlOblique->SetWidth(scale(pnlOblique->Width()));
  pnlProjections->SetWidth(scale(pnlProjections->Width()));
  for (TLabel* l : {lblObliqueTitle, lblSettingsTitle, lblSliceThickness, lblSliceSpacing, lblRange,
                    lblNumberOfSlices, lblName, lblDescription}) {
    l->SetLeft(scale(l->Left()));
    l->SetTop(scale(l->Top()));
  }
  for (TEdit* e : {edSliceThickness, edSliceSpacing, edRange, edNumberOfSlices, edName, edDescription})
    e->SetBounds(scale(e->Left()), scale(e->Top()), e == edNumberOfSlices ? scale(e->Width()) : e->Width(),
                 scale(e->Height()));
  cbProjectionTitle->SetBounds(cbProjectionTitle->Left(), cbProjectionTitle->Top(),
                               scale(cbProjectionTitle->Width()), scale(cbProjectionTitle->Height()));
  // Must follow the loop over the edits, since the left edge comes from the already scaled count
  // field: at 1.25 that is 20 + 243 + 2 = 265.
  UpDownNumberOfSlices->SetBounds(edNumberOfSlices->Left() + edNumberOfSlices->Width() + 2,
                                  scale(UpDownNumberOfSlices->Top()), scale(UpDownNumberOfSlices->Width()),
                                  scale(UpDownNumberOfSlices->Height()));
  // These three take their size from the frame's own font, not from their present one.
  for (TControl* c : std::initializer_list<TControl*>{lblObliqueTitle, cbProjectionTitle, lblSettingsTitle}) {
    c->Font.Size = scale(Font.Size);
    c->FontChanged();
  }
}

}  // namespace vistrel
