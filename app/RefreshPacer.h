#pragma once
// Paces a costly refresh that a stream of events asks for, such as every view rebuilt after each
// synchronisation batch while a large network comes online batch by batch. A refresh that costs
// little runs at every request. After a costly one, the requests that follow are merged into one
// that runs once the user-interface thread has had kSpacing times that cost for everything else
// (painting, input, the progress of the synchronisation): the refreshes then take at most a fixed
// share of the thread however many batches arrive, and the last request is always followed by a
// refresh, so the views end as one refresh per request would leave them.
//
// Time is read through the program's clock. The owner runs a timer for the delay returned and
// calls runIfDue when it fires.
#include <cstdint>
#include <functional>
#include <optional>

class RefreshPacer {
public:
    // A refresh cheaper than this (in milliseconds) never delays the next one.
    static constexpr uint32_t kCheapMs = 20;
    // After a costly refresh, the next waits this many times its cost.
    static constexpr uint32_t kSpacing = 3;

    explicit RefreshPacer(std::function<void()> refresh);

    // A refresh is wanted: runs it now when it is due, else keeps it. Returns the milliseconds
    // until the kept one is due, or nothing when no refresh is kept.
    std::optional<uint32_t> request();
    // For the owner's timer: runs the kept refresh when it is due; returns as request does.
    std::optional<uint32_t> runIfDue();
    bool isPending() const { return m_pending; }

private:
    // Milliseconds until a refresh may run (0: now).
    uint32_t waitFrom(uint32_t now) const;

    std::function<void()> m_refresh;
    bool m_pending = false;
    bool m_running = false;
    uint32_t m_lastEnd = 0;
    uint32_t m_lastCost = 0;
};
