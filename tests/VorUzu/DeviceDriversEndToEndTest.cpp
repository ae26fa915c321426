// The device drivers end to end: the network service on the loopback against the bridge
// simulator, through the real bridge and amplifier node classes. The service connects a
// configured bridge (open, and secured with a password), binds amplifiers of every platform and
// one of an unknown model, brings them online, reads their switches and temperatures (a silent
// bridge holding up neither the reader nor the tree), uploads and downloads their configuration
// (the tree open to other threads while a synchronisation waits for its replies), carries mute,
// solo and power in both directions, and notices a dropped connection. A meter-data request that
// waits for a silent bridge holds up only its caller.
#include "VorUzu/IBridgeP21UI.h"
#include "VorUzu/IDeviceCommonUI.h"
#include "VorUzu/IDeviceP1UI.h"
#include "VorUzu/IDeviceP34UI.h"
#include "VorUzu/IDeviceP38UI.h"
#include "VorUzu/comm/CmdExecuter.h"
#include "VorUzu/comm/IComMsg.h"
#include "VorUzu/model/DeviceType.h"
#include "VorUzu/model/PropAddr.h"
#include "VorUzu/model/UCBridgeP21.h"
#include "core/STLVector.h"

#include "support/SimulatedNetwork.h"
#include "tests/VorUzu/comm/support/TickerRounds.h"
#include "tests/platform/support/StoppedClock.h"
#include "tests/bridgesim/harness/DefaultAmps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

using nettest::PA;

using bridgesim::kDefaultAmps;
constexpr size_t kP1Amp = 0, kP1SecondAmp = 1, kP38Amp = 2, kP34Amp = 3;

// Switch bytes given to the amplifiers before the program first reads them.
const std::vector<uint8_t> kP1Switches = {0x12, 0x34, 0x56};
const std::vector<uint8_t> kP38Switches = {0x00, 0x21, 0x43};
const std::vector<uint8_t> kP34Switches = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB};

std::string hex(const std::vector<uint8_t>& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (uint8_t b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

template <class Switches>
Switches decoded(const std::vector<uint8_t>& bytes, unsigned channels, int type)
{
    Switches switches(channels, type);
    switches.decodeSwitchBytes(bytes.data());
    return switches;
}

class DeviceDriversEndToEnd : public nettest::SimulatedNetwork {
protected:
    template <class UI>
    UI& ui(const PA& node)
    {
        auto* face = dynamic_cast<UI*>(net->getDeviceUI(node));
        EXPECT_NE(face, nullptr);
        return *face;
    }
    PA channel(size_t amp, uint32_t n) const { return withChannel(devices[amp], n); }
    // From here on the program's clock moves only when the test moves it, until the service has
    // been shut down.
    platform::TestClock& stopClock()
    {
        stoppedClock.emplace();
        return stoppedClock->clock();
    }

private:
    std::optional<testsupport::StoppedClock> stoppedClock;
};

TEST_F(DeviceDriversEndToEnd, SwitchesReadAfterAnUploadBecomeTheConfiguration)
{
    // No meter data until the program asks for it: the uploads come before the first switch read.
    ASSERT_NO_FATAL_FAILURE(bringDefaultAmpsOnline({"--rate", "0"}));
    command("amp 1001 dip " + hex(kP1Switches));
    command("amp 1003 dip " + hex(kP38Switches));
    command("amp 1004 dip " + hex(kP34Switches));
    for (const PA& device : devices)
        ASSERT_TRUE(net->uploadNode(device, true));
    EXPECT_TRUE(allDevicesIn(3)) << "synchronised with the second flag";
    EXPECT_FALSE(ui<IDeviceP1UI>(devices[kP1Amp]).hasPhysicalDIPSwitches()) << "nothing read yet";

    ASSERT_TRUE(net->setMeterDataMode(bridge, 25));
    auto& p1 = ui<IDeviceP1UI>(devices[kP1Amp]);
    auto& p38 = ui<IDeviceP38UI>(devices[kP38Amp]);
    auto& p34 = ui<IDeviceP34UI>(devices[kP34Amp]);
    ASSERT_TRUE(waitFor([&] {
        return p1.hasPhysicalDIPSwitches() && p38.hasPhysicalDIPSwitches() && p34.hasPhysicalDIPSwitches();
    })) << "the powered amplifiers' switch windows are read";

    const auto p1Read = decoded<CDIPSwitchesP1>(kP1Switches, 4, kDefaultAmps[kP1Amp].type);
    EXPECT_TRUE(p1.getPhysicalDIPSwitches() == p1Read);
    EXPECT_TRUE(p1.getConfiguredDIPSwitches() == p1Read) << "taken unchanged";
    const auto p38Read = decoded<CDIPSwitchesP38>(kP38Switches, 4, kDefaultAmps[kP38Amp].type);
    auto p38Raised = p38Read;
    p38Raised.clampDIPVPL();
    EXPECT_TRUE(p38.getPhysicalDIPSwitches() == p38Read);
    EXPECT_TRUE(p38.getConfiguredDIPSwitches() == p38Raised) << "VPL codes raised to the model's minimum";
    const auto p34Read = decoded<CDIPSwitchesP34>(kP34Switches, 8, kDefaultAmps[kP34Amp].type);
    EXPECT_TRUE(p34.getPhysicalDIPSwitches() == p34Read);
    EXPECT_TRUE(p34.getConfiguredDIPSwitches() == p34Read);
    EXPECT_FALSE(p34.getDIPSwitchMatch().hasMajorDifference(1));

    // Later switch changes are read but leave the configuration alone.
    const std::vector<uint8_t> changed = {0x00, 0x00, 0x00};
    command("amp 1001 dip " + hex(changed));
    const auto p1Changed = decoded<CDIPSwitchesP1>(changed, 4, kDefaultAmps[kP1Amp].type);
    EXPECT_TRUE(waitFor([&] { return p1.getPhysicalDIPSwitches() == p1Changed; }));
    EXPECT_TRUE(p1.getConfiguredDIPSwitches() == p1Read);
}

TEST_F(DeviceDriversEndToEnd, TemperaturesAreReadThroughTheBridgeAndBadCalibrationsRefused)
{
    ASSERT_NO_FATAL_FAILURE(bringDefaultAmpsOnline({"--rate", "0"}));
    // A full scale equal to the zero byte would divide by zero.
    command("amp 1002 calibration 141400500ADC");
    command("amp 1001 temp 110,90,200,20");
    command("amp 1004 temp 56");

    auto& p1 = ui<IDeviceCommonUI>(devices[kP1Amp]);
    auto& second = ui<IDeviceCommonUI>(devices[kP1SecondAmp]);
    auto& p34 = ui<IDeviceCommonUI>(devices[kP34Amp]);
    EXPECT_FALSE(p1.readTemperatures()) << "online, but its modules send only once synchronised";
    for (const PA& device : devices)
        ASSERT_TRUE(net->uploadNode(device, false));

    // The reads are only asked for; the values come with the replies. The refused calibration
    // was asked for first, so its reply has been handled once the later reads have brought theirs.
    ASSERT_TRUE(second.readTemperatures());
    ASSERT_TRUE(p1.readTemperatures());
    ASSERT_TRUE(p34.readTemperatures());
    unsigned value = 99;
    ASSERT_TRUE(waitFor([&] { return p1.getChannelTemperature(value, 1) && p34.getChannelTemperature(value, 1); }));
    // (byte - zero 20) * 100 / (full scale 200 - zero 20), the reference below the threshold.
    const unsigned expected[] = {50, 38, 100, 0};
    for (int c = 1; c <= 4; ++c) {
        value = 99;
        EXPECT_TRUE(p1.getChannelTemperature(value, c)) << c;
        EXPECT_EQ(value, expected[c - 1]) << c;
    }
    value = 99;
    EXPECT_FALSE(p1.getChannelTemperature(value, 5));
    EXPECT_EQ(value, 0u);
    EXPECT_FALSE(second.getChannelTemperature(value, 1));

    unsigned a = 0, b = 0, c = 0;
    EXPECT_TRUE(p34.getChannelTemperature(a, 1));
    EXPECT_TRUE(p34.getChannelTemperature(b, 2));
    EXPECT_TRUE(p34.getChannelTemperature(c, 3));
    EXPECT_EQ(a, 20u);
    EXPECT_EQ(b, 20u) << "channels 1 and 2 share a sensor";
    EXPECT_EQ(c, 38u);
    EXPECT_TRUE(ui<IDeviceCommonUI>(devices[kP38Amp]).readTemperatures());
}

TEST_F(DeviceDriversEndToEnd, ASilentBridgeHoldsUpNeitherTheTemperatureReaderNorTheTree)
{
    using namespace std::chrono;
    ASSERT_NO_FATAL_FAILURE(bringDefaultAmpsOnline({"--rate", "0", "--keepalive-timeout", "0"}));
    ASSERT_TRUE(net->uploadNode(devices[kP1Amp], false));
    auto& p1 = ui<IDeviceCommonUI>(devices[kP1Amp]);
    // The clock stands still: the silent bridge's request is never given up, so a caller or a
    // tree that waited for it would wait for good.
    platform::TestClock& clock = stopClock();
    command("fault drop,what=reply");
    const int asked = simulatorCount("request_2");

    // Two reads asked for, as the page asks every two seconds, on a thread that the test need not
    // wait for when they wait for the bridge.
    std::future<bool> reads = std::async(std::launch::async, [&] { return p1.readTemperatures() && p1.readTemperatures(); });
    const bool returned = reads.wait_for(seconds(10)) == std::future_status::ready;
    if (!returned)
        clock.advance(IComMsg::DEFAULT_TIMEOUT_MS + 1);  // lets a waiting caller go
    ASSERT_TRUE(returned) << "the caller waited for the silent bridge";
    EXPECT_TRUE(reads.get());
    ASSERT_TRUE(waitFor([&] { return simulatorCount("request_2") > asked; })) << "the read went to the bridge";
    // Its session counts its time from the clock as it stands.
    transport_test::TickerRounds rounds(net->getTicker());
    ASSERT_TRUE(rounds.allTicked());

    // Another thread reads the tree while the request waits, as the poll thread and the pages do.
    std::future<int> treeReads = std::async(std::launch::async, [&] {
        int done = 0;
        while (done < 20) {
            intAt(devices[kP1Amp], I_CONN_STATE);
            ++done;
        }
        return done;
    });
    const bool treeFree = treeReads.wait_for(seconds(10)) == std::future_status::ready;
    // Past the request's time-out: the read has failed (and a tree held by it is free again).
    clock.advance(IComMsg::DEFAULT_TIMEOUT_MS + 1);
    EXPECT_TRUE(treeFree) << "the tree waited for the silent bridge";
    EXPECT_EQ(treeReads.get(), 20);
    unsigned value = 99;
    EXPECT_FALSE(p1.getChannelTemperature(value, 1));

    // Heard again, the next read brings the values.
    command("fault clear");
    ASSERT_TRUE(waitFor([&] { return p1.readTemperatures() && p1.getChannelTemperature(value, 1); }));
}

TEST_F(DeviceDriversEndToEnd, TheTreeStaysOpenWhileABridgeIsSlowToAnswerAMeterDataRequest)
{
    using namespace std::chrono;
    ASSERT_NO_FATAL_FAILURE(bringDefaultAmpsOnline({"--rate", "0", "--keepalive-timeout", "0"}));
    // The clock stands still: the request waits until the test lets it time out.
    platform::TestClock& clock = stopClock();
    const int askedBefore = simulatorCount("request_8");
    command("fault drop,what=reply");
    std::future<bool> request = std::async(std::launch::async, [this] { return net->setMeterDataMode(bridge, 7); });
    ASSERT_TRUE(waitFor([&] { return simulatorCount("request_8") > askedBefore; }));
    // Its session counts its time from the clock as it stands.
    transport_test::TickerRounds rounds(net->getTicker());
    ASSERT_TRUE(rounds.allTicked());

    // The request now waits for its time-out: the tree is read meanwhile, and the bridge stays.
    EXPECT_EQ(intAt(devices[kP1Amp], I_CONN_STATE), intAt(devices[kP1SecondAmp], I_CONN_STATE));
    int mode = 0;
    EXPECT_TRUE(net->getMeterDataMode(mode, bridge));
    EXPECT_EQ(mode, 7);
    EXPECT_FALSE(net->removeBridge(bridge)) << "the request still uses the bridge";
    EXPECT_EQ(request.wait_for(seconds(0)), std::future_status::timeout)
        << "the calls above waited for the request's round trip";
    clock.advance(IComMsg::DEFAULT_TIMEOUT_MS + 1);
    EXPECT_FALSE(request.get()) << "unanswered";

    command("fault clear");
    EXPECT_TRUE(net->setMeterDataMode(bridge, 25));
    EXPECT_TRUE(net->removeBridge(bridge)) << "an ordinary node once its requests have ended";
}

TEST_F(DeviceDriversEndToEnd, ConfigurationGoesBothWaysAndLiveChangesFollow)
{
    ASSERT_NO_FATAL_FAILURE(bringDefaultAmpsOnline({"--rate", "0"}));

    // Upload: what the amplifier holds comes into the configuration.
    command("amp 1003 power off");
    command("amp 1003 mute 0x5");
    ASSERT_TRUE(net->uploadNode(devices[kP38Amp], false));
    EXPECT_FALSE(boolAt(devices[kP38Amp], I_DESIRED_PWR_ON));
    EXPECT_TRUE(boolAt(channel(kP38Amp, 1), I_MUTE_IND));
    EXPECT_FALSE(boolAt(channel(kP38Amp, 2), I_MUTE_IND));
    EXPECT_TRUE(boolAt(channel(kP38Amp, 3), I_MUTE_IND));

    // Download: the configuration goes to the amplifier.
    setAt(devices[kP1Amp], I_DESIRED_PWR_ON, false);
    setAt(channel(kP1Amp, 2), I_MUTE_IND, true);
    setAt(channel(kP34Amp, 8), I_SOLO_IND, true);
    ASSERT_TRUE(net->downloadNode(devices[kP1Amp], false));
    ASSERT_TRUE(net->downloadNode(devices[kP34Amp], false));
    EXPECT_EQ(ampField(1001, "powered"), 0);
    EXPECT_EQ(ampField(1001, "mute"), 0x2);
    EXPECT_EQ(ampField(1004, "solo"), 0x7F) << "1 = not soloed";
    EXPECT_EQ(intAt(devices[kP1Amp], I_CONN_STATE), 2);

    // While online, changes in the tree reach the amplifiers without a synchronisation.
    setAt(channel(kP1Amp, 4), I_MUTE_IND, true);
    setAt(channel(kP34Amp, 7), I_SOLO_IND, true);
    setAt(devices[kP38Amp], I_DESIRED_PWR_ON, true);
    EXPECT_TRUE(waitFor([&] { return ampField(1001, "mute") == 0xA; }));
    EXPECT_TRUE(waitFor([&] { return ampField(1004, "solo") == 0xBF; })) << "solo is exclusive: 8 gave way to 7";
    EXPECT_TRUE(waitFor([&] { return ampField(1003, "powered") == 1; }));

    // The amplifier has no solo to report: an upload takes every solo of the device back.
    ASSERT_TRUE(net->uploadNode(devices[kP34Amp], false));
    EXPECT_FALSE(boolAt(channel(kP34Amp, 7), I_SOLO_IND));
}

TEST_F(DeviceDriversEndToEnd, ASynchronisationWaitingForItsRepliesLeavesTheTreeToOtherThreads)
{
    using namespace std::chrono;
    ASSERT_NO_FATAL_FAILURE(bringDefaultAmpsOnline({"--rate", "0"}));
    command("fault drop,what=reply");
    std::future<bool> upload = std::async(std::launch::async, [&] { return net->uploadNode(devices[kP1Amp], true); });
    ASSERT_TRUE(waitFor([&] { return simulatorCount("fault_drop") > 0; })) << "the upload waits for a reply";

    // The user interface's readers go on while the synchronisation waits for the bridge ...
    CSTLVector<PA> listed;
    EXPECT_TRUE(net->getDevices(listed, bridge));
    EXPECT_EQ(listed.size(), devices.size());
    EXPECT_EQ(intAt(devices[kP1SecondAmp], I_CONN_STATE), 2);
    // ... while the device and its bridge stay in place, and the device synchronises once at a time.
    EXPECT_FALSE(net->removeDevice(devices[kP1Amp]));
    EXPECT_FALSE(net->removeBridge(bridge));
    EXPECT_FALSE(net->uploadNode(devices[kP1Amp], true));
    EXPECT_EQ(upload.wait_for(seconds(0)), std::future_status::timeout)
        << "the calls above waited until the synchronisation had ended";

    command("fault clear");
    ASSERT_EQ(upload.wait_for(seconds(30)), std::future_status::ready);
    upload.get();
    // Whatever the held-up upload came to, the next one synchronises as before.
    ASSERT_TRUE(net->uploadNode(devices[kP1Amp], true));
    EXPECT_EQ(intAt(devices[kP1Amp], I_CONN_STATE), 3);
    EXPECT_TRUE(net->removeDevice(devices[kP1Amp])) << "an ordinary node once the synchronisation has ended";
}

TEST_F(DeviceDriversEndToEnd, ADownloadDuringAMuteUpdateInFlightSendsTheWholeConfiguration)
{
    ASSERT_NO_FATAL_FAILURE(bringDefaultAmpsOnline({"--rate", "0"}));
    ASSERT_TRUE(net->downloadNode(devices[kP34Amp], false));
    command("fault delay,what=reply,id=2,ms=300,next=1");
    const int commands = simulatorCount("request_2");

    setAt(channel(kP34Amp, 1), I_MUTE_IND, true);
    ASSERT_TRUE(waitFor([&] { return simulatorCount("request_2") == commands + 1; })) << "the update went out";
    setAt(channel(kP34Amp, 8), I_MUTE_IND, true);
    EXPECT_TRUE(net->downloadNode(devices[kP34Amp], false));
    EXPECT_EQ(simulatorCount("fault_delay"), 1);
    EXPECT_EQ(ampField(1004, "mute"), 0x81) << "the download sent the whole configured mask";
    EXPECT_EQ(intAt(devices[kP34Amp], I_CONN_STATE), 2);
}

TEST_F(DeviceDriversEndToEnd, ADroppedConnectionTakesTheBridgeAndItsAmplifiersOffline)
{
    ASSERT_NO_FATAL_FAILURE(bringDefaultAmpsOnline({}));
    EXPECT_EQ(intAt(bridge, I_CONN_STATE), 2);
    command("close");
    EXPECT_TRUE(waitFor([&] { return intAt(bridge, I_CONN_STATE) == 1; })) << "the loss is reported";
    EXPECT_TRUE(waitFor([&] { return allDevicesIn(1); })) << "bound and offline";
    EXPECT_FALSE(net->uploadNode(devices[kP1Amp], false));

    // Connecting again brings them back.
    ASSERT_EQ(net->connectBridge(bridge, findBridge(), CSTLString("")), CNetwork::RC_CONNECTED);
    EXPECT_TRUE(waitFor([&] { return allDevicesIn(2); }));

    // Going offline ends the connection on purpose: the same states.
    net->goOffline();
    EXPECT_EQ(intAt(bridge, I_CONN_STATE), 1);
    EXPECT_TRUE(allDevicesIn(1));
    EXPECT_TRUE(waitFor([&] { return simulatorCount("got_DISCONNECT") > 0; }));
}

TEST_F(DeviceDriversEndToEnd, AnAmplifierOfAnUnknownModelIsBoundAndNamesItself)
{
    ASSERT_NO_FATAL_FAILURE(start({"--rate", "0", "--amps", "1.1,1.99", "--labels", "Known,Stage left"}));
    bridge = addBridge();
    ASSERT_EQ(connect(bridge), CNetwork::RC_CONNECTED);
    std::vector<CPhysDevInfo> found;
    ASSERT_TRUE(net->getPhysDevices(found, bridge));
    ASSERT_EQ(found.size(), 2u);
    PA unknown = PA_NONE;
    ASSERT_EQ(net->addPhysDevice(unknown, bridge, found[1].m_uniqueID), CNetwork::PHYS_UNKNOWN);
    EXPECT_EQ(intAt(unknown, I_CONN_STATE), 2);
    CSTLString label;
    EXPECT_TRUE(net->getProperty(makePA(unknown, I_CANVAS_LABEL), label));
    EXPECT_STREQ(label.c_str(), "Stage left") << "read from the amplifier's memory on upload";

    command("remove 1002");
    EXPECT_TRUE(waitFor([&] { return intAt(unknown, I_CONN_STATE) == 1; })) << "left the topology";
}

TEST_F(DeviceDriversEndToEnd, ASecuredBridgeConnectsWithItsPasswordWhichCanBeChanged)
{
    ASSERT_NO_FATAL_FAILURE(start({"--rate", "0", "--password", "secret"}));
    bridge = addBridge();
    EXPECT_EQ(connect(bridge, "wrong"), CCmdExecuter::CONNECT_RESULT_INCORRECT_PWD);
    ASSERT_EQ(net->connectBridge(bridge, findBridge(), CSTLString("secret")), CNetwork::RC_CONNECTED);
    bool secure = false;
    ui<IBridgeP21UI>(bridge).isSecureConnection(secure);
    EXPECT_TRUE(secure);

    const CPhysBridgeInfo physical = findBridge();
    EXPECT_EQ(net->setPhysBridgePassword(physical, CSTLString("secret"), CSTLString("other")), CNetwork::RC_BUSY_ONLINE);
    net->goOffline();
    EXPECT_EQ(intAt(bridge, I_CONN_STATE), 1);

    const int connects = simulatorCount("got_CONNECT");
    EXPECT_EQ(net->setPhysBridgePassword(physical, CSTLString("secret"), CSTLString("01234567890")), 5);
    EXPECT_EQ(simulatorCount("got_CONNECT"), connects) << "an over-long password is refused before connecting";
    EXPECT_EQ(net->setPhysBridgePassword(physical, CSTLString("wrong"), CSTLString("other")),
              CCmdExecuter::CONNECT_RESULT_INCORRECT_PWD);
    EXPECT_EQ(net->setPhysBridgePassword(physical, CSTLString("secret"), CSTLString("other")), 1);

    EXPECT_EQ(connect(bridge, "secret"), CCmdExecuter::CONNECT_RESULT_INCORRECT_PWD);
    EXPECT_EQ(net->connectBridge(bridge, findBridge(), CSTLString("other")), CNetwork::RC_CONNECTED);
}

} // namespace
