// The meter path of a full network on its real threads: 63 bridges, each sending an indicator and
// a fast meter message of 8 amplifiers (4 channels each) in one datagram, 25 times a second.
//
// The bridge simulator only answers discovery, connection and keep-alive; the meter datagrams come
// from a sender thread of this process, from each bridge's loopback address to the program's
// listener. spread:0 sends all 63 at the start of each period, one after another; spread:1 sends
// each bridge at its own phase of the period, so they arrive evenly spread, as from bridges that
// keep no common beat (every datagram then finds the receiver asleep unless it waits on purpose).
// Threads on the path: the adapter's listener (reads, hands the datagram to the bridge's
// connection, which decodes it and queues copies in the executer), the ticker (ticks the 63
// executers every 10 ms while they have sessions), the keep-alive thread (requests and answers of
// every connection; each connection's own thread only waits to be told that it ended), a
// processing thread run as the network service runs it (woken once per batch the listener reads,
// takes the oldest pair of each bridge whose executer listed itself as ready into its double
// buffer, where a processor laid out as the binding hub lays out and decodes it) and a poll thread
// refreshing a set of every channel every 38 ms.
//
// The baseline: the same sender at the same pace to a bare recvfrom loop on a socket of its own.
//
// Figures, each over a few seconds of steady sending, in CPU time (so other load on the machine
// does not inflate them as it does wall time), counted per thread by the scheduler:
// - core_pct: CPU of every thread of the process but the sender's, as a share of one core; the
//   target is under 1 % (x_budget divides by it). idle_core_pct: the same threads with no
//   datagram sent (the ticks, keep-alives and refreshes go on without data). pct_<thread>: each
//   kind of thread's share while datagrams flow, idle_pct_<thread> without them.
// - wakes_<thread>, idle_wakes_<thread>: the times a kind of thread went to sleep and woke, per
//   second: on a virtual machine each wake costs about 0.1 ms of CPU, so most of the figures
//   follow these counts. preempted_<thread>, idle_preempted_<thread>: the times another thread
//   took its CPU (a busy machine, or a thread it woke itself), per second. us_per_refresh: the CPU one refresh of
//   the poll thread takes by itself.
// - us_per_datagram: what the threads spend beyond their idle share, per datagram;
//   bare_us_per_datagram the bare loop's thread CPU per datagram; x_bare their ratio (target
//   within 2). all_us_per_datagram and all_x_bare: the same with the idle share included.
// - allocs_per_datagram: heap allocations of every thread but the sender's, per datagram, once
//   warmed up (target 0); idle_allocs_per_s those of the idle window.
// - dropped: meter messages the executers' queues dropped; system_dropped: datagrams the system
//   dropped for want of room in a receive buffer (both must stay 0).
//
// It binds the protocol's fixed port: run it in a network namespace of its own
// (tests/in-own-netns.sh), where the port is always free.
#include <benchmark/benchmark.h>

#include "VorUzu/comm/ACNPacket.h"
#include "VorUzu/comm/BridgeMDS.h"
#include "VorUzu/comm/CmdExecuter.h"
#include "VorUzu/comm/ComMsgPacket.h"
#include "VorUzu/comm/EthServer.h"
#include "VorUzu/comm/EthServerNode.h"
#include "VorUzu/comm/MeterDataService.h"
#include "VorUzu/comm/Ticker.h"
#include "VorUzu/model/BridgeInfo.h"
#include "VorUzu/model/ISubSysServices.h"
#include "VorUzu/model/SubSysServices.h"
#include "core/GenericEvent.h"
#include "core/STLString.h"
#include "platform/LocalAdapters.h"
#include "tests/VorUzu/model/support/IdleServices.h"

#include "benchmarks/VorUzu/comm/support/CountedAllocations.h"
#include "benchmarks/VorUzu/comm/support/ThreadUse.h"
#include "benchmarks/core/support/CpuTime.h"
#include "tests/VorUzu/comm/support/MeterFixtures.h"
#include "tests/bridgesim/harness/SimulatorProcess.h"
#include "tests/VorUzu/comm/support/Loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kBridges = 63;
constexpr uint32_t kAmplifiers = 8;
constexpr uint32_t kChannels = 4;
constexpr auto kSendPeriod = std::chrono::milliseconds(40);  // 25 datagrams a second per bridge
constexpr auto kRefreshPeriod = std::chrono::milliseconds(38);
constexpr auto kWarmUp = std::chrono::seconds(1);
// Before the path is measured, every slot of the executers' meter queues (25 for fast meter data,
// a second's worth) has held a message once and so has the room for its records: steady state.
constexpr auto kPathWarmUp = std::chrono::seconds(2);
constexpr auto kWindow = std::chrono::seconds(4);
constexpr double kBudgetPct = 1.0;
constexpr uint32_t kVariants = 4;  // datagrams per bridge, sent in turn: their levels differ
constexpr const char* kSenderName = "Sender";
// How the bridges' datagrams are laid out over a period (the benchmark's argument).
constexpr int64_t kBurst = 0;
constexpr int64_t kSpread = 1;

// The network service as far as the meter path needs it: the ticker, the meter-data service and
// the wake of the processing thread.
class PathServices : public nettest::CIdleServices {
public:
    PathServices() : m_pPrevious(setSubSysServices(this)) {}
    ~PathServices() override { setSubSysServices(m_pPrevious); }
    ITicker* getTicker() override { return &m_ticker; }
    IMeterDataService* getMeterDataService() override { return &meterData; }
    void wakeServiceThread() override
    {
        wakes.fetch_add(1, std::memory_order_relaxed);
        wake.set();
    }

    CMeterDataService meterData;
    CGenericEvent wake;
    std::atomic<uint64_t> wakes{0};

private:
    CTicker m_ticker;
    ISubSysServices* m_pPrevious;
};

// One bridge as the driver builds it for the meter path: a processor in place of the binding
// hub (one four-channel amplifier at every topology position), the double buffer, the executer.
struct Bridge {
    metertest::TestProcessor processor;
    CBridgeMDS mds{&processor};
    std::unique_ptr<CCmdExecuter> executer;
    uint32_t ip = 0;
    std::vector<uint8_t> datagrams[kVariants];

    Bridge(uint32_t number, uint32_t bridgeIp, CEthServer& server) : ip(bridgeIp)
    {
        processor.topologyKey = 0x5000 + number;
        for (uint32_t a = 1; a <= kAmplifiers; ++a)
            processor.bindDevice(number, a, kChannels);
        for (uint32_t v = 0; v < kVariants; ++v)
            datagrams[v] = makeDatagram(processor.topologyKey, v + 1);
        executer = std::make_unique<CCmdExecuter>(&server);
    }

    static std::vector<uint8_t> makeDatagram(uint32_t topologyKey, uint32_t sequence)
    {
        metertest::DeviceWords words(kAmplifiers, std::vector<uint16_t>(kChannels));
        for (uint32_t a = 0; a < kAmplifiers; ++a)
            for (uint32_t c = 0; c < kChannels; ++c)
                words[a][c] = metertest::fastWord(a & 1, (a * 7 + c + sequence * 5) % 32);
        CIndicatorDataMsg indicator = metertest::indicatorMsg(sequence, topologyKey, words);
        CFastMeterDataMsg fast = metertest::fastMeterMsg(sequence, topologyKey, words);
        CComMsgPacket first, second;
        CACNPacket packet;
        if (!first.serialize(indicator, IComMsg::PAYLOAD_UNSOLICITED) || !second.serialize(fast, IComMsg::PAYLOAD_UNSOLICITED)
            || !packet.build(0xFF00, 1, first.getLinear(), first.getLinearLength())
            || !packet.addPdu(0xFF00, 1, second.getLinear(), second.getLinearLength()))
            return {};
        return std::vector<uint8_t>(packet.getBytes(), packet.getBytes() + packet.getSize());
    }
};

// Sends one datagram per bridge every period, each from its bridge's address, until stopped.
class Sender {
public:
    Sender(const std::vector<std::unique_ptr<Bridge>>& bridges, bool spread) : m_bridges(bridges), m_spread(spread)
    {
        for (const auto& bridge : bridges) {
            const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in source{};
            source.sin_family = AF_INET;
            source.sin_addr.s_addr = htonl(bridge->ip);
            if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0)
                m_bOk = false;
            m_sockets.push_back(fd);
        }
    }
    ~Sender()
    {
        stop();
        for (int fd : m_sockets)
            if (fd >= 0)
                close(fd);
    }
    bool ok() const { return m_bOk; }

    void start(uint16_t port)
    {
        m_stop = false;
        m_thread = std::thread([this, port] { run(port); });
    }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    uint64_t sent() const { return m_sent.load(std::memory_order_acquire); }

private:
    void run(uint16_t port)
    {
        allocations::uncounted = true;
        pthread_setname_np(pthread_self(), kSenderName);
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_addr.s_addr = htonl(CEthServer::LOCAL_HOST);
        target.sin_port = htons(port);
        // Spread: each bridge sends at its own phase of the period, as bridges that keep no
        // common beat do. Burst: all of them at the start of the period, one after another.
        const auto period = std::chrono::duration_cast<Clock::duration>(kSendPeriod);
        const auto spacing = m_spread ? period / static_cast<int64_t>(m_bridges.size()) : Clock::duration::zero();
        auto next = Clock::now();
        for (uint32_t round = 0; !m_stop.load(std::memory_order_acquire); ++round) {
            const auto roundStart = next;
            for (size_t b = 0; b < m_bridges.size() && !m_stop.load(std::memory_order_acquire); ++b) {
                const std::vector<uint8_t>& datagram = m_bridges[b]->datagrams[round % kVariants];
                if (sendto(m_sockets[b], datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&target),
                           sizeof target)
                    == static_cast<ssize_t>(datagram.size()))
                    m_sent.fetch_add(1, std::memory_order_release);
                if (m_spread) {
                    next += spacing;
                    std::this_thread::sleep_until(next);
                }
            }
            next = roundStart + period;
            std::this_thread::sleep_until(next);
        }
    }

    const std::vector<std::unique_ptr<Bridge>>& m_bridges;
    const bool m_spread;
    std::vector<int> m_sockets;
    bool m_bOk = true;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<uint64_t> m_sent{0};
};

// Datagrams the system dropped for want of room in a receive buffer, in this network namespace
// (the benchmark runs in one of its own), so far.
double udpReceiveBufferErrors()
{
    std::ifstream snmp("/proc/net/snmp");
    std::string header, values;
    while (std::getline(snmp, header) && std::getline(snmp, values)) {
        if (!header.starts_with("Udp:"))
            continue;
        std::istringstream names(header), counts(values);
        for (std::string name, count; names >> name && counts >> count;)
            if (name == "RcvbufErrors")
                return std::strtod(count.c_str(), nullptr);
    }
    return 0;
}

// What the path's threads (all but the sender and the caller) spend over a window.
struct Window {
    std::map<std::string, benchsupport::ThreadUse> threads;
    double pathSeconds = 0;
    double wallSeconds = 0;
    uint64_t datagrams = 0;
    uint64_t allocations = 0;
};

Window measure(const Sender* sender)
{
    Window window;
    const uint64_t sentBefore = sender ? sender->sent() : 0;
    const uint64_t allocationsBefore = allocations::count.load();
    const std::map<std::string, benchsupport::ThreadUse> before = benchsupport::threadUse();
    const auto start = Clock::now();
    std::this_thread::sleep_for(kWindow);
    window.threads = benchsupport::threadUseSince(before);
    window.wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    window.allocations = allocations::count.load() - allocationsBefore;
    window.datagrams = sender ? sender->sent() - sentBefore : 0;
    window.threads.erase(kSenderName);
    for (const auto& [name, use] : window.threads)
        window.pathSeconds += use.seconds;
    return window;
}

// The network service's processing loop and the poll thread's refresh, as the program runs them.
class ServiceThreads {
public:
    ServiceThreads(PathServices& services, CEthServer& server, std::vector<std::unique_ptr<Bridge>>& bridges,
                   uint32_t setNumber)
    {
        m_processing = std::thread([&services, &server, &bridges, this] {
            pthread_setname_np(pthread_self(), "Processing");
            // As the network service's loop: the bridges whose executers listed themselves as
            // ready and those left with data, found in a list of executers and their bridges kept
            // from pass to pass.
            struct Processed {
                CCmdExecuter* executer;
                Bridge* bridge;
            };
            std::vector<Processed> processed;
            for (auto& bridge : bridges)
                processed.push_back({bridge->executer.get(), bridge.get()});
            std::vector<CCmdExecuter*> ready;
            std::vector<Bridge*> visit, pending;
            while (!m_stop.load(std::memory_order_acquire)) {
                services.wake.reset();
                server.meterReady().take(ready);
                visit.swap(pending);
                pending.clear();
                for (CCmdExecuter* executer : ready) {
                    for (const Processed& entry : processed) {
                        if (entry.executer == executer) {
                            if (std::find(visit.begin(), visit.end(), entry.bridge) == visit.end())
                                visit.push_back(entry.bridge);
                            break;
                        }
                    }
                }
                for (Bridge* bridge : visit) {
                    bridge->mds.takeFrom(*bridge->executer);
                    if (bridge->executer->hasMeterData())
                        pending.push_back(bridge);
                }
                if (pending.empty() && !m_stop.load(std::memory_order_acquire))
                    services.wake.wait();
            }
        });
        m_polling = std::thread([&services, setNumber, this] {
            pthread_setname_np(pthread_self(), "Poll");
            auto next = Clock::now();
            while (!m_stop.load(std::memory_order_acquire)) {
                const double before = benchsupport::threadSeconds();
                services.meterData.refreshSet(setNumber);
                refreshNanoseconds.fetch_add(static_cast<uint64_t>((benchsupport::threadSeconds() - before) * 1e9));
                ++refreshes;
                next += kRefreshPeriod;
                std::this_thread::sleep_until(next);
            }
        });
        m_pServices = &services;
    }
    ~ServiceThreads()
    {
        m_stop = true;
        m_pServices->wake.set();
        m_processing.join();
        m_polling.join();
    }
    std::atomic<uint64_t> refreshes{0};
    // CPU the refreshes themselves took, without the poll thread's sleeps and wakes.
    std::atomic<uint64_t> refreshNanoseconds{0};

private:
    PathServices* m_pServices;
    std::atomic<bool> m_stop{false};
    std::thread m_processing;
    std::thread m_polling;
};

// A bare loop reading the sender's datagrams on a socket of its own, one recvfrom per datagram.
class BareLoop {
public:
    BareLoop()
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(CEthServer::LOCAL_HOST);
        const int size = 4 << 20;
        setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        timeval timeout{0, 100000};
        setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        socklen_t length = sizeof address;
        if (bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
            && getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
        m_thread = std::thread([this] {
            std::vector<uint8_t> buffer(CACNPacket::kMaxDatagram);
            while (!m_stop.load(std::memory_order_acquire)) {
                sockaddr_in from{};
                socklen_t fromSize = sizeof from;
                if (recvfrom(m_fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromSize) > 0)
                    received.fetch_add(1, std::memory_order_relaxed);
            }
        });
    }
    ~BareLoop()
    {
        m_stop = true;
        m_thread.join();
        close(m_fd);
    }
    double cpu() { return benchsupport::threadSeconds(m_thread); }

    uint16_t port = 0;
    std::atomic<uint64_t> received{0};

private:
    int m_fd = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

void MeterPath(benchmark::State& state)
{
    allocations::uncounted = true;  // the benchmark's own thread only sets up and waits
    platform::FixedLocalAdapters noAdapters;
    platform::ScopedLocalAdapters scopedAdapters{noAdapters};
    PathServices services;
    bridgesim::SimulatorProcess sim{{"--bridges", std::to_string(kBridges), "--rate", "0", "--status-period", "100000"}};
    if (!sim.start()) {
        state.SkipWithError(("bridge simulator: " + sim.error()).c_str());
        return;
    }
    CEthServer server(transport_test::loopbackOnly());
    std::vector<CBridgeInfo> found;
    {
        CEthServerNode query(nullptr, &server);
        query.queryForBridges(found);
    }
    if (found.size() != kBridges) {
        state.SkipWithError("the simulated bridges were not all found");
        return;
    }
    std::vector<std::unique_ptr<Bridge>> bridges;
    CSTLVector<tagPROP_ADDR_BF> channels;
    for (uint32_t b = 0; b < kBridges; ++b) {
        bridges.push_back(std::make_unique<Bridge>(b + 1, found[b].m_ipAddress, server));
        Bridge& bridge = *bridges.back();
        if (bridge.datagrams[0].empty() || !bridge.mds.connectService(&services.meterData)
            || bridge.executer->connectBridge(found[b], CSTLString("")) != CCmdExecuter::CONNECT_RESULT_OK) {
            state.SkipWithError("a bridge could not be connected");
            return;
        }
        for (uint32_t a = 1; a <= kAmplifiers; ++a)
            for (uint32_t c = 1; c <= kChannels; ++c)
                channels.push_back(metertest::channelAddr(b + 1, a, c));
    }
    IMeterDataService::CSetHandle set;
    services.meterData.createSet(set, channels, CSTLVector<tagPROP_ADDR_BF>());

    Window idle, path;
    double bareSeconds = 0;
    uint64_t bareDatagrams = 0;
    uint64_t refreshes = 0;
    double refreshSeconds = 0;
    double systemDropped = 0;
    for (auto _ : state) {
        Sender sender(bridges, state.range(0) == kSpread);
        if (!sender.ok()) {
            state.SkipWithError("the sender cannot use the bridges' addresses");
            return;
        }
        {
            BareLoop bare;
            sender.start(bare.port);
            std::this_thread::sleep_for(kWarmUp);
            const double before = bare.cpu();
            const uint64_t receivedBefore = bare.received.load();
            std::this_thread::sleep_for(kWindow);
            bareSeconds = bare.cpu() - before;
            bareDatagrams = bare.received.load() - receivedBefore;
            sender.stop();
        }
        ServiceThreads threads(services, server, bridges, set.setNumber);
        std::this_thread::sleep_for(kWarmUp);
        idle = measure(nullptr);
        sender.start(CEthServer::ETH_LISTEN_PORT);
        std::this_thread::sleep_for(kPathWarmUp);
        const uint64_t refreshesBefore = threads.refreshes.load();
        const uint64_t refreshBefore = threads.refreshNanoseconds.load();
        const double droppedBefore = udpReceiveBufferErrors();
        path = measure(&sender);
        systemDropped = udpReceiveBufferErrors() - droppedBefore;
        refreshes = threads.refreshes.load() - refreshesBefore;
        refreshSeconds = double(threads.refreshNanoseconds.load() - refreshBefore) * 1e-9;
        sender.stop();
    }
    const IMeterDataService::CMDValue& probe = *set.values->back();
    if (!probe.present || path.datagrams == 0 || bareDatagrams == 0) {
        state.SkipWithError("no meter data reached the set");
        return;
    }
    uint32_t dropped = 0;
    for (const auto& bridge : bridges)
        dropped += bridge->executer->getDroppedMeterData();

    // Per datagram: what the path's threads spend beyond their idle share (ticks, keep-alives,
    // refreshes go on without data), and everything they spend.
    const double datagramsPerSecond = double(path.datagrams) / path.wallSeconds;
    const double corePct = 100.0 * path.pathSeconds / path.wallSeconds;
    const double idlePct = 100.0 * idle.pathSeconds / idle.wallSeconds;
    const double perDatagram = (corePct - idlePct) / 100.0 / datagramsPerSecond;
    const double allPerDatagram = path.pathSeconds / double(path.datagrams);
    const double barePerDatagram = bareSeconds / double(bareDatagrams);
    state.counters["datagrams_per_s"] = datagramsPerSecond;
    state.counters["refreshes_per_s"] = double(refreshes) / path.wallSeconds;
    state.counters["us_per_refresh"] = refreshes ? refreshSeconds / double(refreshes) * 1e6 : 0.0;
    state.counters["core_pct"] = corePct;
    state.counters["x_budget"] = corePct / kBudgetPct;
    state.counters["idle_core_pct"] = idlePct;
    state.counters["bare_us_per_datagram"] = barePerDatagram * 1e6;
    state.counters["us_per_datagram"] = perDatagram * 1e6;
    state.counters["x_bare"] = perDatagram / barePerDatagram;
    state.counters["all_us_per_datagram"] = allPerDatagram * 1e6;
    state.counters["all_x_bare"] = allPerDatagram / barePerDatagram;
    state.counters["allocs_per_datagram"] = double(path.allocations) / double(path.datagrams);
    state.counters["idle_allocs_per_s"] = double(idle.allocations) / idle.wallSeconds;
    state.counters["dropped"] = dropped;
    state.counters["system_dropped"] = systemDropped;
    for (const auto& [name, use] : path.threads) {
        state.counters["pct_" + name] = 100.0 * use.seconds / path.wallSeconds;
        state.counters["wakes_" + name] = use.switches / path.wallSeconds;
        state.counters["preempted_" + name] = use.preemptions / path.wallSeconds;
    }
    for (const auto& [name, use] : idle.threads) {
        state.counters["idle_pct_" + name] = 100.0 * use.seconds / idle.wallSeconds;
        state.counters["idle_wakes_" + name] = use.switches / idle.wallSeconds;
        state.counters["idle_preempted_" + name] = use.preemptions / idle.wallSeconds;
    }
}
BENCHMARK(MeterPath)->ArgName("spread")->Arg(kBurst)->Arg(kSpread)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
