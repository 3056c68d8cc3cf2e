/*
 * Shows a borderless grid in which the user picks one cell or cancels. SetMatrixSize sizes the
 * form for the wanted rows and columns, and FormResize derives the grid back from the space the
 * paint box got. Mouse moves record the cell under the pointer in `hovered_`, a click turns that
 * index into the chosen row and column, and the modal result tells whether a cell was chosen.
 * ApplyGuiResources can replace colours, texts and the title picture.
 */
#include "gui/widgets/FreeMatrixControl.h"

#include <algorithm>

#include "gui/support/PropertiesPage.h"

namespace app {

namespace {

// A page read from a text without error, standing on its root; false otherwise.
bool OpenPage(TsgPropertiesPage& page, const std::wstring& text) {
  return !text.empty() && page.Init(text, -1) && !page.PopErrorFlag();
}

}  // namespace

// Builds the controls from the outside in, then takes the metrics, and only then lays out the
// grid: the minimum sizes come from the finished controls, and FormResize needs the paint box.
TFreeMatrixControl::TFreeMatrixControl(TComponent* owner, bool showHeader, int rows, int columns) : TForm(owner) {
  SetBorderStyle(bsNone);
  SetColor(clWindow);
  SetCaption(L"Select Cell:");
  SetBounds(0, 0, 200, 200);
  OnShow = [this](TObject* s) { FormShow(s); };

  pnlForm = NewFlatPanel(this, this, alClient, 0, clBtnFace);
  pnlTopBorder = NewFlatPanel(this, pnlForm, alTop, 4, clWhite);
  pnlBottomBorder = NewFlatPanel(this, pnlForm, alBottom, 4, clWhite);
  pnlLeftBorder = NewFlatPanel(this, pnlForm, alLeft, 4, clWhite);
  pnlRightBorder = NewFlatPanel(this, pnlForm, alRight, 4, clWhite);
  for (TPanel* strip : {pnlTopBorder, pnlBottomBorder, pnlLeftBorder, pnlRightBorder}) strip->SetCursor(crSizeAll);
  pnlLeftTop = NewFlatPanel(this, pnlForm, alNone, 0, clWhite);
  pnlRightTop = NewFlatPanel(this, pnlForm, alNone, 0, clWhite);
  pnlRightBottom = NewFlatPanel(this, pnlForm, alNone, 0, clWhite);
  pnlLeftBottom = NewFlatPanel(this, pnlForm, alNone, 0, clWhite);
  pnlLeftTop->SetBounds(0, 0, 20, 20);
  pnlRightTop->SetBounds(0, 0, 20, 20);
  pnlRightBottom->SetBounds(0, 0, 30, 30);
  pnlLeftBottom->SetBounds(0, 0, 30, 30);
  for (TPanel* corner : {pnlLeftTop, pnlRightTop, pnlRightBottom, pnlLeftBottom}) corner->Hide();

  pnlBase = NewFlatPanel(this, pnlForm, alClient, 0, clBtnFace);
  pnlHeader = NewFlatPanel(this, pnlBase, alTop, 30, clBlack);
  pnlHeader->SetCursor(crSizeAll);
  imgTitle = new TImage(this);
  imgTitle->SetParent(pnlHeader);
  imgTitle->SetBounds(3, 3, 24, 24);
  imgTitle->Center = true;
  imgTitle->Transparent = true;
  lblTitle = new TLabel(this);
  lblTitle->SetParent(pnlHeader);
  lblTitle->SetBounds(32, 8, 120, 16);
  lblTitle->Font.Color = clWhite;
  lblTitle->Font.Style = fsBold;
  lblTitle->FontChanged();
  lblTitle->SetTransparent(true);
  lblTitle->SetCaption(L"Select Cell:");

  pnlCells = NewFlatPanel(this, pnlBase, alClient, 0, clBtnFace);
  lblInfo = new TLabel(this);
  lblInfo->SetParent(pnlCells);
  lblInfo->AutoSize = false;
  lblInfo->SetHeight(22);
  lblInfo->SetAlign(alBottom);
  lblInfo->SetAlignment(taCenter);
  lblInfo->SetLayout(tlCenter);
  lblInfo->Font.Style = fsBold;
  lblInfo->Font.SetHeight(-13);
  lblInfo->FontChanged();
  lblInfo->SetTransparent(true);
  lblInfo->SetCaption(L"CANCEL");
  pbCells = new TPaintBox(this);
  pbCells->SetParent(pnlCells);
  pbCells->SetAlign(alClient);
  ApplicationEvents1 = new TApplicationEvents(this);

  // The strips, header, title and picture share one set of handlers, so the form can be dragged by
  // whichever is grabbed.
  for (TControl* c : std::initializer_list<TControl*>{pnlTopBorder, pnlBottomBorder, pnlLeftBorder, pnlRightBorder,
                                                      pnlHeader, lblTitle, imgTitle}) {
    c->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
      pnlBorderMouseDown(s, b, sh, x, y);
    };
    c->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { pnlHeaderMouseMove(s, sh, x, y); };
    // Moves carry no button state here: the drag lasts from the left press to its release.
    c->OnMouseUp = [this](TObject*, TMouseButton b, TShiftState, int, int) {
      if (b == mbLeft) leftDown_ = false;
    };
  }
  pbCells->OnPaint = [this](TObject* s) { pbCellsPaint(s); };
  pbCells->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { pbCellsMouseMove(s, sh, x, y); };
  pbCells->OnClick = [this](TObject* s) { pbCellsClick(s); };
  lblInfo->OnClick = [this](TObject* s) { lblInfoClick(s); };
  lblInfo->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { lblInfoMouseMove(s, sh, x, y); };
  ApplicationEvents1->OnShortCut = [this](uint16_t key, TShiftState shift, bool& handled) {
    ApplicationEvents1ShortCut(key, shift, handled);
  };

  pnlHeader->SetVisible(showHeader);
  cancelText_ = lblInfo->Caption();
  // The form's size less the paint box, plus one cell and the margins: the smallest form that
  // still holds a one-cell grid. With a 200 wide form and a 192 wide paint box in a frameless
  // panel, that is 8 plus the cell and margins.
  minWidth_ = Width() + pnlCells->Width() - pnlCells->ClientWidth() - pbCells->Width() + cellWidth_ + leftMargin_ +
              rightMargin_;
  minHeight_ = Height() + pnlCells->Height() - pnlCells->ClientHeight() - pbCells->Height() + cellHeight_ +
               bottomMargin_ + topMargin_;
  cellsBackground_ = pbCells->Color();
  infoText_ = lblInfo->Font.Color;
  OnResize = [this](TObject* s) { FormResize(s); };
  SetMatrixSize(rows, columns);
}

TFreeMatrixControl::~TFreeMatrixControl() = default;

// Turns a cell count into a form size: n columns need n cells and n - 1 gaps. Five columns of 20
// with gaps of 2 take 5 * 20 + 4 * 2 = 108, plus margins and frame. A count of zero ends at the
// minimum size, which leaves room for one cell.
void TFreeMatrixControl::SetMatrixSize(int rows, int columns) {
  const int width = Width() - pnlCells->ClientWidth() + (pnlCells->Width() - pbCells->Width()) + columns * cellWidth_ +
                    (columns - 1) * columnGap_ + leftMargin_ + rightMargin_;
  const int height = Height() - pnlCells->ClientHeight() + (pnlCells->Height() - pbCells->Height()) +
                     rows * cellHeight_ + (rows - 1) * rowGap_ + topMargin_ + bottomMargin_;
  SetBounds(Left(), Top(), std::max(width, minWidth_), std::max(height, minHeight_));
  // A hidden form has its resize event only when shown: lay the grid out now.
  FormResize(this);
}

void TFreeMatrixControl::ColorCell(TMatrixCell<TCellRect>& cell) const {
  cell.SetHighlightBlend(highlightBlend_, filledHighlightBlend_);
  cell.SetColors(emptyCell_, matrixCell_, matrixFilledCell_, hoveredCell_, hoveredFilledCell_);
}

// `index` counts along the rows from 0: with 4 columns, index 5 is row 2, column 2. FormResize
// keeps the state by index, so after a change to 5 columns the same state shows at row 2, column
// 1. An index out of range is ignored.
void TFreeMatrixControl::SetCellState(int index, bool filled) {
  if (index < 0 || index >= CellCount()) return;
  cells_[static_cast<size_t>(index)]->Highlight(false, false);
  cells_[static_cast<size_t>(index)]->SetState(filled, filled);
}

void TFreeMatrixControl::ApplyGuiResources(iWIDGET_RESOURCES* resources) {
  if (resources) {
    struct Entry {
      const char* name;
      TColor* field;
    } entries[] = {{"cMCEmptyCell", &emptyCell_},         {"cMCHoveredCell", &hoveredCell_},
                   {"cMCHoveredFilledCell", &hoveredFilledCell_}, {"cMCMatrixCell", &matrixCell_},
                   {"cMCMatrixFilledCell", &matrixFilledCell_}, {"cMCCellsBackground", &cellsBackground_},
                   {"cMCCellsBkCancel", &cancelBackground_}, {"cMCInfoTextCancel", &cancelText_Color_},
                   {"cMCInfoText", &infoText_}};
    // The present colour is passed as the default, so a second call starts from the colours of the
    // first.
    for (const auto& e : entries) *e.field = resources->GetColor(e.name, *e.field);
    pnlHeader->SetColor(resources->GetColor("cMCHeader", pnlHeader->Color()));
    pnlTopBorder->SetColor(resources->GetColor("cMCBorder", pnlTopBorder->Color()));
    lblTitle->Font.Color = resources->GetColor("cMCHeaderText", lblTitle->Font.Color);
    lblTitle->FontChanged();
    for (TPanel* strip : {pnlLeftBorder, pnlRightBorder, pnlBottomBorder}) strip->SetColor(pnlTopBorder->Color());

    TsgPropertiesPage images;
    if (OpenPage(images, resources->GetText(L"GUI_IMAGES")) && images.SeekChild(L"mc_freematrix")) {
      const std::wstring name = images.GetChildAttribute<std::wstring>(L"image", L"", -1);
      // A picture the images module lacks leaves the title without one. Let through, the
      // resource error reached the window that opened the chooser, and the chooser never opened.
      if (!name.empty() && !imgTitle->Picture()->LoadFromResourceName(resources->GetImagesModule(), name))
        imgTitle->Picture()->SetSize(0, 0);
      imgTitle->Invalidate();
    }
    TsgPropertiesPage strings;
    if (OpenPage(strings, resources->GetText(L"GUI_STRINGS"))) {
      const std::wstring cancel = cancelText_;
      if (strings.SeekChild(L"mcCancelMess"))
        cancelText_ = strings.GetChildAttribute<std::wstring>(L"value", cancel, -1);
      // Without a value the title takes the cancel text in force before the page was read.
      if (strings.SeekChild(L"freematrix_settings"))
        lblTitle->SetCaption(strings.GetChildAttribute<std::wstring>(L"value", cancel, -1));
    }
  }
  // The form may open under a resting pointer, so the look starts from the real position. The text
  // is the stored choice until the first mouse move.
  const TPoint cursor = pbCells->ScreenToClient(GetCursorPos());
  if (PtInRect(cellsBounds_, cursor)) {
    pnlCells->SetColor(cellsBackground_);
    lblInfo->Font.Color = infoText_;
    lblInfo->FontChanged();
    lblInfo->SetCaption(PositionText(chosenRow_, chosenColumn_));
  } else {
    ShowCancelLook();
  }
  for (auto& cell : cells_) ColorCell(*cell);
}

std::wstring TFreeMatrixControl::PositionText(int row, int column) const {
  return std::to_wstring(row) + L", " + std::to_wstring(column);
}

// The panel colour set here is also the sign of the cancel look: pbCellsMouseMove compares it with
// `cancelBackground_` to know when to restore the normal one.
void TFreeMatrixControl::ShowCancelLook() {
  lblInfo->SetCaption(cancelText_);
  lblInfo->Font.Color = cancelText_Color_;
  lblInfo->FontChanged();
  pnlCells->SetColor(cancelBackground_);
}

void TFreeMatrixControl::UnhighlightAll() {
  for (auto& cell : cells_) cell->Highlight(false, false);
}

// Fits as many whole cells as the paint box holds. The last cell needs no gap after it, so one gap
// is added before dividing: 108 pixels with cells of 20 and gaps of 2 give 110 / 22 = 5. A space
// smaller than the margins would go negative, hence the floor of 0.
void TFreeMatrixControl::FormResize(TObject*) {
  const int w = pbCells->ClientWidth() - leftMargin_ - rightMargin_;
  const int h = pbCells->ClientHeight() - topMargin_ - bottomMargin_;
  const int rows = std::max(0, (h + rowGap_) / (cellHeight_ + rowGap_));
  const int columns = std::max(0, (w + columnGap_) / (cellWidth_ + columnGap_));
  const size_t count = static_cast<size_t>(rows) * static_cast<size_t>(columns);
  if (cells_.size() > count) cells_.resize(count);
  while (cells_.size() < count) {
    auto cell = std::make_unique<TMatrixCell<TCellRect>>();
    ColorCell(*cell);
    cells_.push_back(std::move(cell));
  }
  int y = topMargin_;
  for (int r = 0; r < rows; ++r) {
    int x = leftMargin_;
    for (int c = 0; c < columns; ++c) {
      auto& cell = *cells_[static_cast<size_t>(r * columns + c)];
      cell.Highlight(false, false);
      cell.SetTop(y);
      cell.SetLeft(x);
      cell.SetWidth(cellWidth_);
      cell.SetHeight(cellHeight_);
      cell.SetPosition(r + 1, c + 1);
      x += columnGap_ + cellWidth_;
    }
    y += rowGap_ + cellHeight_;
  }
  // front() and back() need at least one cell. With the zero rectangle no pointer position is
  // inside, so every move gives the cancel look.
  if (cells_.empty()) {
    cellsBounds_ = TRect{};
  } else {
    const TRect first = cells_.front()->GetRect(), last = cells_.back()->GetRect();
    cellsBounds_ = Rect(first.Left, first.Top, last.Right, last.Bottom);
  }
  Repaint();
}

void TFreeMatrixControl::pbCellsPaint(TObject*) {
  TCanvas* canvas = pbCells->Canvas();
  for (const auto& cell : cells_) {
    canvas->Brush.Color = cell->GetFillColor();
    const TRect r = cell->GetRect();
    canvas->Rectangle(r.Left, r.Top, r.Right, r.Bottom);
  }
}

void TFreeMatrixControl::pbCellsMouseMove(TObject*, TShiftState, int x, int y) {
  const TPoint p = Point(x, y);
  if (PtInRect(cellsBounds_, p)) {
    for (size_t i = 0; i < cells_.size(); ++i) {
      TRect r = cells_[i]->GetRect();
      // Each cell is widened by the gap on its right and below, so a pointer in a gap belongs to
      // the cell before it. With cells of 20 and gaps of 2, the first covers 0 to 21 from the
      // margin and the next begins at 22.
      r.Right += columnGap_;
      r.Bottom += rowGap_;
      if (PtInRect(r, p)) {
        hovered_ = static_cast<int>(i);
        cells_[i]->HighlightByState(true);
        lblInfo->SetCaption(PositionText(cells_[i]->GetRow(), cells_[i]->GetColumn()));
      } else {
        cells_[i]->HighlightByState(false);
      }
    }
    if (pnlCells->Color() == cancelBackground_) {
      lblInfo->Font.Color = infoText_;
      lblInfo->FontChanged();
      pnlCells->SetColor(cellsBackground_);
    }
  } else {
    hovered_ = -1;
    ShowCancelLook();
    UnhighlightAll();
  }
  pbCells->Refresh();
}

void TFreeMatrixControl::pbCellsClick(TObject*) {
  // The cell comes from the last mouse move, not from the click. FormResize may have shortened the
  // list since, so the index is checked against the present count.
  if (hovered_ == -1 || hovered_ >= CellCount()) {
    SetModalResult(mrCancel);
    return;
  }
  chosenRow_ = cells_[static_cast<size_t>(hovered_)]->GetRow();
  chosenColumn_ = cells_[static_cast<size_t>(hovered_)]->GetColumn();
  SetModalResult(mrOk);
}

// The label is the cancel button, so moving onto it drops the hovered cell just as leaving the
// grid does.
void TFreeMatrixControl::lblInfoMouseMove(TObject*, TShiftState, int, int) {
  hovered_ = -1;
  lblInfo->SetCaption(cancelText_);
  UnhighlightAll();
  pbCells->Refresh();
}

void TFreeMatrixControl::lblInfoClick(TObject*) { SetModalResult(mrCancel); }

void TFreeMatrixControl::ApplicationEvents1ShortCut(uint16_t key, TShiftState, bool& handled) {
  if (key == 27) {
    SetModalResult(mrCancel);
    // Marks the key as handled, so the focused control doesn't receive it as well.
    handled = true;
  }
}

void TFreeMatrixControl::pnlBorderMouseDown(TObject*, TMouseButton button, TShiftState, int, int) {
  if (button != mbLeft) return;
  // Screen coordinates, because the form moves under the pointer during the drag and control
  // coordinates would shift with it.
  dragPosition_ = GetCursorPos();
  leftDown_ = true;
}

void TFreeMatrixControl::pnlHeaderMouseMove(TObject*, TShiftState, int, int) {
  if (!leftDown_) return;
  const TPoint p = GetCursorPos();
  // Moves by the distance since the last event, then makes this position the new start. From 500,
  // 300 to 510, 296 the form goes 10 right and 4 up.
  SetBounds(Left() + p.x - dragPosition_.x, Top() + p.y - dragPosition_.y, Width(), Height());
  dragPosition_ = p;
  Repaint();
}

// Corner panels are not aligned, so they are placed by hand whenever the form is shown, and take
// the strip colours in force at that moment. With a client width of 200, the 20 wide right top
// corner gets its left edge at 200 - 20 - 2 = 178.
void TFreeMatrixControl::FormShow(TObject*) {
  const int w = pnlForm->ClientWidth(), h = pnlForm->ClientHeight();
  pnlLeftTop->SetBounds(0, 0, pnlLeftTop->Width(), pnlLeftTop->Height());
  pnlRightTop->SetBounds(w - pnlRightTop->Width() - 2, 0, pnlRightTop->Width(), pnlRightTop->Height());
  pnlLeftBottom->SetBounds(0, h - pnlLeftBottom->Height() - 2, pnlLeftBottom->Width(), pnlLeftBottom->Height());
  pnlRightBottom->SetBounds(w - pnlRightBottom->Width() - 2, h - pnlRightBottom->Height() - 2,
                            pnlRightBottom->Width(), pnlRightBottom->Height());
  pnlLeftTop->SetColor(pnlTopBorder->Color());
  pnlRightTop->SetColor(pnlTopBorder->Color());
  pnlLeftBottom->SetColor(pnlBottomBorder->Color());
  pnlRightBottom->SetColor(pnlBottomBorder->Color());
}

}  // namespace app
