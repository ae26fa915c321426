// The bridge transport on the loopback, against the bridge simulator:
//
// - SyncSessionRoundTrip: 1,000 synchronous sessions (a topology request and its reply), one after
//   another. The reply is taken by the executer's 10 ms tick, so a round trip is paced by the
//   ticker. Counters: median_ms and p99_ms, and their ratios to one tick (median_x_tick,
//   p99_x_tick). Targets: median within 1 ms over one tick (median_ms <= 11), p99 within 2 ms
//   over it (p99_ms <= 12).
// - MeterIntake: what one adapter's listener spends per meter datagram (an indicator and a fast
//   meter message in one datagram, as the bridge sends them) that it takes in, hands to the
//   connection, decodes and queues in the executer, at a sustained rate of 4,000 datagrams a
//   second (two and a half times what a full network of 63 bridges sends); and the same for a
//   bare recvfrom loop on a socket bound to the same address and port, at the same rate. The
//   sender keeps its own pace and never waits for the receiver, so the listener's pauses to let
//   datagrams gather are part of what is measured, as in the program. CPU time as the scheduler
//   counts it for the receiving thread. Counters: listener_us_per_datagram,
//   bare_us_per_datagram, x_bare (the listener's over the bare loop's; target within 2), and
//   listener_lost, bare_lost (sent but never taken; 0).
#include <benchmark/benchmark.h>

#include "VorUzu/comm/ACNPacket.h"
#include "VorUzu/comm/CmdExecuter.h"
#include "VorUzu/comm/ComMsgPacket.h"
#include "VorUzu/comm/EthServer.h"
#include "VorUzu/comm/EthServerNode.h"
#include "VorUzu/comm/FastMeterDataMsg.h"
#include "VorUzu/comm/IndicatorDataMsg.h"
#include "VorUzu/comm/Ticker.h"
#include "VorUzu/comm/TopologyMsg.h"
#include "VorUzu/model/BridgeInfo.h"
#include "VorUzu/model/ISubSysServices.h"
#include "VorUzu/model/SubSysServices.h"
#include "core/STLString.h"
#include "platform/LocalAdapters.h"
#include "tests/VorUzu/model/support/IdleServices.h"

#include "benchmarks/VorUzu/comm/support/ThreadUse.h"
#include "benchmarks/core/support/CpuTime.h"
#include "tests/bridgesim/harness/SimulatorProcess.h"
#include "tests/VorUzu/comm/support/Loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint32_t kBridge = 0x7F000002;
constexpr double kTickMs = 10.0;

class BenchServices : public nettest::CIdleServices {
public:
    BenchServices() : m_pPrevious(setSubSysServices(this)) {}
    ~BenchServices() override { setSubSysServices(m_pPrevious); }
    ITicker* getTicker() override { return &m_ticker; }
    void wakeServiceThread() override { wakes.fetch_add(1, std::memory_order_release); }

    std::atomic<uint64_t> wakes{0};

private:
    CTicker m_ticker;
    ISubSysServices* m_pPrevious;
};

// The transport connected to one simulated bridge on the Local Host slot.
struct Connected {
    platform::FixedLocalAdapters noAdapters;
    platform::ScopedLocalAdapters scopedAdapters{noAdapters};
    BenchServices services;
    bridgesim::SimulatorProcess sim{{"--bridges", "1", "--rate", "0", "--status-period", "100000"}};
    std::unique_ptr<CEthServer> server;
    std::unique_ptr<CCmdExecuter> executer;

    bool open(benchmark::State& state)
    {
        if (!sim.start()) {
            state.SkipWithError(("bridge simulator: " + sim.error()).c_str());
            return false;
        }
        server = std::make_unique<CEthServer>(transport_test::loopbackOnly());
        std::vector<CBridgeInfo> found;
        {
            CEthServerNode query(nullptr, server.get());
            query.queryForBridges(found);
        }
        executer = std::make_unique<CCmdExecuter>(server.get());
        if (found.empty() || executer->connectBridge(found[0], CSTLString("")) != CCmdExecuter::CONNECT_RESULT_OK) {
            state.SkipWithError("no connection to the simulated bridge");
            return false;
        }
        return true;
    }
    ~Connected()
    {
        executer.reset();
        server.reset();
    }
};

double percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, static_cast<size_t>(fraction * static_cast<double>(values.size())));
    return values[index];
}

void SyncSessionRoundTrip(benchmark::State& state)
{
    Connected link;
    if (!link.open(state))
        return;
    std::vector<double> milliseconds;
    milliseconds.reserve(1000);
    for (auto _ : state) {
        milliseconds.clear();
        for (int i = 0; i < 1000; ++i) {
            CTopologyMsg topology;
            const auto start = Clock::now();
            const int result = link.executer->runSyncSession(topology);
            milliseconds.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            if (result != CCmdExecuter::SESSION_OK) {
                state.SkipWithError("a session failed");
                return;
            }
        }
    }
    const double median = percentile(milliseconds, 0.5);
    const double p99 = percentile(milliseconds, 0.99);
    state.counters["median_ms"] = median;
    state.counters["p99_ms"] = p99;
    state.counters["median_x_tick"] = median / kTickMs;
    state.counters["p99_x_tick"] = p99 / kTickMs;
}
BENCHMARK(SyncSessionRoundTrip)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// One datagram as the bridge sends its live data: indicator then fast meter message, 4 records.
std::vector<uint8_t> meterDatagram(uint32_t sequence)
{
    CIndicatorDataMsg indicator;
    CFastMeterDataMsg fast;
    for (CMeterRecordsMsg* message : {static_cast<CMeterRecordsMsg*>(&indicator), static_cast<CMeterRecordsMsg*>(&fast)}) {
        message->setSeqNr(sequence);
        message->setTopologyKey(1);
        message->getRecords().resize(4);
    }
    CComMsgPacket first, second;
    first.serialize(indicator, IComMsg::PAYLOAD_UNSOLICITED);
    second.serialize(fast, IComMsg::PAYLOAD_UNSOLICITED);
    CACNPacket packet;
    packet.build(0xFF00, 1, first.getLinear(), first.getLinearLength());
    packet.addPdu(0xFF00, 1, second.getLinear(), second.getLinearLength());
    return std::vector<uint8_t>(packet.getBytes(), packet.getBytes() + packet.getSize());
}

constexpr uint64_t kIntakeRate = 4000;  // datagrams a second
constexpr auto kIntakePeriod = std::chrono::milliseconds(5);
constexpr auto kIntakeWarmUp = std::chrono::milliseconds(500);
constexpr auto kIntakeWindow = std::chrono::seconds(3);
// The longest a receiver may take to catch up with the sender at the end (a gathering or two).
constexpr auto kIntakeCatchUp = std::chrono::milliseconds(500);

struct Intake {
    double usPerDatagram = 0;
    uint64_t lost = 0;
};

// Sends from the bridge's address to the program's listener at the sustained rate, a few every
// period, for a warm-up and a window; the receiver's CPU (cpu, in seconds) per datagram it took
// (taken) from the window's start until it has caught up, and what it never took.
template <typename Cpu, typename Taken>
Intake paced(Cpu cpu, Taken taken)
{
    const transport_test::CListenerSender bridge(kBridge);
    const std::vector<uint8_t> datagram = meterDatagram(1);
    const uint64_t perPeriod = kIntakeRate * static_cast<uint64_t>(kIntakePeriod.count()) / 1000;

    uint64_t sent = 0;
    auto next = Clock::now();
    const auto windowStart = next + kIntakeWarmUp;
    const auto windowEnd = windowStart + kIntakeWindow;
    bool measuring = false;
    double cpuBefore = 0;
    uint64_t takenBefore = 0;
    while (next < windowEnd) {
        if (!measuring && next >= windowStart) {
            measuring = true;
            cpuBefore = cpu();
            takenBefore = taken();
        }
        for (uint64_t i = 0; i < perPeriod; ++i, ++sent)
            bridge.send(datagram.data(), datagram.size());
        next += kIntakePeriod;
        std::this_thread::sleep_until(next);
    }
    const auto catchUpLimit = Clock::now() + kIntakeCatchUp;
    while (taken() < sent && Clock::now() < catchUpLimit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Intake intake;
    const uint64_t takenAfter = taken();
    const double cpuAfter = cpu();
    intake.lost = sent - std::min(sent, takenAfter);
    if (takenAfter > takenBefore)
        intake.usPerDatagram = (cpuAfter - cpuBefore) / static_cast<double>(takenAfter - takenBefore) * 1e6;
    return intake;
}

void MeterIntake(benchmark::State& state)
{
    Intake listener, bare;
    for (auto _ : state) {
        {
            Connected link;
            if (!link.open(state))
                return;
            // Two queued messages per datagram, and nobody takes them: once both queues are full,
            // every message drops the oldest of its queue, so the messages queued so far are the
            // dropped ones plus the queues' room (the wake-ups come once per batch read).
            constexpr uint64_t kQueued = CCmdExecuter::MAX_FAST_METER + CCmdExecuter::MAX_INDICATOR;
            listener = paced([] { return benchsupport::threadUse()["EthListen"].seconds; },
                             [&] { return (link.executer->getDroppedMeterData() + kQueued) / 2; });
        }
        // The same address and port, read by nothing but recvfrom.
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(CEthServer::LOCAL_HOST);
        address.sin_port = htons(CEthServer::ETH_LISTEN_PORT);
        bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        std::atomic<uint64_t> received{0};
        std::atomic<bool> stop{false};
        std::thread reader([&] {
            std::vector<uint8_t> buffer(8192);
            timeval timeout{0, 100000};
            setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
            while (!stop.load(std::memory_order_acquire)) {
                sockaddr_in from{};
                socklen_t size = sizeof from;
                if (recvfrom(fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &size) >= 0)
                    received.fetch_add(1, std::memory_order_release);
            }
        });
        bare = paced([&] { return benchsupport::threadSeconds(reader); },
                     [&] { return received.load(std::memory_order_acquire); });
        stop = true;
        reader.join();
        close(fd);
    }
    state.counters["per_s"] = static_cast<double>(kIntakeRate);
    state.counters["listener_us_per_datagram"] = listener.usPerDatagram;
    state.counters["bare_us_per_datagram"] = bare.usPerDatagram;
    state.counters["x_bare"] = bare.usPerDatagram > 0 ? listener.usPerDatagram / bare.usPerDatagram : 0;
    state.counters["listener_lost"] = static_cast<double>(listener.lost);
    state.counters["bare_lost"] = static_cast<double>(bare.lost);
}
BENCHMARK(MeterIntake)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
