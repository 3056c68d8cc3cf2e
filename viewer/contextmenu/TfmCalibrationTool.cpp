/*
 * Lets the user type a number and pick a unit, and reports whether the dialog was accepted or
 * cancelled. The frame checks the text at each change, so value_ holds the last number that
 * parsed, and a unit choice passes through OnUnitItemClick. SetValue also records the value and
 * unit that Revert brings back, so the checked unit has to be added before it is called. The form
 * turns its buttons, Enter and Esc into btnOkClick or sbCancelClick, which set the modal result.
 */
#include "viewer/contextmenu/TfmCalibrationTool.h"

#include <algorithm>
#include <cstdio>

#include "platform/com/Library.h"
#include "platform/core/Clock.h"
#include "platform/text/CForm.h"
#include "platform/vcl/SysUtils.h"

namespace {

constexpr uint16_t kVkReturn = 0x0D, kVkEscape = 0x1B, kVkUp = 0x26, kVkDown = 0x28;

// The text equals itself without leading and trailing blanks and control characters.
bool IsTrimmed(const std::string& text) { return Trim(text) == text; }

}  // namespace

// ---- the value frame ----

TfrmCalibrationEditor::TfrmCalibrationEditor(TComponent* owner) : TFrame(owner) {
  SetName("m_CalibrationTool");
  SetBounds(0, 0, 142, 26);
  edCalibrationValue = new TTntEdit(this);
  edCalibrationValue->SetName("edCalibrationValue");
  edCalibrationValue->SetParent(this);
  edCalibrationValue->SetBounds(2, 2, 84, 22);
  edCalibrationValue->Font.SetHeight(16);
  edCalibrationValue->FontChanged();
  sbMeasures = new TTntSpeedButton(this);
  sbMeasures->SetName("sbMeasures");
  sbMeasures->SetParent(this);
  sbMeasures->Flat = true;
  sbMeasures->SetBounds(88, 2, 36, 22);
  sbMeasures->SetCaption(L"inch");
  sbPopup = new TTntSpeedButton(this);
  sbPopup->SetName("sbPopup");
  sbPopup->SetParent(this);
  sbPopup->Flat = true;
  sbPopup->SetBounds(124, 2, 16, 22);
  sbPopup->SetCaption(L"\u25BE");
  sbPopup->OnClick = [this](TObject*) { ShowUnitMenu(); };
  mnuMeasures = new TTntPopupMenu(this);
  mnuMeasures->SetName("mnuMeasures");
  mnuMeasures->OwnerDraw = true;
  // Automatic hotkeys would put an ampersand into the captions, and OnUnitItemClick copies the
  // caption as the unit.
  mnuMeasures->AutoHotkeys = false;
  edCalibrationValue->SetText(L"0.0");
  // The change handler is attached only after this first text, so acceptedText_ has to be set by
  // hand.
  acceptedText_ = L"0.0";
  edCalibrationValue->OnChange = [this](TObject* sender) { edCalibrationValueChange(sender); };
}

// The items have no owner and are deleted here, before the base class destroys the menu that lists
// them.
TfrmCalibrationEditor::~TfrmCalibrationEditor() { ClearUnitItems(); }

System::WideString TfrmCalibrationEditor::FormatValue(double value) {
  // Fifteen digits hide the noise of binary fractions: 0.1 + 0.2 gives 0.3, shown as 0,3 where the
  // separator is a comma.
  std::string out = platform::FormatC("%.15g", value);
  std::replace(out.begin(), out.end(), '.', FormatSettings.DecimalSeparator);
  return platform::Utf8ToWide(out);
}

void TfrmCalibrationEditor::SetValue(double value) {
  savedUnitCaption_ = unitCaption_;
  savedValue_ = value;
  edCalibrationValue->SetText(FormatValue(value));
  // Through the change handler the text becomes the accepted value.
}

void TfrmCalibrationEditor::Revert() {
  edCalibrationValue->SetText(FormatValue(savedValue_));
  unitCaption_ = savedUnitCaption_;
}

void TfrmCalibrationEditor::edCalibrationValueChange(TObject*) {
  if (reverting_) return;
  const std::string text = platform::WideToUtf8(edCalibrationValue->Text());
  // A cleared edit is allowed so that a new number can be typed; value_ keeps the last one until
  // then.
  if (text.empty()) {
    acceptedText_.clear();
    return;  // the accepted value stays
  }
  double number = 0.0;
  // Blanks around the number are refused as well. After 12, typing x gives 12x, which does not
  // parse, so the edit goes back to 12 and value_ stays 12.
  if (TryStrToFloat(text, number) && IsTrimmed(text)) {
    value_ = number;
    acceptedText_ = edCalibrationValue->Text();
    return;
  }
  // Undo: the last accepted text comes back, the caret where it was.
  const int caret = edCalibrationValue->SelStart();
  // SetText fires the change handler again; the flag makes that nested call return at once. The
  // caret is read beforehand because new text moves it.
  reverting_ = true;
  edCalibrationValue->SetText(acceptedText_);
  reverting_ = false;
  edCalibrationValue->SetSelStart(caret);
}

void TfrmCalibrationEditor::ClearUnitItems() {
  for (TTntMenuItem* item : unitItems_) delete item;
  unitItems_.clear();
}

void TfrmCalibrationEditor::AddUnitItem(const System::WideString& caption, bool checked) {
  auto* item = new TTntMenuItem(nullptr);
  item->SetCaption(caption);
  item->GroupIndex = 1;
  item->RadioItem = true;
  item->OnClick = [this](TObject* sender) { OnUnitItemClick(sender); };
  item->OnMeasureItem = [this](TObject* sender, TCanvas* canvas, int& width, int& height) {
    OnUnitItemMeasure(sender, canvas, width, height);
  };
  mnuMeasures->Items()->Add(item);
  item->SetChecked(checked);
  unitItems_.push_back(item);
  // The click also sets the button's caption and unitCaption_, so it has to come after the item's
  // caption and OnClick are in place.
  if (checked) item->Click();
}

void TfrmCalibrationEditor::OnUnitItemClick(TObject* sender) {
  auto* item = static_cast<TTntMenuItem*>(sender);
  item->SetChecked(true);
  sbMeasures->SetCaption(item->Caption());
  unitCaption_ = item->Caption();
}

void TfrmCalibrationEditor::OnUnitItemMeasure(TObject*, TCanvas*, int& width, int& height) {
  width = itemWidth_;
  height = itemHeight_;
}

void TfrmCalibrationEditor::ShowUnitMenu() {
  const TPoint p = sbPopup->ClientToScreen(Point(0, 0));
  const int x = std::max(p.x, 0);
  const int y = std::max(p.y + sbPopup->Height(), 0);
  // Lines up the right edges of menu and arrow: with the arrow at x 300 and 16 wide, a menu 50
  // wide starts at 266 and ends at 316.
  mnuMeasures->Popup(x + sbPopup->Width() - itemWidth_, y);
}

// ---- the dialog ----

TfmCalibrationTool::TfmCalibrationTool(TComponent* owner) : TForm(owner) {
  SetName("fmCalibrationTool");
  SetBorderStyle(bsNone);
  SetColor(clSilver);
  KeyPreview = true;
  SetBounds(0, 0, 150, 78);
  pnlCalibrationHeader = new TTntPanel(this);
  pnlCalibrationHeader->SetName("pnlCalibrationHeader");
  pnlCalibrationHeader->SetParent(this);
  pnlCalibrationHeader->SetBounds(0, 0, 150, 11);
  pnlCalibrationHeader->SetColor(clBlack);
  pnlCalibrationHeader->SetCursor(crHandPoint);
  sbCancel = new TTntSpeedButton(this);
  sbCancel->SetName("sbCancel");
  sbCancel->SetParent(pnlCalibrationHeader);
  sbCancel->Flat = true;
  sbCancel->SetBounds(139, 0, 11, 11);
  sbCancel->SetCaption(L"x");
  Panel1 = new TTntPanel(this);
  Panel1->SetName("Panel1");
  Panel1->SetParent(this);
  Panel1->SetBounds(0, 11, 150, 34);
  m_CalibrationTool = new TfrmCalibrationEditor(this);
  m_CalibrationTool->SetParent(Panel1);
  m_CalibrationTool->SetBounds(4, 4, 142, 26);
  btnOk = new TTntButton(this);
  btnOk->SetName("btnOk");
  btnOk->SetParent(this);
  btnOk->SetBounds(4, 49, 68, 25);
  btnOk->SetCaption(L"OK");
  btnOk->Font.Style = fsBold;
  btnOk->FontChanged();
  btnCancel = new TTntButton(this);
  btnCancel->SetName("btnCancel");
  btnCancel->SetParent(this);
  btnCancel->SetBounds(78, 49, 68, 25);
  btnCancel->SetCaption(L"Cancel");
  ApplicationEvents1 = new TApplicationEvents(this);

  btnOk->OnClick = [this](TObject* s) { btnOkClick(s); };
  m_CalibrationTool->sbMeasures->OnClick = [this](TObject* s) { btnOkClick(s); };
  btnCancel->OnClick = [this](TObject* s) { sbCancelClick(s); };
  sbCancel->OnClick = [this](TObject* s) { sbCancelClick(s); };
  // Application shortcuts are seen before the focused control gets the key, so Enter and Esc work
  // while the edit has the focus.
  ApplicationEvents1->OnShortCut = [this](uint16_t key, TShiftState, bool& handled) { handled = HandleKey(key); };
  pnlCalibrationHeader->OnMouseDown = [this](TObject*, TMouseButton button, TShiftState, int, int) {
    if (button != mbLeft) return;
    drag_ = GetCursorPos();
    dragging_ = true;
  };
  pnlCalibrationHeader->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int, int) { dragging_ = false; };
  pnlCalibrationHeader->OnMouseMove = [this](TObject*, TShiftState shift, int, int) {
    if (!dragging_ || !(shift & ssLeft)) return;
    // Screen positions are used because the strip moves with the form. When the cursor goes from x
    // 500 to 510, the form shifts 10 to the right and 510 becomes the base of the next step.
    const TPoint now = GetCursorPos();
    SetBounds(Left() + now.x - drag_.x, Top() + now.y - drag_.y, Width(), Height());
    drag_ = now;
    Repaint();
  };
}

TfmCalibrationTool::~TfmCalibrationTool() = default;

bool TfmCalibrationTool::HandleKey(uint16_t key) {
  switch (key) {
    case kVkReturn:
      btnOkClick(this);
      return true;
    case kVkEscape:
      sbCancelClick(this);
      return true;
    case kVkUp:
    case kVkDown:
      m_CalibrationTool->ShowUnitMenu();
      return true;
    default:
      return false;
  }
}

void TfmCalibrationTool::btnOkClick(TObject*) {
  // An empty edit leaves value_ at the last number, so without this a cleared 12 would still be
  // returned as 12.
  if (m_CalibrationTool->edCalibrationValue->Text().empty()) m_CalibrationTool->SetValue(0.0);
  SetModalResult(mrOk);
}

void TfmCalibrationTool::sbCancelClick(TObject*) {
  m_CalibrationTool->Revert();
  SetModalResult(mrCancel);
  // Set before the queued messages run, so that code they reach already sees the cancellation; it
  // is not reset afterwards.
  cancelled_ = true;
  Application->ProcessMessages();
  // A key still held (Esc repeating) must not reach whatever gets the focus next.
  platform::Sleep(400);
}
