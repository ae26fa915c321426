/*
 * Wraps a menu resource from loading to the chosen command. Once loadMenu has succeeded, show lets
 * the owner adjust the items, tracks the menu and passes the choice on. The item methods look a
 * command up in the loaded menu, so the owner can call them while it handles the init message.
 */
#include "ui/toolkit/CPopupMenu.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QWidget>

#include "ui/platform/CmdTarget.h"
#include "ui/platform/MessageQueue.h"
#include "ui/platform/ResourceMenus.h"
#include "ui/platform/UiServices.h"
#include "ui/platform/Wnd.h"

namespace ui {

CPopupMenu::CPopupMenu() = default;
CPopupMenu::~CPopupMenu() = default;

bool CPopupMenu::loadMenu(unsigned menuId)
{
    // The old menu goes first, so a failed load leaves none. The menu id changes only on success.
    m_menu.reset();
    m_loaded = false;
    m_menu = loadPopupMenu(menuId);
    if (m_menu) {
        m_menuId = menuId;
        m_loaded = true;
    }
    return m_loaded;
}

bool CPopupMenu::enableMenuItem(unsigned commandId, bool on)
{
    if (!m_loaded)
        return false;
    if (QAction* action = findCommandAction(*m_menu, commandId))
        action->setEnabled(on);
    // True says that a menu is loaded, even if it has no such command.
    return true;
}

bool CPopupMenu::checkMenuItem(unsigned commandId, bool on)
{
    if (!m_loaded)
        return false;
    if (QAction* action = findCommandAction(*m_menu, commandId)) {
        // Only a checkable action can carry a tick, so this comes first.
        action->setCheckable(true);
        action->setChecked(on);
    }
    return true;
}

bool CPopupMenu::deleteMenuItem(unsigned commandId)
{
    return m_loaded && deleteCommandAction(*m_menu, commandId);
}

unsigned CPopupMenu::show(Wnd& owner, std::optional<QPoint> clientPoint)
{
    if (!m_loaded)
        return 0;
    // Sent, not posted: the owner has finished its changes before the menu is tracked.
    sendMessage(owner.handle(), WM_APP_POPUP_INIT, m_menuId, reinterpret_cast<LPARAM>(this));
    const QPoint at = clientPoint ? owner.widget()->mapToGlobal(*clientPoint) : QCursor::pos();
    const unsigned chosen = uiServices().trackPopupMenu(*m_menu, at);
    // A greyed item cannot be chosen, whatever answers the menu gives.
    const QAction* action = chosen != 0 ? findCommandAction(*m_menu, chosen) : nullptr;
    if (action == nullptr || !action->isEnabled())
        return 0;
    if (auto* target = dynamic_cast<CmdTarget*>(&owner))
        target->runCommand(chosen);
    else
        sendMessage(owner.handle(), WM_COMMAND, chosen);
    return chosen;
}

} // namespace ui
