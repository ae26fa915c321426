/*
 * Makes the main views and the configuration tree, so that the frame can handle them as plain
 * ui::CView pointers without knowing their classes. The frame's switchToView calls the factory,
 * and for the device details showDeviceDetails then passes the selected address to the finished
 * view. No pointer to a created view is kept here.
 */
#include "app/MainViews.h"

#include "document/AppState.h"
#include "document/TarnixDoc.h"
#include "ui/platform/CView.h"
#include "ui/views/CChannelListView.h"
#include "ui/views/CDeviceListView.h"
#include "ui/views/CDeviceView.h"
#include "ui/views/CGroupView.h"
#include "ui/views/CPowerView.h"
#include "ui/views/CTreeView.h"

ui::CView* createMainView(int view, CTarnixDoc& document, QWidget* parent)
{
    using CAppView = CAppState::CAppView;
    switch (view) {
    case CAppView::CHANNEL_LIST:
        return new CChannelListView(&document, parent);
    case CAppView::DEVICE_LIST:
        return new CDeviceListView(&document, parent);
    case CAppView::GROUP_OVERVIEW:
        return new ui::CGroupView(&document, parent);
    case CAppView::PWR_GROUP_LIST:
        return new CPowerView(&document, parent);
    case CAppView::DEVICE_DETAILS:
        return new CDeviceView(&document, parent);
    // An unknown number gives null instead of a substitute view.
    default:
        return nullptr;
    }
}

void showDetailsOf(ui::CView& detailsView, const tagPROP_ADDR_BF& address)
{
    // A view of another class is left untouched.
    if (auto* details = dynamic_cast<CDeviceView*>(&detailsView)) details->setSelection(address);
}

ui::CView* createConfigurationTree(CTarnixDoc& document, QWidget* parent,
                                   std::function<void(const tagPROP_ADDR_BF&)> reconnect)
{
    auto* tree = new CTreeView(&document, parent);
    // The handler and the size are in place before the tree's first update runs.
    tree->setReconnectHandler(std::move(reconnect));
    tree->resize(tree->sizeHint());
    tree->onInitialUpdate();
    return tree;
}
