/*
 * Shows a patient's ID, name, sex and birth date as pairs of title and value labels, beside a
 * navigation panel with a patient counter. The constructor builds the controls and ArrangeLabels
 * puts them in order. The value and title setters change only captions and visibility;
 * SetPatientPosition, a non-empty SetPatientHeader and Scale also run the arrangement.
 * FPatientCount and FCurrentPatient hold the position, from which both the counter text and the
 * enabled state of the navigation buttons follow.
 */
#include "app/mainwindow/TfrmPatientInfo.h"

#include <vector>

#include "app/mainwindow/Spacer.h"

namespace vistrel_main {

namespace {

// Truncates, so a small factor can have no effect: a font size of 8 at 1.1 is 8.8 and stays 8.
int Times(int value, double factor) { return static_cast<int>(value * factor); }

// Transparent key of the navigation pictures.
constexpr TColor kKeyColor = clFuchsia;

// The four navigation pictures: first, previous, next, last (16 x 16, an arrow and a bar).
void AddNavigationPicture(TImageList* list, int kind) {
  TBitmap picture;
  picture.SetPixelFormat(pf24bit);
  picture.SetSize(16, 16);
  TCanvas* c = picture.Canvas();
  c->Brush.Color = kKeyColor;
  c->FillRect(Rect(0, 0, 16, 16));
  c->Brush.Color = 0x303030;
  c->Pen.Color = 0x303030;
  // Kinds 0 and 1 point left, 2 and 3 right; only the outer two, 0 and 3, also get the bar.
  const bool left = kind < 2;
  if (left)
    c->Polygon({Point(11, 3), Point(11, 12), Point(5, 8)});
  else
    c->Polygon({Point(5, 3), Point(5, 12), Point(11, 8)});
  // FillRect leaves out the right and bottom edges, so this bar covers columns 3 and 4, up to the
  // arrow's tip at 5.
  if (kind == 0) c->FillRect(Rect(3, 3, 5, 13));
  if (kind == 3) c->FillRect(Rect(11, 3, 13, 13));
  picture.Canvas()->Release();
  list->AddMasked(&picture, kKeyColor);
}

TLabel* NewLabel(TfrmPatientInfo* frame, TWinControl* parent, const char* name, const wchar_t* caption) {
  auto* label = new TLabel(frame);
  label->SetName(name);
  label->SetParent(parent);
  label->SetAlign(alLeft);
  label->SetLayout(tlCenter);
  label->Font.Size = 8;
  label->FontChanged();
  label->SetCaption(caption);
  return label;
}

// Reads pnlNavigation from the frame, so that panel must exist before the first call. The bar
// starts hidden, and ArrangeLabels gives a hidden bar no room.
TToolBar* NewToolBar(TfrmPatientInfo* frame, const char* name, TImageList* images) {
  auto* bar = new TToolBar(frame);
  bar->SetName(name);
  bar->SetParent(frame->pnlNavigation);
  bar->SetAlign(alLeft);
  bar->AutoSize = true;
  bar->ButtonWidth = 24;
  bar->ButtonHeight = 24;
  bar->Flat = true;
  bar->TopEdge = false;  // no edge: the buttons fill the strip's height
  bar->Images = images;
  bar->SetVisible(false);
  return bar;
}

TToolButton* NewButton(TfrmPatientInfo* frame, TToolBar* bar, const char* name, int image, const wchar_t* hint) {
  auto* button = new TToolButton(frame);
  button->SetName(name);
  button->SetParent(bar);
  button->SetImageIndex(image);
  button->SetHint(hint);
  button->ShowHint = true;
  return button;
}

// Two buttons side by side, and the bar's room for them.
void FitToolBar(TToolBar* bar) {
  // Counts two buttons whether or not they are visible, 48 at the initial width of 24, and must be
  // set again after ButtonWidth changes, as Scale does.
  bar->SetWidth(2 * bar->ButtonWidth);
  bar->AlignControls();
}

}  // namespace

TfrmPatientInfo::TfrmPatientInfo(TComponent* owner) : TFrame(owner) {
  SetName("frmPatientInfo");
  SetBounds(0, 0, 593, 24);

  ilNavigation = new TImageList(this);
  ilNavigation->SetName("ilNavigation");
  // The pictures are added in order of kind, so the image numbers 0 to 3 passed to NewButton
  // depend on this order.
  for (int kind = 0; kind < 4; ++kind) AddNavigationPicture(ilNavigation, kind);

  pnlNavigation = new TPanel(this);
  pnlNavigation->SetName("pnlNavigation");
  pnlNavigation->SetParent(this);
  pnlNavigation->SetAlign(alLeft);
  pnlNavigation->BevelOuter = bvNone;
  pnlNavigation->SetParentColor(true);
  pnlNavigation->SetCaption(L"");
  tbrPrevTools = NewToolBar(this, "tbrPrevTools", ilNavigation);
  tbFirstPatient = NewButton(this, tbrPrevTools, "tbFirstPatient", 0, L"first patient");
  tbPrevPatient = NewButton(this, tbrPrevTools, "tbPrevPatient", 1, L"previous patient");
  bv8 = NewSpacer(this, pnlNavigation, "bv8", alLeft, 5);
  lblPatient = NewLabel(this, pnlNavigation, "lblPatient", L"patient 1/1:");
  lblPatient->SetAlignment(taCenter);
  bv9 = NewSpacer(this, pnlNavigation, "bv9", alLeft, 5);
  tbrNextTools = NewToolBar(this, "tbrNextTools", ilNavigation);
  tbNextPatient = NewButton(this, tbrNextTools, "tbNextPatient", 2, L"next patient");
  tbLastPatient = NewButton(this, tbrNextTools, "tbLastPatient", 3, L"last patient");
  tbNextPatient->SetVisible(false);
  tbLastPatient->SetVisible(false);
  FitToolBar(tbrPrevTools);
  FitToolBar(tbrNextTools);

  bv0 = NewSpacer(this, this, "bv0", alLeft, 10);
  lblIDTitle = NewLabel(this, this, "lblIDTitle", L"ID:");
  lblID = NewLabel(this, this, "lblID", L"id");
  bv2 = NewSpacer(this, this, "bv2", alLeft, 10);
  lblNameTitle = NewLabel(this, this, "lblNameTitle", L"Name:");
  lblName = NewLabel(this, this, "lblName", L"name");
  bv4 = NewSpacer(this, this, "bv4", alLeft, 10);
  lblSexTitle = NewLabel(this, this, "lblSexTitle", L"Sex:");
  lblSex = NewLabel(this, this, "lblSex", L"sex");
  bv6 = NewSpacer(this, this, "bv6", alLeft, 10);
  lblDOBTitle = NewLabel(this, this, "lblDOBTitle", L"DOB:");
  lblDOB = NewLabel(this, this, "lblDOB", L"dob");
  // Until the first patient is shown the strip holds its design texts ("ID: id", "patient 1/1:");
  // a header word given before any position replaces the counter with the word alone.
  ArrangeLabels();
}

TfrmPatientInfo::~TfrmPatientInfo() = default;

// An empty text hides title and value together. The hidden value label keeps its former caption,
// which is replaced before the pair is shown again.
void TfrmPatientInfo::SetPair(TLabel* title, TLabel* value, const std::wstring& text) {
  if (text.empty()) {
    title->SetVisible(false);
    value->SetVisible(false);
    return;
  }
  value->SetCaption(text);
  title->SetVisible(true);
  value->SetVisible(true);
}

void TfrmPatientInfo::SetPatientID(const std::wstring& text) { SetPair(lblIDTitle, lblID, text); }
void TfrmPatientInfo::SetPatientName(const std::wstring& text) { SetPair(lblNameTitle, lblName, text); }
void TfrmPatientInfo::SetPatientSex(const std::wstring& text) { SetPair(lblSexTitle, lblSex, text); }
void TfrmPatientInfo::SetPatientBirthDate(const std::wstring& text) { SetPair(lblDOBTitle, lblDOB, text); }

// An empty title is ignored and the old one stays, whereas an empty value hides its pair. A new
// title does not make a hidden pair visible.
void TfrmPatientInfo::SetIDTitle(const std::wstring& text) {
  if (!text.empty()) lblIDTitle->SetCaption(text);
}
void TfrmPatientInfo::SetNameTitle(const std::wstring& text) {
  if (!text.empty()) lblNameTitle->SetCaption(text);
}
void TfrmPatientInfo::SetSexTitle(const std::wstring& text) {
  if (!text.empty()) lblSexTitle->SetCaption(text);
}
void TfrmPatientInfo::SetDOBTitle(const std::wstring& text) {
  if (!text.empty()) lblDOBTitle->SetCaption(text);
}

// With the header "patient", a count of 5 and a current position of 2, the label reads "patient
// 2/5:". A new caption can change the label's width, so the strip is arranged again.
void TfrmPatientInfo::ShowCounter(bool headerAlone) {
  if (headerAlone)
    lblPatient->SetCaption(FHeader);
  else
    lblPatient->SetCaption(FHeader + L" " + std::to_wstring(FCurrentPatient) + L"/" + std::to_wstring(FPatientCount) +
                           L":");
  ArrangeLabels();
}

void TfrmPatientInfo::SetPatientHeader(const std::wstring& text) {
  if (text.empty()) return;
  FHeader = text;
  ShowCounter(FPatientCount == -1 || FCurrentPatient == -1);
}

void TfrmPatientInfo::SetPatientPosition(int count, int current) {
  FPatientCount = count;
  FCurrentPatient = current;
  UpdateNavigationButtons();
  // Positions count from 1, so a zero or negative number in either value shows the header word
  // without numbers.
  ShowCounter(count <= 0 || current <= 0);
}

void TfrmPatientInfo::UpdateNavigationButtons() {
  // At 1 of 3 only the forward buttons are enabled, at 3 of 3 only the back ones, and at 1 of 1
  // none.
  const bool back = FCurrentPatient > 1;
  const bool forward = FCurrentPatient < FPatientCount;
  tbFirstPatient->SetEnabled(back);
  tbPrevPatient->SetEnabled(back);
  tbNextPatient->SetEnabled(forward);
  tbLastPatient->SetEnabled(forward);
  for (TToolButton* b : {tbFirstPatient, tbPrevPatient, tbNextPatient, tbLastPatient}) b->UpdateLook();
}

void TfrmPatientInfo::Scale(double factor) {
  for (TBevel* spacer : {bv0, bv2, bv4, bv6}) spacer->SetWidth(Times(spacer->Width(), factor));
  for (TLabel* label :
       {lblIDTitle, lblID, lblNameTitle, lblName, lblSexTitle, lblSex, lblDOBTitle, lblDOB, lblPatient}) {
    label->Font.Size = Times(label->Font.Size, factor);
    label->FontChanged();
  }
  for (TToolBar* bar : {tbrPrevTools, tbrNextTools}) {
    bar->ButtonWidth = Times(bar->ButtonWidth, factor);
    bar->ButtonHeight = Times(bar->ButtonHeight, factor);
    // The bars take their new widths here, before ArrangeLabels adds them up.
    FitToolBar(bar);
  }
  SetWidth(Times(Width(), factor));
  ArrangeLabels();
}

void TfrmPatientInfo::SetTextColor(TColor color) {
  FTextColor = color;
  for (TLabel* label :
       {lblIDTitle, lblID, lblNameTitle, lblName, lblSexTitle, lblSex, lblDOBTitle, lblDOB, lblPatient}) {
    label->Font.Color = color;
    label->FontChanged();
  }
}

void TfrmPatientInfo::ArrangeLabels() {
  // The navigation panel fits what it shows (it is auto-sized).
  int navigation = 0;
  // Hidden parts add nothing: with both toolbars hidden and a counter label 60 wide, the panel
  // gets 5 + 60 + 5 = 70.
  for (TControl* part : std::vector<TControl*>{tbrPrevTools, bv8, lblPatient, bv9, tbrNextTools})
    if (part->Visible()) navigation += part->Width();
  pnlNavigation->SetWidth(navigation);
  pnlNavigation->AlignControls();

  // Each part gets a Left beyond the one before it, so left alignment keeps this order.
  const std::vector<TControl*> parts{bv0,          lblIDTitle, lblID, bv2,  lblNameTitle, lblName,
                                     bv4,          lblSexTitle, lblSex, bv6, lblDOBTitle,  lblDOB};
  int left = pnlNavigation->Width();
  // Index 0 is left to pnlNavigation, the first child the constructor gives the frame.
  int index = 1;
  for (TControl* part : parts) {
    // With a panel 70 wide, bv0 goes to 70 and, being 10 wide, puts lblIDTitle at 80. Hidden parts
    // are counted too, so they keep their place in the order for when they are shown.
    part->SetLeft(left);
    left += part->Width();
    SetChildIndex(part, index++);
  }
  // The alignment then closes the gaps that hidden parts left in these positions.
  AlignControls();
}

}  // namespace vistrel_main
