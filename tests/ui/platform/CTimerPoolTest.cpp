// The shared base tick: firing turns per interval, one record per pair, dead windows, and
// clients that add or remove timers from inside their own tick.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/ui/support/RecordingWnd.h"
#include "ui/platform/CTimerPool.h"

using namespace ui;
using uitest::RecordingWnd;

namespace {

// The base ticks (1 = the first after registering) on which the window got WM_TIMER id.
std::vector<int> firedTicks(CTimerPool& pool, RecordingWnd& window, unsigned id, int ticks)
{
    std::vector<int> fired;
    for (int tick = 1; tick <= ticks; ++tick) {
        // The window's log keeps growing over the ticks, so only the entries after this mark
        // belong to the current tick. A timer that fired twice in one tick would list that tick
        // twice.
        const std::size_t before = window.receivedOf(WM_TIMER).size();
        pool.onTick(IDT_TIMER_POOL);
        const auto timers = window.receivedOf(WM_TIMER);
        for (std::size_t i = before; i < timers.size(); ++i)
            if (timers[i].wParam == id)
                fired.push_back(tick);
    }
    return fired;
}

} // namespace

// An interval of 1000 ms fires every 20 ticks, which makes a base tick 50 ms. Intervals round to
// the nearest tick count with one as the least: 75 ms is 1.5 ticks and fires on every second one,
// 60 ms is 1.2 and fires on each. In all cases the first tick after registering fires.
TEST(CTimerPoolTest, IntervalsBecomeWholeBaseTicks)
{
    struct Case {
        int intervalMs;
        std::vector<int> ticks;
    };
    // An empty list stands for a timer that fires on all 45 ticks.
    const Case cases[] = {
        {1000, {1, 21, 41}},
        {100, {1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31, 33, 35, 37, 39, 41, 43, 45}},
        {75, {1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31, 33, 35, 37, 39, 41, 43, 45}},
        {60, {}},
        {40, {}},
        {0, {}},
    };
    for (const Case& c : cases) {
        // A new pool for each case starts the count afresh; the ticks come from the onTick calls
        // in firedTicks.
        CTimerPool pool(false);
        RecordingWnd window;
        ASSERT_EQ(pool.addTimer(window.handle(), 77, c.intervalMs), 77);
        const std::vector<int> fired = firedTicks(pool, window, 77, 45);
        if (c.ticks.empty())
            EXPECT_EQ(fired.size(), 45u) << c.intervalMs << " ms fires on every tick";
        else
            EXPECT_EQ(fired, c.ticks) << c.intervalMs << " ms";
    }
}

TEST(CTimerPoolTest, APairIsRegisteredOnceAndOtherTickIdsAreIgnored)
{
    CTimerPool pool(false);
    RecordingWnd window;
    EXPECT_EQ(pool.addTimer(window.handle(), 5, 50), 5);
    // The pair of window and id is already known, so the call answers with the id but adds no
    // record. That is why the count below is 2, for ids 5 and 6.
    EXPECT_EQ(pool.addTimer(window.handle(), 5, 1000), 5);
    EXPECT_EQ(pool.addTimer(window.handle(), 6, 50), 6);
    // Neither a null window nor a zero id can be registered; both calls return 0.
    EXPECT_EQ(pool.addTimer(0, 7, 50), 0);
    EXPECT_EQ(pool.addTimer(window.handle(), 0, 50), 0);
    EXPECT_EQ(pool.clientCount(), 2u);

    // A tick under another id must not reach the clients.
    pool.onTick(IDT_TIMER_POOL + 1);
    EXPECT_TRUE(window.received.empty());
    pool.onTick(IDT_TIMER_POOL);
    EXPECT_EQ(window.receivedOf(WM_TIMER).size(), 2u);

    pool.removeTimer(window.handle(), 5);
    // Removing a pair that was never registered changes nothing, so one client is left.
    pool.removeTimer(window.handle(), 99);
    EXPECT_EQ(pool.clientCount(), 1u);
}

TEST(CTimerPoolTest, AClientWhoseWindowIsGoneStaysAndKeepsCounting)
{
    CTimerPool pool(false);
    auto gone = std::make_unique<RecordingWnd>();
    RecordingWnd alive;
    // The handle is copied out first because the window object is destroyed before the tick.
    const WndHandle goneHandle = gone->handle();
    pool.addTimer(goneHandle, 1, 100);
    pool.addTimer(alive.handle(), 2, 100);
    gone.reset();
    pool.onTick(IDT_TIMER_POOL);
    EXPECT_EQ(alive.receivedOf(WM_TIMER).size(), 1u);
    // The pool does not drop a client by itself when its window is gone; whoever added the timer
    // has to remove it.
    EXPECT_EQ(pool.clientCount(), 2u);
}

TEST(CTimerPoolTest, ClientsMayAddAndRemoveTimersFromInsideTheirTick)
{
    CTimerPool pool(false);
    RecordingWnd first, second, third;
    pool.addTimer(first.handle(), 1, 50);
    pool.addTimer(second.handle(), 2, 50);

    // The first client removes itself and the second one and registers a third; none of it
    // waits, the second no longer fires in this tick, and the third first fires on the next.
    first.onReceive = [&](unsigned message, WPARAM, LPARAM) {
        if (message != WM_TIMER)
            return;
        pool.removeTimer(first.handle(), 1);
        pool.removeTimer(second.handle(), 2);
        EXPECT_EQ(pool.addTimer(third.handle(), 3, 50), 3);
        // The repeated call from inside the tick must find the record just made, or the count
        // below would be 2.
        EXPECT_EQ(pool.addTimer(third.handle(), 3, 50), 3);
    };
    pool.onTick(IDT_TIMER_POOL);
    EXPECT_EQ(first.receivedOf(WM_TIMER).size(), 1u);
    EXPECT_TRUE(second.received.empty());
    EXPECT_TRUE(third.received.empty());
    EXPECT_EQ(pool.clientCount(), 1u);

    // The third client, added during the last tick, gets its first turn here, while the first
    // stays silent because it removed itself.
    pool.onTick(IDT_TIMER_POOL);
    EXPECT_EQ(first.receivedOf(WM_TIMER).size(), 1u);
    EXPECT_EQ(third.receivedOf(WM_TIMER).size(), 1u);

    // Added and removed again within one tick: never registered.
    third.onReceive = [&](unsigned, WPARAM, LPARAM) {
        pool.addTimer(first.handle(), 9, 50);
        pool.removeTimer(first.handle(), 9);
    };
    pool.onTick(IDT_TIMER_POOL);
    EXPECT_EQ(pool.clientCount(), 1u);
}

TEST(CTimerPoolTest, TheProgramsPoolTicksByItself)
{
    // Both calls must return the same pool, as its clients share one base tick.
    CTimerPool* pool = getTimerPool();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(getTimerPool(), pool);
    RecordingWnd window;
    pool->addTimer(window.handle(), 11, 50);
    EXPECT_TRUE(uitest::pumpUntil([&] { return window.receivedOf(WM_TIMER).size() >= 2; }));
    // The shared pool outlives this test and keeps clients whose windows are gone, so the timer is
    // taken out while the window still exists.
    pool->removeTimer(window.handle(), 11);
}
