#include "app/MainViews.h"

#include "document/AppState.h"
#include "document/TarnixDoc.h"
#include "ui/platform/CView.h"
#include "ui/views/CGroupView.h"

ui::CView* createMainView(int view, CTarnixDoc& document, QWidget* parent)
{
    switch (view) {
    case CAppState::CAppView::GROUP_OVERVIEW:
        return new ui::CGroupView(&document, parent);
    default:
        return nullptr;
    }
}

void showDetailsOf(ui::CView&, const tagPROP_ADDR_BF&) {}

ui::CView* createConfigurationTree(CTarnixDoc&, QWidget*)
{
    return nullptr;
}
