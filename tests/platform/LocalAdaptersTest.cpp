/*
 * Checks what the machine's real adapter list must leave out, then that a fixed list stands in
 * only while its scope lives.
 */
#include "platform/LocalAdapters.h"

#include <gtest/gtest.h>

namespace {

TEST(LocalAdaptersTest, TheSystemListHoldsNoLoopbackAndNoEmptyAddress)
{
    for (const platform::LocalAdapter& adapter : platform::SystemLocalAdapters().list()) {
        EXPECT_NE(adapter.ip >> 24, 127u) << adapter.name;
        EXPECT_NE(adapter.ip, 0u) << adapter.name;
        EXPECT_FALSE(adapter.name.empty());
    }
}

TEST(LocalAdaptersTest, AScopedListReplacesTheSystemOneAndIsRestored)
{
    platform::ILocalAdapters* before = &platform::localAdapters();
    {
        // Loopback addresses, which the system list must not hold, so they can only come from
        // here.
        platform::FixedLocalAdapters fixed({{"a", 0x7F000001, {}}, {"b", 0x7F000005, {1, 2, 3, 4, 5, 6}}});
        platform::ScopedLocalAdapters scoped(fixed);
        const auto list = platform::localAdapters().list();
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[1].ip, 0x7F000005u);
        EXPECT_EQ(list[1].mac[5], 6);
    }
    EXPECT_EQ(&platform::localAdapters(), before);
}

} // namespace
