/*
 * Builds a splitter with the power-group list above the device list and gives the group list a
 * pointer to the device list. The constructor sizes and creates the panes, then posts WM_APP_INIT,
 * whose handler activates the upper pane and announces the document's selection to the views.
 * Teardown goes through destroySplitter, from the destructor, on WM_DESTROY or after a failed
 * split; it clears the splitter and list pointers, so code that can run later tests them for null.
 */
#include "ui/views/CPowerView.h"

#include <algorithm>

#include <QApplication>
#include <QStyle>

#include "core/STLVector.h"
#include "document/TarnixDoc.h"
#include "ui/platform/MessageQueue.h"
#include "ui/toolkit/CFixedSplitter.h"
#include "ui/views/CDeviceListView.h"
#include "ui/views/CPwrGrpListView.h"

CPowerView::CPowerView(CDocumentBase* document, QWidget* parent)
    : CFormView(TEMPLATE_ID, document, parent), m_pDoc(dynamic_cast<CTarnixDoc*>(document))
{
    // The splitter fills the view; the group list is as tall as its rows need (three more
    // lines of room), but never more than half the view.
    m_pSplitter = new ui::CFixedSplitter(true, SPLITTER_BAR);
    const QSize client = parent != nullptr ? parent->size() : size();
    resize(client);
    CSTLVector<tagPROP_ADDR_BF> groups;
    if (m_pDoc != nullptr)
        m_pDoc->getFacade().getPwrGroups(groups);
    if (!m_pSplitter->createStatic(this, 2, 1)) {
        destroySplitter();
        return;
    }
    // With a client 600 high, 4 groups give min(300, 19 * 7) = 133 above and 467 below; 20 groups
    // would need 19 * 23 = 437 and are cut to 300.
    const int upperHeight = std::min(client.height() / 2, MENU_BAR_HEIGHT * (groups.size() + 3));
    const int width = client.width() - style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    m_pDeviceList = new CDeviceListView(document);
    m_pGroupList = new CPwrGrpListView(document);
    m_pSplitter->createView(1, 0, m_pDeviceList, {width, std::max(0, client.height() - upperHeight)});
    m_pSplitter->createView(0, 0, m_pGroupList, {width, upperHeight});
    m_pGroupList->setDeviceList(m_pDeviceList);
    if (m_pDoc != nullptr)
        m_pDeviceList->setPowerGroup(m_pDoc->getSelection());
    ui::postMessage(handle(), ui::WM_APP_INIT, 0, 0);
}

CPowerView::~CPowerView()
{
    // Called while the object is still a CPowerView, so a WM_DESTROY sent from here reaches this
    // class's onMessage; the destroySplitter below then finds null and returns.
    destroyWindow();
    destroySplitter();
}

void CPowerView::onInitialUpdate()
{
    if (m_pDeviceList != nullptr)
        m_pDeviceList->onInitialUpdate();
    if (m_pGroupList != nullptr)
        m_pGroupList->onInitialUpdate();
}

ui::CmdTarget* CPowerView::activeCommandTarget() const
{
    if (m_pGroupList != nullptr && m_pGroupList->isAncestorOf(QApplication::focusWidget()))
        return m_pGroupList;
    return m_pDeviceList;
}

ui::LRESULT CPowerView::onMessage(unsigned message, ui::WPARAM wParam, ui::LPARAM lParam)
{
    switch (message) {
    case ui::WM_APP_INIT:
        // The message is posted, so the splitter may already have ended when it arrives.
        if (m_pSplitter != nullptr)
            m_pSplitter->setActivePane(0, 0);
        if (m_pDoc != nullptr)
            m_pDoc->notifyViews(this, E_SELECTION_CHANGED, m_pDoc->getSelection());
        return 0;
    case ui::WM_DESTROY:
        destroySplitter();
        return 0;
    default: return CFormView::onMessage(message, wParam, lParam);
    }
}

void CPowerView::destroySplitter()
{
    if (m_pSplitter == nullptr)
        return;
    // The panes end while they are whole: they unsubscribe and keep their settings.
    if (m_pGroupList != nullptr)
        m_pGroupList->destroyWindow();
    if (m_pDeviceList != nullptr)
        m_pDeviceList->destroyWindow();
    delete m_pSplitter;
    m_pSplitter = nullptr;
    m_pGroupList = nullptr;
    m_pDeviceList = nullptr;
}
