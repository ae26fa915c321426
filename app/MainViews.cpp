#include "app/MainViews.h"

#include "document/AppState.h"
#include "document/TarnixDoc.h"
#include "ui/platform/CView.h"
#include "ui/views/CDeviceView.h"
#include "ui/views/CGroupView.h"

ui::CView* createMainView(int view, CTarnixDoc& document, QWidget* parent)
{
    switch (view) {
    case CAppState::CAppView::GROUP_OVERVIEW:
        return new ui::CGroupView(&document, parent);
    case CAppState::CAppView::DEVICE_DETAILS:
        return new CDeviceView(&document, parent);
    default:
        return nullptr;
    }
}

void showDetailsOf(ui::CView& detailsView, const tagPROP_ADDR_BF& address)
{
    if (auto* details = dynamic_cast<CDeviceView*>(&detailsView))
        details->setSelection(address);
}

ui::CView* createConfigurationTree(CTarnixDoc&, QWidget*)
{
    return nullptr;
}
