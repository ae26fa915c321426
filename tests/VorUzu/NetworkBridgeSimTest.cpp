// The network service against the bridge simulator on the loopback, where the network takes
// part: the bridge search (which does not hold the tree lock while it waits for answers),
// uploading a found bridge with its amplifiers (refused for a taken subnet or a wrong password,
// leaving nothing behind), synchronising nodes, a physical device's configured counterpart, the
// password of a bridge outside the tree, and a shutdown that returns with a silent bridge
// connected. Real time with bounded waits; the program listens on 127.0.0.1, the simulated
// bridges are 127.0.0.2 and after.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "VorUzu/comm/EthServer.h"
#include "VorUzu/model/CfgBridgeInfo.h"
#include "VorUzu/model/CfgDevInfo.h"
#include "VorUzu/model/DeviceType.h"
#include "VorUzu/model/IUcaChangeNotify.h"
#include "VorUzu/model/PhysBridgeInfo.h"
#include "VorUzu/model/PhysDevInfo.h"
#include "core/STLString.h"
#include "core/STLVector.h"
#include "tests/core/support/Eventually.h"
#include "tests/VorUzu/support/NetworkTestService.h"
#include "tests/bridgesim/harness/SimulatorProcess.h"
#include "tests/bridgesim/harness/BridgePortsBusy.h"
#include "tests/bridgesim/harness/PortFree.h"

namespace {

using nettest::CNetworkTestService;
using testsupport::eventually;
using namespace std::chrono_literals;
using PA = tagPROP_ADDR_BF;

constexpr auto kSimulatorBound = 10s;

constexpr uint32_t kProgramHost = 0x7F000001;  // 127.0.0.1
constexpr uint32_t kFirstBridgeHost = 0x7F000002;
constexpr uint32_t kDiscoveryHost = 0x7FFFFFFF;  // where the simulator hears the search
constexpr uint16_t kBridgePort = 65103;

class NetworkBridgeSim : public testing::Test {
protected:
    void SetUp() override
    {
        if (!bridgesim::udpPortFree(kProgramHost, CEthServer::ETH_LISTEN_PORT))
            VOLMARA_BRIDGE_PORTS_BUSY("127.0.0.1:" << CEthServer::ETH_LISTEN_PORT << " is in use by another process");
        service = std::make_unique<CNetworkTestService>(CNetworkTestService::REAL_CLOCK);
    }

    void start(std::vector<std::string> arguments)
    {
        sim = std::make_unique<bridgesim::SimulatorProcess>(std::move(arguments));
        if (!sim->start() && (!bridgesim::udpPortFree(kFirstBridgeHost, kBridgePort) || !bridgesim::udpPortFree(kDiscoveryHost, kBridgePort)))
            VOLMARA_BRIDGE_PORTS_BUSY("the simulator's ports are in use by another process");
        ASSERT_TRUE(sim->running()) << sim->error();
    }
    void command(const std::string& line)
    {
        const std::string answer = sim->command(line);
        ASSERT_EQ(answer.rfind("OK", 0), 0u) << line << ": " << answer;
    }

    // Starts the simulator and searches until every bridge it simulates is found (into found).
    void startAndFind(std::vector<std::string> arguments, std::size_t bridges)
    {
        ASSERT_NO_FATAL_FAILURE(start(std::move(arguments)));
        if (IsSkipped())
            return;
        found = find(bridges);
        ASSERT_EQ(found.size(), bridges);
    }
    // Uploads a found bridge with its devices into the tree; it must connect.
    void connect(std::size_t index, PA& bridge)
    {
        ASSERT_EQ(net().uploadBridgeConfig(bridge, found[index], ""), CNetwork::RC_CONNECTED);
    }
    // One simulated bridge with the arguments, found, online and uploaded into the tree.
    void connectOneBridge(std::vector<std::string> arguments, PA& bridge)
    {
        ASSERT_NO_FATAL_FAILURE(startAndFind(std::move(arguments), 1));
        if (IsSkipped())
            return;
        ASSERT_TRUE(net().goOnline());
        ASSERT_NO_FATAL_FAILURE(connect(0, bridge));
    }

    // The bridges the search finds, in the order of their addresses.
    std::vector<CPhysBridgeInfo> find(std::size_t expected)
    {
        std::vector<CPhysBridgeInfo> found;
        // A query round may miss an answer that is late; the search is asked again then.
        for (int attempt = 0; attempt < 3 && found.size() != expected; ++attempt)
            EXPECT_TRUE(net().findBridges(found));
        std::sort(found.begin(), found.end(), [](const CPhysBridgeInfo& a, const CPhysBridgeInfo& b) {
            return std::string(a.m_strIPAddress.c_str()) < std::string(b.m_strIPAddress.c_str());
        });
        return found;
    }

    int connState(const PA& node)
    {
        int state = -1;
        net().getProperty(makePA(node, I_CONN_STATE), state);
        return state;
    }

    CNetwork& net() { return service->network; }

    std::unique_ptr<CNetworkTestService> service;
    std::unique_ptr<bridgesim::SimulatorProcess> sim;
    std::vector<CPhysBridgeInfo> found;
};

TEST_F(NetworkBridgeSim, SearchFindsEveryBridgeWithItsIdentityAndKeepsTheTreeFree)
{
    ASSERT_NO_FATAL_FAILURE(start({"--bridges", "2", "--subnet", "5", "--answer-every-query"}));
    if (IsSkipped())
        return;
    // While the search waits for its query rounds, other threads take the tree lock.
    auto search = std::async(std::launch::async, [&] {
        std::vector<CPhysBridgeInfo> found;
        const bool ok = net().findBridges(found);
        return std::make_pair(ok, found);
    });
    int lockedDuringSearch = 0;
    while (search.wait_for(20ms) != std::future_status::ready) {
        auto locked = std::async(std::launch::async, [&] {
            net().lockAll();
            net().unlockAll();
        });
        ASSERT_EQ(locked.wait_for(kSimulatorBound), std::future_status::ready);
        if (search.wait_for(0ms) != std::future_status::ready)
            ++lockedDuringSearch;
    }
    EXPECT_GT(lockedDuringSearch, 0);
    auto [ok, first] = search.get();
    ASSERT_TRUE(ok);

    found = find(2);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_STREQ(found[0].m_strIPAddress.c_str(), "127.0.0.2");
    EXPECT_STREQ(found[1].m_strIPAddress.c_str(), "127.0.0.3");
    EXPECT_STREQ(found[0].m_strSerialNo.c_str(), "00500001");
    EXPECT_STREQ(found[1].m_strSerialNo.c_str(), "00500002");
    EXPECT_EQ(found[0].m_nSubnet, 5);
    EXPECT_EQ(found[1].m_nSubnet, 6);
    for (const CPhysBridgeInfo& bridge : found) {
        EXPECT_TRUE(bridge.m_bSupported);
        EXPECT_GT(bridge.m_strModel.size(), 0);
        EXPECT_FALSE(bridge.m_uniqueID.isEmpty());
        // What the bridge selection lists of each: its firmware, compatibility and devices.
        EXPECT_STREQ(bridge.m_strVersion.c_str(), "1.02");
        EXPECT_TRUE(bridge.m_bVersionCompatible);
        EXPECT_FALSE(bridge.m_bVersionMark);
        EXPECT_GT(bridge.m_nDeviceCount, 0u);
    }
    EXPECT_FALSE(found[0].m_uniqueID == found[1].m_uniqueID);
    // A bridge seen before keeps its identity.
    for (const CPhysBridgeInfo& again : first) {
        for (const CPhysBridgeInfo& bridge : found)
            if (std::string(again.m_strIPAddress.c_str()) == bridge.m_strIPAddress.c_str()) {
                EXPECT_TRUE(again.m_uniqueID == bridge.m_uniqueID);
            }
    }
}

TEST_F(NetworkBridgeSim, UploadingABridgeBuildsItsDevicesAndSynchronises)
{
    PA bridge;
    ASSERT_NO_FATAL_FAILURE(connectOneBridge({"--amps", "1.1x2,5.3,4.5"}, bridge));
    if (IsSkipped())
        return;
    // The configured bridge takes over what the found bridge reported.
    CCfgBridgeInfo configured;
    ASSERT_TRUE(net().getBridgeInfo(configured, bridge));
    EXPECT_STREQ(configured.m_strSerialNo.c_str(), found[0].m_strSerialNo.c_str());
    EXPECT_STREQ(configured.m_strIPAddress.c_str(), found[0].m_strIPAddress.c_str());
    EXPECT_STREQ(configured.m_strVersion.c_str(), "1.02");
    CSTLVector<PA> devices;
    ASSERT_TRUE(net().getDevices(devices, bridge));
    ASSERT_EQ(devices.size(), 4);
    for (int32_t d = 0; d < devices.size(); ++d) {
        CCfgDevInfo info;
        ASSERT_TRUE(net().getDevInfo(info, devices[d]));
        EXPECT_EQ(info.m_nDeviceNumber, d + 1);
        EXPECT_NE(info.m_devType, DEVICE_TYPE_NS::E_UNKNOWN_DEVICE) << d;
        EXPECT_FALSE(info.m_uniqueID.isEmpty()) << d;
    }
    // The same subnet again is refused before anything is sent.
    PA again;
    EXPECT_EQ(net().uploadBridgeConfig(again, found[0], ""), CNetwork::RC_BRIDGE_NOT_ADDED);

    // Once the devices are online they synchronise in both directions, and so does the bridge.
    ASSERT_TRUE(eventually([&] { return connState(devices[0]) >= 2; })) << connState(devices[0]);
    EXPECT_TRUE(net().uploadNode(devices[0], false));
    EXPECT_TRUE(net().downloadNode(devices[0], false));
    EXPECT_TRUE(net().uploadNode(bridge, false));

    // A physical device's configured counterpart: removed, then added back from the network,
    // typed and bound.
    std::vector<CPhysDevInfo> physical;
    ASSERT_TRUE(net().getPhysDevices(physical, bridge));
    ASSERT_EQ(physical.size(), 4u);
    ASSERT_TRUE(net().removeDevice(devices[3]));
    PA added;
    EXPECT_EQ(net().addPhysDevice(added, bridge, physical[3].m_uniqueID), CNetwork::PHYS_TYPED);
    CCfgDevInfo info;
    ASSERT_TRUE(net().getDevInfo(info, added));
    EXPECT_TRUE(info.m_uniqueID == physical[3].m_uniqueID);
    EXPECT_EQ(info.m_nDeviceNumber, 4);

    // A copy is never bound to the source's amplifier and shows no serial number; a moved
    // device keeps the serial number it showed.
    CCfgDevInfo source;
    ASSERT_TRUE(net().getDevInfo(source, devices[1]));
    ASSERT_GT(source.m_strSerialNo.size(), 0);
    PA copied;
    ASSERT_TRUE(net().addDeviceCopy(copied, bridge, devices[1]));
    ASSERT_TRUE(net().getDevInfo(info, copied));
    EXPECT_TRUE(info.m_uniqueID.isEmpty());
    EXPECT_EQ(info.m_strSerialNo.size(), 0);
    PA moved;
    ASSERT_TRUE(net().addDeviceMove(moved, bridge, devices[1]));
    ASSERT_TRUE(net().getDevInfo(info, moved));
    EXPECT_STREQ(info.m_strSerialNo.c_str(), source.m_strSerialNo.c_str());
    EXPECT_TRUE(info.m_uniqueID.isEmpty());

    // Binding the copy to the source's amplifier gives the copy that serial number and takes it
    // from the moved device, which shows it without being bound.
    ASSERT_TRUE(net().getDevices(devices, bridge));
    PA copy;
    for (int32_t d = 0; d < devices.size(); ++d)
        if (net().getDevInfo(info, devices[d]) && info.m_strSerialNo.size() == 0)
            copy = devices[d];
    ASSERT_FALSE(copy == PA());
    ASSERT_TRUE(net().associateDevice(copy, source.m_uniqueID));
    ASSERT_TRUE(net().getDevInfo(info, copy));
    EXPECT_STREQ(info.m_strSerialNo.c_str(), source.m_strSerialNo.c_str());
    ASSERT_TRUE(net().getDevInfo(info, moved));
    EXPECT_EQ(info.m_strSerialNo.size(), 0);
}

TEST_F(NetworkBridgeSim, AnAmplifierOfAnUnknownModelBecomesAnUnknownDevice)
{
    PA bridge;
    ASSERT_NO_FATAL_FAILURE(connectOneBridge({"--amps", "1.1,1.0"}, bridge));
    if (IsSkipped())
        return;
    std::vector<CPhysDevInfo> physical;
    ASSERT_TRUE(net().getPhysDevices(physical, bridge));
    ASSERT_EQ(physical.size(), 2u);
    CSTLVector<PA> devices;
    ASSERT_TRUE(net().getDevices(devices, bridge));
    ASSERT_EQ(devices.size(), 2);
    ASSERT_TRUE(net().removeDevice(devices[1]));
    PA added;
    EXPECT_EQ(net().addPhysDevice(added, devices[0], physical[1].m_uniqueID), CNetwork::PHYS_UNKNOWN);
    CCfgDevInfo info;
    ASSERT_TRUE(net().getDevInfo(info, added));
    EXPECT_EQ(info.m_devType, DEVICE_TYPE_NS::E_UNKNOWN_DEVICE);
    EXPECT_EQ(info.m_nDeviceNumber, 1);  // put at the position of the device given
    EXPECT_TRUE(info.m_uniqueID == physical[1].m_uniqueID);
}

TEST_F(NetworkBridgeSim, PasswordsOfSecureBridges)
{
    ASSERT_NO_FATAL_FAILURE(startAndFind({"--password", "secret"}, 1));
    if (IsSkipped())
        return;
    const std::string before = nettest::describe(*service);

    // The password of a bridge outside the tree changes only while the network is offline.
    EXPECT_EQ(net().setPhysBridgePassword(found[0], "secret", "newer"), 1);
    ASSERT_TRUE(net().goOnline());
    EXPECT_EQ(net().setPhysBridgePassword(found[0], "newer", "other"), CNetwork::RC_BUSY_ONLINE);

    // A wrong password leaves no bridge behind.
    PA bridge;
    const int refused = net().uploadBridgeConfig(bridge, found[0], "secret");
    EXPECT_NE(refused, CNetwork::RC_CONNECTED);
    EXPECT_NE(refused, CNetwork::RC_CONFIG_NOT_READ);
    EXPECT_EQ(nettest::describe(*service), before);
    EXPECT_EQ(net().uploadBridgeConfig(bridge, found[0], "newer"), CNetwork::RC_CONNECTED);
}

// Counts the announcements of the configuration's change, from whichever thread makes them.
struct SCfgChangedCount : IUcaChangeNotify {
    void onPropertyChanged(const tagPROP_ADDR_BF& address, uint32_t) override
    {
        if (address == makePA(PA_ROOT, I_CFG_CHANGED))
            ++announced;
    }
    void onNodeAdded(const tagPROP_ADDR_BF&) override {}
    void onNodeRemoved(const tagPROP_ADDR_BF&) override {}
    std::atomic<int> announced{0};
};

TEST_F(NetworkBridgeSim, PairingIsOneChangeAndTakesSerialsOnlyFromUnboundDevices)
{
    PA bridge;
    ASSERT_NO_FATAL_FAILURE(connectOneBridge({}, bridge));
    if (IsSkipped())
        return;
    std::vector<CPhysDevInfo> physical;
    ASSERT_TRUE(net().getPhysDevices(physical, bridge));
    ASSERT_EQ(physical.size(), 4u);
    CSTLVector<PA> uploaded;
    ASSERT_TRUE(net().getDevices(uploaded, bridge));
    ASSERT_EQ(uploaded.size(), 4);
    auto infoOf = [&](const PA& device) {
        CCfgDevInfo info;
        EXPECT_TRUE(net().getDevInfo(info, device));
        return info;
    };
    auto identityOfSerial = [&](const CSTLString& serial) {
        for (const CPhysDevInfo& device : physical)
            if (device.m_strSerialNo.isEqual(serial))
                return device.m_uniqueID;
        ADD_FAILURE() << serial.c_str();
        return CUniqueID();
    };
    // Moved devices show the serial numbers of their amplifiers without being bound, which
    // frees those amplifiers; a new device shows none.
    std::vector<PA> moved(3);
    std::vector<CSTLString> serials(3);
    for (size_t i = 0; i < moved.size(); ++i) {
        serials[i] = infoOf(uploaded[static_cast<int32_t>(i)]).m_strSerialNo;
        ASSERT_TRUE(net().addDeviceMove(moved[i], bridge, uploaded[static_cast<int32_t>(i)]));
        ASSERT_TRUE(infoOf(moved[i]).m_uniqueID.isEmpty());
    }
    PA fresh;
    ASSERT_TRUE(net().addDevice(fresh, DEVICE_TYPE_NS::E_P1_M70_4, bridge));
    const PA stillBound = uploaded[3];

    SCfgChangedCount count;
    ASSERT_TRUE(net().subscribe(&count, PA_ROOT));
    // The third moved device takes its own amplifier back; the second takes the first one's
    // amplifier, whose serial the first then no longer shows; the new device takes the second's
    // amplifier, whose serial the second showed when the pairing began, but the second is bound
    // by now and keeps its binding. A device bound before is refused.
    const std::vector<std::pair<PA, CUniqueID>> pairs = {
        {moved[2], identityOfSerial(serials[2])},
        {moved[1], identityOfSerial(serials[0])},
        {fresh, identityOfSerial(serials[1])},
        {stillBound, identityOfSerial(serials[2])},
    };
    std::vector<bool> bound;
    net().associateDevices(pairs, bound);
    net().unsubscribeAll(&count);
    EXPECT_EQ(bound, (std::vector<bool>{true, true, true, false}));
    EXPECT_EQ(count.announced.load(), 1) << "one pairing, one change";

    const struct {
        const char* what;
        PA device;
        const CSTLString* serial;  // null: shows none
        bool bound;
    } expected[] = {
        {"bound to its own amplifier", moved[2], &serials[2], true},
        {"bound to another amplifier", moved[1], &serials[0], true},
        {"its serial taken by a bound device", moved[0], nullptr, false},
        {"new, bound", fresh, &serials[1], true},
        {"bound before, refused", stillBound, nullptr, true},
    };
    for (const auto& row : expected) {
        const CCfgDevInfo info = infoOf(row.device);
        EXPECT_EQ(!info.m_uniqueID.isEmpty(), row.bound) << row.what;
        if (row.serial) {
            EXPECT_STREQ(info.m_strSerialNo.c_str(), row.serial->c_str()) << row.what;
        } else if (!row.bound) {
            EXPECT_EQ(info.m_strSerialNo.size(), 0) << row.what;
        }
    }
}

TEST_F(NetworkBridgeSim, ShutdownReturnsWithASilentBridgeConnected)
{
    ASSERT_NO_FATAL_FAILURE(startAndFind({"--bridges", "2"}, 2));
    if (IsSkipped())
        return;
    ASSERT_TRUE(net().goOnline());
    PA first;
    PA second;
    ASSERT_NO_FATAL_FAILURE(connect(0, first));
    ASSERT_NO_FATAL_FAILURE(connect(1, second));
    ASSERT_NO_FATAL_FAILURE(command("@127.0.0.3 fault drop,dir=out"));
    ASSERT_NO_FATAL_FAILURE(command("@127.0.0.3 fault drop,dir=in"));
    auto stopped = std::async(std::launch::async, [&] {
        net().goOffline();
        net().shutdown();
    });
    EXPECT_EQ(stopped.wait_for(kSimulatorBound), std::future_status::ready);
}

} // namespace
