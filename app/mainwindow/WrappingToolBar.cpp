#include "app/mainwindow/WrappingToolBar.h"

namespace vistrel_main {

void TWrappingToolBar::AlignControls() {
  // The bar lays its buttons out in one row; those past the right edge move down a row.
  TToolBar::AlignControls();
  const int rowsBefore = FRowCount;
  FRowCount = 1;
  int shift = 0;  // how far left the current row starts against the one-row layout
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    if (!c->Visible() || !c->Widget() || !dynamic_cast<TToolButton*>(c)) continue;
    const int left = c->Left() - shift;
    if (left > 0 && left + c->Width() > Width()) {
      shift = c->Left();
      ++FRowCount;
    }
    c->SetBounds(c->Left() - shift, c->Top() + (FRowCount - 1) * ButtonHeight, c->Width(), c->Height());
  }
  if (FRowCount != rowsBefore && OnRowCountChanged) OnRowCountChanged(this);
}

}  // namespace vistrel_main
