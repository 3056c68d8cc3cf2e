// The matrix chooser: a small borderless modal form in which the user picks rows x columns by
// moving the mouse over a grid of square cells and clicking. It marks the current selection,
// fills as many of its cells as there are items, follows the pointer with a hover rectangle
// from the first cell and writes the choice below the grid. Dragging the borders and corners
// (or out of the grid with the button held) enlarges the grid; the header moves the form; the
// info label or Escape cancels.
//
// TGridCell is the GUI support library's grid cell (TMatrixCell<TCellRect>): SetTop, SetLeft,
// SetWidth, SetHeight, GetRect, GetFillColor, SetState, Highlight, SetColors, SetHighlightBlend,
// SetPosition, GetRow, GetColumn.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/support/PropertiesPage.h"
#include "gui/widgets/MatrixCell.h"
#include "platform/vcl/Colors.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

// A hovered or clicked count grows by its remainder of the granularity: with granularity 3,
// column 5 becomes 7 and column 6 stays 6. A granularity below 1 (there is no such monitor
// count) leaves the count as it is rather than divide by zero.
inline int WithGranularity(int value, int granularity) {
  if (granularity < 1) return value;
  return value + value % granularity;
}

// The form's size is the master of the grid. SetMatrixSize only sizes the form, SetBounds passes
// on to FormResize, and FormResize works out from the paint box how many cells fit and rebuilds
// FCells. The selection (FRows x FColumns) is kept apart from the grid and may be larger than it.
// Mouse moves change only highlights and the label. A click on a hovered cell stores a new
// selection, and callers read it with GetRows and GetColumns after the modal result.
template <class TGridCell>
class TMatrixControlOf : public TForm {
 public:
  TMatrixControlOf(TComponent* AOwner, bool headerVisible, int gridRows, int gridColumns, int rows, int columns,
                   int maximumFilled)
      : TForm(AOwner), FRows(rows), FColumns(columns), FMaximum(maximumFilled) {
    // Has to run first: the lines below read captions, colours and sizes from the components it
    // creates.
    BuildComponents();
    pnlHeader->SetVisible(headerVisible);
    pnlLeftTop->SetVisible(headerVisible);
    pnlRightTop->SetVisible(headerVisible);
    // The texts and colours given to the components at build time become the starting values,
    // which ReadGuiResources may replace later.
    FCancelText = lblInfo->Caption();
    FCellsBackground = pbCells->Color();
    FInfoText = lblInfo->Font.Color;
    // The smallest form whose grid still holds one cell.
    FMinWidth = Width() + pnlCells->Width() + FCellWidth + FLeftMargin + FRightMargin - pnlCells->ClientWidth() -
                pbCells->Width();
    // The paint box's present height is swapped for that of a single row, 40 + 4 + 4 = 48 pixels,
    // while everything around it keeps its size. SetMatrixSize asks for the same height when given
    // one row.
    FMinHeight = Height() + pnlCells->Height() + FCellHeight + FBottomMargin + FTopMargin - pnlCells->ClientHeight() -
                 pbCells->Height();
    // Attached only once the minimum sizes are known. The SetMatrixSize call that follows then
    // builds the first grid through SetBounds.
    OnResize = [this](TObject* sender) { FormResize(sender); };
    SetMatrixSize(gridRows, gridColumns);
  }

  // The handler captures this form, and FCells and the other members are already destroyed when
  // the base destructor runs, so a resize raised there must not reach FormResize.
  ~TMatrixControlOf() override { OnResize = nullptr; }

  // Nesting from the outside in: pnlForm fills the form, the four borders line its edges, pnlBase
  // takes the rest and holds the header above pnlCells, and pnlCells holds the label below the
  // paint box. The corner panels are children of pnlForm and lie over the others.
  TPanel *pnlForm = nullptr, *pnlBase = nullptr, *pnlCells = nullptr, *pnlHeader = nullptr;
  TPanel *pnlTopBorder = nullptr, *pnlBottomBorder = nullptr, *pnlLeftBorder = nullptr, *pnlRightBorder = nullptr;
  TPanel *pnlLeftTop = nullptr, *pnlRightTop = nullptr, *pnlRightBottom = nullptr, *pnlLeftBottom = nullptr;
  TPaintBox *pbCells = nullptr, *pbLeftTop = nullptr, *pbRightTop = nullptr, *pbRightBottom = nullptr,
            *pbLeftBottom = nullptr;
  TLabel *lblInfo = nullptr, *lblTitle = nullptr;
  TImage* imgTitle = nullptr;
  TApplicationEvents* ApplicationEvents1 = nullptr;

  // The form's size for a grid of a rows x b columns; the resize rebuilds the grid.
  virtual void SetMatrixSize(int a, int b) {
    // Takes the paint box's current size out of the form's and puts the wanted one in, so borders,
    // header and label keep theirs. Five columns need 5 * 40 + 4 * 4 + 8 = 224 pixels, and
    // GetGridColumns turns 224 back into 5. SetBounds raises a result below the minimum.
    SetBounds(Left(), Top(),
              Width() - pnlCells->ClientWidth() + pnlCells->Width() - pbCells->Width() + b * FCellWidth +
                  (b - 1) * FColumnGap + FLeftMargin + FRightMargin,
              Height() - pnlCells->ClientHeight() + pnlCells->Height() - pbCells->Height() + a * FCellHeight +
                  (a - 1) * FRowGap + FTopMargin + FBottomMargin);
  }
  virtual void ResizeGrid(int a, int b) { SetMatrixSize(a, b); }

  // Stores the counts as given, neither rounded to the granularity nor cut to the grid. A maximum
  // of 0 or less keeps the former one. Recomputing the cell states also clears the hover
  // highlight.
  virtual void SetSelection(int rows, int columns, int maximum) {
    FRows = rows;
    FColumns = columns;
    if (maximum > 0) FMaximum = maximum;
    ApplySelectionStates();
    if (Visible()) Repaint();
  }
  // Goes through SetSelection with the unchanged counts, because a new maximum changes which
  // selected cells count as filled.
  virtual void SetMaximumFilled(int maximum) {
    if (maximum > 0) SetSelection(FRows, FColumns, maximum);
  }
  // Only stores the values: the current selection isn't rounded, and the next mouse move or click
  // is the first to use them. Values below 1 are accepted because WithGranularity then returns
  // counts unchanged.
  virtual void SetGranularity(int columnGranularity, int rowGranularity) {
    FColumnGranularity = columnGranularity;
    FRowGranularity = rowGranularity;
  }
  // The chosen matrix, not the grid on show; GetGridColumns and GetGridRows give the latter.
  virtual int GetColumns() { return FColumns; }
  virtual int GetRows() { return FRows; }
  // Inverse of the height in SetMatrixSize. The last row has no gap after it, so one gap is added
  // first and each row then costs 44 pixels: a height of 100 gives (100 + 4 - 8) / 44 = 2 rows.
  // The remainder is left blank.
  virtual int GetGridRows() {
    return (pbCells->ClientHeight() + FRowGap - FTopMargin - FBottomMargin) / (FRowGap + FCellHeight);
  }
  virtual int GetGridColumns() {
    return (pbCells->ClientWidth() + FColumnGap - FLeftMargin - FRightMargin) / (FColumnGap + FCellWidth);
  }

  // Colours, the title picture and texts from the start-up record (null: only the label and
  // the cells are brought in line with the current values). R offers GetColors()->GetColor,
  // GetText and GetImagesModule.
  template <class R>
  void ApplyGuiResources(R* record) {
    // A null pointer of type R* skips the reading but still refreshes the label and the cells.
    if (record) ReadGuiResources(*record);
    ApplyCurrentResources();
  }
  // A bare nullptr has type std::nullptr_t, from which the template can't deduce R, so it needs
  // this overload.
  void ApplyGuiResources(std::nullptr_t) { ApplyCurrentResources(); }

 private:
  // Every colour lookup passes the current value along and stores the result in its place. Nothing
  // here recolours the cells or the label; ApplyCurrentResources has to follow, as it does in
  // ApplyGuiResources.
  template <class R>
  void ReadGuiResources(R& r) {
    R* record = &r;
    {
      auto* colors = record->GetColors();
      FEmptyColor = colors->GetColor(L"cMCEmptyCell", FEmptyColor);
      FHoveredColor = colors->GetColor(L"cMCHoveredCell", FHoveredColor);
      FHoveredFilledColor = colors->GetColor(L"cMCHoveredFilledCell", FHoveredFilledColor);
      FMatrixColor = colors->GetColor(L"cMCMatrixCell", FMatrixColor);
      FMatrixFilledColor = colors->GetColor(L"cMCMatrixFilledCell", FMatrixFilledColor);
      FCellsBackground = colors->GetColor(L"cMCCellsBackground", FCellsBackground);
      FCellsBackgroundCancel = colors->GetColor(L"cMCCellsBkCancel", FCellsBackgroundCancel);
      FInfoTextCancel = colors->GetColor(L"cMCInfoTextCancel", FInfoTextCancel);
      FInfoText = colors->GetColor(L"cMCInfoText", FInfoText);
      pnlHeader->SetColor(colors->GetColor(L"cMCHeader", pnlHeader->Color()));
      pnlTopBorder->SetColor(colors->GetColor(L"cMCBorder", pnlTopBorder->Color()));
      // One name colours all four borders. The corner panels copy the border colours only in
      // FormShow, so they follow at the next show.
      for (TPanel* border : {pnlBottomBorder, pnlLeftBorder, pnlRightBorder}) border->SetColor(pnlTopBorder->Color());
      lblTitle->Font.Color = colors->GetColor(L"cMCHeaderText", lblTitle->Font.Color);
      lblTitle->FontChanged();

      // The built-in title picture stays unless the page loads, has the mc_matrix child and that
      // child names an image.
      app::TsgPropertiesPage images;
      if (images.Init(record->GetText(L"GUI_IMAGES"), -1) && !images.IsEmpty() && images.SeekChild(L"mc_matrix")) {
        const std::wstring name = images.GetChildAttribute<std::wstring>(L"image", L"", -1);
        if (!name.empty()) {
          imgTitle->Picture()->LoadFromResourceName(record->GetImagesModule(), name);
          imgTitle->Invalidate();
        }
      }
      app::TsgPropertiesPage strings;
      if (strings.Init(record->GetText(L"GUI_STRINGS"), -1) && !strings.IsEmpty()) {
        // Only stored here; the label receives the text when ShowCancel next runs. The present
        // texts are passed as the defaults.
        if (strings.SeekChild(L"mcCancelMess"))
          FCancelText = strings.GetChildAttribute<std::wstring>(L"value", FCancelText, -1);
        if (strings.SeekChild(L"matrix_settings"))
          lblTitle->SetCaption(strings.GetChildAttribute<std::wstring>(L"value", lblTitle->Caption(), -1));
      }
    }
  }

  // The label and the cells in line with the current values.
  void ApplyCurrentResources() {
    // No mouse event is at hand, so the real cursor position is converted to paint box
    // coordinates, the ones FGridRect uses. Over the grid the label shows the stored selection,
    // not the hovered cell.
    if (PtInRect(FGridRect, pbCells->ScreenToClient(GetCursorPos()))) {
      ShowChoiceColors();
      lblInfo->SetCaption(ChoiceText(FRows, FColumns));
    } else {
      ShowCancel(true);
    }
    // Existing cells took their colours when they were created, so they have to be given the new
    // ones.
    for (auto& cell : FCells) ColourCell(*cell);
  }

 public:

  // The grid, row-major, and the cell under the pointer (-1 none).
  const std::vector<std::unique_ptr<TGridCell>>& Cells() const { return FCells; }
  int HoveredIndex() const { return FHoveredIndex; }
  // The area from the first cell to the last, gaps included, in paint box coordinates; an empty
  // rectangle when the grid has no cells.
  const TRect& GridRect() const { return FGridRect; }
  const std::wstring& CancelText() const { return FCancelText; }
  int MinWidth() const { return FMinWidth; }
  int MinHeight() const { return FMinHeight; }

  // The minimum sizes apply to every caller, drags included. They are 0 until the constructor has
  // computed them, so earlier calls aren't limited by them. The pbCells test covers the time
  // before the paint box exists. A shown form may run FormResize a second time through its event,
  // which gives the same grid.
  void SetBounds(int left, int top, int width, int height) override {
    TForm::SetBounds(left, top, std::max(width, FMinWidth), std::max(height, FMinHeight));
    // A hidden form gets its resize event only when shown: rebuild the grid now.
    if (pbCells) FormResize(this);
  }

  // Fits the grid to the paint box. Existing cells are reused, but all get a new place, because a
  // changed column count moves a given index to another row and column. Selection states and
  // FGridRect depend on the new layout and are therefore renewed last.
  void FormResize(TObject*) {
    // A paint box too small for a cell can give a negative count, which would become a huge number
    // in the size_t product below.
    const int gridRows = std::max(0, GetGridRows()), gridColumns = std::max(0, GetGridColumns());
    const size_t count = static_cast<size_t>(gridRows) * static_cast<size_t>(gridColumns);
    // resize is used only to shrink: growing this way would add null pointers, so new cells are
    // created one by one below.
    if (FCells.size() > count) FCells.resize(count);
    while (FCells.size() < count) {
      auto cell = std::make_unique<TGridCell>();
      ColourCell(*cell);
      FCells.push_back(std::move(cell));
    }
    // Must be set before ApplySelectionStates, which divides the number of cells by it to find the
    // rows.
    FGridColumns = gridColumns;
    for (int r = 0; r < gridRows; ++r) {
      for (int c = 0; c < gridColumns; ++c) {
        TGridCell& cell = *FCells[static_cast<size_t>(r * gridColumns + c)];
        // Cells repeat every 44 pixels (40 plus the gap of 4), so the third row, r = 2, starts at
        // 4 + 2 * 44 = 92.
        cell.SetTop(FTopMargin + r * (FCellHeight + FRowGap));
        cell.SetLeft(FLeftMargin + c * (FCellWidth + FColumnGap));
        cell.SetWidth(FCellWidth);
        cell.SetHeight(FCellHeight);
        // Positions count from 1, so a cell's row and column are at once the matrix size it stands
        // for: the cell at r = 1, c = 2 means 2 x 3.
        cell.SetPosition(r + 1, c + 1);
        cell.Highlight(false, false);
      }
    }
    ApplySelectionStates();
    FGridRect = FCells.empty() ? TRect{} : TRect{FCells.front()->GetRect().Left, FCells.front()->GetRect().Top,
                                                 FCells.back()->GetRect().Right, FCells.back()->GetRect().Bottom};
    Repaint();
  }

  // Places the corner panels, which have no alignment of their own. The right and bottom ones are
  // measured from the client size, and their anchors keep them at those edges when the form is
  // resized later.
  void FormShow(TObject*) {
    for (TPanel* p : {pnlLeftTop, pnlLeftBottom}) p->SetLeft(0);
    for (TPanel* p : {pnlRightTop, pnlRightBottom}) p->SetLeft(ClientWidth() - p->Width() - 2);
    for (TPanel* p : {pnlLeftTop, pnlRightTop}) {
      p->SetTop(0);
      p->SetColor(pnlTopBorder->Color());
    }
    for (TPanel* p : {pnlLeftBottom, pnlRightBottom}) {
      p->SetTop(ClientHeight() - p->Height() - 2);
      p->SetColor(pnlBottomBorder->Color());
    }
    // The corners overlap the borders and the panels between them, and would be hidden or miss the
    // mouse if they lay below.
    for (TPanel* p : {pnlLeftTop, pnlRightTop, pnlRightBottom, pnlLeftBottom}) p->BringToFront();
    if (OnChooserShown()) OnChooserShown()(*this);
  }

  // Called each time a chooser shows, once it is laid out.
  static std::function<void(TMatrixControlOf& chooser)>& OnChooserShown() {
    // One hook for each instantiation of the template, shared by all its choosers. It is empty
    // until someone assigns it, hence the test in FormShow.
    static std::function<void(TMatrixControlOf&)> hook;
    return hook;
  }

  // Updates highlights, label and FHoveredIndex for the pointer's position, then enlarges the form
  // if the left button is held. The selection itself is left alone until a click.
  void pbCellsMouseMove(TObject*, TShiftState shift, int x, int y) {
    if (PtInRect(FGridRect, TPoint{x, y})) {
      // The column under the pointer, counted from 1: x = 47 gives (47 - 4 + 44) / 44 = 1 and x =
      // 48 gives 2. A gap thus counts with the column to its left. Granularity may then raise the
      // number, even past the last column of the grid.
      const int n = WithGranularity((x - FLeftMargin + FCellWidth + FColumnGap) / (FCellWidth + FColumnGap),
                                         FColumnGranularity);
      const int m = WithGranularity((y - FTopMargin + FCellHeight + FRowGap) / (FCellHeight + FRowGap),
                                         FRowGranularity);
      // The left edge of the column after the last one covered: for n = 2 it is 2 * 44 + 4 = 92.
      // Cells that reach beyond it, or beyond bottom, aren't highlighted.
      const int right = n * (FCellWidth + FColumnGap) + FLeftMargin;
      const int bottom = m * (FCellHeight + FRowGap) + FTopMargin;
      // Counts the highlighted cells in grid order, so that the first FMaximum of them are shown
      // as filled.
      int hovered = 0;
      FHoveredIndex = -1;
      for (size_t i = 0; i < FCells.size(); ++i) {
        TGridCell& cell = *FCells[i];
        TRect extended = cell.GetRect();
        // With the gaps added the cells join without holes, so a pointer between two cells still
        // finds the one to its left or above.
        extended.Right += FColumnGap;
        extended.Bottom += FRowGap;
        if (extended.Bottom > bottom || extended.Right > right) {
          cell.Highlight(false, false);
        } else {
          cell.Highlight(true, hovered < FMaximum);
          ++hovered;
        }
        // Remembers the cell really under the pointer, before granularity; the label and the click
        // each round its position themselves.
        if (PtInRect(extended, TPoint{x, y})) FHoveredIndex = static_cast<int>(i);
      }
      // The panel's colour serves as the mark that the cancel look is on, so the normal colours
      // are set only when returning from it.
      if (pnlCells->Color() == FCellsBackgroundCancel) ShowChoiceColors();
      if (FHoveredIndex >= 0) {
        const TGridCell& cell = *FCells[static_cast<size_t>(FHoveredIndex)];
        // Rounds as pbCellsClick does, so the label announces the counts a click would store.
        lblInfo->SetCaption(ChoiceText(WithGranularity(cell.GetRow(), FRowGranularity),
                                       WithGranularity(cell.GetColumn(), FColumnGranularity)));
      }
    } else {
      FHoveredIndex = -1;
      ShowCancel(true);
      for (auto& cell : FCells) cell->Highlight(false, false);
    }
    // The paint box keeps the mouse while the button is down: the form grows toward it.
    if (shift & ssLeft) {
      // Past the right edge only the width grows: in a box 224 wide, x = 250 adds 26 pixels. Past
      // the left edge the form also moves, so x = -10 makes it 10 wider and shifts it 10 to the
      // left, which holds the right edge in place.
      int left = Left(), top = Top(), width = Width(), height = Height();
      if (x > pbCells->Width()) width += x - pbCells->Width();
      if (y > pbCells->Height()) height += y - pbCells->Height();
      if (x < 0) {
        width -= x;
        left += x;
      }
      if (y < 0) {
        height -= y;
        top += y;
      }
      // Skipped when nothing changed, because SetBounds rebuilds the grid and that wipes the
      // highlights just set.
      if (width != Width() || height != Height() || left != Left() || top != Top()) SetBounds(left, top, width, height);
    }
    pbCells->Invalidate();
    // The bottom corners paint part of themselves in the colour of pnlCells, which may have
    // changed above.
    pbLeftBottom->Invalidate();
    pbRightBottom->Invalidate();
  }

  // Turns the hovered cell into the selection and updates the cell states to match. Without a
  // hovered cell the stored selection stays as it was.
  void pbCellsClick(TObject*) {
    // The upper bound matters because FormResize can shrink the grid without resetting
    // FHoveredIndex.
    if (FHoveredIndex >= 0 && FHoveredIndex < static_cast<int>(FCells.size())) {
      const TGridCell& hovered = *FCells[static_cast<size_t>(FHoveredIndex)];
      FRows = WithGranularity(hovered.GetRow(), FRowGranularity);
      FColumns = WithGranularity(hovered.GetColumn(), FColumnGranularity);
      int counter = 0;
      for (auto& cell : FCells) {
        const bool selected = cell->GetRow() <= FRows && cell->GetColumn() <= FColumns;
        cell->SetState(selected, selected && counter < FMaximum);
        if (selected) ++counter;
      }
    }
    // A click on the paint box's first pixel row or column is not a choice.
    const TPoint p = pbCells->ScreenToClient(GetCursorPos());
    // The click event carries no coordinates, so the cursor is asked for them. Setting the modal
    // result is what ends the modal form.
    if (p.x >= 1 && p.y >= 1) SetModalResult(mrOk);
  }

  // A cell's look comes from its own state, so the handlers only change states and invalidate the
  // box.
  void pbCellsPaint(TObject*) {
    TCanvas* canvas = pbCells->Canvas();
    for (const auto& cell : FCells) {
      const TRect r = cell->GetRect();
      canvas->Brush.Color = cell->GetFillColor();
      canvas->Rectangle(r.Left, r.Top, r.Right, r.Bottom);
    }
  }

  // Moving from the grid onto the label sends no further moves to the paint box, so the hover has
  // to be cleared here. Only the text changes; the colours stay.
  void lblInfoMouseMove(TObject*, TShiftState, int, int) {
    FHoveredIndex = -1;
    ShowCancel(false);
    for (auto& cell : FCells) cell->Highlight(false, false);
    pbCells->Invalidate();
  }
  // The selection changes only through SetSelection or a click on the grid, so cancelling leaves
  // the hovered choice unstored.
  void lblInfoClick(TObject*) { SetModalResult(mrCancel); }
  // Comes from the application events component rather than from one control, so it doesn't depend
  // on which control has the focus. Other keys pass through with handled untouched.
  void ApplicationEvents1ShortCut(uint16_t key, TShiftState, bool& handled) {
    if (key != 27) return;
    SetModalResult(mrCancel);
    handled = true;
  }

  // Starts a drag by noting the cursor in screen coordinates. Control coordinates wouldn't do,
  // since the controls move along with the form. Drag measures from this point, so anything that
  // can be dragged needs this handler too.
  void pnlBorderMouseDown(TObject*, TMouseButton button, TShiftState, int, int) {
    if (button == mbLeft) FAnchor = GetCursorPos();
  }
  // Each drag handler acts only while the left button is held: (dx, dy) since the last move.
  void pnlHeaderMouseMove(TObject*, TShiftState s, int, int) { Drag(s, true, true, 0, 0); }
  // Dragging up by 10 gives dy = -10: the top moves by -10 and the height grows by 10, so the
  // bottom edge stays put.
  void pnlTopBorderMouseMove(TObject*, TShiftState s, int, int) { Drag(s, false, true, 0, -1); }
  void pnlBottomBorderMouseMove(TObject*, TShiftState s, int, int) { Drag(s, false, false, 0, 1); }
  void pnlLeftBorderMouseMove(TObject*, TShiftState s, int, int) { Drag(s, true, false, -1, 0); }
  void pnlRightBorderMouseMove(TObject*, TShiftState s, int, int) { Drag(s, false, false, 1, 0); }
  // The corners combine the settings of the two borders that meet there.
  void pnlLeftTopMouseMove(TObject*, TShiftState s, int, int) { Drag(s, true, true, -1, -1); }
  void pnlRightTopMouseMove(TObject*, TShiftState s, int, int) { Drag(s, false, true, 1, -1); }
  void pnlRightBottomMouseMove(TObject*, TShiftState s, int, int) { Drag(s, false, false, 1, 1); }
  void pnlLeftBottomMouseMove(TObject*, TShiftState s, int, int) { Drag(s, true, false, -1, 1); }

  // Paints only the inner part in the header's colour; the rest keeps the border colour of the
  // panel. With a box of 20 and borders of 4 the points are (20, 4), (20, 20) and (4, 20), so the
  // slanted edge joins the inner edges of both borders.
  void pbLeftTopPaint(TObject*) {
    const int w = pbLeftTop->Width(), h = pbLeftTop->Height();
    Triangle(pbLeftTop, pnlHeader->Color(), {{w, pnlTopBorder->Height()}, {w, h}, {pnlLeftBorder->Width(), h}});
  }
  void pbRightTopPaint(TObject*) {
    const int w = pbRightTop->Width(), h = pbRightTop->Height();
    Triangle(pbRightTop, pnlHeader->Color(), {{0, pnlTopBorder->Height()}, {w - pnlRightBorder->Width(), h}, {0, h}});
  }
  // Mirrors the top corners, but borders on the cell area and so takes its colour. With a box of
  // 30 and borders of 4 the points are (0, 0), (0, 26) and (26, 0).
  void pbRightBottomPaint(TObject*) {
    const int w = pbRightBottom->Width(), h = pbRightBottom->Height();
    Triangle(pbRightBottom, pnlCells->Color(), {{0, 0}, {0, h - pnlBottomBorder->Height()}, {w - pnlRightBorder->Width(), 0}});
  }
  void pbLeftBottomPaint(TObject*) {
    const int w = pbLeftBottom->Width(), h = pbLeftBottom->Height();
    Triangle(pbLeftBottom, pnlCells->Color(), {{pnlLeftBorder->Width(), 0}, {w, 0}, {w, h - pnlBottomBorder->Height()}});
  }

 private:
  TPanel* NewPanel(TWinControl* parent, const char* name, TAlign align) {
    auto* panel = new TPanel(this);
    panel->SetName(name);
    panel->BevelOuter = bvNone;
    panel->SetParent(parent);
    panel->SetAlign(align);
    return panel;
  }

  // Hands the panel back through the reference and the paint box as the result. The box fills the
  // panel and so receives its mouse events. Only the start of a drag is wired here; the caller
  // adds the move and paint handlers, and FormShow sets the place.
  TPaintBox* NewCorner(TPanel*& panel, const char* panelName, const char* boxName, int size, TCursor cursor) {
    panel = NewPanel(pnlForm, panelName, alNone);
    panel->SetBounds(0, 0, size, size);
    auto* box = new TPaintBox(this);
    box->SetName(boxName);
    box->SetParent(panel);
    box->SetAlign(alClient);
    box->SetCursor(cursor);
    box->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) { pnlBorderMouseDown(s, b, sh, x, y); };
    return box;
  }

  // Creates the components and wires their handlers. It relies on no grid being there yet; the
  // constructor builds that afterwards.
  void BuildComponents() {
    SetBorderStyle(bsNone);
    SetColor(clWindow);
    Position = poDefault;
    // Calls the base version directly, because the override would go on to the grid. The
    // constructor's SetMatrixSize soon replaces this size.
    TForm::SetBounds(Left(), Top(), 513, 529);
    OnShow = [this](TObject* s) { FormShow(s); };
    ApplicationEvents1 = new TApplicationEvents(this);
    ApplicationEvents1->OnShortCut = [this](uint16_t key, TShiftState shift, bool& handled) {
      ApplicationEvents1ShortCut(key, shift, handled);
    };

    pnlForm = NewPanel(this, "pnlForm", alClient);
    auto down = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) { pnlBorderMouseDown(s, b, sh, x, y); };
    pnlTopBorder = NewPanel(pnlForm, "pnlTopBorder", alTop);
    pnlBottomBorder = NewPanel(pnlForm, "pnlBottomBorder", alBottom);
    pnlLeftBorder = NewPanel(pnlForm, "pnlLeftBorder", alLeft);
    pnlRightBorder = NewPanel(pnlForm, "pnlRightBorder", alRight);
    pnlTopBorder->SetHeight(4);
    pnlBottomBorder->SetHeight(4);
    pnlLeftBorder->SetWidth(4);
    pnlRightBorder->SetWidth(4);
    for (TPanel* b : {pnlTopBorder, pnlBottomBorder, pnlLeftBorder, pnlRightBorder}) {
      b->SetColor(clWhite);
      b->OnMouseDown = down;
    }
    pnlTopBorder->SetCursor(crSizeNS);
    pnlBottomBorder->SetCursor(crSizeNS);
    pnlLeftBorder->SetCursor(crSizeWE);
    pnlRightBorder->SetCursor(crSizeWE);
    pnlTopBorder->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { pnlTopBorderMouseMove(s, sh, x, y); };
    pnlBottomBorder->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { pnlBottomBorderMouseMove(s, sh, x, y); };
    pnlLeftBorder->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { pnlLeftBorderMouseMove(s, sh, x, y); };
    pnlRightBorder->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { pnlRightBorderMouseMove(s, sh, x, y); };

    pnlBase = NewPanel(pnlForm, "pnlBase", alClient);
    pnlHeader = NewPanel(pnlBase, "pnlHeader", alTop);
    pnlHeader->SetHeight(30);
    pnlHeader->SetColor(clBlack);
    pnlHeader->SetCursor(crSizeAll);
    pnlCells = NewPanel(pnlBase, "pnlCells", alClient);

    // The picture and the title lie on the header and take the mouse there, so they share its
    // handlers; otherwise the form couldn't be dragged by them.
    auto headerMove = [this](TObject* s, TShiftState sh, int x, int y) { pnlHeaderMouseMove(s, sh, x, y); };
    pnlHeader->OnMouseDown = down;
    pnlHeader->OnMouseMove = headerMove;
    imgTitle = new TImage(this);
    imgTitle->SetName("imgTitle");
    imgTitle->SetParent(pnlHeader);
    imgTitle->SetBounds(4, 3, 24, 24);
    imgTitle->Center = true;
    imgTitle->Transparent = true;
    DrawTitlePicture();
    imgTitle->OnMouseDown = down;
    imgTitle->OnMouseMove = headerMove;
    lblTitle = new TLabel(this);
    lblTitle->SetName("lblTitle");
    lblTitle->SetParent(pnlHeader);
    lblTitle->SetBounds(34, 8, 200, 16);
    lblTitle->SetTransparent(true);
    lblTitle->Font.Color = clWhite;
    lblTitle->Font.Style = fsBold;
    lblTitle->Font.SetHeight(-11);
    lblTitle->FontChanged();
    lblTitle->SetCaption(L"Matrix Settings");
    lblTitle->OnMouseDown = down;
    lblTitle->OnMouseMove = headerMove;

    lblInfo = new TLabel(this);
    lblInfo->SetName("lblInfo");
    // Keeps the label at its set height and full width instead of shrinking it to the text, so the
    // whole strip can be clicked.
    lblInfo->AutoSize = false;
    lblInfo->SetParent(pnlCells);
    lblInfo->SetHeight(22);
    lblInfo->SetAlign(alBottom);
    lblInfo->SetAlignment(taCenter);
    lblInfo->SetLayout(tlCenter);
    lblInfo->SetTransparent(true);
    lblInfo->Font.Style = fsBold;
    lblInfo->Font.SetHeight(-13);
    lblInfo->FontChanged();
    lblInfo->SetCaption(L"CANCEL");
    lblInfo->OnClick = [this](TObject* s) { lblInfoClick(s); };
    lblInfo->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { lblInfoMouseMove(s, sh, x, y); };
    pbCells = new TPaintBox(this);
    pbCells->SetName("pbCells");
    pbCells->SetParent(pnlCells);
    pbCells->SetAlign(alClient);
    pbCells->SetColor(clBtnFace);
    pbCells->OnClick = [this](TObject* s) { pbCellsClick(s); };
    pbCells->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { pbCellsMouseMove(s, sh, x, y); };
    pbCells->OnPaint = [this](TObject* s) { pbCellsPaint(s); };

    pbLeftTop = NewCorner(pnlLeftTop, "pnlLeftTop", "pbLeftTop", 20, crSizeNWSE);
    pbRightTop = NewCorner(pnlRightTop, "pnlRightTop", "pbRightTop", 20, crSizeNESW);
    pbRightBottom = NewCorner(pnlRightBottom, "pnlRightBottom", "pbRightBottom", 30, crSizeNWSE);
    pbLeftBottom = NewCorner(pnlLeftBottom, "pnlLeftBottom", "pbLeftBottom", 30, crSizeNESW);
    // Used when the form is resized after FormShow has placed the corners. The top left one needs
    // no setting, as its place doesn't change.
    pnlRightTop->Anchors = akTop | akRight;
    pnlRightBottom->Anchors = akRight | akBottom;
    pnlLeftBottom->Anchors = akLeft | akBottom;
    pbLeftTop->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { pnlLeftTopMouseMove(s, sh, x, y); };
    pbRightTop->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { pnlRightTopMouseMove(s, sh, x, y); };
    pbRightBottom->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { pnlRightBottomMouseMove(s, sh, x, y); };
    pbLeftBottom->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { pnlLeftBottomMouseMove(s, sh, x, y); };
    pbLeftTop->OnPaint = [this](TObject* s) { pbLeftTopPaint(s); };
    pbRightTop->OnPaint = [this](TObject* s) { pbRightTopPaint(s); };
    pbRightBottom->OnPaint = [this](TObject* s) { pbRightBottomPaint(s); };
    pbLeftBottom->OnPaint = [this](TObject* s) { pbLeftBottomPaint(s); };
  }

  // The title picture until a GUI page names another: a 3 x 3 grid, its first 2 x 2 filled.
  void DrawTitlePicture() {
    TBitmap* picture = imgTitle->Picture();
    picture->SetSize(24, 24);
    TCanvas* c = picture->Canvas();
    c->Brush.Color = clBlack;
    c->FillRect(Rect(0, 0, 24, 24));
    c->Pen.Color = clWhite;
    for (int r = 0; r < 3; ++r) {
      for (int col = 0; col < 3; ++col) {
        // The same values that FMatrixFilledColor and FEmptyColor start with, so the picture
        // resembles the default grid.
        c->Brush.Color = r < 2 && col < 2 ? 0xC0A0A0 : 0xFFFFFF;
        // Squares repeat every 8 pixels with a free pixel between them; the last runs from 1 + 2 *
        // 8 = 17 to 8 + 2 * 8 = 24, the edge of the bitmap.
        c->Rectangle(1 + col * 8, 1 + r * 8, 8 + col * 8, 8 + r * 8);
      }
    }
  }

  // Needed both for a newly created cell and after a colour change, since the cells are handed the
  // colours rather than looking them up here.
  void ColourCell(TGridCell& cell) {
    cell.SetHighlightBlend(FBlend1, FBlend2);
    cell.SetColors(FEmptyColor, FMatrixColor, FMatrixFilledColor, FHoveredColor, FHoveredFilledColor);
  }

  // Selected cells fill in grid order up to the maximum; selected columns beyond the grid's
  // right edge count too, so a row cut by the edge uses up its items.
  void ApplySelectionStates() {
    int counter = 0;
    size_t i = 0;
    const int gridColumns = FGridColumns;
    // The rows follow from the number of cells, so FGridColumns must match FCells. Without columns
    // there is nothing to divide and both loops are skipped.
    const int gridRows = gridColumns > 0 ? static_cast<int>(FCells.size()) / gridColumns : 0;
    for (int r = 0; r < gridRows; ++r) {
      for (int c = 0; c < gridColumns; ++c, ++i) {
        TGridCell& cell = *FCells[i];
        cell.Highlight(false, false);
        if (r < FRows && c < FColumns) {
          cell.SetState(true, counter < FMaximum);
          ++counter;
        } else {
          cell.SetState(false, false);
        }
      }
      // With 4 grid columns, a 2 x 6 selection and a maximum of 8, the first row fills 4 cells and
      // adds 2 unseen ones. The second row starts at 6, so only its first two cells are filled.
      if (r < FRows && FColumns > gridColumns) counter += FColumns - gridColumns;
    }
  }

  // For 2 rows, 3 columns and a maximum of 8 the text is "2 x 3 = 6 (8)".
  std::wstring ChoiceText(int rows, int columns) const {
    return std::to_wstring(rows) + L" x " + std::to_wstring(columns) + L" = " + std::to_wstring(rows * columns) + L" (" +
           std::to_wstring(FMaximum) + L")";
  }

  // Counterpart of ShowCancel(true): both set the same label and panel colours, so a colour added
  // to one belongs in the other too.
  void ShowChoiceColors() {
    pnlCells->SetColor(FCellsBackground);
    lblInfo->Font.Color = FInfoText;
    lblInfo->FontChanged();
  }

  // The cancel text in the label; with `colours` also the cancel colours.
  void ShowCancel(bool colours) {
    lblInfo->SetCaption(FCancelText);
    if (!colours) return;
    lblInfo->Font.Color = FInfoTextCancel;
    lblInfo->FontChanged();
    pnlCells->SetColor(FCellsBackgroundCancel);
  }

  // Moves or resizes the form by the cursor's move since the last event: `moveX`/`moveY`
  // shift the left or top edge (which then also resizes when `growX`/`growY` is -1); a growth
  // of 1 moves the right or bottom edge.
  void Drag(TShiftState shift, bool moveX, bool moveY, int growX, int growY) {
    if (!(shift & ssLeft)) return;
    const TPoint p = GetCursorPos();
    // Measured on the screen from the last handled event, not from the start of the drag.
    const int dx = p.x - FAnchor.x, dy = p.y - FAnchor.y;
    int left = Left(), top = Top(), width = Width(), height = Height();
    if (moveX) left += dx;
    if (moveY) top += dy;
    width += growX * dx;
    height += growY * dy;
    // Also rebuilds the grid, so cells appear or vanish while an edge is dragged. With both
    // growths 0, as for the header, the size stays and the form only moves.
    SetBounds(left, top, width, height);
    // Moved along with each event; otherwise the next one would add the same distance again.
    FAnchor = p;
    Repaint();
  }

  void Triangle(TPaintBox* box, TColor colour, std::vector<TPoint> points) {
    TCanvas* canvas = box->Canvas();
    // No outline, so the fill colour alone meets the border colour along the slanted edge.
    canvas->Pen.Style = psClear;
    canvas->Brush.Color = colour;
    canvas->Polygon(points);
  }

  // Owns the cells, row by row with FGridColumns to a row: the cell at r, c counted from 0 has
  // index r * FGridColumns + c.
  std::vector<std::unique_ptr<TGridCell>> FCells;
  // Margins, gaps and cell sizes enter the size computation, its inverse, the cell placement and
  // the hover test alike, and those agree only while they all use these fields.
  int FTopMargin = 4, FLeftMargin = 4, FRightMargin = 4, FBottomMargin = 4;
  int FRowGap = 4, FColumnGap = 4;
  int FCellWidth = 40, FCellHeight = 40;
  int FColumnGranularity = 1, FRowGranularity = 1;
  // The selection as counts, not indexes. It may exceed the visible grid, which then shows only
  // part of it.
  int FRows, FColumns;
  int FMaximum;
  int FGridColumns = 0;
  TRect FGridRect{};
  // Screen position of the cursor at the last drag event; it means something only while a drag is
  // under way.
  TPoint FAnchor{};
  std::wstring FCancelText;
  int FHoveredIndex = -1;
  // TColor keeps blue in the high byte and red in the low one, so 0xFFDCDC is a light blue.
  TColor FEmptyColor = 0xFFFFFF;
  TColor FHoveredColor = 0x808080;
  TColor FHoveredFilledColor = 0x000000;
  TColor FMatrixColor = 0xFFDCDC;
  TColor FMatrixFilledColor = 0xC0A0A0;
  TColor FCellsBackground = clBtnFace;
  TColor FCellsBackgroundCancel = 0xC0C0C0;
  TColor FInfoTextCancel = 0xFFFFFF;
  TColor FInfoText = clWindowText;
  double FBlend1 = 1.0, FBlend2 = 1.0;
  // Zero means no limit yet; the constructor sets both once the components exist.
  int FMinWidth = 0, FMinHeight = 0;
};

// The chooser the stack windows show, over the GUI support library's grid cell.
using TMatrixControl = TMatrixControlOf<app::TMatrixCell<app::TCellRect>>;
