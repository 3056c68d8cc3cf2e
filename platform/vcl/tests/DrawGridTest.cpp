// The owner-drawn grid: row counts, the current row and its notifications, scrolling and
// painting through OnDrawCell.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <vector>

#include "platform/vcl/Forms.h"
#include "platform/vcl/Grids.h"

TEST(DrawGrid, RowCountKeepsOneRowAndLowersTheFixedRows) {
  TDrawGrid grid(nullptr);
  struct Case {
    int rows, fixedAfter, rowCountAfter;
  };
  // One grid runs through the cases in order: asking for 0 rows leaves 1, which is not fixed, and
  // growing to 5 rows does not bring a fixed row back.
  for (const Case& c : {Case{0, 0, 1}, Case{1, 0, 1}, Case{5, 0, 5}}) {
    grid.SetRowCount(c.rows);
    EXPECT_EQ(grid.RowCount(), c.rowCountAfter) << c.rows;
    EXPECT_EQ(grid.FixedRows(), c.fixedAfter) << c.rows;
  }
  grid.SetFixedRows(1);
  EXPECT_EQ(grid.FixedRows(), 1);
  // Row 0 is now fixed, so the current row has moved on to 1.
  EXPECT_EQ(grid.Row(), 1);
}

TEST(DrawGrid, SettingTheRowAsksSelectCellThenClicksOnlyWhenItChanges) {
  TDrawGrid grid(nullptr);
  grid.SetRowCount(4);
  grid.SetFixedRows(1);
  std::vector<std::string> events;
  grid.OnSelectCell = [&](TObject*, int, int row, bool&) { events.push_back("select " + std::to_string(row)); };
  grid.OnClick = [&](TObject*) { events.push_back("click " + std::to_string(grid.Row())); };
  grid.SetRow(3);
  grid.SetRow(3);
  grid.SetRow(0);  // the fixed row cannot be current
  grid.SetRow(9);  // beyond the rows
  // Four calls give one pair: the repeated 3, the fixed row 0 and the out-of-range 9 end without
  // asking OnSelectCell. The click handler reads Row() as 3, so the row changes before OnClick
  // runs.
  EXPECT_EQ(events, (std::vector<std::string>{"select 3", "click 3"}));
  grid.OnSelectCell = [&](TObject*, int, int, bool& can) { can = false; };
  grid.SetRow(2);
  EXPECT_EQ(grid.Row(), 3);
}

TEST(DrawGrid, MousePressMovesTheRowAndTheReleaseClicks) {
  TForm form(nullptr);
  TDrawGrid grid(&form);
  grid.SetParent(&form);
  grid.SetBounds(0, 0, 200, 200);
  grid.SetDefaultRowHeight(24);
  grid.SetRowCount(5);
  int clicks = 0, doubles = 0;
  grid.OnClick = [&](TObject*) { ++clicks; };
  grid.OnDblClick = [&](TObject*) { ++doubles; };
  form.Show();
  // Each row takes 24 + 1 = 25 pixels, so row 2 starts at y 50 and y 55 is inside it.
  const QPointF at(10, 2 * 25 + 5);  // row 2 with one-pixel lines
  QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(grid.Widget(), &press);
  EXPECT_EQ(grid.Row(), 2);
  EXPECT_EQ(clicks, 0);
  QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(grid.Widget(), &release);
  EXPECT_EQ(clicks, 1);
  QMouseEvent dbl(QEvent::MouseButtonDblClick, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(grid.Widget(), &dbl);
  EXPECT_EQ(doubles, 1);
}

TEST(DrawGrid, CellRectsFollowWidthsLinesAndScrolling) {
  TForm form(nullptr);
  TDrawGrid grid(&form);
  grid.SetParent(&form);
  grid.SetColCount(3);
  grid.SetColWidth(0, 30);
  grid.SetColWidth(1, 50);
  grid.SetDefaultRowHeight(24);
  grid.SetRowCount(20);
  // Room for six of the 20 rows at 25 pixels each, so row 10 below cannot show without scrolling.
  grid.SetBounds(0, 0, 300, 6 * 25 + 1);
  TRect r = grid.CellRect(1, 2);
  // Column 1 starts after 30 pixels and a line, at 31, and ends at 31 + 50 = 81; row 2 runs from 2
  // * 25 = 50 to 74, its line left out.
  EXPECT_EQ(r.Left, 31);
  EXPECT_EQ(r.Top, 50);
  EXPECT_EQ(r.Right, 81);
  EXPECT_EQ(r.Bottom, 74);
  // Moving the current row past the last visible row scrolls; the fixed row stays on top.
  grid.SetRow(10);
  EXPECT_GT(grid.TopRow(), 1);
  EXPECT_EQ(grid.CellRect(0, 0).Top, 0);
  EXPECT_EQ(grid.CellRect(0, 1).Right, 0);  // scrolled out of sight
  EXPECT_EQ(grid.RowAt(1), 0);
  // The fixed row and its line fill y 0 to 24, so y 26 falls in the first scrolling row.
  EXPECT_EQ(grid.RowAt(26), grid.TopRow());
}

TEST(DrawGrid, PaintsEveryVisibleCellThroughOnDrawCell) {
  TForm form(nullptr);
  TDrawGrid grid(&form);
  grid.SetParent(&form);
  grid.SetColCount(2);
  grid.SetRowCount(3);
  grid.SetBounds(0, 0, 200, 100);
  std::vector<std::pair<int, int>> cells;
  grid.OnDrawCell = [&](TObject*, int col, int row, const TRect&, TGridDrawState state) {
    cells.emplace_back(col, row);
    if (row == 0) {
      EXPECT_TRUE(state & gdFixed);
    }
    if (row == grid.Row()) {
      EXPECT_TRUE(state & gdSelected);
    }
  };
  form.Show();
  grid.Widget()->grab();
  // The list is never cleared, so a second full paint would push the count past 2 * 3 = 6.
  EXPECT_EQ(cells.size(), 6u);
}
