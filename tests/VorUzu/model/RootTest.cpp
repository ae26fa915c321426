/*
 * Runs a real CRoot with test nodes and checks how it gives out addresses, registers and removes
 * nodes, lists them and reaches their properties. Expected addresses are written as raw numbers:
 * the bridge number starts at bit 26, the device number at bit 17, the channel number at bit 10,
 * and the low ten bits are the property index, so 0x04020400 is channel 1 of device 1 of bridge 1.
 * Nodes that a test registers itself must leave the tree before they go out of scope. The s_nLive
 * counters tell a deleted node from one that was merely removed.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "core/STLVector.h"
#include "tests/VorUzu/model/support/TreeFixture.h"

namespace {

using namespace modeltest;

// Keeps the order of the list, so that comparing the numbers also checks the sorting.
std::vector<uint32_t> raw(const CSTLVector<tagPROP_ADDR_BF>& list)
{
    std::vector<uint32_t> values;
    for (const tagPROP_ADDR_BF& a : list)
        values.push_back(a.raw);
    return values;
}

using RootTest = TreeFixture;

TEST_F(RootTest, TheRootIsInTheTreeWithItsProperties)
{
    EXPECT_EQ(getRoot(), &root);
    EXPECT_EQ(root.findNode(PA_ROOT), &root);
    EXPECT_EQ(root.getParent(PA_ROOT), nullptr);
    for (int index : {I_CFG_CHANGED, I_SOLO_ACTIVE, I_SOLO_CHANGED})
        EXPECT_TRUE(root.isAddrValid(makePA(PA_ROOT, index))) << index;
    // Index 0 stands for the node itself, so the bare address is valid although no property has
    // that index.
    EXPECT_TRUE(root.isAddrValid(PA_ROOT));
    EXPECT_FALSE(root.isAddrValid(makePA(PA_ROOT, I_CANVAS_LABEL)));
    // The root can be taken out neither by address nor by its own call, and must still be found
    // after all three attempts.
    EXPECT_FALSE(root.removeNode(PA_ROOT));
    EXPECT_FALSE(root.deleteNode(PA_ROOT));
    EXPECT_FALSE(root.removeFromTree());
    EXPECT_EQ(root.findNode(PA_ROOT), &root);
}

TEST_F(RootTest, BridgesTakeTheLowestFreeNumberAndUniqueSubnets)
{
    const tagPROP_ADDR_BF first = addBridge(5);
    EXPECT_EQ(first.raw, 0x04000000u);  // whatever the subnet
    // An arbitrary value that the refused call must leave in place, since subnet 5 is already in
    // use.
    tagPROP_ADDR_BF refused = A(0x12345678);
    EXPECT_FALSE(root.addBridge(refused, DEVICE_TYPE_NS::E_P21_RBX24E, 5));
    EXPECT_EQ(refused.raw, 0x12345678u);
    const tagPROP_ADDR_BF second = addBridge(1);
    EXPECT_EQ(second.raw, 0x08000000u);
    EXPECT_EQ(root.getParent(second), &root);
    EXPECT_TRUE(root.deleteNode(first));
    EXPECT_EQ(addBridge(7).raw, 0x04000000u);  // numbers are reused
    // Three bridges were created and one deleted; the refused one must not have left an object
    // behind.
    EXPECT_EQ(CTestBridge::s_nLive, 2);
}

// A configuration put back after a failed load asks for the addresses its nodes had; a wish
// that is taken or of another kind falls back to the lowest free number.
TEST_F(RootTest, AWantedAddressIsTakenWhenItIsFreeAndOfTheNodesKind)
{
    addBridge(1);  // 0x04000000
    tagPROP_ADDR_BF outputGroup;
    ASSERT_TRUE(root.createOutputGroup(outputGroup));  // 0x00020400
    const struct {
        const char* name;
        bool power;  // a bridge when false and no group is asked for
        bool group;
        uint32_t wanted;
        uint32_t expected;
    } cases[] = {
        {"free bridge number", false, false, 0x0C000000u, 0x0C000000u},
        {"taken bridge number", false, false, 0x04000000u, 0x08000000u},
        {"a device's address for a bridge", false, false, 0x10020000u, 0x10000000u},
        {"free output group", false, true, 0x00021800u, 0x00021800u},
        {"a power group's address for an output group", false, true, 0x00040C00u, 0x00020800u},
        {"free power group", true, true, 0x00040C00u, 0x00040C00u},
        {"nothing wanted", true, true, PA_NONE.raw, 0x00040400u},
    };
    // All cases share one tree, so each depends on those before it. After bridges 1 and 3, the
    // taken wish falls back to 2 and the next case to 4. Output groups 1 and 6 exist when the
    // fallback gives 2, and power group 3 does not keep number 1 from being the lowest free one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tagPROP_ADDR_BF created = PA_NONE;
        {
            // The wish holds for as long as this object lives, so the node has to be created
            // inside the block.
            const CRoot::CWantedAddress wanted(root, A(c.wanted));
            // The subnet is 10 plus the expected bridge number, here 13, 12 and 14, so no case is
            // refused because of a subnet in use.
            if (!c.group)
                ASSERT_TRUE(root.addBridge(created, DEVICE_TYPE_NS::E_P21_RBX24E, 10 + static_cast<int>(c.expected >> 26)));
            else
                ASSERT_TRUE(c.power ? root.createPwrGroup(created) : root.createOutputGroup(created));
        }
        EXPECT_EQ(created.raw, c.expected);
    }
    // The wish ends with its scope.
    EXPECT_EQ(addBridge(2).raw, 0x14000000u);
}

// Subnets outside 0..702 have no letter code for their devices' labels.
TEST_F(RootTest, AddBridgeRefusals)
{
    tagPROP_ADDR_BF address = PA_NONE;
    EXPECT_FALSE(root.addBridge(address, DEVICE_TYPE_NS::E_P21_RBX24E, 703));
    EXPECT_FALSE(root.addBridge(address, DEVICE_TYPE_NS::E_P21_RBX24E, -1));
    EXPECT_FALSE(root.addBridge(address, DEVICE_TYPE_NS::E_P1_M70_4, 1));  // no bridge type
    // A refusal must not leave a bridge object behind.
    EXPECT_EQ(CTestBridge::s_nLive, 0);
    // Both ends of the range are accepted.
    EXPECT_TRUE(root.addBridge(address, DEVICE_TYPE_NS::E_P21_RBX24E, 702));
    EXPECT_TRUE(root.addBridge(address, DEVICE_TYPE_NS::E_P21_RBX24E, 0));
}

TEST_F(RootTest, FullTreeRefusesAndLeavesNothingBehind)
{
    // A bridge number has six bits and 0 belongs to the root, which leaves 1 to 63.
    for (int subnet = 1; subnet <= 63; ++subnet)
        addBridge(subnet);
    tagPROP_ADDR_BF address = PA_NONE;
    // Subnet 64 is unused, so the lack of a free bridge number is the only ground for this
    // refusal.
    EXPECT_FALSE(root.addBridge(address, DEVICE_TYPE_NS::E_P21_RBX24E, 64));
    EXPECT_EQ(CTestBridge::s_nLive, 63);
    EXPECT_EQ(address, PA_NONE);

    // Devices: 1..511 under one bridge.
    CTestBridge& bridge = bridgeAt(A(0x04000000));
    // Plain test nodes serve as devices. Each has its own heap object, because the tree refers to
    // the nodes by address and the vector moves its elements when it grows.
    std::vector<std::unique_ptr<CTestGroup>> devices;
    for (int n = 1; n <= 512; ++n) {
        devices.push_back(std::make_unique<CTestGroup>());
        EXPECT_EQ(root.registerDevice(&bridge, devices.back().get()), n <= 511) << n;
    }
    // Element 510 is the 511th node and got the highest device number; the one after it was
    // refused and has no address.
    EXPECT_EQ(devices[510]->getNodeAddr().raw, 0x04000000u | (511u << 17));
    EXPECT_EQ(devices[511]->getNodeAddr(), PA_NONE);
    // The vector deletes the nodes at the end of the test, so they have to leave the tree before
    // that.
    for (auto& device : devices)
        device->removeFromTree();

    // Each kind counts its own numbers: 126 output groups do not use up a single power group
    // number.
    for (uint32_t kind : {GROUP_KIND_OUTPUT, GROUP_KIND_POWER}) {
        EXPECT_EQ(addGroup(kind), makeGroupAddr(kind, 1));
        for (uint32_t n = 2; n <= 126; ++n)
            EXPECT_EQ(addGroup(kind), makeGroupAddr(kind, n));
        EXPECT_EQ(addGroup(kind), PA_NONE);  // group number 127 is never used
    }
}

// The counts bound how far a damaged member list is read: they follow every way in and out.
TEST_F(RootTest, CountsAmplifiersAndChannelsAsNodesComeAndGo)
{
    // The steps below capture these by reference, since later ones need the addresses that earlier
    // ones receive.
    tagPROP_ADDR_BF first = PA_NONE;
    tagPROP_ADDR_BF second = PA_NONE;
    tagPROP_ADDR_BF device = PA_NONE;
    // Amplifiers with 2, 4 and 4 channels make 10. Removing one channel leaves 9, removing its
    // amplifier takes the other channel along and leaves 8, and the second bridge takes 4 more
    // with it.
    const struct {
        const char* what;
        std::function<void()> step;
        uint32_t devices, channels;
    } steps[] = {
        {"bridges alone", [&] { first = addBridge(1); second = addBridge(2); }, 0, 0},
        {"amplifiers with their channels", [&] {
             device = addDevice(first, TYPE_2CH);
             addDevice(first, TYPE_4CH);
             addDevice(second, TYPE_4CH);
         }, 3, 10},
        {"groups are neither", [&] { addGroup(GROUP_KIND_OUTPUT); addGroup(GROUP_KIND_POWER); }, 3, 10},
        {"a channel leaves", [&] { root.removeNode(channel(device, 2)); }, 3, 9},
        {"its amplifier leaves", [&] { root.removeNode(device); }, 2, 8},
        {"a bridge with its amplifier", [&] { root.deleteNode(second); }, 1, 4},
        {"everything", [&] { root.removeAllNodes(); }, 0, 0},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.step();
        EXPECT_EQ(root.deviceCount(), s.devices);
        EXPECT_EQ(root.channelCount(), s.channels);
    }
}

TEST_F(RootTest, RegistrationRefusals)
{
    const tagPROP_ADDR_BF bridge = addBridge(1);
    CTestGroup node;
    EXPECT_FALSE(root.registerNode(bridge, &node, &root));             // address in use
    // Index 2 makes this the address of a property, and a node can be registered only at index 0.
    EXPECT_FALSE(root.registerNode(makePA(A(0x08000000), 2), &node, &root));  // not a node address
    EXPECT_FALSE(root.registerNode(PA_NONE, &node, &root));
    ASSERT_TRUE(root.registerNode(A(0x08000000), &node, &root));
    // Registered once, a node holds one address: a second registration would dangle.
    EXPECT_FALSE(root.registerNode(A(0x0C000000), &node, &root));
    EXPECT_FALSE(root.registerBridge(&node));
    EXPECT_EQ(root.findNode(A(0x0C000000)), nullptr);

    // Children only under parents that are in the tree, and of the right kind.
    CTestGroup outside;
    CTestGroup device;
    EXPECT_FALSE(root.registerDevice(&outside, &device));
    EXPECT_FALSE(root.registerDevice(nullptr, &device));
    // The root is in the tree but is not a bridge, so it cannot hold devices.
    EXPECT_FALSE(root.registerDevice(&root, &device));
    CTestChannel first(1, false);
    EXPECT_FALSE(root.registerChannel(&outside, &first));
    // A channel needs a device as its parent; a bridge is refused even though it is registered.
    EXPECT_FALSE(root.registerChannel(&bridgeAt(bridge), &first));
    ASSERT_TRUE(root.registerDevice(&bridgeAt(bridge), &device));
    CTestChannel zero(0, false);
    CTestChannel high(128 + 3, false);  // the low 7 bits count
    // Number 0 would produce the address of the device itself.
    EXPECT_FALSE(root.registerChannel(&device, &zero));
    EXPECT_TRUE(root.registerChannel(&device, &high));
    EXPECT_EQ(high.getNodeAddr(), channel(device.getNodeAddr(), 3));
    // 128 + 3 was entered as channel 3, so this plain 3 finds its number taken.
    CTestChannel again(3, false);
    EXPECT_FALSE(root.registerChannel(&device, &again));
    // These nodes are locals, so they leave the tree here, the channel ahead of its device.
    high.removeFromTree();
    device.removeFromTree();
    node.removeFromTree();
}

TEST_F(RootTest, ChannelsSitUnderTheirDevice)
{
    const tagPROP_ADDR_BF bridge = addBridge(1);
    const tagPROP_ADDR_BF device = addDevice(bridge, TYPE_2CH);
    EXPECT_EQ(device.raw, 0x04020000u);
    EXPECT_EQ(root.getParent(device), root.findNode(bridge));
    // A property address leads to the parent of the node that holds the property, so this gives
    // the device and not the channel.
    EXPECT_EQ(root.getParent(makePA(channel(device, 2), I_MUTE_IND)), root.findNode(device));
    // The accessor counts from 0: element 1 is channel number 2, hence 0x0800 in the channel bits.
    EXPECT_EQ(deviceAt(device).channel(1).getNodeAddr().raw, 0x04020800u);
}

// A device's channels in any order, the highest possible one among them, and a channel taken
// away and added back: each is found under its device, and no free number answers.
TEST_F(RootTest, EveryChannelNumberOfADeviceIsKeptWhateverTheOrderOfArrival)
{
    const tagPROP_ADDR_BF bridge = addBridge(1);
    CTestGroup device;
    ASSERT_TRUE(root.registerDevice(&bridgeAt(bridge), &device));
    const tagPROP_ADDR_BF base = device.getNodeAddr();
    // The highest number comes in the middle, so that 64 and 2 arrive below channels already
    // entered.
    const std::vector<uint32_t> arrivals = {5, 1, 127, 64, 2};
    // Direct neighbours of numbers in use, where a lookup that is off by one would find something.
    const std::vector<uint32_t> free = {3, 63, 65, 126};
    std::vector<std::unique_ptr<CTestChannel>> channels;
    for (size_t added = 0; added < arrivals.size(); ++added) {
        channels.push_back(std::make_unique<CTestChannel>(arrivals[added], false));
        ASSERT_TRUE(root.registerChannel(&device, channels.back().get())) << arrivals[added];
        // Looks up every channel entered so far again, because a new arrival must not displace the
        // earlier ones.
        for (size_t i = 0; i <= added; ++i) {
            EXPECT_EQ(root.findNode(channel(base, arrivals[i])), channels[i].get())
                << "channel " << arrivals[i] << " after " << arrivals[added];
            EXPECT_EQ(root.getParent(channel(base, arrivals[i])), &device);
        }
        for (uint32_t number : free)
            EXPECT_EQ(root.findNode(channel(base, number)), nullptr) << number;
        EXPECT_EQ(root.findNode(base), &device);
    }

    channels[2]->removeFromTree();  // the highest
    EXPECT_EQ(root.findNode(channel(base, 127)), nullptr);
    EXPECT_EQ(root.findNode(channel(base, 64)), channels[3].get());
    // A different object under the same number: the lookup must now give this one, not the one
    // removed before.
    CTestChannel back(127, false);
    ASSERT_TRUE(root.registerChannel(&device, &back));
    EXPECT_EQ(root.findNode(channel(base, 127)), &back);

    back.removeFromTree();
    for (auto& each : channels)
        each->removeFromTree();
    for (uint32_t number : arrivals)
        EXPECT_EQ(root.findNode(channel(base, number)), nullptr) << number;
    EXPECT_EQ(root.findNode(base), &device);
    device.removeFromTree();
    EXPECT_EQ(root.findNode(base), nullptr);
}

TEST_F(RootTest, ListsAreAscendingAndOfOneKind)
{
    const tagPROP_ADDR_BF b1 = addBridge(1);
    const tagPROP_ADDR_BF b2 = addBridge(2);
    const tagPROP_ADDR_BF d11 = addDevice(b1, TYPE_2CH);
    const tagPROP_ADDR_BF d12 = addDevice(b1, TYPE_4CH);
    addDevice(b2, TYPE_2CH);
    // The power group is created ahead of the output groups, and each list below must still hold
    // its own kind alone.
    addGroup(GROUP_KIND_POWER);
    addGroup(GROUP_KIND_OUTPUT);
    addGroup(GROUP_KIND_OUTPUT);

    CSTLVector<tagPROP_ADDR_BF> list;
    list.push_back(A(1));  // lists are emptied first
    EXPECT_TRUE(root.getBridges(list, PA_ROOT));
    EXPECT_EQ(raw(list), (std::vector<uint32_t>{0x04000000, 0x08000000}));
    EXPECT_TRUE(root.getDevices(list, b1));
    EXPECT_EQ(raw(list), (std::vector<uint32_t>{0x04020000, 0x04040000}));
    // Any address inside the bridge will do; the property index is ignored.
    EXPECT_TRUE(root.getDevices(list, makePA(b2, I_CANVAS_LABEL)));
    EXPECT_EQ(raw(list), (std::vector<uint32_t>{0x08020000}));
    EXPECT_TRUE(root.getChannels(list, d12));
    EXPECT_EQ(raw(list), (std::vector<uint32_t>{0x04040400, 0x04040800, 0x04040C00, 0x04041000}));
    EXPECT_TRUE(root.getChannels(list, d11));
    EXPECT_EQ(raw(list), (std::vector<uint32_t>{0x04020400, 0x04020800}));
    EXPECT_TRUE(root.getGroups(list));
    EXPECT_EQ(raw(list), (std::vector<uint32_t>{0x00020400, 0x00020800}));
    EXPECT_TRUE(root.getPwrGroups(list));
    EXPECT_EQ(raw(list), (std::vector<uint32_t>{0x00040400}));
    EXPECT_TRUE(root.getDevices(list, PA_ROOT));  // bridge number 0 has no devices
    EXPECT_TRUE(list.isEqual(CSTLVector<tagPROP_ADDR_BF>()));

    // The device nodes themselves, in the same order.
    std::vector<IDevice*> nodes{nullptr};
    // Captures the vector by reference, so each call shows what the latest getDeviceNodes left in
    // it.
    const auto addresses = [&nodes] {
        std::vector<uint32_t> values;
        for (IDevice* device : nodes)
            values.push_back(device->getNodeAddr().raw);
        return values;
    };
    root.getDeviceNodes(nodes, b1);
    EXPECT_EQ(addresses(), (std::vector<uint32_t>{0x04020000, 0x04040000}));
    root.getDeviceNodes(nodes, makePA(b2, I_CANVAS_LABEL));
    EXPECT_EQ(addresses(), (std::vector<uint32_t>{0x08020000}));
    // Neither bridge number 0 nor the unused 3 has devices. The vector still holds the device of
    // b2 at the first pass, so an empty result also shows that it was cleared.
    for (const tagPROP_ADDR_BF noBridge : {PA_ROOT, makeBridgeAddr(3)}) {
        root.getDeviceNodes(nodes, noBridge);
        EXPECT_TRUE(nodes.empty()) << noBridge.raw;
    }
}

TEST_F(RootTest, TypedAccessByAddress)
{
    const tagPROP_ADDR_BF device = addDevice(addBridge(1), TYPE_2CH);
    const tagPROP_ADDR_BF ch = channel(device, 1);
    EXPECT_TRUE(root.setPropertyByAddr(makePA(device, I_CANVAS_LABEL), CSTLString("Amp")));
    CSTLString name;
    EXPECT_TRUE(root.getPropertyByAddr(makePA(device, I_CANVAS_LABEL), name));
    EXPECT_TRUE(name.isEqual("Amp"));
    EXPECT_TRUE(root.setPropertyByAddr(makePA(ch, I_MUTE_IND), 1));
    // The mute was written as an int and its effect is read as a bool from another index of the
    // same block.
    bool total = false;
    EXPECT_TRUE(root.getPropertyByAddr(makePA(ch, I_MUTE_IND_TOT), total));
    EXPECT_TRUE(total);
    EXPECT_FALSE(root.setPropertyByAddr(ch, true));  // index 0 is the node itself
    // The amplifier has two channels, so number 3 names no node.
    EXPECT_FALSE(root.setPropertyByAddr(makePA(channel(device, 3), I_MUTE_IND), true));
    // The channel exists but has no connection state; that property belongs to the device.
    EXPECT_FALSE(root.getPropertyByAddr(makePA(ch, I_CONN_STATE), total));
    int state = -1;
    EXPECT_TRUE(root.getPropertyByAddr(makePA(device, I_CONN_STATE), state));
    EXPECT_EQ(state, 0);
    EXPECT_FALSE(root.setPropertyByAddr(makePA(device, I_CONN_STATE), 2));  // read-only
    EXPECT_TRUE(root.isAddrValid(makePA(ch, I_MUTE_IND)));
    EXPECT_FALSE(root.isAddrValid(makePA(ch, 7)));
    EXPECT_TRUE(root.isAddrValid(device));
}

// Removal announces the node while it is still reachable, then takes its children out.
TEST_F(RootTest, RemovalAnnouncesThenUnregisters)
{
    const tagPROP_ADDR_BF device = addDevice(addBridge(1), TYPE_2CH);
    const tagPROP_ADDR_BF ch1 = channel(device, 1);
    const tagPROP_ADDR_BF ch2 = channel(device, 2);
    CTestDevice& node = deviceAt(device);
    // What the tree answers during the callback is stored, because the same questions give other
    // answers once the removal is over.
    struct Seen {
        SEvent event;
        bool deviceReachable, deviceBeingRemoved, ch1BeingRemoved;
    };
    std::vector<Seen> seen;
    root.subscribe(&recorder, PA_ROOT);
    recorder.hook = [&](const SEvent& e) {
        if (e.kind == 'R')
            seen.push_back({e, root.findNode(device) == &node, root.isBeingRemoved(device),
                            root.isBeingRemoved(makePA(ch1, I_MUTE_IND))});
    };
    // A property address removes the node that holds the property.
    EXPECT_TRUE(root.removeNode(makePA(device, I_CANVAS_LABEL)));
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].event, removed(device));
    EXPECT_TRUE(seen[0].deviceReachable);
    EXPECT_TRUE(seen[0].deviceBeingRemoved);
    // The device is announced before the removal of its channels begins.
    EXPECT_FALSE(seen[0].ch1BeingRemoved);
    EXPECT_EQ(seen[1].event, removed(ch1));
    EXPECT_FALSE(seen[1].deviceBeingRemoved);  // the innermost removal counts
    EXPECT_TRUE(seen[1].ch1BeingRemoved);
    EXPECT_EQ(seen[2].event, removed(ch2));
    EXPECT_FALSE(root.isBeingRemoved(device));
    EXPECT_FALSE(root.isBeingRemoved(ch1));

    // The reference is still usable, since removing a node takes away its address and leaves the
    // object alive.
    EXPECT_EQ(node.getNodeAddr(), PA_NONE);
    EXPECT_EQ(node.channel(0).getNodeAddr(), PA_NONE);
    EXPECT_EQ(root.findNode(device), nullptr);
    EXPECT_FALSE(root.isAddrValid(device));
    EXPECT_FALSE(root.removeNode(device));
    EXPECT_EQ(CTestDevice::s_nLive, 1);  // removed, not deleted

    // The node keeps its properties, but a change no longer reaches anyone.
    recorder.take();
    EXPECT_TRUE(node.setProperty(I_DESIRED_PWR_ON, true));
    EXPECT_TRUE(recorder.take().empty());
}

// A listener that asks to remove the node being removed is refused, not run into recursion.
TEST_F(RootTest, RemovingANodeAgainFromItsOwnRemovalIsRefused)
{
    const tagPROP_ADDR_BF bridge = addBridge(1);
    const tagPROP_ADDR_BF device = addDevice(bridge, TYPE_2CH);
    std::vector<bool> results;
    root.subscribe(&recorder, PA_ROOT);
    // The node is still registered when the listener is told, so looking it up would not be enough
    // to refuse these calls. Each of the four nodes adds two results.
    recorder.hook = [&](const SEvent& e) {
        if (e.kind == 'R') {
            results.push_back(root.removeNode(A(e.address)));
            results.push_back(root.deleteNode(A(e.address)));
        }
    };
    EXPECT_TRUE(root.deleteNode(bridge));
    EXPECT_EQ(results, std::vector<bool>(8, false));  // bridge, device, two channels
    EXPECT_EQ(CTestBridge::s_nLive, 0);
    EXPECT_EQ(CTestDevice::s_nLive, 0);
    EXPECT_EQ(root.findNode(device), nullptr);
}

TEST_F(RootTest, RemoveAllNodesDeletesGroupsThenPowerGroupsThenBridges)
{
    const tagPROP_ADDR_BF bridge = addBridge(1);
    addDevice(bridge, TYPE_2CH);
    // Created ahead of the output group, so the order of the events below cannot come from the
    // order of creation.
    const tagPROP_ADDR_BF power = addGroup(GROUP_KIND_POWER);
    const tagPROP_ADDR_BF group = addGroup(GROUP_KIND_OUTPUT);
    root.subscribe(&recorder, PA_ROOT);
    EXPECT_TRUE(root.removeAllNodes());
    const Events events = recorder.take();
    // One event each for the two groups, the bridge, its device and the two channels.
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(events[0], removed(group));
    EXPECT_EQ(events[1], removed(power));
    EXPECT_EQ(events[2], removed(bridge));
    EXPECT_EQ(CTestBridge::s_nLive, 0);
    EXPECT_EQ(CTestDevice::s_nLive, 0);
    EXPECT_EQ(addBridge(1).raw, 0x04000000u);  // the root and its properties stay
    EXPECT_TRUE(root.isAddrValid(makePA(PA_ROOT, I_SOLO_ACTIVE)));
    // The old address names a bridge again, since the one just added received number 1. It is
    // refused here for its kind, not for being unknown.
    EXPECT_FALSE(root.deletePwrGroup(bridge));   // not a power group
    EXPECT_TRUE(root.deleteNode(bridge));
}

// Uses no fixture, because a fixture's root would live until the end of the test and its
// destruction could not be observed.
TEST(RootLifetime, TheProcessWideRootLivesWithTheObject)
{
    // Stands outside the inner block so that the services exist before the root and outlive it.
    modeltest::CTestServices services;
    {
        CRoot root;
        EXPECT_EQ(getRoot(), &root);
        tagPROP_ADDR_BF bridge = PA_NONE;
        EXPECT_TRUE(root.addBridge(bridge, DEVICE_TYPE_NS::E_P21_RBX24E, 1));
    }
    // The end of the block destroyed the root, which must withdraw the process-wide pointer and
    // delete the bridge still in the tree.
    EXPECT_EQ(getRoot(), nullptr);
    EXPECT_EQ(CTestBridge::s_nLive, 0);
}

} // namespace
