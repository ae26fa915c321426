// The bridge driver's flows against the bridge simulator on the loopback, with stand-in
// amplifier nodes that show what the bridge delivers to them: a topology read binds configured
// devices and brings them online (and offline as amplifiers and the connection come and go), a
// mute set in the tree goes out through the executer's session and is confirmed by the
// amplifier (a refused one never is), a step with nothing new asks no device while the next
// step after a change sends it, the bridge's own commands and switch reads take their turns,
// live meter data reach a subscription set with their levels and flags, and an output group's
// summary follows its members. Real time with bounded waits; the program listens on 127.0.0.1,
// the simulated bridge is 127.0.0.2.
#include "VorUzu/comm/MsgIssuerVec.h"
#include "VorUzu/ChannelStatusWords.h"
#include "VorUzu/model/DeviceType.h"
#include "VorUzu/model/IGroup.h"

#include "tests/VorUzu/comm/support/MeterFixtures.h"
#include "tests/VorUzu/support/SimulatorBed.h"
#include "tests/VorUzu/support/SteppedDriver.h"
#include "tests/bridgesim/harness/BridgePortsBusy.h"
#include "tests/bridgesim/harness/DefaultAmps.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

using e2etest::CSteppedDriver;
using e2etest::CTestAmp;
using namespace std::chrono_literals;

constexpr uint32_t kBridgeIp = 0x7F000002;  // 127.0.0.2

// The simulator's amplifiers, in topology order: two P1 and a P38 with four channels, a P34 with
// eight; and the types configured for them.
using bridgesim::kDefaultAmps;
constexpr size_t kAmpCount = std::size(kDefaultAmps);

// The words the stand-in amplifiers decode their records to.
using Ind = CChannelIndicatorWord;
using St = CChannelStatusWord;
// The flag bits below the level.
constexpr uint32_t FAST_FLAGS = (1u << Ind::LEVEL_SHIFT) - 1;
// The first temperature warning level.
constexpr uint32_t TEMPERATURE_WARNING = 1u << St::TEMP_LEVEL_SHIFT;

using metertest::levelOf;

// The level the simulator shows on a channel of a powered, healthy amplifier at a phase of its
// meter stream: a triangle over 62 steps, each channel 3 steps ahead of the one before.
uint32_t simulatedLevel(uint32_t phase, uint32_t channel)
{
    const uint32_t step = (phase + 3 * channel) % 62;
    return step < 32 ? step : 62 - step;
}

// True when one phase of the stream gives every channel of every amplifier (levels per
// amplifier, per channel) its level: the words of one record, decoded in place.
bool fromOnePhase(const std::vector<std::vector<uint32_t>>& levels)
{
    for (uint32_t phase = 0; phase < 62; ++phase) {
        bool all = true;
        for (const std::vector<uint32_t>& amp : levels)
            for (uint32_t c = 0; c < amp.size(); ++c)
                all = all && amp[c] == simulatedLevel(phase, c);
        if (all)
            return true;
    }
    return false;
}

class DriverFlowsEndToEnd : public testing::Test, public nettest::SimulatorBed {
protected:
    void SetUp() override
    {
        if (!assembly.isListening())
            VOLMARA_BRIDGE_PORTS_BUSY("127.0.0.1:65102 is in use by another process");
    }

    // One configured device per simulated amplifier, in topology order.
    void configure()
    {
        for (const bridgesim::SimAmp& a : kDefaultAmps)
            devices.push_back(assembly.addAmp(bridge, a.type));
    }
    // Starts the simulator, configures, attaches the bridge and binds every device to its
    // amplifier.
    void goOnline(std::vector<std::string> arguments)
    {
        ASSERT_NO_FATAL_FAILURE(startSimulator(std::move(arguments)));
        configure();
        ASSERT_EQ(assembly.attach(bridge, kBridgeIp), IBridge::ATTACH_OK);
        for (size_t i = 0; i < kAmpCount; ++i)
            ASSERT_TRUE(assembly.bindBySerial(bridge, devices[i], kDefaultAmps[i].serial)) << kDefaultAmps[i].serial;
    }

    CTestAmp& amp(size_t i) { return assembly.amp(devices[i]); }
    tagPROP_ADDR_BF channel(size_t i, uint32_t n) const { return withChannel(devices[i], n); }
    bool boolAt(tagPROP_ADDR_BF node, int index)
    {
        bool value = false;
        EXPECT_TRUE(assembly.root().getPropertyByAddr(makePA(node, index), value));
        return value;
    }
    // The topology reads of this connection (the bridge's property 15).
    int topologyReads()
    {
        int counter = 0;
        EXPECT_TRUE(assembly.root().getPropertyByAddr(makePA(bridge.getNodeAddr(), CUCBridgeP21::I_BRIDGE_COUNTER), counter));
        return counter;
    }
    void set(tagPROP_ADDR_BF node, int index, bool value)
    {
        EXPECT_TRUE(assembly.root().setPropertyByAddr(makePA(node, index), value));
    }

    // Amplifier commands the simulated bridge carried out (resends answered from its cache are
    // not counted again).
    int commandMessages() { return simulatorCount("request_2") - simulatorCount("repeats"); }

    // Made after the simulator (of the base): the driver disconnects from a simulator that still
    // runs.
    CSteppedDriver assembly;
    CBridgeP21& bridge = assembly.addBridge(1);
    std::vector<tagPROP_ADDR_BF> devices;
};

TEST_F(DriverFlowsEndToEnd, ATopologyReadBindsConfiguredDevicesAndBringsThemOnlineAndOffline)
{
    ASSERT_NO_FATAL_FAILURE(startSimulator({"--bridges", "1", "--rate", "0"}));
    configure();
    const tagPROP_ADDR_BF spare = assembly.addAmp(bridge, DEVICE_TYPE_NS::E_P1_M70_4);
    const tagPROP_ADDR_BF otherType = assembly.addAmp(bridge, DEVICE_TYPE_NS::E_P38_VT_8500);
    EXPECT_EQ(assembly.state(bridge), 1);

    ASSERT_EQ(assembly.attach(bridge, kBridgeIp), IBridge::ATTACH_OK);
    EXPECT_EQ(assembly.state(bridge), 2);
    const CTopologyData topology = bridge.getTopologyData();
    ASSERT_EQ(topology.getCount(), static_cast<int32_t>(kAmpCount));
    EXPECT_EQ(topologyReads(), 1);

    for (size_t i = 0; i < kAmpCount; ++i) {
        SCOPED_TRACE(kDefaultAmps[i].serial);
        EXPECT_EQ(amp(i).state(), 0) << "not bound yet";
        ASSERT_TRUE(assembly.bindBySerial(bridge, devices[i], kDefaultAmps[i].serial));
        EXPECT_EQ(amp(i).state(), 2) << "its amplifier is on the subnet: online";
        EXPECT_EQ(amp(i).getDeviceNumber(), kDefaultAmps[i].serial) << "the modules address it by serial number";
        CUniqueID bound;
        EXPECT_TRUE(bridge.getDeviceBinding(devices[i], bound));
        EXPECT_EQ(bound, topology.getDeviceUID(static_cast<int32_t>(i)));
        CCfgDevInfo info;
        amp(i).getDevInfo(info);
        EXPECT_EQ(std::string(info.m_strSerialNo.c_str()), "0000" + std::to_string(kDefaultAmps[i].serial));
    }
    // A device of another type takes no amplifier, and a serial the subnet lacks binds nothing.
    EXPECT_FALSE(assembly.bindBySerial(bridge, otherType, kDefaultAmps[0].serial));
    EXPECT_FALSE(assembly.bindBySerial(bridge, spare, 1005));
    EXPECT_EQ(assembly.amp(otherType).state(), 0);
    EXPECT_EQ(assembly.amp(spare).state(), 0);
    EXPECT_EQ(amp(0).state(), 2) << "the refused binding left the amplifier's device alone";
    CMsgIssuerVec issuers;
    bridge.getBindingHub().getMsgIssuers(issuers);
    EXPECT_EQ(issuers.size(), static_cast<int32_t>(kAmpCount));

    // An amplifier leaves the subnet: the bridge's status names a new topology, the periodic
    // step reads it, and the device goes offline still bound.
    ASSERT_NO_FATAL_FAILURE(command("remove 1002"));
    EXPECT_TRUE(assembly.runUntil([&] { return amp(1).state() == 1; }));
    EXPECT_EQ(topologyReads(), 2) << "the new topology read once";
    EXPECT_TRUE(bridge.getBindingHub().isBound(devices[1]));
    EXPECT_EQ(amp(1).getDeviceNumber(), 0u);
    for (size_t i : {0, 2, 3})
        EXPECT_EQ(amp(i).state(), 2) << kDefaultAmps[i].serial;
    bridge.getBindingHub().getMsgIssuers(issuers);
    EXPECT_EQ(issuers.size(), static_cast<int32_t>(kAmpCount - 1)) << "an offline device issues nothing";

    ASSERT_NO_FATAL_FAILURE(command("add 1002 1.1"));
    EXPECT_TRUE(assembly.runUntil([&] { return amp(1).state() == 2; })) << "back on the subnet, back online";
    EXPECT_EQ(amp(1).getDeviceNumber(), 1002u);

    // The bridge ends the connection: the bridge and its devices go offline, the bindings stay;
    // attached again, the topology read brings the devices back.
    ASSERT_NO_FATAL_FAILURE(command("close"));
    EXPECT_TRUE(assembly.runUntil([&] { return assembly.state(bridge) == 1; }));
    for (size_t i = 0; i < kAmpCount; ++i) {
        EXPECT_EQ(amp(i).state(), 1) << kDefaultAmps[i].serial;
        EXPECT_TRUE(bridge.getBindingHub().isBound(devices[i])) << kDefaultAmps[i].serial;
    }
    ASSERT_EQ(assembly.attach(bridge, kBridgeIp), IBridge::ATTACH_OK);
    for (size_t i = 0; i < kAmpCount; ++i)
        EXPECT_EQ(amp(i).state(), 2) << kDefaultAmps[i].serial;
}

TEST_F(DriverFlowsEndToEnd, AMuteSetInTheTreeIsSentConfirmedAndReflected)
{
    ASSERT_NO_FATAL_FAILURE(goOnline({"--bridges", "1", "--rate", "0"}));
    for (size_t i = 0; i < kAmpCount; ++i)
        ASSERT_TRUE(amp(i).synchronize(false, false)) << "upload from " << kDefaultAmps[i].serial;
    EXPECT_EQ(amp(0).state(), 2);
    EXPECT_TRUE(boolAt(devices[0], I_DESIRED_PWR_ON)) << "the amplifier's power came into the tree";
    EXPECT_FALSE(boolAt(channel(0, 2), I_MUTE_IND));
    // The amplifiers' solos cannot be read: after the upload each is sent as the tree has it.
    ASSERT_TRUE(assembly.runUntil([&] {
        for (size_t i = 0; i < kAmpCount; ++i)
            if (!amp(i).solo().isInStep())
                return false;
        return true;
    }));

    // Mutes of two amplifiers set in one turn: one merged command message, each confirmed by
    // its amplifier, a four-channel and an eight-channel frame.
    const int before = commandMessages();
    set(channel(0, 2), I_MUTE_IND, true);
    set(channel(3, 8), I_MUTE_IND, true);
    EXPECT_TRUE(boolAt(channel(0, 2), I_MUTE_IND_TOT));
    ASSERT_TRUE(assembly.runUntil([&] { return amp(0).mute().isInStep() && amp(3).mute().isInStep(); }));
    EXPECT_EQ(commandMessages() - before, 1);
    EXPECT_EQ(ampField(1001, "mute"), 0x02);
    EXPECT_EQ(ampField(1004, "mute"), 0x80);
    EXPECT_EQ(ampField(1002, "mute"), 0x00);
    EXPECT_EQ(std::vector<bool>(amp(0).mute().getActual().begin(), amp(0).mute().getActual().end()),
              (std::vector<bool>{false, true, false, false}));
    EXPECT_EQ(amp(0).generator().hasMessage(), 0u) << "confirmed: nothing more to send";
    assembly.runFor(300ms);
    EXPECT_EQ(commandMessages() - before, 1) << "and nothing is sent again";

    // The amplifier's state comes back into the tree: offline, the tree forgets the mutes;
    // online again, an upload reads them from the amplifiers.
    bridge.disconnect();
    EXPECT_EQ(amp(0).state(), 1);
    set(channel(0, 2), I_MUTE_IND, false);
    set(channel(3, 8), I_MUTE_IND, false);
    ASSERT_EQ(assembly.attach(bridge, kBridgeIp), IBridge::ATTACH_OK);
    ASSERT_EQ(amp(0).state(), 2);
    EXPECT_EQ(amp(0).mute().getState(), ICmdGenModule::STATE_IDLE) << "offline reset the modules";
    ASSERT_TRUE(amp(0).synchronize(false, true));
    ASSERT_TRUE(amp(3).synchronize(false, true));
    EXPECT_EQ(amp(0).state(), 3);
    EXPECT_FALSE(boolAt(channel(0, 1), I_MUTE_IND));
    EXPECT_TRUE(boolAt(channel(0, 2), I_MUTE_IND));
    EXPECT_TRUE(boolAt(channel(3, 8), I_MUTE_IND));
    EXPECT_TRUE(amp(0).mute().isInStep());
    EXPECT_TRUE(amp(3).mute().isInStep());
}

TEST_F(DriverFlowsEndToEnd, QuietPassesAskNoDeviceAndACommandOnTheLastGoesOutOnTheNextPass)
{
    ASSERT_NO_FATAL_FAILURE(goOnline({"--bridges", "1", "--rate", "0"}));
    for (size_t i = 0; i < kAmpCount; ++i)
        ASSERT_TRUE(amp(i).synchronize(false, false)) << "upload from " << kDefaultAmps[i].serial;
    const size_t last = kAmpCount - 1;
    ASSERT_TRUE(assembly.runUntil([&] {
        for (size_t i = 0; i < kAmpCount; ++i)
            if (!amp(i).solo().isInStep() || amp(i).solo().isBusy())
                return false;
        return true;
    }));
    assembly.runFor(300ms);

    // Nothing changed since the last pass (the first one here takes what the turns before
    // left): the step asks no device.
    bridge.service();
    const int asked = amp(last).asked();
    bridge.service();
    bridge.service();
    EXPECT_EQ(amp(last).asked(), asked) << "a quiet pass asks no device";

    // A mute on the last channel of the last device: the very next pass takes its command.
    const int before = commandMessages();
    set(channel(last, 8), I_MUTE_IND, true);
    bridge.service();
    EXPECT_GT(amp(last).asked(), asked);
    EXPECT_TRUE(amp(last).mute().isBusy()) << "its command is in flight after one pass";
    ASSERT_TRUE(assembly.runUntil([&] { return amp(last).mute().isInStep(); }));
    EXPECT_EQ(commandMessages() - before, 1);
    EXPECT_EQ(ampField(1004, "mute"), 0x80);

    // A switch read asked for outside the tree is noted as well.
    ASSERT_TRUE(amp(last).requestSwitchRead());
    bridge.service();
    EXPECT_TRUE(amp(last).switchReader().isBusy());
}

TEST_F(DriverFlowsEndToEnd, ARefusedMuteIsNeverReportedAsDone)
{
    ASSERT_NO_FATAL_FAILURE(goOnline({"--bridges", "1", "--rate", "0"}));
    ASSERT_TRUE(amp(0).synchronize(false, true));
    ASSERT_NO_FATAL_FAILURE(command("amp 1001 fault reject=5"));

    // Refused on every turn: the frame goes out again, the confirmed state stays.
    const int before = commandMessages();
    set(channel(0, 1), I_MUTE_IND, true);
    EXPECT_TRUE(assembly.runUntil([&] { return commandMessages() - before >= 3; }));
    EXPECT_FALSE(amp(0).mute().isInStep());
    EXPECT_FALSE(amp(0).mute().getActual()[0]);
    EXPECT_EQ(ampField(1001, "mute"), 0x00);

    // A synchronisation that meets the refusal fails: the device is not reported synchronised,
    // and the mute module falls back to idle.
    EXPECT_FALSE(amp(0).synchronize(true, true));
    EXPECT_EQ(amp(0).state(), 2);
    EXPECT_EQ(amp(0).mute().getState(), ICmdGenModule::STATE_IDLE);
    EXPECT_FALSE(amp(0).mute().isInStep());

    // Accepted again, the next synchronisation carries the mute through and the amplifier's
    // answer confirms it.
    ASSERT_NO_FATAL_FAILURE(command("amp 1001 clear"));
    ASSERT_TRUE(amp(0).synchronize(true, true));
    EXPECT_EQ(amp(0).state(), 3);
    EXPECT_EQ(ampField(1001, "mute"), 0x01);
    EXPECT_TRUE(assembly.runUntil([&] { return amp(0).mute().isInStep(); }));
}

TEST_F(DriverFlowsEndToEnd, TheBridgesOwnCommandsAndTheDevicesTakeTurns)
{
    ASSERT_NO_FATAL_FAILURE(goOnline({"--bridges", "1", "--rate", "0"}));
    ASSERT_TRUE(amp(2).synchronize(false, false));
    ASSERT_TRUE(bridge.synchronize(false, true)) << "topology and subnet control read";
    EXPECT_EQ(assembly.state(bridge), 3);
    EXPECT_EQ(subnetControlField("mute"), 0);

    // The subnet mute goes to the bridge through its own generator; the channels count it, but
    // it is no mute of theirs, so the amplifiers hear nothing of it. A channel's own mute set
    // in the same turn goes to its amplifier in a session of its own.
    set(bridge.getNodeAddr(), I_SUBNET_MUTE_IND, true);
    set(channel(2, 3), I_MUTE_IND, true);
    EXPECT_TRUE(boolAt(channel(0, 1), I_MUTE_SUBNET_SUM));
    EXPECT_FALSE(boolAt(channel(0, 1), I_MUTE_IND_TOT));
    ASSERT_TRUE(assembly.runUntil(
        [&] { return bridge.getBridgeCtrl().getConfirmed().getSubnetMute() && amp(2).mute().isInStep(); }));
    EXPECT_EQ(subnetControlField("mute"), 1);
    EXPECT_EQ(subnetControlField("counter"), 1) << "one update";
    EXPECT_EQ(ampField(1003, "mute"), 0x04);
    EXPECT_EQ(ampField(1001, "mute"), 0x00);
}

TEST_F(DriverFlowsEndToEnd, RequestedSwitchReadsBringTheAmplifiersBytes)
{
    ASSERT_NO_FATAL_FAILURE(goOnline({"--bridges", "1", "--rate", "0"}));
    ASSERT_TRUE(amp(0).synchronize(false, false));
    ASSERT_TRUE(amp(3).synchronize(false, false));
    ASSERT_NO_FATAL_FAILURE(command("amp 1001 dip 0A0B0C"));
    ASSERT_NO_FATAL_FAILURE(command("amp 1004 dip 010203040506"));
    ASSERT_TRUE(amp(0).requestSwitchRead());
    ASSERT_TRUE(amp(3).requestSwitchRead());
    ASSERT_TRUE(assembly.runUntil([&] { return amp(0).switchReads().size() == 1 && amp(3).switchReads().size() == 1; }));
    EXPECT_FALSE(amp(0).switchReads()[0].failed);
    EXPECT_EQ(amp(0).switchReads()[0].bytes, (std::vector<uint8_t>{0x0A, 0x0B, 0x0C}));
    EXPECT_FALSE(amp(3).switchReads()[0].failed);
    EXPECT_EQ(amp(3).switchReads()[0].bytes, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6})) << "the P34 window";
}

// The meter tests watch amplifiers 1001 (P1) and 1003 (P38), four channels each.
class MeterFlowsEndToEnd : public DriverFlowsEndToEnd {
protected:
    static constexpr size_t kWatched[] = {0, 2};

    void SetUp() override
    {
        DriverFlowsEndToEnd::SetUp();
        if (IsSkipped())
            return;
        ASSERT_NO_FATAL_FAILURE(goOnline({"--bridges", "1", "--rate", "50"}));
        spare = assembly.addAmp(bridge, DEVICE_TYPE_NS::E_P1_M70_4);
    }

    // The set's records of the watched channels: amplifier k of kWatched, channel c at 4k + c.
    CSTLVector<tagPROP_ADDR_BF> watchedChannels()
    {
        CSTLVector<tagPROP_ADDR_BF> addresses;
        for (size_t i : kWatched)
            for (uint32_t c = 1; c <= 4; ++c)
                addresses.push_back(channel(i, c));
        return addresses;
    }
    const IMeterDataService::CMDValue& record(size_t k, uint32_t c) const { return *(*set.values)[4 * k + c]; }
    bool refresh() { return assembly.meterData().refreshSet(set.setNumber); }

    tagPROP_ADDR_BF spare = PA_NONE;
    IMeterDataService::CSetHandle set;
};

TEST_F(MeterFlowsEndToEnd, LevelsReachTheSetAsTheAmplifiersSentThem)
{
    CSTLVector<tagPROP_ADDR_BF> addresses = watchedChannels();
    addresses.push_back(withChannel(spare, 1));
    assembly.meterData().createSet(set, addresses, CSTLVector<tagPROP_ADDR_BF>());

    // Each turn hands one message to the buffer and the set takes it at once: every refresh
    // with new fast data shows the levels of one record.
    int fresh = 0;
    int mixed = 0;
    int flagged = 0;
    std::set<uint32_t> seen;
    EXPECT_TRUE(assembly.runUntil(
        [&] {
            refresh();
            if (*record(0, 0).fastChanged == 0)
                return false;
            std::vector<std::vector<uint32_t>> levels(std::size(kWatched));
            for (size_t k = 0; k < std::size(kWatched); ++k) {
                for (uint32_t c = 0; c < 4; ++c) {
                    levels[k].push_back(levelOf(record(k, c).fastMeterWord));
                    flagged += (record(k, c).fastMeterWord & FAST_FLAGS) != 0;
                }
            }
            mixed += fromOnePhase(levels) ? 0 : 1;
            seen.insert(levels[0][0]);
            return ++fresh >= 30;
        },
        5000ms));
    EXPECT_EQ(mixed, 0) << "of " << fresh << " refreshes";
    EXPECT_EQ(flagged, 0) << "healthy amplifiers raise no flag";
    EXPECT_GE(seen.size(), 10u) << "the levels move";
    for (size_t k = 0; k < std::size(kWatched); ++k)
        for (uint32_t c = 0; c < 4; ++c)
            EXPECT_EQ(record(k, c).indicatorWord, St::POWERED) << k << " " << c;
    EXPECT_FALSE((*set.values)[8]->present) << "an unbound device's channel has no data";
    EXPECT_EQ((*set.values)[8]->fastMeterWord, 0u);
}

TEST_F(MeterFlowsEndToEnd, FlagsReachTheSetAsTheAmplifiersRaiseThem)
{
    assembly.meterData().createSet(set, watchedChannels(), CSTLVector<tagPROP_ADDR_BF>());
    constexpr uint32_t P = St::POWERED;
    const struct {
        const char* name;
        std::vector<std::string> commands;  // to amplifier 1001
        uint32_t indicator[4];              // the indicator word per channel
        uint32_t fastFlags[4];              // bits 0-4 of the fast meter word per channel
        int level[4];                       // the level per channel; -1: any
    } cases[] = {
        {"healthy", {}, {P, P, P, P}, {0, 0, 0, 0}, {-1, -1, -1, -1}},
        {"DC fault on A", {"fault dc=1"}, {P | St::DC_FAULT, P, P, P}, {Ind::FAULT, 0, 0, 0}, {-1, -1, -1, -1}},
        {"VHF fault on B", {"fault vhf=2"}, {P, P | St::VHF_FAULT, P, P}, {0, Ind::FAULT, 0, 0}, {-1, -1, -1, -1}},
        {"high impedance on C", {"fault hiz=4"}, {P, P, P | St::HIGH_Z, P}, {0, 0, Ind::WARNING, 0}, {-1, -1, -1, -1}},
        {"limiter on D", {"fault limiter=8"}, {P, P, P, P}, {0, 0, 0, Ind::WARNING | Ind::LIMITER}, {-1, -1, -1, -1}},
        {"temperature warning",
         {"fault temp=1"},
         {P | TEMPERATURE_WARNING, P | TEMPERATURE_WARNING, P | TEMPERATURE_WARNING,
          P | TEMPERATURE_WARNING},
         {Ind::WARNING, Ind::WARNING, Ind::WARNING, Ind::WARNING},
         {-1, -1, -1, -1}},
        {"temperature fault",
         {"fault temp=3"},
         {P | St::TEMP_FAULT, P | St::TEMP_FAULT, P | St::TEMP_FAULT, P | St::TEMP_FAULT},
         {Ind::FAULT, Ind::FAULT, Ind::FAULT, Ind::FAULT},
         {-1, -1, -1, -1}},
        {"average limiter",
         {"fault avglimiter"},
         {P | St::AVERAGE_LIMITER, P | St::AVERAGE_LIMITER, P | St::AVERAGE_LIMITER, P | St::AVERAGE_LIMITER},
         {Ind::WARNING, Ind::WARNING, Ind::WARNING, Ind::WARNING},
         {-1, -1, -1, -1}},
        {"short circuit on A: eight low samples with the limiter",
         {"fault short=1"},
         {P | St::SHORT_CIRCUIT, P, P, P},
         {Ind::FAULT | Ind::WARNING | Ind::LIMITER, 0, 0, 0},
         {1, -1, -1, -1}},
        {"power warning",
         {"fault powerwarning"},
         {P | St::POWER_WARNING, P | St::POWER_WARNING, P | St::POWER_WARNING, P | St::POWER_WARNING},
         {Ind::WARNING, Ind::WARNING, Ind::WARNING, Ind::WARNING},
         {-1, -1, -1, -1}},
        {"switched off", {"power off"}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"power fault while off",
         {"power off", "fault powerfault"},
         {St::POWER_FAULT, St::POWER_FAULT, St::POWER_FAULT, St::POWER_FAULT},
         {Ind::FAULT, Ind::FAULT, Ind::FAULT, Ind::FAULT},
         {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& line : c.commands)
            ASSERT_NO_FATAL_FAILURE(command("amp 1001 " + line));
        const auto matches = [&] {
            refresh();
            for (uint32_t ch = 0; ch < 4; ++ch) {
                const IMeterDataService::CMDValue& value = record(0, ch);
                if (value.indicatorWord != c.indicator[ch] || (value.fastMeterWord & FAST_FLAGS) != c.fastFlags[ch] ||
                    (c.level[ch] >= 0 && levelOf(value.fastMeterWord) != static_cast<uint32_t>(c.level[ch])))
                    return false;
            }
            return true;
        };
        EXPECT_TRUE(assembly.runUntil(matches)) << std::hex << "A " << record(0, 0).indicatorWord << "/"
                                                << record(0, 0).fastMeterWord << " B " << record(0, 1).indicatorWord
                                                << "/" << record(0, 1).fastMeterWord;
        ASSERT_NO_FATAL_FAILURE(command("amp 1001 clear"));
        ASSERT_NO_FATAL_FAILURE(command("amp 1001 power on"));
    }
    // The other amplifier of the subnet stayed healthy throughout.
    for (uint32_t ch = 0; ch < 4; ++ch) {
        EXPECT_EQ(record(1, ch).indicatorWord, St::POWERED);
        EXPECT_EQ(record(1, ch).fastMeterWord & FAST_FLAGS, 0u);
    }
}

TEST_F(MeterFlowsEndToEnd, AnOutputGroupsSummaryFollowsItsMembers)
{
    tagPROP_ADDR_BF groupAddress = PA_NONE;
    ASSERT_TRUE(assembly.root().createOutputGroup(groupAddress));
    IGroup& group = dynamic_cast<IGroup&>(*assembly.root().findNode(groupAddress));
    const tagPROP_ADDR_BF spareChannel = withChannel(spare, 1);
    std::vector<tagPROP_ADDR_BF> members = {channel(0, 1), channel(0, 2), channel(2, 4)};
    for (tagPROP_ADDR_BF member : members)
        ASSERT_TRUE(group.addMember(member));

    CSTLVector<tagPROP_ADDR_BF> addresses = watchedChannels();
    addresses.push_back(spareChannel);
    CSTLVector<tagPROP_ADDR_BF> groups;
    groups.push_back(groupAddress);
    assembly.meterData().createSet(set, addresses, groups);
    const IMeterDataService::CMDSummary& summary = *(*set.summaries)[0];
    EXPECT_TRUE(summary.hasSource);

    // The records of the current members; a member's record is the set's record of its address.
    const auto memberRecords = [&] {
        std::vector<IMeterDataService::CMDValue*> records;
        for (tagPROP_ADDR_BF member : members)
            for (IMeterDataService::CMDValue* value : *set.values)
                if (value->address == member)
                    records.push_back(value);
        return records;
    };
    // A refresh that wrote the summary: it equals the channel-group rule over the members'
    // records of the same refresh.
    int summaries = 0;
    int wrong = 0;
    const auto summarised = [&](std::function<bool(const IMeterDataService::CMDSummary&)> wanted) {
        return [&, wanted] {
            refresh();
            if (!summary.updated)
                return false;
            ++summaries;
            metertest::TestGroup rule;
            IMeterDataService::CMDSummary expected;
            rule.summarize(rule.version, expected, memberRecords());
            const bool equal = std::equal(std::begin(summary.counts), std::end(summary.counts), std::begin(expected.counts)) &&
                               (summary.levels & 0x3FF) == (expected.levels & 0x3FF);
            wrong += equal ? 0 : 1;
            return wanted(summary);
        };
    };
    const auto count = [](int bit, uint32_t n) {
        return [bit, n](const IMeterDataService::CMDSummary& s) { return s.counts[bit] == n; };
    };

    // Live levels: highest and lowest of the members, nothing counted.
    int updates = 0;
    EXPECT_TRUE(assembly.runUntil(summarised([&](const IMeterDataService::CMDSummary& s) {
        return s.counts[0] == 0 && s.counts[1] == 0 && ++updates >= 20;
    })));

    // A member's fault and another's limiter are counted while they last.
    ASSERT_NO_FATAL_FAILURE(command("amp 1001 fault dc=1"));
    EXPECT_TRUE(assembly.runUntil(summarised(count(0, 1)))) << "DC fault on a member";
    ASSERT_NO_FATAL_FAILURE(command("amp 1001 fault limiter=2"));
    EXPECT_TRUE(assembly.runUntil(summarised(count(1, 1)))) << "limiter on a member";
    ASSERT_NO_FATAL_FAILURE(command("amp 1001 clear"));
    EXPECT_TRUE(assembly.runUntil(summarised([](const IMeterDataService::CMDSummary& s) {
        return s.counts[0] == 0 && s.counts[1] == 0;
    })));

    // A member without data (an unbound device's channel) joins and leaves.
    ASSERT_TRUE(group.addMember(spareChannel));
    members.push_back(spareChannel);
    EXPECT_TRUE(assembly.runUntil(summarised(count(1, 1)))) << "a member nobody supplies counts";
    ASSERT_TRUE(group.removeMember(spareChannel));
    members.pop_back();
    EXPECT_TRUE(assembly.runUntil(summarised(count(1, 0))));

    // A member's amplifier leaves the subnet and comes back.
    ASSERT_NO_FATAL_FAILURE(command("remove 1003"));
    EXPECT_TRUE(assembly.runUntil(summarised(count(1, 1)))) << "its channel has no data while it is away";
    EXPECT_FALSE(record(1, 3).present);
    ASSERT_NO_FATAL_FAILURE(command("add 1003 5.3"));
    EXPECT_TRUE(assembly.runUntil(summarised(count(1, 0))));
    EXPECT_TRUE(record(1, 3).present);

    EXPECT_EQ(wrong, 0) << "of " << summaries << " summaries";
}

} // namespace
