// The main frame's tool bars along its top edge: created with the window, refreshed from the
// document's state whenever it, the configuration or the selection changes.
#include <QApplication>
#include <QToolBar>

#include "app/CEditToolbar.h"
#include "app/CMainFrame.h"
#include "app/CModeToolbar.h"
#include "app/CToggleToolbar.h"
#include "app/CViewSelBar.h"
#include "document/IView.h"

void CMainFrame::createBars()
{
    const auto host = [this](CAppToolbar* bar, const char* title) {
        auto* toolBar = new QToolBar(QString::fromUtf8(title), this);
        toolBar->setObjectName(QString::fromUtf8(title));
        toolBar->setAllowedAreas(Qt::TopToolBarArea);
        toolBar->addWidget(bar);
        addToolBar(Qt::TopToolBarArea, toolBar);
        // A click is the button's command; one that changes nothing (refused, or the state
        // asked for is the present one) leaves the buttons as the state says.
        bar->setCommandHandler([this](unsigned id) {
            if (!m_router->routeCommand(id)) refreshAllBars();
        });
        bar->setCommandCheck([this](unsigned id) { return m_router->query(id).isEnabled(); });
        return toolBar;
    };
    m_pMainBar = new CToggleToolbar(m_document, this);
    m_mainBarHost = host(m_pMainBar, "Toolbar");
    m_pViewSelBar = new CViewSelBar(m_document, this);
    m_viewSelBarHost = host(m_pViewSelBar, "View Select Bar");
    m_pModeBar = new CModeToolbar(m_document, this);
    m_modeBarHost = host(m_pModeBar, "Mode Bar");
    m_pEditBar = new CEditToolbar(m_document, this);
    m_editBarHost = host(m_pEditBar, "Edit Bar");
    m_barRows = std::make_unique<CToolbarRows>(
        *this, std::vector<QToolBar*>{m_mainBarHost, m_viewSelBarHost, m_modeBarHost, m_editBarHost});

    // Bars and docking bar are shown and hidden by the program's own commands only: Qt's menu of
    // them would hide the tree behind the document's back.
    setContextMenuPolicy(Qt::NoContextMenu);

    // The tree takes the edit commands while it has the focus: whether an edit button acts
    // changes with the focus. The refresh waits for the event loop, since the focus also moves
    // while views are being torn down; the router is its context, so a refresh still pending
    // when the frame goes is dropped with it.
    connect(qApp, &QApplication::focusChanged, m_router.get(),
            [this] { m_pEditBar->updateButtons(m_document.getAppState()); }, Qt::QueuedConnection);
}

void CMainFrame::updateBarsForChange(IView*, int kind, const PA&)
{
    if (kind == IView::E_STATE_CHANGED || kind == IView::E_CONFIG_CHANGED) {
        const CAppState& state = m_document.getAppState();
        m_pViewSelBar->updateButtons(state);
        m_pModeBar->updateButtons(state);
        m_pEditBar->updateButtons(state);
        refreshToolbar();
        updateTitle();
    } else if (kind == IView::E_SELECTION_CHANGED) {
        m_pViewSelBar->enableDetails(isDetailsAddress(m_document.getSelection()));
        m_pEditBar->updateButtons(m_document.getAppState());
    }
}

void CMainFrame::refreshToolbar()
{
    if (m_pMainBar) m_pMainBar->updateButtons(m_document.getAppState());
}

void CMainFrame::refreshAllBars()
{
    const CAppState& state = m_document.getAppState();
    refreshToolbar();
    m_pViewSelBar->updateButtons(state);
    m_pEditBar->updateButtons(state);
    m_pModeBar->updateButtons(state);
}
