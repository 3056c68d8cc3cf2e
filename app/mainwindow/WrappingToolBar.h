// A tool bar whose buttons go on in a new row when the next one would pass its right edge, as
// a wrapping tool bar does; the owner is told when the number of rows changed, so that the
// strip holding the bar can give it the room.
#pragma once

#include "platform/vcl/ComCtrls.h"

namespace vistrel_main {

class TWrappingToolBar : public TToolBar {
 public:
  using TToolBar::TToolBar;
  int RowCount() const { return FRowCount; }
  TNotifyEvent OnRowCountChanged;
  void AlignControls() override;

 private:
  int FRowCount = 1;
};

}  // namespace vistrel_main
