/*
 * Runs a window's timers on QObject timers, with a map from the window's ids to Qt's. Starting
 * adds a pair, stopping kills the Qt timer and erases the pair, and a timer event is translated
 * back by searching the map.
 */
#include "ui/platform/WndTimers.h"

#include <QTimerEvent>

#include "ui/platform/Wnd.h"

namespace ui {

WndTimers::WndTimers(Wnd& owner, QObject* parent) : QObject(parent), m_owner(owner) {}

unsigned WndTimers::start(unsigned id, unsigned intervalMs)
{
    // Without this, restarting an id would overwrite its map entry and leave the old Qt timer
    // running with nothing to stop it by.
    stop(id);
    const int qtTimer = startTimer(static_cast<int>(intervalMs), Qt::PreciseTimer);
    if (qtTimer == 0)
        return 0;
    m_qtTimerOfId[id] = qtTimer;
    return id;
}

bool WndTimers::stop(unsigned id)
{
    const auto found = m_qtTimerOfId.find(id);
    if (found == m_qtTimerOfId.end())
        return false;
    killTimer(found->second);
    m_qtTimerOfId.erase(found);
    return true;
}

void WndTimers::stopAll()
{
    for (const auto& [id, qtTimer] : m_qtTimerOfId)
        killTimer(qtTimer);
    m_qtTimerOfId.clear();
}

void WndTimers::timerEvent(QTimerEvent* event)
{
    for (const auto& [id, qtTimer] : m_qtTimerOfId) {
        if (qtTimer == event->timerId()) {
            m_owner.onMessage(WM_TIMER, id, 0);
            // Leaves the loop at once: the handler may have started or stopped timers, which can
            // invalidate the iterator.
            return;
        }
    }
}

} // namespace ui
