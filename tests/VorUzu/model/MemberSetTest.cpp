// The member set of the groups: which addresses it holds, the ascending walk whatever the order
// the members came in, and a million addresses built and emptied in shuffled order (an
// insertion that shifted the whole set, or a removal from its front that did, would make this
// test run for many minutes instead of a fraction of a second).
#include <algorithm>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "VorUzu/model/MemberSet.h"

namespace {

constexpr uint32_t LAST_BRIDGE = 63;
constexpr uint32_t LAST_DEVICE = 511;
constexpr uint32_t LAST_CHANNEL = 127;

tagPROP_ADDR_BF node(uint32_t bridge, uint32_t device, uint32_t channel)
{
    return withChannel(withDevice(makeBridgeAddr(bridge), device), channel);
}

std::vector<tagPROP_ADDR_BF> walked(const CMemberSet& set)
{
    std::vector<tagPROP_ADDR_BF> addresses;
    set.forEach([&addresses](tagPROP_ADDR_BF address) { addresses.push_back(address); });
    return addresses;
}

TEST(MemberSetTest, HoldsDevicesAndChannelsOnly)
{
    const struct {
        const char* what;
        tagPROP_ADDR_BF address;
        bool held;
    } cases[] = {
        {"a device", node(1, 1, 0), true},
        {"its first channel", node(1, 1, 1), true},
        {"the last channel of the first word", node(1, 1, 63), true},
        {"the first channel of the second word", node(1, 1, 64), true},
        {"the last channel", node(1, 1, LAST_CHANNEL), true},
        {"the last device of the last bridge", node(LAST_BRIDGE, LAST_DEVICE, LAST_CHANNEL), true},
        {"a property of a channel", makePA(node(1, 1, 2), I_MUTE_IND), false},
        {"a property of a device", makePA(node(1, 2, 0), I_DESIRED_PWR_ON), false},
        {"a bridge", makeBridgeAddr(1), false},
        {"an output group", makeGroupAddr(GROUP_KIND_OUTPUT, 1), false},
        {"a power group", makeGroupAddr(GROUP_KIND_POWER, 1), false},
        {"the root", PA_ROOT, false},
        {"no address", PA_NONE, false},
    };
    CMemberSet set;
    std::size_t size = 0;
    for (const auto& c : cases) {
        EXPECT_FALSE(set.contains(c.address)) << c.what;
        EXPECT_EQ(set.insert(c.address), c.held) << c.what;
        EXPECT_EQ(set.contains(c.address), c.held) << c.what;
        EXPECT_FALSE(set.insert(c.address)) << c.what << " again";
        size += c.held ? 1 : 0;
        EXPECT_EQ(set.size(), size) << c.what;
    }
    for (const auto& c : cases) {
        EXPECT_EQ(set.erase(c.address), c.held) << c.what;
        EXPECT_FALSE(set.contains(c.address)) << c.what;
        EXPECT_FALSE(set.erase(c.address)) << c.what << " again";
    }
    EXPECT_TRUE(set.empty());
    EXPECT_EQ(set.first(), PA_NONE);
}

TEST(MemberSetTest, WalksInAscendingOrderWhateverTheOrderOfArrival)
{
    // Neighbours across every boundary of the layout: channel words, devices, bridges.
    const std::vector<tagPROP_ADDR_BF> ascending = {
        node(1, 1, 0),   node(1, 1, 1),   node(1, 1, 63),  node(1, 1, 64), node(1, 1, 127), node(1, 2, 0),
        node(1, 2, 64),  node(1, 511, 1), node(2, 1, 127), node(2, 3, 0),  node(63, 1, 1),  node(63, 511, 127),
    };
    ASSERT_TRUE(std::is_sorted(ascending.begin(), ascending.end()));
    std::vector<tagPROP_ADDR_BF> arrival(ascending.rbegin(), ascending.rend());
    std::mt19937 random(7);
    for (int round = 0; round < 4; ++round) {
        CMemberSet set;
        for (tagPROP_ADDR_BF address : arrival)
            ASSERT_TRUE(set.insert(address));
        EXPECT_EQ(walked(set), ascending);
        EXPECT_EQ(set.first(), ascending.front());

        // Emptied from the front, as a group lets its members go.
        std::vector<tagPROP_ADDR_BF> left;
        while (!set.empty()) {
            left.push_back(set.first());
            ASSERT_TRUE(set.erase(left.back()));
        }
        EXPECT_EQ(left, ascending);
        std::shuffle(arrival.begin(), arrival.end(), random);
    }
}

TEST(MemberSetTest, AMillionAddressesInShuffledOrder)
{
    // Every device and channel of 16 full bridges, the last bridge among them.
    constexpr uint32_t BRIDGES = 16;
    std::vector<tagPROP_ADDR_BF> every;
    every.reserve(std::size_t{BRIDGES} * LAST_DEVICE * (LAST_CHANNEL + 1));
    for (uint32_t bridge = LAST_BRIDGE + 1 - BRIDGES; bridge <= LAST_BRIDGE; ++bridge) {
        for (uint32_t device = 1; device <= LAST_DEVICE; ++device) {
            for (uint32_t channel = 0; channel <= LAST_CHANNEL; ++channel)
                every.push_back(node(bridge, device, channel));
        }
    }
    std::vector<tagPROP_ADDR_BF> order = every;
    std::mt19937 random(11);
    std::shuffle(order.begin(), order.end(), random);

    CMemberSet set;
    for (tagPROP_ADDR_BF address : order)
        ASSERT_TRUE(set.insert(address));
    ASSERT_EQ(set.size(), every.size());
    EXPECT_TRUE(walked(set) == every);

    // Half leave in another shuffled order; the rest stay in order.
    std::shuffle(order.begin(), order.end(), random);
    const auto half = order.begin() + static_cast<std::ptrdiff_t>(order.size() / 2);
    for (auto address = order.begin(); address != half; ++address)
        ASSERT_TRUE(set.erase(*address));
    std::vector<tagPROP_ADDR_BF> kept(half, order.end());
    std::sort(kept.begin(), kept.end());
    EXPECT_TRUE(walked(set) == kept);
    EXPECT_FALSE(set.contains(order.front()));
    EXPECT_TRUE(set.contains(order.back()));

    // The rest leave from the front.
    for (tagPROP_ADDR_BF address : kept) {
        ASSERT_EQ(set.first(), address);
        ASSERT_TRUE(set.erase(address));
    }
    EXPECT_TRUE(set.empty());
}

} // namespace
