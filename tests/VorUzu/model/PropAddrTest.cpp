#include <gtest/gtest.h>

#include "VorUzu/model/PropAddr.h"
#include "VorUzu/model/Root.h"

namespace {

constexpr tagPROP_ADDR_BF rawAddr(uint32_t raw) { return tagPROP_ADDR_BF(raw); }

TEST(PropAddr, MakePAKeepsTheNodePartAndTakesTenBitsOfIndex)
{
    const tagPROP_ADDR_BF channel = rawAddr(0x04000000 | 0x00020000 | 0x00000400);
    const tagPROP_ADDR_BF solo = makePA(channel, I_SOLO_IND);
    EXPECT_EQ(solo.raw, 0x04020400u + 23);
    EXPECT_EQ(makePA(solo, I_MUTE_IND).raw, 0x04020400u + 3);
    EXPECT_EQ(makePA(channel, 1024 + 5).raw, 0x04020400u + 5);
    EXPECT_EQ(solo.bridge(), 1u);
    EXPECT_EQ(solo.device(), 1u);
    EXPECT_EQ(solo.channel(), 1u);
    EXPECT_EQ(solo.propIndex(), 23);
    EXPECT_EQ(solo.nodeAddr(), channel);
}

TEST(PropAddr, NodeShapes)
{
    EXPECT_EQ(makeBridgeAddr(1).raw, 0x04000000u);
    EXPECT_EQ(makeBridgeAddr(63).raw, 0xFC000000u);
    EXPECT_EQ(withDevice(makeBridgeAddr(1), 1).raw, 0x04020000u);
    EXPECT_EQ(withDevice(makeBridgeAddr(2), 511).raw, 0x0BFE0000u);
    EXPECT_EQ(withChannel(rawAddr(0x04020000), 127).raw, 0x0403FC00u);
    EXPECT_EQ(makeGroupAddr(GROUP_KIND_OUTPUT, 1).raw, 0x00020400u);
    EXPECT_EQ(makeGroupAddr(GROUP_KIND_POWER, 1).raw, 0x00040400u);
    EXPECT_EQ(makeGroupAddr(GROUP_KIND_POWER, 126).raw, 0x00040000u + 126 * 0x400);
}

// Each address against every kind test; a property address is a node of no kind.
TEST(PropAddr, KindTestsAreExact)
{
    struct Case {
        uint32_t address;
        bool bridge, deviceOfBridge1, channelOfDevice1, outputGroup, powerGroup;
    };
    const tagPROP_ADDR_BF bridge1 = rawAddr(0x04000000);
    const tagPROP_ADDR_BF device1 = rawAddr(0x04020000);
    const Case cases[] = {
        {0x00000000, false, false, false, false, false},  // the root
        {0x04000000, true, false, false, false, false},
        {0x04000002, false, false, false, false, false},  // a bridge property
        {0x03FFFFFF, false, false, false, false, false},
        {0x04020000, false, true, false, false, false},
        {0x04020009, false, false, false, false, false},  // a device property
        {0x08020000, false, false, false, false, false},  // device of bridge 2
        {0x04020400, false, false, true, false, false},
        {0x04020403, false, false, false, false, false},  // a channel property
        {0x04040400, false, false, false, false, false},  // channel of device 2
        {0x00020400, false, false, false, true, false},
        {0x0002041D, false, false, false, false, false},  // a group property
        {0x00020000, false, false, false, false, false},  // group number 0
        {0x00040400, false, false, false, false, true},
        {0x00060400, false, false, false, false, false},  // group kind 3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.address);
        EXPECT_EQ(isBridgeAddr(rawAddr(c.address)), c.bridge);
        EXPECT_EQ(isDeviceOfBridge(rawAddr(c.address), bridge1), c.deviceOfBridge1);
        EXPECT_EQ(isChannelOfDevice(rawAddr(c.address), device1), c.channelOfDevice1);
        EXPECT_EQ(isOutputGroupAddr(rawAddr(c.address)), c.outputGroup);
        EXPECT_EQ(isPwrGroupAddr(rawAddr(c.address)), c.powerGroup);
    }
}

TEST(PropAddr, FilterRule)
{
    struct Case {
        uint32_t filter;
        uint32_t address;
        bool heard;
    };
    const Case cases[] = {
        {0x00000000, 0xFC03FFFF, true},   // PA_ROOT hears everything
        {0x00000000, 0x0000000C, true},
        {0x04000000, 0x04000002, true},   // a bridge hears itself,
        {0x04000000, 0x04020417, true},   // its devices and channels,
        {0x04000000, 0x08020417, false},  // not another bridge,
        {0x04000000, 0x0000000B, false},  // nor the root's properties,
        {0x04000000, 0x00020400, false},  // nor a group
        {0x00020400, 0x0002041D, true},   // a group hears itself only
        {0x00020400, 0x00020800, false},
        {0x00020400, 0x00040400, false},
        {0x00020400, 0x04020400, false},  // bridge number 0 hears only bridge number 0
        {0x04000400, 0x04060403, true},   // channel 1 of every device of bridge 1
        {0x04000400, 0x04060800, false},
        {0x04020417, 0x04020417, true},   // a full property address hears that property only
        {0x04020417, 0x04020416, false},
        {0x04020417, 0x04020417 + 0x400, false},
        {0x00000017, 0x00000017, true},   // index 23 of bridge number 0 only
        {0x00000017, 0x04020417, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.filter << " hears " << c.address);
        EXPECT_EQ(CRoot::filterMatches(rawAddr(c.filter), rawAddr(c.address)), c.heard);
    }
}

} // namespace
