#pragma once
// A network service of a test's own: its Ethernet server on the loopback only, its loops on a
// test clock (or, for runs against the bridge simulator, on the real one), started when made and
// shut down when destroyed. Helpers build a tree through the
// service's own operations.
#include <atomic>
#include <cstdint>
#include <string>

#include "VorUzu/Network.h"
#include "VorUzu/model/DeviceType.h"
#include "VorUzu/model/UCBridgeP21.h"
#include "platform/Clock.h"

namespace nettest {

class CNetworkTestService {
public:
    enum EClock { TEST_CLOCK, REAL_CLOCK };
    explicit CNetworkTestService(EClock clockKind = TEST_CLOCK);
    ~CNetworkTestService();
    CNetworkTestService(const CNetworkTestService&) = delete;
    CNetworkTestService& operator=(const CNetworkTestService&) = delete;

    CNetwork& operator*() { return network; }
    CNetwork* operator->() { return &network; }

    // A bridge of the given subnet, or a device of the type appended to the bridge; the test
    // fails when the service refuses.
    tagPROP_ADDR_BF addBridge(int subnet);
    tagPROP_ADDR_BF addDevice(const tagPROP_ADDR_BF& bridge, int type = DEVICE_TYPE_NS::E_P1_M70_4);
    tagPROP_ADDR_BF channel(const tagPROP_ADDR_BF& device, int n);
    // The device's configured position on its bridge.
    int positionOf(const tagPROP_ADDR_BF& device);
    std::string label(const tagPROP_ADDR_BF& node);
    void setLabel(const tagPROP_ADDR_BF& node, const char* text);

    platform::TestClock clock;
    CNetwork network;
};

// Everything a configuration file keeps of the service's tree, without addresses: devices by
// their bridge's subnet and their position, channels by number, group members by those names.
std::string describe(CNetworkTestService& service);

// A bridge node without a network behind it that counts the service loops' calls; the tests
// that install it (CCountingBridge::install) observe the loops through it.
class CCountingBridge : public CUCBridgeP21 {
public:
    using CUCBridgeP21::CUCBridgeP21;
    static void install(CNetwork& network);

    bool isConnected() override { return connected; }
    bool connect() override { return connected = true; }
    bool disconnect() override
    {
        connected = false;
        return true;
    }
    void service() override { ++services; }
    void process() override { ++processes; }
    bool hasPendingWork() override { return pending; }

    std::atomic<bool> connected{false};
    std::atomic<bool> pending{false};
    std::atomic<int> services{0};
    std::atomic<int> processes{0};
};

} // namespace nettest
