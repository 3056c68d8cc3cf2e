/*
 * Builds the panel's controls in code and turns their events into calls on the tag grid or into
 * callbacks installed from outside. Search and copy go straight to the grid; choosing an image,
 * expanding and closing go out through callbacks, each tested first so that one not installed does
 * nothing. The image combo's text is also its data: items are written as number and count, then
 * parsed back to find an image. Expanding and docking share one remembered height, which has to be
 * taken while the panel is docked.
 */
#include "viewer/tagviewer/TfrmDICOMInfo.h"

#include <algorithm>

#include "platform/vcl/SysUtils.h"

namespace {

// The image combo's design width, the least it keeps.
constexpr int kImagesListWidth = 70;

// The number before the first "/" of an item, or -1 when it does not parse.
int32_t ItemNumber(const System::WideString& item) {
  // "12/60" gives "12"; without a slash find returns npos and the whole text is taken.
  const size_t slash = item.find(L'/');
  const System::WideString number = item.substr(0, slash);
  // Checked before the text is narrowed, because a wide character cut to one byte could pass for a
  // digit: 0x0131 would become 0x31, which is "1".
  for (wchar_t ch : number)
    if (ch > 0x7F) return -1;
  return StrToIntDef(System::AnsiString(number.begin(), number.end()), -1);
}

TTntPanel* MakePanel(TComponent* owner, TWinControl* parent, const char* name, TAlign align, int size,
                     TColor color) {
  auto* panel = new TTntPanel(owner);
  panel->SetName(name);
  panel->SetParent(parent);
  panel->BevelOuter = bvNone;
  // The size is a height for top and bottom panels and a width for the others; the alignment
  // decides the other dimension.
  if (align == alTop || align == alBottom) panel->SetHeight(size);
  else panel->SetWidth(size);
  panel->SetAlign(align);
  panel->SetColor(color);
  return panel;
}

TToolButton* MakeButton(TComponent* owner, TToolBar* bar, const char* name, const wchar_t* caption,
                        const wchar_t* hint) {
  auto* button = new TToolButton(owner);
  button->SetName(name);
  button->SetParent(bar);
  button->SetCaption(caption);
  button->SetHint(hint);
  button->ShowHint = true;
  return button;
}

}  // namespace

TfrmDICOMInfo::TfrmDICOMInfo(TComponent* AOwner) : TFrame(AOwner) {
  SetBounds(0, 0, 600, 260);
  Panel1 = MakePanel(this, this, "Panel1", alTop, 3, clBlack);
  pnlDICOMGridHeader = MakePanel(this, this, "pnlDICOMGridHeader", alTop, 28, clBlack);
  pnlDICOMGridHeader->OnDblClick = [this](TObject* s) { pnlDICOMGridHeaderDblClick(s); };
  Panel2 = MakePanel(this, this, "Panel2", alTop, 3, clBlack);

  lblSearch = new TTntLabel(this);
  lblSearch->SetName("lblSearch");
  lblSearch->SetParent(pnlDICOMGridHeader);
  lblSearch->Font.Name = "Arial";
  lblSearch->Font.SetHeight(-13);
  lblSearch->Font.Style = fsBold;
  lblSearch->Font.Color = clWhite;
  lblSearch->FontChanged();
  lblSearch->SetCaption(L" Search:  ");
  lblSearch->SetWidth(70);
  lblSearch->SetAlign(alLeft);

  edSearch = new TTntEdit(this);
  edSearch->SetName("edSearch");
  edSearch->SetParent(pnlDICOMGridHeader);
  edSearch->Font.Name = "Arial";
  edSearch->Font.SetHeight(-16);
  edSearch->FontChanged();
  edSearch->SetWidth(204);
  edSearch->SetAlign(alLeft);
  edSearch->OnChange = [this](TObject* s) { edSearchChange(s); };

  imlTools = new TImageList(this);
  imlTools->SetName("imlTools");
  imlSystem = new TImageList(this);
  imlSystem->SetName("imlSystem");
  ilNormal16x16 = new TImageList(this);
  ilNormal16x16->SetName("ilNormal16x16");
  ilStore16x16 = new TImageList(this);
  ilStore16x16->SetName("ilStore16x16");
  ilHot16x16 = new TImageList(this);
  ilHot16x16->SetName("ilHot16x16");
  ilDisabled16x16 = new TImageList(this);
  ilDisabled16x16->SetName("ilDisabled16x16");

  // The button panels stay light, so the buttons and their texts show on the black header.
  pnlTools = MakePanel(this, pnlDICOMGridHeader, "pnlTools", alLeft, 2 * 44 + 4, clBtnFace);
  tbrTools = new TToolBar(this);
  tbrTools->SetName("tbrTools");
  tbrTools->SetParent(pnlTools);
  tbrTools->SetAlign(alClient);
  tbrTools->ButtonWidth = 44;
  tbrTools->ButtonHeight = 26;
  tbrTools->Flat = true;
  tbrTools->Images = imlTools;
  // Until a GUI page gives pictures the buttons show short texts.
  tbrTools->ShowCaptions = true;
  // A font of its own, so the texts keep the width measured here wherever the frame is docked.
  tbrTools->Font.Name = "Arial";
  tbrTools->Font.SetHeight(-13);
  tbrTools->FontChanged();
  tbSearch = MakeButton(this, tbrTools, "tbSearch", L"Next", L"search next");
  tbSearch->OnClick = [this](TObject* s) { tbSearchClick(s); };
  tbCopy = MakeButton(this, tbrTools, "tbCopy", L"Copy", L"copy");
  tbCopy->OnClick = [this](TObject* s) { tbCopyClick(s); };
  // The texts may need more than the buttons' width: the panel holds both buttons whole.
  tbrTools->AlignControls();
  pnlTools->SetWidth(std::max(pnlTools->Width(), tbCopy->Left() + tbCopy->Width() + 4));

  cmbImagesList = new TTntComboBox(this);
  cmbImagesList->SetName("cmbImagesList");
  cmbImagesList->SetParent(pnlDICOMGridHeader);
  cmbImagesList->SetStyle(csDropDownList);
  cmbImagesList->Font.Name = "Arial";
  cmbImagesList->Font.SetHeight(-16);
  cmbImagesList->FontChanged();
  cmbImagesList->SetWidth(kImagesListWidth);
  cmbImagesList->SetAlign(alLeft);
  cmbImagesList->AddItem(L"0/0");
  cmbImagesList->SetItemIndex(0);
  cmbImagesList->OnChange = [this](TObject* s) { cmbImagesListSelect(s); };

  pnlGridControl = MakePanel(this, pnlDICOMGridHeader, "pnlGridControl", alRight, 2 * 30 + 4, clBtnFace);
  tbrGridControl = new TToolBar(this);
  tbrGridControl->SetName("tbrGridControl");
  tbrGridControl->SetParent(pnlGridControl);
  tbrGridControl->SetAlign(alClient);
  tbrGridControl->ButtonWidth = 30;
  tbrGridControl->ButtonHeight = 26;
  tbrGridControl->Images = imlSystem;
  tbrGridControl->ShowCaptions = true;
  tbExpandInfo = MakeButton(this, tbrGridControl, "tbExpandInfo", L"[ ]", L"expand info");
  tbExpandInfo->SetStyle(tbsCheck);
  tbExpandInfo->SetImageIndex(1);
  tbExpandInfo->OnClick = [this](TObject* s) { tbExpandInfoClick(s); };
  tbCloseInfo = MakeButton(this, tbrGridControl, "tbCloseInfo", L"X", L"close info");
  tbCloseInfo->SetImageIndex(0);
  tbCloseInfo->OnClick = [this](TObject* s) { tbCloseInfoClick(s); };

  // Created without an owner, so FTagGrid alone deletes it; the parent set below only places it on
  // screen.
  FTagGrid = std::make_unique<TfrmDicomGrid>(nullptr);
  FTagGrid->SetParent(this);
  FTagGrid->SetAlign(alClient);
  FTagGrid->Show();
  // A first value, so that DockPanel has a height to use before any other was kept.
  FDockedHeight = Height();
}

TfrmDICOMInfo::~TfrmDICOMInfo() {
  // The grid goes before the frame's widget, which holds its widget as a child.
  FTagGrid.reset();
}

// Rebuilds the combo for one page and looks for the earlier selection by its text. Number and
// count must both match, so "5/60" is not found again in a list of 48 images. With first 12, 4
// columns, 3 rows and count 20, the end is min(20, 24) and the items run from "13/20" to "20/20".
bool TfrmDICOMInfo::FillImageList(int32_t first, int32_t columns, int32_t rows, int32_t count) {
  const int previous = cmbImagesList->ItemIndex();
  // Taken before ClearItems, which drops the texts.
  const System::WideString remembered = previous >= 0 ? cmbImagesList->Item(previous) : System::WideString();
  cmbImagesList->ClearItems();
  // Computed in 64 bits so that a large page or start index cannot overflow.
  const int64_t end = std::min<int64_t>(count, int64_t(first) + int64_t(columns) * rows);
  int selection = -1;
  for (int64_t i = std::max(first, 0); i < end; ++i) {
    const System::WideString item = std::to_wstring(i + 1) + L"/" + std::to_wstring(count);
    cmbImagesList->AddItem(item);
    // The combo position counts from the first listed image: with first 12, image 14 is item 2.
    if (!remembered.empty() && item == remembered) selection = int(i - std::max(first, 0));
  }
  const bool survived = selection >= 0;
  // With no match the first item is selected, and an empty page selects nothing. Both cases return
  // true.
  cmbImagesList->SetItemIndex(survived ? selection : (cmbImagesList->ItemCount() > 0 ? 0 : -1));
  // The design width clipped "24/60" to "24/6": the combo grows to its widest item.
  cmbImagesList->SetWidth(std::max(kImagesListWidth, cmbImagesList->ContentWidth()));
  return !survived;
}

bool TfrmDICOMInfo::SelectImage(int32_t index) {
  const int selected = cmbImagesList->ItemIndex();
  for (int i = 0; i < cmbImagesList->ItemCount(); ++i) {
    // Because the selected item is skipped, false means either that the image is already selected
    // or that this page does not list it.
    if (i == selected) continue;
    // Items count from 1, so index 4 looks for number 5; the sum is widened so that the largest
    // index does not overflow.
    if (ItemNumber(cmbImagesList->Item(i)) == int64_t(index) + 1) {
      cmbImagesList->SetItemIndex(i);
      return true;
    }
  }
  return false;
}

void TfrmDICOMInfo::cmbImagesListSelect(TObject*) {
  if (!OnImageSelected) return;
  const int selected = cmbImagesList->ItemIndex();
  if (selected < 0) return;
  const int32_t number = ItemNumber(cmbImagesList->Item(selected));
  // The callback counts from 0, so "13/20" reports 12. An item that does not parse gives -1 and
  // reports nothing.
  if (number >= 0) OnImageSelected(number - 1);
}

void TfrmDICOMInfo::edSearchChange(TObject*) {
  const System::WideString text = edSearch->Text();
  // Each change of the text searches again from the top; Search raises 0, 0 to the first data
  // cell. An emptied field leaves the focus where it is.
  if (!text.empty()) FTagGrid->Search(text, 0, 0, false);
}

void TfrmDICOMInfo::tbSearchClick(TObject*) {
  const System::WideString text = edSearch->Text();
  if (text.empty()) return;
  TTntStringGrid* grid = FTagGrid->gInfo;
  // Starts one cell past the focus, or the current hit would be found again. In a grid of five
  // columns, focus at column 4 of row 7 continues at column 0 of row 8.
  int col = grid->Col() + 1, row = grid->Row();
  if (col >= grid->ColCount()) {
    col = 0;
    ++row;
  }
  // Only a focus in the last cell gets here and starts again from the top.
  if (row >= grid->RowCount()) row = col = 0;
  FTagGrid->Search(text, row, col, false);
}

void TfrmDICOMInfo::tbCopyClick(TObject*) { FTagGrid->CopySelection(); }

void TfrmDICOMInfo::tbExpandInfoClick(TObject* Sender) {
  if (PicturesOf(tbExpandInfo)) ShowButtonPicture(tbExpandInfo, tbExpandInfo->Down());
  else tbExpandInfo->SetImageIndex(tbExpandInfo->Down() ? 2 : 1);
  if (OnExpandToggled) OnExpandToggled(Sender);
}

void TfrmDICOMInfo::pnlDICOMGridHeaderDblClick(TObject*) {
  // The button's own click flips its check state and runs its handler.
  tbExpandInfo->Click();
}

void TfrmDICOMInfo::tbCloseInfoClick(TObject* Sender) {
  if (OnCloseRequested) OnCloseRequested(Sender);
}

void TfrmDICOMInfo::ExpandPanel() {
  // With the button down, the present height may already be the expanded one, so the stored height
  // stays. A click flips the button before its handler runs, so a call made from OnExpandToggled
  // finds it down; the docked height must have been kept earlier, through KeepPanelHeight.
  if (!tbExpandInfo->Down()) FDockedHeight = Height();
  SetAlign(alClient);
  BringToFront();
}

void TfrmDICOMInfo::HidePanel() {
  SetAlign(alNone);
  SendToBack();
}

void TfrmDICOMInfo::DockPanel() {
  SetAlign(alBottom);
  // Set after the alignment has changed, since under alClient the parent's size dictates the
  // height.
  SetHeight(FDockedHeight);
}

// Meant for the docked state: called while the panel is expanded, it would store the full height
// and DockPanel would return to that.
void TfrmDICOMInfo::KeepPanelHeight() { FDockedHeight = Height(); }
