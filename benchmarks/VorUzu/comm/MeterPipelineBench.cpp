// The live-data pipeline of a full network: 63 bridges, each sending an indicator message and a
// fast meter message of its whole topology as one datagram, 25 times a second; the poll thread
// refreshing a set of every channel about as often (every 38 ms at that rate).
//
// One round: for each bridge, the datagram goes the way the program takes it (checksum and PDU
// walk, message headers, payloads into the connection's message objects), then into the bridge's
// double buffer (records into clusters, layout, decoding per channel, swap or fold); then one
// refresh of the set copies every channel's words into its records.
//
// The binding hub is not there yet: a stand-in processor binds one amplifier of four channels at
// every topology position and decodes the records by the project's layout (levels and limiter
// flags from record bytes 4-6, status bits from bytes 4-6, 11 and 12), as a device's decoder
// would. Groups are not in the set (their concentrators come with the output groups).
//
// Figures, in CPU time of the thread: ns_per_datagram (decode and fold), us_per_refresh, and
// core_pct, the share of one core that 63 bridges at 25 datagrams a second and 26 refreshes a
// second take, with x_budget, its ratio to the budget of 1% of one core. allocs_per_round counts
// heap allocations of a round once warmed up (target 0).
#include <benchmark/benchmark.h>

#include "VorUzu/comm/BridgeMDS.h"
#include "VorUzu/comm/FastMeterDataMsg.h"
#include "VorUzu/comm/IMDSProcessor.h"
#include "VorUzu/comm/IndicatorDataMsg.h"
#include "VorUzu/comm/MDProcSet.h"
#include "VorUzu/comm/MeterDataService.h"
#include "benchmarks/VorUzu/comm/support/BenchProcessor.h"
#include "benchmarks/VorUzu/comm/support/CountedAllocations.h"
#include "benchmarks/VorUzu/comm/support/MeterIntake.h"
#include "benchmarks/core/support/CpuTime.h"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace {

// The share of a core is CPU time: the calling thread's.
using benchsupport::threadSeconds;

constexpr uint32_t BRIDGES = 63;
constexpr uint32_t CHANNELS = 4;
constexpr double DATAGRAMS_PER_SECOND = 25.0;
constexpr double REFRESHES_PER_SECOND = 1000.0 / 38.0;
constexpr double BUDGET_PCT = 1.0;
// Datagrams prepared per bridge, sent in turn: their sequence numbers and levels differ.
constexpr uint32_t VARIANTS = 4;

tagPROP_ADDR_BF channelAddr(uint32_t bridge, uint32_t device, uint32_t channel)
{
    return withChannel(withDevice(makeBridgeAddr(bridge), device), channel);
}

// The binding hub's part in the pipeline: one four-channel amplifier bound at every position,
// decoding its records as a device's decoder would.
struct DecodeByLayout {
    void operator()(CMDProcSet::CMDCluster& cluster) const
    {
        const std::span<CMDProcSet::CMDCluster::CEntry> entries = cluster.getEntries();
        if (cluster.isNewFast()) {
            const uint8_t* r = cluster.getFastMeterRecord();
            const uint32_t levels = r[4] | (r[5] << 8) | (r[6] << 16);
            for (size_t c = 0; c < entries.size() && c < CHANNELS; ++c) {
                const uint32_t six = (levels >> (6 * c)) & 0x3F;
                entries[c].fastMeterWord = (six & 1) | ((six >> 1) << 5);
            }
        }
        if (cluster.isNewIndicator()) {
            const uint8_t* r = cluster.getIndicatorRecord();
            const uint32_t d0 = r[4], d1 = r[5], d2 = r[6], p = r[11], q = r[12];
            const uint32_t temperatures = d1 | (d2 << 8);
            for (size_t c = 0; c < entries.size() && c < CHANNELS; ++c) {
                entries[c].indicatorWord = ((d0 >> c) & 1) | (((d0 >> (4 + c)) & 1) << 1)
                                           | (((d1 >> (4 + c)) & 1) << 2) | (((d2 >> 6) & 1) << 3)
                                           | (((d2 >> 4) & 1) << 4) | ((p & 1) << 5) | ((q & 1) << 6)
                                           | (((temperatures >> (2 * c)) & 3) << 7);
            }
        }
    }
};
using BenchProcessor = benchsupport::BenchProcessor<DecodeByLayout>;

// The bridge's buffer with its processor, and its connection's intake.
struct Bridge {
    BenchProcessor processor;
    CBridgeMDS mds{&processor};
    std::vector<std::vector<uint8_t>> datagrams;
    benchsupport::CMeterIntake intake;

    Bridge(uint32_t number, uint32_t devices) : processor(number, devices, CHANNELS, 0x5000 + number)
    {
        for (uint32_t v = 0; v < VARIANTS; ++v)
            datagrams.push_back(makeDatagram(number, devices, v + 1));
    }

    static std::vector<uint8_t> makeDatagram(uint32_t number, uint32_t devices, uint32_t sequence)
    {
        CIndicatorDataMsg ind;
        CFastMeterDataMsg fast;
        for (CMeterRecordsMsg* m : {static_cast<CMeterRecordsMsg*>(&ind), static_cast<CMeterRecordsMsg*>(&fast)}) {
            m->setSeqNr(sequence);
            m->setTopologyKey(0x5000 + number);
            m->getRecords().resize(static_cast<int32_t>(devices));
        }
        for (uint32_t d = 0; d < devices; ++d) {
            uint8_t* f = fast.getRecords().getRecord(static_cast<int32_t>(d));
            const uint32_t level = (d * 7 + sequence * 5) % 32;
            const uint32_t six = (level << 1) | (d & 1);
            const uint32_t packed = six | (six << 6) | (six << 12) | (six << 18);
            f[4] = uint8_t(packed), f[5] = uint8_t(packed >> 8), f[6] = uint8_t(packed >> 16);
            uint8_t* i = ind.getRecords().getRecord(static_cast<int32_t>(d));
            i[4] = 0x0F, i[5] = uint8_t(0xF0 | (sequence & 3)), i[6] = 0x50, i[11] = 1, i[12] = 0;
        }
        return benchsupport::meterDatagram(ind, fast);
    }

    bool receive(const std::vector<uint8_t>& datagram) { return intake.receive(datagram, mds); }
};

void MeterPipeline(benchmark::State& state)
{
    const uint32_t devices = static_cast<uint32_t>(state.range(0));
    CMeterDataService service;
    std::vector<std::unique_ptr<Bridge>> bridges;
    CSTLVector<tagPROP_ADDR_BF> channels;
    for (uint32_t b = 1; b <= BRIDGES; ++b) {
        bridges.push_back(std::make_unique<Bridge>(b, devices));
        if (bridges.back()->datagrams[0].empty() || !bridges.back()->mds.connectService(&service)) {
            state.SkipWithError("bridge setup failed");
            return;
        }
        for (uint32_t d = 1; d <= devices; ++d) {
            for (uint32_t c = 1; c <= CHANNELS; ++c)
                channels.push_back(channelAddr(b, d, c));
        }
    }
    IMeterDataService::CSetHandle set;
    service.createSet(set, channels, CSTLVector<tagPROP_ADDR_BF>());

    uint32_t round = 0;
    uint64_t allocations = 0;
    auto runRound = [&](double& receiveSeconds, double& refreshSeconds) {
        const std::vector<uint8_t>* chosen[BRIDGES];
        for (uint32_t b = 0; b < BRIDGES; ++b)
            chosen[b] = &bridges[b]->datagrams[round % VARIANTS];
        ++round;
        const uint64_t allocationsBefore = allocations::count.load();
        const double start = threadSeconds();
        bool ok = true;
        for (uint32_t b = 0; b < BRIDGES; ++b)
            ok &= bridges[b]->receive(*chosen[b]);
        const double received = threadSeconds();
        ok &= service.refreshSet(set.setNumber);
        const double refreshed = threadSeconds();
        allocations += allocations::count.load() - allocationsBefore;
        receiveSeconds = received - start;
        refreshSeconds = refreshed - received;
        return ok;
    };

    // Warm-up: clusters, layouts and the sets' records are made once.
    double receiveSeconds = 0, refreshSeconds = 0;
    for (int i = 0; i < 2 * int(VARIANTS); ++i) {
        if (!runRound(receiveSeconds, refreshSeconds)) {
            state.SkipWithError("a datagram or the refresh failed");
            return;
        }
    }
    const IMeterDataService::CMDValue& probe = *set.values->back();
    if (!probe.present || probe.fastMeterWord == 0) {
        state.SkipWithError("no meter data reached the set");
        return;
    }

    allocations = 0;
    double totalReceive = 0, totalRefresh = 0;
    for (auto _ : state) {
        if (!runRound(receiveSeconds, refreshSeconds))
            state.SkipWithError("a datagram or the refresh failed");
        totalReceive += receiveSeconds;
        totalRefresh += refreshSeconds;
        state.SetIterationTime(receiveSeconds + refreshSeconds);
        benchmark::DoNotOptimize(probe.fastMeterWord);
    }
    const double rounds = double(state.iterations());
    const double perDatagram = totalReceive / rounds / BRIDGES;
    const double perRefresh = totalRefresh / rounds;
    const double corePct =
        100.0 * (BRIDGES * DATAGRAMS_PER_SECOND * perDatagram + REFRESHES_PER_SECOND * perRefresh);
    state.SetItemsProcessed(int64_t(rounds * BRIDGES));
    state.counters["channels"] = double(channels.size());
    state.counters["ns_per_datagram"] = perDatagram * 1e9;
    state.counters["us_per_refresh"] = perRefresh * 1e6;
    state.counters["core_pct"] = corePct;
    state.counters["x_budget"] = corePct / BUDGET_PCT;
    state.counters["allocs_per_round"] = double(allocations) / rounds;
}

// Amplifiers per bridge: 8 (a typical subnet) and 32 (a large one).
BENCHMARK(MeterPipeline)->Arg(8)->Arg(32)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
