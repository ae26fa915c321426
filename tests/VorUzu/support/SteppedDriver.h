#pragma once
// The bridge driver for end-to-end tests that drive the service threads themselves: a network
// service with the one tree, a real ticker and the meter-data service; the driver's bridge class
// (CBridgeP21) with the stand-in amplifiers of TestAmp.h; an Ethernet server on the Local Host
// slot only (127.0.0.1, nothing else is ever looked at); and the service's two threads as steps
// that the test runs itself in a bounded loop.
//
// The periodic step of each connected bridge runs at most every 100 ms, as on the service's
// thread; the processing step runs on every turn and takes one meter message (or pair) per
// bridge, so a condition checked between turns sees each message on its own. Only the test's
// thread touches the tree, so the service's locks need do nothing; the ticker, listener and
// connection threads meet the driver in the executer, as they do in the program.
#include "tests/VorUzu/model/support/NodeTestServices.h"
#include "tests/VorUzu/support/TestAmp.h"

#include "VorUzu/BridgeP21.h"
#include "VorUzu/comm/EthServer.h"
#include "VorUzu/comm/MeterDataService.h"
#include "VorUzu/comm/Ticker.h"
#include "platform/LocalAdapters.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace e2etest {

class CSteppedDriver {
public:
    CSteppedDriver();
    ~CSteppedDriver();
    CSteppedDriver(const CSteppedDriver&) = delete;
    CSteppedDriver& operator=(const CSteppedDriver&) = delete;

    // False when the program's port on the loopback could not be opened (another process).
    bool isListening();

    CRoot& root() { return m_services.root(); }
    IMeterDataService& meterData() { return m_services.meterData(); }

    CBridgeP21& addBridge(int subnet);
    tagPROP_ADDR_BF addAmp(CBridgeP21& bridge, int type);
    CTestAmp& amp(tagPROP_ADDR_BF device);
    // The bridge's connection state (property 9).
    int state(CBridgeP21& bridge);

    // Connects the bridge node (the service's threads run its steps from now on) and attaches it
    // to the bridge found at the address: the attach result.
    int attach(CBridgeP21& bridge, uint32_t ip, const std::string& password = "");
    // Binds the configured device to the identity that the bridge's topology lists under the
    // serial number; false when the topology has none or the hub refuses.
    bool bindBySerial(CBridgeP21& bridge, tagPROP_ADDR_BF device, uint32_t serial);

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

    std::vector<IBridge*> connectedBridges();

    platform::FixedLocalAdapters m_noAdapters;
    platform::ScopedLocalAdapters m_scopedAdapters{m_noAdapters};
    CServices m_services;
    CEthServer m_server;
    std::chrono::steady_clock::time_point m_lastService;
};

} // namespace e2etest
