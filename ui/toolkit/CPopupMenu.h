#pragma once
// A context menu from the menu resources: its first submenu is what is shown. Before it shows,
// the owner gets WM_APP_POPUP_INIT (wParam the menu id, lParam this menu) and enables and ticks
// the items there; the chosen item is then the owner's command.
#include <memory>
#include <optional>

#include <QPoint>

class QMenu;

namespace ui {

class Wnd;

class CPopupMenu {
public:
    CPopupMenu();
    ~CPopupMenu();
    CPopupMenu(const CPopupMenu&) = delete;
    CPopupMenu& operator=(const CPopupMenu&) = delete;

    // Loads a menu resource in place of the one loaded before; false (and nothing loaded) when
    // the resources have no such menu.
    bool loadMenu(unsigned menuId);
    bool isLoaded() const { return m_loaded; }
    unsigned menuId() const { return m_menuId; }

    // Enable or grey, tick or untick the item of a command; false when no menu is loaded.
    bool enableMenuItem(unsigned commandId, bool on);
    bool checkMenuItem(unsigned commandId, bool on);
    // Removes the item of a command; false when no menu is loaded or it has no such item.
    bool deleteMenuItem(unsigned commandId);

    // Shows the menu for the owner at a point of the owner's client area, or at the cursor when
    // none is given, and hands the chosen item to the owner: to its command handlers when it
    // is a command target, else as WM_COMMAND (wParam the command id). Returns the command
    // chosen, 0 when the menu was dismissed or nothing is loaded (then nothing is sent at all).
    unsigned show(Wnd& owner, std::optional<QPoint> clientPoint = std::nullopt);

    // The loaded menu, null when none.
    QMenu* menu() const { return m_menu.get(); }

private:
    std::unique_ptr<QMenu> m_menu;
    unsigned m_menuId = 0;
    bool m_loaded = false;
};

} // namespace ui
