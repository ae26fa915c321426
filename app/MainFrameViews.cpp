// Showing the main views: the frame's one view is replaced, polling stopped around the switch.
// The frame alone decides that polling runs: after a switch, a change of mode and a
// synchronisation batch. Views and pages only pause it while they subscribe or rebuild, and leave
// it as they found it.
#include "VorUzu/model/CfgDevInfo.h"
#include "app/CMainFrame.h"
#include "app/MainViews.h"
#include "res/Strings.h"
#include "ui/platform/CView.h"
#include "ui/platform/MessageQueue.h"
#include "ui/platform/UiServices.h"
#include "ui/platform/ViewSwitch.h"
#include "ui/views/DetailsAddress.h"

namespace {

using CAppView = CAppState::CAppView;

} // namespace

void CMainFrame::pollAfterChange()
{
    // The new view and the views told of the change have posted the rest of their work (a
    // list's rows, the power view's group): each part would stop polling and start it again,
    // every start listing the whole network and every stop waiting for a bridge's answer to the
    // start's request. Polling starts once, after them.
    if (m_document.getMode().getValue() == CAppState::CMode::ONLINE)
        ui::postMessageOnce(handle(), ui::WM_APP_POLL_AFTER_CHANGE);
    else
        m_document.getPollEngine().stop();
}

void CMainFrame::pollWhileOnline()
{
    if (m_document.getMode().getValue() == CAppState::CMode::ONLINE)
        m_document.getPollEngine().start();
    else
        m_document.getPollEngine().stop();
}

ui::CView* CMainFrame::switchToView(int view)
{
    m_document.getPollEngine().stop();
    return ui::switchMainView(*this, handle(),
                              [this, view](QWidget* parent) { return createMainView(view, m_document, parent); });
}

bool CMainFrame::showMainView(int view)
{
    if (view == CAppView::DEVICE_DETAILS) return showDeviceDetails();
    if (!switchToView(view)) {
        const unsigned failure = view == CAppView::CHANNEL_LIST || view == CAppView::DEVICE_LIST
                                     ? res::IDS_COULD_NOT_OPEN_CONFIG
                                     : res::IDS_COULD_NOT_OPEN_GROUP;
        m_shell.messageBox(res::loadString(failure), ui::MB_ICONSTOP);
        return false;
    }
    return true;
}

bool CMainFrame::showDeviceDetails()
{
    const PA selection = m_document.getSelection();
    if (!isDetailsAddr(selection))
        return false;
    // A device itself, not one of its channels, tells when its type is unknown.
    if (isDeviceOfBridge(selection, selection)) {
        CCfgDevInfo info;
        if (m_document.getFacade().getDevInfo(info, selection) && info.m_devType == 0) {
            m_shell.messageBox(std::string(res::stringOf<res::IDS_UNKNOWN_DEVICE_DETAILS_NOT>()), ui::MB_ICONEXCLAMATION);
            return false;
        }
    }
    ui::CView* view = switchToView(CAppView::DEVICE_DETAILS);
    if (!view) {
        m_shell.messageBox(std::string(res::stringOf<res::IDS_COULD_NOT_OPEN_DEVICE>()), ui::MB_ICONSTOP);
        return true;
    }
    showDetailsOf(*view, selection);
    return true;
}
