// The string grid (and the Tnt Unicode one): cells of wide text by column and row, fixed
// rows and columns shown as headers.
#pragma once

#include <vector>

#include "platform/vcl/Controls.h"

// The string grid (and the Tnt Unicode one): cells of wide text by column and row, fixed rows
// and columns that stay in place while the others scroll (vertical and horizontal scroll
// bars as ScrollBars allows), a current cell and, with goRangeSelect, a selected range made by
// dragging or shift-clicking. Every cell is first drawn plainly (fixed colour or window
// colour, its text) and then handed to OnDrawCell, which may paint over it, as the VCL's
// DefaultDrawing does. Columns are resized by dragging a line of a fixed row (goColSizing).
struct TGridCoord {
  int X = 0;
  int Y = 0;
};
struct TGridRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
};
enum TGridOptionFlag : uint32_t {
  goFixedVertLine = 1, goFixedHorzLine = 2, goVertLine = 4, goHorzLine = 8, goRangeSelect = 16,
  goDrawFocusSelected = 32, goRowSelect = 64, goColSizing = 128, goEditing = 256, goThumbTracking = 512
};
using TGridOptions = uint32_t;
enum TGridDrawStateFlag : uint8_t { gdSelected = 1, gdFocused = 2, gdFixed = 4 };
using TGridDrawState = uint8_t;
using TDrawCellEvent = std::function<void(TObject* Sender, int ACol, int ARow, const TRect& Rect, TGridDrawState State)>;
enum TGridScrollStyle { gssNone, gssHorizontal, gssVertical, gssBoth };

class TStringGrid : public TWinControl {
 public:
  explicit TStringGrid(TComponent* AOwner);
  int ColCount() const { return FColCount; }
  int RowCount() const { return FRowCount; }
  void SetColCount(int count);
  // At least one row more than the fixed ones, as the VCL keeps it.
  void SetRowCount(int count);
  int FixedCols() const { return FFixedCols; }
  int FixedRows() const { return FFixedRows; }
  void SetFixedCols(int count);
  void SetFixedRows(int count);
  System::WideString Cells(int col, int row) const;
  void SetCell(int col, int row, const System::WideString& text);
  int ColWidths(int col) const;
  void SetColWidth(int col, int width);
  int ColWidth(int col) const { return ColWidths(col); }
  int DefaultRowHeight() const { return FDefaultRowHeight; }
  void SetDefaultRowHeight(int height);
  int GridLineWidth() const { return FGridLineWidth; }
  TGridOptions Options = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect;
  TGridScrollStyle ScrollBars() const { return FScrollBars; }
  void SetScrollBars(TGridScrollStyle style);
  bool DoubleBuffered = false;  // Qt always draws through a back buffer
  TColor FixedColor = clBtnFace;

  // The current cell; setting it collapses the selection onto it and scrolls it into sight.
  int Row() const { return FRow; }
  int Col() const { return FCol; }
  void SetRow(int row) { FocusCell(FCol, row); }
  void SetCol(int col) { FocusCell(col, FRow); }
  void FocusCell(int col, int row);
  int TopRow() const { return FTopRow; }
  void SetTopRow(int row);
  int LeftCol() const { return FLeftCol; }
  void SetLeftCol(int col);
  TGridRect Selection() const;
  int VisibleRowCount() const;
  int VisibleColCount() const;

  // The cell's rectangle in the grid's client pixels; empty when scrolled out of sight.
  TRect CellRect(int col, int row) const;
  // The cell under a client point; false (and -1, -1) outside every cell.
  bool MouseToCell(int x, int y, int& col, int& row) const;
  // The width inside the vertical scroll bar, the height above the horizontal one.
  int ClientWidth() const;
  int ClientHeight() const;
  TCanvas* Canvas() { return &FCanvas; }

  TDrawCellEvent OnDrawCell;

  bool WidgetEvent(QEvent* event) override;

 private:
  void UpdateScrollBars();
  void ClampScroll();
  void ScrollInView(int col, int row);
  int ColumnLineAt(int x) const;
  int FColCount = 5, FRowCount = 5, FFixedCols = 1, FFixedRows = 1;
  int FDefaultRowHeight = 24, FGridLineWidth = 1;
  int FRow = 1, FCol = 1, FAnchorRow = 1, FAnchorCol = 1, FTopRow = 1, FLeftCol = 1;
  TGridScrollStyle FScrollBars = gssBoth;
  std::vector<int> FColWidths;
  std::vector<std::vector<System::WideString>> FCells;  // by row, then column
  TCanvas FCanvas;
  bool FSelecting = false;
  int FSizingCol = -1, FSizingStart = 0, FSizingWidth = 0;
  class QScrollBar* FVBar = nullptr;
  class QScrollBar* FHBar = nullptr;
};
using TTntStringGrid = TStringGrid;

// The owner-drawn grid (and the Tnt one): the owner paints every cell in OnDrawCell. Rows are
// DefaultRowHeight high with GridLineWidth lines between them; fixed rows stay at the top
// while the other rows scroll. Whole rows are selected. Setting Row to another row (by
// program, by keyboard or by a mouse press) asks OnSelectCell and then raises OnClick, as the
// VCL grid does; setting it to the row it has raises nothing.
using TSelectCellEvent = std::function<void(TObject* Sender, int ACol, int ARow, bool& CanSelect)>;

class TDrawGrid : public TWinControl {
 public:
  explicit TDrawGrid(TComponent* AOwner);
  int ColCount() const { return FColCount; }
  void SetColCount(int count);
  int RowCount() const { return FRowCount; }
  // At least one row; fewer rows than fixed ones lower the fixed count.
  void SetRowCount(int count);
  int FixedRows() const { return FFixedRows; }
  void SetFixedRows(int count);
  int ColWidths(int col) const;
  void SetColWidth(int col, int width);
  int DefaultColWidth = 64;
  int DefaultRowHeight() const { return FDefaultRowHeight; }
  void SetDefaultRowHeight(int height);
  int GridLineWidth() const { return FGridLineWidth; }
  void SetGridLineWidth(int width);
  int Row() const { return FRow; }
  void SetRow(int row);
  int TopRow() const { return FTopRow; }
  // The cell's rectangle in the grid's pixels; empty when it is scrolled out of sight.
  TRect CellRect(int col, int row) const;
  // The row under a point of the grid, -1 when none.
  int RowAt(int y) const;
  void SetMinSize(int width, int height);
  int MinWidth() const { return FMinWidth; }
  int MinHeight() const { return FMinHeight; }
  // Valid for drawing while OnDrawCell runs; measures text at any time.
  TCanvas* Canvas() { return &FCanvas; }
  TColor FixedColor = clBtnFace;

  TDrawCellEvent OnDrawCell;
  TSelectCellEvent OnSelectCell;

  bool WidgetEvent(QEvent* event) override;
  void SetBounds(int left, int top, int width, int height) override;

 private:
  int VisibleScrollRows() const;
  void UpdateScrollBar();
  void Scroll(int topRow);
  void MoveRow(int row);
  int FColCount = 5, FRowCount = 5, FFixedRows = 1, FDefaultRowHeight = 24, FGridLineWidth = 1;
  int FRow = 1, FTopRow = 1, FMinWidth = 0, FMinHeight = 0;
  std::vector<int> FColWidths;
  TCanvas FCanvas;
  class QScrollBar* FScrollBar = nullptr;
};
using TTntDrawGrid = TDrawGrid;
