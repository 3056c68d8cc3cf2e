/*
 * Exercises matrix cells against fake windows: whether the cell's own panel or the window shows,
 * where the window is placed, and which closures the cell installs on the window and later clears.
 * The tests put their cells on one desk panel, hand them windows made by the fixture, then read
 * the window's state or call its closures as the window itself would. The fake windows write to a
 * shared log, which a test clears just before the step it checks, so that only the entries of that
 * step are compared.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/text/CForm.h"
#include "platform/vcl/Forms.h"
#include "viewer/matrix/TanMatrixCell.h"
#include "viewer/matrix/tests/FakeStackWindow.h"

namespace {

using Cell = TanMatrixCell<FakeStackWindow>;

// A shown form with a desk panel of 600 x 400, as the client area gives its cells.
class MatrixCellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form_ = std::make_unique<TForm>(nullptr);
    form_->SetBounds(50, 60, 600, 400);
    // The form is passed as the owner; the fixture keeps a plain pointer and never deletes the
    // desk itself.
    desk_ = new TPanel(form_.get());
    desk_->BevelOuter = bvNone;
    desk_->SetParent(form_.get());
    desk_->SetBounds(0, 0, 600, 400);
    form_->Show();
  }
  // Cells are locals of the test bodies, so they are gone before this runs. The windows go before
  // the form because their parent may be a panel on it.
  void TearDown() override {
    a_.reset();
    b_.reset();
    form_.reset();
  }
  // The windows made here share log_, and their entries start with the window's name. log_ is
  // declared before a_ and b_, so it outlives them even if an entry is written during destruction.
  std::unique_ptr<FakeStackWindow> NewWindow(const std::string& name) {
    return std::make_unique<FakeStackWindow>(name, &log_);
  }

  std::unique_ptr<TForm> form_;
  TPanel* desk_ = nullptr;
  std::vector<std::string> log_;
  std::unique_ptr<FakeStackWindow> a_, b_;
};

TEST_F(MatrixCellTest, PanelShowsAnEmptyCellAndHidesUnderAWindow) {
  Cell cell(desk_, 0, 10, 20, 100, 80, nullptr);
  EXPECT_TRUE(cell.Panel()->Visible());
  EXPECT_EQ(cell.Panel()->Color(), 0x000000);
  // The cell takes left, top, width and height, while Rect takes edges: 10 + 100 = 110 and 20 + 80
  // = 100.
  EXPECT_EQ(cell.Panel()->BoundsRect(), Rect(10, 20, 110, 100));
  cell.SetHighlight(true);
  EXPECT_EQ(cell.Panel()->Color(), 0x808080);
  cell.SetHighlight(false);
  EXPECT_EQ(cell.Panel()->Color(), 0x000000);
  cell.SetVisible(false);
  EXPECT_FALSE(cell.Panel()->Visible());
  cell.SetVisible(true);

  a_ = NewWindow("a");
  EXPECT_TRUE(cell.AttachWindow(a_.get()));
  EXPECT_FALSE(cell.Panel()->Visible());
  EXPECT_TRUE(a_->Visible());
  EXPECT_EQ(a_->BoundsRect(), Rect(10, 20, 110, 100));
  EXPECT_EQ(a_->Parent(), desk_);  // no parent yet: the desk becomes it
  EXPECT_EQ(a_->CellIndex, 0);
  cell.SetBounds(5, 6, 50, 60);
  EXPECT_EQ(a_->BoundsRect(), Rect(5, 6, 55, 66));
  EXPECT_EQ(cell.Panel()->BoundsRect(), Rect(5, 6, 55, 66));  // the panel keeps the bounds while hidden
}

TEST_F(MatrixCellTest, MaximizedCellPlacesItsWindowOverTheDesk) {
  Cell cell(desk_, 3, 300, 200, 300, 200, nullptr);
  a_ = NewWindow("a");
  cell.AttachWindow(a_.get());
  // The window is made active first, so that the checks below can tell a layout that restores
  // activation from one that loses it.
  a_->Activate(0);
  cell.SetMaximized(true);
  EXPECT_EQ(a_->BoundsRect(), Rect(0, 0, 600, 400));
  int l, t, w, h;
  cell.GetBounds(l, t, w, h);
  // While maximized the cell still reports its own place, 300 + 300 = 600 and 200 + 200 = 400.
  // That kept rectangle is what the window returns to afterwards.
  EXPECT_EQ(Rect(l, t, l + w, t + h), Rect(300, 200, 600, 400));
  EXPECT_TRUE(a_->IsActive());  // re-activated after the layout hid it
  cell.SetMaximized(false);
  EXPECT_EQ(a_->BoundsRect(), Rect(300, 200, 600, 400));
  cell.SetVisible(false);
  EXPECT_FALSE(a_->Visible());
  EXPECT_FALSE(a_->IsActive());  // hidden: not activated again
}

TEST_F(MatrixCellTest, AttachKeepsAnExistingParent) {
  TPanel other(nullptr);
  other.SetParent(form_.get());
  a_ = NewWindow("a");
  a_->SetParent(&other);
  Cell cell(desk_, 0, 0, 0, 10, 10, nullptr);
  cell.AttachWindow(a_.get());
  EXPECT_EQ(a_->Parent(), &other);
  // The window leaves the cell explicitly while the panel that is its parent still exists.
  cell.ReleaseWindow();
}

TEST_F(MatrixCellTest, AttachingAnotherWindowDetachesAndUnwiresTheFirst) {
  Cell cell(desk_, 2, 0, 0, 10, 10, nullptr);
  // Starts at -1, which is no cell's index, so a closure that does nothing cannot pass for one
  // that reports cell 2.
  int toggled = -1;
  cell.OnToggleMaximize = [&](int i) { toggled = i; };
  a_ = NewWindow("a");
  b_ = NewWindow("b");
  cell.AttachWindow(a_.get());
  // Called as the window would call it. The window passes only itself; the index 2 that comes out
  // is added by the cell.
  a_->OnCellMaximize(a_.get());
  EXPECT_EQ(toggled, 2);
  log_.clear();
  EXPECT_TRUE(cell.AttachWindow(b_.get()));
  // Exactly one entry, from the window that leaves; attaching the second window logs nothing.
  EXPECT_EQ(log_, std::vector<std::string>{"a: 0x8804"});
  EXPECT_FALSE(a_->Visible());
  // One closure left installed makes the whole chain true, so a closure added to the cell's wiring
  // belongs in this list too. Otherwise a window could keep calling into a cell that no longer
  // holds it.
  EXPECT_FALSE(a_->OnCellMaximize || a_->OnLinkedZoom || a_->OnLinkedVoi || a_->OnLinkedPan ||
               a_->OnLinkedRotateLeft || a_->OnLinkedRotateRight || a_->OnLinkedFlipHorizontal ||
               a_->OnLinkedFlipVertical || a_->OnLinkedImageStep || a_->OnLinkedPositionStep ||
               a_->OnLinkedTimeStep || a_->GetCellPosition || a_->OnCellDetach);
  EXPECT_EQ(cell.GetWindow(), b_.get());
  // The result tells whether the cell now holds a window. Attaching null is the way to empty it,
  // and the panel shows again.
  EXPECT_FALSE(cell.AttachWindow(nullptr));
  EXPECT_TRUE(cell.Panel()->Visible());
}

TEST_F(MatrixCellTest, SwapMovesTheWindowAndRepointsItsClosures) {
  Cell left(desk_, 0, 0, 0, 300, 400, nullptr);
  Cell right(desk_, 1, 300, 0, 300, 400, nullptr);
  std::vector<int> toggled;
  // Both cells report into one list, so the index recorded shows which of them a closure belongs
  // to.
  left.OnToggleMaximize = right.OnToggleMaximize = [&](int i) { toggled.push_back(i); };
  a_ = NewWindow("a");
  left.AttachWindow(a_.get());
  log_.clear();
  left.SwapWindows(&right);
  EXPECT_TRUE(log_.empty());  // nothing is detached
  EXPECT_FALSE(left.HasWindow());
  EXPECT_EQ(right.GetWindow(), a_.get());
  EXPECT_TRUE(left.Panel()->Visible());  // the empty cell shows at the old place
  EXPECT_EQ(a_->BoundsRect(), Rect(300, 0, 600, 400));
  EXPECT_EQ(a_->CellIndex, 1);
  // A closure still bound to the left cell would record 0 here. The swap therefore has to wire the
  // window anew to the cell that received it.
  a_->OnCellMaximize(a_.get());
  EXPECT_EQ(toggled, std::vector<int>{1});
  right.SwapWindows(&right);  // with itself: as it was
  EXPECT_EQ(right.GetWindow(), a_.get());
  EXPECT_EQ(a_->CellIndex, 1);
}

TEST_F(MatrixCellTest, PositionQueryAnswersOnlyWhileTheCellIsVisible) {
  Cell cell(desk_, 4, 0, 0, 10, 10, nullptr);
  cell.OnQueryCellPosition = [](int i, int& count, int& row, int& column) {
    // Adding the index to 100 shows that the cell passes its own number: cell 4 gives 104.
    count = 100 + i;
    row = 7;
    column = 8;
  };
  a_ = NewWindow("a");
  cell.AttachWindow(a_.get());
  int count = -1, row = -1, column = -1;
  a_->GetCellPosition(count, row, column);
  EXPECT_EQ(count, 104);
  EXPECT_EQ(row, 7);
  EXPECT_EQ(column, 8);
  cell.SetVisible(false);
  // With the cell hidden the closure must leave all three references untouched, so a caller has to
  // set them before asking.
  count = row = column = -5;
  a_->GetCellPosition(count, row, column);
  EXPECT_EQ(count, -5);
  EXPECT_EQ(row, -5);
  EXPECT_EQ(column, -5);
}

TEST_F(MatrixCellTest, LinkedRequestsForwardWhenInstalled) {
  Cell cell(desk_, 0, 0, 0, 10, 10, nullptr);
  a_ = NewWindow("a");
  cell.AttachWindow(a_.get());
  EXPECT_FALSE(a_->OnLinkedZoom(a_.get(), 2.0));  // no callback installed: skipped
  std::vector<std::string> got;
  cell.OnLinkedZoom = [&](FakeStackWindow* s, double f) { got.push_back(s->Name() + platform::FormatC("%f", f)); return true; };
  // The sum 2 + 0.5 = 2.5 shows that both arguments arrive, and the false result shows that the
  // answer comes from the callback and not from its mere presence.
  cell.OnLinkedPositionStep = [&](FakeStackWindow*, uint8_t k, double d) { got.push_back(platform::FormatC("%f", k + d)); return false; };
  EXPECT_TRUE(a_->OnLinkedZoom(a_.get(), 1.5));
  EXPECT_FALSE(a_->OnLinkedPositionStep(a_.get(), 2, 0.5));
  EXPECT_EQ(got, (std::vector<std::string>{"a1.500000", "2.500000"}));
}

TEST_F(MatrixCellTest, WindowLeavingByItselfEmptiesTheCellOnce) {
  Cell cell(desk_, 0, 0, 0, 10, 10, nullptr);
  a_ = NewWindow("a");
  cell.AttachWindow(a_.get());
  log_.clear();
  // Here the window starts the separation. The cell learns of it through OnCellDetach, has to drop
  // its pointer and must not detach the window a second time.
  a_->DetachFromCell();
  EXPECT_EQ(log_, std::vector<std::string>{"a: 0x8804"});
  EXPECT_FALSE(cell.HasWindow());
  EXPECT_FALSE(a_->OnCellDetach);
  EXPECT_TRUE(cell.Panel()->Visible());
  cell.ReleaseWindow();  // nothing held: no second detach
  EXPECT_EQ(log_.size(), 1u);
}

TEST_F(MatrixCellTest, DestroyingACellDetachesItsWindow) {
  a_ = NewWindow("a");
  {
    // The inner block ends the cell's life while a_ lives on, so the log and the cleared closure
    // can be checked after the cell's destructor has run.
    Cell cell(desk_, 0, 0, 0, 10, 10, nullptr);
    cell.AttachWindow(a_.get());
    log_.clear();
  }
  EXPECT_EQ(log_, std::vector<std::string>{"a: 0x8804"});
  EXPECT_FALSE(a_->OnCellDetach);
}

// The constructor hides the window and lays it out over the cell, but installs no closures.
TEST_F(MatrixCellTest, WindowGivenToTheConstructorIsPlacedNotWired) {
  a_ = NewWindow("a");
  a_->SetParent(desk_);
  Cell cell(desk_, 0, 7, 8, 10, 10, a_.get());
  EXPECT_TRUE(a_->Visible());
  EXPECT_EQ(a_->BoundsRect(), Rect(7, 8, 17, 18));
  EXPECT_FALSE(cell.Panel()->Visible());
  EXPECT_FALSE(a_->OnCellDetach);
  // The index stays -1 although the cell is number 0: numbering, like the closures, comes with
  // AttachWindow.
  EXPECT_EQ(a_->CellIndex, -1);
  EXPECT_TRUE(cell.HasWindow());
  cell.ReleaseWindow();
}

TEST_F(MatrixCellTest, ContainsScreenPointUsesTheCellRectangle) {
  Cell cell(desk_, 0, 100, 50, 200, 100, nullptr);
  a_ = NewWindow("a");
  cell.AttachWindow(a_.get());  // panel hidden under the window: the test still works
  const TPoint origin = desk_->ClientToScreen(TPoint{0, 0});
  // Points are relative to the desk and moved to the screen below. The cell covers x 100 to 299
  // and y 50 to 149, so 299,149 is its last pixel, while x = 300 and y = 150 already lie outside.
  const struct {
    int x, y;
    bool in;
  } cases[] = {{100, 50, true}, {299, 149, true}, {300, 100, false}, {150, 150, false}, {99, 60, false}};
  for (const auto& c : cases)
    EXPECT_EQ(cell.ContainsScreenPoint(TPoint{origin.x + c.x, origin.y + c.y}), c.in) << c.x << "," << c.y;
}

}  // namespace
