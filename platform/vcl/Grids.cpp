/*
 * Implements two row-and-column grids as self-painted Qt widgets: one keeps a text per cell and
 * scrolls both ways, the other leaves its cells to a draw handler and scrolls by rows only. Both
 * turn a row into pixels and back through the same two helpers, and painting and mouse handling
 * both go through that geometry. The first visible row or column is held as a field and mirrored
 * in a scroll bar, whose value counts from the end of the fixed cells; moving the bar writes the
 * field and repaints. Setters therefore clamp counts, current cell and scroll position first, then
 * lay out the bars again. Input events change the current cell, and the next paint event shows the
 * result.
 */
#include "platform/vcl/Grids.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

// TStringGrid

namespace {
// The low byte of the resolved colour is red and the third byte is blue, the reverse of the usual
// RRGGBB notation: 0x0000FF gives red 255, green 0, blue 0.
QColor GridColor(TColor color) {
  const uint32_t rgb = ColorToRGB(color);
  return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

// Both grids lay out rows of one pitch: the fixed rows stay at the top and the rows below them
// scroll from topRow.

// The top of a row, -1 for a scrolled row above topRow or at or below height.
int RowTop(int row, int fixedRows, int topRow, int pitch, int height) {
  // Fixed rows are placed without a check against height. For a scrolled row with 1 fixed row,
  // topRow 5 and pitch 19, row 6 lies in slot 1 + 6 - 5 = 2, so its top is 38.
  if (row < fixedRows) return row * pitch;
  if (row < topRow) return -1;
  const int top = (fixedRows + row - topRow) * pitch;
  return top < height ? top : -1;
}

// The row at y (not negative), -1 for none.
int RowAtY(int y, int fixedRows, int topRow, int rowCount, int pitch) {
  // The inverse of RowTop: with 1 fixed row, topRow 5 and pitch 19, y = 40 falls in slot 2, which
  // is row 5 + 2 - 1 = 6. The pitch includes the grid line, so the line below a row counts as part
  // of that row.
  const int slot = y / pitch;
  const int row = slot < fixedRows ? slot : topRow + slot - fixedRows;
  return row < rowCount ? row : -1;
}
}  // namespace

// The bars start hidden and are shown by UpdateScrollBars when the content needs them. Their
// handlers are the way back from a bar's value to FTopRow and FLeftCol, whether the user or
// setValue moved the bar. Mouse tracking is on so that move events arrive with no button down,
// which the column sizing cursor needs.
TStringGrid::TStringGrid(TComponent* AOwner) : TWinControl(AOwner, new QWidget) {
  FVBar = new QScrollBar(Qt::Vertical, Widget());
  FHBar = new QScrollBar(Qt::Horizontal, Widget());
  FVBar->hide();
  FHBar->hide();
  QObject::connect(FVBar, &QScrollBar::valueChanged, [this](int value) {
    FTopRow = FFixedRows + value;
    Widget()->update();
  });
  QObject::connect(FHBar, &QScrollBar::valueChanged, [this](int value) {
    FLeftCol = FFixedCols + value;
    Widget()->update();
  });
  Widget()->setFocusPolicy(Qt::StrongFocus);
  Widget()->setMouseTracking(true);
  Widget()->resize(320, 120);
  FColWidths.assign(size_t(FColCount), 64);
  FCells.assign(size_t(FRowCount), std::vector<System::WideString>(size_t(FColCount)));
}

// At least one column always remains beyond the fixed ones, so the current cell has somewhere to
// be. New columns are 64 wide with empty cells; texts in removed columns are lost. FColWidths and
// each row of FCells must keep exactly FColCount entries, because the loops index them unchecked.
void TStringGrid::SetColCount(int count) {
  FColCount = std::max(count, FFixedCols + 1);
  FColWidths.resize(size_t(FColCount), 64);
  for (auto& row : FCells) row.resize(size_t(FColCount));
  FCol = std::min(FCol, FColCount - 1);
  FAnchorCol = std::min(FAnchorCol, FColCount - 1);
  ClampScroll();
}

void TStringGrid::SetRowCount(int count) {
  FRowCount = std::max(count, FFixedRows + 1);
  // FCells is indexed by row first, then column. Rows that stay keep their texts, and added rows
  // get FColCount empty cells.
  FCells.resize(size_t(FRowCount), std::vector<System::WideString>(size_t(FColCount)));
  FRow = std::min(FRow, FRowCount - 1);
  FAnchorRow = std::min(FAnchorRow, FRowCount - 1);
  ClampScroll();
}

// The count stops at FColCount - 1, which keeps one scrolling column. The current cell and the
// selection anchor are pushed out of the fixed area, since neither may lie on a fixed cell.
void TStringGrid::SetFixedCols(int count) {
  FFixedCols = std::clamp(count, 0, FColCount - 1);
  FCol = std::max(FCol, FFixedCols);
  FAnchorCol = std::max(FAnchorCol, FFixedCols);
  ClampScroll();
}

void TStringGrid::SetFixedRows(int count) {
  FFixedRows = std::clamp(count, 0, FRowCount - 1);
  FRow = std::max(FRow, FFixedRows);
  FAnchorRow = std::max(FAnchorRow, FFixedRows);
  ClampScroll();
}

System::WideString TStringGrid::Cells(int col, int row) const {
  if (col < 0 || row < 0 || col >= FColCount || row >= FRowCount) return {};
  return FCells[size_t(row)][size_t(col)];
}

void TStringGrid::SetCell(int col, int row, const System::WideString& text) {
  if (col < 0 || row < 0 || col >= FColCount || row >= FRowCount) return;
  FCells[size_t(row)][size_t(col)] = text;
  Widget()->update();
}

int TStringGrid::ColWidths(int col) const {
  return col >= 0 && col < FColCount ? FColWidths[size_t(col)] : 0;
}

void TStringGrid::SetColWidth(int col, int width) {
  if (col < 0 || col >= FColCount) return;
  FColWidths[size_t(col)] = std::max(width, 0);
  UpdateScrollBars();
  Widget()->update();
}

void TStringGrid::SetDefaultRowHeight(int height) {
  // A height of at least 1 keeps the row pitch from becoming zero through the height; the pitch is
  // a divisor in VisibleRowCount and RowAtY.
  FDefaultRowHeight = std::max(height, 1);
  ClampScroll();
}

void TStringGrid::SetScrollBars(TGridScrollStyle style) {
  FScrollBars = style;
  ClampScroll();
}

// A scroll bar the grid shows takes its room also while the grid's window is hidden: asked of
// the bar's visibility on screen, a grid filled hidden fitted its columns to the whole width
// and, once shown, the bar covered its last column.
int TStringGrid::ClientWidth() const {
  return Width() - (FVBar && !FVBar->isHidden() ? FVBar->sizeHint().width() : 0);
}

int TStringGrid::ClientHeight() const {
  return Height() - (FHBar && !FHBar->isHidden() ? FHBar->sizeHint().height() : 0);
}

// Counts whole rows below the fixed ones: a client height of 120 with pitch 19 and 1 fixed row
// leaves 101, so 5 rows. The result is at least 1 even when the fixed rows fill the window, so
// paging and scrolling still advance.
int TStringGrid::VisibleRowCount() const {
  const int pitch = FDefaultRowHeight + FGridLineWidth;
  const int room = ClientHeight() - FFixedRows * pitch;
  return std::max(room / pitch, 1);
}

// Column widths differ, so the count depends on FLeftCol and has to be taken again after each
// change of it. A column that fits only in part is not counted, but the result is never below 1.
int TStringGrid::VisibleColCount() const {
  int room = ClientWidth();
  for (int c = 0; c < FFixedCols; ++c) room -= FColWidths[size_t(c)] + FGridLineWidth;
  int n = 0;
  for (int c = FLeftCol; c < FColCount; ++c) {
    room -= FColWidths[size_t(c)] + FGridLineWidth;
    if (room < 0) break;
    ++n;
  }
  return std::max(n, 1);
}

void TStringGrid::UpdateScrollBars() {
  if (!FVBar || !FHBar) return;
  int totalWidth = 0;
  for (int c = 0; c < FColCount; ++c) totalWidth += FColWidths[size_t(c)] + FGridLineWidth;
  const int pitch = FDefaultRowHeight + FGridLineWidth;
  const int totalHeight = FRowCount * pitch;
  const int vw = FVBar->sizeHint().width(), hh = FHBar->sizeHint().height();
  const bool allowV = FScrollBars == gssVertical || FScrollBars == gssBoth;
  const bool allowH = FScrollBars == gssHorizontal || FScrollBars == gssBoth;
  // Each bar takes room from the other direction, so one can make the other necessary. With
  // 16-pixel bars in a 320 by 120 grid, content of 310 by 150 needs the vertical bar, which leaves
  // 304 and so calls for the horizontal one. Content of 330 by 110 goes the other way: the
  // horizontal bar leaves 104, and the last test adds the vertical one.
  bool needV = allowV && totalHeight > Height();
  bool needH = allowH && totalWidth > Width() - (needV ? vw : 0);
  if (!needV && allowV && needH) needV = totalHeight > Height() - hh;
  // Visibility has to be settled before the ranges are worked out, because VisibleRowCount and
  // ClientWidth ask the bars whether they are hidden.
  FVBar->setVisible(needV);
  FHBar->setVisible(needH);
  FVBar->setGeometry(Width() - vw, 0, vw, Height() - (needH ? hh : 0));
  FHBar->setGeometry(0, Height() - hh, Width() - (needV ? vw : 0), hh);
  // Scroll ranges in rows and columns past the fixed ones.
  const int scrollRows = FRowCount - FFixedRows;
  const int visibleRows = VisibleRowCount();
  FVBar->setRange(0, needV ? std::max(scrollRows - visibleRows, 0) : 0);
  FVBar->setPageStep(visibleRows);
  // Walks back from the last column to find the leftmost column from which everything to the end
  // fits; that is the furthest FLeftCol worth scrolling to. With no fixed columns, four columns of
  // 65 including the line and a room of 150, columns 3 and 2 use 130 and column 1 no longer fits,
  // so lastLeft is 2.
  int lastLeft = FColCount - 1, room = ClientWidth();
  for (int c = 0; c < FFixedCols; ++c) room -= FColWidths[size_t(c)] + FGridLineWidth;
  while (lastLeft > FFixedCols && room - (FColWidths[size_t(lastLeft)] + FGridLineWidth) >= 0) {
    room -= FColWidths[size_t(lastLeft)] + FGridLineWidth;
    if (room - (FColWidths[size_t(lastLeft - 1)] + FGridLineWidth) < 0) break;
    --lastLeft;
  }
  FHBar->setRange(0, needH ? std::max(lastLeft - FFixedCols, 0) : 0);
  // Without a bar there is no scrolling in that direction, so the position returns to the first
  // row or column after the fixed ones. This also holds when FScrollBars does not allow the bar.
  if (!needV) FTopRow = FFixedRows;
  if (!needH) FLeftCol = FFixedCols;
}

// The common last step of the setters that change counts, row height or scroll position. The bars
// get their new ranges before their values, since setValue limits a value to the current range.
// When a value does change, the handler from the constructor writes it back to FTopRow or
// FLeftCol.
void TStringGrid::ClampScroll() {
  FTopRow = std::clamp(FTopRow, FFixedRows, std::max(FFixedRows, FRowCount - 1));
  FLeftCol = std::clamp(FLeftCol, FFixedCols, std::max(FFixedCols, FColCount - 1));
  UpdateScrollBars();
  if (FVBar) FVBar->setValue(FTopRow - FFixedRows);
  if (FHBar) FHBar->setValue(FLeftCol - FFixedCols);
  Widget()->update();
}

void TStringGrid::SetTopRow(int row) {
  FTopRow = row;
  ClampScroll();
}

void TStringGrid::SetLeftCol(int col) {
  FLeftCol = col;
  ClampScroll();
}

// Scrolls just far enough to show the cell: with 5 visible rows, going to row 9 makes row 5 the
// top one (9 - 5 + 1). Columns are stepped one by one because their widths differ, and the loop
// stops at the latest when the column itself is leftmost. Fixed rows and columns need no scrolling
// and are skipped.
void TStringGrid::ScrollInView(int col, int row) {
  const int visibleRows = VisibleRowCount();
  if (row >= FFixedRows) {
    if (row < FTopRow) FTopRow = row;
    else if (row >= FTopRow + visibleRows) FTopRow = row - visibleRows + 1;
  }
  if (col >= FFixedCols) {
    if (col < FLeftCol) FLeftCol = col;
    while (col >= FLeftCol + VisibleColCount() && FLeftCol < col) ++FLeftCol;
  }
  ClampScroll();
}

// Moves the current cell and the anchor together, which shrinks the selection to that one cell.
// Fixed cells and positions outside the grid are ignored.
void TStringGrid::FocusCell(int col, int row) {
  if (col < FFixedCols || row < FFixedRows || col >= FColCount || row >= FRowCount) return;
  FCol = FAnchorCol = col;
  FRow = FAnchorRow = row;
  ScrollInView(col, row);
}

// The selection spans the current cell and the anchor in whichever order they lie: anchor at
// column 2, row 3 and current cell at column 1, row 5 give columns 1 to 2 and rows 3 to 5.
TGridRect TStringGrid::Selection() const {
  TGridRect r;
  r.Left = std::min(FCol, FAnchorCol);
  r.Right = std::max(FCol, FAnchorCol);
  r.Top = std::min(FRow, FAnchorRow);
  r.Bottom = std::max(FRow, FAnchorRow);
  return r;
}

// The rectangle excludes the grid lines to the right and below. An empty rectangle means the cell
// is out of range or scrolled out of sight, and the painting and hit-testing code relies on that
// to skip it. A cell that is partly visible gets its full size.
TRect TStringGrid::CellRect(int col, int row) const {
  if (col < 0 || col >= FColCount || row < 0 || row >= FRowCount) return Rect(0, 0, 0, 0);
  const int pitch = FDefaultRowHeight + FGridLineWidth;
  const int top = RowTop(row, FFixedRows, FTopRow, pitch, ClientHeight());
  if (top < 0) return Rect(0, 0, 0, 0);
  int left = 0;
  if (col < FFixedCols) {
    for (int c = 0; c < col; ++c) left += FColWidths[size_t(c)] + FGridLineWidth;
  } else {
    if (col < FLeftCol) return Rect(0, 0, 0, 0);
    for (int c = 0; c < FFixedCols; ++c) left += FColWidths[size_t(c)] + FGridLineWidth;
    for (int c = FLeftCol; c < col; ++c) left += FColWidths[size_t(c)] + FGridLineWidth;
    if (left >= ClientWidth()) return Rect(0, 0, 0, 0);
  }
  return Rect(left, top, left + FColWidths[size_t(col)], top + FDefaultRowHeight);
}

bool TStringGrid::MouseToCell(int x, int y, int& col, int& row) const {
  col = row = -1;
  const int pitch = FDefaultRowHeight + FGridLineWidth;
  // Negative coordinates have to be turned away before RowAtY, whose division rounds toward zero
  // and would place a small negative y in row 0. Points on a scroll bar's strip are no cell
  // either.
  if (x < 0 || y < 0 || x >= ClientWidth() || y >= ClientHeight()) return false;
  const int r = RowAtY(y, FFixedRows, FTopRow, FRowCount, pitch);
  if (r < 0) return false;
  for (int c = 0; c < FColCount; ++c) {
    const TRect rect = CellRect(c, r);
    if (rect.Right <= rect.Left) continue;
    // The line to the right of a cell belongs to that cell, so no gap between columns is left
    // without a hit.
    if (x >= rect.Left && x < rect.Right + FGridLineWidth) {
      col = c;
      row = r;
      return true;
    }
  }
  return false;
}

// Measures along row 0, which has a rectangle only while it is in sight; the callers ask only for
// points within the fixed rows, where it is. Columns hidden by a width of 0 or scrolled away are
// passed over, and the first match from the left wins.
int TStringGrid::ColumnLineAt(int x) const {
  // The column whose right line lies within 3 pixels of x.
  for (int c = 0; c < FColCount; ++c) {
    const TRect rect = CellRect(c, 0);
    if (rect.Right <= rect.Left) continue;
    if (std::abs(x - rect.Right) <= 3) return c;
  }
  return -1;
}

bool TStringGrid::WidgetEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::Paint: {
      QPainter painter(Widget());
      painter.fillRect(Widget()->rect(), GridColor(Color()));
      FCanvas.BindPainter(&painter);
      // Only the fixed rows and the scrolled rows in sight are drawn.
      std::vector<int> rows;
      for (int row = 0; row < FFixedRows; ++row) rows.push_back(row);
      // The bound is inclusive to take in one row more than fits whole, so a partly visible last
      // row is drawn too. CellRect returns an empty rectangle if that row starts below the client
      // area.
      for (int row = FTopRow; row < FRowCount && row <= FTopRow + VisibleRowCount(); ++row) rows.push_back(row);
      for (int row : rows) {
        for (int col = 0; col < FColCount; ++col) {
          const TRect r = CellRect(col, row);
          if (r.Right <= r.Left || r.Bottom <= r.Top) continue;
          const bool fixed = row < FFixedRows || col < FFixedCols;
          // Grid lines: the line colour right and below each cell.
          const bool lines = fixed ? (Options & (goFixedVertLine | goFixedHorzLine)) != 0
                                   : (Options & (goVertLine | goHorzLine)) != 0;
          // Fills the cell together with its line strip in the line colour; the cell's own fill
          // then covers all but the strip.
          if (lines && FGridLineWidth > 0)
            painter.fillRect(QRect(r.Left, r.Top, r.Right - r.Left + FGridLineWidth, r.Bottom - r.Top + FGridLineWidth),
                             fixed ? QColor(0x40, 0x40, 0x40) : QColor(0xC0, 0xC0, 0xC0));
          const TGridRect sel = Selection();
          TGridDrawState state = 0;
          if (fixed) state |= gdFixed;
          const bool inSelection = !fixed && col >= sel.Left && col <= sel.Right && row >= sel.Top && row <= sel.Bottom;
          if (inSelection) state |= gdSelected;
          if (!fixed && row == FRow && col == FCol && Focused()) state |= gdFocused;
          // The clip keeps long texts and the draw handler inside the cell, and restore lifts it
          // again before the next cell's lines are painted.
          painter.save();
          painter.setClipRect(QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top));
          FCanvas.Brush.Color = fixed ? FixedColor : (inSelection ? clHighlight : clWindow);
          FCanvas.Brush.Style = bsSolid;
          FCanvas.FillRect(r);
          // The font is set afresh for each cell, so neither the highlight colour nor a change
          // made by the draw handler carries over to the next one.
          FCanvas.Font = Font;
          if (inSelection) FCanvas.Font.Color = clHighlightText;
          TRect textRect = Rect(r.Left + 2, r.Top, r.Right - 2, r.Bottom);
          DrawText(FCanvas, FCells[size_t(row)][size_t(col)], textRect,
                   DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
          // The handler runs after the standard background and text, so it draws over them.
          if (OnDrawCell) OnDrawCell(this, col, row, r, state);
          painter.restore();
        }
      }
      // The painter is local to this case, so the canvas must let go of it before it is destroyed.
      FCanvas.BindPainter(nullptr);
      return true;
    }
    case QEvent::MouseButtonPress: {
      auto* e = static_cast<QMouseEvent*>(event);
      const QPoint p = e->position().toPoint();
      Widget()->setFocus();
      int col, row;
      if (e->button() == Qt::LeftButton && (Options & goColSizing)) {
        // A press near a column line in the fixed rows starts a resize and returns early, leaving
        // the selection as it was. The start position and width are kept so that each move
        // computes the width from them and not from the previous move.
        const int line = p.y() < FFixedRows * (FDefaultRowHeight + FGridLineWidth) ? ColumnLineAt(p.x()) : -1;
        if (line >= 0) {
          FSizingCol = line;
          FSizingStart = p.x();
          FSizingWidth = FColWidths[size_t(line)];
          return TWinControl::WidgetEvent(event);
        }
      }
      if (e->button() == Qt::LeftButton && MouseToCell(p.x(), p.y(), col, row) && col >= FFixedCols &&
          row >= FFixedRows) {
        // With Shift the anchor stays, so the selection stretches from it to the pressed cell;
        // otherwise both move and a new selection begins.
        if ((e->modifiers() & Qt::ShiftModifier) && (Options & goRangeSelect)) {
          FCol = col;
          FRow = row;
        } else {
          FCol = FAnchorCol = col;
          FRow = FAnchorRow = row;
        }
        FSelecting = (Options & goRangeSelect) != 0;
        Widget()->update();
      }
      return TWinControl::WidgetEvent(event);
    }
    case QEvent::MouseMove: {
      auto* e = static_cast<QMouseEvent*>(event);
      const QPoint p = e->position().toPoint();
      if (FSizingCol >= 0 && (e->buttons() & Qt::LeftButton)) {
        // A column 64 wide gripped at x = 200 and dragged to 230 becomes 64 + 230 - 200 = 94. The
        // minimum of 1 keeps a drag from hiding the column, which a width of 0 would do.
        SetColWidth(FSizingCol, std::max(FSizingWidth + p.x() - FSizingStart, 1));
      } else if (FSelecting && (e->buttons() & Qt::LeftButton)) {
        int col, row;
        if (MouseToCell(p.x(), p.y(), col, row) && col >= FFixedCols && row >= FFixedRows &&
            (col != FCol || row != FRow)) {
          FCol = col;
          FRow = row;
          Widget()->update();
        }
      }
      const bool onLine = (Options & goColSizing) && p.y() < FFixedRows * (FDefaultRowHeight + FGridLineWidth) &&
                          ColumnLineAt(p.x()) >= 0;
      // The sizing cursor stays for the whole drag, even when the pointer leaves the fixed rows.
      Widget()->setCursor(onLine || FSizingCol >= 0 ? Qt::SplitHCursor : Qt::ArrowCursor);
      return TWinControl::WidgetEvent(event);
    }
    case QEvent::MouseButtonRelease:
      FSelecting = false;
      FSizingCol = -1;
      return TWinControl::WidgetEvent(event);
    case QEvent::KeyPress: {
      auto* e = static_cast<QKeyEvent*>(event);
      int col = FCol, row = FRow;
      switch (e->key()) {
        case Qt::Key_Down: ++row; break;
        case Qt::Key_Up: --row; break;
        case Qt::Key_Left: --col; break;
        case Qt::Key_Right: ++col; break;
        case Qt::Key_PageDown: row += VisibleRowCount(); break;
        case Qt::Key_PageUp: row -= VisibleRowCount(); break;
        case Qt::Key_Home: col = FFixedCols; break;
        case Qt::Key_End: col = FColCount - 1; break;
        default: return TWinControl::WidgetEvent(event);
      }
      // Steps and pages may run past either end; clamping here stops them at the first or last
      // cell that is not fixed.
      row = std::clamp(row, FFixedRows, FRowCount - 1);
      col = std::clamp(col, FFixedCols, FColCount - 1);
      if ((e->modifiers() & Qt::ShiftModifier) && (Options & goRangeSelect)) {
        FCol = col;
        FRow = row;
        ScrollInView(col, row);
      } else {
        FocusCell(col, row);
      }
      TWinControl::WidgetEvent(event);
      return true;
    }
    case QEvent::Wheel: {
      auto* e = static_cast<QWheelEvent*>(event);
      if (FVBar && FVBar->isVisible()) FVBar->setValue(FVBar->value() + (e->angleDelta().y() > 0 ? -3 : 3));
      return true;
    }
    case QEvent::Resize:
      UpdateScrollBars();
      ClampScroll();
      return TWinControl::WidgetEvent(event);
    default:
      return TWinControl::WidgetEvent(event);
  }
}

// TDrawGrid

TDrawGrid::TDrawGrid(TComponent* AOwner) : TWinControl(AOwner, new QWidget) {
  // The bar's value is the number of scrolled rows hidden above the view, so value 0 means the
  // first row after the fixed ones is on top.
  FScrollBar = new QScrollBar(Qt::Vertical, Widget());
  FScrollBar->hide();
  QObject::connect(FScrollBar, &QScrollBar::valueChanged, [this](int value) {
    FTopRow = FFixedRows + value;
    Widget()->update();
  });
  Widget()->setFocusPolicy(Qt::StrongFocus);
  Widget()->resize(320, 120);
  FColWidths.assign(size_t(FColCount), DefaultColWidth);
}

void TDrawGrid::SetColCount(int count) {
  FColCount = std::max(count, 1);
  FColWidths.resize(size_t(FColCount), DefaultColWidth);
  Widget()->update();
}

// The fixed rows are reduced first, because the current row and the top row are both bounded by
// them. Setting 1 row in a grid with 1 fixed row leaves 0 fixed rows and makes row 0 current.
void TDrawGrid::SetRowCount(int count) {
  FRowCount = std::max(count, 1);
  if (FFixedRows >= FRowCount) FFixedRows = FRowCount - 1;
  if (FRow >= FRowCount) FRow = FRowCount - 1;
  if (FRow < FFixedRows) FRow = FFixedRows;
  FTopRow = std::clamp(FTopRow, FFixedRows, std::max(FFixedRows, FRowCount - 1));
  UpdateScrollBar();
  Widget()->update();
}

void TDrawGrid::SetFixedRows(int count) {
  FFixedRows = std::clamp(count, 0, FRowCount - 1);
  if (FRow < FFixedRows) FRow = FFixedRows;
  if (FTopRow < FFixedRows) FTopRow = FFixedRows;
  UpdateScrollBar();
  Widget()->update();
}

int TDrawGrid::ColWidths(int col) const {
  return col >= 0 && col < FColCount ? FColWidths[size_t(col)] : 0;
}

void TDrawGrid::SetColWidth(int col, int width) {
  if (col < 0 || col >= FColCount) return;
  FColWidths[size_t(col)] = std::max(width, 0);
  Widget()->update();
}

void TDrawGrid::SetDefaultRowHeight(int height) {
  FDefaultRowHeight = std::max(height, 1);
  UpdateScrollBar();
  Widget()->update();
}

void TDrawGrid::SetGridLineWidth(int width) {
  FGridLineWidth = std::max(width, 0);
  Widget()->update();
}

void TDrawGrid::SetMinSize(int width, int height) {
  FMinWidth = std::max(width, 0);
  FMinHeight = std::max(height, 0);
  Widget()->setMinimumSize(FMinWidth, FMinHeight);
}

void TDrawGrid::SetBounds(int left, int top, int width, int height) {
  // Sizes below the minimum from SetMinSize are raised here, and the bar is then laid out for the
  // new height.
  TWinControl::SetBounds(left, top, std::max(width, FMinWidth), std::max(height, FMinHeight));
  UpdateScrollBar();
}

int TDrawGrid::VisibleScrollRows() const {
  const int pitch = FDefaultRowHeight + FGridLineWidth;
  const int room = Height() - FFixedRows * pitch;
  return std::max(room / pitch, 1);
}

// With 20 rows, 1 of them fixed, and 6 visible, the 19 scrolling rows give a range of 0 to 13; at
// 13 the top row is 14 and rows 14 to 19 are shown. If all rows fit, the bar is hidden and the
// view returns to the top.
void TDrawGrid::UpdateScrollBar() {
  if (!FScrollBar) return;
  const int scrollRows = FRowCount - FFixedRows;
  const int visible = VisibleScrollRows();
  const bool needed = scrollRows > visible;
  FScrollBar->setRange(0, needed ? scrollRows - visible : 0);
  FScrollBar->setPageStep(visible);
  const int barWidth = FScrollBar->sizeHint().width();
  FScrollBar->setGeometry(Width() - barWidth, 0, barWidth, Height());
  FScrollBar->setVisible(needed);
  if (!needed) FTopRow = FFixedRows;
}

// Goes through the bar and leaves FTopRow to its handler, so the position is limited to the bar's
// range and the two stay in step.
void TDrawGrid::Scroll(int topRow) {
  if (FScrollBar) FScrollBar->setValue(std::max(topRow - FFixedRows, 0));
}

// Columns do not scroll here, so the left edge is counted from column 0. Rows out of sight yield
// an empty rectangle, as do cells outside the grid.
TRect TDrawGrid::CellRect(int col, int row) const {
  if (col < 0 || col >= FColCount || row < 0 || row >= FRowCount) return Rect(0, 0, 0, 0);
  const int pitch = FDefaultRowHeight + FGridLineWidth;
  const int top = RowTop(row, FFixedRows, FTopRow, pitch, Height());
  if (top < 0) return Rect(0, 0, 0, 0);
  int left = 0;
  for (int c = 0; c < col; ++c) left += FColWidths[size_t(c)] + FGridLineWidth;
  return Rect(left, top, left + FColWidths[size_t(col)], top + FDefaultRowHeight);
}

int TDrawGrid::RowAt(int y) const {
  const int pitch = FDefaultRowHeight + FGridLineWidth;
  if (y < 0) return -1;
  return RowAtY(y, FFixedRows, FTopRow, FRowCount, pitch);
}

// Used by SetRow and the keyboard. Fixed rows, rows outside the grid and the row already current
// are ignored, so callers need not clamp. OnSelectCell is asked with column 0 and can refuse by
// clearing canSelect, in which case nothing changes; otherwise the row is scrolled into view and
// Click is called.
void TDrawGrid::MoveRow(int row) {
  if (row < FFixedRows || row >= FRowCount || row == FRow) return;
  bool canSelect = true;
  if (OnSelectCell) OnSelectCell(this, 0, row, canSelect);
  if (!canSelect) return;
  FRow = row;
  // Keep the new row in sight.
  const int visible = VisibleScrollRows();
  if (FRow < FTopRow) Scroll(FRow);
  else if (FRow >= FTopRow + visible) Scroll(FRow - visible + 1);
  Widget()->update();
  Click();
}

void TDrawGrid::SetRow(int row) { MoveRow(row); }

bool TDrawGrid::WidgetEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::Paint: {
      QPainter painter(Widget());
      // The window colour beyond the cells, the line colour between them.
      painter.fillRect(Widget()->rect(), QColor(Qt::white));
      int cellsWidth = 0;
      for (int c = 0; c < FColCount; ++c) cellsWidth += FColWidths[size_t(c)] + FGridLineWidth;
      // Counts the rows from the top row to the end plus the fixed ones, so the line colour stops
      // below the last row: 20 rows with 1 fixed and top row 14 give 1 + 6 = 7. The cells are
      // painted over this block and leave the lines showing.
      const int shownRows = std::min(FRowCount, FFixedRows + (FRowCount - FTopRow));
      painter.fillRect(QRect(0, 0, cellsWidth, shownRows * (FDefaultRowHeight + FGridLineWidth)), QColor(0xA0, 0xA0, 0xA0));
      FCanvas.BindPainter(&painter);
      const int lastRow = FRowCount;
      for (int row = 0; row < lastRow; ++row) {
        for (int col = 0; col < FColCount; ++col) {
          const TRect r = CellRect(col, row);
          // The loop runs over all rows; this test drops those scrolled out of sight, along with
          // columns of width 0.
          if (r.Right <= r.Left || r.Bottom <= r.Top) continue;
          TGridDrawState state = 0;
          if (row < FFixedRows) state |= gdFixed;
          if (row == FRow) state |= gdSelected | (Focused() ? gdFocused : 0);
          painter.save();
          painter.setClipRect(QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top));
          // A handler takes over the whole cell, background included; whatever it leaves unpainted
          // shows the line colour from the block underneath.
          if (OnDrawCell) {
            OnDrawCell(this, col, row, r, state);
          } else {
            FCanvas.Brush.Color = row < FFixedRows ? FixedColor : clWindow;
            FCanvas.FillRect(r);
          }
          painter.restore();
        }
      }
      FCanvas.BindPainter(nullptr);
      return true;
    }
    case QEvent::MouseButtonPress: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (e->button() == Qt::LeftButton) {
        // Only y counts, so a press to the right of the last column still picks the row. RowAt
        // gives -1 below the last row, which the comparison with FFixedRows rejects.
        const int row = RowAt(e->position().toPoint().y());
        // A press moves the current row without its own click; the release raises OnClick.
        if (row >= FFixedRows && row != FRow) {
          bool canSelect = true;
          if (OnSelectCell) OnSelectCell(this, 0, row, canSelect);
          if (canSelect) {
            FRow = row;
            Widget()->update();
          }
        }
      }
      return TWinControl::WidgetEvent(event);
    }
    case QEvent::KeyPress: {
      auto* e = static_cast<QKeyEvent*>(event);
      // MoveRow turns down a step beyond the first or last row, so no clamping is needed. These
      // keys end here, while others go on to the base class.
      if (e->key() == Qt::Key_Down) MoveRow(FRow + 1);
      else if (e->key() == Qt::Key_Up) MoveRow(FRow - 1);
      else if (e->key() == Qt::Key_Home) MoveRow(FFixedRows);
      else if (e->key() == Qt::Key_End) MoveRow(FRowCount - 1);
      else return TWinControl::WidgetEvent(event);
      return true;
    }
    case QEvent::Wheel: {
      auto* e = static_cast<QWheelEvent*>(event);
      if (FScrollBar && FScrollBar->isVisible())
        FScrollBar->setValue(FScrollBar->value() + (e->angleDelta().y() > 0 ? -1 : 1));
      return true;
    }
    case QEvent::Resize:
      UpdateScrollBar();
      return TWinControl::WidgetEvent(event);
    default:
      return TWinControl::WidgetEvent(event);
  }
}
