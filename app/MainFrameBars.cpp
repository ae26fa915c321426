// The main frame's tool bars: their creation and their refresh from the document's state.
#include "app/CMainFrame.h"

#include "document/IView.h"

void CMainFrame::createBars() {}

void CMainFrame::updateBarsForChange(IView*, int kind, const PA&)
{
    if (kind == IView::E_STATE_CHANGED || kind == IView::E_CONFIG_CHANGED) {
        refreshToolbar();
        updateTitle();
    }
}

void CMainFrame::refreshToolbar() {}

void CMainFrame::refreshAllBars()
{
    refreshToolbar();
}
