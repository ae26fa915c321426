#include "VorUzu/comm/ITickable.h"
#include "VorUzu/comm/Ticker.h"
#include "tests/core/support/Eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Counts its ticks; the ticker under test is not the one it registers with by itself. It needs
// ticks until told otherwise.
class CountingTickable : public ITickable {
public:
    explicit CountingTickable(ITicker* ticker = nullptr) : ITickable(ticker) {}
    void tick() override { m_count.fetch_add(1, std::memory_order_relaxed); }
    bool needsTicks() const override { return m_needed.load(std::memory_order_acquire); }
    int count() const { return m_count.load(std::memory_order_relaxed); }
    void setNeeded(bool needed)
    {
        m_needed.store(needed, std::memory_order_release);
        if (needed)
            requestTicks();
    }

private:
    std::atomic<int> m_count{0};
    std::atomic<bool> m_needed{true};
};

using testsupport::eventually;

TEST(TickerTest, AnIdleTickerStartsTickingWhenTheFirstObjectArrives)
{
    CTicker ticker;
    ASSERT_TRUE(ticker.isRunning());
    CountingTickable tickable(&ticker);
    tickable.startTicking();
    EXPECT_TRUE(tickable.isTicking());
    EXPECT_TRUE(eventually([&] { return tickable.count() >= 3; }));
    tickable.stopTicking();
    // removeTickable waits for a round in progress, so the count is final from here on.
    const int stopped = tickable.count();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(tickable.count(), stopped);
    EXPECT_FALSE(tickable.isTicking());
}

TEST(TickerTest, SleepsWhileNoObjectNeedsTicksAndResumesWhenOneAsks)
{
    CTicker ticker;
    CountingTickable tickable(&ticker);
    tickable.setNeeded(false);
    tickable.startTicking();
    // The round that follows its arrival ticks it once; then nothing is due.
    ASSERT_TRUE(eventually([&] { return tickable.count() >= 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const int asleep = tickable.count();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // five periods without a tick
    EXPECT_EQ(tickable.count(), asleep);
    tickable.setNeeded(true);
    EXPECT_TRUE(eventually([&] { return tickable.count() >= asleep + 3; }));
    tickable.stopTicking();
}

TEST(TickerTest, AnObjectAddedTwiceIsTickedOncePerRound)
{
    CTicker ticker;
    CountingTickable twice, once;
    ticker.addTickable(&twice);
    ticker.addTickable(&once);
    ticker.addTickable(&twice);
    ASSERT_TRUE(eventually([&] { return once.count() >= 5; }));
    ticker.removeTickable(&twice);
    ticker.removeTickable(&once);
    // Both are ticked in the same rounds; a second registration would double one of them. A
    // round may be under way as they are removed one after the other, so one may be a tick ahead.
    EXPECT_LE(twice.count(), once.count() + 1);
    EXPECT_LE(once.count(), twice.count() + 1);
}

TEST(TickerTest, DestroyingTheTickerWithObjectsRegisteredEndsItsTicks)
{
    CountingTickable tickable;
    {
        CTicker ticker;
        ticker.addTickable(&tickable);
        ASSERT_TRUE(eventually([&] { return tickable.count() >= 1; }));
    }
    const int final = tickable.count();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(tickable.count(), final);
}

} // namespace
