/*
 * Checks that the application state starts offline, accepts just the offline and online modes,
 * shows the device list for an unknown view, and compares and copies both parts.
 */
#include "document/AppState.h"

#include <gtest/gtest.h>

namespace {

using Mode = CAppState::CMode;
using View = CAppState::CAppView;

TEST(AppState, StartsOfflineWithTheDeviceList)
{
    CAppState state;
    EXPECT_EQ(state.getMode().getValue(), Mode::OFFLINE);
    EXPECT_EQ(state.getView().getValue(), View::DEVICE_LIST);
}

TEST(AppState, RefusesModesOtherThanOfflineAndOnline)
{
    CAppState state;
    ASSERT_TRUE(state.setMode(Mode(Mode::ONLINE)));
    EXPECT_FALSE(state.setMode(Mode(2)));
    EXPECT_FALSE(state.setMode(Mode(-1)));
    EXPECT_EQ(state.getMode().getValue(), Mode::ONLINE);
    EXPECT_TRUE(state.setMode(Mode(Mode::ONLINE)));  // no change is no failure
}

TEST(AppState, UnknownViewsShowTheDeviceList)
{
    struct Case { int requested; int shown; };
    for (const Case& c : {Case{0, 0}, Case{2, 2}, Case{4, 4}, Case{5, 1}, Case{7, 1}, Case{-1, 1}}) {
        CAppState state;
        // Moves off the starting view first; otherwise an ignored request would also end at the
        // device list and pass for the fallback.
        state.setView(View(View::GROUP_OVERVIEW));
        state.setView(View(c.requested));
        EXPECT_EQ(state.getView().getValue(), c.shown) << "requested " << c.requested;
    }
}

TEST(AppState, EqualityAndAssignmentCoverModeAndView)
{
    CAppState a;
    CAppState b;
    EXPECT_TRUE(a.isEqual(b));
    b.setView(View(View::CHANNEL_LIST));
    EXPECT_TRUE(a.isDifferent(b));
    // Now the modes differ too, a online and b offline, so the offline mode checked last must come
    // from the assignment.
    a.setMode(Mode(Mode::ONLINE));
    ASSERT_TRUE(a.assign(b));
    EXPECT_TRUE(a.isEqual(b));
    EXPECT_EQ(a.getMode().getValue(), Mode::OFFLINE);
}

} // namespace
