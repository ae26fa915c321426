/*
 * Shows the document's full-screen, tree and lock states as pressed buttons. The buttons' looks
 * are set up once, and updateButtons then reads the state afresh from the document, not from the
 * CAppState it is given. Only the lock button changes its pictures as well.
 */
#include "app/CToggleToolbar.h"

#include "app/CMainFrame.h"
#include "res/ResourceIds.h"
#include "res/Strings.h"

CToggleToolbar::CToggleToolbar(CTarnixDoc& document, QWidget* parent)
    : CAppToolbar(res::IDD_MAIN_BAR, document, parent)
{
}

void CToggleToolbar::initButtons()
{
    setLooks({{res::ID_VIEW_FULLSCREEN, 158, 159, 0}, {res::ID_VIEW_TREE, 231, 232, 0}, {res::ID_VIEW_LOCK, 125, 126, 0}});
}

void CToggleToolbar::updateButtons(const CAppState&)
{
    ensureInitialised();
    if (auto* fullScreen = button(res::ID_VIEW_FULLSCREEN)) fullScreen->setPressed(m_document.isFullScreen());
    if (auto* tree = button(res::ID_VIEW_TREE)) tree->setPressed(m_document.isTreeViewShown());
    ui::CHoverToggleButton* lock = button(res::ID_VIEW_LOCK);
    if (!lock) return;
    const bool operations = m_document.getLockType() == LOCK_TYPE_OPERATIONS;
    // Either lock presses the button, whatever the lock type; the type picks only the pictures and
    // the text. Locked with the operations type gives IDS_UNLOCK_CONFIGURATION + 2.
    const bool locked = m_document.isConfigurationLocked() || m_document.isOperationsLocked();
    if (operations)
        lock->setBitmapIds(208, 209, 0, 0);
    else
        lock->setBitmapIds(125, 126, 0, 0);
    lock->setPressed(locked);
    // What a click would do: the operations texts follow the configuration ones by two.
    const unsigned tip = (locked ? res::IDS_UNLOCK_CONFIGURATION : res::IDS_LOCK_CONFIGURATION) + (operations ? 2 : 0);
    lock->setToolTip(QString::fromStdString(res::loadString(tip)));
}
