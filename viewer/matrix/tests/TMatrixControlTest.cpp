/*
 * Exercises a matrix chooser, a form on which the user picks a number of rows and columns by
 * pointing at cells in a paint box. The tests build a form, call its mouse, click and shortcut
 * handlers directly, and then read back the cells, the label, the bounds and the modal result.
 * Moves inside the grid pass paint-box coordinates, while clicks and border drags depend on the
 * screen cursor, so a test places the cursor before calling those. A move has to come before the
 * click that chooses its cell, just as a mouse-down comes before a border drag. Most cases use a
 * fake cell whose state reads as text; the last uses the real cell and compares colours.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "platform/vcl/Forms.h"
#include "viewer/matrix/TMatrixControl.h"
#include "viewer/matrix/tests/FakeGridCell.h"

namespace {

using Chooser = TMatrixControlOf<FakeGridCell>;

// The grid as text, one line per row: F filled, S selected, '.' outside; with hover shown,
// H hovered and filled, h hovered.
std::string States(const Chooser& chooser, bool hover = false) {
  // Rows are 1-based, so 0 means no row seen yet and no separator is written before the first. The
  // text reads correctly because the cells come row by row, left to right.
  std::string out;
  int row = 0;
  for (const auto& cell : chooser.Cells()) {
    if (cell->GetRow() != row && row != 0) out += '|';
    row = cell->GetRow();
    // With hover shown, a hovered cell hides its selection state, while cells outside the hover
    // rectangle still print F, S or a dot. A 1 x 1 selection therefore shows as F once the pointer
    // has left.
    if (hover && cell->Hovered()) {
      out += cell->HoverFilled() ? 'H' : 'h';
    } else {
      // Filled is tested first, so S marks the part of the selection that the maximum did not
      // reach.
      out += cell->Filled() ? 'F' : cell->Selected() ? 'S' : '.';
    }
  }
  return out;
}

// The paint-box point at the centre of grid cell (row, column), both 1-based.
TPoint CellCentre(int row, int column) { return TPoint{4 + (column - 1) * 44 + 20, 4 + (row - 1) * 44 + 20}; }

// Holds no state between calls: each test makes its own chooser and owns it through the returned
// pointer.
class MatrixChooserTest : public ::testing::Test {
 protected:
  // Takes the grid size first, then the selection and the maximum, with the header flag last,
  // whereas the constructor wants the flag second. The fixed position at 100, 80 keeps screen
  // point 0, 0 off the form, which the resource tests rely on.
  std::unique_ptr<Chooser> Make(int gridRows, int gridColumns, int rows, int columns, int maximum, bool header = false) {
    auto c = std::make_unique<Chooser>(nullptr, header, gridRows, gridColumns, rows, columns, maximum);
    c->SetLeft(100);
    c->SetTop(80);
    c->Show();
    return c;
  }
  // Goes straight to the handler without moving the screen cursor. Cells are 40 pixels wide at a
  // pitch of 44 after a margin of 4, so row 3, column 2 becomes x = 4 + 44 + 20 = 68 and y = 4 +
  // 88 + 20 = 112.
  void Hover(Chooser& c, int row, int column, TShiftState shift = 0) {
    const TPoint p = CellCentre(row, column);
    c.pbCellsMouseMove(c.pbCells, shift, p.x, p.y);
  }
  // Puts the cursor on a point of the paint box and clicks there.
  void ClickAt(Chooser& c, int x, int y) {
    // The click handler receives no coordinates, so the point is turned into screen coordinates
    // and the real cursor is put there first.
    const TPoint s = c.pbCells->ClientToScreen(TPoint{x, y});
    SetCursorPos(s.x, s.y);
    c.pbCellsClick(c.pbCells);
  }
};

TEST_F(MatrixChooserTest, GridSizeFollowsTheForm) {
  const struct {
    int gridRows, gridColumns;
  } cases[] = {{5, 5}, {1, 1}, {3, 8}, {10, 11}};
  for (const auto& g : cases) {
    // A paint box for n cells measures 44n + 4 pixels: n cells of 40, gaps of 4 between them and a
    // margin of 4 at both ends. Five columns give 224.
    auto c = Make(g.gridRows, g.gridColumns, 1, 1, 1);
    EXPECT_EQ(c->GetGridRows(), g.gridRows);
    EXPECT_EQ(c->GetGridColumns(), g.gridColumns);
    EXPECT_EQ(c->Cells().size(), static_cast<size_t>(g.gridRows * g.gridColumns));
    EXPECT_EQ(c->pbCells->Width(), g.gridColumns * 44 - 4 + 8);
    EXPECT_EQ(c->pbCells->Height(), g.gridRows * 44 - 4 + 8);
    EXPECT_EQ(c->GridRect(), Rect(4, 4, 4 + g.gridColumns * 44 - 4, 4 + g.gridRows * 44 - 4));
    const FakeGridCell& last = *c->Cells().back();
    EXPECT_EQ(last.GetRow(), g.gridRows);
    EXPECT_EQ(last.GetColumn(), g.gridColumns);
  }
  // A paint box of 499 x 463 holds 11 columns and 10 rows.
  auto c = Make(2, 2, 1, 1, 1);
  // Width less paint-box width is what the form needs around the box, so adding 499 sets the box
  // to exactly that. 11 columns need 488 pixels and 12 would need 532; 10 rows need 444 and 11
  // would need 488.
  c->SetBounds(c->Left(), c->Top(), c->Width() - c->pbCells->Width() + 499, c->Height() - c->pbCells->Height() + 463);
  EXPECT_EQ(c->pbCells->Width(), 499);
  EXPECT_EQ(c->GetGridColumns(), 11);
  EXPECT_EQ(c->GetGridRows(), 10);
  EXPECT_EQ(c->Cells().size(), 110u);
}

TEST_F(MatrixChooserTest, MinimumSizeKeepsOneCell) {
  // A grid size of 0 is raised to 1 in both directions.
  auto c = Make(0, 0, 1, 1, 1);
  EXPECT_EQ(c->GetGridRows(), 1);
  EXPECT_EQ(c->GetGridColumns(), 1);
  c->SetBounds(c->Left(), c->Top(), 10, 10);
  EXPECT_EQ(c->Width(), c->MinWidth());
  EXPECT_EQ(c->Cells().size(), 1u);
  EXPECT_EQ(c->GridRect(), Rect(4, 4, 44, 44));
}

// The maximum is used up row by row from the top left. For 2 x 3 with 4 items, row 1 takes three
// and row 2 the last one, leaving two cells selected but not filled.
TEST_F(MatrixChooserTest, SelectionFillsAsManyCellsAsThereAreItems) {
  const struct {
    int gridRows, gridColumns, rows, columns, maximum;
    const char* states;
  } cases[] = {
      {3, 3, 2, 3, 4, "FFF|FSS|..."},
      {3, 3, 3, 3, 9, "FFF|FFF|FFF"},
      {2, 3, 1, 5, 4, "FFF|..."},    // the two columns beyond the edge count: 5 used
      {2, 3, 2, 5, 4, "FFF|SSS"},    // so row 2 has nothing left to fill
      {2, 3, 2, 3, 4, "FFF|FSS"},
      {2, 2, 5, 1, 3, "F.|F."},      // rows beyond the grid are not shown
      {2, 2, 0, 0, 3, "..|.."},
  };
  for (const auto& t : cases) {
    auto c = Make(t.gridRows, t.gridColumns, t.rows, t.columns, t.maximum);
    EXPECT_EQ(States(*c), t.states) << t.rows << "x" << t.columns << " max " << t.maximum;
    // The selection is kept as given even where the grid cannot show it: 5 rows on a 2-row grid
    // still read back as 5.
    EXPECT_EQ(c->GetRows(), t.rows);
    EXPECT_EQ(c->GetColumns(), t.columns);
  }
  auto c = Make(3, 3, 1, 1, 1);
  c->SetSelection(2, 3, 4);
  EXPECT_EQ(States(*c), "FFF|FSS|...");
  c->SetSelection(2, 2, 0);  // a maximum of 0 keeps the one there
  EXPECT_EQ(States(*c), "FF.|FF.|...");
  // Lowering the maximum recolours the current 2 x 2 selection at once: one cell stays filled and
  // three become merely selected.
  c->SetMaximumFilled(1);
  EXPECT_EQ(States(*c), "FS.|SS.|...");
  c->SetMaximumFilled(0);
  EXPECT_EQ(States(*c), "FS.|SS.|...");
}

// The label reads rows x columns = product, with the maximum in brackets. It counts the grown size
// even past the grid's edge, so 7 columns show on a grid of 5, where only the five visible cells
// are marked.
TEST_F(MatrixChooserTest, HoverFollowsThePointerAndGrowsByTheGranularitysRemainder) {
  const struct {
    int columnGranularity, rowGranularity, row, column;
    const char* hovered;
    const wchar_t* label;
  } cases[] = {
      {1, 1, 3, 2, "HH...|HH...|hh...|.....", L"3 x 2 = 6 (4)"},
      {2, 1, 3, 2, "HH...|HH...|hh...|.....", L"3 x 2 = 6 (4)"},
      {2, 1, 2, 3, "HHHH.|hhhh.|.....|.....", L"2 x 4 = 8 (4)"},
      // A count grows by its remainder of the granularity: 5 becomes 7 (5 + 5 mod 3), not 6,
      // and 2 becomes 4.
      {3, 1, 1, 5, "HHHHh|.....|.....|.....", L"1 x 7 = 7 (4)"},
      {3, 1, 1, 2, "HHHH.|.....|.....|.....", L"1 x 4 = 4 (4)"},
      {3, 1, 1, 3, "HHH..|.....|.....|.....", L"1 x 3 = 3 (4)"},
      {1, 2, 3, 1, "H....|H....|H....|H....", L"4 x 1 = 4 (4)"},
      {1, 1, 1, 1, "H....|.....|.....|.....", L"1 x 1 = 1 (4)"},
  };
  for (const auto& t : cases) {
    auto c = Make(4, 5, 1, 1, 4);
    c->SetGranularity(t.columnGranularity, t.rowGranularity);
    Hover(*c, t.row, t.column);
    EXPECT_EQ(States(*c, true), t.hovered) << t.row << "," << t.column << " g" << t.columnGranularity;
    EXPECT_EQ(c->lblInfo->Caption(), t.label);
    // The index is that of the cell under the pointer, 0-based and row by row, not of the grown
    // corner. Row 2, column 3 gives 5 + 2 = 7 although the rectangle extends to column 4.
    EXPECT_EQ(c->HoveredIndex(), (t.row - 1) * 5 + t.column - 1);
  }
}

TEST_F(MatrixChooserTest, GapsCountWithTheCellBeforeThem) {
  auto c = Make(3, 3, 1, 1, 9);
  // x 45..47 is the gap after column 1: still column 1; x 48 starts column 2.
  c->pbCellsMouseMove(c->pbCells, 0, 46, 10);
  EXPECT_EQ(c->HoveredIndex(), 0);
  EXPECT_EQ(c->lblInfo->Caption(), L"1 x 1 = 1 (9)");
  c->pbCellsMouseMove(c->pbCells, 0, 48, 10);
  EXPECT_EQ(c->HoveredIndex(), 1);
  EXPECT_EQ(c->lblInfo->Caption(), L"1 x 2 = 2 (9)");
}

TEST_F(MatrixChooserTest, PointerOutsideTheGridShowsCancel) {
  auto c = Make(3, 3, 1, 1, 4);
  Hover(*c, 2, 2);
  // The cancel colour must be absent while a cell is hovered, or the check for it below would
  // prove nothing.
  EXPECT_NE(c->pnlCells->Color(), 0xC0C0C0);
  c->pbCellsMouseMove(c->pbCells, 0, 1, 1);  // in the margin
  EXPECT_EQ(c->HoveredIndex(), -1);
  EXPECT_EQ(c->lblInfo->Caption(), L"CANCEL");
  EXPECT_EQ(c->pnlCells->Color(), 0xC0C0C0);
  EXPECT_EQ(c->lblInfo->Font.Color, 0xFFFFFF);
  EXPECT_EQ(States(*c, true), "F..|...|...");
  Hover(*c, 1, 1);
  // Moving onto the label also ends the hover; otherwise cell 1, 1 would stay marked while the
  // label offers to cancel.
  c->lblInfoMouseMove(c->lblInfo, 0, 5, 5);
  EXPECT_EQ(c->HoveredIndex(), -1);
  EXPECT_EQ(c->lblInfo->Caption(), L"CANCEL");
  EXPECT_EQ(States(*c, true), "F..|...|...");
}

TEST_F(MatrixChooserTest, ClickChoosesTheHoveredMatrix) {
  const struct {
    int columnGranularity, row, column;
    int rows, columns;
    const char* states;
  } cases[] = {
      {1, 2, 3, 2, 3, "FFF.|FSS.|....|...."},
      {2, 2, 3, 2, 4, "FFFF|SSSS|....|...."},
      {3, 1, 2, 1, 4, "FFFF|....|....|...."},  // 2 + 2 mod 3
      {3, 1, 3, 1, 3, "FFF.|....|....|...."},
  };
  for (const auto& t : cases) {
    auto c = Make(4, 4, 1, 1, 4);
    c->SetGranularity(t.columnGranularity, 1);
    // The hover supplies the size that the click then commits, granularity included: column 3 at
    // granularity 2 is stored as 3 + 3 mod 2 = 4 columns.
    Hover(*c, t.row, t.column);
    const TPoint p = CellCentre(t.row, t.column);
    ClickAt(*c, p.x, p.y);
    EXPECT_EQ(c->ModalResult(), mrOk);
    EXPECT_EQ(c->GetRows(), t.rows);
    EXPECT_EQ(c->GetColumns(), t.columns);
    EXPECT_EQ(States(*c), t.states);
  }
}

TEST_F(MatrixChooserTest, ClicksThatConfirmCancelOrDoNothing) {
  auto c = Make(3, 3, 2, 2, 4);
  c->pbCellsMouseMove(c->pbCells, 0, 2, 2);  // margin: nothing hovered
  ClickAt(*c, 2, 2);
  EXPECT_EQ(c->ModalResult(), mrOk);  // confirms the selection unchanged
  EXPECT_EQ(c->GetRows(), 2);
  EXPECT_EQ(c->GetColumns(), 2);

  // Cell 1, 1 is still hovered from the move before, so an unset result shows that the click looks
  // at the cursor position as well as the hover.
  for (const TPoint p : {TPoint{0, 30}, TPoint{30, 0}}) {
    auto d = Make(3, 3, 2, 2, 4);
    Hover(*d, 1, 1);
    ClickAt(*d, p.x, p.y);  // the first pixel column or row is not a choice
    EXPECT_EQ(d->ModalResult(), mrNone);
  }

  auto e = Make(3, 3, 2, 2, 4);
  e->lblInfoClick(e->lblInfo);
  EXPECT_EQ(e->ModalResult(), mrCancel);
}

TEST_F(MatrixChooserTest, EscapeCancelsAndOtherKeysPass) {
  const struct {
    uint16_t key;
    bool handled;
    int result;
  } cases[] = {{27, true, mrCancel}, {13, false, mrNone}, {'A', false, mrNone}};
  for (const auto& t : cases) {
    auto c = Make(2, 2, 1, 1, 1);
    // Key 27 is Escape. A true return marks the key as handled; the other keys return false and
    // leave the form open.
    EXPECT_EQ(c->ApplicationEvents1->ShortCut(t.key, 0), t.handled) << t.key;
    EXPECT_EQ(c->ModalResult(), t.result) << t.key;
  }
}

TEST_F(MatrixChooserTest, DraggingOutOfTheGridWithTheButtonHeldEnlargesIt) {
  auto c = Make(3, 3, 1, 1, 4);
  const int width = c->Width(), height = c->Height(), left = c->Left();
  // The form grows by the distance the pointer is past the edge. The box goes from 136 to 186
  // pixels, enough for 4 columns at 180 but not for 5 at 224.
  c->pbCellsMouseMove(c->pbCells, ssLeft, c->pbCells->Width() + 50, 20);
  EXPECT_EQ(c->Width(), width + 50);
  EXPECT_EQ(c->GetGridColumns(), 4);
  c->pbCellsMouseMove(c->pbCells, ssLeft, 20, c->pbCells->Height() + 44);
  EXPECT_EQ(c->Height(), height + 44);
  EXPECT_EQ(c->GetGridRows(), 4);
  // Past the left edge the form moves left and widens by the same 10 pixels, so its right edge
  // stays put. The expected 60 is this plus the earlier 50.
  c->pbCellsMouseMove(c->pbCells, ssLeft, -10, 20);
  EXPECT_EQ(c->Left(), left - 10);
  EXPECT_EQ(c->Width(), width + 60);
  c->pbCellsMouseMove(c->pbCells, 0, c->pbCells->Width() + 80, 20);  // no button: no growth
  EXPECT_EQ(c->Width(), width + 60);
}

TEST_F(MatrixChooserTest, BordersCornersAndHeaderResizeAndMoveTheForm) {
  using Handler = void (Chooser::*)(TObject*, TShiftState, int, int);
  // Expected changes for a cursor move of 30 right and 20 down. Dragging a left or top edge
  // changes position and size by opposite amounts, which keeps the far edge still, while the
  // header changes the position alone.
  const struct {
    const char* name;
    Handler move;
    int dLeft, dTop, dWidth, dHeight;
  } cases[] = {
      {"header", &Chooser::pnlHeaderMouseMove, 30, 20, 0, 0},
      {"right", &Chooser::pnlRightBorderMouseMove, 0, 0, 30, 0},
      {"left", &Chooser::pnlLeftBorderMouseMove, 30, 0, -30, 0},
      {"bottom", &Chooser::pnlBottomBorderMouseMove, 0, 0, 0, 20},
      {"top", &Chooser::pnlTopBorderMouseMove, 0, 20, 0, -20},
      {"right bottom", &Chooser::pnlRightBottomMouseMove, 0, 0, 30, 20},
      {"left top", &Chooser::pnlLeftTopMouseMove, 30, 20, -30, -20},
      {"right top", &Chooser::pnlRightTopMouseMove, 0, 20, 30, -20},
      {"left bottom", &Chooser::pnlLeftBottomMouseMove, 30, 0, -30, 20},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    // A 4 x 4 grid leaves room to shrink by 30 and 20 without meeting the minimum size, which
    // would alter the expected numbers.
    auto c = Make(4, 4, 1, 1, 1, true);
    const TRect before = c->BoundsRect();
    SetCursorPos(300, 300);
    // Records the cursor at 300, 300 as the anchor. The later moves are measured from it in screen
    // coordinates, which is why the handlers can be given 0, 0 as their point.
    c->pnlBorderMouseDown(c->pnlHeader, mbLeft, ssLeft, 0, 0);
    SetCursorPos(330, 320);
    (c.get()->*t.move)(c->pnlHeader, 0, 0, 0);  // button not held: nothing
    EXPECT_EQ(c->BoundsRect(), before);
    (c.get()->*t.move)(c->pnlHeader, ssLeft, 0, 0);
    EXPECT_EQ(c->Left(), before.Left + t.dLeft);
    EXPECT_EQ(c->Top(), before.Top + t.dTop);
    EXPECT_EQ(c->Width(), before.Width() + t.dWidth);
    EXPECT_EQ(c->Height(), before.Height() + t.dHeight);
    (c.get()->*t.move)(c->pnlHeader, ssLeft, 0, 0);  // the anchor moved along: no second step
    EXPECT_EQ(c->Width(), before.Width() + t.dWidth);
  }
}

TEST_F(MatrixChooserTest, HeaderAndTopCornersShowOnlyWhenAsked) {
  for (bool header : {false, true}) {
    auto c = Make(2, 2, 1, 1, 1, header);
    EXPECT_EQ(c->pnlHeader->Visible(), header);
    EXPECT_EQ(c->pnlLeftTop->Visible(), header);
    EXPECT_EQ(c->pnlRightTop->Visible(), header);
    EXPECT_TRUE(c->pnlRightBottom->Visible());
    EXPECT_EQ(c->GetGridRows(), 2);  // the form makes room for the header
    EXPECT_EQ(c->lblTitle->Caption(), L"Matrix Settings");
    EXPECT_EQ(c->pnlRightBottom->Left(), c->ClientWidth() - 30 - 2);
    EXPECT_EQ(c->pnlLeftBottom->Top(), c->ClientHeight() - 30 - 2);
  }
}

// The start-up record as the chooser reads it: colours by name, GUI pages by name.
struct FakeColors {
  std::map<std::wstring, TColor> colors;
  // A missing name gives the caller's own fallback, so an empty record leaves the choice of colour
  // to the chooser.
  TColor GetColor(const std::wstring& key, TColor fallback) const {
    auto it = colors.find(key);
    return it == colors.end() ? fallback : it->second;
  }
};
// ApplyGuiResources is a template on the record type, so this needs only members of the right
// names and no common base class.
struct FakeRecord {
  FakeColors colors;
  std::map<std::wstring, std::wstring> pages;
  FakeColors* GetColors() { return &colors; }
  // Counting first keeps the lookup from inserting an entry; a page that is absent reads as empty
  // text.
  std::wstring GetText(const std::wstring& name) { return pages.count(name) ? pages[name] : L""; }
  platform::ResourceModuleHandle GetImagesModule() { return nullptr; }
};

TEST_F(MatrixChooserTest, GuiResourcesGiveColoursAndTexts) {
  FakeRecord record;
  record.colors.colors = {{L"cMCEmptyCell", 0x111111},       {L"cMCMatrixCell", 0x222222},
                          {L"cMCMatrixFilledCell", 0x333333}, {L"cMCHoveredCell", 0x444444},
                          {L"cMCHoveredFilledCell", 0x555555}, {L"cMCCellsBkCancel", 0x666666},
                          {L"cMCInfoTextCancel", 0x777777},   {L"cMCHeader", 0x888888},
                          {L"cMCBorder", 0x999999},           {L"cMCHeaderText", 0xAAAAAA}};
  record.pages[L"GUI_STRINGS"] =
      L"<GUI_STRINGS><mcCancelMess value=\"Abbrechen\"/><matrix_settings value=\"Matrix\"/></GUI_STRINGS>";
  record.pages[L"GUI_IMAGES"] = L"<GUI_IMAGES><mc_matrix image=\"NO_SUCH_BITMAP\"/></GUI_IMAGES>";
  // One row of two with a maximum of 1 on three columns puts a filled, a selected and an outside
  // cell side by side, so each of their colours can be checked.
  auto c = Make(2, 3, 1, 2, 1, true);
  SetCursorPos(0, 0);  // not over the grid
  c->ApplyGuiResources(&record);
  EXPECT_EQ(c->CancelText(), L"Abbrechen");
  EXPECT_EQ(c->lblInfo->Caption(), L"Abbrechen");
  EXPECT_EQ(c->lblTitle->Caption(), L"Matrix");
  EXPECT_EQ(c->lblTitle->Font.Color, 0xAAAAAA);
  EXPECT_EQ(c->pnlHeader->Color(), 0x888888);
  for (TPanel* b : {c->pnlTopBorder, c->pnlBottomBorder, c->pnlLeftBorder, c->pnlRightBorder})
    EXPECT_EQ(b->Color(), 0x999999) << b->Name();
  // With the pointer off the grid the chooser is in its cancel state, so the panel and the label
  // take the cancel colours from the record.
  EXPECT_EQ(c->pnlCells->Color(), 0x666666);
  EXPECT_EQ(c->lblInfo->Font.Color, 0x777777);
  EXPECT_EQ(States(*c), "FS.|...");
  EXPECT_EQ(c->Cells()[0]->GetFillColor(), 0x333333);
  EXPECT_EQ(c->Cells()[1]->GetFillColor(), 0x222222);
  EXPECT_EQ(c->Cells()[2]->GetFillColor(), 0x111111);
  EXPECT_EQ(c->imgTitle->Picture()->Width(), 24);  // an unknown bitmap leaves the picture

  // Over the grid the label shows the current selection.
  const TPoint over = c->pbCells->ClientToScreen(CellCentre(1, 1));
  SetCursorPos(over.x, over.y);
  // The type is spelled out because it cannot be deduced from nullptr. Even without a record the
  // label is refreshed from the cursor position.
  c->ApplyGuiResources<FakeRecord>(nullptr);
  EXPECT_EQ(c->lblInfo->Caption(), L"1 x 2 = 2 (1)");

  // Pages that are missing or do not parse change nothing.
  FakeRecord empty;
  // The strings page is malformed, the images page is absent and there are no colours, so this one
  // record covers all three failures.
  empty.pages[L"GUI_STRINGS"] = L"<not xml";
  auto d = Make(2, 2, 1, 1, 1);
  SetCursorPos(0, 0);
  d->ApplyGuiResources(&empty);
  EXPECT_EQ(d->CancelText(), L"CANCEL");
  EXPECT_EQ(d->lblTitle->Caption(), L"Matrix Settings");
  EXPECT_EQ(d->pnlCells->Color(), 0xC0C0C0);
}

}  // namespace

// The program's chooser over the real grid cell: the selection and the pointer colour its
// cells with the cell's own colours.
TEST(MatrixChooserWithGridCells, SelectionAndHoverColourTheCells) {
  TMatrixControl c(nullptr, false, 2, 3, 1, 2, 1);
  c.Show();
  ASSERT_EQ(c.Cells().size(), 6u);
  // Cells 0, 1 and 2 are filled, selected and outside, since the selection is 1 x 2 with a maximum
  // of 1. Comparing them with each other avoids fixing the real cell's colour values here.
  const TColor filled = c.Cells()[0]->GetFillColor();
  const TColor selected = c.Cells()[1]->GetFillColor();
  const TColor outside = c.Cells()[2]->GetFillColor();
  EXPECT_NE(filled, selected);
  EXPECT_NE(selected, outside);
  EXPECT_EQ(c.Cells()[5]->GetFillColor(), outside);
  // Hovering row 2, column 2 covers indexes 0, 1, 3 and 4 of the 2 x 3 grid. Index 4 is the corner
  // under the pointer and 5 its right neighbour, so the pair tests the rectangle's edge.
  const TPoint p = CellCentre(2, 2);
  c.pbCellsMouseMove(c.pbCells, 0, p.x, p.y);
  EXPECT_NE(c.Cells()[4]->GetFillColor(), outside);   // in the hover rectangle
  EXPECT_EQ(c.Cells()[5]->GetFillColor(), outside);   // beyond it
}
