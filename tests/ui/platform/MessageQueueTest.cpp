// Posting onto the user-interface thread: order, threads, destroyed windows, post-once, records
// that travel with a message, repaint requests.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <QPaintEvent>

#include "tests/ui/support/RecordingWnd.h"
#include "tests/ui/support/allocations/ThreadAllocations.h"
#include "ui/platform/MessageQueue.h"

using namespace ui;
using uitest::pumpPosted;
using uitest::pumpUntil;
using uitest::ReceivedMessage;
using uitest::threadAllocations;
using uitest::RecordingWnd;

namespace {

// Counts its instances, so a test sees whether a record was freed.
struct CountedRecord {
    // Shared by the tests that use the record, so each of them has to bring it back to 0 before it
    // ends.
    static inline std::atomic<int> alive{0};
    int value;
    explicit CountedRecord(int v) : value(v) { ++alive; }
    ~CountedRecord() { --alive; }
};

class PaintCountingWnd : public RecordingWnd {
public:
    int paints = 0;
    QRegion lastRegion;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        ++paints;
        // Keeps the region of the latest paint event, which lets a test tell separate areas from
        // their bounding rectangle.
        lastRegion = event->region();
    }
};

} // namespace

TEST(MessageQueueTest, MessagesArriveInPostingOrderAcrossWindows)
{
    RecordingWnd first, second;
    std::vector<std::pair<WndHandle, unsigned>> order;
    // Both windows write into one list, because the order across windows cannot be seen from their
    // separate received lists.
    first.onReceive = [&](unsigned m, WPARAM, LPARAM) { order.emplace_back(first.handle(), m); };
    second.onReceive = [&](unsigned m, WPARAM, LPARAM) { order.emplace_back(second.handle(), m); };

    EXPECT_TRUE(postMessage(first.handle(), WM_APP_INIT, 1, 2));
    EXPECT_TRUE(postMessage(second.handle(), WM_APP_LIST_UPDATE, 3, 4));
    EXPECT_TRUE(postMessage(first.handle(), WM_USER_PANE_UPDATE, 5, 6));
    EXPECT_TRUE(first.received.empty()) << "posting never calls the window at once";
    pumpPosted();

    const std::vector<std::pair<WndHandle, unsigned>> expected = {
        {first.handle(), WM_APP_INIT}, {second.handle(), WM_APP_LIST_UPDATE}, {first.handle(), WM_USER_PANE_UPDATE}};
    EXPECT_EQ(order, expected);
    EXPECT_EQ(first.received.front(), (ReceivedMessage{WM_APP_INIT, 1, 2}));
}

TEST(MessageQueueTest, PostsFromOtherThreadsAreHandledOnTheUserInterfaceThreadInTheirOrder)
{
    RecordingWnd window;
    // Written by the handler without a lock, which holds as long as delivery stays on the one
    // thread, the very thing this test checks.
    std::vector<bool> onUi;
    window.onReceive = [&](unsigned, WPARAM, LPARAM) { onUi.push_back(onUiThread()); };
    constexpr int kThreads = 4, kPerThread = 200;

    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t)
        posters.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i)
                postMessage(window.handle(), WM_APP_PROP_CHANGED, static_cast<WPARAM>(t), i);
        });
    // The user-interface thread waits here without pumping, so the 4 x 200 = 800 messages are
    // posted before the pumping starts.
    for (std::thread& poster : posters)
        poster.join();
    ASSERT_TRUE(pumpUntil([&] { return window.received.size() == kThreads * kPerThread; }));

    EXPECT_EQ(std::count(onUi.begin(), onUi.end(), true), kThreads * kPerThread);
    // Each thread's messages keep their order.
    std::vector<LPARAM> next(kThreads, 0);
    // wParam carries the poster's number and lParam its running count, so each thread's counts
    // must come out as 0, 1, 2 and so on. How the threads interleave is left open.
    for (const ReceivedMessage& m : window.received)
        EXPECT_EQ(m.lParam, next[m.wParam]++) << "thread " << m.wParam;
}

TEST(MessageQueueTest, MessagesForADestroyedWindowAreDroppedAndTheirRecordsFreed)
{
    auto window = std::make_unique<RecordingWnd>();
    // Copied out because the handle is still needed after the window itself has been deleted.
    const WndHandle handle = window->handle();
    ASSERT_TRUE(isWindow(handle));

    EXPECT_TRUE(postMessage(handle, WM_APP_INIT));
    EXPECT_TRUE(postRecord(handle, WM_APP_VIEW_REQUEST, std::make_unique<CountedRecord>(4), true));
    // The queue keeps the record alive while it waits.
    EXPECT_EQ(CountedRecord::alive, 1);
    // Both messages are still queued at this point. The handle turns invalid at once, and by the
    // end of the pump the undelivered record must be freed, since no receiver will take it.
    window.reset();
    EXPECT_FALSE(isWindow(handle));
    pumpPosted();
    EXPECT_EQ(CountedRecord::alive, 0);

    // Posting to a handle that is gone fails at once and frees the record.
    EXPECT_FALSE(postMessage(handle, WM_APP_INIT));
    // The caller has given the record away even though the post fails, so freeing it is the job of
    // postRecord().
    EXPECT_FALSE(postRecord(handle, WM_APP_VIEW_REQUEST, std::make_unique<CountedRecord>(5), true));
    EXPECT_EQ(CountedRecord::alive, 0);
    EXPECT_FALSE(postMessage(0, WM_APP_INIT));
}

TEST(MessageQueueTest, ADeliveredRecordBelongsToTheReceiver)
{
    RecordingWnd window;
    std::unique_ptr<CountedRecord> taken;
    // The record arrives as a raw pointer in wParam. The receiver must take ownership, as taken
    // does here, or the record leaks.
    window.onReceive = [&](unsigned message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_APP_VIEW_REQUEST) {
            EXPECT_EQ(lParam, 0);
            taken.reset(reinterpret_cast<CountedRecord*>(wParam));
        }
    };
    ASSERT_TRUE(postRecord(window.handle(), WM_APP_VIEW_REQUEST, std::make_unique<CountedRecord>(7), true));
    pumpPosted();
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->value, 7);
    taken.reset();
    EXPECT_EQ(CountedRecord::alive, 0);
}

TEST(MessageQueueTest, DestroyingAWindowFromAHandlerDropsItsLaterMessages)
{
    auto target = std::make_unique<RecordingWnd>();
    RecordingWnd killer;
    const WndHandle handle = target->handle();
    // Deletes the other window in the middle of a delivery, while a message for it is already
    // waiting behind this one.
    killer.onReceive = [&](unsigned, WPARAM, LPARAM) { target.reset(); };

    postMessage(killer.handle(), WM_CLOSE);
    postMessage(handle, WM_APP_INIT);
    pumpPosted();
    EXPECT_EQ(killer.received.size(), 1u);
    EXPECT_FALSE(target);
    // The message for the deleted window is dropped and not left in the queue, where it would keep
    // the count above 0.
    EXPECT_EQ(MessageQueue::instance().pending(), 0u);
}

TEST(MessageQueueTest, PostOncePostsOneMessageUntilItIsDelivered)
{
    RecordingWnd window;
    // The result is 1 both for a message newly queued and for one already waiting, so it tells
    // that a message is on its way, not that this call queued it.
    EXPECT_EQ(postMessageOnce(window.handle(), WM_APP_LIST_UPDATE), 1);
    EXPECT_EQ(postMessageOnce(window.handle(), WM_APP_LIST_UPDATE), 1);
    // Waiting messages are told apart by number: the pending WM_APP_LIST_UPDATE does not hold this
    // one back.
    EXPECT_EQ(postMessageOnce(window.handle(), WM_APP_PROP_CHANGED), 1);
    // A plain post of the same number still queues.
    postMessage(window.handle(), WM_APP_PROP_CHANGED);
    pumpPosted();
    EXPECT_EQ(window.receivedOf(WM_APP_LIST_UPDATE).size(), 1u);
    // One from the post-once and one from the plain post.
    EXPECT_EQ(window.receivedOf(WM_APP_PROP_CHANGED).size(), 2u);

    // Once delivered, the next post-once queues again; one posted from the handler too.
    window.onReceive = [&](unsigned message, WPARAM, LPARAM) {
        // The list already holds the message being handled. One arrived in the first pump, so the
        // next makes the size 2 and posts again; at 3 the condition fails and the chain ends. The
        // repost works because the waiting mark is cleared before the handler runs.
        if (message == WM_APP_LIST_UPDATE && window.receivedOf(WM_APP_LIST_UPDATE).size() == 2)
            postMessageOnce(window.handle(), WM_APP_LIST_UPDATE);
    };
    postMessageOnce(window.handle(), WM_APP_LIST_UPDATE);
    pumpPosted();
    EXPECT_EQ(window.receivedOf(WM_APP_LIST_UPDATE).size(), 3u);
    EXPECT_EQ(postMessageOnce(0, WM_APP_LIST_UPDATE), 0);
}

TEST(MessageQueueTest, PostOnceUnderConcurrentPostingQueuesExactlyOne)
{
    RecordingWnd window;
    constexpr int kThreads = 8, kRounds = 20;
    for (int round = 0; round < kRounds; ++round) {
        // Holds the threads back until the last one has been started, so that their posts really
        // collide.
        std::atomic<bool> go{false};
        std::vector<std::thread> posters;
        for (int t = 0; t < kThreads; ++t)
            posters.emplace_back([&] {
                while (!go.load())
                    std::this_thread::yield();
                for (int i = 0; i < 50; ++i)
                    postMessageOnce(window.handle(), WM_APP_LIST_UPDATE, 0, i);
            });
        go = true;
        for (std::thread& poster : posters)
            poster.join();
        // 8 threads x 50 calls make 400 posts, which must leave one message. The count is taken
        // before the pump, while nothing has been delivered.
        EXPECT_EQ(MessageQueue::instance().pending(), 1u) << "round " << round;
        pumpPosted();
    }
    // One delivery for each of the 20 rounds: a mark left set after delivery would make this
    // smaller, a double queueing larger.
    EXPECT_EQ(window.receivedOf(WM_APP_LIST_UPDATE).size(), static_cast<std::size_t>(kRounds));
}

TEST(MessageQueueTest, SendMessageCallsAtOnceOnTheUserInterfaceThreadOnly)
{
    RecordingWnd window;
    window.result = 42;
    EXPECT_EQ(sendMessage(window.handle(), WM_SIZE, 0, 0), 42);
    EXPECT_EQ(window.received.size(), 1u);

    LRESULT fromWorker = -1;
    // Joined at once, so the result is written before it is read below. A send from another thread
    // does not reach the window and gives 0, which cannot be told from a handler that returned 0.
    std::thread([&] { fromWorker = sendMessage(window.handle(), WM_SIZE, 0, 0); }).join();
    EXPECT_EQ(fromWorker, 0);
    EXPECT_EQ(window.received.size(), 1u);
    EXPECT_EQ(sendMessage(0, WM_SIZE), 0);
}

TEST(MessageQueueTest, RepaintRequestsFromAnyThreadMergeIntoOneRepaint)
{
    PaintCountingWnd window;
    window.resize(100, 50);
    window.show();
    // The first showing paints by itself. It is waited out and the count reset, so that later
    // paints come from the requests.
    ASSERT_TRUE(pumpUntil([&] { return window.paints > 0; }));
    window.paints = 0;

    std::thread([&] {
        invalidateAsync(window.handle(), QRect(0, 0, 10, 10));
        invalidateAsync(window.handle(), QRect(50, 20, 10, 10));
    }).join();
    // Two requests for one window count as a single pending entry.
    EXPECT_EQ(MessageQueue::instance().pending(), 1u);
    ASSERT_TRUE(pumpUntil([&] { return window.paints > 0; }));
    // A condition that never holds keeps the pump running for its whole time limit, so that a
    // second repaint would have the chance to appear and be counted.
    pumpUntil([] { return false; }, 50);
    EXPECT_EQ(window.paints, 1);
    EXPECT_TRUE(window.lastRegion.contains(QPoint(5, 5)));
    EXPECT_TRUE(window.lastRegion.contains(QPoint(55, 25)));
    // Lies in neither rectangle, so the window was not simply repainted whole.
    EXPECT_FALSE(window.lastRegion.contains(QPoint(30, 40)));
    EXPECT_TRUE(window.received.empty()) << "repaints do not reach the message procedure";
}

TEST(MessageQueueTest, RepeatedRepaintRequestsOfAWindowAllocateNothingAndAreasStaySeparate)
{
    PaintCountingWnd window;
    window.resize(300, 50);
    window.show();
    ASSERT_TRUE(pumpUntil([&] { return window.paints > 0; }));
    const QRect left(0, 0, 10, 10), middle(100, 0, 10, 10), right(200, 0, 10, 10);
    // A first round with three areas, so that storage set up on first use is not counted in the
    // measured part below.
    for (const QRect& area : {left, middle, right})
        invalidateAsync(window.handle(), area);
    pumpPosted();
    ASSERT_TRUE(pumpUntil([&] { return window.paints > 1; }));

    // A message already waiting carries the wake-up, as the first request of a poll cycle would.
    postMessage(window.handle(), WM_USER + 1);
    window.paints = 0;
    long allocations = -1;
    std::thread([&] {
        // The count is taken on the posting thread itself, before and after the requests, so
        // thread start and the work of the other thread stay out of it.
        const long before = threadAllocations();
        // The same two areas are asked for three times without a delivery between; they must merge
        // into what is already waiting and need no more room.
        for (int cycle = 0; cycle < 3; ++cycle) {
            invalidateAsync(window.handle(), left);
            invalidateAsync(window.handle(), right);
        }
        allocations = threadAllocations() - before;
    }).join();
    EXPECT_EQ(allocations, 0);
    ASSERT_TRUE(pumpUntil([&] { return window.paints > 0; }));
    pumpUntil([] { return false; }, 50);
    EXPECT_EQ(window.paints, 1);
    EXPECT_TRUE(window.lastRegion.contains(QPoint(5, 5)));
    EXPECT_TRUE(window.lastRegion.contains(QPoint(205, 5)));
    // The bounding rectangle of the two outer areas would cover this point, and so would an area
    // left over from the first round.
    EXPECT_FALSE(window.lastRegion.contains(QPoint(105, 5))) << "the area between was not asked for";
}

TEST(MessageQueueTest, AnAreaAskedForAgainReachesTheToolkitWithoutANewRegion)
{
    // A meter view asks for the same area every poll cycle: the toolkit makes a region of every
    // rectangle it is given, but shares a region, so the delivery hands it the one kept from the
    // cycle before. A window whose area moves every cycle shows what a new region costs.
    PaintCountingWnd steady, moving;
    for (PaintCountingWnd* window : {&steady, &moving}) {
        window->resize(300, 50);
        window->show();
        ASSERT_TRUE(pumpUntil([&] { return window->paints > 0; }));
    }
    // Posts the areas from another thread, delivers them, and returns how many allocations the
    // delivery made. It also checks that the repaint covers exactly the areas given.
    const auto deliver = [](PaintCountingWnd& window, const std::vector<QRect>& areas) {
        std::thread([&] {
            for (const QRect& area : areas)
                invalidateAsync(window.handle(), area);
        }).join();
        const long before = threadAllocations();
        // Called directly instead of through the event loop, so the count covers the delivery and
        // not the event handling or painting around it.
        MessageQueue::instance().deliver();
        const long allocations = threadAllocations() - before;
        // Read after the delivery, so the wait below needs a paint that happens from here on.
        const int paints = window.paints;
        EXPECT_TRUE(pumpUntil([&] { return window.paints > paints; }));
        QRegion asked;
        for (const QRect& area : areas)
            asked += area;
        // Region equality catches both a missing area and a stale one from an earlier cycle.
        EXPECT_EQ(window.lastRegion, asked);
        return allocations;
    };
    const QRect meters(10, 5, 200, 30);
    long steadyAllocations = 0, movingAllocations = 0;
    for (int cycle = 0; cycle < 6; ++cycle) {
        const long steadyCycle = deliver(steady, {meters});
        // The shift alternates between 1 and 2 pixels, so the area always differs from that of the
        // cycle before and a kept region cannot serve.
        const long movingCycle = deliver(moving, {meters.translated(cycle % 2 + 1, 0)});
        // The first two cycles may still set up storage; the sums cover the four after them.
        if (cycle >= 2) {
            steadyAllocations += steadyCycle;
            movingAllocations += movingCycle;
        }
    }
    // Compared with each other and not with 0, since handing a region to the toolkit may allocate
    // for reasons of its own.
    EXPECT_LT(steadyAllocations, movingAllocations);

    // Two areas, then one again, then a smaller one: each repaint is exactly what was asked.
    deliver(steady, {QRect(0, 0, 10, 10), QRect(100, 0, 10, 10)});
    // Going from two areas to one must not bring back the second area from the kept region.
    deliver(steady, {meters});
    // Shrinks the width from 200 to 100 at the same origin. Reusing the kept region merely because
    // it covers the new area would repaint too much and fail the comparison in deliver().
    deliver(steady, {meters.adjusted(0, 0, -100, 0)});
}

TEST(MessageQueueTest, ARepaintRequestOfAWindowGoneByDeliveryIsDropped)
{
    auto window = std::make_unique<PaintCountingWnd>();
    window->show();
    ASSERT_TRUE(pumpUntil([&] { return window->paints > 0; }));
    const WndHandle handle = window->handle();
    // The thread has ended before the window is reset, so the request was made while the handle
    // was still valid.
    std::thread([&] { invalidateAsync(handle, QRect(0, 0, 5, 5)); }).join();
    window.reset();
    pumpPosted();
    EXPECT_EQ(MessageQueue::instance().pending(), 0u);
    // With the window gone the request is refused when made, instead of being queued and dropped
    // later.
    EXPECT_FALSE(invalidateAsync(handle, QRect(0, 0, 5, 5)));
}

TEST(MessageQueueTest, WakeUpsOfRepeatedCyclesAllocateNothing)
{
    // Each cycle finds nothing waiting, so its request has to wake the user-interface thread
    // anew, as a poll thread's does after the repaint of the cycle before.
    RecordingWnd window;
    const auto cycle = [&](int n) {
        // Starts at -1 so that a thread that never stored its count could not pass for one without
        // allocations.
        long allocations = -1;
        std::thread([&] {
            const long before = threadAllocations();
            invalidateAsync(window.handle(), QRect(0, 0, 10, 10));
            allocations = threadAllocations() - before;
        }).join();
        pumpPosted();
        // An empty queue here is what makes the next request wake the thread again; with an entry
        // left over, the next cycle would measure a merge instead.
        EXPECT_EQ(MessageQueue::instance().pending(), 0u) << "cycle " << n;
        return allocations;
    };
    // Three uncounted cycles let first-time allocations happen before the seven checked ones.
    for (int n = 0; n < 3; ++n)
        cycle(n);
    for (int n = 3; n < 10; ++n)
        EXPECT_EQ(cycle(n), 0) << "cycle " << n;
}

TEST(MessageQueueTest, AWakeUpFromAnotherThreadIsNeverLost)
{
    // The poster waits for each message before it posts the next, so every post meets the
    // user-interface thread somewhere in its delivery: a lost wake-up leaves one undelivered.
    RecordingWnd window;
    std::atomic<int> delivered{0};
    // The release here pairs with the acquire in the poster's wait, which sees the count only
    // after the delivery has reached this handler.
    window.onReceive = [&](unsigned, WPARAM, LPARAM) { delivered.fetch_add(1, std::memory_order_release); };
    constexpr int kRounds = 2000;
    std::atomic<bool> stuck{false};
    std::thread poster([&] {
        for (int round = 0; round < kRounds && !stuck.load(); ++round) {
            postMessage(window.handle(), WM_APP_PROP_CHANGED, 0, round);
            // In even rounds a repaint request follows the message, so a second kind of wake-up
            // meets the delivery too. The last round, 1999, is odd, so no request can come after
            // the final message and upset the pending check.
            if (round % 2 == 0)
                invalidateAsync(window.handle(), QRect(0, 0, 4, 4));
            // Round 0 goes on once the count is 1, round 1 once it is 2. The stuck flag is checked
            // as well, or a lost message would keep this loop spinning for good.
            while (delivered.load(std::memory_order_acquire) <= round && !stuck.load())
                std::this_thread::yield();
        }
    });
    // A lost wake-up stalls the delivery for good; a busy machine only slows it. So the wait
    // fails only when no message at all arrives for a long while, however long the whole takes.
    bool all = true;
    while (all && delivered.load() < kRounds) {
        const int before = delivered.load();
        // The limit starts anew with each pass, so it bounds the gap between messages and not the
        // 2000 rounds together.
        all = pumpUntil([&] { return delivered.load() > before; }, 10000);
    }
    // Must be set before the join: after a lost wake-up the poster is still waiting for its
    // message, and without the flag the join would never return.
    stuck = !all;
    poster.join();
    EXPECT_TRUE(all) << "delivered " << delivered.load() << " of " << kRounds;
    EXPECT_EQ(MessageQueue::instance().pending(), 0u);
}
