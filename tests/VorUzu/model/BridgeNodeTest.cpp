// The bridge node: registration and label, device names by subnet, device numbering through
// add, insert, replace, move and remove, the device limit, subnet mute and power passed down to
// the devices, the solo mirror, and the bridge's element of the configuration file.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/VorUzu/model/support/MemoryElement.h"
#include "tests/VorUzu/model/support/NodeFixture.h"

namespace nodetest {
namespace {

using BridgeNode = NodeFixture;

// Pins the order of the two events as well as their content. The whole list is compared, so an
// extra event fails the test too. A listener that reacts to the added bridge can therefore read a
// label that is already set. The bridge's own label carries the subnet as a number, while its
// devices are named with the subnet's letters.
TEST_F(BridgeNode, RegistrationNamesTheBridgeAfterItsSubnetBeforeAnnouncingIt)
{
    const tagPROP_ADDR_BF bridge = addBridge(12);
    // The subnet number is not part of the address: the first bridge gets this value whether its
    // subnet is 12 or another number.
    EXPECT_EQ(bridge.raw, 0x04000000u);
    EXPECT_EQ(textAt(bridge, I_CANVAS_LABEL), "Subnet 12");
    EXPECT_EQ(recorder.take(), (Events{changed(bridge, I_CANVAS_LABEL), added(bridge)}));

    CCfgBridgeInfo info;
    bridgeAt(bridge).getCfgBridgeInfo(info);
    EXPECT_EQ(info.m_nSubnet, 12);
    EXPECT_EQ(info.m_nDeviceLimit, 60u);
    EXPECT_STREQ(info.m_strModel.c_str(), "RBX-24E");

    std::vector<CGenDevTypeInfo> types;
    ASSERT_TRUE(bridgeAt(bridge).getSupportedDeviceTypes(types));
    // The count and both ends of the list are pinned, so a type added, dropped or moved to either
    // end has to be followed here.
    ASSERT_EQ(types.size(), 16u);
    EXPECT_EQ(types.front().m_devType, DEVICE_TYPE_NS::E_P1_M90_4);
    EXPECT_EQ(types.back().m_devType, DEVICE_TYPE_NS::E_P38_VT_2500);
}

// A read-only property is still a valid address. What sets it apart is that the write returns
// false, so the test asks both questions of each index.
TEST_F(BridgeNode, PropertiesAnswerWithTheirAccess)
{
    const tagPROP_ADDR_BF bridge = addBridge(1);
    struct Case {
        int index;
        bool writable;
    };
    const Case cases[] = {
        {I_CONN_STATE, false},
        {I_SOLO_ACTIVE, false},
        {I_SUBNET_MUTE_IND, true},
        {I_SUBNET_MUTE_ALL, true},
        {CUCBridgeP21::I_BRIDGE_COUNTER, true},
        {CUCBridgeP21::I_BRIDGE_POWER, true},
        {CUCBridgeP21::I_BRIDGE_STATUS_1, true},
        {CUCBridgeP21::I_BRIDGE_STATUS_2, true},
        {CUCBridgeP21::I_BRIDGE_STATUS_3, true},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(root.isAddrValid(makePA(bridge, c.index))) << c.index;
        EXPECT_EQ(root.setPropertyByAddr(makePA(bridge, c.index), 1), c.writable) << c.index;
    }
    EXPECT_TRUE(setText(bridge, I_CANVAS_LABEL, "Stage"));
    EXPECT_EQ(textAt(bridge, I_CANVAS_LABEL), "Stage");
    // The desired power belongs to the devices. The bridge has a trigger of its own for it,
    // I_BRIDGE_POWER, and does not answer to the device's index.
    EXPECT_FALSE(root.isAddrValid(makePA(bridge, I_DESIRED_PWR_ON)));
}

// The letters count like spreadsheet columns, with no digit for zero: 26 is Z, 27 is AA, 63 = 2 *
// 26 + 11 is BK and 702 = 26 * 26 + 26 is ZZ. 703 would need a third letter and is refused, as is
// a negative number. Subnet 0 has no letter and gets "@", the character before "A".
TEST(SubnetLetters, LetterCodesOfTheSubnetNumbers)
{
    struct Case {
        int subnet;
        const char* letters;  // null: refused
    };
    const Case cases[] = {
        {0, "@"}, {1, "A"}, {2, "B"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {53, "BA"},
        {63, "BK"}, {702, "ZZ"}, {703, nullptr}, {-1, nullptr},
    };
    for (const Case& c : cases) {
        // The string is filled beforehand so that a refusal that still writes to it shows.
        CSTLString letters("unchanged");
        EXPECT_EQ(CUCBridgeP21::subnetLetters(c.subnet, letters), c.letters != nullptr) << c.subnet;
        EXPECT_STREQ(letters.c_str(), c.letters ? c.letters : "unchanged") << c.subnet;
    }
}

// A device's label is the subnet's letters followed by its number, and a channel adds a colon and
// its own letter. The last case has nine devices before it, so the number has two digits: "@10",
// then "@10:A" to "@10:H".
TEST_F(BridgeNode, NewDevicesAreNamedAfterSubnetAndNumberAndTheirChannelsAfterTheDevice)
{
    struct Case {
        int subnet;
        int before;  // devices already on the bridge
        int type;
        const char* device;
        std::vector<std::string> channels;
    };
    const Case cases[] = {
        {1, 2, TYPE_4CH, "A3", {"A3:A", "A3:B", "A3:C", "A3:D"}},
        {2, 2, TYPE_2CH, "B3", {"B3:A", "B3:B"}},
        {27, 0, TYPE_2CH, "AA1", {"AA1:A", "AA1:B"}},
        {63, 0, TYPE_2CH, "BK1", {"BK1:A", "BK1:B"}},
        {702, 0, TYPE_2CH, "ZZ1", {"ZZ1:A", "ZZ1:B"}},
        {0, 9, TYPE_8CH, "@10", {"@10:A", "@10:B", "@10:C", "@10:D", "@10:E", "@10:F", "@10:G", "@10:H"}},
    };
    for (const Case& c : cases) {
        // The bridges of earlier cases stay in the tree, and a subnet can be taken once, so each
        // case needs a subnet of its own.
        const tagPROP_ADDR_BF bridge = addBridge(c.subnet);
        addDevices(bridge, c.before);
        const tagPROP_ADDR_BF device = addDevice(bridge, c.type);
        EXPECT_EQ(numberOf(device), c.before + 1) << c.subnet;
        EXPECT_EQ(textAt(device, I_CANVAS_LABEL), c.device) << c.subnet;
        std::vector<std::string> channels;
        for (tagPROP_ADDR_BF ch : channelsOf(device))
            channels.push_back(textAt(ch, I_CANVAS_LABEL));
        EXPECT_EQ(channels, c.channels) << c.subnet;
    }
}

TEST_F(BridgeNode, AnUnknownTypeIsAddedAsAnUnknownDeviceButNeverInsertedOrReplaced)
{
    const tagPROP_ADDR_BF bridge = addBridge(1);
    const std::vector<tagPROP_ADDR_BF> devices = addDevices(bridge, 2);
    tagPROP_ADDR_BF address = PA_NONE;
    // Both operations have to refuse the type before they touch the bridge. A replacement that
    // removed the old device first would lose devices[0], which the comparison after the loop
    // would show.
    for (int type : {0, 8, TYPE_BRIDGE}) {
        EXPECT_FALSE(bridgeAt(bridge).insertDevice(address, type, devices[0])) << type;
        EXPECT_FALSE(bridgeAt(bridge).replaceDevice(address, type, devices[0])) << type;
    }
    EXPECT_EQ(devicesOf(bridge), devices);
    EXPECT_EQ(numbersOf(devices), (std::vector<int>{1, 2}));

    // Type 8 was refused by insertion and replacement just above, yet adding accepts it: the
    // device has no channels but takes the next number and a name like the others.
    const tagPROP_ADDR_BF unknown = addDevice(bridge, 8);
    EXPECT_EQ(numberOf(unknown), 3);
    EXPECT_EQ(deviceAt(unknown).getChannelCount(), 0u);
    EXPECT_EQ(textAt(unknown, I_CANVAS_LABEL), "A3");
}

// Numbering: each case starts from a bridge with the given number of devices, runs one
// operation and expects its result and the numbers of the first devices in creation order,
// followed by the number of a device the operation created.
TEST_F(BridgeNode, OperationsKeepTheNumbersOneToNWithoutGaps)
{
    using Op = std::function<bool(CUCBridgeP21&, const std::vector<tagPROP_ADDR_BF>&, tagPROP_ADDR_BF&)>;
    struct Case {
        const char* name;
        int devices;
        Op op;
        bool result;
        std::vector<int> numbers;  // 0: the device is gone
    };
    // The lambda takes a zero-based index into the devices in creation order, not a device number:
    // insertBefore(1) inserts before device number 2. The index in replace, move and remove counts
    // the same way.
    const auto insertBefore = [](int i) {
        return [i](CUCBridgeP21& b, const std::vector<tagPROP_ADDR_BF>& d, tagPROP_ADDR_BF& out) {
            return b.insertDevice(out, TYPE_2CH, d[static_cast<size_t>(i)]);
        };
    };
    const auto replace = [](int i) {
        return [i](CUCBridgeP21& b, const std::vector<tagPROP_ADDR_BF>& d, tagPROP_ADDR_BF& out) {
            return b.replaceDevice(out, TYPE_4CH, d[static_cast<size_t>(i)]);
        };
    };
    // The two arguments count differently: i is the zero-based index of the device, n the
    // one-based number it shall get. So move(3, 2) takes device number 4 to number 2.
    const auto move = [](int i, int n) {
        return [i, n](CUCBridgeP21& b, const std::vector<tagPROP_ADDR_BF>& d, tagPROP_ADDR_BF&) {
            return b.moveDevice(d[static_cast<size_t>(i)], n);
        };
    };
    const auto remove = [](int i) {
        return [i](CUCBridgeP21& b, const std::vector<tagPROP_ADDR_BF>& d, tagPROP_ADDR_BF&) {
            return b.removeDevice(d[static_cast<size_t>(i)]);
        };
    };
    const auto addAt = [](int n) {
        return [n](CUCBridgeP21& b, const std::vector<tagPROP_ADDR_BF>&, tagPROP_ADDR_BF& out) {
            return b.addDeviceAt(out, TYPE_2CH, n);
        };
    };
    // Two rows traced: inserting before 2 of three devices leaves the first at 1, pushes the
    // others to 3 and 4 and gives the new one 2, hence {1, 3, 4, 2}. Moving 1 to 3 of four gives
    // the moved device 3, lets the two it passed drop to 1 and 2 and leaves the last at 4, hence
    // {3, 1, 2, 4}. Refused operations keep the starting numbers.
    const Case cases[] = {
        {"insert before 2", 3, insertBefore(1), true, {1, 3, 4, 2}},
        {"insert before 1", 2, insertBefore(0), true, {2, 3, 1}},
        {"insert before the last", 3, insertBefore(2), true, {1, 2, 4, 3}},
        {"replace 2", 3, replace(1), true, {1, 0, 3, 2}},
        {"replace the last", 3, replace(2), true, {1, 2, 0, 3}},
        {"move 4 to 2", 4, move(3, 2), true, {1, 3, 4, 2}},
        {"move 1 to 3", 4, move(0, 3), true, {3, 1, 2, 4}},
        {"move to its own number", 3, move(1, 2), true, {1, 2, 3}},
        {"move beyond the count", 4, move(0, 5), false, {1, 2, 3, 4}},
        {"move to 0", 4, move(2, 0), false, {1, 2, 3, 4}},
        {"move to -1", 4, move(2, -1), false, {1, 2, 3, 4}},
        {"remove 2", 4, remove(1), true, {1, 0, 2, 3}},
        {"remove the last", 3, remove(2), true, {1, 2, 0}},
        {"add at the end", 2, addAt(3), true, {1, 2, 3}},
        {"add at 0", 2, addAt(0), false, {1, 2}},
        {"add beyond the end", 2, addAt(4), false, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tagPROP_ADDR_BF bridge = addBridge(9);
        const std::vector<tagPROP_ADDR_BF> before = addDevices(bridge, c.devices);
        // The node pointers are noted before the operation because an address alone does not tell
        // an old device from a new one that took its place.
        std::vector<IUcaContainer*> nodes;
        for (tagPROP_ADDR_BF device : before)
            nodes.push_back(root.findNode(device));
        tagPROP_ADDR_BF created = PA_NONE;
        EXPECT_EQ(c.op(bridgeAt(bridge), before, created), c.result);

        // A replacement may take the address of the device it replaced.
        std::vector<int> numbers;
        for (size_t i = 0; i < before.size(); ++i)
            numbers.push_back(root.findNode(before[i]) == nodes[i] ? numberOf(before[i]) : 0);
        // Moves, removals and refused additions leave the address at PA_NONE, and the list then
        // holds just the devices that were there before.
        if (created != PA_NONE)
            numbers.push_back(numberOf(created));
        EXPECT_EQ(numbers, c.numbers);

        // The second check takes the devices from the bridge itself, not from the list noted
        // before. Sorted, their numbers must be 1 to n, so a gap, a duplicate or a device left
        // behind under a wrong number shows even where the row's own list would miss it.
        std::vector<int> all;
        for (tagPROP_ADDR_BF device : devicesOf(bridge))
            all.push_back(numberOf(device));
        std::sort(all.begin(), all.end());
        for (size_t i = 0; i < all.size(); ++i)
            EXPECT_EQ(all[i], static_cast<int>(i) + 1);
        // The next case registers subnet 9 again, which would be refused while this bridge is
        // still in the tree.
        ASSERT_TRUE(root.deleteNode(bridge));
    }
}

TEST_F(BridgeNode, ANewDeviceIsNamedAfterTheNumberItTakes)
{
    const tagPROP_ADDR_BF bridge = addBridge(3);
    const std::vector<tagPROP_ADDR_BF> devices = addDevices(bridge, 3);
    tagPROP_ADDR_BF inserted = PA_NONE;
    ASSERT_TRUE(bridgeAt(bridge).insertDevice(inserted, TYPE_2CH, devices[1]));
    // The inserted device is named after number 2, not after 4, the number it would have had at
    // the end. The name has to be made once the final position is known.
    EXPECT_EQ(textAt(inserted, I_CANVAS_LABEL), "C2");
    EXPECT_EQ(textAt(channel(inserted, 2), I_CANVAS_LABEL), "C2:B");
    // The devices that moved up keep the names they had.
    EXPECT_EQ(textAt(devices[1], I_CANVAS_LABEL), "C2");
    // Renumbering does not rename: this device is now number 4 and still called C3. Labels are
    // therefore not unique and cannot be used to find a device, as there are now two called C2.
    EXPECT_EQ(textAt(devices[2], I_CANVAS_LABEL), "C3");
}

// The limit of 60 counts devices, not numbers, so it refuses a new device at the end, at the front
// and in the middle alike. A replacement keeps the count at 60 and is let through.
TEST_F(BridgeNode, AFullSubnetRefusesNewDevicesButAllowsAReplacement)
{
    const tagPROP_ADDR_BF bridge = addBridge(1);
    const std::vector<tagPROP_ADDR_BF> devices = addDevices(bridge, 60);
    CUCBridgeP21& node = bridgeAt(bridge);
    EXPECT_TRUE(node.isFull());
    recorder.take();

    tagPROP_ADDR_BF address = PA_NONE;
    EXPECT_FALSE(node.addDevice(address, TYPE_2CH));
    EXPECT_FALSE(node.addDeviceAt(address, TYPE_2CH, 61));
    EXPECT_FALSE(node.addDeviceAt(address, TYPE_2CH, 1));
    EXPECT_FALSE(node.insertDevice(address, TYPE_2CH, devices[4]));
    // A refused operation leaves the caller's address as it was and announces nothing.
    EXPECT_EQ(address, PA_NONE);
    EXPECT_TRUE(recorder.take().empty());
    EXPECT_EQ(devicesOf(bridge).size(), 60u);
    EXPECT_EQ(numberOf(devices[59]), 60);

    ASSERT_TRUE(node.replaceDevice(address, TYPE_4CH, devices[4]));
    // devices[4] had number 5, and the replacement inherits it.
    EXPECT_EQ(numberOf(address), 5);
    EXPECT_EQ(devicesOf(bridge).size(), 60u);
    // The old device's address was free again first, so the new device took it.
    EXPECT_EQ(address, devices[4]);
    EXPECT_EQ(deviceAt(address).getChannelCount(), 4u);
}

TEST_F(BridgeNode, ADeviceOfAnotherBridgeIsNoPosition)
{
    const tagPROP_ADDR_BF bridgeA = addBridge(1);
    const tagPROP_ADDR_BF bridgeB = addBridge(2);
    const std::vector<tagPROP_ADDR_BF> onA = addDevices(bridgeA, 3);
    const std::vector<tagPROP_ADDR_BF> onB = addDevices(bridgeB, 2);
    CUCBridgeP21& a = bridgeAt(bridgeA);

    tagPROP_ADDR_BF address = PA_NONE;
    EXPECT_FALSE(a.insertDevice(address, TYPE_2CH, onB[0]));
    EXPECT_FALSE(a.replaceDevice(address, TYPE_2CH, onB[0]));
    EXPECT_FALSE(a.moveDevice(onB[1], 1));
    EXPECT_FALSE(a.removeDevice(onB[1]));
    // Neither is the bridge itself, a channel or an address nobody has.
    EXPECT_FALSE(a.removeDevice(bridgeA));
    EXPECT_FALSE(a.removeDevice(channel(onA[0], 1)));
    // This address begins like that of the first bridge, but no node is registered under it, so
    // the bridge must look the device up and not go by the address alone.
    EXPECT_FALSE(a.moveDevice(tagPROP_ADDR_BF(0x04FE0000u), 1));

    EXPECT_EQ(devicesOf(bridgeA), onA);
    EXPECT_EQ(devicesOf(bridgeB), onB);
    EXPECT_EQ(numbersOf(onA), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(numbersOf(onB), (std::vector<int>{1, 2}));
}

// Here the type is known and there is room, but the creation itself fails. Replacement is the
// delicate case: it must not give up the old device before it has a new one, and insertion must
// not leave the following numbers shifted.
TEST_F(BridgeNode, ARefusedCreationLeavesDevicesAndNumbersAsTheyWere)
{
    const tagPROP_ADDR_BF bridge = addBridge(1);
    const std::vector<tagPROP_ADDR_BF> devices = addDevices(bridge, 3);
    // A label unlike the default "A2" shows whether the device is still the same one and not a
    // fresh one made in its place.
    ASSERT_TRUE(setText(devices[1], I_CANVAS_LABEL, "Keep me"));
    CUCBridgeP21& node = bridgeAt(bridge);
    services.refuseDevices(true);
    recorder.take();

    tagPROP_ADDR_BF address = PA_NONE;
    EXPECT_FALSE(node.addDevice(address, TYPE_2CH));
    EXPECT_FALSE(node.insertDevice(address, TYPE_2CH, devices[1]));
    EXPECT_FALSE(node.replaceDevice(address, TYPE_2CH, devices[1]));

    EXPECT_TRUE(recorder.take().empty());
    EXPECT_EQ(devicesOf(bridge), devices);
    EXPECT_EQ(numbersOf(devices), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(textAt(devices[1], I_CANVAS_LABEL), "Keep me");
}

TEST_F(BridgeNode, RemovalAnnouncesTheDeviceAndTakesItsChannelsAlong)
{
    const tagPROP_ADDR_BF bridge = addBridge(1);
    const tagPROP_ADDR_BF device = addDevice(bridge, TYPE_2CH);
    recorder.take();
    ASSERT_TRUE(bridgeAt(bridge).removeDevice(device));
    // The device is announced first, then its channels in ascending order.
    EXPECT_EQ(recorder.take(),
              (Events{removed(device), removed(channel(device, 1)), removed(channel(device, 2))}));
    EXPECT_FALSE(root.isAddrValid(channel(device, 1)));

    addDevices(bridge, 3);
    EXPECT_TRUE(bridgeAt(bridge).removeAllDevices());
    EXPECT_TRUE(devicesOf(bridge).empty());
    // Removing all devices from an empty bridge counts as success.
    EXPECT_TRUE(bridgeAt(bridge).removeAllDevices());

    // Removing the bridge removes its devices first.
    const tagPROP_ADDR_BF last = addDevice(bridge, TYPE_2CH);
    recorder.take();
    ASSERT_TRUE(root.deleteNode(bridge));
    const Events events = recorder.take();
    ASSERT_FALSE(events.empty());
    // Just the bridge's own event has a fixed place, the front. The device's event may stand
    // anywhere in the list.
    EXPECT_EQ(events.front(), removed(bridge));
    EXPECT_NE(std::find(events.begin(), events.end(), removed(last)), events.end());
    EXPECT_EQ(root.findNode(last), nullptr);
}

// The subnet mute count (channel index 5) follows the two subnet mutes of its bridge.
TEST_F(BridgeNode, SubnetMuteCountsFollowTheTwoMutesOfTheBridge)
{
    const tagPROP_ADDR_BF bridge = addBridge(1);
    const tagPROP_ADDR_BF other = addBridge(2);
    std::vector<tagPROP_ADDR_BF> devices = addDevices(bridge, 2);
    const tagPROP_ADDR_BF outside = addDevice(other, TYPE_2CH);

    // The steps build on one another: each starts from the mutes and devices the previous one
    // left, so their order cannot be changed without working out the counts again.
    struct Step {
        const char* what;
        int index;          // bridge property to write, or 0 to add a device
        bool value;
        int count;          // expected count on every channel of the bridge
    };
    // The count is the number of mutes that are on, not of writes: setting the all-mute twice
    // leaves it at 1, and clearing it twice leaves it at 0. A device that joins while both are on
    // has to start at 2, or the later steps down would take it below 0.
    const Step steps[] = {
        {"all-mute on", I_SUBNET_MUTE_ALL, true, 1},
        {"all-mute on again", I_SUBNET_MUTE_ALL, true, 1},
        {"a device added while all-muted", 0, false, 1},
        {"mute on", I_SUBNET_MUTE_IND, true, 2},
        {"a device added while both are on", 0, false, 2},
        {"mute off", I_SUBNET_MUTE_IND, false, 1},
        {"all-mute off", I_SUBNET_MUTE_ALL, false, 0},
        {"all-mute off again", I_SUBNET_MUTE_ALL, false, 0},
        {"mute on alone", I_SUBNET_MUTE_IND, true, 1},
        {"mute off alone", I_SUBNET_MUTE_IND, false, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.index == 0)
            devices.push_back(addDevice(bridge, TYPE_4CH));
        else
            ASSERT_TRUE(set(bridge, s.index, s.value));
        for (tagPROP_ADDR_BF device : devices) {
            for (tagPROP_ADDR_BF ch : channelsOf(device)) {
                EXPECT_EQ(intAt(ch, I_MUTE_SUBNET_SUM), s.count) << std::hex << ch.raw;
                // The subnet count is not the channel's own mute.
                EXPECT_FALSE(boolAt(ch, I_MUTE_IND_TOT));
            }
        }
        EXPECT_EQ(intAt(channel(outside, 1), I_MUTE_SUBNET_SUM), 0);
    }
}

TEST_F(BridgeNode, TheChannelsHearTheSubnetMuteBeforeTheBridgeChangeIsAnnounced)
{
    const tagPROP_ADDR_BF bridge = addBridge(1);
    const tagPROP_ADDR_BF device = addDevice(bridge, TYPE_2CH);
    recorder.take();
    ASSERT_TRUE(set(bridge, I_SUBNET_MUTE_IND, true));
    // A listener that reacts to the bridge's change finds the counts of the channels already up to
    // date.
    EXPECT_EQ(recorder.take(), (Events{changed(channel(device, 1), I_MUTE_SUBNET_SUM),
                                       changed(channel(device, 2), I_MUTE_SUBNET_SUM),
                                       changed(bridge, I_SUBNET_MUTE_IND)}));
}

TEST_F(BridgeNode, ThePowerTriggerSetsEveryDeviceEvenWithAnUnchangedValue)
{
    const tagPROP_ADDR_BF bridge = addBridge(1);
    const tagPROP_ADDR_BF other = addBridge(2);
    const std::vector<tagPROP_ADDR_BF> devices = addDevices(bridge, 2);
    const tagPROP_ADDR_BF outside = addDevice(other, TYPE_2CH);
    ASSERT_TRUE(set(devices[0], I_DESIRED_PWR_ON, true));
    ASSERT_TRUE(set(outside, I_DESIRED_PWR_ON, true));
    recorder.take();

    // The trigger already holds false: the write still reaches the devices.
    ASSERT_TRUE(set(bridge, CUCBridgeP21::I_BRIDGE_POWER, false));
    EXPECT_FALSE(boolAt(devices[0], I_DESIRED_PWR_ON));
    EXPECT_FALSE(boolAt(devices[1], I_DESIRED_PWR_ON));
    EXPECT_TRUE(boolAt(outside, I_DESIRED_PWR_ON));
    // devices[1] was already off and so announces nothing, while the trigger is announced although
    // its value stays false.
    EXPECT_EQ(recorder.take(), (Events{changed(devices[0], I_DESIRED_PWR_ON),
                                       changed(bridge, CUCBridgeP21::I_BRIDGE_POWER)}));

    // The same holds for switching on: the second write of true repeats the value held, yet it
    // brings back the device switched off in between.
    ASSERT_TRUE(set(bridge, CUCBridgeP21::I_BRIDGE_POWER, true));
    ASSERT_TRUE(set(devices[1], I_DESIRED_PWR_ON, false));
    ASSERT_TRUE(set(bridge, CUCBridgeP21::I_BRIDGE_POWER, true));
    EXPECT_TRUE(boolAt(devices[0], I_DESIRED_PWR_ON));
    EXPECT_TRUE(boolAt(devices[1], I_DESIRED_PWR_ON));
}

TEST_F(BridgeNode, EveryBridgeMirrorsTheRootsSoloActiveValue)
{
    const tagPROP_ADDR_BF bridgeA = addBridge(1);
    const tagPROP_ADDR_BF bridgeB = addBridge(2);
    const tagPROP_ADDR_BF deviceA = addDevice(bridgeA, TYPE_2CH);
    addDevice(bridgeB, TYPE_2CH);
    recorder.take();

    ASSERT_TRUE(set(channel(deviceA, 1), I_SOLO_IND, true));
    EXPECT_TRUE(boolAt(bridgeA, I_SOLO_ACTIVE));
    EXPECT_TRUE(boolAt(bridgeB, I_SOLO_ACTIVE));
    // The events are searched and not compared as a whole, since this test leaves open what else a
    // solo announces and in which order.
    const Events events = recorder.take();
    EXPECT_NE(std::find(events.begin(), events.end(), changed(bridgeA, I_SOLO_ACTIVE)), events.end());
    EXPECT_NE(std::find(events.begin(), events.end(), changed(bridgeB, I_SOLO_ACTIVE)), events.end());

    // A bridge that joins while the solo is on mirrors it at once.
    const tagPROP_ADDR_BF bridgeC = addBridge(3);
    EXPECT_TRUE(boolAt(bridgeC, I_SOLO_ACTIVE));

    ASSERT_TRUE(set(channel(deviceA, 1), I_SOLO_IND, false));
    for (tagPROP_ADDR_BF bridge : {bridgeA, bridgeB, bridgeC})
        EXPECT_FALSE(boolAt(bridge, I_SOLO_ACTIVE)) << std::hex << bridge.raw;
}

TEST_F(BridgeNode, RemovingABridgeLeavesTheSoloOfAnotherBridgeAlone)
{
    const tagPROP_ADDR_BF bridgeA = addBridge(1);
    const tagPROP_ADDR_BF bridgeB = addBridge(2);
    const tagPROP_ADDR_BF deviceA = addDevice(bridgeA, TYPE_2CH);
    addDevice(bridgeB, TYPE_2CH);
    ASSERT_TRUE(set(channel(deviceA, 2), I_SOLO_IND, true));
    ASSERT_TRUE(boolAt(bridgeB, I_SOLO_ACTIVE));

    ASSERT_TRUE(root.deleteNode(bridgeB));
    EXPECT_TRUE(boolAt(channel(deviceA, 2), I_SOLO_IND));
    EXPECT_TRUE(boolAt(PA_ROOT, I_SOLO_ACTIVE));
    EXPECT_TRUE(boolAt(bridgeA, I_SOLO_ACTIVE));

    // A bridge that takes the soloed channel with it gives the solo up.
    const tagPROP_ADDR_BF bridgeC = addBridge(3);
    const tagPROP_ADDR_BF deviceC = addDevice(bridgeC, TYPE_2CH);
    ASSERT_TRUE(set(channel(deviceC, 1), I_SOLO_IND, true));
    // A solo on one bridge clears the solo of a channel on another. Deleting bridge C therefore
    // leaves no solo at all: the earlier one is not restored, and the root and bridge A go back to
    // false.
    EXPECT_FALSE(boolAt(channel(deviceA, 2), I_SOLO_IND));
    ASSERT_TRUE(root.deleteNode(bridgeC));
    EXPECT_FALSE(boolAt(PA_ROOT, I_SOLO_ACTIVE));
    EXPECT_FALSE(boolAt(bridgeA, I_SOLO_ACTIVE));
}

TEST_F(BridgeNode, SubnetsAreUniqueAndWithinTheLetteredRange)
{
    struct Case {
        int subnet;
        bool added;
    };
    // The cases share one tree, which is why the second 1 is refused. Subnets 1, 0, 702 and 63 are
    // accepted, which gives the four bridges counted at the end.
    const Case cases[] = {{1, true}, {1, false}, {0, true}, {702, true}, {703, false}, {-1, false}, {63, true}};
    for (const Case& c : cases) {
        tagPROP_ADDR_BF address = PA_NONE;
        EXPECT_EQ(root.addBridge(address, TYPE_BRIDGE, c.subnet), c.added) << c.subnet;
    }
    CSTLVector<tagPROP_ADDR_BF> bridges;
    root.getBridges(bridges, PA_ROOT);
    EXPECT_EQ(bridges.size(), 4);
}

// The bridge's element, against an independent in-memory element.
TEST_F(BridgeNode, SaveWritesMutesNameAndTheConfiguredRecordInFileOrder)
{
    const tagPROP_ADDR_BF bridge = addBridge(7);
    ASSERT_TRUE(set(bridge, I_SUBNET_MUTE_ALL, true));
    ASSERT_TRUE(setText(bridge, I_CANVAS_LABEL, "Stage"));
    CMemoryElement node("bridge");
    bridgeAt(bridge).save(node);
    EXPECT_EQ(node.names(), (std::vector<std::string>{"mute", "allMute", "strName", "PLFID", "MDLID", "subnetID",
                                                      "strSerialNo"}));
    const std::vector<std::string> values = {node.text("mute"), node.text("allMute"), node.text("strName"),
                                             node.text("PLFID"), node.text("MDLID"), node.text("subnetID"),
                                             node.text("strSerialNo")};
    // A mute that is on is written as -1 and one that is off as 0. The empty serial number still
    // gets its entry.
    EXPECT_EQ(values, (std::vector<std::string>{"0", "-1", "Stage", "3", "1", "7", ""}));
}

TEST_F(BridgeNode, LoadSetsMutesAndNameThroughTheBridgeSoChangesAreHeard)
{
    const tagPROP_ADDR_BF bridge = addBridge(7);
    const tagPROP_ADDR_BF device = addDevice(bridge, TYPE_2CH);
    recorder.take();

    CMemoryElement node("bridge");
    node.setRaw("mute", "-1");
    node.setRaw("allMute", "-1");
    node.setRaw("PLFID", "3");
    node.setRaw("MDLID", "1");
    node.setRaw("subnetID", "7");
    bridgeAt(bridge).load(node);

    // Without "strName" the label is empty, not the default of registration.
    EXPECT_EQ(textAt(bridge, I_CANVAS_LABEL), "");
    // Both mutes were read as on, so the channel that existed before the load counts 2. Storing
    // the values without passing them down would leave it at 0.
    EXPECT_EQ(intAt(channel(device, 1), I_MUTE_SUBNET_SUM), 2);
    const Events events = recorder.take();
    // The label counts as changed too: it goes from the default of registration to empty.
    for (int index : {I_SUBNET_MUTE_IND, I_SUBNET_MUTE_ALL, I_CANVAS_LABEL})
        EXPECT_NE(std::find(events.begin(), events.end(), changed(bridge, index)), events.end()) << index;
    CCfgBridgeInfo info;
    bridgeAt(bridge).getCfgBridgeInfo(info);
    EXPECT_EQ(info.m_nSubnet, 7);
}

} // namespace
} // namespace nodetest
