// The amplifier device base in a small tree with a test platform: binding and online state,
// synchronisation in both directions through a scripted sender, the DIP-switch read's
// completion, the bridged-pair rules of the change handler, the subnet mute's effect on the
// solo module, status dispatch, the temperatures of the detail pages (asked for, never waited
// for), and the rule that a synchronous command waits until the modules' asynchronous messages
// are back.
#include "VorUzu/DeviceCommon.h"
#include "core/KeyStrings.h"
#include "document/XMLDocument.h"
#include "platform/Clock.h"
#include "tests/VorUzu/comm/support/ScriptedSender.h"
#include "tests/VorUzu/model/support/Recorder.h"
#include "tests/VorUzu/support/DeviceFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace cmdtest;
using devtest::CTestPlatformDevice;

// Four channels, so the flag vectors below have four entries and the pair lists two.
constexpr int kType = cmdtest::TYPE_4CH;
// Doubles as the device number: a bound device reports it once it is online, and the modules'
// requests carry it as their target.
constexpr uint32_t kSerial = 1001;
constexpr int32_t kPowerOff = 0;

// Copies the confirmed flags into a plain vector, so that one comparison covers all the channels
// and a failure prints them together.
std::vector<bool> flagsOf(const CCmdModuleChannels::CActual& actual)
{
    std::vector<bool> result;
    for (int32_t i = 0; i < actual.size(); ++i)
        result.push_back(actual[i]);
    return result;
}

class DeviceCommon : public devtest::DeviceFixture {
protected:
    // The bridge exists from the start, but address stays PA_NONE until a test adds its device.
    DeviceCommon() { bridge = addBridge(1); }

    // A bound device on the bridge, online when asked, that sends through the test's sender.
    CTestPlatformDevice& make(bool online = true, int type = kType)
    {
        // Overwrites address, so ch() follows the newest device. Tests that make several remove
        // the old one first, as they all share bridge and serial number.
        address = addBoundDevice(bridge, type, kSerial, online);
        CTestPlatformDevice& device = testDevice(address);
        // The sender belongs to the fixture; a test may set this pointer to null to play a device
        // that cannot send.
        device.sender = &sender;
        return device;
    }
    // What a download from idle sends: power, mute and solo (the switch read sends nothing).
    void scriptDownload()
    {
        // Replies are used up in the order of the sends, so these three must stay in the order
        // power, mute, solo. Status 0 accepts a frame; refusedMuteDownload further down uses 1 for
        // a refusal.
        sender.then(powerAnswer(1, kPowerOff, 0));
        sender.then(ampAnswer(statusFrame(0)));
        sender.then(ampAnswer(statusFrame(0)));
    }
    // What an upload sends: the power query and the mute byte's read.
    void scriptUpload(uint8_t muteByte = 0)
    {
        // There is no third reply, because solo cannot be read back. After an upload the solo
        // module still has a message of its own to send, which a test must answer before it can
        // get at later reads.
        sender.then(powerAnswer(1, kPowerOff, 0));
        sender.then(ampAnswer(memoryFrame(3, 0, {muteByte})));
    }
    // Synchronised (download) so that every module is online.
    CTestPlatformDevice& makeSynchronised()
    {
        CTestPlatformDevice& device = make();
        scriptDownload();
        // EXPECT rather than ASSERT, because the ASSERT macros return without a value and this
        // helper has to return a reference.
        EXPECT_TRUE(device.synchronize(true, false));
        EXPECT_TRUE(sender.done());
        // Forgets the download's messages, so that sent[0] is the first one the test itself
        // causes.
        sender.sent.clear();
        return device;
    }
    tagPROP_ADDR_BF ch(uint32_t n) const { return channel(address, n); }

    tagPROP_ADDR_BF bridge = PA_NONE;
    tagPROP_ADDR_BF address = PA_NONE;
    CScriptedSender sender;
};

TEST_F(DeviceCommon, BindingMovesTheStateAndTheDeviceNumberTogether)
{
    // Added without an identity, unlike make(), because the steps from unbound onwards are what is
    // tested.
    address = addDevice(bridge, kType);
    CTestPlatformDevice& device = testDevice(address);
    // Checks the bind state, its copy in property 9 and the device number as one, so a step that
    // moves just one of them fails.
    auto expectState = [&](int32_t bindState, int property9, uint32_t number) {
        EXPECT_EQ(device.getBindState(), bindState);
        EXPECT_EQ(intAt(address, I_CONN_STATE), property9);
        EXPECT_EQ(device.getDeviceNumber(), number);
    };
    EXPECT_FALSE(device.bind(CUniqueID())) << "the empty identity";
    EXPECT_FALSE(device.bind(identity(cmdtest::TYPE_8CH, kSerial))) << "another type";
    // Going online means nothing without an identity: after this call and the two refused binds
    // the state is still none and the number 0.
    device.setOnline(true);
    expectState(CDeviceCommon::BIND_NONE, 0, 0);

    const CUniqueID id = identity(kType, kSerial);
    ASSERT_TRUE(device.bind(id));
    // Binding alone gives no device number; it stays 0 until the device goes online.
    expectState(CDeviceCommon::BIND_OFFLINE, 1, 0);
    EXPECT_TRUE(device.isBound());
    EXPECT_FALSE(device.isOnline());
    // A bound device neither takes another identity nor drops its own, so unbind() has to come
    // first.
    EXPECT_FALSE(device.bind(identity(kType, kSerial + 1))) << "already bound";
    EXPECT_FALSE(device.clearIdentity()) << "bound";

    device.setOnline(true);
    expectState(CDeviceCommon::BIND_ONLINE, 2, kSerial);
    EXPECT_TRUE(device.isOnline());

    // Going offline forgets the number and the switch bit seen.
    device.m_bSwitchBitSeen = true;
    device.setOnline(false);
    expectState(CDeviceCommon::BIND_OFFLINE, 1, 0);
    EXPECT_FALSE(device.m_bSwitchBitSeen);

    device.setOnline(true);
    // Unbinding straight from online is allowed and also clears the number, with no step through
    // offline.
    device.unbind();
    expectState(CDeviceCommon::BIND_NONE, 0, 0);
    EXPECT_FALSE(device.isBound());
    EXPECT_TRUE(device.clearIdentity());
    EXPECT_TRUE(device.bind(id)) << "free again";
}

TEST_F(DeviceCommon, BindingAnotherSerialThanTheConfiguredMarksTheConfigurationChanged)
{
    address = addDevice(bridge, kType);
    CTestPlatformDevice& device = testDevice(address);
    // The configured serial number as a file gives it.
    CXMLDocument file(5);
    INode* element = file.addNode("device");
    ASSERT_NE(element, nullptr);
    // The device's own save fills the element; then the serial number alone is replaced before
    // load reads it back.
    device.save(*element);
    element->setString(KEY_CFG_DEV_SERIAL_NO, "00001001");
    device.load(*element);

    // With 00001001 configured, binding 1001 leaves the changed flag off, while 1002 differs and
    // sets it.
    for (uint32_t serial : {1001u, 1002u}) {
        SCOPED_TRACE(serial);
        set(PA_ROOT, I_CFG_CHANGED, false);
        ASSERT_TRUE(device.bind(identity(kType, serial)));
        EXPECT_EQ(boolAt(PA_ROOT, I_CFG_CHANGED), serial != 1001);
        // Back to an unbound device with 1001 configured, so that the next serial number is
        // compared with the same starting point.
        device.unbind();
        device.save(*element);
        element->setString(KEY_CFG_DEV_SERIAL_NO, "00001001");
        device.load(*element);
    }
}

TEST_F(DeviceCommon, SynchronisationRunsEveryModuleAndReportsItsMode)
{
    struct Case {
        const char* name;
        bool download;
        // The second argument of synchronize: it decides between state 2 and 3 after a success,
        // whichever the direction.
        bool flag;
        int state;  // property 9 afterwards
    };
    const Case cases[] = {
        {"download", true, false, 2},
        {"download with the flag", true, true, 3},
        {"upload", false, false, 2},
        {"upload with the flag", false, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new device for each case, so that a state of 3 cannot be left over from the case
        // before.
        CTestPlatformDevice& device = make();
        if (c.download)
            scriptDownload();
        else
            scriptUpload();
        EXPECT_TRUE(device.synchronize(c.download, c.flag));
        EXPECT_TRUE(sender.done());
        EXPECT_EQ(intAt(address, I_CONN_STATE), c.state);
        // The generator's own state has to agree with the property that the tree shows.
        EXPECT_EQ(device.generator().getState(), c.state);
        // The modules address the bound amplifier.
        ASSERT_FALSE(sender.sent.empty());
        // The first message is a power command and the second a frame in both directions, so the
        // checks stop there; a third exists for a download alone.
        EXPECT_EQ(cmdtest::sentCommand(sender.sent[0]).getPower().getDevice(), kSerial);
        EXPECT_EQ(cmdtest::sentCommand(sender.sent[1]).getFrame().getTarget(), kSerial);
        sender.sent.clear();
        ASSERT_TRUE(bridgeAt(bridge).removeDevice(address));
    }
}

TEST_F(DeviceCommon, SynchronisationFailsWithoutAmplifierOrSenderAndWhenAModuleFails)
{
    // Bound but offline: nothing is sent and nothing changes.
    CTestPlatformDevice& offline = make(false);
    EXPECT_FALSE(offline.synchronize(true, true));
    EXPECT_EQ(intAt(address, I_CONN_STATE), 1);
    ASSERT_TRUE(bridgeAt(bridge).removeDevice(address));

    CTestPlatformDevice& device = make();
    // Without a sender the call fails before it touches the state: property 9 keeps the 2 it had
    // from going online.
    device.sender = nullptr;
    EXPECT_FALSE(device.synchronize(true, true));
    EXPECT_EQ(intAt(address, I_CONN_STATE), 2);
    device.sender = &sender;

    scriptDownload();
    // Raises the state to 3 first, so that the fall to 2 after the failure below can be seen.
    ASSERT_TRUE(device.synchronize(true, true));
    ASSERT_EQ(intAt(address, I_CONN_STATE), 3);
    // The power module fails; the others still run, and the device stays online.
    sender.then(noReply());
    sender.then(ampAnswer(statusFrame(0)));
    sender.then(ampAnswer(statusFrame(0)));
    EXPECT_FALSE(device.synchronize(true, true));
    // All three replies are used up, which shows that the mute and solo modules ran after the
    // power module had failed.
    EXPECT_TRUE(sender.done());
    EXPECT_EQ(intAt(address, I_CONN_STATE), 2);
}

// A failed synchronisation leaves the failing module idle, so what it should send waits for the
// next synchronisation that succeeds. The user must be asked for it after every failure, also
// when the device was at 2 already (a retry that failed again), and whenever a command is given
// meanwhile; a download then carries the held commands out, an upload asks for nothing.
TEST_F(DeviceCommon, HeldCommandsAskForASynchronisationAgainUntilOneSucceeds)
{
    CTestPlatformDevice& device = makeSynchronised();
    // Records the notifications of property 9, which are the requests to the user to synchronise
    // again.
    modeltest::CRecorder requests;
    ASSERT_TRUE(root.subscribe(&requests, makePA(address, I_CONN_STATE)));
    // Taking the records empties the recorder, so each call counts the requests since the previous
    // call.
    const auto asked = [&] { return requests.take().size(); };
    // Power and solo succeed and the mute frame is answered with status 1, so the mute module is
    // the one that fails.
    const auto refusedMuteDownload = [&] {
        sender.then(powerAnswer(1, kPowerOff, 0));
        sender.then(ampAnswer(statusFrame(1)));
        sender.then(ampAnswer(statusFrame(0)));
        return device.synchronize(true, false);
    };

    set(ch(1), I_MUTE_IND, true);
    EXPECT_EQ(asked(), 0u) << "an online module sends at once";
    for (const char* attempt : {"first download", "the retry"}) {
        SCOPED_TRACE(attempt);
        EXPECT_FALSE(refusedMuteDownload());
        EXPECT_EQ(intAt(address, I_CONN_STATE), 2);
        // On the retry the property goes from 2 to 2, and a notification is still expected:
        // comparing old and new values would swallow it.
        EXPECT_EQ(asked(), 1u);
    }
    EXPECT_EQ(device.mute().getState(), ICmdGenModule::STATE_IDLE);

    set(ch(2), I_MUTE_IND, true);
    // The mute module is idle after the failure, so the change stays in the model and prepares no
    // message, but the user is asked once more.
    EXPECT_EQ(device.hasMessage(), 0u) << "held until a synchronisation";
    EXPECT_EQ(asked(), 1u);

    scriptDownload();
    sender.sent.clear();
    EXPECT_TRUE(device.synchronize(true, false));
    ASSERT_EQ(sender.sent.size(), 3u);
    // The last byte is the mute mask with bit 0 for channel 1: channels 1 and 2 give 1 + 2 = 0x03,
    // so both held commands went out.
    EXPECT_EQ(cmdtest::requestFrame(cmdtest::sentCommand(sender.sent[1])), (Bytes{0x83, 0x4C, 0xA6, 0x03}));
    set(ch(3), I_MUTE_IND, true);
    // The module is online again, so this change is ready to send at once and needs no request.
    EXPECT_NE(device.hasMessage(), 0u);
    EXPECT_EQ(asked(), 0u);

    // An upload after a failure writes the amplifier's mute into the model: no command of the user.
    EXPECT_FALSE(refusedMuteDownload());
    EXPECT_EQ(asked(), 1u);
    // 0x01 mutes channel 1 alone. Channels 2 and 3, muted by the test, are overwritten, and these
    // writes must not count as held commands that ask for a synchronisation.
    scriptUpload(0x01);
    EXPECT_TRUE(device.synchronize(false, false));
    EXPECT_FALSE(boolAt(ch(2), I_MUTE_IND));
    EXPECT_EQ(asked(), 0u);
}

TEST_F(DeviceCommon, GoingOfflineResetsEveryModule)
{
    CTestPlatformDevice& device = makeSynchronised();
    set(ch(1), I_MUTE_IND, true);
    // Makes sure there is a message to lose; otherwise the check after going offline would prove
    // nothing.
    EXPECT_NE(device.hasMessage(), 0u);
    device.setOnline(false);
    EXPECT_EQ(device.hasMessage(), 0u);
    EXPECT_EQ(device.generator().getState(), ICmdGenModule::STATE_IDLE);
}

TEST_F(DeviceCommon, SwitchReadEndsAsTheAmplifierAnswered)
{
    struct Case {
        const char* name;
        CScriptedSender::Reply reply;
        // Whether the amplifier still reports its switch bit when the read ends; together with the
        // outcome this decides if another read is due.
        bool bitSeen;
        bool accepted;  // the platform takes the bytes as its switch data
        bool taken;     // handed to the platform
        bool dueAfter;
    };
    // A read stays due when the bit is still seen and the platform has not accepted any bytes.
    // Bytes that are refused after the bit went are not asked for again, and an empty answer
    // counts as a failure: it never reaches the platform, even one that would accept.
    const Case cases[] = {
        {"bytes", ampAnswer(memoryFrame(3, 20, {1, 2, 3})), true, true, true, false},
        {"failed while the bit is reported", noReply(), true, true, false, true},
        {"failed after the bit went", noReply(), false, true, false, false},
        {"no bytes while the bit is reported", ampAnswer(memoryFrame(3, 20, {})), true, true, false, true},
        {"bytes refused while the bit is reported", ampAnswer(memoryFrame(3, 20, {1, 2, 3})), true, false, true, true},
        {"bytes refused after the bit went", ampAnswer(memoryFrame(3, 20, {1, 2, 3})), false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTestPlatformDevice& device = makeSynchronised();
        device.acceptSwitches = c.accepted;
        // Both flags are set by hand, since no status data passes through the device in this test.
        device.m_bSwitchBitSeen = c.bitSeen;
        device.m_bSwitchReadDue = true;
        // Requesting only prepares the message; answerPrepared then plays the amplifier's part and
        // completes the read.
        ASSERT_TRUE(device.switchReader().requestRead());
        ASSERT_TRUE(cmdtest::answerPrepared(device, c.reply));
        EXPECT_EQ(device.taken.size(), c.taken ? 1u : 0u);
        if (c.taken) {
            EXPECT_EQ(device.taken[0].bytes, (std::vector<unsigned char>{1, 2, 3}));
            // The last synchronisation was a download, so the bytes are shown as the physical
            // switches and leave the configuration alone.
            EXPECT_FALSE(device.taken[0].intoConfiguration);
        }
        EXPECT_EQ(device.m_bSwitchReadDue, c.dueAfter);
        ASSERT_TRUE(bridgeAt(bridge).removeDevice(address));
    }
}

TEST_F(DeviceCommon, UploadTakesTheNextSwitchBytesIntoTheConfigurationOnce)
{
    // Reads the platform refuses take nothing into the configuration: the next one it takes does.
    for (int refused : {0, 2}) {
        SCOPED_TRACE(refused);
        CTestPlatformDevice& device = make();
        scriptUpload();
        ASSERT_TRUE(device.synchronize(false, false));
        // The solo, which the amplifier cannot report, goes out first as the tree has it.
        ASSERT_TRUE(cmdtest::answerPrepared(device, ampAnswer(statusFrame(0))));
        // With refused = 2 there are four reads: 0 and 1 are refused, 2 is the first accepted and
        // 3 is one more. Reads 0 to 2 are offered for the configuration, read 3 no longer is.
        for (int read = 0; read < refused + 2; ++read) {
            device.acceptSwitches = read >= refused;
            ASSERT_TRUE(device.switchReader().requestRead());
            ASSERT_TRUE(cmdtest::answerPrepared(device, ampAnswer(memoryFrame(3, 20, {7, 8, 9}))));
        }
        // Refused bytes were handed to the platform too, so they are part of the count.
        ASSERT_EQ(device.taken.size(), static_cast<size_t>(refused + 2));
        for (int read = 0; read < refused + 1; ++read)
            EXPECT_TRUE(device.taken[static_cast<size_t>(read)].intoConfiguration) << read;
        EXPECT_FALSE(device.taken.back().intoConfiguration);
        ASSERT_TRUE(bridgeAt(bridge).removeDevice(address));
    }
}

TEST_F(DeviceCommon, MuteOfAPairBridgedOnlyInTheConfigurationReachesTheSecondChannel)
{
    struct Case {
        const char* name;
        bool configured;
        bool physical;
        uint32_t muted;              // the channel set
        std::vector<bool> expected;  // every channel's mute afterwards
    };
    // The mute is copied when the channel set is the first of its pair and the pair is bridged in
    // the configuration but not in the amplifier. So setting channel 1 also mutes 2 in the first
    // case, while setting channel 2 leaves 1 as it is.
    const Case cases[] = {
        {"bridged in the configuration only", true, false, 1, {true, true, false, false}},
        {"bridged in the amplifier too", true, true, 1, {true, false, false, false}},
        {"not bridged", false, false, 1, {true, false, false, false}},
        {"second channel set", true, false, 2, {false, true, false, false}},
        {"pair 3-4", true, false, 3, {false, false, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTestPlatformDevice& device = make();
        // Four channels make two pairs. Both lists are set before the mute, because the change
        // handler consults them when the property changes.
        device.configuredPairs.assign(2, c.configured);
        device.physicalPairs.assign(2, c.physical);
        set(ch(c.muted), I_MUTE_IND, true);
        std::vector<bool> mutes;
        for (uint32_t n = 1; n <= 4; ++n)
            mutes.push_back(boolAt(ch(n), I_MUTE_IND));
        EXPECT_EQ(mutes, c.expected);
        ASSERT_TRUE(bridgeAt(bridge).removeDevice(address));
    }
}

TEST_F(DeviceCommon, MuteOfTheLastChannelOfAnOddCountHasNoPartner)
{
    // Must come before make(), which builds the device with this channel count.
    channelsOverride = 3;
    CTestPlatformDevice& device = make();
    ASSERT_EQ(device.getChannelCount(), 3u);
    // Claims a bridge for the second pair as well, although channel 3 has no channel 4 to go with
    // it.
    device.configuredPairs.assign(2, true);
    set(ch(3), I_MUTE_IND, true);
    EXPECT_TRUE(boolAt(ch(3), I_MUTE_IND));
    // The mute must not land on the channel below either.
    EXPECT_FALSE(boolAt(ch(2), I_MUTE_IND));
}

TEST_F(DeviceCommon, ChannelThatBecomesBridgedDropsItsSoloAndTakesItsPartnersMute)
{
    // The configured and the physical bridge flag have to act alike.
    for (int index : {I_BRIDGE, I_BRIDGE_PHYS}) {
        SCOPED_TRACE(index);
        make();
        set(ch(1), I_MUTE_IND, true);
        set(ch(2), I_SOLO_IND, true);
        set(ch(3), I_MUTE_IND, true);
        // The first channel of a pair, or a flag going off, leaves the channels alone.
        set(ch(3), index, true);
        set(ch(2), index, false);
        EXPECT_TRUE(boolAt(ch(2), I_SOLO_IND));
        EXPECT_FALSE(boolAt(ch(2), I_MUTE_IND));
        // Channel 3 is muted and now flagged, yet 4 stays unmuted: the flag of the second channel
        // is what triggers the rule.
        EXPECT_FALSE(boolAt(ch(4), I_MUTE_IND));

        set(ch(2), index, true);
        // Channel 2 is flagged now: its own solo goes and it takes over the mute that channel 1
        // already had.
        EXPECT_FALSE(boolAt(ch(2), I_SOLO_IND));
        EXPECT_TRUE(boolAt(ch(2), I_MUTE_IND));
        ASSERT_TRUE(bridgeAt(bridge).removeDevice(address));
    }
}

TEST_F(DeviceCommon, UnmutedSubnetForgetsTheConfirmedSolo)
{
    CTestPlatformDevice& device = makeSynchronised();
    set(ch(1), I_SOLO_IND, true);
    // Answers the solo module directly, so that its confirmed state holds channel 1 before the
    // subnet mute comes into play.
    ASSERT_TRUE(cmdtest::answerPrepared(device.solo(), ampAnswer(statusFrame(0))));
    ASSERT_EQ(flagsOf(device.solo().getActual()), (std::vector<bool>{true, false, false, false}));

    set(bridge, I_SUBNET_MUTE_IND, true);
    set(bridge, I_SUBNET_MUTE_ALL, true);
    set(bridge, I_SUBNET_MUTE_IND, false);
    EXPECT_EQ(flagsOf(device.solo().getActual()), (std::vector<bool>{true, false, false, false}))
        << "still muted by the other flag";
    set(bridge, I_SUBNET_MUTE_ALL, false);
    // The solo forgets its confirmed state when the last of the two subnet flags goes off. The
    // model still has channel 1 on solo, so the two now differ and the frame is due again.
    EXPECT_EQ(flagsOf(device.solo().getActual()), std::vector<bool>(4, false));
    EXPECT_NE(device.solo().hasMessage(), 0u) << "the solo frame goes out again";
}

TEST_F(DeviceCommon, StatusRecordsReachTheDecodersChannelPartFirst)
{
    struct Case {
        bool fast;
        bool indicator;
        // One letter for each decoder call in the order of the calls, so "CD" checks the sequence
        // as well as the fact that both ran.
        const char* decoded;
    };
    const Case cases[] = {{false, false, ""}, {true, false, "C"}, {false, true, "D"}, {true, true, "CD"}};
    CTestPlatformDevice& device = make();
    for (const Case& c : cases) {
        device.decoded.clear();
        CMDProcSet::CMDCluster cluster;
        // The cluster is given the addresses of the flags, which lie in the case table and outlive
        // it.
        cluster.setFlagPointers(&c.fast, &c.indicator);
        CBindingHub::SStatusState state;
        device.onStatusData(cluster, state);
        EXPECT_EQ(device.decoded, c.decoded) << c.fast << c.indicator;
    }
}

TEST_F(DeviceCommon, ChannelTemperatureOfABridgedPairIsTheHotterHalf)
{
    platform::TestClock clock(5000);
    // In place before the device exists, so that the age of the readings is measured on the test's
    // clock.
    platform::ScopedClock scoped(clock);
    CTestPlatformDevice& device = makeSynchronised();
    // Calibration: full scale 150, zero 50, reference full scale 200; then sensors of 20, 40,
    // 60 and 80 percent with the reference below the threshold.
    ASSERT_TRUE(device.readTemperatures());
    ASSERT_TRUE(cmdtest::answerPrepared(device, ampAnswer(memoryFrame(3, 8, {150, 50, 0, 255, 1, 200}))));
    // Answers the read that follows the calibration by itself. Sensor 1 gives (70 - 50) * 100 /
    // (150 - 50) = 20; the fifth byte is the reference.
    ASSERT_TRUE(cmdtest::answerPrepared(device, ampAnswer(memoryFrame(3, 23, {70, 90, 110, 130, 60}))));
    set(ch(3), I_BRIDGE_PHYS, true);
    set(ch(4), I_BRIDGE_PHYS, true);

    struct Case {
        int channel;
        bool ok;
        unsigned value;
    };
    // Sensors 3 and 4 read 60 and 80, and both channels of the bridged pair report 80. Channels 0
    // and 5 are out of range.
    const Case fresh[] = {{1, true, 20}, {2, true, 40}, {3, true, 80}, {4, true, 80}, {0, false, 0}, {5, false, 0}};
    for (const Case& c : fresh) {
        // A value that no case expects, to show that a failed call writes 0 instead of leaving the
        // argument alone.
        unsigned value = 99;
        EXPECT_EQ(device.getChannelTemperature(value, c.channel), c.ok) << c.channel;
        EXPECT_EQ(value, c.value) << c.channel;
    }
    // By now the readings are too old to be given out, though nothing has reset them.
    clock.advance(4001);
    unsigned value = 99;
    EXPECT_FALSE(device.getChannelTemperature(value, 3));
    EXPECT_EQ(value, 0u);
}

TEST_F(DeviceCommon, TemperaturesAreAskedForAndArriveWithTheRepliesNobodyWaits)
{
    platform::TestClock clock(5000);
    platform::ScopedClock scoped(clock);
    // Builds the expected request with the same command class the modules use, so the test
    // compares whole frames without spelling out their bytes.
    auto readRequest = [](uint16_t address, uint8_t bytes) {
        CP1NLDevCmd read;
        read.setMemoryRead(kSerial, 3, address, bytes);
        return cmdtest::requestFrame(read);
    };
    // Peeks, so the message stays prepared for the answer that follows. No message, another type
    // or more than one command gives empty bytes, which fail the comparison.
    auto preparedRequest = [](IMsgIssuer& issuer) {
        auto* message = dynamic_cast<CP1CmdMsg*>(issuer.peekMessage());
        return message && message->getCommands().size() == 1
                   ? cmdtest::requestFrame(message->getCommands().front())
                   : Bytes{};
    };

    CTestPlatformDevice& device = make();
    EXPECT_FALSE(device.readTemperatures()) << "online but not synchronised: the modules send nothing";
    EXPECT_EQ(device.hasMessage(), 0u);
    scriptDownload();
    ASSERT_TRUE(device.synchronize(true, false));
    sender.sent.clear();

    ASSERT_TRUE(device.readTemperatures());
    EXPECT_EQ(preparedRequest(device), readRequest(8, 6)) << "the calibration first";
    // Taking the message puts the read under way; until handleReply is called no second one may be
    // prepared.
    IComMsg* inFlight = device.takeMessage();
    ASSERT_NE(inFlight, nullptr);
    EXPECT_TRUE(device.readTemperatures()) << "still under way";
    EXPECT_EQ(device.hasMessage(), 0u) << "an outstanding read is not asked again";
    // Plays the amplifier by hand: the reply is first written into the message taken, then handed
    // to the modules by handleReply.
    ASSERT_TRUE(ampAnswer(memoryFrame(3, 8, {150, 50, 0, 255, 1, 200}))(*inFlight));
    device.handleReply(false);

    EXPECT_EQ(preparedRequest(device), readRequest(23, 5)) << "the temperatures follow by themselves";
    ASSERT_TRUE(cmdtest::answerPrepared(device, noReply()));
    unsigned value = 99;
    EXPECT_FALSE(device.getChannelTemperature(value, 1)) << "a failed read brings no values";
    // A failed read is not repeated by itself; the next one waits for the caller to ask.
    EXPECT_EQ(device.hasMessage(), 0u);

    ASSERT_TRUE(device.readTemperatures());
    // The calibration outlived the failed temperature read, so it is not fetched a second time.
    EXPECT_EQ(preparedRequest(device), readRequest(23, 5)) << "calibrated: only the temperatures";
    ASSERT_TRUE(cmdtest::answerPrepared(device, ampAnswer(memoryFrame(3, 23, {70, 90, 110, 130, 60}))));
    EXPECT_TRUE(device.getChannelTemperature(value, 1));
    EXPECT_EQ(value, 20u);
    // This sender serves synchronous sends alone, so an empty list shows that the reads went
    // through the prepared messages.
    EXPECT_TRUE(sender.sent.empty()) << "no synchronous send: nothing waited for the bridge";

    device.setOnline(false);
    EXPECT_FALSE(device.readTemperatures()) << "offline";
}

TEST_F(DeviceCommon, SynchronousCommandWaitsForTheMessagesInFlight)
{
    CTestPlatformDevice& device = makeSynchronised();
    // An asynchronous session took the mute command of channel 1 and is still running.
    set(ch(1), I_MUTE_IND, true);
    // Taken but not answered: this keeps the mute module busy, and the synchronisation must not
    // send before that ends.
    IComMsg* inFlight = device.takeMessage();
    ASSERT_NE(inFlight, nullptr);
    ASSERT_TRUE(device.mute().isBusy());

    std::vector<std::string> log;
    int collections = 0;
    // Called by the device while it waits. The first call reports that nothing has ended, so the
    // device has to ask again instead of going on or giving up.
    device.collect = [&] {
        if (++collections == 1) {
            log.push_back("still running");
            return false;
        }
        // The session ended; collecting it hands the reply to the device.
        EXPECT_TRUE(ampAnswer(statusFrame(0))(*inFlight));
        EXPECT_TRUE(device.handleReply(false));
        log.push_back("collected");
        return true;
    };
    // Wraps a scripted reply so that the moment of each send enters the same log as the
    // collections.
    auto logged = [&](CScriptedSender::Reply reply) {
        return [&log, reply](IComMsg& sent) {
            log.push_back("sent");
            return reply(sent);
        };
    };
    sender.then(logged(powerAnswer(1, kPowerOff, 0)));
    sender.then(logged(ampAnswer(statusFrame(0))));
    sender.then(logged(ampAnswer(statusFrame(0))));

    EXPECT_TRUE(device.synchronize(true, false));
    // Had the device sent too early, a "sent" would stand before "collected".
    EXPECT_EQ(log, (std::vector<std::string>{"still running", "collected", "sent", "sent", "sent"}));
    // The asynchronous reply confirmed its own request, and the synchronous mute download sent
    // the model's mask.
    EXPECT_EQ(flagsOf(device.mute().getActual()), (std::vector<bool>{true, false, false, false}));
    ASSERT_EQ(sender.sent.size(), 3u);
    // Mask 0x01 is channel 1 alone: the download sends the model's mask even though the
    // asynchronous reply has just confirmed it.
    EXPECT_EQ(cmdtest::requestFrame(cmdtest::sentCommand(sender.sent[1])), (Bytes{0x83, 0x4C, 0xA6, 0x01}));
}

} // namespace
