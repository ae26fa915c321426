/*
 * Breaks the tool bars into rows by adding up their preferred widths from left to right. The
 * constructor puts this object as event filter on the window and on its bars, and eventFilter
 * calls arrange when one of those events can change the rows. The breaks are kept by the window
 * itself, so arrange compares against them and changes only what differs.
 */
#include "app/CToolbarRows.h"

#include <utility>

#include <QEvent>
#include <QLayout>
#include <QMainWindow>
#include <QResizeEvent>
#include <QToolBar>

CToolbarRows::CToolbarRows(QMainWindow& window, std::vector<QToolBar*> bars)
    : m_window(window), m_bars(std::move(bars))
{
    m_window.installEventFilter(this);
    for (QToolBar* bar : m_bars) {
        bar->setMovable(false);
        bar->installEventFilter(this);
    }
}

void CToolbarRows::arrange()
{
    const QMargins margins = m_window.layout() ? m_window.layout()->contentsMargins() : QMargins();
    const int available = m_window.width() - margins.left() - margins.right();
    QToolBar* widest = nullptr;
    int rowEnd = 0;
    bool firstShown = true;
    for (QToolBar* bar : m_bars) {
        // A hidden bar takes no room and starts no row (the bar after it would start one in vain).
        const bool shown = !bar->isHidden();
        const int width = shown ? bar->sizeHint().width() : 0;
        // With 500 available, bars of 200, 250 and 100 end at 200, 450 and 550, so the third
        // starts a new row and rowEnd becomes 100. The first shown bar gets no break even when it
        // is too wide, as that would leave an empty row.
        const bool newRow = shown && !firstShown && rowEnd + width > available;
        if (newRow != m_window.toolBarBreak(bar)) {
            if (newRow)
                m_window.insertToolBarBreak(bar);
            else
                m_window.removeToolBarBreak(bar);
        }
        if (!shown) continue;
        rowEnd = (newRow ? 0 : rowEnd) + width;
        firstShown = false;
        if (!widest || width > widest->sizeHint().width()) widest = bar;
    }
    // Clears the minimum of a bar that is no longer the widest; otherwise the window would stay
    // held at the old width after that bar is hidden.
    for (QToolBar* bar : m_bars) {
        const int minimum = bar == widest ? bar->sizeHint().width() : 0;
        if (bar->minimumWidth() != minimum) bar->setMinimumWidth(minimum);
    }
}

bool CToolbarRows::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_window) {
        if (event->type() == QEvent::Resize) {
            const auto* resize = static_cast<QResizeEvent*>(event);
            if (resize->size().width() != resize->oldSize().width()) arrange();
        }
    } else if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
        arrange();
    }
    return QObject::eventFilter(watched, event);
}
