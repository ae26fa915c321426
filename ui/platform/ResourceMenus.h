#pragma once
// Qt menus built from the menu resources (res/menus.txt). Each item is a QAction whose data is
// its command id (commandIdOf); the text keeps its "&" mnemonic and shows the part after "\t"
// as the shortcut, as written, without mnemonic markers. Keys themselves come from the
// accelerator tables, never from the items, so that every key goes through command routing.
#include <memory>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace ui {

// Fills the bar with the submenus of a menu resource; false when there is no such menu.
bool loadMenuBar(QMenuBar& bar, unsigned menuId);
// The first submenu of a menu resource, as popup menus are shown; null when there is none.
std::unique_ptr<QMenu> loadPopupMenu(unsigned menuId, QWidget* parent = nullptr);

// The item of a command in the menu or its submenus, or null.
QAction* findCommandAction(const QMenu& menu, unsigned commandId);
// Removes the command's item from the menu or its submenus; false when there was none.
bool deleteCommandAction(QMenu& menu, unsigned commandId);

} // namespace ui
