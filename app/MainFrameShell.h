#pragma once
// What the document asks of the application, answered by the main window: messages and the
// save path through the desktop seams, the lock password through the password dialog, the view
// broadcast and the bars through the frame, and the hand-offs to the reconnect and
// synchronisation dialogs.
#include <atomic>

#include "ui/platform/AppShellBase.h"
#include "ui/platform/Wnd.h"

class CMainFrame;

class MainFrameShell : public ui::AppShellBase {
public:
    explicit MainFrameShell(CMainFrame& frame);

    bool validatePassword(int titleId, int promptId, const CSTLString& scrambledPassword) override;
    bool hasActiveDocument() override;
    void broadcastViewChange(IView* sender, int kind, const tagPROP_ADDR_BF& address) override;
    void refreshToolbar() override;
    void postSyncRequest(unsigned wParam, const tagPROP_ADDR_BF& address) override;
    int runReconnectDialog(const tagPROP_ADDR_BF& bridge) override;
    // On a thread of its own, the main window disabled and painting meanwhile; in place before
    // the frame has started.
    void runLongWork(const std::function<void()>& work) override;

    // The synchronisation dialog's window, which hears the requests; 0 while there is none.
    void setSyncWindow(ui::WndHandle window) { m_syncWindow.store(window); }

private:
    CMainFrame& m_frame;
    std::atomic<ui::WndHandle> m_syncWindow{0};
};
