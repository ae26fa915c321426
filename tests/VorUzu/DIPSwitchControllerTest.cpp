// DIP-switch controllers of the three platforms in a small tree: the configured controller
// keeps its switch set and the channels' configured-bridged flags in step both ways, the
// physical one takes the amplifier's switch bytes and mirrors the physical-bridged flags, and
// neither notifies the tree while it holds its lock.
#include "VorUzu/DIPSwitchControllerConfigured.h"
#include "VorUzu/DIPSwitchControllerPhysical.h"
#include "VorUzu/DeviceCommon.h"
#include "VorUzu/IDeviceP34UI.h"
#include "tests/VorUzu/model/support/Recorder.h"
#include "tests/VorUzu/support/NetworkTestService.h"
#include "tests/VorUzu/support/DeviceFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <vector>

namespace {

using modeltest::CRecorder;
using modeltest::Events;

constexpr int kP38 = DEVICE_TYPE_NS::E_P38_VT_7000_Q;  // four channels
constexpr int kP38TwoChannels = DEVICE_TYPE_NS::E_P38_VT_8500;
constexpr int kP34 = DEVICE_TYPE_NS::E_P34_M30_8;      // eight channels
constexpr int kP1 = DEVICE_TYPE_NS::E_P1_M70_4;        // four channels

// A template because each platform has its own switch set type. Channels count from 1, so element
// 0 of the result is channel 1.
template <class TSwitches>
std::vector<bool> bridged(const TSwitches& switches)
{
    std::vector<bool> result;
    for (unsigned n = 1; n <= switches.getChannelCount(); ++n)
        result.push_back(switches.getBridged(n));
    return result;
}

// Puts one bridge into the tree and adds amplifiers below it. The tests build their controllers by
// hand on these devices, so they decide when each one subscribes and when it ends.
class DIPSwitchControllers : public devtest::DeviceFixture {
protected:
    DIPSwitchControllers() { bridge = addBridge(1); }

    tagPROP_ADDR_BF add(int type) { return addDevice(bridge, type); }
    unsigned channelCount(tagPROP_ADDR_BF device) { return deviceAt(device).getChannelCount(); }
    // Reads one flag from every channel of the device in the same order as bridged(), so the
    // tree's side and the switch set's side can be compared with the same expected vector.
    std::vector<bool> flags(tagPROP_ADDR_BF device, int index)
    {
        std::vector<bool> result;
        for (unsigned n = 1; n <= channelCount(device); ++n)
            result.push_back(boolAt(channel(device, n), index));
        return result;
    }
    // Runs probe on another thread and tells whether it finished in time (it cannot while the
    // calling thread holds the lock that probe takes).
    template <class TProbe>
    static bool finishesOnAnotherThread(TProbe probe)
    {
        // The launch policy matters: with the default one the probe could be deferred, and
        // wait_for would then report it as deferred without ever running it.
        auto done = std::async(std::launch::async, probe);
        return done.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    }

    tagPROP_ADDR_BF bridge = PA_NONE;
};

TEST_F(DIPSwitchControllers, TickedBridgeFlagSetsItsPairInTheConfiguredSwitches)
{
    struct Case {
        const char* name;
        int type;
        uint32_t channel;
        std::vector<bool> expected;  // the set's bridged flags afterwards
    };
    // Channels are bridged in fixed pairs, 1-2, 3-4 and so on, and either member stands for its
    // pair: ticking channel 6 of a P34 sets 5 and 6, ticking channel 7 sets 7 and 8.
    const Case cases[] = {
        {"P38 channel 1", kP38, 1, {true, true, false, false}},
        {"P38 channel 4", kP38, 4, {false, false, true, true}},
        {"P1 channel 2", kP1, 2, {true, true, false, false}},
        {"P34 channel 6", kP34, 6, {false, false, false, false, true, true, false, false}},
        {"P34 channel 7", kP34, 7, {false, false, false, false, false, false, true, true}},
        {"two-channel P38", kP38TwoChannels, 2, {true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const tagPROP_ADDR_BF device = add(c.type);
        const tagPROP_ADDR_BF other = add(c.type);
        // Generic because the three controllers are separate types. The ASSERT inside leaves only
        // this lambda, so a failed subscription skips the rest of its own case and the loop goes
        // on.
        auto check = [&](auto& controller) {
            ASSERT_TRUE(controller.subscribe());
            // Another device's channel is not this controller's business.
            set(channel(other, c.channel), I_BRIDGE, true);
            EXPECT_EQ(bridged(controller.getDIPSwitches()), std::vector<bool>(c.expected.size(), false));
            set(channel(device, c.channel), I_BRIDGE, true);
            // Only one channel's flag was written, yet both members of the pair change in the set;
            // clearing that one flag must clear both again.
            EXPECT_EQ(bridged(controller.getDIPSwitches()), c.expected);
            set(channel(device, c.channel), I_BRIDGE, false);
            EXPECT_EQ(bridged(controller.getDIPSwitches()), std::vector<bool>(c.expected.size(), false));
        };
        const unsigned count = channelCount(device);
        // The controller class has to match the device's platform. Each controller lives only
        // within its branch, so none is left listening when the next case adds its devices.
        if (c.type == kP34) {
            CConfiguredDIPSwitchesP34Ctrl controller(&root, deviceAt(device), count, c.type);
            check(controller);
        } else if (c.type == kP1) {
            CConfiguredDIPSwitchesP1Ctrl controller(&root, deviceAt(device), count, c.type);
            check(controller);
        } else {
            CConfiguredDIPSwitchesP38Ctrl controller(&root, deviceAt(device), count, c.type);
            check(controller);
        }
    }
}

TEST_F(DIPSwitchControllers, NewConfiguredSwitchesReachTheChannelsAndMarkTheConfiguration)
{
    const tagPROP_ADDR_BF device = add(kP34);
    CConfiguredDIPSwitchesP34Ctrl controller(&root, deviceAt(device), 8, kP34);
    ASSERT_TRUE(controller.subscribe());
    CRecorder recorder;
    ASSERT_TRUE(root.subscribe(&recorder, PA_ROOT));

    // One call per pair is enough: setting 3 also marks 4, and setting 7 also marks 8, which gives
    // the four flags expected in the tree.
    CDIPSwitchesP34 switches(8, kP34);
    switches.setBridged(true, 3);
    switches.setBridged(true, 7);
    // Writing the flags makes the tree call the subscribed controller back while the new set is
    // still being handed out, so those callbacks must not alter the set halfway through.
    controller.setDIPSwitches(switches);
    EXPECT_EQ(flags(device, I_BRIDGE), (std::vector<bool>{false, false, true, true, false, false, true, true}));
    EXPECT_TRUE(boolAt(PA_ROOT, I_CFG_CHANGED));
    // The notifications of the channels' flags came back and left the set as it was.
    EXPECT_TRUE(controller.getDIPSwitches() == switches);

    // The same set again changes nothing at all.
    set(PA_ROOT, I_CFG_CHANGED, false);
    // Drops the events recorded so far, including the one from resetting the configuration mark,
    // so the next take() shows only what the repeated call causes.
    recorder.take();
    controller.setDIPSwitches(switches);
    EXPECT_EQ(recorder.take(), Events{});
    EXPECT_FALSE(boolAt(PA_ROOT, I_CFG_CHANGED));
}

TEST_F(DIPSwitchControllers, ConfiguredControllerNotifiesOutsideItsLock)
{
    const tagPROP_ADDR_BF device = add(kP38);
    CConfiguredDIPSwitchesP38Ctrl controller(&root, deviceAt(device), 4, kP38);
    ASSERT_TRUE(controller.subscribe());
    CRecorder recorder;
    ASSERT_TRUE(root.subscribe(&recorder, PA_ROOT));
    int probes = 0;
    // The hook runs inside the notification, on the thread that called setDIPSwitches. The probe
    // has to come from another thread, since a recursive lock would let the notifying thread in
    // again and hide that it is held.
    recorder.hook = [&](const modeltest::SEvent&) {
        ++probes;
        EXPECT_TRUE(finishesOnAnotherThread([&] { return controller.getDIPSwitches(); }));
    };
    CDIPSwitchesP38 switches(4, kP38);
    switches.setBridged(true, 1);
    controller.setDIPSwitches(switches);
    // Without any event the hook would never run and its check would pass unnoticed.
    EXPECT_GT(probes, 0);
}

TEST_F(DIPSwitchControllers, DestroyedConfiguredControllerHearsNoMore)
{
    const tagPROP_ADDR_BF device = add(kP1);
    {
        // The inner scope ends the controller while the device and the tree live on, so the change
        // below finds the tree without that listener.
        CConfiguredDIPSwitchesP1Ctrl controller(&root, deviceAt(device), 4, kP1);
        ASSERT_TRUE(controller.subscribe());
        // A second subscription is refused while the first stands.
        EXPECT_FALSE(controller.subscribe());
    }
    // A controller still listening would be used after its end here (the sanitizers see it).
    set(channel(device, 1), I_BRIDGE, true);
    EXPECT_TRUE(boolAt(channel(device, 1), I_BRIDGE));
}

TEST_F(DIPSwitchControllers, ConfiguredControllerIsCalledForItsOwnChannelsBridgedFlagsAlone)
{
    // A controller that notes every change it is called with.
    struct CNotingController : CConfiguredDIPSwitchesP34Ctrl {
        using CConfiguredDIPSwitchesP34Ctrl::CConfiguredDIPSwitchesP34Ctrl;
        void onPropertyChanged(const tagPROP_ADDR_BF& address, uint32_t reserved) override
        {
            // Noted before it is forwarded, so the list shows every call, and the base class still
            // updates the set that is checked further down.
            heard.push_back(address);
            CConfiguredDIPSwitchesP34Ctrl::onPropertyChanged(address, reserved);
        }
        std::vector<tagPROP_ADDR_BF> heard;
    };
    const tagPROP_ADDR_BF device = add(kP34);
    const tagPROP_ADDR_BF other = add(kP34);
    CNotingController controller(&root, deviceAt(device), 8, kP34);
    ASSERT_TRUE(controller.subscribe());

    set(channel(other, 3), I_BRIDGE, true);
    set(channel(device, 3), I_BRIDGE_PHYS, true);
    set(channel(device, 3), I_MUTE_IND, true);
    set(PA_ROOT, I_CFG_CHANGED, true);
    // The four changes above each miss in one way: another device's channel, the physical flag,
    // the mute property, and the root. The controller must not be called for any of them, rather
    // than be called and ignore it.
    EXPECT_TRUE(controller.heard.empty()) << "called for another device's, another property's or the root's change";

    set(channel(device, 3), I_BRIDGE, true);
    ASSERT_FALSE(controller.heard.empty());
    // Setting channel 3 concerns its partner 4 as well, so the loop leaves open how many calls
    // arrive and for which channel, provided each is a bridged flag of this device.
    for (const tagPROP_ADDR_BF& address : controller.heard) {
        EXPECT_EQ(address.nodeAddr(), channel(device, address.channel()));
        EXPECT_EQ(address.propIndex(), I_BRIDGE);
    }
    EXPECT_TRUE(controller.getDIPSwitches().getBridged(3));

    controller.unsubscribe();
    // Cleared after unsubscribing, so anything found in it below could only come from the change
    // to channel 5, which now has to leave the set alone.
    controller.heard.clear();
    set(channel(device, 5), I_BRIDGE, true);
    EXPECT_TRUE(controller.heard.empty());
    EXPECT_FALSE(controller.getDIPSwitches().getBridged(5));
}

TEST(AmplifierDIPSwitches, ConfiguredSwitchesFollowTheChannelsWhileTheAmplifierIsInTheTree)
{
    // Here the amplifiers bring their own controllers: the test subscribes nothing, and the sets
    // follow the flags from the moment the service has added the device.
    nettest::CNetworkTestService service;
    const tagPROP_ADDR_BF bridge = service.addBridge(1);
    const tagPROP_ADDR_BF first = service.addDevice(bridge, kP34);
    const tagPROP_ADDR_BF second = service.addDevice(bridge, kP34);
    auto configured = [&](tagPROP_ADDR_BF device) {
        auto* face = dynamic_cast<IDeviceP34UI*>(service->getDeviceUI(device));
        EXPECT_NE(face, nullptr);
        // EXPECT_NE does not leave the lambda, so a null interface is handled here; the empty
        // vector then fails the caller's comparison instead of crashing the test.
        return face ? bridged(face->getConfiguredDIPSwitches()) : std::vector<bool>{};
    };

    ASSERT_TRUE(service->setProperty(makePA(service.channel(second, 5), I_BRIDGE), true));
    EXPECT_EQ(configured(first), std::vector<bool>(8, false));
    EXPECT_EQ(configured(second), (std::vector<bool>{false, false, false, false, true, true, false, false}));

    // Removed amplifiers are deleted; a controller still listening would be used after its end
    // by the next change (the sanitizers see it).
    ASSERT_TRUE(service->removeDevice(second));
    // A new amplifier on the same bridge provides the next change. Its channel 1 must set only its
    // own pair 1-2, with the first amplifier still unbridged after the removal.
    const tagPROP_ADDR_BF third = service.addDevice(bridge, kP34);
    ASSERT_TRUE(service->setProperty(makePA(service.channel(third, 1), I_BRIDGE), true));
    EXPECT_EQ(configured(first), std::vector<bool>(8, false));
    EXPECT_EQ(configured(third), (std::vector<bool>{true, true, false, false, false, false, false, false}));
}

TEST_F(DIPSwitchControllers, PhysicalControllerTakesOnlyThePlatformsSwitchBytes)
{
    struct Case {
        const char* name;
        int type;
        std::vector<unsigned char> bytes;
        bool accepted;
        std::vector<bool> bridged;  // property 26 of the channels afterwards
    };
    // The number of bytes decides acceptance: three for P38 and P1, six for P34. In the three-byte
    // form the last byte holds the pairs, so 0x02 gives 3-4 and 0x03 gives both. The P34 row sets
    // the lowest bit in both of its last bytes and gets the first pair of each group of four
    // channels.
    const Case cases[] = {
        {"P38 pair 3-4", kP38, {0, 0, 0x02}, true, {false, false, true, true}},
        {"P1 both pairs", kP1, {0, 0, 0x03}, true, {true, true, true, true}},
        {"P34 pairs 1-2 and 5-6", kP34, {0, 0, 0, 0, 0x01, 0x01}, true,
         {true, true, false, false, true, true, false, false}},
        {"P38 given P34 bytes", kP38, {0, 0, 0x03, 0, 0, 0}, false, {false, false, false, false}},
        {"P34 given three bytes", kP34, {0, 0, 0x03}, false, std::vector<bool>(8, false)},
        {"P1 given nothing", kP1, {}, false, {false, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const tagPROP_ADDR_BF device = add(c.type);
        CSTLVector<unsigned char> bytes;
        for (unsigned char b : c.bytes)
            bytes.push_back(b);
        auto check = [&](auto& controller) {
            // On a fresh controller the result of update(), isKnown() and isChanged() all agree.
            // After a refusal the switches stay unknown and no channel flag is touched.
            EXPECT_EQ(controller.update(bytes), c.accepted);
            EXPECT_EQ(controller.isKnown(), c.accepted);
            EXPECT_EQ(controller.isChanged(), c.accepted);
            EXPECT_EQ(bridged(controller.getDIPSwitches()), c.bridged);
            EXPECT_EQ(flags(device, I_BRIDGE_PHYS), c.bridged);
        };
        const unsigned count = channelCount(device);
        if (c.type == kP34) {
            // Unlike the configured controllers, this one gets no tree root and is never
            // subscribed: data runs one way, from the switch bytes to the channels' flags.
            CPhysicalDIPSwitchesP34Ctrl controller(deviceAt(device), count, c.type);
            check(controller);
        } else if (c.type == kP1) {
            CPhysicalDIPSwitchesP1Ctrl controller(deviceAt(device), count, c.type);
            check(controller);
        } else {
            CPhysicalDIPSwitchesP38Ctrl controller(deviceAt(device), count, c.type);
            check(controller);
        }
    }
}

TEST(AmplifierDIPSwitches, EachPlatformSaysWhetherItTookTheSwitchBytes)
{
    nettest::CNetworkTestService service;
    const tagPROP_ADDR_BF bridge = service.addBridge(1);
    const struct {
        const char* name;
        int type;
        std::vector<unsigned char> bytes;
        bool taken;
    } cases[] = {
        {"P38", kP38, {0, 0, 0x02}, true},
        {"P38 given P34 bytes", kP38, {0, 0, 0, 0, 0, 0}, false},
        {"P1", kP1, {0, 0, 0x03}, true},
        {"P1 given nothing", kP1, {}, false},
        {"P34", kP34, {0, 0, 0, 0, 0x01, 0x01}, true},
        {"P34 given three bytes", kP34, {0, 0, 0x03}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Goes through the common base class, so one call reaches all three platforms, and the
        // result has to come from whichever controller the device owns.
        auto* device = dynamic_cast<CDeviceCommon*>(service->getDeviceUI(service.addDevice(bridge, c.type)));
        ASSERT_NE(device, nullptr);
        CSTLVector<unsigned char> bytes;
        for (unsigned char b : c.bytes)
            bytes.push_back(b);
        EXPECT_EQ(device->takeSwitchBytes(bytes, true), c.taken);
    }
}

TEST_F(DIPSwitchControllers, PhysicalSwitchesStayKnownAndChangeWithEveryRead)
{
    const tagPROP_ADDR_BF device = add(kP38);
    CPhysicalDIPSwitchesP38Ctrl controller(deviceAt(device), 4, kP38);
    CSTLVector<unsigned char> bytes;
    for (unsigned char b : {0, 0, 1})
        bytes.push_back(b);
    ASSERT_TRUE(controller.update(bytes));
    // Acknowledges the change only: the switches remain known, and isChanged() stays false until
    // another read is accepted.
    controller.clearChanged();
    EXPECT_TRUE(controller.isKnown());
    EXPECT_FALSE(controller.isChanged());

    // A refused read leaves everything as it was.
    CSTLVector<unsigned char> tooMany = bytes;
    // One byte too many, four instead of three. The refusal must neither raise the changed mark
    // again nor disturb pair 1-2, which the first read set.
    tooMany.push_back(0);
    EXPECT_FALSE(controller.update(tooMany));
    EXPECT_FALSE(controller.isChanged());
    EXPECT_EQ(flags(device, I_BRIDGE_PHYS), (std::vector<bool>{true, true, false, false}));

    // Opening the switch has to clear both flags of the pair, so the mirror works in both
    // directions.
    bytes[2] = 0;
    ASSERT_TRUE(controller.update(bytes));
    EXPECT_TRUE(controller.isChanged());
    EXPECT_EQ(flags(device, I_BRIDGE_PHYS), std::vector<bool>(4, false));
}

TEST_F(DIPSwitchControllers, PhysicalControllerNotifiesOutsideItsLock)
{
    const tagPROP_ADDR_BF device = add(kP34);
    CPhysicalDIPSwitchesP34Ctrl controller(deviceAt(device), 8, kP34);
    CRecorder recorder;
    ASSERT_TRUE(root.subscribe(&recorder, PA_ROOT));
    int probes = 0;
    recorder.hook = [&](const modeltest::SEvent&) {
        ++probes;
        EXPECT_TRUE(finishesOnAnotherThread([&] { return controller.isChanged(); }));
    };
    CSTLVector<unsigned char> bytes;
    for (unsigned char b : {0, 0, 0, 0, 3, 3})
        bytes.push_back(b);
    ASSERT_TRUE(controller.update(bytes));
    // The two bytes of value 3 bridge all four pairs, so each of the eight channels goes from
    // false to true and causes exactly one event. A different count would mean a missing or a
    // superfluous notification.
    EXPECT_EQ(probes, 8);
}

} // namespace
