// The views' refresh after synchronisation batches: cheap refreshes run at every request; costly
// ones are merged so that they take a bounded share of the user-interface thread, and the last
// request is always followed by a refresh that sees it. Time is the test clock; a refresh's cost
// is the clock advanced inside it.
#include <gtest/gtest.h>

#include <vector>

#include "app/RefreshPacer.h"
#include "document/IView.h"
#include "platform/Clock.h"
#include "tests/app/support/AppFixture.h"
#include "ui/platform/MessageQueue.h"

namespace {

// A refresh of a given cost that records which request (by number) it was the answer to.
struct CostedRefresh {
    CostedRefresh(platform::TestClock& testClock, uint32_t cost) : clock(testClock), costMs(cost) {}
    platform::TestClock& clock;
    uint32_t costMs;
    int latestRequest = 0;
    std::vector<int> seen;
    uint32_t spentMs = 0;
    uint32_t lastEnd = 0;
    void operator()()
    {
        seen.push_back(latestRequest);
        clock.advance(costMs);
        spentMs += costMs;
        lastEnd = clock.tickCount();
    }
};

struct PacedStream {
    const char* name;
    uint32_t costMs;
    uint32_t intervalMs;  // between two requests
    int requests;
};

TEST(RefreshPacerTest, StreamsOfRequestsEndRefreshedAndCostABoundedShare)
{
    const PacedStream cases[] = {
        {"cheap, every request refreshed", RefreshPacer::kCheapMs - 1, 5, 200},
        {"costly, requests faster than a refresh", 400, 50, 300},
        {"costly, requests slower than the spacing", 100, 1000, 50},
        {"costly, requests just under the spacing", 300, 850, 80},
    };
    for (const PacedStream& stream : cases) {
        SCOPED_TRACE(stream.name);
        platform::TestClock clock(1000);
        platform::ScopedClock installed(clock);
        CostedRefresh refresh(clock, stream.costMs);
        RefreshPacer pacer([&] { refresh(); });
        // The owner's timer: due at the time the pacer names.
        std::optional<uint32_t> timerDue;
        const auto arm = [&](std::optional<uint32_t> wait) {
            timerDue = wait ? std::optional<uint32_t>(clock.tickCount() + *wait) : std::nullopt;
        };
        const auto runTimerUntil = [&](uint32_t until) {
            while (timerDue && *timerDue <= until) {
                clock.set(std::max(clock.tickCount(), *timerDue));
                arm(pacer.runIfDue());
            }
            clock.set(std::max(clock.tickCount(), until));
        };
        const uint32_t start = clock.tickCount();
        uint32_t next = start;
        for (int request = 1; request <= stream.requests; ++request) {
            runTimerUntil(next);
            refresh.latestRequest = request;
            arm(pacer.request());
            next += stream.intervalMs;
        }
        runTimerUntil(next + 100 * stream.costMs);

        ASSERT_FALSE(refresh.seen.empty());
        EXPECT_EQ(refresh.seen.back(), stream.requests) << "the last request has no refresh of its own";
        EXPECT_FALSE(pacer.isPending());
        EXPECT_FALSE(timerDue.has_value());
        if (stream.costMs < RefreshPacer::kCheapMs) {
            EXPECT_EQ(static_cast<int>(refresh.seen.size()), stream.requests);
        } else {
            // Until the last refresh has ended, refreshes take at most their share (one refresh
            // of slack).
            const uint32_t elapsed = refresh.lastEnd - start;
            EXPECT_LE(refresh.spentMs, elapsed / (1 + RefreshPacer::kSpacing) + stream.costMs);
        }
        // Every refresh answers a request made after the previous refresh began.
        for (std::size_t i = 1; i < refresh.seen.size(); ++i)
            EXPECT_LT(refresh.seen[i - 1], refresh.seen[i]);
    }
}

TEST(RefreshPacerTest, CostlyRefreshDefersTheNextRequestsIntoOne)
{
    platform::TestClock clock(5000);
    platform::ScopedClock installed(clock);
    CostedRefresh refresh(clock, 200);
    RefreshPacer pacer([&] { refresh(); });

    EXPECT_EQ(pacer.request(), std::nullopt);  // the first runs at once
    ASSERT_EQ(refresh.seen.size(), 1u);
    clock.advance(100);
    EXPECT_EQ(pacer.request(), std::optional<uint32_t>(500));
    clock.advance(300);
    EXPECT_EQ(pacer.request(), std::optional<uint32_t>(200));
    EXPECT_EQ(pacer.runIfDue(), std::optional<uint32_t>(200));  // too early: nothing runs
    EXPECT_EQ(refresh.seen.size(), 1u);
    clock.advance(200);
    EXPECT_EQ(pacer.runIfDue(), std::nullopt);
    EXPECT_EQ(refresh.seen.size(), 2u);
    EXPECT_EQ(pacer.runIfDue(), std::nullopt);  // nothing kept: nothing more runs
    EXPECT_EQ(refresh.seen.size(), 2u);
}

TEST(RefreshPacerTest, RequestFromInsideTheRefreshIsKeptForLater)
{
    platform::TestClock clock;
    platform::ScopedClock installed(clock);
    int runs = 0;
    std::optional<uint32_t> inner;
    RefreshPacer* self = nullptr;
    RefreshPacer pacer([&] {
        ++runs;
        if (runs == 1)
            inner = self->request();
    });
    self = &pacer;
    const std::optional<uint32_t> outer = pacer.request();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(inner.has_value());
    ASSERT_TRUE(outer.has_value()) << "the request made meanwhile is lost";
    clock.advance(*outer);
    EXPECT_EQ(pacer.runIfDue(), std::nullopt);
    EXPECT_EQ(runs, 2);
}

// The frame: a burst of batch notices while the views' rebuild is costly reaches the views as
// fewer rebuilds, the last after the burst, once the frame's timer fires.
class CostlyView : public IView {
public:
    explicit CostlyView(platform::TestClock& clock) : m_clock(clock) {}
    void onViewChange(IView*, int kind, const tagPROP_ADDR_BF&) override
    {
        if (kind != E_CONFIG_CHANGED)
            return;
        ++rebuilds;
        m_clock.advance(500);
    }
    int rebuilds = 0;

private:
    platform::TestClock& m_clock;
    CViewRegistration m_registration{this};
};

class SyncRefreshFrameTest : public apptest::FrameFixture {};

TEST_F(SyncRefreshFrameTest, BurstOfBatchNoticesEndsInOneLaterRebuild)
{
    platform::TestClock clock(100000);
    platform::ScopedClock installed(clock);
    CostlyView view(clock);
    for (int batch = 0; batch < 10; ++batch) {
        ui::sendMessage(frame->handle(), ui::WM_USER_SYNC_DONE, IView::E_CONFIG_CHANGED, 0);
        clock.advance(50);
    }
    EXPECT_EQ(view.rebuilds, 1) << "every batch rebuilt the views";
    clock.advance(RefreshPacer::kSpacing * 500);
    ui::sendMessage(frame->handle(), ui::WM_TIMER, ui::IDT_SYNC_REFRESH, 0);
    EXPECT_EQ(view.rebuilds, 2);
    ui::sendMessage(frame->handle(), ui::WM_TIMER, ui::IDT_SYNC_REFRESH, 0);
    EXPECT_EQ(view.rebuilds, 2) << "a rebuild without a new batch";
}

} // namespace
