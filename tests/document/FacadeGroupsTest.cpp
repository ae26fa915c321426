// The facade's automatic groups over a real configuration tree: creation with the first bridge,
// membership of every device and channel, removal with the last bridge, protection, labels kept
// alike, group mute of the automatic groups and the bridged channel pairs.
#include "document/VorUzuFacade.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VorUzu/model/CfgBridgeInfo.h"
#include "core/STLString.h"
#include "core/STLVector.h"
#include "tests/document/support/TreeNetwork.h"

namespace {

using doctest::TreeNetwork;
using PA = tagPROP_ADDR_BF;

// Gives each test a fresh network tree with a facade on top of it. The tests change the
// configuration through the facade and read labels and members straight from the network, so that
// a result is checked in the tree itself and not only in the facade's own answer. The helpers add
// bridges and amplifiers and look up the automatic groups; they look afresh at each call, so they
// can be used again after a change. A bridge has to be added before an amplifier, which needs its
// address.
class FacadeGroupsTest : public ::testing::Test {
protected:
    // Uses EXPECT because the ASSERT macros return without a value and so cannot stand in a
    // function that returns one. After a failure the test therefore goes on with whatever address
    // is left in the variable. The helpers below that use EXPECT work the same way.
    PA addBridge(int subnet)
    {
        PA bridge;
        EXPECT_TRUE(facade.addBridge(bridge, TreeNetwork::BRIDGE_TYPE, subnet));
        return bridge;
    }
    PA addAmp(const PA& bridge)
    {
        PA device;
        EXPECT_TRUE(facade.addDevice(device, TreeNetwork::AMP_TYPE, bridge));
        return device;
    }
    // Returns raw addresses because network.members() does too, so both lists can be compared
    // directly. The order is the facade's: index 0 is the amplifier's first channel, and the pair
    // test takes indexes 2 and 3 as third and fourth.
    std::vector<uint32_t> channelsOf(const PA& device)
    {
        CSTLVector<PA> list;
        facade.getChannels(list, device);
        std::vector<uint32_t> raw;
        for (int32_t i = 0; i < list.size(); ++i) raw.push_back(list[i].raw);
        return raw;
    }
    PA subnetGroup(const PA& bridge)
    {
        PA group;
        EXPECT_TRUE(facade.getSubnetGroup(group, bridge));
        return group;
    }
    PA subnetPwrGroup(const PA& bridge)
    {
        PA group;
        EXPECT_TRUE(facade.getSubnetPwrGroup(group, bridge));
        return group;
    }
    // Finds the group by asking isAllGroup() about each listed output group. PA_ROOT stands for
    // "there is none", so tests compare with it to see whether the group exists.
    PA allGroup()
    {
        CSTLVector<PA> groups;
        facade.getGroups(groups);
        for (int32_t i = 0; i < groups.size(); ++i)
            if (facade.isAllGroup(groups[i])) return groups[i];
        return PA_ROOT;
    }
    // Drops the query's result, so a missing group raises no failure here, unlike in the subnet
    // helpers.
    PA systemPwrGroup()
    {
        PA group;
        facade.getSystemPwrGroup(group);
        return group;
    }

    // Must stay ahead of the facade: members are built in the order they are declared, and the
    // facade is built from the network.
    TreeNetwork network;
    CVorUzuFacade facade{network};
};

TEST_F(FacadeGroupsTest, FirstBridgeCreatesTheFourAutomaticGroups)
{
    const PA bridge = addBridge(3);
    EXPECT_EQ(network.label(bridge), "Subnet 3");
    const PA all = allGroup();
    ASSERT_NE(all, PA_ROOT);
    EXPECT_EQ(network.label(all), "System");
    EXPECT_EQ(network.label(systemPwrGroup()), "System");
    EXPECT_EQ(network.label(subnetGroup(bridge)), "Subnet 3");
    EXPECT_EQ(network.label(subnetPwrGroup(bridge)), "Subnet 3");
    // Creation order: All group, system power group, subnet group, subnet power group.
    EXPECT_EQ(all, withChannel(withDevice(PA_ROOT, GROUP_KIND_OUTPUT), 1));
    EXPECT_EQ(subnetGroup(bridge), withChannel(withDevice(PA_ROOT, GROUP_KIND_OUTPUT), 2));
    // Output and power groups are numbered apart: the system power group gets number 1 although
    // All already has number 1 among the output groups.
    EXPECT_EQ(systemPwrGroup(), withChannel(withDevice(PA_ROOT, GROUP_KIND_POWER), 1));

    PA bridgeAtProperty;
    // The property of the address asked about is carried over to the answer: property 29 of the
    // group gives property 29 of the bridge.
    EXPECT_TRUE(facade.getSubnetGroupBridge(bridgeAtProperty, makePA(subnetGroup(bridge), 29)));
    EXPECT_EQ(bridgeAtProperty, makePA(bridge, 29));
}

// Power groups hold devices while output groups hold channels, hence the amplifier's address in
// the first two checks and the channel lists in the others.
TEST_F(FacadeGroupsTest, DevicesAndChannelsJoinTheirAutomaticGroups)
{
    const PA first = addBridge(1);
    const PA second = addBridge(2);
    const PA amp = addAmp(first);
    const PA other = addAmp(second);
    EXPECT_EQ(network.members(subnetPwrGroup(first), true), std::vector<uint32_t>{amp.raw});
    // The vectors are compared in order, so the amplifier added first must also come first.
    EXPECT_EQ(network.members(systemPwrGroup(), true), (std::vector<uint32_t>{amp.raw, other.raw}));
    EXPECT_EQ(network.members(subnetGroup(first)), channelsOf(amp));
    // Two amplifiers with eight channels each.
    EXPECT_EQ(network.members(allGroup()).size(), 16u);
}

TEST_F(FacadeGroupsTest, LastBridgeTakesTheAutomaticGroupsAlong)
{
    const PA first = addBridge(1);
    const PA second = addBridge(2);
    PA userGroup;
    ASSERT_TRUE(facade.addGroup("Stage", userGroup));
    // Before this there are four output groups: All, one for each of the two subnets and the
    // user's. Only the first bridge's subnet group may go, as the second bridge still needs All.
    ASSERT_TRUE(facade.removeBridge(first));
    CSTLVector<PA> groups;
    facade.getGroups(groups);
    EXPECT_EQ(groups.size(), 3);  // All, second's subnet group, the user's
    ASSERT_TRUE(facade.removeBridge(second));
    facade.getGroups(groups);
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups[0], userGroup);
    facade.getPwrGroups(groups);
    EXPECT_EQ(groups.size(), 0);
    PA none;
    EXPECT_FALSE(facade.getSystemPwrGroup(none));
    // Asks with the address of a bridge that has been removed; the query must fail and leave
    // PA_NONE in the output.
    EXPECT_FALSE(facade.getSubnetGroup(none, first));
    EXPECT_EQ(none, PA_NONE);
}

TEST_F(FacadeGroupsTest, EachGroupIsToldItsKindAndBridge)
{
    // Two bridges, so that a subnet group is told from the other bridge's; the user's groups of
    // both kinds are none of the automatic ones. Every query answers alike at a property of the
    // group.
    const PA first = addBridge(1);
    const PA second = addBridge(2);
    PA userGroup;
    PA userPwrGroup;
    ASSERT_TRUE(facade.addGroup("Stage", userGroup));
    ASSERT_TRUE(facade.addPwrGroup("Racks", userPwrGroup));
    // The four flags are the expected answers of the four is...Group() queries. The bridge is
    // PA_NONE for a group that belongs to no single bridge.
    struct Case {
        const char* name;
        PA group;
        bool all, subnet, systemPwr, subnetPwr;
        PA bridge;
    };
    const Case cases[] = {
        {"all", allGroup(), true, false, false, false, PA_NONE},
        {"first's subnet", subnetGroup(first), false, true, false, false, first},
        {"second's subnet", subnetGroup(second), false, true, false, false, second},
        {"user's", userGroup, false, false, false, false, PA_NONE},
        {"system power", systemPwrGroup(), false, false, true, false, PA_NONE},
        {"first's subnet power", subnetPwrGroup(first), false, false, false, true, first},
        {"second's subnet power", subnetPwrGroup(second), false, false, false, true, second},
        {"user's power", userPwrGroup, false, false, false, false, PA_NONE},
    };
    for (const Case& c : cases) {
        for (const uint32_t property : {0u, 29u}) {
            SCOPED_TRACE(std::string(c.name) + " at property " + std::to_string(property));
            const PA at = makePA(c.group, static_cast<int>(property));
            EXPECT_EQ(facade.isAllGroup(at), c.all);
            EXPECT_EQ(facade.isSubnetGroup(at), c.subnet);
            EXPECT_EQ(facade.isSystemPwrGroup(at), c.systemPwr);
            EXPECT_EQ(facade.isSubnetPwrGroup(at), c.subnetPwr);
            // The expected bridge carries the same property as the group asked about, while a
            // group without a bridge expects plain PA_NONE.
            const PA bridgeAt = c.bridge == PA_NONE ? PA_NONE : makePA(c.bridge, static_cast<int>(property));
            PA bridge;
            EXPECT_EQ(facade.getSubnetGroupBridge(bridge, at), c.subnet);
            EXPECT_EQ(bridge, c.subnet ? bridgeAt : PA_NONE);
            // Reuses the variable on purpose: for "first's subnet" the query before has just
            // filled it with the first bridge, and this one must return false and overwrite it
            // with PA_NONE.
            EXPECT_EQ(facade.getSubnetPwrGroupBridge(bridge, at), c.subnetPwr);
            EXPECT_EQ(bridge, c.subnetPwr ? bridgeAt : PA_NONE);
        }
    }
}

TEST_F(FacadeGroupsTest, AutomaticGroupsRefuseChanges)
{
    const PA bridge = addBridge(1);
    const PA amp = addAmp(bridge);
    PA userGroup;
    PA userPwrGroup;
    ASSERT_TRUE(facade.addGroup("Stage", userGroup));
    ASSERT_TRUE(facade.addPwrGroup("Racks", userPwrGroup));
    const PA channel(channelsOf(amp)[0]);

    struct Case {
        const char* name;
        // The groups are looked up when the operation runs, not when the table is built.
        std::function<bool()> operation;
        bool allowed;
    };
    // The operations run in this order on one tree, so the user group is removed last, after the
    // case that gives it a member. Property 26 is tried as int and as bool because each type has
    // its own setProperty() call to refuse.
    const Case cases[] = {
        {"remove All", [&] { return facade.removeGroup(allGroup()); }, false},
        {"remove subnet group", [&] { return facade.removeGroup(subnetGroup(bridge)); }, false},
        {"member of All", [&] { return facade.setGroupMember(allGroup(), channel, false); }, false},
        {"member of subnet group", [&] { return facade.setGroupMember(subnetGroup(bridge), channel, false); }, false},
        {"member of user group", [&] { return facade.setGroupMember(userGroup, channel, true); }, true},
        {"remove system power group", [&] { return facade.removePwrGroup(systemPwrGroup()); }, false},
        {"remove subnet power group", [&] { return facade.removePwrGroup(subnetPwrGroup(bridge)); }, false},
        {"add to system", [&] { return facade.addPwrGroupMember(systemPwrGroup(), amp); }, false},
        {"remove from subnet power", [&] { return facade.removePwrGroupMember(subnetPwrGroup(bridge), amp); }, false},
        {"add to user power group", [&] { return facade.addPwrGroupMember(userPwrGroup, amp); }, true},
        {"relabel All", [&] { return facade.setProperty(makePA(allGroup(), I_CANVAS_LABEL), CSTLString("X")); }, false},
        {"relabel system", [&] { return facade.setProperty(makePA(systemPwrGroup(), I_CANVAS_LABEL), CSTLString("X")); }, false},
        {"set physical bridging (int)", [&] { return facade.setProperty(makePA(channel, 26), 1); }, false},
        {"set physical bridging (bool)", [&] { return facade.setProperty(makePA(channel, 26), true); }, false},
        {"remove user group", [&] { return facade.removeGroup(userGroup); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.operation(), c.allowed);
    }
    // A refusal must also leave no trace: the one amplifier still has its eight channels in All,
    // and the power group and the label are as before.
    EXPECT_EQ(network.members(allGroup()).size(), 8u);
    EXPECT_EQ(network.members(subnetPwrGroup(bridge), true), std::vector<uint32_t>{amp.raw});
    EXPECT_EQ(network.label(allGroup()), "System");
    bool physicallyBridged = true;
    // The property that refuses to be set can still be read.
    EXPECT_TRUE(facade.getProperty(makePA(channel, 26), physicallyBridged));
}

TEST_F(FacadeGroupsTest, LabelsOfBridgeAndItsGroupsGoTogether)
{
    const PA bridge = addBridge(1);
    PA userGroup;
    ASSERT_TRUE(facade.addGroup("Stage", userGroup));
    // Each round writes a different text through another of the three addresses, so a label left
    // over from the round before cannot pass.
    const struct {
        const char* name;
        PA target;
        const char* text;
    } cases[] = {
        {"the bridge", bridge, "Front"},
        {"its subnet group", subnetGroup(bridge), "Delay"},
        {"its subnet power group", subnetPwrGroup(bridge), "Fills"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(facade.setProperty(makePA(c.target, I_CANVAS_LABEL), CSTLString(c.text)));
        EXPECT_EQ(network.label(bridge), c.text);
        EXPECT_EQ(network.label(subnetGroup(bridge)), c.text);
        EXPECT_EQ(network.label(subnetPwrGroup(bridge)), c.text);
    }
    ASSERT_TRUE(facade.setProperty(makePA(userGroup, I_CANVAS_LABEL), CSTLString("Side")));
    EXPECT_EQ(network.label(userGroup), "Side");
    // The user's group stands alone: the bridge keeps the text of the last round.
    EXPECT_EQ(network.label(bridge), "Fills");
}

TEST_F(FacadeGroupsTest, GroupMuteOfAutomaticGroupsActsOnTheBridges)
{
    // Without bridges the All group does not exist; with bridges it maps onto them.
    const PA first = addBridge(1);
    const PA second = addBridge(2);
    const PA all = allGroup();
    // Starts at a value that is neither muted nor unmuted, so the 0 below must have been written
    // by the query.
    int muted = -1;
    ASSERT_TRUE(facade.getProperty(makePA(all, I_MUTE_GRP_IND), muted));
    EXPECT_EQ(muted, 0);

    ASSERT_TRUE(facade.setProperty(makePA(subnetGroup(first), I_MUTE_GRP_IND), true));
    bool subnetMuted = false;
    // Read from the network at the bridge, to show that muting the subnet group was passed on to
    // the bridge's own property.
    ASSERT_TRUE(network.getProperty(makePA(first, I_SUBNET_MUTE_IND), subnetMuted));
    EXPECT_TRUE(subnetMuted);
    bool groupMuted = false;
    ASSERT_TRUE(facade.getProperty(makePA(subnetGroup(first), I_MUTE_GRP_IND), groupMuted));
    EXPECT_TRUE(groupMuted);

    // Set directly at the first bridge, past the facade. All reads as muted only when every bridge
    // has this property set: with 1 and 0 it gives 0, and after the write through All both are set
    // and it gives 1.
    ASSERT_TRUE(network.setProperty(makePA(first, I_SUBNET_MUTE_ALL), true));
    ASSERT_TRUE(facade.getProperty(makePA(all, I_MUTE_GRP_IND), muted));
    EXPECT_EQ(muted, 0);  // the second bridge is not muted
    ASSERT_TRUE(facade.setProperty(makePA(all, I_MUTE_GRP_IND), 1));
    ASSERT_TRUE(facade.getProperty(makePA(all, I_MUTE_GRP_IND), muted));
    EXPECT_EQ(muted, 1);
    bool allMuted = false;
    ASSERT_TRUE(network.getProperty(makePA(second, I_SUBNET_MUTE_ALL), allMuted));
    EXPECT_TRUE(allMuted);
}

TEST_F(FacadeGroupsTest, BridgedPairKeepsGroupsAlike)
{
    const PA bridge = addBridge(1);
    const PA amp = addAmp(bridge);
    const std::vector<uint32_t> channels = channelsOf(amp);
    const PA third(channels[2]);
    const PA fourth(channels[3]);
    PA userGroup;
    ASSERT_TRUE(facade.addGroup("Stage", userGroup));
    // Both channels join the user's group first, so that the fourth has a membership to lose when
    // the pair is bridged.
    ASSERT_TRUE(facade.setGroupMember(userGroup, third, true));
    ASSERT_TRUE(facade.setGroupMember(userGroup, fourth, true));

    // The amplifier keeps both channels of a pair alike: both are set, the second leaves.
    ASSERT_TRUE(facade.setProperty(makePA(third, I_BRIDGE), true));
    ASSERT_TRUE(facade.setProperty(makePA(fourth, I_BRIDGE), true));
    // The pair is represented by its third channel alone, in the user's group as well as in the
    // automatic ones.
    for (const PA& group : {userGroup, allGroup(), subnetGroup(bridge)}) {
        const std::vector<uint32_t> members = network.members(group);
        EXPECT_NE(std::find(members.begin(), members.end(), third.raw), members.end());
        EXPECT_EQ(std::find(members.begin(), members.end(), fourth.raw), members.end());
    }
    ASSERT_TRUE(facade.setProperty(makePA(fourth, I_BRIDGE), false));
    ASSERT_TRUE(facade.setProperty(makePA(third, I_BRIDGE), false));
    // Once both channels are unbridged, the fourth must be back in all three groups, including the
    // user's, without the test adding it again.
    for (const PA& group : {userGroup, allGroup(), subnetGroup(bridge)}) {
        const std::vector<uint32_t> members = network.members(group);
        EXPECT_NE(std::find(members.begin(), members.end(), fourth.raw), members.end());
    }
}

TEST_F(FacadeGroupsTest, WithEveryGroupNumberTakenNoAutomaticGroupIsRecorded)
{
    PA group;
    // Uses up the output group numbers. The variable keeps the address of the last group added,
    // which the checks below rely on.
    for (int i = 0; i < 126; ++i) ASSERT_TRUE(facade.addGroup("Taken", group)) << i;
    // Adding the bridge must still succeed although its output groups cannot be created.
    const PA bridge = addBridge(1);
    PA none;
    EXPECT_FALSE(facade.getSubnetGroup(none, bridge));
    EXPECT_EQ(allGroup(), PA_ROOT);
    // The last group is the user's: nothing protects it by mistake.
    EXPECT_FALSE(facade.isSubnetGroup(group));
    // Removal is refused for automatic groups, so its success shows that this one was not recorded
    // as such.
    EXPECT_TRUE(facade.removeGroup(group));
    // The power groups had numbers left.
    EXPECT_NE(systemPwrGroup(), PA_ROOT);
    EXPECT_EQ(network.label(subnetPwrGroup(bridge)), "Subnet 1");
}

TEST_F(FacadeGroupsTest, NewConfigForgetsEverythingButNotWhileOnline)
{
    addBridge(1);
    network.online = true;
    // The refusal must come before anything is cleared, which is why All is looked up again right
    // after it.
    EXPECT_FALSE(facade.newConfig());
    EXPECT_NE(allGroup(), PA_ROOT);
    network.online = false;
    EXPECT_TRUE(facade.newConfig());
    PA none;
    EXPECT_FALSE(facade.getSystemPwrGroup(none));
    CSTLVector<PA> groups;
    facade.getGroups(groups);
    EXPECT_EQ(groups.size(), 0);
    // The next bridge starts the automatic groups afresh.
    addBridge(4);
    // All is created with the first bridge only, so this also shows that the facade no longer
    // counts the bridge or the groups of the old configuration.
    EXPECT_NE(allGroup(), PA_ROOT);
}

} // namespace
