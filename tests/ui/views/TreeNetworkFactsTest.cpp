// The network as one read of the configuration found it, which the tree's groups take their
// members' names from: devices and channels found by address across subnets, and nothing found
// that the read did not meet.
#include <gtest/gtest.h>

#include <string>

#include "ui/views/TreeNetworkFacts.h"

namespace {

using PA = tagPROP_ADDR_BF;

TEST(TreeNetworkFactsTest, FindsWhatTheReadMetByAddressAndNothingElse)
{
    const PA bridge1 = makeBridgeAddr(1);
    const PA bridge63 = makeBridgeAddr(63);
    TreeNetworkFacts facts;
    facts.clear();
    // The same device number on two subnets, and the highest numbers an address holds.
    facts.addSubnet(bridge1);
    facts.addDevice(withDevice(bridge1, 2), "Amp 1", "Amp 1 label", 2);
    facts.addChannel("1/2 A", false);
    facts.addChannel("1/2 B", true);
    facts.addSubnet(bridge63);
    facts.addDevice(withDevice(bridge63, 2), "Amp 2", "Amp 2 label", 1);
    facts.addChannel("63/2 A", false);
    facts.addDevice(withDevice(bridge63, 511), "Amp 3", "Amp 3 label", 0);

    ASSERT_EQ(facts.subnets().size(), 2u);
    EXPECT_EQ(facts.subnets()[1].firstDevice, 1u);
    EXPECT_EQ(facts.subnets()[1].devices, 2u);
    struct Case {
        PA address;
        const char* device;   // the label found, null when none
        const char* channel;  // the channel's label found, null when none
        bool bridged;
    };
    const Case cases[]{
        {withDevice(bridge1, 2), "Amp 1 label", nullptr, false},
        {withChannel(withDevice(bridge1, 2), 2), "Amp 1 label", "1/2 B", true},
        {withChannel(withDevice(bridge63, 2), 1), "Amp 2 label", "63/2 A", false},
        {withChannel(withDevice(bridge63, 2), 2), "Amp 2 label", nullptr, false},  // past its channels
        {withDevice(bridge63, 511), "Amp 3 label", nullptr, false},
        {withDevice(bridge1, 3), nullptr, nullptr, false},  // never read
        {withChannel(withDevice(makeBridgeAddr(2), 2), 1), nullptr, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address.raw);
        const TreeNetworkFacts::Device* device = facts.findDevice(withChannel(c.address, 0));
        ASSERT_EQ(device != nullptr, c.device != nullptr);
        if (device != nullptr) {
            EXPECT_STREQ(facts.text(device->label), c.device);
        }
        const TreeNetworkFacts::Channel* channel = facts.findChannel(c.address);
        ASSERT_EQ(channel != nullptr, c.channel != nullptr);
        if (channel != nullptr) {
            EXPECT_STREQ(facts.text(channel->label), c.channel);
            EXPECT_EQ(channel->bridged, c.bridged);
        }
    }
    EXPECT_STREQ(facts.text(facts.device(0).name), "Amp 1");

    // The next read starts empty.
    facts.clear();
    facts.addSubnet(bridge63);
    facts.addDevice(withDevice(bridge63, 3), "Amp 4", "Amp 4 label", 0);
    EXPECT_EQ(facts.findDevice(withDevice(bridge1, 2)), nullptr);
    EXPECT_EQ(facts.findChannel(withChannel(withDevice(bridge63, 2), 1)), nullptr);
    ASSERT_NE(facts.findDevice(withDevice(bridge63, 3)), nullptr);
    EXPECT_STREQ(facts.text(facts.findDevice(withDevice(bridge63, 3))->label), "Amp 4 label");
}

} // namespace
