// A page scroller as a test sees and drives it: whether its arrow buttons or a scroll bar show,
// clicks on an arrow (back when negative), and the offset scrolled to.
#pragma once

#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <cstdlib>

#include "platform/vcl/ComCtrls.h"

inline QToolButton* PageScrollerArrow(const TPageScroller* scroller, Qt::ArrowType type) {
  if (!scroller || !scroller->Widget()) return nullptr;
  for (QToolButton* arrow : scroller->Widget()->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
    if (arrow->arrowType() == type) return arrow;
  return nullptr;
}

inline bool PageArrowsShown(const TPageScroller* scroller) {
  QToolButton* back = PageScrollerArrow(scroller, Qt::LeftArrow);
  return back && !back->isHidden();
}

inline void PageScrollBy(TPageScroller* scroller, int steps) {
  QToolButton* arrow = PageScrollerArrow(scroller, steps < 0 ? Qt::LeftArrow : Qt::RightArrow);
  if (!arrow) return;
  for (int i = 0; i < std::abs(steps); ++i) arrow->click();
}

inline int PageScrollPosition(const TPageScroller* scroller) {
  auto* area = scroller ? qobject_cast<QScrollArea*>(scroller->Widget()) : nullptr;
  return area ? area->horizontalScrollBar()->value() : 0;
}

inline bool PageScrollBarShown(const TPageScroller* scroller) {
  auto* area = scroller ? qobject_cast<QScrollArea*>(scroller->Widget()) : nullptr;
  return area && area->horizontalScrollBar()->isVisible();
}
