#pragma once
// The driver of the end-to-end tests, assembled from the stand-in bridge and amplifier nodes: a
// network service with the one tree, a real ticker and the meter-data service; an Ethernet
// server on the Local Host slot only (127.0.0.1, nothing else is ever looked at); and the two
// service threads as steps that the test runs itself in a bounded loop.
//
// The periodic step of each connected bridge runs at most every 100 ms, as on the service's
// thread; the processing step runs on every turn and takes one meter message (or pair) per
// bridge, so a condition checked between turns sees each message on its own. Only the test's
// thread touches the tree, so the service's locks need do nothing; the ticker, listener and
// connection threads meet the driver in the executer, as they do in the program.
#include "tests/VorUzu/comm/support/TestAmp.h"
#include "tests/VorUzu/comm/support/TestBridge.h"
#include "tests/VorUzu/model/support/NodeTestServices.h"

#include "VorUzu/comm/EthServer.h"
#include "VorUzu/comm/MeterDataService.h"
#include "VorUzu/comm/Ticker.h"
#include "platform/LocalAdapters.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

class CBridgeInfo;

namespace e2etest {

class CTestBridgeAssembly {
public:
    CTestBridgeAssembly();
    ~CTestBridgeAssembly();
    CTestBridgeAssembly(const CTestBridgeAssembly&) = delete;
    CTestBridgeAssembly& operator=(const CTestBridgeAssembly&) = delete;

    // False when the program's port on the loopback could not be opened (another process).
    bool isListening();

    CRoot& root() { return m_services.root(); }
    IMeterDataService& meterData() { return m_services.meterData(); }

    CTestBridge& addBridge(int subnet);
    tagPROP_ADDR_BF addAmp(CTestBridge& bridge, int type);
    CTestAmp& amp(tagPROP_ADDR_BF device);

    // Discovers the bridge at the address and attaches the bridge node to it: the connect
    // result, or the bridge node's own failure codes.
    int attach(CTestBridge& bridge, uint32_t ip, const std::string& password = "");
    // Binds the configured device to the identity that the bridge's topology lists under the
    // serial number; false when the topology has none or the hub refuses.
    bool bindBySerial(CTestBridge& bridge, tagPROP_ADDR_BF device, uint32_t serial);

    // One turn of the service threads; true when meter data is still queued.
    bool step();
    // Turns until the condition holds (checked before every turn), sleeping 5 ms after turns
    // that left nothing queued; false when the limit passes first.
    template <typename Condition>
    bool runUntil(Condition condition, std::chrono::milliseconds limit = std::chrono::milliseconds(3000))
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            if (!step())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    // Turns for the whole time.
    void runFor(std::chrono::milliseconds time)
    {
        runUntil([] { return false; }, time);
    }

private:
    // The tree's service with a ticker and a meter-data service of its own.
    class CServices : public nodetest::CNodeTestServices {
    public:
        ITicker* getTicker() override { return &m_ticker; }
        IMeterDataService* getMeterDataService() override { return &m_meterData; }
        CMeterDataService& meterData() { return m_meterData; }

    private:
        CTicker m_ticker;
        CMeterDataService m_meterData;
    };

    std::vector<CTestBridge*> connectedBridges();

    platform::FixedLocalAdapters m_noAdapters;
    platform::ScopedLocalAdapters m_scopedAdapters{m_noAdapters};
    CServices m_services;
    CEthServer m_server;
    std::chrono::steady_clock::time_point m_lastService;
};

} // namespace e2etest
