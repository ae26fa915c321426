#include "app/CMainFrame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QToolBar>

#include "app/CLogWindow.h"
#include "app/CSynchronizeDlg.h"
#include "app/RecentFileList.h"
#include "document/INetworkSession.h"
#include "document/IView.h"
#include "res/ResourceIds.h"
#include "res/Strings.h"
#include "ui/platform/CView.h"
#include "ui/platform/MessageQueue.h"
#include "ui/platform/ResourceMenus.h"
#include "ui/views/CPowerView.h"
#include "ui/views/DetailsAddress.h"

namespace {

CMainFrame* s_mainFrame = nullptr;
// The first WM_APP_INIT of the process does the one-time set-up.
bool s_firstInitDone = false;

constexpr unsigned kReconnectIntervalMs = 1000;

} // namespace

CMainFrame::CMainFrame(CTarnixDoc& document, INetworkSession& network, ui::CmdTarget* application)
    : QMainWindow(), ui::Wnd(this), m_document(document), m_network(network), m_shell(*this),
      m_deviceListDialogs(*this), m_application(application), m_reconnectManager(document),
      m_syncRefresh([this] { broadcastViewChange(nullptr, IView::E_CONFIG_CHANGED, PA_ROOT); })
{
    s_mainFrame = this;
    setDeviceListShell(&m_deviceListDialogs);
    setWindowTitle(QString::fromUtf8(res::stringOf<res::IDS_PROGRAM_NAME>().data()));
    m_document.setShell(&m_shell);

    m_router = std::make_unique<ui::CommandRouter>([this] { return routingChain(); });
    m_mainMenu = menuBar();
    ui::loadMenuBar(*m_mainMenu, res::IDR_MAINFRAME);
    prepareRecentFileItems();
    m_router->attachMenuBar(*m_mainMenu);
    m_router->installAccelerators(*this, res::IDR_MAINFRAME);
    declareCommands();

    createBars();
    m_logWindow = std::make_unique<CLogWindow>(this);
    // The first view is there before the window is first shown, whichever way the program
    // starts; the document's view is the device list until a switch changes it.
    switchToView(CAppState::CAppView::DEVICE_LIST);

    m_timerId = setTimer(ui::IDT_RECONNECT, kReconnectIntervalMs);
    ui::postMessage(handle(), ui::WM_APP_INIT);
}

CMainFrame::~CMainFrame()
{
    destroyWindow();
    m_shell.setSyncWindow(0);
    m_syncDlg.reset();
    if (s_mainFrame == this) {
        s_mainFrame = nullptr;
        setDeviceListShell(nullptr);
    }
}

void CMainFrame::prepareRecentFileItems()
{
    // The menu resource holds one item for the list; the other entries follow it.
    QAction* first = nullptr;
    QMenu* fileMenu = nullptr;
    for (QAction* top : m_mainMenu->actions())
        if (QMenu* menu = top->menu(); menu && (first = ui::findCommandAction(*menu, res::ID_FILE_MRU_FILE1))) {
            fileMenu = menu;
            break;
        }
    if (!first) return;
    std::vector<QAction*> items{first};
    QAction* before = nullptr;
    const QList<QAction*> actions = fileMenu->actions();
    const qsizetype at = actions.indexOf(first);
    if (at + 1 < actions.size()) before = actions[at + 1];
    for (unsigned id = res::ID_FILE_MRU_FILE2; id <= res::ID_FILE_MRU_FILE4; ++id) {
        auto* item = new QAction(fileMenu);
        item->setData(id);
        fileMenu->insertAction(before, item);
        items.push_back(item);
    }
    const QString placeholder = first->text();
    // Filled before the router brings the items' states up to date.
    connect(fileMenu, &QMenu::aboutToShow, this, [items, placeholder] {
        const CRecentFileList& list = recentFileList();
        for (std::size_t i = 0; i < items.size(); ++i) {
            const bool listed = i < list.entries().size();
            items[i]->setVisible(listed || i == 0);
            items[i]->setText(listed ? QString::fromStdString(list.menuText(static_cast<int>(i))) : placeholder);
        }
    });
}

CMainFrame* CMainFrame::mainFrame()
{
    return s_mainFrame;
}

ui::CView* CMainFrame::currentView() const
{
    return dynamic_cast<ui::CView*>(centralWidget());
}

ui::CommandRouter::Chain CMainFrame::routingChain()
{
    ui::CommandRouter::Chain chain;
    // The configuration tree sees the commands first while it has the keyboard focus.
    if (auto* tree = dynamic_cast<ui::CmdTarget*>(m_pTreeView)) {
        QWidget* focus = QApplication::focusWidget();
        if (focus && (focus == m_pTreeView || m_pTreeView->isAncestorOf(focus))) chain.push_back(tree);
    }
    if (ui::CView* view = currentView()) {
        // The power view's commands are its panes': the focused one's, else the device list's.
        if (auto* power = dynamic_cast<CPowerView*>(view)) chain.push_back(power->activeCommandTarget());
        chain.push_back(view);
    }
    chain.push_back(this);
    if (m_application) chain.push_back(m_application);
    return chain;
}

// ---- Views and bars -----------------------------------------------------------------------------

void CMainFrame::broadcastViewChange(IView* sender, int kind, const PA& address)
{
    ::broadcastViewChange(sender, kind, address);
    updateBarsForChange(sender, kind, address);
}

void CMainFrame::invalidateActiveView()
{
    ui::CView* view = currentView();
    if (!view) return;
    if (QWidget* parent = view->parentWidget())
        parent->update();
    else
        view->update();
    view->update();
}

void CMainFrame::updateTitle()
{
    std::string title = m_document.GetTitle();
    if (title.empty()) title = std::string(res::stringOf<res::IDS_UNTITLED>());
    setWindowTitle(QString::fromStdString(title + " - " + std::string(res::stringOf<res::IDS_PROGRAM_NAME>())));
}

bool CMainFrame::isDetailsAddress(const PA& address) { return isDetailsAddr(address); }

// ---- Reconnection ---------------------------------------------------------------------------------

void CMainFrame::queueReconnect(const PA& bridge)
{
    if (m_document.getMode().getValue() != CAppState::CMode::ONLINE) return;
    if (!m_reconnectManager.addBridge(bridge))
        m_shell.messageBox(std::string(res::stringOf<res::IDS_OUT_MEMORY_PLEASE_RESTART>()), ui::MB_ICONSTOP);
}

void CMainFrame::onPropertyChanged(const PA& address, uint32_t)
{
    // Only the connection state (property 9) of a bridge.
    constexpr uint32_t kConnectionState = 9;
    if ((address.raw & tagPROP_ADDR_BF::INDEX_MASK) != kConnectionState) return;
    if ((address.raw & tagPROP_ADDR_BF::BRIDGE_MASK) == 0) return;
    if ((address.raw & (tagPROP_ADDR_BF::DEVICE_MASK | tagPROP_ADDR_BF::CHANNEL_MASK)) != 0) return;
    const PA node = address.nodeAddr();
    CVorUzuFacade& facade = m_document.getFacade();
    if (facade.isBeingRemoved(node)) return;
    int state = 0;
    if (facade.getProperty(address, state) && (state == 0 || state == 1)) {
        if (m_document.getAppState().isOnlineFromAnyThread())
            queueReconnect(node);
        else
            m_reconnectManager.clear();
    }
    // Called on the thread that changed the model: the repaint is posted.
    ui::invalidateAsync(handle());
}

// ---- Messages -------------------------------------------------------------------------------------

ui::LRESULT CMainFrame::onMessage(unsigned message, ui::WPARAM wParam, ui::LPARAM lParam)
{
    switch (message) {
    case ui::WM_APP_INIT:
        onAppInit();
        return 0;
    case ui::WM_APP_STARTUP:
        onStartup(wParam);
        return 0;
    case ui::WM_APP_POLL_AFTER_CHANGE:
        pollWhileOnline();
        return 0;
    case ui::WM_APP_SET_TITLE:
        if (lParam != 0) setWindowTitle(QString::fromUtf8(reinterpret_cast<const char*>(lParam)));
        return 0;
    case ui::WM_USER_SYNC_DONE:
        // A batch changes the configuration as a whole. While a large network comes online the
        // batches follow each other faster than the views can be rebuilt: the rebuilds are paced.
        refreshAfterSync(m_syncRefresh.request());
        // Polling stood still for the batch; it runs again from here, on this thread, so that
        // it never starts while a view holds it stopped to subscribe.
        pollAfterChange();
        return 0;
    case ui::WM_APP_ACTIVE_VIEW_NOTIFY:
        if (m_document.getAppView().getValue() == CAppState::CAppView::DEVICE_LIST)
            if (ui::CView* view = currentView()) ui::sendMessage(view->handle(), ui::WM_APP_ACTIVE_VIEW_NOTIFY, 0, 0);
        return 0;
    case ui::WM_TIMER:
        if (wParam == ui::IDT_SYNC_REFRESH)
            refreshAfterSync(m_syncRefresh.runIfDue());
        else
            onTimer();
        return 0;
    case ui::WM_DESTROY:
        onDestroy();
        return 0;
    default:
        return ui::Wnd::onMessage(message, wParam, lParam);
    }
}

void CMainFrame::onAppInit()
{
    if (!s_firstInitDone) {
        s_firstInitDone = true;
        refreshAllBars();
    }
    if (!m_syncDlg) {
        m_syncDlg = std::make_unique<CSynchronizeDlg>(this, &m_document);
        if (m_syncDlg->createHidden()) m_shell.setSyncWindow(m_syncDlg->handle());
    }
    m_network.subscribe(this, PA_ROOT);
    m_document.setStateCtrl(this);
    m_bInitialised = true;
    broadcastViewChange(nullptr, IView::E_STATE_CHANGED, PA_ROOT);
}

void CMainFrame::onTimer()
{
    if (!m_document.isSynchronising()) m_reconnectManager.step();
}

void CMainFrame::refreshAfterSync(std::optional<uint32_t> wait)
{
    if (wait)
        setTimer(ui::IDT_SYNC_REFRESH, *wait);
    else
        stopTimer(ui::IDT_SYNC_REFRESH);
}

void CMainFrame::onDestroy()
{
    stopTimer(ui::IDT_RECONNECT);
    m_network.unsubscribeAll(this);
    m_document.changeMode(CAppState::CMode(CAppState::CMode::OFFLINE), true);
    m_document.setStateCtrl(nullptr);
}

// ---- Closing --------------------------------------------------------------------------------------

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // The window goes on while a file loads; the open still runs on the document under it.
    if (m_document.isOpening()) {
        event->ignore();
        return;
    }
    m_bStarting = true;
    // While locked nothing can have been changed that the user was not asked about.
    if (isLocked()) m_document.SetModifiedFlag(false);
    if (m_document.IsModified() && configurationHasBridge()) {
        if (!m_document.SaveModified()) {
            m_bStarting = false;
            event->ignore();
            return;
        }
    } else {
        m_document.SetModifiedFlag(false);
    }
    m_document.getPollEngine().stop();
    saveSettings();
    saveLockSettings();
    if (m_document.getAppView().getValue() == CAppState::CAppView::DEVICE_DETAILS)
        m_document.changeView(CAppState::CAppView(CAppState::CAppView::DEVICE_LIST), true);
    event->accept();
    destroyWindow();
}

// ---- Placement ------------------------------------------------------------------------------------

void CMainFrame::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    rememberNormalRect();
}

void CMainFrame::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    rememberNormalRect();
}

void CMainFrame::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) rememberNormalRect();
}

void CMainFrame::rememberNormalRect()
{
    if (!isVisible()) return;
    m_bZoomed = isMaximized();
    if (!isMaximized() && !isMinimized() && !m_document.isFullScreen()) m_normalRect = geometry();
}
