// Drawing of the tag grid: the two-part tag header, the sort images and the hot, focused
// and selected colours, painted over the grid's own drawing of every cell.
#include "platform/vcl/Graphics.h"
#include "viewer/tagviewer/TfrmDicomGrid.h"

namespace {

// DT_VCENTER takes effect only together with DT_SINGLELINE, and DT_NOPREFIX keeps an ampersand in
// a tag's text as a character instead of underlining the one after it.
constexpr uint32_t kTextFlags = DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_END_ELLIPSIS | DT_NOPREFIX;

// Right and bottom edges excluded.
bool Contains(int left, int top, int right, int bottom, const TPoint& p) {
  return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
}

}  // namespace

// The sort state of the model column is itself the image index, so both lists must hold their
// pictures in the order of the states.
void TfrmDicomGrid::DrawSortImage(int modelColumn, bool hot, int x, const TRect& rect) {
  TImageList* list = hot ? ilSortBitmapsHovered : ilSortBitmaps;
  const int y = rect.Top + (rect.Bottom - rect.Top - list->Height) / 2;
  list->Draw(gInfo->Canvas(), x, y, FSortStates[modelColumn]);
}

// Grid column 0 shows two model columns, group and element: each half has its own sort image and
// text colour, while the background turns hot for both together.
void TfrmDicomGrid::DrawHeaderCell(int col, const TRect& rect, const TPoint& mouse) {
  using W = ORN_gui_impl::TsgDFOInfoWrapper;
  TCanvas* canvas = gInfo->Canvas();
  const int imageWidth = ilSortBitmaps->Width;
  canvas->Brush.Style = bsSolid;
  if (col == 0) {
    // A width of 101 gives the left half 50 pixels and the right half 51. The halves have no pixel
    // in common, so at most one of them is hot.
    const int half = (rect.Right - rect.Left) / 2;
    const bool leftHot = Contains(rect.Left, rect.Top, rect.Left + half, rect.Bottom, mouse);
    const bool rightHot = Contains(rect.Left + half, rect.Top, rect.Right, rect.Bottom, mouse);
    canvas->Brush.Color = leftHot || rightHot ? cHeaderBkHot : cHeaderBk;
    canvas->FillRect(rect);
    DrawSortImage(W::cGroup, leftHot, rect.Left + FImageOffset, rect);
    DrawSortImage(W::cElement, rightHot, rect.Left + FImageOffset + half, rect);
    canvas->Font = FHeaderFont;
    canvas->Brush.Style = bsClear;
    canvas->Font.Color = leftHot ? cHeaderTextHot : cHeaderText;
    // With Left 0, half 50, an image 16 wide, an offset of 2 and margins of 2, the group text runs
    // from 20 to 47 and stops short of the element's image.
    TRect groupRect = Rect(rect.Left + imageWidth + FImageOffset + FTextLeftMargin, rect.Top,
                           rect.Left + half - FTextRightMargin - 1, rect.Bottom);
    DrawText(*canvas, FGroupHeader, groupRect, kTextFlags);
    canvas->Font.Color = rightHot ? cHeaderTextHot : cHeaderText;
    TRect elementRect = Rect(rect.Left + half + imageWidth + FImageOffset + FTextLeftMargin, rect.Top,
                             rect.Right - FTextRightMargin - 1, rect.Bottom);
    DrawText(*canvas, FElementHeader, elementRect, kTextFlags);
    canvas->Brush.Style = bsSolid;
    return;
  }
  const bool hot = Contains(rect.Left, rect.Top, rect.Right, rect.Bottom, mouse);
  canvas->Brush.Color = hot ? cHeaderBkHot : cHeaderBk;
  canvas->FillRect(rect);
  // Column 0 covers two model columns, so grid column 1 uses sort state 2.
  DrawSortImage(col + 1, hot, rect.Left + FImageOffset, rect);
  canvas->Font = FHeaderFont;
  canvas->Font.Color = hot ? cHeaderTextHot : cHeaderText;
  canvas->Brush.Style = bsClear;
  TRect textRect = Rect(rect.Left + imageWidth + FImageOffset + FTextLeftMargin, rect.Top,
                        rect.Right - FTextRightMargin, rect.Bottom);
  DrawText(*canvas, gInfo->Cells(col, gInfo->FixedRows() - 1), textRect, kTextFlags);
  canvas->Brush.Style = bsSolid;
}

void TfrmDicomGrid::DrawDataCell(int col, int row, const TRect& rect, TGridDrawState state, const TPoint& mouse) {
  TCanvas* canvas = gInfo->Canvas();
  TColor text = cCellText, background = cCellBk;
  // Focus is taken from the grid's current row and column, not from the state flags. It outranks
  // selection, which outranks the pointer, so a selected cell keeps its colours under the pointer.
  const bool focused = row == gInfo->Row() && col == gInfo->Col();
  if (focused) {
    text = cCellTextFocused;
    background = cCellBkFocused;
  } else if (state & gdSelected) {
    text = cCellTextSelected;
    background = cCellBkSelected;
  } else if (Contains(rect.Left, rect.Top, rect.Right, rect.Bottom, mouse)) {
    text = cCellTextHot;
    background = cCellBkHot;
  }
  canvas->Brush.Style = bsSolid;
  canvas->Brush.Color = background;
  canvas->FillRect(rect);
  canvas->Font = FCellFont;
  canvas->Font.Color = text;
  canvas->Brush.Style = bsClear;
  TRect textRect = Rect(rect.Left + FTextLeftMargin, rect.Top, rect.Right - FTextRightMargin, rect.Bottom);
  DrawText(*canvas, gInfo->Cells(col, row), textRect, kTextFlags);
  canvas->Brush.Style = bsSolid;
}

void TfrmDicomGrid::gInfoDrawCell(TObject*, int ACol, int ARow, const TRect& Rect, TGridDrawState State) {
  // The cell rectangles are in client coordinates. The position is read anew for each cell drawn,
  // so a hot colour changes only when its cell is painted again.
  const TPoint mouse = gInfo->ScreenToClient(GetCursorPos());
  if (ARow < gInfo->FixedRows()) {
    // Only the last fixed row carries the headers; fixed rows above it keep the grid's own
    // drawing.
    if (ARow == gInfo->FixedRows() - 1) DrawHeaderCell(ACol, Rect, mouse);
  } else {
    DrawDataCell(ACol, ARow, Rect, State, mouse);
  }
}
