// Windows end in two steps (destroy while whole, then delete) and keep timers by id.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/ui/support/RecordingWnd.h"
#include "ui/platform/MessageQueue.h"

using namespace ui;
using uitest::pumpUntil;
using uitest::RecordingWnd;

// WM_DESTROY must arrive top down, parent before child before grandchild, and the handles stop
// answering once destroyWindow returns, although the parent object itself still exists.
TEST(WndTest, DestroyWindowTellsTheWindowThenItsChildrenAndRetiresTheHandles)
{
    std::vector<WndHandle> order;
    auto parent = std::make_unique<RecordingWnd>();
    auto* child = new RecordingWnd(parent.get());
    auto* grandChild = new RecordingWnd(child);
    // w is captured by value because the loop variable is gone when the message arrives; order is
    // shared by all three windows.
    for (RecordingWnd* w : {parent.get(), child, grandChild})
        w->onReceive = [&order, w](unsigned message, WPARAM, LPARAM) {
            if (message == WM_DESTROY) {
                // Whole while told: its handle still answers.
                EXPECT_TRUE(isWindow(w->handle()));
                order.push_back(w->handle());
            }
        };
    // Collected before the destroy, so the retired handles can still be looked up afterwards.
    const std::vector<WndHandle> expected = {parent->handle(), child->handle(), grandChild->handle()};

    parent->destroyWindow();
    EXPECT_EQ(order, expected);
    for (WndHandle handle : expected)
        EXPECT_FALSE(isWindow(handle));
    EXPECT_TRUE(parent->isDestroyed());

    parent->destroyWindow();
    EXPECT_EQ(order.size(), 3u) << "a second destroy does nothing";
    EXPECT_FALSE(postMessage(expected[0], WM_APP_INIT));
}

TEST(WndTest, TimersDeliverTheirIdsUntilKilledOrDestroyed)
{
    RecordingWnd window;
    EXPECT_EQ(window.setTimer(IDT_RECONNECT, 5), IDT_RECONNECT);
    EXPECT_EQ(window.setTimer(IDT_AUTOSCROLL, 5), IDT_AUTOSCROLL);
    // Id 0 is refused, and 0 is also what setTimer returns on failure.
    EXPECT_EQ(window.setTimer(0, 5), 0u);
    // Four messages could still come from one timer, so the loop below checks that both ids were
    // seen.
    ASSERT_TRUE(pumpUntil([&] { return window.receivedOf(WM_TIMER).size() >= 4; }));
    bool sawReconnect = false, sawAutoscroll = false;
    for (const auto& m : window.receivedOf(WM_TIMER)) {
        sawReconnect |= m.wParam == IDT_RECONNECT;
        sawAutoscroll |= m.wParam == IDT_AUTOSCROLL;
    }
    EXPECT_TRUE(sawReconnect && sawAutoscroll);

    EXPECT_TRUE(window.stopTimer(IDT_AUTOSCROLL));
    // The second stop finds no such timer and reports false.
    EXPECT_FALSE(window.stopTimer(IDT_AUTOSCROLL));
    window.destroyWindow();
    const std::size_t seen = window.received.size();
    // The condition never holds, so this pumps for the full 40 ms, several periods of the 5 ms
    // reconnect timer that was still running at the destroy.
    pumpUntil([] { return false; }, 40);
    EXPECT_EQ(window.received.size(), seen) << "no timer after destroy";
    EXPECT_EQ(window.setTimer(IDT_RECONNECT, 5), 0u);
}
