// Power groups: which members they take, members leaving with their devices, and a power
// trigger that the group keeps to itself.
#include <algorithm>

#include <gtest/gtest.h>

#include "tests/VorUzu/model/support/GroupFixture.h"

namespace grouptest {
namespace {

using modeltest::changed;
using modeltest::Events;

// Each test starts with two amplifiers on subnet 1 and one on subnet 2, which gives a group
// something to lose when a whole bridge goes and something to keep.
class PowerGroupTest : public GroupFixture {
protected:
    PowerGroupTest()
        : bridgeA(addBridge(1)), bridgeB(addBridge(2)), devA(addDevice(bridgeA, TYPE_2CH)),
          devA2(addDevice(bridgeA, TYPE_4CH)), devB(addDevice(bridgeB, TYPE_2CH))
    {
    }

    // Members are initialised in the order declared here, so the bridges must stay ahead of the
    // devices that are added under them.
    tagPROP_ADDR_BF bridgeA, bridgeB, devA, devA2, devB;
};

TEST_F(PowerGroupTest, OnlyDevicesOfTheTreeJoin)
{
    const tagPROP_ADDR_BF group = createPwrGroup();
    const tagPROP_ADDR_BF otherGroup = createPwrGroup();
    const tagPROP_ADDR_BF outputGroup = createGroup();
    CPwrGroup& g = pwrGroupAt(group);
    const struct {
        const char* what;
        tagPROP_ADDR_BF address;
        bool joins;
    } cases[] = {
        {"a device", devA, true},
        {"the same device again", devA, false},
        {"a property of a device", makePA(devA2, I_DESIRED_PWR_ON), false},
        {"a channel", channel(devA2, 1), false},
        {"a bridge", bridgeA, false},
        {"an output group", outputGroup, false},
        {"another power group", otherGroup, false},
        {"the group itself", group, false},
        {"a device number nobody has", withDevice(bridgeB, 7), false},
        {"a bridge number nobody has", withDevice(makeBridgeAddr(9), 1), false},
        {"the root", PA_ROOT, false},
        {"a device of another subnet", devB, true},
    };
    for (const auto& c : cases) {
        // Drops the events of the setup and of the case before, so that what is taken below comes
        // from this addMember alone.
        recorder.take();
        EXPECT_EQ(g.addMember(c.address), c.joins) << c.what;
        const Events events = recorder.take();
        // The root's change is searched for in the list, so other events beside it do not fail a
        // case. A refused address must leave the configuration unmarked.
        const bool cfgChanged = std::find(events.begin(), events.end(), changed(PA_ROOT, I_CFG_CHANGED)) != events.end();
        EXPECT_EQ(cfgChanged, c.joins) << c.what;
    }
    EXPECT_EQ(membersOf(g), (std::vector<tagPROP_ADDR_BF>{devA, devB}));
    EXPECT_TRUE(meters.sources.count(group) == 0) << "power groups have no meter summary";
}

TEST_F(PowerGroupTest, DevicesLeaveEveryGroupWithTheTreeButChannelsDoNotTakeThemAlong)
{
    CPwrGroup& system = pwrGroupAt(createPwrGroup());
    CPwrGroup& subnet = pwrGroupAt(createPwrGroup());
    // Added as devB, devA2, devA but expected as devA, devA2, devB: members are listed by
    // ascending address, not by arrival.
    ASSERT_TRUE(addMembers(system, {devB, devA2, devA}));
    ASSERT_TRUE(addMembers(subnet, {devA, devA2}));
    EXPECT_EQ(membersOf(system), (std::vector<tagPROP_ADDR_BF>{devA, devA2, devB}));

    // A channel that leaves the tree leaves its device where it is.
    ASSERT_TRUE(root.removeNode(channel(devA2, 4)));
    EXPECT_EQ(membersOf(subnet), (std::vector<tagPROP_ADDR_BF>{devA, devA2}));

    ASSERT_TRUE(bridgeAt(bridgeA).removeDevice(devA));
    EXPECT_EQ(membersOf(system), (std::vector<tagPROP_ADDR_BF>{devA2, devB}));
    EXPECT_EQ(membersOf(subnet), std::vector<tagPROP_ADDR_BF>{devA2});
    // devA2 is the last device of bridgeA and leaves both groups with it. devB hangs under the
    // other bridge and stays.
    ASSERT_TRUE(root.deleteNode(bridgeA));
    EXPECT_EQ(membersOf(system), std::vector<tagPROP_ADDR_BF>{devB});
    EXPECT_TRUE(membersOf(subnet).empty());

    // devA already left when its bridge removed it, so there is no member to take out and the call
    // reports false.
    EXPECT_FALSE(system.removeMember(devA));
    EXPECT_TRUE(system.removeMember(devB));
    EXPECT_TRUE(membersOf(system).empty());
}

TEST_F(PowerGroupTest, ThePowerTriggerFiresOnEveryWriteAndSwitchesNoMember)
{
    const tagPROP_ADDR_BF group = createPwrGroup();
    ASSERT_TRUE(addMembers(pwrGroupAt(group), {devA, devB}));
    // The second true repeats the stored value and must still give an event, which a plain bool
    // property would not do.
    for (bool on : {true, true, false}) {
        recorder.take();
        ASSERT_TRUE(set(group, I_DESIRED_PWR_ON, on));
        // The whole list is compared, so an event from a member would fail here too.
        EXPECT_EQ(recorder.take(), Events{changed(group, I_DESIRED_PWR_ON)});
        EXPECT_EQ(boolAt(group, I_DESIRED_PWR_ON), on);
        EXPECT_FALSE(boolAt(devA, I_DESIRED_PWR_ON));
    }
    // The members are switched one by one by whoever switches the group.
    ASSERT_TRUE(set(devB, I_DESIRED_PWR_ON, true));
    ASSERT_TRUE(root.deletePwrGroup(group));
    EXPECT_TRUE(boolAt(devB, I_DESIRED_PWR_ON)) << "deleting the group leaves its devices as they are";
    EXPECT_NE(root.findNode(devA), nullptr);
}

} // namespace
} // namespace grouptest
