// The device and channel nodes: registration and addresses, the device's lists and connection
// state, the channels' solo exclusivity, and the device's part of the configuration file.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VorUzu/model/DeviceFactory.h"
#include "VorUzu/model/SubSysServices.h"
#include "core/Exception.h"
#include "tests/VorUzu/model/support/MemoryElement.h"
#include "tests/VorUzu/model/support/NodeFixture.h"

namespace nodetest {
namespace {

using DeviceNode = NodeFixture;

// A function that returns a value cannot hold an ASSERT macro, so a type the factory does not know
// is reported as a failure here and the caller still goes on with the default-made info.
CDeviceTypeInfo typeInfo(int type)
{
    CDeviceTypeInfo info;
    EXPECT_TRUE(getDeviceFactory()->getDeviceTypeInfo(info, type));
    return info;
}

// Pins down both the address layout and the exact order of the events that one addDevice call
// produces.
TEST_F(DeviceNode, RegistrationAddressesTheChannelsUnderTheDeviceAndAnnouncesThemFirst)
{
    // The 5 given here does not show in the address: the device below still gets 1 in its bridge
    // field.
    const tagPROP_ADDR_BF bridge = addBridge(5);
    // Drains the events of adding the bridge, so that the comparison below sees only those of the
    // device.
    recorder.take();
    const tagPROP_ADDR_BF device = addDevice(bridge, TYPE_2CH);

    // The bridge field starts at 0x04000000 and the device field at 0x00020000, so this is device
    // 1 under bridge 1. Channels count in steps of 0x400: channel 1 adds 0x400 and channel 2 adds
    // 0x800.
    EXPECT_EQ(device.raw, 0x04000000u | 0x00020000u);
    const tagPROP_ADDR_BF ch1 = channel(device, 1);
    const tagPROP_ADDR_BF ch2 = channel(device, 2);
    EXPECT_EQ(ch1.raw, 0x04020400u);
    EXPECT_EQ(ch2.raw, 0x04020800u);
    EXPECT_EQ(channelsOf(device), (std::vector<tagPROP_ADDR_BF>{ch1, ch2}));
    // The channels enter first; the bridge then names the device and its channels.
    EXPECT_EQ(recorder.take(), (Events{added(ch1), added(ch2), added(device), changed(device, I_CANVAS_LABEL),
                                       changed(ch1, I_CANVAS_LABEL), changed(ch2, I_CANVAS_LABEL)}));
}

// Channel objects live as long as their device, but their addresses depend on the device's place
// in the tree. The test checks a device that never enters the tree, then one that enters and
// leaves it.
TEST_F(DeviceNode, ChannelAddressesExistExactlyWhileTheDeviceIsInTheTree)
{
    CAmpTestDevice loose(typeInfo(TYPE_4CH), 1);
    CSTLVector<tagPROP_ADDR_BF> addresses;
    // The call reports failure although the four channel objects already exist, as the next lines
    // show.
    EXPECT_FALSE(loose.getChannelAddresses(addresses));
    CSTLVector<IChannel*> channels;
    ASSERT_TRUE(loose.getChannels(channels));
    ASSERT_EQ(channels.size(), 4);
    for (int32_t i = 0; i < channels.size(); ++i)
        EXPECT_EQ(channels[i]->getChannelNumber(), i + 1);
    // Outside the tree no property answers.
    EXPECT_FALSE(loose.setProperty(I_DESIRED_PWR_ON, true));

    const tagPROP_ADDR_BF device = addDevice(addBridge(1), TYPE_4CH);
    CAmpTestDevice& registered = deviceAt(device);
    ASSERT_TRUE(registered.getChannelAddresses(addresses));
    ASSERT_EQ(addresses.size(), 4);
    for (int32_t i = 0; i < addresses.size(); ++i)
        EXPECT_EQ(addresses[i], channel(device, static_cast<uint32_t>(i + 1)));

    // Removing the node takes it out of the tree without destroying it, so the reference stays
    // valid for the checks that follow.
    ASSERT_TRUE(root.removeNode(device));
    EXPECT_FALSE(registered.getChannelAddresses(addresses));
    EXPECT_EQ(root.findNode(channel(device, 1)), nullptr);
    // After removeNode the tree no longer owns the device, so the test has to delete it.
    delete &registered;
}

TEST_F(DeviceNode, ConnectionStateIsTheDriversAndItsCopyFollowsEveryChange)
{
    const tagPROP_ADDR_BF device = addDevice(addBridge(1), TYPE_2CH);
    CAmpTestDevice& node = deviceAt(device);
    recorder.take();

    // Writing the state through its property address is refused. It changes through setConnState,
    // and the refused write must add no event to the two expected at the end.
    EXPECT_FALSE(root.setPropertyByAddr(makePA(device, I_CONN_STATE), 2));
    node.setConnState(3);
    EXPECT_EQ(node.lastConnState(), 3);
    EXPECT_EQ(intAt(device, I_CONN_STATE), 3);
    node.setConnState(1);
    EXPECT_EQ(node.lastConnState(), 1);
    EXPECT_EQ(recorder.take(), (Events{changed(device, I_CONN_STATE), changed(device, I_CONN_STATE)}));
}

TEST_F(DeviceNode, DeviceInformationCarriesTypeNumberAndName)
{
    const tagPROP_ADDR_BF bridge = addBridge(2);
    // Two devices come first so that the device under test gets number 3. Its default name "B3"
    // then joins the letter for bridge 2 with that number.
    addDevices(bridge, 2);
    const tagPROP_ADDR_BF device = addDevice(bridge, TYPE_8CH);
    CCfgDevInfo info;
    deviceAt(device).getDevInfo(info);
    EXPECT_EQ(info.m_devType, TYPE_8CH);
    EXPECT_EQ(info.m_nChannels, 8);
    EXPECT_EQ(info.m_nDeviceNumber, 3);
    EXPECT_STREQ(info.m_strName.c_str(), "B3");
    EXPECT_EQ(deviceAt(device).getChannelCount(), 8u);

    // Renumbering does not move the node: the old address still finds the device and now answers
    // with 7.
    deviceAt(device).setDeviceNumber(7);
    EXPECT_EQ(numberOf(device), 7);
}

// Solo exclusivity, seen by a listener that hears every change before the nodes do.
class ChannelSolo : public NodeFixture {
protected:
    // Two devices under one bridge, so that exclusivity is tested across devices and not just
    // among the channels of one.
    void SetUp() override
    {
        bridge = addBridge(1);
        devA = addDevice(bridge, TYPE_2CH);
        devB = addDevice(bridge, TYPE_2CH);
        a1 = channel(devA, 1);
        b2 = channel(devB, 2);
    }
    // Collects the channels with a solo of their own, devA's before devB's. A solo that comes from
    // a group is left out, because only I_SOLO_IND is read.
    std::vector<tagPROP_ADDR_BF> soloed()
    {
        std::vector<tagPROP_ADDR_BF> result;
        for (tagPROP_ADDR_BF device : {devA, devB}) {
            for (tagPROP_ADDR_BF ch : channelsOf(device)) {
                if (boolAt(ch, I_SOLO_IND))
                    result.push_back(ch);
            }
        }
        return result;
    }
    tagPROP_ADDR_BF bridge, devA, devB, a1, b2;
};

TEST_F(ChannelSolo, ASecondSoloClearsTheFirstBeforeItsOwnChangeIsHeard)
{
    ASSERT_TRUE(set(a1, I_SOLO_IND, true));
    EXPECT_TRUE(boolAt(PA_ROOT, I_SOLO_ACTIVE));
    // The first solo's events are dropped here, among them the root turning solo-active, so the
    // list below belongs to the second solo alone.
    recorder.take();

    ASSERT_TRUE(set(b2, I_SOLO_IND, true));
    // The root's solo-active value stays true and is not announced again.
    EXPECT_EQ(recorder.take(), (Events{changed(PA_ROOT, I_SOLO_CHANGED), changed(a1, I_SOLO_IND), changed(a1, I_SOLO_TOT),
                                       changed(b2, I_SOLO_IND), changed(b2, I_SOLO_TOT)}));
    // The end state is checked as well as the events: a1 must have lost both its own solo and its
    // total.
    EXPECT_EQ(soloed(), std::vector<tagPROP_ADDR_BF>{b2});
    EXPECT_FALSE(boolAt(a1, I_SOLO_TOT));
    EXPECT_TRUE(boolAt(PA_ROOT, I_SOLO_ACTIVE));
}

// Clearing the last solo must not make the other channels announce anything.
TEST_F(ChannelSolo, SoloOffOnTheOnlySoloedChannelFiresTheRootOnce)
{
    ASSERT_TRUE(set(a1, I_SOLO_IND, true));
    recorder.take();

    ASSERT_TRUE(set(a1, I_SOLO_IND, false));
    const Events events = recorder.take();
    EXPECT_FALSE(boolAt(PA_ROOT, I_SOLO_ACTIVE));
    EXPECT_EQ(std::count(events.begin(), events.end(), changed(PA_ROOT, I_SOLO_CHANGED)), 1);
    // Events from the root, a bridge or a device have channel field 0 and are passed over.
    // nodeAddr() drops the property part, so each remaining event must come from a1, whichever
    // property changed.
    for (const auto& event : events) {
        const tagPROP_ADDR_BF address(event.address);
        if (address.channel() != 0) {
            EXPECT_EQ(address.nodeAddr(), a1) << event;
        }
    }
    EXPECT_TRUE(soloed().empty());
}

// b2 leaves the tree while it holds the solo, so the root's value must fall without anyone
// switching the solo off first.
TEST_F(ChannelSolo, RemovingASoloedChannelsDeviceGivesTheSoloUp)
{
    ASSERT_TRUE(set(b2, I_SOLO_IND, true));
    ASSERT_TRUE(bridgeAt(bridge).removeDevice(devB));
    EXPECT_FALSE(boolAt(PA_ROOT, I_SOLO_ACTIVE));
    EXPECT_TRUE(soloed().empty());
}

// The group solo is set directly on the channel, with no group involved. It raises b2's total but
// neither clears a1's own solo nor sets b2's.
TEST_F(ChannelSolo, GroupSoloDoesNotTakePartInTheExclusivity)
{
    ASSERT_TRUE(set(a1, I_SOLO_IND, true));
    ASSERT_TRUE(set(b2, I_SOLO_GRP, true));
    EXPECT_TRUE(boolAt(a1, I_SOLO_IND));
    EXPECT_TRUE(boolAt(b2, I_SOLO_TOT));
    EXPECT_FALSE(boolAt(b2, I_SOLO_IND));
}

// The device's and its channels' element, against an independent in-memory element.
class DevicePersistence : public NodeFixture {
protected:
    void SetUp() override
    {
        bridge = addBridge(1);
        device = addDevice(bridge, TYPE_2CH);
    }
    tagPROP_ADDR_BF bridge, device;
};

// Channel 1 and channel 2 get different values, so a swapped or repeated channel element would
// show.
TEST_F(DevicePersistence, SaveWritesTheAttributesInFileOrderAndOneChannelChildEach)
{
    ASSERT_TRUE(setText(device, I_CANVAS_LABEL, "Amp 1"));
    ASSERT_TRUE(set(device, I_DESIRED_PWR_ON, true));
    ASSERT_TRUE(set(channel(device, 1), I_MUTE_IND, true));
    ASSERT_TRUE(set(channel(device, 2), I_SOLO_IND, true));
    ASSERT_TRUE(set(channel(device, 2), I_BRIDGE, true));
    ASSERT_TRUE(setText(channel(device, 2), I_CANVAS_LABEL, "Left & right"));

    CMemoryElement node("device");
    deviceAt(device).save(node);
    // names() is compared as a list, so a change in the order of the attributes fails as much as a
    // missing one.
    EXPECT_EQ(node.names(),
              (std::vector<std::string>{"PLFID", "MDLID", "strSerialNo", "strName", "power", "propAddr"}));
    EXPECT_EQ(node.text("PLFID"), "5");
    EXPECT_EQ(node.text("MDLID"), "1");
    EXPECT_EQ(node.text("strName"), "Amp 1");
    // Booleans are written as "-1" for true and "0" for false, here and in the channel elements.
    EXPECT_EQ(node.text("power"), "-1");
    EXPECT_EQ(node.text("propAddr"), std::to_string(device.raw));

    std::vector<INode*> channels;
    node.getNodes("channel", channels);
    ASSERT_EQ(channels.size(), 2u);
    struct Expected {
        const char* mute;
        const char* solo;
        const char* name;
        const char* bridged;
    };
    // Channel 1 was only muted and keeps its default name "A1:A". Channel 2 was soloed, renamed
    // and bridged. The ampersand is expected as it is, so save() itself does no escaping.
    const Expected expected[] = {{"-1", "0", "A1:A", "0"}, {"0", "-1", "Left & right", "-1"}};
    for (uint32_t i = 0; i < 2; ++i) {
        CMemoryElement& ch = node.child("channel", i);
        EXPECT_EQ(ch.names(),
                  (std::vector<std::string>{"muteInd", "soloInd", "strName", "bridged", "propAddr"}));
        EXPECT_EQ(ch.text("muteInd"), expected[i].mute) << i;
        EXPECT_EQ(ch.text("soloInd"), expected[i].solo) << i;
        EXPECT_EQ(ch.text("strName"), expected[i].name) << i;
        EXPECT_EQ(ch.text("bridged"), expected[i].bridged) << i;
        // Children count from 0 and channels from 1, hence i + 1.
        EXPECT_EQ(ch.text("propAddr"), std::to_string(channel(device, i + 1).raw)) << i;
    }
}

// With one child, for example, channel 1 becomes "first" and channel 2 keeps its default name;
// with three, "third" goes nowhere.
TEST_F(DevicePersistence, LoadPairsChannelChildrenByPositionAndIgnoresSurplus)
{
    const char* names[] = {"first", "second", "third"};
    for (int children : {3, 2, 1, 0}) {
        // Each round takes a new device, so names loaded in one round cannot pass for results of
        // the next.
        const tagPROP_ADDR_BF fresh = addDevice(bridge, TYPE_2CH);
        // The default names are read from the device before loading, since they differ from device
        // to device.
        std::vector<std::string> expected;
        for (tagPROP_ADDR_BF ch : channelsOf(fresh))
            expected.push_back(textAt(ch, I_CANVAS_LABEL));
        CMemoryElement node("device");
        for (int i = 0; i < children; ++i) {
            node.add("channel").setRaw("strName", names[i]);
            if (i < 2)
                expected[static_cast<size_t>(i)] = names[i];
        }
        deviceAt(fresh).load(node);
        std::vector<std::string> loaded;
        for (tagPROP_ADDR_BF ch : channelsOf(fresh))
            loaded.push_back(textAt(ch, I_CANVAS_LABEL));
        EXPECT_EQ(loaded, expected) << children << " children";
    }
}

TEST_F(DevicePersistence, LoadTakesDefaultsForMissingKeysAndAnnouncesChanges)
{
    // These values differ from the defaults, so that a key skipped on loading can be told from one
    // reset to its default.
    ASSERT_TRUE(set(device, I_DESIRED_PWR_ON, true));
    ASSERT_TRUE(set(channel(device, 1), I_MUTE_IND, true));
    ASSERT_TRUE(set(channel(device, 1), I_BRIDGE, true));
    recorder.take();

    CMemoryElement node("device");
    node.setRaw("PLFID", "5");
    node.setRaw("MDLID", "1");
    node.setRaw("strName", "Loaded");
    node.add("channel");  // every key missing
    deviceAt(device).load(node);

    EXPECT_FALSE(boolAt(device, I_DESIRED_PWR_ON));
    EXPECT_EQ(textAt(device, I_CANVAS_LABEL), "Loaded");
    EXPECT_FALSE(boolAt(channel(device, 1), I_MUTE_IND));
    EXPECT_FALSE(boolAt(channel(device, 1), I_BRIDGE));
    // A missing name loads as an empty text, not as the default name a new channel gets.
    EXPECT_EQ(textAt(channel(device, 1), I_CANVAS_LABEL), "");
    const tagPROP_ADDR_BF ch1 = channel(device, 1);
    // Only values that really change are announced: channel 1 had no solo, so none is reported,
    // and channel 2 has no child element and stays silent. The name comes before the power state,
    // as in the file.
    EXPECT_EQ(recorder.take(), (Events{changed(device, I_CANVAS_LABEL), changed(device, I_DESIRED_PWR_ON),
                                       changed(ch1, I_MUTE_IND), changed(ch1, I_MUTE_IND_TOT),
                                       changed(ch1, I_CANVAS_LABEL), changed(ch1, I_BRIDGE)}));
}

// Channels load in order and the usual exclusivity applies, so the second channel's solo clears
// the one just loaded into the first.
TEST_F(DevicePersistence, LoadedSolosKeepOnlyTheLast)
{
    CMemoryElement node("device");
    for (int i = 0; i < 2; ++i)
        node.add("channel").setRaw("soloInd", "-1");
    deviceAt(device).load(node);
    EXPECT_FALSE(boolAt(channel(device, 1), I_SOLO_IND));
    EXPECT_TRUE(boolAt(channel(device, 2), I_SOLO_IND));
    EXPECT_TRUE(boolAt(PA_ROOT, I_SOLO_ACTIVE));
}

TEST_F(DevicePersistence, AMalformedValueIsRefusedNotReadAsDefault)
{
    // The power state starts as true because a missing key would load as false. If it is still
    // true after the exception, the default was not applied.
    ASSERT_TRUE(set(device, I_DESIRED_PWR_ON, true));
    CMemoryElement node("device");
    node.setRaw("power", "yes");
    EXPECT_THROW(deviceAt(device).load(node), HARVEX::CException);
    EXPECT_TRUE(boolAt(device, I_DESIRED_PWR_ON));
}

} // namespace
} // namespace nodetest
