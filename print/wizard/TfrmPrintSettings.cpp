/*
 * Lets the user choose what to print and, for the active stack, which numbers. Typed text arrives
 * through the edits' change handlers, which pass an accepted number on to FRange or put the last
 * accepted text back; up-downs, wheel and arrow keys step FRange first and then write the edits.
 * WriteEdit writes without a reaction by detaching the handler, and records the text for a later
 * undo. ValidateRange colours the edits and reports to FOnValidityChange, while FRange keeps its
 * last ordered pair.
 */
#include "print/wizard/TfrmPrintSettings.h"

#include <cstdlib>
#include <cwchar>

#include "gui/startup/ColorsAndFonts.h"
#include "gui/startup/TResourceInitialization.h"
#include "gui/support/PropertiesPage.h"

namespace vistrel {

using app::TsgColors;
using app::TsgPropertiesPage;

namespace {

constexpr uint16_t kVkUp = 0x26, kVkDown = 0x28;
constexpr uint32_t kWmMouseWheel = 0x020A;

// Takes an optional sign and decimal digits only, and writes the output only on success. The limit
// is tested after each digit, so v cannot overflow however long the text is. The sign comes
// afterwards, so -2147483648 is refused.
bool ParseInteger(const System::WideString& text, int& value) {
  if (text.empty()) return false;
  size_t i = 0;
  if (text[0] == L'-' || text[0] == L'+') i = 1;
  if (i == text.size()) return false;
  long long v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < L'0' || text[i] > L'9') return false;
    v = v * 10 + (text[i] - L'0');
    if (v > 2147483647LL) return false;
  }
  value = static_cast<int>(text[0] == L'-' ? -v : v);
  return true;
}

template <class T>
T* Place(T* control, TWinControl* parent, int left, int top, int width, int height) {
  control->SetParent(parent);
  control->SetBounds(left, top, width, height);
  return control;
}

bool OpenPage(TsgPropertiesPage& page, const std::wstring& text) {
  return !text.empty() && page.Init(text, -1) && !page.PopErrorFlag() && !page.IsEmpty();
}

}  // namespace

TfrmPrintSettings::TfrmPrintSettings(TComponent* owner) : TFrame(owner) {
  SetBounds(0, 0, 400, 258);
  SetColor(clBtnFace);
  const struct {
    TAlign align;
    int size;
  } spacers[] = {{alTop, 5}, {alBottom, 7}, {alLeft, 7}, {alRight, 7}};
  // Each bevel's size becomes the margin on its side. The group box fills the rest: 386 by 246 of
  // the 400 by 258 frame.
  for (const auto& s : spacers) {
    auto* bevel = new TBevel(this);
    bevel->SetParent(this);
    bevel->SetBounds(0, 0, s.size, s.size);
    bevel->SetAlign(s.align);
    FSpacers.push_back(bevel);
  }
  gbPrintSettings = new TTntGroupBox(this);
  gbPrintSettings->SetParent(this);
  gbPrintSettings->SetAlign(alClient);
  gbPrintSettings->SetCaption(L"  Print settings  ");

  auto radio = [this](int top, const wchar_t* caption, const wchar_t* hint) {
    auto* button = Place(new TTntRadioButton(this), gbPrintSettings, 20, top, 360, 17);
    button->SetCaption(caption);
    button->SetHint(hint);
    button->OnClick = [this](TObject* sender) { rbModeClick(sender); };
    return button;
  };
  auto label = [this](int top, const wchar_t* caption) {
    auto* l = Place(new TTntLabel(this), gbPrintSettings, 43, top, 55, 13);
    l->SetCaption(caption);
    return l;
  };
  auto edit = [this](int top, const wchar_t* text, const wchar_t* hint) {
    auto* e = Place(new TTntEdit(this), gbPrintSettings, 100, top, 50, 19);
    e->SetText(text);
    e->SetHint(hint);
    e->SetEnabled(false);
    // Seeds the undo, so that a rejected first entry has a text to return to.
    FAccepted[e] = text;
    return e;
  };
  auto updown = [this](int top, const wchar_t* hint) {
    auto* u = Place(new TUpDown(this), gbPrintSettings, 150, top, 14, 19);
    u->SetHint(hint);
    u->SetEnabled(false);
    u->Min = 1;
    u->SetPosition(1);
    u->Wrap = true;
    return u;
  };

  rbCurrentView = radio(20, L"Current view", L"print current view");
  rbActiveStack = radio(50, L"Active stack", L"print active stack");
  lblBegin = label(74, L"Begin from:");
  edBegin = edit(70, L"1", L"set starting image to print");
  udBegin = updown(70, L"set starting image to print");
  btnSetAll = Place(new TTntButton(this), gbPrintSettings, 170, 70, 61, 25);
  btnSetAll->SetCaption(L"Select all");
  btnSetAll->SetHint(L"print all images in active stack");
  btnSetAll->SetEnabled(false);
  btnSetAll->OnClick = [this](TObject* sender) { btnSetAllClick(sender); };
  lblEnd = label(104, L"End on:");
  edEnd = edit(100, L"1", L"set finishing image to print");
  udEnd = updown(100, L"finishing image to print");
  lblSkip = label(134, L"Skip:");
  edSkip = edit(130, L"0", L"set skipped images number");
  udSkip = updown(130, L"set skipped images number");
  lblRange = Place(new TTntLabel(this), gbPrintSettings, 170, 134, 200, 13);
  lblRange->SetCaption(L"0");
  rbSelectedImages = radio(160, L"Marked images", L"print marked images");
  rbCurrentStudy = radio(190, L"Current study", L"print current study");
  rbCurrentStudy->SetEnabled(false);  // nothing enables it: the study mode is never chosen
  // Checked only after the controls exist, because the click handler this runs enables the range
  // controls and reads the edits.
  rbActiveStack->SetChecked(true);

  // Up-downs are not attached to the edits: only the direction of a press counts.
  auto step = [this](TEdit* e) {
    return [this, e](TObject*, bool& allow, int, TUpDownDirection direction) {
      allow = true;
      UpDownStep(e, direction == updUp ? 1 : direction == updDown ? -1 : 0);
    };
  };
  udBegin->OnChangingEx = step(edBegin);
  udEnd->OnChangingEx = step(edEnd);
  udSkip->OnChangingEx = step(edSkip);

  ApplicationEvents1 = new TApplicationEvents(this);
  ApplicationEvents1->OnShortCut = [this](uint16_t key, TShiftState, bool& handled) {
    ApplicationEvents1ShortCut(key, handled);
  };
  ApplicationEvents1->OnMessage = [this](uint32_t message, platform::WParam wParam, platform::LParam lParam,
                                         bool& handled) {
    if (message != kWmMouseWheel || !Visible()) return;
    // Both halves of lParam are signed 16-bit screen coordinates. The casts keep the sign, which
    // monitors left of or above the primary one need: 0xFFF6 becomes -10, not 65526.
    const TPoint point{static_cast<int16_t>(lParam & 0xFFFF), static_cast<int16_t>((lParam >> 16) & 0xFFFF)};
    if (!PtInRect(ClientRect(), ScreenToClient(point))) return;
    FrameMouseWheel(static_cast<int16_t>((wParam >> 16) & 0xFFFF), handled);
  };

  FMarkedCaption = rbSelectedImages->Caption();
  FTextColor = gbPrintSettings->Font.Color;
  FErrorColor = clRed;
  for (TEdit* e : {edBegin, edEnd, edSkip}) AttachHandlers(e, true);
  UpdateRangeControls();
}

TfrmPrintSettings::~TfrmPrintSettings() {
  // No handler may run into a half-destroyed page.
  ApplicationEvents1->OnShortCut = nullptr;
  ApplicationEvents1->OnMessage = nullptr;
  for (TEdit* e : {edBegin, edEnd, edSkip}) AttachHandlers(e, false);
}

void TfrmPrintSettings::AttachHandlers(TEdit* edit, bool attach) {
  if (!attach) {
    edit->OnChange = nullptr;
  } else if (edit == edSkip) {
    edit->OnChange = [this](TObject* sender) { edSkipChange(sender); };
  } else if (edit == edBegin) {
    edit->OnChange = [this](TObject* sender) { edBeginChange(sender); };
  } else {
    edit->OnChange = [this](TObject* sender) { edEndChange(sender); };
  }
}

int TfrmPrintSettings::ReadNumber(const TEdit* edit, int fallback) {
  int value = 0;
  return ParseInteger(edit->Text(), value) ? value : fallback;
}

void TfrmPrintSettings::WriteEdit(TEdit* edit, int value) { WriteEdit(edit, std::to_wstring(value)); }

// The text is recorded as accepted without a test, so the caller answers for it. The handler is
// attached at the end whatever its state was before.
void TfrmPrintSettings::WriteEdit(TEdit* edit, const System::WideString& text) {
  AttachHandlers(edit, false);
  edit->SetText(text);
  FAccepted[edit] = text;
  AttachHandlers(edit, true);
}

// Restoring the text runs the change handler again, and that run finishes the update. With 12
// images and an accepted "3", a typed "13" becomes "3" and the range is checked with 3.
void TfrmPrintSettings::UndoEdit(TEdit* edit) {
  // An undo that would itself be undone stops here instead of going round for ever.
  if (FUndoing == edit) return;
  FUndoing = edit;
  edit->SetText(FAccepted[edit]);  // the handler runs again on the restored text
  FUndoing = nullptr;
}

void TfrmPrintSettings::Select(TRadioButton* button) {
  if (!button->Checked()) {
    button->SetChecked(true);  // runs rbModeClick, as a click would
  } else {
    UpdateRangeControls();
  }
}

// The radio buttons share this handler, so it goes by the checked state and not by the sender. A
// disabled or hidden edit cannot take the focus, hence the tests.
void TfrmPrintSettings::rbModeClick(TObject*) {
  UpdateRangeControls();
  if (rbActiveStack->Checked() && edBegin->Enabled() && edBegin->Visible()) {
    edBegin->SetFocus();
    edBegin->SelectAll();
  }
}

void TfrmPrintSettings::UpdateRangeControls() {
  const bool active = rbActiveStack->Checked();
  for (TControl* c : std::initializer_list<TControl*>{edBegin, edEnd, edSkip, udBegin, udEnd, udSkip, btnSetAll,
                                                      lblBegin, lblEnd, lblSkip, lblRange})
    c->SetEnabled(active);
  // Checks the edits' texts and not FRange, because the edits may show an end below the begin that
  // FRange never took.
  if (active) {
    ValidateRange(ReadNumber(edBegin, FRange.GetFirst()), ReadNumber(edEnd, FRange.GetLast()));
  } else if (FOnValidityChange) {
    // The other modes use no range, so a wrong one left in the edits must not hold the wizard
    // back.
    FOnValidityChange(true);
  }
}

void TfrmPrintSettings::SetEditColors(TColor color) {
  for (TEdit* e : {edBegin, edEnd, edSkip}) {
    if (e->Font.Color == color) continue;
    e->Font.Color = color;
    e->FontChanged();
  }
}

// Equal numbers are valid and mean one image. Outside the active stack mode the answer is true and
// the colours stay. The callback runs on each call, even when the answer is unchanged, so a
// listener must bear repeats.
bool TfrmPrintSettings::ValidateRange(int first, int last) {
  bool valid = true;
  if (rbActiveStack->Checked()) {
    valid = last >= first;
    SetEditColors(valid ? FTextColor : FErrorColor);
  }
  if (FOnValidityChange) FOnValidityChange(valid);
  return valid;
}

void TfrmPrintSettings::RangeEditChange(TEdit* edit) {
  const System::WideString text = edit->Text();
  if (text.empty()) {
    // The 1 is selected so that the next key replaces it. The check below still runs: in the end
    // edit of 3 to 8 it finds 1 below 3, and FRange keeps 3 to 8.
    WriteEdit(edit, L"1");
    edit->SelectAll();
  } else {
    int value = 0;
    // Only the upper limit is tested. With 12 images "13" is undone, while "0" passes and stays in
    // the edit, though FRange then stores 1.
    if (ParseInteger(text, value) && value <= FRange.GetCount()) {
      FAccepted[edit] = text;  // a later undo returns here
    } else {
      UndoEdit(edit);
      return;  // the restored text has been handled by the handler's own run
    }
  }
  // Both numbers come from the edits, since the other one may be shown but not stored. With 3 to
  // 8, an end of 2 is held back; a begin of 1 typed next then stores 1 to 2.
  const int first = ReadNumber(edBegin, FRange.GetFirst());
  const int last = ReadNumber(edEnd, FRange.GetLast());
  if (ValidateRange(first, last)) {
    FRange.SetFirst(first);
    FRange.SetLast(last);
    WriteEdit(edSkip, FRange.GetSkip());
    ShowDescription();
  }
}

void TfrmPrintSettings::edSkipChange(TObject*) {
  const System::WideString text = edSkip->Text();
  if (text.empty()) {
    WriteEdit(edSkip, L"0");
    edSkip->SelectAll();
  } else {
    int value = 0;
    // The limit comes from the stored range and not from the edits: for 1 to 10 it is 9, so "10"
    // goes back to the last accepted text.
    if (ParseInteger(text, value) && value <= FRange.GetLast() - FRange.GetFirst()) {
      FAccepted[edSkip] = text;
    } else {
      UndoEdit(edSkip);
      return;
    }
  }
  // The edit keeps what was typed, also where the range stores less.
  FRange.SetSkip(ReadNumber(edSkip, FRange.GetSkip()));
  ShowDescription();
}

void TfrmPrintSettings::UpDownStep(TEdit* edit, int step) {
  if (edit == edSkip) {
    FRange.AddSkip(step);
    WriteEdit(edSkip, FRange.GetSkip());
  } else {
    if (edit == edBegin) {
      FRange.AddFirst(step);
    } else {
      FRange.AddLast(step);
    }
    // All three edits are overwritten from FRange, including a typed number it never took. The
    // single check after them also removes the red of an earlier wrong entry.
    WriteEdit(edBegin, FRange.GetFirst());
    WriteEdit(edEnd, FRange.GetLast());
    WriteEdit(edSkip, FRange.GetSkip());
    ValidateRange(FRange.GetFirst(), FRange.GetLast());
  }
  // The edit takes the focus so that the wheel and the arrow keys go on with the same number.
  if (!edit->Focused()) edit->SetFocus();
  edit->SelectAll();
  ShowDescription();
}

bool TfrmPrintSettings::StepFocusedEdit(int step) {
  TEdit* focused = edBegin->Focused() ? edBegin : edEnd->Focused() ? edEnd : edSkip->Focused() ? edSkip : nullptr;
  if (focused) {
    if (focused == edBegin) FRange.AddFirst(step);
    if (focused == edEnd) FRange.AddLast(step);
    if (focused == edSkip) FRange.AddSkip(step);
    // Copied before any edit is written, because the handlers those writes run set FRange from the
    // edits' texts, some of which may still be old.
    const int first = FRange.GetFirst(), last = FRange.GetLast(), skip = FRange.GetSkip();
    // Written with the handlers attached: each new text is checked as a typed one.
    auto valueOf = [&](TEdit* e) { return e == edBegin ? first : e == edEnd ? last : skip; };
    focused->SetText(std::to_wstring(valueOf(focused)));
    for (TEdit* e : {edBegin, edEnd, edSkip})
      if (e != focused) e->SetText(std::to_wstring(valueOf(e)));
    focused->SelectAll();
  }
  ShowDescription();
  return focused != nullptr;
}

void TfrmPrintSettings::FrameMouseWheel(int wheelDelta, bool& handled) {
  // One wheel notch is 120 units. The division drops the rest, so 240 gives two steps and 60 none,
  // and no remainder is carried over. A focused edit takes the wheel even at zero steps.
  handled = StepFocusedEdit(wheelDelta / 120);
}

void TfrmPrintSettings::ApplicationEvents1ShortCut(uint16_t key, bool& handled) {
  if (key != kVkUp && key != kVkDown) return;
  StepFocusedEdit(key == kVkUp ? 1 : -1);
  // Unlike the wheel, the arrow keys count as handled even when no edit has the focus.
  handled = true;
}

void TfrmPrintSettings::SelectAll() {
  FRange.Reset();
  // Written silently, as a new begin beside an old end must not be checked. The texts are then
  // read back and stored like typed ones. If the count is 0, the end lies below the begin, which
  // the active stack mode reports as invalid and does not store.
  WriteEdit(edSkip, 0);
  WriteEdit(edBegin, 1);
  WriteEdit(edEnd, FRange.GetCount());
  const int first = ReadNumber(edBegin, FRange.GetFirst());
  const int last = ReadNumber(edEnd, FRange.GetLast());
  if (ValidateRange(first, last)) {
    FRange.SetFirst(first);
    FRange.SetLast(last);
    FRange.SetSkip(ReadNumber(edSkip, FRange.GetSkip()));
    ShowDescription();
  }
}

void TfrmPrintSettings::SetRange(int count, int firstIndex, int lastIndex) {
  // The numbers of the range stand right-aligned in their edits.
  for (TEdit* e : {edBegin, edEnd, edSkip}) e->SetAlignment(taRightJustify);
  // Init comes first because it sets the whole stack, which a negative index leaves in place. The
  // indexes are 0-based and the stored numbers 1-based: a count of 12 with 2 and 7 gives 3 to 8.
  FRange.Init(count);
  if (firstIndex >= 0) FRange.SetFirst(firstIndex + 1);
  if (lastIndex >= 0) FRange.SetLast(lastIndex + 1);
  WriteEdit(edSkip, FRange.GetSkip());
  WriteEdit(edBegin, FRange.GetFirst());
  WriteEdit(edEnd, FRange.GetLast());
  ValidateRange(FRange.GetFirst(), FRange.GetLast());
  ShowDescription();
}

void TfrmPrintSettings::SetMarkedCount(int n) {
  FMarkedCount = n;
  UpdateMarkedCaption();
}

// The count is added to the bare caption each time, so repeated calls do not pile up numbers.
// Disabling the button also makes IsChosen false, even if it stays checked.
void TfrmPrintSettings::UpdateMarkedCaption() {
  if (FMarkedCount <= 0) {
    rbSelectedImages->SetEnabled(false);
    rbSelectedImages->SetCaption(FMarkedCaption);
  } else {
    rbSelectedImages->SetEnabled(true);
    rbSelectedImages->SetCaption(FMarkedCaption + L" (" + std::to_wstring(FMarkedCount) + L")");
  }
}

int TfrmPrintSettings::GetImageCount() const {
  if (IsChosen(rbSelectedImages)) return FMarkedCount;
  if (IsChosen(rbActiveStack)) return FRange.GetImageCount();
  if (IsChosen(rbCurrentView)) return FCurrentViewCount;
  return 0;
}

// Colours and texts are independent: without a readable string page the captions stay, though the
// colours are already applied. A null argument changes nothing.
void TfrmPrintSettings::ApplyGuiSettings(TResourceInitialization* resources) {
  if (!resources) return;
  if (TsgColors* colors = resources->GetColors()) {
    FTextColor = colors->GetColor(L"cInfoText", FTextColor);
    FErrorColor = colors->GetColor(L"cErrorText", FErrorColor);
  }
  for (TControl* c : std::initializer_list<TControl*>{gbPrintSettings, rbCurrentView, rbActiveStack, rbSelectedImages,
                                                      rbCurrentStudy, lblBegin, lblEnd, lblSkip, edBegin, edEnd,
                                                      edSkip, btnSetAll}) {
    c->Font.Color = FTextColor;
    c->FontChanged();
  }
  TsgPropertiesPage page;
  if (!OpenPage(page, resources->GetText(L"GUI_STRINGS"))) return;
  // A missing key keeps the caption already shown, so a partial set of texts is enough.
  auto text = [&page](const wchar_t* key, const System::WideString& fallback) {
    return page.SeekChild(key) ? page.GetChildAttribute<std::wstring>(L"value", fallback, -1) : fallback;
  };
  gbPrintSettings->SetCaption(text(L"dicom_print_settings_header", gbPrintSettings->Caption()));
  rbCurrentView->SetCaption(text(L"dicom_print_current_view", rbCurrentView->Caption()));
  rbActiveStack->SetCaption(text(L"dicom_print_acive_stack", rbActiveStack->Caption()));
  lblBegin->SetCaption(text(L"dicom_print_begin_from", lblBegin->Caption()));
  lblEnd->SetCaption(text(L"dicom_print_end_on", lblEnd->Caption()));
  lblSkip->SetCaption(text(L"dicom_print_skip", lblSkip->Caption()));
  // Goes to the bare caption and not to the button; UpdateMarkedCaption at the end adds the count
  // again.
  FMarkedCaption = text(L"dicom_print_marked_images", FMarkedCaption);
  rbCurrentStudy->SetCaption(text(L"dicom_print_current_study", rbCurrentStudy->Caption()));
  btnSetAll->SetCaption(text(L"dicom_print_select_all", btnSetAll->Caption()));
  if (page.SeekChild(L"dicom_print_range_prefix"))
    FRange.SetPrefix(page.GetChildAttribute<std::wstring>(L"value", L"range: ", -1));
  UpdateMarkedCaption();
}

// Multiplies the present sizes, so calls build on each other: 2 and then 1.5 gives three times the
// first layout. Fractions are cut off, as 19 * 1.5 gives 28.
void TfrmPrintSettings::Scale(double factor) {
  if (factor <= 0) return;
  auto s = [factor](int v) { return static_cast<int>(v * factor); };
  gbPrintSettings->Font.Size = s(gbPrintSettings->Font.Size);
  gbPrintSettings->FontChanged();
  for (TRadioButton* r : {rbCurrentView, rbActiveStack, rbSelectedImages, rbCurrentStudy})
    r->SetBounds(s(r->Left()), s(r->Top()), r->Width(), s(r->Height()));
  for (TLabel* l : {lblBegin, lblEnd, lblSkip, lblRange}) l->SetBounds(s(l->Left()), s(l->Top()), l->Width(), l->Height());
  for (TWinControl* c : std::initializer_list<TWinControl*>{edBegin, edEnd, edSkip, btnSetAll})
    c->SetBounds(s(c->Left()), s(c->Top()), s(c->Width()), s(c->Height()));
  const std::pair<TUpDown*, TEdit*> pairs[] = {{udBegin, edBegin}, {udEnd, edEnd}, {udSkip, edSkip}};
  // Placed after the edits, because each up-down stands against the right side of its scaled edit:
  // at 1.5 that is 150 + 75 = 225.
  for (const auto& [u, e] : pairs) u->SetBounds(e->Left() + e->Width(), e->Top(), s(u->Width()), e->Height());
  FMinWidth = s(FMinWidth);
}

}  // namespace vistrel
