// The string grid: cells kept past the fixed rows, the current cell and the range a mouse drag
// or a shifted click selects, cells under points while scrolled, and the clipboard's rules.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include "platform/vcl/Clipbrd.h"
#include "platform/vcl/tests/ClipboardText.h"
#include "platform/vcl/Grids.h"

namespace {

void Mouse(TStringGrid& grid, QEvent::Type type, const TRect& cell, Qt::MouseButtons buttons,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  const QPointF at((cell.Left + cell.Right) / 2.0, (cell.Top + cell.Bottom) / 2.0);
  QMouseEvent event(type, at, grid.Widget()->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                    buttons, modifiers);
  QApplication::sendEvent(grid.Widget(), &event);
}

}  // namespace

TEST(StringGrid, CellsCountsAndFixedRowsFollowTheVclRules) {
  TStringGrid grid(nullptr);
  grid.SetColCount(3);
  grid.SetRowCount(4);
  grid.SetFixedCols(0);
  grid.SetCell(2, 3, L"x");
  EXPECT_EQ(grid.Cells(2, 3), L"x");
  EXPECT_EQ(grid.Cells(3, 3), L"");  // outside: empty, never a fault
  grid.SetCell(-1, 0, L"y");
  grid.SetRowCount(1);  // at least one row more than the fixed ones
  EXPECT_EQ(grid.RowCount(), 2);
  EXPECT_EQ(grid.Cells(2, 3), L"");
  grid.SetRowCount(4);
  EXPECT_EQ(grid.Cells(2, 3), L"");  // rows cut away lose their cells
}

TEST(StringGrid, DragAndShiftClickSelectARangeAroundTheCurrentCell) {
  TStringGrid grid(nullptr);
  grid.SetBounds(0, 0, 400, 300);
  grid.SetColCount(4);
  grid.SetFixedCols(0);
  grid.SetRowCount(10);
  Mouse(grid, QEvent::MouseButtonPress, grid.CellRect(1, 2), Qt::LeftButton);
  Mouse(grid, QEvent::MouseMove, grid.CellRect(3, 4), Qt::LeftButton);
  Mouse(grid, QEvent::MouseButtonRelease, grid.CellRect(3, 4), Qt::NoButton);
  TGridRect s = grid.Selection();
  EXPECT_EQ(s.Left, 1);
  EXPECT_EQ(s.Top, 2);
  EXPECT_EQ(s.Right, 3);
  EXPECT_EQ(s.Bottom, 4);
  EXPECT_EQ(grid.Col(), 3);
  EXPECT_EQ(grid.Row(), 4);
  // A move without the button selects nothing more; a plain click collapses the range.
  Mouse(grid, QEvent::MouseMove, grid.CellRect(0, 6), Qt::NoButton);
  EXPECT_EQ(grid.Selection().Bottom, 4);
  Mouse(grid, QEvent::MouseButtonPress, grid.CellRect(2, 5), Qt::LeftButton);
  Mouse(grid, QEvent::MouseButtonRelease, grid.CellRect(2, 5), Qt::NoButton);
  s = grid.Selection();
  EXPECT_EQ(s.Left, 2);
  EXPECT_EQ(s.Right, 2);
  EXPECT_EQ(s.Top, 5);
  // Shift extends from the current cell.
  Mouse(grid, QEvent::MouseButtonPress, grid.CellRect(0, 1), Qt::LeftButton, Qt::ShiftModifier);
  s = grid.Selection();
  EXPECT_EQ(s.Left, 0);
  EXPECT_EQ(s.Top, 1);
  EXPECT_EQ(s.Right, 2);
  EXPECT_EQ(s.Bottom, 5);
  // A press on the fixed row moves nothing.
  Mouse(grid, QEvent::MouseButtonPress, grid.CellRect(1, 0), Qt::LeftButton);
  EXPECT_EQ(grid.Row(), 1);
}

TEST(StringGrid, FocusScrollsTheCellIntoSightAndPointsFindTheScrolledCells) {
  TStringGrid grid(nullptr);
  grid.SetBounds(0, 0, 300, 200);  // 200 px: the header and about six rows of 25 px
  grid.SetColCount(3);
  grid.SetFixedCols(0);
  grid.SetRowCount(100);
  grid.FocusCell(1, 50);
  EXPECT_GT(grid.TopRow(), 40);
  EXPECT_LE(grid.TopRow(), 50);
  int col = -1, row = -1;
  const TRect cell = grid.CellRect(1, 50);
  ASSERT_GT(cell.Bottom, cell.Top);
  EXPECT_TRUE(grid.MouseToCell(cell.Left + 2, cell.Top + 2, col, row));
  EXPECT_EQ(col, 1);
  EXPECT_EQ(row, 50);
  EXPECT_TRUE(grid.MouseToCell(cell.Left + 2, 3, col, row));
  EXPECT_EQ(row, 0);  // the fixed row stays at the top
  EXPECT_EQ(grid.CellRect(1, 2).Right, 0);  // scrolled out of sight
  EXPECT_FALSE(grid.MouseToCell(-1, 5, col, row));
  EXPECT_EQ(col, -1);
  // The cell is beyond the rows: nothing moves.
  grid.FocusCell(1, 100);
  EXPECT_EQ(grid.Row(), 50);
}

TEST(Clipboard, OneOpenerAtATimeAndTextEndingWithItsNul) {
  EXPECT_FALSE(EmptyClipboard());
  ASSERT_TRUE(OpenClipboard());
  EXPECT_FALSE(OpenClipboard());
  EXPECT_TRUE(EmptyClipboard());
  const char16_t noNul[] = {u'a', u'b'};
  EXPECT_FALSE(SetClipboardData(CF_UNICODETEXT, noNul, 2));
  EXPECT_FALSE(SetClipboardData(1, u"ab", 3));
  const std::u16string text = u"\u5c71\u7530\tx\r\n\U0001F600";
  EXPECT_TRUE(SetClipboardData(CF_UNICODETEXT, text.c_str(), text.size() + 1));
  EXPECT_TRUE(CloseClipboard());
  EXPECT_FALSE(CloseClipboard());
  EXPECT_EQ(GetClipboardUnicodeText(), L"\u5c71\u7530\tx\r\n\U0001F600");
}
