/*
 * Sets a hand-driven clock in place of the current one, to check tick arithmetic across the 32-bit
 * wrap and the scope's restoring.
 */
#include "platform/Clock.h"

#include <gtest/gtest.h>

namespace {

TEST(ClockTest, IntervalsStayRightAcrossTheWrapOfTheCounter)
{
    platform::TestClock clock(0xFFFFFF00u);
    platform::ScopedClock scoped(clock);
    const uint32_t then = platform::getTickCount();
    // 0xFFFFFF00 + 0x200 wraps to 0x100, and 0x100 - 0xFFFFFF00 modulo 2^32 is 0x200 again.
    clock.advance(0x200);
    EXPECT_EQ(platform::getTickCount(), 0x100u);
    EXPECT_EQ(platform::ticksSince(then, platform::getTickCount()), 0x200u);
}

TEST(ClockTest, ScopedClockRestoresTheSystemClock)
{
    platform::IClock* before = &platform::currentClock();
    {
        platform::TestClock clock(5);
        platform::ScopedClock scoped(clock);
        EXPECT_EQ(&platform::currentClock(), &clock);
        EXPECT_EQ(platform::getTickCount(), 5u);
    }
    EXPECT_EQ(&platform::currentClock(), before);
}

} // namespace
