// The poll engine over the largest configuration: 63 bridges of 60 amplifiers of 8 channels
// (30240 channels). Every cycle each bridge puts a fast meter and an indicator record of its
// whole subnet into its meter-data supplier (as its connection would, without sockets), then
// the poll thread refreshes the set of every channel and hands it to a subscriber that reads
// every channel's words.
//
// The poll thread runs the engine's own loop; its pause lets the benchmark run one cycle per
// iteration. Figures, in CPU time of each thread: us_per_cycle of the poll thread (refresh and
// subscriber), poll_core_pct, its share of one core at 25 cycles a second (target under 2%), and
// feed_core_pct, the bridges' share for the records of the same 25 cycles.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "VorUzu/comm/BridgeMDS.h"
#include "VorUzu/comm/FastMeterDataMsg.h"
#include "VorUzu/comm/IMDSProcessor.h"
#include "VorUzu/comm/IndicatorDataMsg.h"
#include "VorUzu/comm/MDProcSet.h"
#include "VorUzu/comm/MeterDataService.h"
#include "VorUzu/model/ISubSysServices.h"
#include "core/STLVector.h"
#include "benchmarks/VorUzu/comm/support/BenchProcessor.h"
#include "benchmarks/core/support/CpuTime.h"
#include "document/AppState.h"
#include "document/IPollSubscriber.h"
#include "document/PollEngine.h"
#include "tests/VorUzu/model/support/IdleServices.h"

namespace {

constexpr uint32_t BRIDGES = 63;
constexpr uint32_t DEVICES = 60;
constexpr uint32_t CHANNELS = 8;
constexpr double CYCLES_PER_SECOND = 25.0;
constexpr double TARGET_PCT = 2.0;

using benchsupport::threadSeconds;

// The bound devices of one bridge: eight channels at every position, each decoding its record
// into the channels' words as an amplifier's decoder would.
struct DecodeRecordBytes {
    void operator()(CMDProcSet::CMDCluster& cluster) const
    {
        std::vector<CMDProcSet::CMDCluster::CEntry>& entries = cluster.getEntries();
        const uint8_t* fast = cluster.getFastMeterRecord();
        const uint8_t* indicator = cluster.getIndicatorRecord();
        for (size_t c = 0; c < entries.size(); ++c) {
            if (cluster.isNewFast()) entries[c].fastMeterWord = uint32_t(fast[4 + c % 3]) << 2;
            if (cluster.isNewIndicator()) entries[c].indicatorWord = indicator[4 + c % 3];
        }
    }
};
using BenchProcessor = benchsupport::BenchProcessor<DecodeRecordBytes>;

// One bridge: its supplier and the records it sends, a few variants so values change.
struct Bridge {
    static constexpr uint32_t VARIANTS = 4;
    BenchProcessor processor;
    CBridgeMDS mds{&processor};
    CIndicatorDataMsg indicator[VARIANTS];
    CFastMeterDataMsg fast[VARIANTS];

    explicit Bridge(uint32_t number) : processor(number, DEVICES, CHANNELS, 0x5000 + number)
    {
        for (uint32_t v = 0; v < VARIANTS; ++v) {
            for (CMeterRecordsMsg* m : {static_cast<CMeterRecordsMsg*>(&indicator[v]), static_cast<CMeterRecordsMsg*>(&fast[v])}) {
                m->setSeqNr(v + 1);
                m->setTopologyKey(0x5000 + number);
                m->getRecords().resize(static_cast<int32_t>(DEVICES));
            }
            for (uint32_t d = 0; d < DEVICES; ++d) {
                uint8_t* f = fast[v].getRecords().getRecord(static_cast<int32_t>(d));
                f[4] = uint8_t(d + v), f[5] = uint8_t(d * 3 + v), f[6] = uint8_t(d * 7 + v);
                uint8_t* i = indicator[v].getRecords().getRecord(static_cast<int32_t>(d));
                i[4] = uint8_t(v), i[5] = 0xF0, i[6] = 0x50;
            }
        }
    }
    void send(uint32_t cycle) { mds.putIndicatorData(indicator[cycle % VARIANTS], &fast[cycle % VARIANTS]); }
};

// The network service as the poll engine uses it: the configuration's lists and the meter-data
// service.
class BenchNetwork : public nettest::CIdleServices {
public:
    explicit BenchNetwork(CMeterDataService& service) : m_service(service) {}

    IMeterDataService* getMeterDataService() override { return &m_service; }

    bool getBridges(AddressList& list, const PA&) override
    {
        list.resize(0);
        for (uint32_t b = 1; b <= BRIDGES; ++b) list.push_back(makeBridgeAddr(b));
        return true;
    }
    bool getDevices(AddressList& list, const PA& bridge) override
    {
        list.resize(0);
        for (uint32_t d = 1; d <= DEVICES; ++d) list.push_back(withDevice(bridge, d));
        return true;
    }
    bool getChannels(AddressList& list, const PA& device) override
    {
        list.resize(0);
        for (uint32_t c = 1; c <= CHANNELS; ++c) list.push_back(withChannel(device, c));
        return true;
    }
    bool getGroups(AddressList& list) override
    {
        list.resize(0);
        return true;
    }
    bool setMeterDataMode(const PA&, int) override { return true; }
    void createMeterSet(IMeterDataService::CSetHandle& handle, const CSTLVector<PA>& addresses,
                        const CSTLVector<PA>& groups) override
    {
        m_service.createSet(handle, addresses, groups);
    }
    bool refreshMeterSet(uint32_t setNumber) override { return m_service.refreshSet(setNumber); }
    bool deleteMeterSet(uint32_t setNumber) override { return m_service.deleteSet(setNumber); }

private:
    CMeterDataService& m_service;
};

// Reads every channel of the set, as the channel list reads its rows.
class ReadingSubscriber : public IPollSubscriber {
public:
    uint64_t sum = 0;
    size_t present = 0;
    void onPollData(IMeterDataService::CSetHandle* set) override
    {
        present = 0;
        for (const IMeterDataService::CMDValue* value : *set->values) {
            sum += value->fastMeterWord + value->indicatorWord;
            present += value->present ? 1 : 0;
        }
    }
    void onPollCycle() override {}
};

// Runs one poll cycle per go: the poll thread's CPU time of each cycle is taken when it pauses.
class CyclePause : public CPollEngine::IPause {
public:
    void pause(uint32_t) override
    {
        const double now = threadSeconds();
        std::unique_lock<std::mutex> lock(m_mutex);
        m_lastCycleSeconds = now - m_pauseEnd;
        ++m_cycles;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_bGo || m_bWoken; });
        m_bGo = false;
        m_bWoken = false;
        lock.unlock();
        m_pauseEnd = threadSeconds();
    }
    void wake() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bWoken = true;
        m_changed.notify_all();
    }
    // Waits for the first cycle's pause.
    void awaitCycles(uint64_t count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_cycles >= count; });
    }
    // Lets one cycle run and returns its CPU time on the poll thread.
    double runCycle()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const uint64_t target = m_cycles + 1;
        m_bGo = true;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_cycles >= target; });
        return m_lastCycleSeconds;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    uint64_t m_cycles = 0;
    bool m_bGo = false;
    bool m_bWoken = false;
    double m_pauseEnd = 0;  // the poll thread's own
    double m_lastCycleSeconds = 0;
};

void PollEngineLargestConfiguration(benchmark::State& state)
{
    CMeterDataService service;
    std::vector<std::unique_ptr<Bridge>> bridges;
    for (uint32_t b = 1; b <= BRIDGES; ++b) {
        bridges.push_back(std::make_unique<Bridge>(b));
        if (!bridges.back()->mds.connectService(&service)) {
            state.SkipWithError("bridge setup failed");
            return;
        }
    }
    BenchNetwork network(service);
    CAppState online;
    online.setMode(CAppState::CMode(CAppState::CMode::ONLINE));
    CyclePause pause;
    ReadingSubscriber subscriber;
    CPollEngine engine(network, platform::currentClock(), &pause);
    engine.attach(online);
    engine.subscribe(&subscriber);

    uint32_t cycle = 0;
    for (auto& bridge : bridges) bridge->send(cycle);
    if (!engine.start()) {
        state.SkipWithError("the poll engine did not start");
        return;
    }
    pause.awaitCycles(1);
    // Warm-up: the sets' records and the suppliers' layouts are made once.
    for (int i = 0; i < 8; ++i) {
        ++cycle;
        for (auto& bridge : bridges) bridge->send(cycle);
        pause.runCycle();
    }
    if (subscriber.present != BRIDGES * DEVICES * CHANNELS) {
        engine.stop();
        state.SkipWithError("not every channel reached the subscriber");
        return;
    }

    double pollSeconds = 0;
    double feedSeconds = 0;
    for (auto _ : state) {
        ++cycle;
        const double feedStart = threadSeconds();
        for (auto& bridge : bridges) bridge->send(cycle);
        const double fed = threadSeconds() - feedStart;
        const double polled = pause.runCycle();
        feedSeconds += fed;
        pollSeconds += polled;
        state.SetIterationTime(polled);
    }
    engine.stop();
    benchmark::DoNotOptimize(subscriber.sum);

    const double cycles = double(state.iterations());
    state.counters["channels"] = double(BRIDGES * DEVICES * CHANNELS);
    state.counters["us_per_cycle"] = pollSeconds / cycles * 1e6;
    state.counters["poll_core_pct"] = 100.0 * CYCLES_PER_SECOND * pollSeconds / cycles;
    state.counters["x_target"] = 100.0 * CYCLES_PER_SECOND * pollSeconds / cycles / TARGET_PCT;
    state.counters["feed_core_pct"] = 100.0 * CYCLES_PER_SECOND * feedSeconds / cycles;
}

BENCHMARK(PollEngineLargestConfiguration)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
