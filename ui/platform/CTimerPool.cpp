/*
 * Drives many window timers from one 50 ms QTimer. addTimer turns an interval into a divisor, and
 * onTick walks the clients, sends WM_TIMER where a counter stands at zero and steps the counters.
 * While the walk runs, m_ticking diverts additions to m_added and turns removals into marks, so a
 * handler can call back into the pool; the end of the walk settles both lists.
 */
#include "ui/platform/CTimerPool.h"

#include <algorithm>
#include <cmath>

#include <QCoreApplication>
#include <QPointer>

#include "ui/platform/MessageQueue.h"

namespace {

constexpr int kBaseTickMs = 50;

// Base ticks per firing: the interval rounded to whole ticks, at least one.
int divisorFor(int intervalMs)
{
    // The factor 0.02 is 1/50 and must change together with kBaseTickMs. 120 ms gives 2.9, floored
    // to 2 ticks; 130 ms gives 3.1, so 3; 20 ms gives 0, raised to 1.
    const int ticks = static_cast<int>(std::floor(intervalMs * 0.02 + 0.5));
    return ticks > 0 ? ticks : 1;
}

} // namespace

CTimerPool::CTimerPool(bool runBaseTimer)
{
    if (runBaseTimer) {
        connect(&m_baseTimer, &QTimer::timeout, this, [this] { onTick(ui::IDT_TIMER_POOL); });
        m_baseTimer.start(kBaseTickMs);
    }
}

CTimerPool::~CTimerPool() { m_baseTimer.stop(); }

CTimerPool::Client* CTimerPool::find(std::vector<Client>& clients, ui::WndHandle window, int timerId)
{
    const auto found = std::find_if(clients.begin(), clients.end(), [&](const Client& c) {
        // Marked entries don't count, so a pair removed during a tick can be registered again in
        // that same tick.
        return !c.removed && c.window == window && c.timerId == timerId;
    });
    return found == clients.end() ? nullptr : &*found;
}

int CTimerPool::addTimer(ui::WndHandle window, int timerId, int intervalMs)
{
    if (window == 0 || timerId == 0)
        return 0;
    if (find(m_clients, window, timerId) || find(m_added, window, timerId))
        return timerId;
    // A counter of zero makes the client fire on the first tick that reaches it, not after a full
    // interval.
    const Client client{window, timerId, 0, divisorFor(intervalMs), false};
    (m_ticking ? m_added : m_clients).push_back(client);
    return timerId;
}

void CTimerPool::removeTimer(ui::WndHandle window, int timerId)
{
    if (Client* added = find(m_added, window, timerId))
        added->removed = true;
    if (Client* client = find(m_clients, window, timerId)) {
        if (m_ticking)
            client->removed = true;
        else
            m_clients.erase(m_clients.begin() + (client - m_clients.data()));
    }
}

void CTimerPool::onTick(unsigned timerId)
{
    if (timerId != ui::IDT_TIMER_POOL || m_ticking)
        return;
    m_ticking = true;
    // Indexes, not iterators: nothing is inserted into m_clients during the walk, but a handler
    // may still run a nested event loop that ticks; the flag above keeps that tick out.
    for (std::size_t i = 0; i < m_clients.size(); ++i) {
        if (m_clients[i].removed)
            continue;
        // The handler may call addTimer or removeTimer here, so the entry is read again by index
        // afterwards.
        if (m_clients[i].counter == 0 && ui::isWindow(m_clients[i].window))
            ui::sendMessage(m_clients[i].window, ui::WM_TIMER, static_cast<ui::WPARAM>(m_clients[i].timerId), 0);
        // With a divisor of 3 the counter runs 0, 1, 2, 0, which fires on the first, fourth and
        // seventh tick.
        m_clients[i].counter = (m_clients[i].counter + 1) % m_clients[i].divisor;
    }
    m_ticking = false;
    std::erase_if(m_clients, [](const Client& c) { return c.removed; });
    for (const Client& client : m_added)
        if (!client.removed)
            m_clients.push_back(client);
    m_added.clear();
}

std::size_t CTimerPool::clientCount() const
{
    return static_cast<std::size_t>(std::count_if(m_clients.begin(), m_clients.end(), [](const Client& c) { return !c.removed; })) +
           static_cast<std::size_t>(std::count_if(m_added.begin(), m_added.end(), [](const Client& c) { return !c.removed; }));
}

CTimerPool* getTimerPool()
{
    // Owned by the application object, so it ends with it; a later application gets a new one.
    static QPointer<CTimerPool> pool;
    // The QPointer turns null when the application object deletes the pool.
    if (!pool) {
        QCoreApplication* application = QCoreApplication::instance();
        if (!application || !ui::onUiThread())
            return nullptr;
        pool = new CTimerPool(true);
        pool->setParent(application);
    }
    return pool;
}
