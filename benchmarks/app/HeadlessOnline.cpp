// The whole program's going online without its user interface: the same configuration file
// opened into the document over the real network service, then online against the bridges that
// answer on the loopback, as the main frame and its synchronisation dialog do it (every
// configured bridge connected to the found bridge of its subnet, its devices paired by their
// number, every synchronisation request carried out from the network, oldest first), and
// offline again. The whole-program benchmark divides the program's figures by these.
// Prints one "name value" line per figure; exits 1 when a step fails or does not end in time.
// With HOLD_SECONDS it stays online that long before going offline, meters running, so that the
// service's threads can be profiled in their steady state (perf record -p, perf stat); it says
// "holding PID" when the hold begins.
// Usage: volmara_bench_headless SHOW.cfa [LIMIT_SECONDS [HOLD_SECONDS]]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

#include "VorUzu/Network.h"
#include "VorUzu/model/CfgBridgeInfo.h"
#include "VorUzu/model/CfgDevInfo.h"
#include "VorUzu/model/PhysBridgeInfo.h"
#include "VorUzu/model/PhysDevInfo.h"
#include "core/STLVector.h"
#include "document/NetworkSession.h"
#include "document/TarnixDoc.h"
#include "tests/VorUzu/comm/support/Loopback.h"
#include "tests/document/support/ScriptedShell.h"

namespace {

using PA = tagPROP_ADDR_BF;
using Clock = std::chrono::steady_clock;
using CMode = CAppState::CMode;

constexpr int kSynchronised = 3;

// A synchronisation request as the dialog queues it: the node, and whether it was raised by the
// node coming online rather than by the user.
struct SyncRequest {
    PA node;
    bool automatic;
};

// The user interface's part: synchronisation requests arrive from the service's threads.
class SyncQueueShell : public doctest::ScriptedShell {
public:
    void postSyncRequest(unsigned wParam, const tagPROP_ADDR_BF& address) override
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_requests.push_back({address.nodeAddr(), ((wParam >> 16) & 0xFFFFu) != 0});
    }
    std::deque<SyncRequest> take()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return std::exchange(m_requests, {});
    }

private:
    std::mutex m_lock;
    std::deque<SyncRequest> m_requests;
};

class FrameState : public CTarnixDoc::IAppStateChangeCtrl {
public:
    void onAppStateChange(const CAppState&, const CAppState& requested, CCDocAppState& state) override
    {
        state.setView(requested.getView());
        state.setMode(requested.getMode());
    }
};

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

int failed(const char* step)
{
    std::fprintf(stderr, "headless: %s\n", step);
    return 1;
}

// The network service on the loopback, started before the document subscribes to it and shut
// down after the document has gone.
class LoopbackService {
public:
    LoopbackService() { m_network.init(); }
    ~LoopbackService()
    {
        m_network.goOffline();
        m_network.shutdown();
    }
    LoopbackService(const LoopbackService&) = delete;
    LoopbackService& operator=(const LoopbackService&) = delete;
    CNetwork& network() { return m_network; }

private:
    CNetwork m_network{transport_test::loopbackOnly(), platform::currentClock()};
};

class Show {
public:
    explicit Show(Clock::time_point deadline) : m_deadline(deadline)
    {
        m_doc.setShell(&m_shell);
        m_doc.setStateCtrl(&m_frame);
    }
    ~Show() { m_doc.getPollEngine().stop(); }
    Show(const Show&) = delete;
    Show& operator=(const Show&) = delete;

    CTarnixDoc& doc() { return m_doc; }
    CNetwork& network() { return m_service.network(); }
    bool inTime() const { return Clock::now() < m_deadline; }

    std::vector<PA> bridges()
    {
        CSTLVector<PA> list;
        facade().getBridges(list, PA_ROOT);
        return {list.begin(), list.end()};
    }
    // Every configured bridge connected to the found bridge of its subnet; false when one of
    // them is not found in time or refuses.
    bool connectAll(const std::vector<PA>& configured)
    {
        std::vector<CPhysBridgeInfo> found;
        while (!(facade().findBridges(found) && found.size() >= configured.size()))
            if (!inTime()) return false;
        for (const PA& bridge : configured) {
            CCfgBridgeInfo info;
            if (!facade().getBridgeInfo(info, bridge)) return false;
            bool connected = false;
            for (const CPhysBridgeInfo& candidate : found)
                if (candidate.m_bSupported && candidate.m_nSubnet == info.m_nSubnet) {
                    connected = facade().connectBridge(bridge, candidate, m_doc.getConnectionPassword()) ==
                                CNetwork::RC_CONNECTED;
                    break;
                }
            if (!connected) return false;
            pairByNumber(bridge);
        }
        return true;
    }
    // Carries out the synchronisation requests until every device is synchronised; when time
    // runs out, says how many devices are in each connection state.
    bool synchronise(const std::vector<PA>& configured)
    {
        while (inTime()) {
            const std::deque<SyncRequest> requests = m_shell.take();
            for (const SyncRequest& request : requests) facade().uploadNode(request.node, request.automatic);
            // Looking at every device takes the model's lock thousands of times: only once the
            // requests have run out, and not so often that the service waits for it.
            if (requests.empty()) {
                if (devicesIn(configured, kSynchronised) == devicesIn(configured, -1)) return true;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        for (int state = 0; state <= kSynchronised; ++state)
            std::fprintf(stderr, "headless: %d devices in connection state %d\n", devicesIn(configured, state), state);
        return false;
    }

private:
    CVorUzuFacade& facade() { return m_doc.getFacade(); }

    void pairByNumber(const PA& bridge)
    {
        std::vector<CPhysDevInfo> found;
        CSTLVector<PA> devices;
        if (!facade().getPhysDevices(found, bridge) || !facade().getDevices(devices, bridge)) return;
        for (int32_t i = 0; i < devices.size(); ++i) {
            CCfgDevInfo info;
            if (!facade().getDevInfo(info, devices[i])) continue;
            for (const CPhysDevInfo& physical : found)
                if (physical.m_nDeviceNumber == info.m_nDeviceNumber &&
                    facade().canBindPhysDevice(devices[i], physical.m_uniqueID))
                    facade().associateDevice(devices[i], physical.m_uniqueID);
        }
    }
    // The configured devices in the connection state (-1: all of them).
    int devicesIn(const std::vector<PA>& configured, int wanted)
    {
        int count = 0;
        for (const PA& bridge : configured) {
            CSTLVector<PA> devices;
            facade().getDevices(devices, bridge);
            for (int32_t i = 0; i < devices.size(); ++i) {
                int state = -1;
                facade().getProperty(makePA(devices[i], I_CONN_STATE), state);
                count += wanted < 0 || state == wanted ? 1 : 0;
            }
        }
        return count;
    }

    Clock::time_point m_deadline;
    LoopbackService m_service;
    CNetworkSession m_session{m_service.network()};
    SyncQueueShell m_shell;
    FrameState m_frame;
    CTarnixDoc m_doc{m_session};
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: %s SHOW.cfa [LIMIT_SECONDS [HOLD_SECONDS]]\n", argv[0]);
        return 2;
    }
    const int limit = argc >= 3 ? std::atoi(argv[2]) : 600;
    const int hold = argc == 4 ? std::atoi(argv[3]) : 0;
    int result = 0;
    {
        Show show(Clock::now() + std::chrono::seconds(limit));
        Clock::time_point start = Clock::now();
        if (!show.doc().openDocument(argv[1])) return failed(show.doc().getOpenError().c_str());
        std::printf("open_s %.3f\n", secondsSince(start));
        std::fflush(stdout);

        // The program's default: the configuration is synchronised from the network.
        show.doc().setSyncDirection(0);
        const std::vector<PA> bridges = show.bridges();
        start = Clock::now();
        if (!show.doc().changeMode(CMode(CMode::ONLINE), false) || !show.network().isOnline())
            return failed("the network service did not go online");
        if (!show.connectAll(bridges)) return failed("not every bridge was found and connected in time");
        std::printf("connected_s %.3f\n", secondsSince(start));
        if (!show.synchronise(bridges)) result = failed("not every device was synchronised in time");
        else std::printf("online_s %.3f\n", secondsSince(start));
        std::fflush(stdout);
        if (hold > 0) {
            std::printf("holding %d\n", static_cast<int>(getpid()));
            std::fflush(stdout);
            std::this_thread::sleep_for(std::chrono::seconds(hold));
        }

        start = Clock::now();
        show.doc().changeMode(CMode(CMode::OFFLINE), false);
        std::printf("offline_s %.3f\n", secondsSince(start));
    }
    return result;
}
