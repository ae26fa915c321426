#include "document/TarnixDoc.h"

#include <exception>
#include <memory>

#include "core/Exception.h"
#include "document/AppShell.h"
#include "document/DocStrings.h"
#include "document/INetworkSession.h"
#include "document/IView.h"
#include "document/XMLDocument.h"

namespace {

// The hourglass for one scope, when there is a shell to show it.
class CWaitCursor {
public:
    explicit CWaitCursor(IAppShell* shell) : m_pShell(shell)
    {
        if (m_pShell) m_pShell->beginWaitCursor();
    }
    ~CWaitCursor()
    {
        if (m_pShell) m_pShell->endWaitCursor();
    }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

private:
    IAppShell* m_pShell;
};

// The text of whatever was thrown: the program's exceptions give their whole text (message,
// file, line and time stamp).
std::string exceptionText(std::exception_ptr thrown)
{
    try {
        std::rethrow_exception(thrown);
    } catch (const HARVEX::CException& e) {
        return e.fullText();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "";
    }
}

// A fixed introduction followed by at most EXCEPTION_TEXT_LENGTH characters of the
// exception's text.
std::string withExceptionText(const char* introduction, std::exception_ptr thrown)
{
    return std::string(introduction) + exceptionText(thrown).substr(0, CTarnixDoc::EXCEPTION_TEXT_LENGTH);
}

// Property indices that carry status and live values: their changes are no edit.
bool isStatusProperty(int index)
{
    switch (index) {
    case 7: case 8: case 9: case 10: case 12: case 15: case 16: case 17: case 18: case 19:
    case 26: case 27: case 30:
        return true;
    default:
        return false;
    }
}

} // namespace

// ---- Change observer ----------------------------------------------------------------------------

CTarnixDoc::CCfgChangeObserver::CCfgChangeObserver(CTarnixDoc& document, INetworkSession& network)
    : m_document(document), m_network(network)
{
    m_network.subscribe(this, PA_ROOT);
}

CTarnixDoc::CCfgChangeObserver::~CCfgChangeObserver()
{
    try {
        m_network.unsubscribeAll(this);
    } catch (...) {
        // Leaving anyway.
    }
}

void CTarnixDoc::CCfgChangeObserver::onPropertyChanged(const PA& address, uint32_t)
{
    if (!isStatusProperty(address.propIndex())) m_document.SetModifiedFlag(true);
}

void CTarnixDoc::CCfgChangeObserver::onNodeAdded(const PA&)
{
    m_document.SetModifiedFlag(true);
}

void CTarnixDoc::CCfgChangeObserver::onNodeRemoved(const PA&)
{
    m_document.SetModifiedFlag(true);
}

// ---- Document -------------------------------------------------------------------------------------

CTarnixDoc::CTarnixDoc(INetworkSession& network, platform::IClock& clock)
    : m_facade(network),
      m_pollEngine(network.services(), clock),
      m_changeObserver(*this, network),
      m_appState(m_facade)
{
    m_pollEngine.attach(m_appState);
    m_facade.setOwner(this);
}

CTarnixDoc::~CTarnixDoc()
{
    m_pollEngine.stop();
    // The facade's callbacks read the document's state: they end (the network's dispatch is
    // serialised with unsubscribing) before the state goes.
    m_facade.setOwner(nullptr);
    m_facade.network().unsubscribeAll(&m_facade);
}

bool CTarnixDoc::isDocumentOnline()
{
    return m_appState.isOnlineFromAnyThread();
}

void CTarnixDoc::DeleteContents()
{
    m_pollEngine.stop();
    m_facade.newConfig();
    CDocumentBase::DeleteContents();
}

bool CTarnixDoc::OnNewDocument()
{
    if (isDocumentOnline() || m_bOpening) return false;
    setSynchronising(true);
    CDocumentBase::OnNewDocument();
    changeView(CAppState::CAppView(CAppState::CAppView::DEVICE_LIST), false);
    SetModifiedFlag(false);
    SetTitle("");
    setSynchronising(false);
    notifyViews(nullptr, IView::E_CONFIG_CHANGED, PA_ROOT);
    return true;
}

bool CTarnixDoc::OnOpenDocument(const std::string& path)
{
    // Like a new document, a file replaces the model only while no network runs on it; and
    // one open at a time (the user interface stays live while one runs).
    if (isDocumentOnline() || m_bOpening) return false;
    const COpening opening(m_bOpening);
    CWaitCursor wait(getShell());
    try {
        // Read, checked and parsed while the user interface goes on; the current configuration
        // is kept aside with it, so that a file whose content fails to load leaves it as it was.
        std::unique_ptr<CXMLDocument> file;
        std::unique_ptr<CXMLDocument> snapshot;
        const char* refusal = nullptr;
        runLongWork([&] {
            file = std::make_unique<CXMLDocument>(DATA_FILE_VERSION);
            if (file->loadFile(path) != CXMLDocument::LOAD_VERIFIED) {
                refusal = docstrings::OPEN_FAILED.text;
            } else if (const unsigned version = file->getVersion(); version == 0 || version > DATA_FILE_VERSION) {
                refusal = docstrings::VERSION_UNSUPPORTED.text;
            } else {
                snapshot = std::make_unique<CXMLDocument>(DATA_FILE_VERSION);
                m_facade.saveFacadeStateCopy(*snapshot);
            }
            if (refusal) file.reset();
        });
        if (refusal) {
            m_openError = refusal;
            return false;
        }
        replaceContents(std::move(file), std::move(snapshot));
    } catch (...) {
        m_openError = withExceptionText(docstrings::OPEN_EXCEPTION.text, std::current_exception())
                          .substr(0, OPEN_ERROR_LENGTH);
        return false;
    }
    changeView(CAppState::CAppView(CAppState::CAppView::DEVICE_LIST), false);
    SetModifiedFlag(false);
    // The views, and the window's title with them, are told about a document that already
    // carries its new name.
    SetPathName(path);
    notifyViews(nullptr, IView::E_CONFIG_CHANGED, PA_ROOT);
    return true;
}

void CTarnixDoc::replaceContents(std::unique_ptr<CXMLDocument> file, std::unique_ptr<CXMLDocument> snapshot)
{
    const bool wasModified = IsModified();
    // The views wait for the broadcast that follows, and polling stops, while the model is
    // replaced away from the user-interface thread.
    setSynchronising(true);
    std::exception_ptr failure;
    runLongWork([&] {
        try {
            m_facade.newConfig();
            m_facade.loadFacadeState(*file);
        } catch (...) {
            failure = std::current_exception();
            restoreContents(*snapshot);
        }
        // The old configuration went here, and so do the file's tree and the copy.
        file.reset();
        snapshot.reset();
    });
    if (failure) {
        SetModifiedFlag(wasModified);
        setSynchronising(false);
        // The configuration is the one it was, at its addresses, but in new nodes: the views
        // take it up again.
        notifyViews(nullptr, IView::E_CONFIG_CHANGED, PA_ROOT);
        std::rethrow_exception(failure);
    }
    setSynchronising(false);
}

void CTarnixDoc::restoreContents(INode& snapshot)
{
    try {
        m_facade.newConfig();
        m_facade.restoreFacadeStateCopy(snapshot);
    } catch (...) {
        // What the program itself saved a moment ago loads back; should it not, an empty
        // configuration is still better than a part of one.
        m_facade.newConfig();
    }
}

void CTarnixDoc::runLongWork(const std::function<void()>& work)
{
    IAppShell* shell = getShell();
    if (shell)
        shell->runLongWork(work);
    else
        work();
}

bool CTarnixDoc::OnSaveDocument(const std::string& path)
{
    CWaitCursor wait(getShell());
    try {
        CXMLDocument file(DATA_FILE_VERSION);
        m_facade.saveFacadeState(file);
        if (!file.saveFile(path)) {
            message(docstrings::SAVE_FAILED.text, shell::MB_OK);
            return false;
        }
    } catch (const CXMLDocument::CXMLTooLargeException&) {
        message(docstrings::SAVE_TOO_LARGE.text, shell::MB_ICONSTOP);
        return false;
    } catch (...) {
        message(withExceptionText(docstrings::SAVE_EXCEPTION.text, std::current_exception()).c_str(),
                shell::MB_ICONSTOP);
        return false;
    }
    SetModifiedFlag(false);
    return true;
}

int CTarnixDoc::message(const char* text, unsigned flags)
{
    IAppShell* shell = getShell();
    return shell ? shell->messageBox(text, flags) : shell::IDCANCEL;
}

// ---- Views ------------------------------------------------------------------------------------------

int CTarnixDoc::notifyViews(IView* sender, int kind, const PA& address)
{
    IAppShell* shell = getShell();
    if (shell == nullptr || !shell->hasActiveDocument()) return 0;
    shell->broadcastViewChange(sender, kind, address);
    return 1;
}

void CTarnixDoc::setSelection(const PA& address, bool notify)
{
    m_selection = address;
    if (notify) notifyViews(nullptr, IView::E_SELECTION_CHANGED, address);
}

CTarnixDoc::PA CTarnixDoc::getSelection()
{
    if (!m_facade.isAddrValid(m_selection)) m_selection = PA_ROOT;
    return m_selection;
}

// ---- Application state ---------------------------------------------------------------------------

bool CTarnixDoc::changeMode(const CAppState::CMode& mode, bool notify)
{
    CAppState requested(m_appState.getState());
    requested.setMode(mode);
    return applyAppState(requested, notify);
}

bool CTarnixDoc::changeView(const CAppState::CAppView& view, bool notify)
{
    CAppState requested(m_appState.getState());
    requested.setView(view);
    return applyAppState(requested, notify);
}

bool CTarnixDoc::applyAppState(const CAppState& requested, bool notify)
{
    if (m_pStateCtrl == nullptr) {
        m_appState.assign(requested);
        return true;
    }
    const CAppState before(m_appState.getState());
    m_pStateCtrl->onAppStateChange(before, requested, m_appState);
    if (notify && m_appState.isDifferent(before)) notifyViews(nullptr, IView::E_STATE_CHANGED, PA_ROOT);
    return m_appState.isEqual(requested);
}

// ---- Lock modes -----------------------------------------------------------------------------------------

bool CTarnixDoc::enterLock(bool& lock, bool otherLock, const char* refusal, bool notify)
{
    if (lock) return true;
    if (otherLock) {
        message(refusal, shell::MB_ICONEXCLAMATION);
        return false;
    }
    lock = true;
    if (notify) notifyViews(nullptr, IView::E_STATE_CHANGED, PA_ROOT);
    return true;
}

bool CTarnixDoc::leaveLock(bool& lock, const char* question, bool notify)
{
    if (!lock) return true;
    IAppShell* shell = getShell();
    if (m_bPasswordProtection) {
        // With an empty stored password the lock is left without asking.
        if (!m_lockPassword.empty()) {
            if (shell == nullptr ||
                !shell->validatePassword(docstrings::EXIT_LOCK_TITLE.id, docstrings::EXIT_LOCK_PROMPT.id, m_lockPassword))
                return false;
        }
    } else if (message(question, shell::MB_YESNO | shell::MB_ICONQUESTION) != shell::IDYES) {
        return false;
    }
    lock = false;
    if (notify) notifyViews(nullptr, IView::E_STATE_CHANGED, PA_ROOT);
    return true;
}

bool CTarnixDoc::lockOperations(bool notify)
{
    return enterLock(m_bOperationsLocked, m_bConfigurationLocked, docstrings::UNLOCK_CONFIGURATION_FIRST.text, notify);
}

bool CTarnixDoc::lockConfiguration(bool notify)
{
    return enterLock(m_bConfigurationLocked, m_bOperationsLocked, docstrings::UNLOCK_OPERATIONS_FIRST.text, notify);
}

bool CTarnixDoc::unlockOperations(bool notify)
{
    return leaveLock(m_bOperationsLocked, docstrings::ASK_UNLOCK_OPERATIONS.text, notify);
}

bool CTarnixDoc::unlockConfiguration(bool notify)
{
    return leaveLock(m_bConfigurationLocked, docstrings::ASK_UNLOCK_CONFIGURATION.text, notify);
}

// ---- Flags ----------------------------------------------------------------------------------------------

void CTarnixDoc::setTreeViewShown(bool shown)
{
    m_bTreeViewShown = shown;
    if (IAppShell* shell = getShell()) shell->refreshToolbar();
}

void CTarnixDoc::setSynchronising(bool synchronising)
{
    if (synchronising == m_bSynchronising) return;
    m_bSynchronising = synchronising;
    // Polling stands still for the whole of it, whoever would start it meanwhile. Its end
    // starts nothing: the synchronising thread would start polling while the user-interface
    // thread may hold it stopped to subscribe a view, whose subscription would then be refused.
    // The main frame starts polling once the views took up the change.
    m_pollEngine.hold(synchronising);
}
