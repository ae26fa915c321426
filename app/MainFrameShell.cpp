#include "app/MainFrameShell.h"

#include "app/BlockingCall.h"
#include "app/CEncryptedPasswordValidationDlg.h"
#include "app/CMainFrame.h"
#include "app/CReconnectBridgeDlg.h"
#include "ui/platform/MessageQueue.h"

MainFrameShell::MainFrameShell(CMainFrame& frame) : ui::AppShellBase(&frame), m_frame(frame) {}

bool MainFrameShell::validatePassword(int titleId, int promptId, const CSTLString& scrambledPassword)
{
    CEncryptedPasswordValidationDlg dialog(titleId, promptId, &m_frame);
    return dialog.doModal(scrambledPassword) == ui::IDOK;
}

bool MainFrameShell::hasActiveDocument()
{
    return CMainFrame::mainFrame() == &m_frame;
}

void MainFrameShell::broadcastViewChange(IView* sender, int kind, const tagPROP_ADDR_BF& address)
{
    m_frame.broadcastViewChange(sender, kind, address);
}

void MainFrameShell::refreshToolbar()
{
    m_frame.refreshToolbar();
}

void MainFrameShell::postSyncRequest(unsigned wParam, const tagPROP_ADDR_BF& address)
{
    // A request that arrives before the dialog exists or after it has gone is dropped.
    ui::postMessage(m_syncWindow.load(), ui::WM_APP_SYNC_REQUEST, wParam, static_cast<ui::LPARAM>(address.raw));
}

int MainFrameShell::runReconnectDialog(const tagPROP_ADDR_BF& bridge)
{
    CReconnectBridgeDlg dialog(m_frame.getTarnixDoc(), &m_frame);
    return dialog.reconnectBridge(bridge);
}

void MainFrameShell::runLongWork(const std::function<void()>& work)
{
    // The file of the command line is read before the frame's start has run: the messages the
    // frame posted for it must find the document loaded, so nothing is dispatched meanwhile.
    if (!m_frame.isInitialised()) {
        work();
        return;
    }
    runOffUiThread(&m_frame, nullptr, std::string(), work);
}
