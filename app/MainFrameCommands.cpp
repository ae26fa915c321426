// The main frame's commands with their enable and tick rules: files, views, modes, bars, the tree,
// full screen, help and the settings dialogs. Editing, clipboard and device commands are the
// views' own: the frame disables them, and a view that can carry one out enables it first.
#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QToolBar>

#include "app/CCoolDialogBar.h"
#include "app/CEthSlotSettingsDlg.h"
#include "app/CMainFrame.h"
#include "app/FlowDialogs.h"
#include "app/HelpFile.h"
#include "app/MainViews.h"
#include "app/RecentFileList.h"
#include "document/IView.h"
#include "document/PollPause.h"
#include "res/ResourceIds.h"
#include "ui/platform/CView.h"
#include "ui/platform/MessageQueue.h"
#include "ui/platform/ResourceMenus.h"
#include "ui/views/DetailsAddress.h"

namespace {

using CMode = CAppState::CMode;
using CAppView = CAppState::CAppView;

// The commands that only a view carries out.
constexpr unsigned kViewCommands[] = {
    res::ID_EDIT_ADD_GROUP,      res::ID_EDIT_RENAME,        res::ID_EDIT_DELETE,
    res::ID_EDIT_CUT,            res::ID_EDIT_COPY,          res::ID_EDIT_PASTE,
    res::ID_EDIT_PASTE_TO_SUBNET, res::ID_EDIT_INSERT,       res::ID_EDIT_INSERT_NEW_DEVICE,
    res::ID_EDIT_REPLACE_WITH_NEW_DEVICE, res::ID_ACTION_ADD_PHYSICAL_DEVICE,
    res::ID_ACTION_DISCONNECT_PHYSICAL_DEVICE, res::ID_POPUP_ADD_GROUP, res::ID_EDIT_ADD_DEVICE,
};

// One row of the table below: a command and the view it switches to. declareCommands gives each
// row its action and its enable and tick rule.
struct ViewCommand {
    unsigned command;
    int view;
};
constexpr ViewCommand kViewSwitches[] = {
    {res::ID_VIEW_DEVICE_LIST, CAppView::DEVICE_LIST},       {res::ID_VIEW_CHANNEL_LIST, CAppView::CHANNEL_LIST},
    {res::ID_VIEW_GROUP_OVERVIEW, CAppView::GROUP_OVERVIEW}, {res::ID_VIEW_POWER_GROUPS, CAppView::PWR_GROUP_LIST},
    {res::ID_VIEW_DETAILS, CAppView::DEVICE_DETAILS},
};

} // namespace

// Either lock is enough: the frame's own rules and handlers make no difference between a locked
// configuration and locked operations.
bool CMainFrame::isLocked() const
{
    return m_document.isConfigurationLocked() || m_document.isOperationsLocked();
}

// Registers the actions and the enable and tick rules of the frame's commands. The lambdas capture
// this and copies of locals, with no local held by reference, so they stay valid after this method
// returns, and they read the document's state each time they run.
void CMainFrame::declareCommands()
{
    const auto offlineUnlocked = [this](ui::CmdUI& cmd) {
        cmd.enable(m_document.getMode().getValue() == CMode::OFFLINE && !isLocked());
    };
    onUpdateCommand(res::ID_FILE_NEW, offlineUnlocked);
    onUpdateCommand(res::ID_FILE_OPEN, offlineUnlocked);
    onCommand(res::ID_FILE_UPLOAD, [this] { onUpload(); });
    onUpdateCommand(res::ID_FILE_UPLOAD, [this](ui::CmdUI& cmd) {
        // Upload needs an empty configuration: a single configured bridge disables it, as do a
        // lock and a mode other than offline.
        cmd.enable(!configurationHasBridge() && m_document.getMode().getValue() == CMode::OFFLINE && !isLocked());
    });
    onCommand(res::ID_FILE_SAVE, [this] {
        // Only a save that succeeded enters the recent files, and the path is read after it
        // because Save As may have changed it. The title is renewed either way.
        if (m_document.saveDocument()) recentFileList().add(m_document.GetPathName());
        updateTitle();
    });
    onCommand(res::ID_FILE_SAVE_AS, [this] {
        if (m_document.saveDocumentAs()) recentFileList().add(m_document.GetPathName());
        updateTitle();
    });
    // Saving does not depend on the mode, unlike New and Open: an unlocked configuration with a
    // bridge can be saved online too.
    const auto savable = [this](ui::CmdUI& cmd) { cmd.enable(!isLocked() && configurationHasBridge()); };
    onUpdateCommand(res::ID_FILE_SAVE, savable);
    onUpdateCommand(res::ID_FILE_SAVE_AS, savable);
    onUpdateCommandRange(res::ID_FILE_MRU_FILE1, res::ID_FILE_MRU_FILE4, [this](ui::CmdUI& cmd) {
        // The position in the recent list: an id two above ID_FILE_MRU_FILE1 gives index 2, which
        // is enabled only when the list holds at least three entries.
        const auto index = static_cast<std::size_t>(cmd.id() - res::ID_FILE_MRU_FILE1);
        cmd.enable(index < recentFileList().entries().size() &&
                   m_document.getMode().getValue() != CMode::ONLINE && !isLocked());
    });
    onCommand(res::ID_FILE_SETTINGS, [this] { onSettings(); });
    // The skin (the application's command) and the Ethernet settings are settings too.
    for (unsigned command : {res::ID_FILE_SETTINGS, res::ID_GLOBAL_OPTIONS, res::ID_ETHERNET_SETTINGS})
        onUpdateCommand(command, [this](ui::CmdUI& cmd) { cmd.enable(!isLocked()); });
    onCommand(res::ID_APP_EXIT, [this] { close(); });

    onCommand(res::ID_EDIT_ADD_DEVICE, [this] { onAddNewDevice(); });
    // ID_EDIT_ADD_DEVICE is in this table too, so the frame's own rule disables it although its
    // action was registered just above.
    for (unsigned command : kViewCommands) onUpdateCommand(command, [](ui::CmdUI& cmd) { cmd.enable(false); });

    for (const ViewCommand& entry : kViewSwitches) {
        const int view = entry.view;
        onCommand(entry.command, [this, view] { onViewCommand(view); });
        onUpdateCommand(entry.command, [this, view](ui::CmdUI& cmd) {
            if (view == CAppView::GROUP_OVERVIEW)
                cmd.enable(configurationHasBridge());
            else if (view == CAppView::DEVICE_DETAILS)
                cmd.enable(isDetailsAddress(m_document.getSelection()));  // nothing else has details
            else
                cmd.enable(true);
            cmd.setCheck(m_document.getAppView().getValue() == view ? 1 : 0);
        });
    }
    onCommand(res::ID_VIEW_TREE, [this] { onToggleTree(); });
    onUpdateCommand(res::ID_VIEW_TREE, [this](ui::CmdUI& cmd) {
        cmd.enable(true);
        cmd.setCheck(m_document.isTreeViewShown() ? 1 : 0);
    });
    onCommand(res::ID_VIEW_LOCK, [this] { onLock(); });
    onUpdateCommand(res::ID_VIEW_LOCK, [this](ui::CmdUI& cmd) {
        cmd.enable(true);
        cmd.setCheck(isLocked() ? 1 : 0);
    });
    // Pointers to members, not the bars themselves: each lambda looks its bar up when it runs, so
    // a bar need not exist yet when the commands are declared. While it is null, its command is
    // disabled and unticked.
    const std::pair<unsigned, QToolBar* CMainFrame::*> barCommands[] = {
        {res::ID_VIEW_MAIN_BAR, &CMainFrame::m_mainBarHost},
        {res::ID_VIEW_SELECT_VIEW_BAR, &CMainFrame::m_viewSelBarHost},
        {res::ID_VIEW_SELECT_MODE_BAR, &CMainFrame::m_modeBarHost},
        {res::ID_VIEW_EDIT_BAR, &CMainFrame::m_editBarHost},
    };
    for (const auto& entry : barCommands) {
        // Named copies: a lambda may not capture a structured binding (clang before 16).
        const unsigned command = entry.first;
        QToolBar* CMainFrame::*const member = entry.second;
        onCommand(command, [this, member] { onToggleBar(this->*member); });
        onUpdateCommand(command, [this, member](ui::CmdUI& cmd) {
            QToolBar* bar = this->*member;
            cmd.enable(bar != nullptr);
            cmd.setCheck(bar && bar->isVisible() ? 1 : 0);
        });
    }

    onCommand(res::ID_MODE_OFFLINE, [this] { onModeCommand(CMode::OFFLINE); });
    onUpdateCommand(res::ID_MODE_OFFLINE,
                    [this](ui::CmdUI& cmd) { cmd.enable(m_document.getMode().getValue() != CMode::OFFLINE); });
    onCommand(res::ID_MODE_ONLINE, [this] { onModeCommand(CMode::ONLINE); });
    onUpdateCommand(res::ID_MODE_ONLINE,
                    [this](ui::CmdUI& cmd) { cmd.enable(m_document.getMode().getValue() != CMode::ONLINE); });

    onCommand(res::ID_HELP_CONTENTS, [this] { onHelp(); });
    onCommand(res::ID_VIEW_FULLSCREEN, [this] { onToggleFullScreen(); });
    onCommand(res::ID_ETHERNET_SETTINGS, [this] { onEthernetSettings(); });
    onCommand(res::ID_SET_VU_PER_SECOND, [] {});
}

void CMainFrame::onViewCommand(int view)
{
    // Details chosen again show the selection anew: it may have changed since they opened.
    if (m_document.getAppView().getValue() == view && view != CAppView::DEVICE_DETAILS) {
        // The button pressed again goes back to its pressed look.
        refreshAllBars();
        return;
    }
    // The document changes before the broadcast, because updateBarsForChange answers this kind of
    // change by reading the state back from the document.
    m_document.changeView(CAppState::CAppView(view), true);
    broadcastViewChange(nullptr, IView::E_STATE_CHANGED, PA_ROOT);
}

void CMainFrame::onModeCommand(int mode)
{
    if (m_document.getMode().getValue() == mode) {
        // Choosing the present mode changes nothing, but the clicked button may have changed its
        // look, so the bars are redrawn from the state.
        refreshAllBars();
        return;
    }
    m_document.changeMode(CMode(mode), true);
    broadcastViewChange(nullptr, IView::E_STATE_CHANGED, PA_ROOT);
}

void CMainFrame::onUpload()
{
    // The flag is true only while changeMode runs, which lets code reached from that call tell an
    // upload from plainly going online. It must be cleared afterwards, or the next switch to
    // online would count as an upload.
    m_bUploadRequested = true;
    m_document.changeMode(CMode(CMode::ONLINE), true);
    m_bUploadRequested = false;
}

void CMainFrame::onSettings()
{
    if (isLocked()) return;
    // Held until the method returns, so it spans both the sheet and the saving of the lock
    // settings.
    const CPollPause pause(&m_document);
    runSettingsSheet(this);
    // Runs however the sheet was closed, since runSettingsSheet reports no result.
    saveLockSettings();
}

void CMainFrame::onAddNewDevice()
{
    if (isLocked()) {
        // Refused while locked, but the main bar is still redrawn so that its buttons match the
        // state.
        refreshToolbar();
        return;
    }
    const CPollPause pause(&m_document);
    PA added;
    // The address is used only when the dialog reports an addition. The change is broadcast in
    // both cases, after the selection has moved, so that receivers find the new device selected.
    if (runAddDeviceDialog(added, this)) m_document.setSelection(added, true);
    broadcastViewChange(nullptr, IView::E_CONFIG_CHANGED, PA_ROOT);
}

void CMainFrame::onEthernetSettings()
{
    CEthSlotSettingsDlg dialog(this);
    dialog.doModal();
}

void CMainFrame::onToggleBar(QToolBar* bar)
{
    if (!bar) return;
    bar->setVisible(!bar->isVisible());
    // Posted, not handled on the spot: the size message is taken from the queue once this command
    // is done.
    ui::postMessage(handle(), ui::WM_SIZE, 0, 0);
}

void CMainFrame::onHelp()
{
    showHelpPage(helpFilePath(), this);
}

// The first call creates the tree and its docking bar; later calls only show or hide that bar. The
// document's shown flag is kept in step on both paths.
void CMainFrame::onToggleTree()
{
    if (m_treeBar) {
        const bool shown = m_document.isTreeViewShown();
        m_treeBar->setVisible(!shown);
        m_document.setTreeViewShown(!shown);
        // shown holds the state before the toggle, so this is the hiding case. A device or channel
        // stays selected; any other selection falls back to the root.
        if (shown) {
            const PA selection = m_document.getSelection();
            if (!isDeviceOrChannelAddr(selection)) m_document.setSelection(PA_ROOT, true);
        }
        return;
    }
    if (!m_pTreeView)
        m_pTreeView = createConfigurationTree(m_document, this, [this](const PA& bridge) { queueReconnect(bridge); });
    // Without a tree nothing is docked and the document's flag stays as it was, so the next call
    // tries again.
    if (!m_pTreeView) return;
    m_treeBar = new CCoolDialogBar(this, &m_document);
    m_treeBar->create(m_pTreeView, QString());
    addDockWidget(Qt::LeftDockWidgetArea, m_treeBar);
    m_treeBar->show();
    m_document.setTreeViewShown(true);
}

void CMainFrame::onToggleFullScreen()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen, a 1024 by 768 area stands in.
    const QRect screenRect = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    if (m_document.isFullScreen()) {
        setWindowFlag(Qt::FramelessWindowHint, false);
        QRect target = m_fullScreenRect;
        // No usable rectangle was saved, so a default with margins is used. QRect includes both
        // corners, hence the - 1: on a 1920 by 1080 screen the corners are (30, 20) and (1889,
        // 1039), a window of 1860 by 1020.
        if (target.width() <= 0)
            target = QRect(QPoint(30, 20), QPoint(screenRect.width() - 30 - 1, screenRect.height() - 40 - 1));
        setGeometry(target);
        m_mainMenu->show();
        // Changing a window flag makes Qt hide the window, so both branches must show it again.
        show();
    } else {
        m_mainMenu->hide();
        // Saved before the frame goes and the window grows; later it would hold the full-screen
        // size and leaving full screen could not restore the old place.
        m_fullScreenRect = geometry();
        setWindowFlag(Qt::FramelessWindowHint, true);
        setGeometry(QRect(0, 0, screenRect.width(), screenRect.height()));
        show();
    }
    // Flipped once for both branches, after the old value has chosen between them.
    m_document.setFullScreen(!m_document.isFullScreen());
    refreshToolbar();
}
