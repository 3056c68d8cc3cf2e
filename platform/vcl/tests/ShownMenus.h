// A shown popup menu as tests and demonstrations find, open and click its entries: the Qt menu
// on screen holds an action per item, which carries its item.
#pragma once

#include <QAction>
#include <QMenu>
#include <vector>

#include "platform/vcl/Menus.h"

// The shown Qt menu (or an open submenu of it) holding the action of the item.
inline QAction* FindShownAction(QMenu* menu, const TMenuItem* item, QMenu** owner) {
  if (!menu) return nullptr;
  for (QAction* action : menu->actions()) {
    if (action->data().value<void*>() == item) {
      *owner = menu;
      return action;
    }
    if (action->menu())
      if (QAction* found = FindShownAction(action->menu(), item, owner)) return found;
  }
  return nullptr;
}

// The screen rectangle of an item in the shown menu or one of its open submenus.
inline bool ShownItemRect(const TPopupMenu* popup, const TMenuItem* item, TRect& rect) {
  QMenu* owner = nullptr;
  QAction* action = FindShownAction(popup->Shown(), item, &owner);
  if (!action || !owner->isVisible()) return false;
  const QRect r = owner->actionGeometry(action);
  const QPoint topLeft = owner->mapToGlobal(r.topLeft());
  rect = Rect(topLeft.x(), topLeft.y(), topLeft.x() + r.width(), topLeft.y() + r.height());
  return true;
}

// Opens the submenu of a shown item, as hovering it does.
inline bool OpenShownSubmenu(const TPopupMenu* popup, const TMenuItem* item) {
  QMenu* owner = nullptr;
  QAction* action = FindShownAction(popup->Shown(), item, &owner);
  if (!action || !action->menu() || !owner->isVisible()) return false;
  owner->setActiveAction(action);
  if (!action->menu()->isVisible()) {
    const QRect r = owner->actionGeometry(action);
    action->menu()->popup(owner->mapToGlobal(QPoint(r.right(), r.top())));
  }
  return true;
}

// Chooses a shown item, as a click on it does.
inline void ClickShownItem(const TPopupMenu* popup, const TMenuItem* item) {
  QMenu* owner = nullptr;
  if (QAction* action = FindShownAction(popup->Shown(), item, &owner)) action->trigger();
}

// The shown menu and its open submenus.
inline std::vector<QMenu*> ShownMenus(const TPopupMenu* popup) {
  std::vector<QMenu*> menus;
  std::vector<QMenu*> pending;
  if (popup->Shown()) pending.push_back(popup->Shown());
  while (!pending.empty()) {
    QMenu* menu = pending.back();
    pending.pop_back();
    if (!menu->isVisible()) continue;
    menus.push_back(menu);
    for (QAction* action : menu->actions())
      if (action->menu()) pending.push_back(action->menu());
  }
  return menus;
}
