#pragma once
// The application's one document: the configuration. It owns the facade through which every
// view and dialog reaches the network model, the poll engine that feeds live data to the views
// and the application state; it opens and saves the configuration file, keeps the selection,
// the lock modes and the synchronising flag, and marks itself modified when the configuration
// changes.
//
// Opening never leaves a half-loaded configuration under the old file's name: a file that
// cannot be read, has the wrong version or fails while its content loads leaves the previous
// configuration, path, title and modified flag as they were, and the reason in the open-error
// text. Saving writes a new file and puts it in place only when it is complete.
//
// Everything runs on the user-interface thread except the change observer, which only sets the
// modified flag, and the reading of a file and the building of the model from it, which the
// shell runs on a thread of its own while the user interface goes on.
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "VorUzu/model/IUcaChangeNotify.h"
#include "core/STLString.h"
#include "document/DocAppState.h"
#include "document/DocumentBase.h"
#include "document/PollEngine.h"
#include "document/VorUzuFacade.h"

class CXMLDocument;
class INetworkSession;
class IView;

class CTarnixDoc : public CDocumentBase, public CVorUzuFacade::IOwner {
public:
    using PA = tagPROP_ADDR_BF;

    // Implemented by the main frame: reaches what it can of the requested state and changes the
    // document's state member to what was reached.
    class IAppStateChangeCtrl {
    public:
        virtual ~IAppStateChangeCtrl() = default;
        virtual void onAppStateChange(const CAppState& current, const CAppState& requested, CCDocAppState& state) = 0;
    };

    // Marks the document modified on every change of the configuration, but not on the status
    // and live values the network reports.
    class CCfgChangeObserver : public IUcaChangeNotify {
    public:
        CCfgChangeObserver(CTarnixDoc& document, INetworkSession& network);
        ~CCfgChangeObserver() override;
        CCfgChangeObserver(const CCfgChangeObserver&) = delete;
        CCfgChangeObserver& operator=(const CCfgChangeObserver&) = delete;

        void onPropertyChanged(const PA& address, uint32_t reserved) override;
        void onNodeAdded(const PA& address) override;
        void onNodeRemoved(const PA& address) override;

    private:
        CTarnixDoc& m_document;
        INetworkSession& m_network;
    };

    // The version of the files the document writes, and the newest it reads.
    static constexpr unsigned DATA_FILE_VERSION = 5;
    // The open-error text holds at most this many characters.
    static constexpr std::size_t OPEN_ERROR_LENGTH = 249;
    // Of an exception's text, at most this many characters join the open or save error.
    static constexpr std::size_t EXCEPTION_TEXT_LENGTH = 171;

    explicit CTarnixDoc(INetworkSession& network, platform::IClock& clock = platform::currentClock());
    ~CTarnixDoc() override;

    CVorUzuFacade& getFacade() { return m_facade; }
    IPollEngine& getPollEngine() { return m_pollEngine; }

    // ---- Framework steps
    void DeleteContents() override;
    // Both refused while online and while an open runs.
    bool OnNewDocument() override;
    bool OnOpenDocument(const std::string& path) override;
    bool OnSaveDocument(const std::string& path) override;

    // The reason the last open failed; empty when none. The file-open command clears it first
    // and shows it afterwards.
    const std::string& getOpenError() const { return m_openError; }
    void clearOpenError() { m_openError.clear(); }
    // While an open reads the file and builds the model from it; the user interface goes on
    // meanwhile, and nothing may close or replace the document.
    bool isOpening() const { return m_bOpening; }

    // ---- Views
    // Tells every registered view but the sender when the main frame shows this document;
    // 1 when the views were told, else 0.
    int notifyViews(IView* sender, int kind, const PA& address);
    void setSelection(const PA& address, bool notify);
    // The selected address, 0 (nothing) once the selected node is gone.
    PA getSelection();

    // ---- Application state
    void setStateCtrl(IAppStateChangeCtrl* controller) { m_pStateCtrl = controller; }
    bool changeMode(const CAppState::CMode& mode, bool notify);
    bool changeView(const CAppState::CAppView& view, bool notify);
    // Hands the requested state to the state controller (or takes it directly without one);
    // true when the state reached equals the requested one.
    bool applyAppState(const CAppState& requested, bool notify);
    CAppState::CMode getMode() const { return m_appState.getMode(); }
    CAppState::CAppView getAppView() const { return m_appState.getView(); }
    CCDocAppState& getAppState() { return m_appState; }
    CAppState::CAppView getSavedView() const { return m_appState.getPrevious().getView(); }

    // ---- Lock modes: at most one is on
    bool lockOperations(bool notify);
    bool unlockOperations(bool notify);
    bool lockConfiguration(bool notify);
    bool unlockConfiguration(bool notify);
    bool isOperationsLocked() const { return m_bOperationsLocked; }
    bool isConfigurationLocked() const { return m_bConfigurationLocked; }
    // The lock-mode settings of the main frame: the password in scrambled form, and whether
    // leaving a lock asks for it.
    void setLockPassword(const CSTLString& scrambled) { m_lockPassword = scrambled; }
    const CSTLString& getLockPassword() const { return m_lockPassword; }
    void setPasswordProtection(bool on) { m_bPasswordProtection = on; }
    bool getPasswordProtection() const { return m_bPasswordProtection; }
    // Which lock the lock command sets: 1 operations (control and configuration), 0 the
    // configuration only; and whether locking asks for the type first.
    void setLockType(int type) { m_lockType = type; }
    int getLockType() const { return m_lockType; }
    void setConfirmLockType(bool confirm) { m_bConfirmLockType = confirm; }
    bool getConfirmLockType() const { return m_bConfirmLockType; }

    // ---- Settings the main frame keeps in the profile and the settings sheet edits
    // The bridges' connection password in clear text; empty while the secure connection is
    // off. The bridge dialogs hand a copy to every connect.
    void setConnectionPassword(const CSTLString& password) { m_connectionPassword = password; }
    const CSTLString& getConnectionPassword() const { return m_connectionPassword; }
    // Whether going online asks for the synchronisation direction first.
    void setConfirmSyncDirection(bool confirm) { m_bConfirmSyncDirection = confirm; }
    bool getConfirmSyncDirection() const { return m_bConfirmSyncDirection; }
    void setSortGroups(bool sort) { m_bSortGroups = sort; }
    bool getSortGroups() const { return m_bSortGroups; }
    void setFullScreen(bool fullScreen) { m_bFullScreen = fullScreen; }
    bool isFullScreen() const { return m_bFullScreen; }

    // ---- Flags
    void setTreeViewShown(bool shown);
    bool isTreeViewShown() const { return m_bTreeViewShown; }
    // Raised while the model is replaced or synchronised: polling stops meanwhile and no start
    // runs it; lowering it starts nothing (the main frame does). The synchronisation worker
    // sets it; the main frame's timer reads it.
    void setSynchronising(bool synchronising);
    bool isSynchronising() const { return m_bSynchronising; }
    void setSyncDirection(int direction) { m_syncDirection = direction; }

    // Whether the document is online; also from the threads that change the model.

    // ---- CVorUzuFacade::IOwner
    bool isDocumentOnline() override;
    int getSyncDirection() override { return m_syncDirection.load(); }
    IAppShell* getShell() override { return CDocumentBase::getShell(); }

private:
    // Raises a flag for one scope.
    class COpening {
    public:
        explicit COpening(bool& flag) : m_flag(flag) { m_flag = true; }
        ~COpening() { m_flag = false; }
        COpening(const COpening&) = delete;
        COpening& operator=(const COpening&) = delete;

    private:
        bool& m_flag;
    };

    // Loads the file's content in place of the current configuration, away from the
    // user-interface thread; throws what loading throws, once the configuration of the snapshot
    // is back and the views were told.
    void replaceContents(std::unique_ptr<CXMLDocument> file, std::unique_ptr<CXMLDocument> snapshot);
    // Puts the configuration of the snapshot back after a failed load, every node at the
    // address it had.
    void restoreContents(INode& snapshot);
    // The shell's long work, or the work in place without a shell.
    void runLongWork(const std::function<void()>& work);
    bool leaveLock(bool& lock, const char* question, bool notify);
    bool enterLock(bool& lock, bool otherLock, const char* refusal, bool notify);
    int message(const char* text, unsigned flags);

    CVorUzuFacade m_facade;
    CPollEngine m_pollEngine;
    CCfgChangeObserver m_changeObserver;
    CCDocAppState m_appState;
    IAppStateChangeCtrl* m_pStateCtrl = nullptr;
    PA m_selection;
    std::atomic<int> m_syncDirection{1};
    CSTLString m_lockPassword;
    CSTLString m_connectionPassword;
    int m_lockType = 1;
    bool m_bConfirmLockType = true;
    bool m_bConfirmSyncDirection = true;
    bool m_bSortGroups = false;
    bool m_bFullScreen = false;
    std::atomic<bool> m_bSynchronising{false};
    bool m_bConfigurationLocked = false;
    bool m_bOperationsLocked = false;
    bool m_bPasswordProtection = false;
    bool m_bTreeViewShown = true;
    bool m_bOpening = false;
    std::string m_openError;
};
