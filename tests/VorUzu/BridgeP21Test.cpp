// The bridge node through the network service, against the bridge simulator on the loopback:
// attaching with the driver's result codes, the settings and topology read after connecting,
// the bridge status (flags, general-purpose inputs, a new topology id that rebinds the devices),
// the configuration taken from the bridge's topology, the bridge's own synchronisation, and the
// older of the devices' and the bridge's pending commands going first.
#include "VorUzu/BridgeP21.h"
#include "VorUzu/IBridgeP21UI.h"
#include "VorUzu/model/CfgDevInfo.h"
#include "VorUzu/model/DeviceType.h"
#include "VorUzu/model/PropAddr.h"
#include "VorUzu/model/UCBridgeP21.h"
#include "core/STLVector.h"

#include "support/SimulatedNetwork.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using nettest::PA;

class BridgeP21 : public nettest::SimulatedNetwork {
protected:
    IBridgeP21UI& page(const PA& node)
    {
        auto* face = dynamic_cast<IBridgeP21UI*>(net->getDeviceUI(node));
        EXPECT_NE(face, nullptr);
        return *face;
    }
    // Amplifier commands the bridge carried out (resends answered from its cache not again).
    int commandsCarriedOut() { return simulatorCount("request_2") - simulatorCount("repeats"); }
    // The devices of the topology on both sides of the loop (the simulator puts them all on one).
    int devicesOnTheLoop(const PA& node)
    {
        int out = -1, in = -1;
        page(node).getDevOnOutCount(out);
        page(node).getDevOnInCount(in);
        EXPECT_TRUE(out == 0 || in == 0) << out << " out, " << in << " in";
        return out + in;
    }
};

TEST_F(BridgeP21, AttachingAnswersWithTheDriversCodes)
{
    ASSERT_NO_FATAL_FAILURE(start({"--rate", "0"}));
    const PA bridge = addBridge();
    EXPECT_EQ(intAt(bridge, I_CONN_STATE), 1) << "offline from the start";
    const CPhysBridgeInfo physical = findBridge();
    EXPECT_EQ(net->connectBridge(bridge, CPhysBridgeInfo(), CSTLString("")), IBridge::ATTACH_NO_IDENTITY);
    EXPECT_EQ(net->connectBridge(bridge, physical, CSTLString("")), IBridge::ATTACH_NOT_CONNECTED)
        << "the service is not online";

    ASSERT_EQ(connect(bridge), IBridge::ATTACH_OK);
    EXPECT_EQ(intAt(bridge, I_CONN_STATE), 2);
    EXPECT_EQ(intAt(bridge, CUCBridgeP21::I_BRIDGE_COUNTER), 1) << "one topology read on this connection";
    EXPECT_EQ(devicesOnTheLoop(bridge), 4);
    CCfgBridgeInfo configured;
    ASSERT_TRUE(net->getBridgeInfo(configured, bridge));
    EXPECT_TRUE(configured.m_strSerialNo.isEqual(physical.m_strSerialNo));
    EXPECT_TRUE(configured.m_uniqueID == physical.m_uniqueID);
    EXPECT_TRUE(boolAt(PA_ROOT, I_CFG_CHANGED)) << "the configured serial number was another";
    bool secure = true;
    page(bridge).isSecureConnection(secure);
    EXPECT_FALSE(secure);

    // An identity that names no found bridge.
    std::vector<CPhysDevInfo> found;
    ASSERT_TRUE(net->getPhysDevices(found, bridge));
    ASSERT_FALSE(found.empty());
    CPhysBridgeInfo stranger = physical;
    stranger.m_uniqueID = found[0].m_uniqueID;
    EXPECT_EQ(net->connectBridge(bridge, stranger, CSTLString("")), IBridge::ATTACH_FAILED);
    EXPECT_EQ(intAt(bridge, I_CONN_STATE), 2) << "the connection stays";

    // Attaching a connected bridge again connects anew.
    const int accepts = simulatorCount("tcp_accepts");
    EXPECT_EQ(net->connectBridge(bridge, physical, CSTLString("")), IBridge::ATTACH_OK);
    EXPECT_EQ(intAt(bridge, I_CONN_STATE), 2);
    EXPECT_EQ(simulatorCount("tcp_accepts"), accepts + 1);
}

TEST_F(BridgeP21, StatusFlagsAndInputsReachTheBridgeAndItsPage)
{
    ASSERT_NO_FATAL_FAILURE(start({"--rate", "0"}));
    const PA bridge = addBridge();
    ASSERT_EQ(connect(bridge), IBridge::ATTACH_OK);
    command("flag line 1");
    command("flag loop 1");
    command("gpi 1 1");
    command("gpi 2 1");
    command("gpi 3 0");
    EXPECT_TRUE(waitFor([&] {
        return boolAt(bridge, CUCBridgeP21::I_BRIDGE_STATUS_1) && boolAt(bridge, CUCBridgeP21::I_BRIDGE_STATUS_3);
    }));
    EXPECT_FALSE(boolAt(bridge, CUCBridgeP21::I_BRIDGE_STATUS_2));

    // Input 1 is high at state 1; inputs 2 and 3 are open at state 0.
    struct SInput {
        void (IBridgeP21UI::*get)(bool&, int&, int&);
        bool level;
    };
    const SInput inputs[] = {{&IBridgeP21UI::getGPI1State, true},
                             {&IBridgeP21UI::getGPI2State, false},
                             {&IBridgeP21UI::getGPI3State, true}};
    EXPECT_TRUE(waitFor([&] {
        bool level = false;
        int a = 0, b = 0;
        (page(bridge).*inputs[1].get)(level, a, b);
        return !level;
    }));
    for (const SInput& input : inputs) {
        bool level = !input.level;
        int action1 = -1, action2 = -1;
        (page(bridge).*input.get)(level, action1, action2);
        EXPECT_EQ(level, input.level);
        EXPECT_GE(action1, 0);
        EXPECT_LE(action1, 4);
        EXPECT_GE(action2, 0);
        EXPECT_LE(action2, 4);
    }

    // An unchanged topology id leaves the topology read alone.
    const int reads = simulatorCount("request_4");
    command("flag line 0");
    EXPECT_TRUE(waitFor([&] { return !boolAt(bridge, CUCBridgeP21::I_BRIDGE_STATUS_1); }));
    EXPECT_EQ(simulatorCount("request_4"), reads);
}

TEST_F(BridgeP21, ANewTopologyRebindsTheDevices)
{
    ASSERT_NO_FATAL_FAILURE(start({"--rate", "0"}));
    const PA bridge = addBridge({DEVICE_TYPE_NS::E_P1_M70_4, DEVICE_TYPE_NS::E_P1_M70_4});
    ASSERT_EQ(connect(bridge), IBridge::ATTACH_OK);
    ASSERT_TRUE(bindBySerial(devices[0], bridge, 1001));
    ASSERT_TRUE(bindBySerial(devices[1], bridge, 1002));
    EXPECT_EQ(intAt(devices[1], I_CONN_STATE), 2);
    const int counter = intAt(bridge, CUCBridgeP21::I_BRIDGE_COUNTER);

    command("remove 1002");
    EXPECT_TRUE(waitFor([&] { return intAt(devices[1], I_CONN_STATE) == 1; })) << "bound, offline";
    EXPECT_EQ(intAt(devices[0], I_CONN_STATE), 2);
    EXPECT_EQ(intAt(bridge, CUCBridgeP21::I_BRIDGE_COUNTER), counter + 1);

    command("add 1002 1.1");
    EXPECT_TRUE(waitFor([&] { return intAt(devices[1], I_CONN_STATE) == 2; })) << "back online";
}

TEST_F(BridgeP21, UploadingABridgeTakesItsDevicesFromTheTopology)
{
    ASSERT_NO_FATAL_FAILURE(start({"--rate", "0"}));
    PA bridge = PA_NONE;
    ASSERT_EQ(net->uploadBridgeConfig(bridge, findBridge(), CSTLString("")), CNetwork::RC_CONNECTED);
    CSTLVector<tagPROP_ADDR_BF> list;
    ASSERT_TRUE(net->getDevices(list, bridge));
    ASSERT_EQ(list.size(), 4);
    const int types[] = {DEVICE_TYPE_NS::E_P1_M70_4, DEVICE_TYPE_NS::E_P1_M70_4, DEVICE_TYPE_NS::E_P38_VT_7000_Q,
                         DEVICE_TYPE_NS::E_P34_M30_8};
    for (int32_t i = 0; i < list.size(); ++i) {
        CCfgDevInfo info;
        ASSERT_TRUE(net->getDevInfo(info, list[i]));
        EXPECT_EQ(info.m_devType, types[i]) << i;
        EXPECT_EQ(intAt(list[i], I_CONN_STATE), 2) << i;
    }
}

TEST_F(BridgeP21, SynchronisingTheBridgeRunsItsModulesAndReportsTheMode)
{
    ASSERT_NO_FATAL_FAILURE(start({"--rate", "0"}));
    const PA bridge = addBridge();
    ASSERT_FALSE(net->downloadNode(bridge, true)) << "not connected";
    ASSERT_EQ(connect(bridge), IBridge::ATTACH_OK);
    const int controls = simulatorCount("request_3");
    ASSERT_TRUE(net->downloadNode(bridge, true));
    EXPECT_EQ(intAt(bridge, I_CONN_STATE), 3);
    EXPECT_EQ(simulatorCount("request_3"), controls + 1) << "the subnet control went out";
    ASSERT_TRUE(net->uploadNode(bridge, false));
    EXPECT_EQ(intAt(bridge, I_CONN_STATE), 2);
}

TEST_F(BridgeP21, ASynchronousDownloadWaitsForTheSubnetControlUpdateInFlight)
{
    ASSERT_NO_FATAL_FAILURE(start({"--rate", "0"}));
    const PA bridge = addBridge();
    ASSERT_EQ(connect(bridge), IBridge::ATTACH_OK);
    ASSERT_TRUE(net->downloadNode(bridge, true)) << "the subnet control now updates on its own";
    command("fault delay,what=reply,id=3,ms=300,next=1");
    const int controls = simulatorCount("request_3");

    setAt(bridge, I_SUBNET_MUTE_IND, true);
    ASSERT_TRUE(waitFor([&] { return simulatorCount("request_3") == controls + 1; })) << "the update went out";
    EXPECT_TRUE(net->downloadNode(bridge, true));
    EXPECT_EQ(intAt(bridge, I_CONN_STATE), 3);
    // Had the download not waited for the update's reply, it would have found the bridge's values
    // unconfirmed and sent them again, over the update's message.
    EXPECT_EQ(simulatorCount("request_3"), controls + 1) << "the confirmed update left nothing to send";
    EXPECT_EQ(simulatorCount("fault_delay"), 1);
    EXPECT_EQ(subnetControlField("mute"), 1);
    EXPECT_EQ(subnetControlField("counter"), 1);
}

TEST_F(BridgeP21, TheOlderOfTheDevicesAndTheBridgesCommandsGoesFirst)
{
    ASSERT_NO_FATAL_FAILURE(start({"--rate", "0", "--amps", "1.1"}));
    const PA bridge = addBridge({DEVICE_TYPE_NS::E_P1_M70_4});
    ASSERT_EQ(connect(bridge), IBridge::ATTACH_OK);
    ASSERT_TRUE(bindBySerial(devices[0], bridge, 1001));
    ASSERT_TRUE(net->downloadNode(bridge, true));
    ASSERT_TRUE(net->downloadNode(devices[0], false));
    const int commands = commandsCarriedOut();
    const int controls = simulatorCount("request_3");
    // The first session's reply comes late, so commands pile up behind it.
    command("fault delay,what=reply,id=2,ms=300,next=1");

    // A mute and a subnet mute become due in one service step: the devices' command is taken
    // first, and the bridge's waits with the older order number.
    net->lock();
    setAt(withChannel(devices[0], 1), I_MUTE_IND, true);
    setAt(bridge, I_SUBNET_MUTE_IND, true);
    net->unlock();
    ASSERT_TRUE(waitFor([&] { return commandsCarriedOut() == commands + 1; }));
    EXPECT_EQ(simulatorCount("request_3"), controls);
    // A newer device command meanwhile.
    setAt(withChannel(devices[0], 2), I_MUTE_IND, true);

    ASSERT_TRUE(waitFor([&] { return simulatorCount("request_3") == controls + 1; }));
    EXPECT_EQ(commandsCarriedOut(), commands + 1) << "the bridge's older command went first";
    EXPECT_TRUE(waitFor([&] { return commandsCarriedOut() == commands + 2; }));
    EXPECT_TRUE(waitFor([&] { return ampField(1001, "mute") == 0x3; }));
}

} // namespace
