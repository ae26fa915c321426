// Attaching a bridge while the rest of the service goes on: the round trips of the attach run
// without the tree lock, so readers, other bridges' changes and the service loop are not held up
// by a bridge that is slow to answer; the bridge being attached looks as it did before, cannot be
// removed or attached twice meanwhile, and is an ordinary node again once the attach has ended.
// The bridge's connection is a stand-in whose connect the test holds until it lets it go.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

#include "VorUzu/BridgeP21.h"
#include "VorUzu/comm/CmdExecuter.h"
#include "VorUzu/comm/IEthServerNode.h"
#include "VorUzu/comm/ISlotServer.h"
#include "VorUzu/model/BridgeInfo.h"
#include "VorUzu/model/BridgeUIDValue.h"
#include "VorUzu/model/DeviceFactory.h"
#include "VorUzu/model/PhysBridgeInfo.h"
#include "VorUzu/model/UniqueIDFactory.h"
#include "core/STLString.h"
#include "core/STLVector.h"
#include "tests/VorUzu/support/NetworkTestService.h"

namespace {

using nettest::CNetworkTestService;
using PA = tagPROP_ADDR_BF;
using namespace std::chrono_literals;

// Real-time bound of the waits for the attaching thread; it only matters when a test fails.
constexpr auto kAttachBound = 5s;

// A bridge connection whose connect waits until the test lets it go (and then finds no bridge),
// or until the bound passes, which the test reads as having been held up itself.
class CHeldConnection : public ISlotServer, public IEthServerNode {
public:
    // Until the attach is inside its connect; false when it did not get there in time.
    bool waitUntilConnecting()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, kAttachBound, [this] { return m_bConnecting; });
    }
    void letGo()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bLetGo = true;
        }
        m_changed.notify_all();
    }
    bool gaveUpWaiting()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_bGaveUp;
    }

    int connect(const CBridgeInfo&, const CSTLString&) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_bConnecting = true;
        m_changed.notify_all();
        m_bGaveUp = !m_changed.wait_for(lock, kAttachBound, [this] { return m_bLetGo; });
        return CONNECT_NO_ANSWER;
    }
    int reconnect(const CSTLString&) override { return CONNECT_NO_ANSWER; }
    bool queryForBridges(std::vector<CBridgeInfo>&) override { return false; }
    void getFastMeterData(CFastMeterDataMsg*& out) override { out = nullptr; }
    void getIndicatorData(CIndicatorDataMsg*& out) override { out = nullptr; }
    void getBridgeStatus(CBridgeStatusMsg*& out) override { out = nullptr; }
    bool disconnect() override { return true; }
    bool sendCommand(const CComMsgPacket&) override { return false; }
    bool takeReply(CComMsgPacket&) override { return false; }

    void onDataPacket(const uint8_t*, size_t, uint32_t) override {}
    void onControlDatagram(const CEthCtrlDatagram&, uint32_t) override {}
    void setServer(CEthServer*) override {}
    int32_t getAdapterId() const override { return 0; }
    uint32_t getBridgeIp() const override { return 0; }
    bool isQuerying() const override { return false; }
    bool isConnected() const override { return false; }
    bool isConnecting() const override { return false; }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_bConnecting = false;
    bool m_bLetGo = false;
    bool m_bGaveUp = false;
};

class NetworkAttach : public testing::Test {
protected:
    void SetUp() override
    {
        // Every bridge of this service talks through the held connection.
        service->getDeviceFactory()->setBridgeCreator([this](const CBridgeTypeInfo& type, int subnet, CEthServer*) -> IBridge* {
            return new CBridgeP21(type, subnet, std::make_unique<CCmdExecuter>(&connection, &connection, service->getTicker()));
        });
        attached = service.addBridge(1);
        other = service.addBridge(2);
        ASSERT_TRUE(service->goOnline());
        CBridgeInfo found;
        found.m_identity = 4711;
        service->lock();
        physical.m_uniqueID = service->getUniqueIDFactory()->getBridgeUID(CBridgeUIDValue(found));
        service->unlock();
        physical.m_strSerialNo = "00004711";
    }

    int connState(const PA& bridge)
    {
        int state = -1;
        EXPECT_TRUE(service->getProperty(makePA(bridge, I_CONN_STATE), state));
        return state;
    }

    CHeldConnection connection;  // outlives the service's bridges
    CNetworkTestService service;
    PA attached = PA_NONE;
    PA other = PA_NONE;
    CPhysBridgeInfo physical;
};

TEST_F(NetworkAttach, TheTreeStaysOpenWhileABridgeIsSlowToAnswer)
{
    std::future<int> attach = std::async(std::launch::async, [this] {
        return service->connectBridge(attached, physical, CSTLString(""));
    });
    ASSERT_TRUE(connection.waitUntilConnecting());

    // Readers and the other bridges' changes go on while the connect waits for its answer.
    CSTLVector<PA> bridges;
    EXPECT_TRUE(service->getBridges(bridges, PA_ROOT));
    EXPECT_EQ(bridges.size(), 2);
    EXPECT_EQ(connState(attached), 1) << "offline, as before the attach";
    service.setLabel(other, "Stage left");
    EXPECT_EQ(service.label(other), "Stage left");
    PA device;
    EXPECT_TRUE(service->addDevice(device, DEVICE_TYPE_NS::E_P1_M70_4, other));

    // The attaching bridge stays: it is neither removed nor attached a second time meanwhile.
    EXPECT_FALSE(service->removeBridge(attached));
    EXPECT_EQ(service->connectBridge(attached, physical, CSTLString("")), IBridge::ATTACH_FAILED);
    service->goOffline();
    EXPECT_FALSE(service->newConfig()) << "the attaching bridge would go with the configuration";
    EXPECT_FALSE(connection.gaveUpWaiting()) << "the calls above waited for the connect's round trip";

    connection.letGo();
    ASSERT_EQ(attach.wait_for(kAttachBound), std::future_status::ready);
    EXPECT_EQ(attach.get(), CCmdExecuter::CONNECT_RESULT_NO_ANSWER);
    EXPECT_EQ(connState(attached), 1);
    EXPECT_TRUE(service->removeBridge(attached)) << "an ordinary node once the attach has ended";
    EXPECT_TRUE(service->newConfig());
}

} // namespace
