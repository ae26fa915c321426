#pragma once
// One 50 ms base tick shared by many small windows: each client window receives WM_TIMER with
// its own timer id every n-th tick, without a timer of its own.
#include <vector>

#include <QObject>
#include <QTimer>

#include "ui/platform/Wnd.h"

class CTimerPool : public QObject {
    Q_OBJECT
public:
    // With runBaseTimer false nothing ticks by itself: tests call onTick.
    explicit CTimerPool(bool runBaseTimer = true);
    ~CTimerPool() override;

    // Registers a client; returns the timer id, or 0 when nothing was added (no window, id 0).
    // A pair already registered is kept once and the id returned.
    int addTimer(ui::WndHandle window, int timerId, int intervalMs);
    void removeTimer(ui::WndHandle window, int timerId);
    // One base tick: every client whose turn it is and whose window lives gets WM_TIMER. Ticks
    // of another timer id are ignored.
    void onTick(unsigned timerId);

    std::size_t clientCount() const;

private:
    struct Client {
        ui::WndHandle window;
        int timerId;
        int counter;
        int divisor;
        bool removed;
    };

    Client* find(std::vector<Client>& clients, ui::WndHandle window, int timerId);

    QTimer m_baseTimer;
    std::vector<Client> m_clients;
    // A client's WM_TIMER handler may add or remove timers while a tick walks the list: removals
    // only mark the client, additions wait here, and both are applied when the walk ends.
    bool m_ticking = false;
    std::vector<Client> m_added;
};

// The program's pool, created on first use on the user-interface thread; null when no
// application runs (callers then do without periodic ticks).
CTimerPool* getTimerPool();
