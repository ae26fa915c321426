#pragma once
// Counts the rounds of a ticker, so that a test on a stopped clock knows when every object the
// ticker ticks has been ticked since a moment of its own: after moving the clock, that each has
// seen the move; after seeing a session's request reach the bridge, that the session has started
// its timer (it does so under the lock its tick takes), so that a move of the clock counts for it.
#include "VorUzu/comm/ITickable.h"
#include "tests/core/support/Eventually.h"

#include <atomic>

namespace transport_test {

class TickerRounds : public ITickable {
public:
    explicit TickerRounds(ITicker* ticker) : ITickable(ticker) { startTicking(); }
    ~TickerRounds() override { stopTicking(); }

    void tick() override { m_rounds.fetch_add(1, std::memory_order_acq_rel); }
    // Waits (bounded) until a whole round has begun and ended after this call began.
    bool allTicked()
    {
        const int now = m_rounds.load(std::memory_order_acquire);
        return testsupport::eventually([&] { return m_rounds.load(std::memory_order_acquire) >= now + 2; });
    }

private:
    std::atomic<int> m_rounds{0};
};

} // namespace transport_test
