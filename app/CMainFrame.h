#pragma once
// The program's single main window. It shows one main view at a time and the configuration
// tree in its docking bar, carries the menus, accelerators and tool bars and routes their
// commands, keeps the window placement and the program's settings in the application profile,
// and is the document's state controller: every change of mode or main view the document is
// asked for is decided here (going online connects the configured bridges, or offers the
// start-up choice, or uploads the configuration from the network). It keeps the list of views
// and broadcasts view changes to them, and it queues bridges that lose their connection for the
// reconnect dialog.
//
// The window's own parts live in CMainFrame.cpp; its settings in MainFrameSettings.cpp; the
// state controller and start-up in MainFrameState.cpp; the bridge connection on the way online
// in MainFrameConnect.cpp; the commands in MainFrameCommands.cpp; the lock command in
// MainFrameLock.cpp.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QMainWindow>
#include <QRect>

#include "VorUzu/model/IUcaChangeNotify.h"
#include "VorUzu/model/PhysBridgeInfo.h"
#include "app/CToolbarRows.h"
#include "app/DeviceListDialogs.h"
#include "app/MainFrameShell.h"
#include "app/RefreshPacer.h"
#include "document/ReconnectManager.h"
#include "document/TarnixDoc.h"
#include "ui/platform/CmdTarget.h"
#include "ui/platform/CommandRouter.h"
#include "ui/platform/Wnd.h"

class CTarnixApp;
class INetworkSession;
class CLogWindow;
class CAppToolbar;
class CModeToolbar;
class CViewSelBar;
class CEditToolbar;
class CToggleToolbar;
class CCoolDialogBar;
class CSynchronizeDlg;
class QDockWidget;
class QToolBar;

namespace ui {
class CView;
}

// The document's lock types: what the lock command locks.
enum { LOCK_TYPE_CONFIGURATION = 0, LOCK_TYPE_OPERATIONS = 1 };

class CMainFrame : public QMainWindow,
                   public ui::Wnd,
                   public ui::CmdTarget,
                   public IUcaChangeNotify,
                   public CTarnixDoc::IAppStateChangeCtrl {
public:
    using PA = tagPROP_ADDR_BF;

    // The start-up message's wParam when a file named on the command line was opened.
    static constexpr ui::WPARAM STARTUP_FILE_OPENED = 20;

    // The frame of the document, with the application's commands last in its routing chain
    // (none in tests). Creates the bars and the reconnect timer and posts WM_APP_INIT.
    CMainFrame(CTarnixDoc& document, INetworkSession& network, ui::CmdTarget* application = nullptr);
    ~CMainFrame() override;

    // The program's main window while one exists.
    static CMainFrame* mainFrame();

    CTarnixDoc* getTarnixDoc() { return &m_document; }
    ui::CView* currentView() const;
    ui::CommandRouter& router() { return *m_router; }
    CLogWindow& logWindow() { return *m_logWindow; }
    CSynchronizeDlg* syncDialog() const { return m_syncDlg.get(); }

    // ---- Views and bars
    void broadcastViewChange(IView* sender, int kind, const PA& address);
    void updateBarsForChange(IView* sender, int kind, const PA& address);
    void refreshToolbar();
    void refreshAllBars();
    void invalidateActiveView();

    // ---- Settings and placement
    void loadSettings();
    void saveSettings();
    void saveLockSettings();
    void restoreWindowPlacement();

    // ---- Reconnection
    void queueReconnect(const PA& bridge);
    CReconnectManager& reconnectManager() { return m_reconnectManager; }

    // ---- The state controller and the flows on the way online
    void onAppStateChange(const CAppState& current, const CAppState& requested, CCDocAppState& state) override;
    bool connectConfiguredBridges();
    void associateDevices(const PA& bridge);
    bool uploadConfiguration(CCDocAppState& state);

    // ---- Showing a main view (0 channel list ... 4 device details); false when it failed
    bool showMainView(int view);

    // ---- IUcaChangeNotify: the connection state of bridges
    void onPropertyChanged(const PA& address, uint32_t reserved) override;
    void onNodeAdded(const PA&) override {}
    void onNodeRemoved(const PA&) override {}

    ui::LRESULT onMessage(unsigned message, ui::WPARAM wParam, ui::LPARAM lParam) override;

    // The docking bar of the configuration tree, once created.
    CCoolDialogBar* treeBar() const { return m_treeBar; }
    CToggleToolbar* mainBar() const { return m_pMainBar; }
    CViewSelBar* viewSelectBar() const { return m_pViewSelBar; }
    CModeToolbar* modeBar() const { return m_pModeBar; }
    CEditToolbar* editBar() const { return m_pEditBar; }
    bool isStarting() const { return m_bStarting; }
    // Once the frame's first message (WM_APP_INIT) has run.
    bool isInitialised() const { return m_bInitialised; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Window and bars (CMainFrame.cpp)
    void createBars();
    void prepareRecentFileItems();
    void onAppInit();
    void onTimer();
    // The views refreshed after a synchronisation batch, paced while batches follow each other.
    void refreshAfterSync(std::optional<uint32_t> wait);
    void onDestroy();
    void rememberNormalRect();
    void updateTitle();
    // A bridge, device or channel address: one whose details can be shown.
    static bool isDetailsAddress(const PA& address);
    ui::CommandRouter::Chain routingChain();

    // Start-up and state (MainFrameState.cpp)
    void onStartup(ui::WPARAM wParam);
    bool applyViewPart(const CAppState& current, const CAppState& requested, CCDocAppState& state);
    void goOnline(CCDocAppState& state);
    void runUpload(CCDocAppState& state);
    void openFileChosenAtStartup();
    void dropLaterDuplicates(std::vector<CPhysBridgeInfo>& found, std::size_t connected);
    void logSharedIdentity(const CPhysBridgeInfo& found);
    bool openDocumentFile(const std::string& path);

    // Commands (MainFrameCommands.cpp, MainFrameLock.cpp)
    void declareCommands();
    void onViewCommand(int view);
    void onModeCommand(int mode);
    void onToggleTree();
    void onToggleFullScreen();
    void onToggleBar(QToolBar* bar);
    void onHelp();
    void onSettings();
    void onAddNewDevice();
    void onEthernetSettings();
    void onUpload();
    void onLock();
    bool isLocked() const;
    bool configurationHasBridge();
    bool showDeviceDetails();
    ui::CView* switchToView(int view);
    // Runs polling while the document is online and stops it offline.
    void pollWhileOnline();
    // After a change of view or mode, or a synchronisation batch: stops polling at once offline;
    // online, starts it once the work the views posted has run.
    void pollAfterChange();

    CTarnixDoc& m_document;
    INetworkSession& m_network;
    MainFrameShell m_shell;
    DeviceListDialogs m_deviceListDialogs;
    std::unique_ptr<ui::CommandRouter> m_router;
    ui::CmdTarget* m_application;

    CToggleToolbar* m_pMainBar = nullptr;
    CViewSelBar* m_pViewSelBar = nullptr;
    CModeToolbar* m_pModeBar = nullptr;
    CEditToolbar* m_pEditBar = nullptr;
    QToolBar* m_mainBarHost = nullptr;
    QToolBar* m_viewSelBarHost = nullptr;
    QToolBar* m_modeBarHost = nullptr;
    QToolBar* m_editBarHost = nullptr;
    std::unique_ptr<CToolbarRows> m_barRows;

    ui::CView* m_pTreeView = nullptr;
    CCoolDialogBar* m_treeBar = nullptr;
    std::unique_ptr<CSynchronizeDlg> m_syncDlg;
    std::unique_ptr<CLogWindow> m_logWindow;
    QMenuBar* m_mainMenu = nullptr;
    QRect m_fullScreenRect;
    QRect m_normalRect;
    bool m_bZoomed = false;
    CReconnectManager m_reconnectManager;
    unsigned m_timerId = 0;
    RefreshPacer m_syncRefresh;
    bool m_bStarting = true;
    bool m_bUploadRequested = false;
    bool m_bInitialised = false;
};
