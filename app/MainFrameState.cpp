// The main frame as the document's state controller: start-up, and every change of mode or main
// view, with the start-up choice and the upload on the way online.
#include "app/CMainFrame.h"

#include "app/CStartup.h"
#include "app/RecentFileList.h"
#include "app/CSynchronisationAction.h"
#include "app/CUploadConfigDlg.h"
#include "document/IView.h"
#include "res/Strings.h"
#include "ui/platform/AppShellBase.h"
#include "ui/platform/Profile.h"
#include "ui/platform/UiServices.h"

namespace {

constexpr const char* kViewModeEntry = "View Mode";

using CMode = CAppState::CMode;

} // namespace

void CMainFrame::onStartup(ui::WPARAM wParam)
{
    loadSettings();
    if (isLocked()) {
        // A locked installation comes back as it was left: the last file, online when it was.
        const std::string last = ui::Profile::getString(kViewModeEntry, "Last Used File", "");
        if (!last.empty()) {
            if (!openDocumentFile(last)) {
                m_bStarting = false;
                return;
            }
            if (ui::Profile::getInt(kViewModeEntry, "Online", 0) != 0) m_document.changeMode(CMode(CMode::ONLINE), true);
        }
    } else if (wParam == STARTUP_FILE_OPENED) {
        m_document.changeMode(CMode(CMode::OFFLINE), true);
    } else {
        m_document.changeMode(CMode(CMode::ONLINE), true);
    }
    m_bStarting = false;
}

bool CMainFrame::openDocumentFile(const std::string& path)
{
    m_document.clearOpenError();
    if (!m_document.openDocument(path)) {
        if (!m_document.getOpenError().empty()) m_shell.messageBox(m_document.getOpenError(), ui::MB_ICONSTOP);
        return false;
    }
    recentFileList().add(m_document.GetPathName());
    return true;
}

void CMainFrame::onAppStateChange(const CAppState& current, const CAppState& requested, CCDocAppState& state)
{
    const int oldView = current.getView().getValue();
    const int newView = requested.getView().getValue();
    const bool modeChanges = !(requested.getMode() == current.getMode());
    bool viewShown = false;
    // Choosing the device details again refreshes them.
    if (newView != oldView || (!modeChanges && newView == CAppState::CAppView::DEVICE_DETAILS)) {
        state.setView(requested.getView());
        viewShown = showMainView(newView);
        if (!viewShown) state.setView(current.getView());
        broadcastViewChange(nullptr, IView::E_STATE_CHANGED, PA_ROOT);
    }

    // Leaving the operations lock needs the user's consent, except while starting or closing.
    const bool modeChanged = modeChanges && (m_bStarting || m_document.unlockOperations(true));
    if (modeChanged) {
        if (requested.getMode().getValue() == CMode::ONLINE)
            goOnline(state);
        else
            state.setMode(CMode(CMode::OFFLINE));
    }
    if (viewShown || modeChanged) pollAfterChange();
    if (modeChanges && !modeChanged) return;

    if (!m_bStarting)
        ui::Profile::writeInt(kViewModeEntry, "Online", m_document.getMode().getValue() == CMode::ONLINE ? 1 : 0);
}

void CMainFrame::goOnline(CCDocAppState& state)
{
    if (configurationHasBridge()) {
        // A start that brings back the previous run (locked, and online when it was left) asks
        // nothing: the stored direction holds.
        if (m_document.getConfirmSyncDirection() && !m_bStarting) {
            CSynchronisationAction direction(&m_document, this);
            direction.doModal();
        }
        // Without a network service that goes online there is nothing to connect.
        if (!state.setMode(CMode(CMode::ONLINE))) return;
        if (!connectConfiguredBridges()) state.setMode(CMode(CMode::OFFLINE));
        return;
    }
    if (m_bUploadRequested) {
        runUpload(state);
        m_bUploadRequested = false;
        return;
    }
    CStartup choice(this);
    switch (choice.doModal()) {
    case CStartup::UPLOAD:
        runUpload(state);
        break;
    case CStartup::OPEN:
        openFileChosenAtStartup();
        break;
    default:
        broadcastViewChange(nullptr, IView::E_STATE_CHANGED, PA_ROOT);
        break;
    }
}

void CMainFrame::runUpload(CCDocAppState& state)
{
    // An upload builds the configuration from the network, whatever the direction setting says.
    const int direction = m_document.getSyncDirection();
    if (direction == 1) m_document.setSyncDirection(0);
    if (uploadConfiguration(state)) state.setMode(CMode(CMode::ONLINE));
    m_document.setSyncDirection(direction);
}

void CMainFrame::openFileChosenAtStartup()
{
    ui::FileDialogRequest request;
    request.filter = ui::AppShellBase::fileFilter();
    const auto& recent = recentFileList().entries();
    if (!recent.empty()) request.initialPath = recent.front();
    request.defaultExtension = std::string(res::stringOf<res::IDS_FILE_EXTENSION>());
    const std::optional<std::string> chosen = ui::uiServices().openFileDialog(request, this);
    if (!chosen) return;
    openDocumentFile(*chosen);
}

bool CMainFrame::uploadConfiguration(CCDocAppState& state)
{
    if (state.getMode().getValue() == CMode::ONLINE) return false;
    m_document.DeleteContents();
    state.setMode(CMode(CMode::ONLINE));
    m_document.setSynchronising(true);
    CUploadConfigDlg upload(&m_document, this);
    const bool uploaded = upload.doModal() == ui::IDOK;
    m_document.setSynchronising(false);
    if (uploaded) {
        m_document.notifyViews(nullptr, IView::E_CONFIG_CHANGED, PA_ROOT);
        return true;
    }
    state.setMode(CMode(CMode::OFFLINE));
    return false;
}
