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

#include <memory>
#include <vector>

#include "benchmarks/document/support/PollFeed.h"
#include "document/AppState.h"
#include "document/IPollSubscriber.h"
#include "document/PollEngine.h"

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
        const std::span<CMDProcSet::CMDCluster::CEntry> entries = cluster.getEntries();
        const uint8_t* fast = cluster.getFastMeterRecord();
        const uint8_t* indicator = cluster.getIndicatorRecord();
        for (size_t c = 0; c < entries.size(); ++c) {
            if (cluster.isNewFast()) entries[c].fastMeterWord = uint32_t(fast[4 + c % 3]) << 2;
            if (cluster.isNewIndicator()) entries[c].indicatorWord = indicator[4 + c % 3];
        }
    }
};
using Bridge = pollfeed::FedBridge<DecodeRecordBytes>;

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

void PollEngineLargestConfiguration(benchmark::State& state)
{
    CMeterDataService service;
    std::vector<std::unique_ptr<Bridge>> bridges;
    for (uint32_t b = 1; b <= BRIDGES; ++b) {
        bridges.push_back(std::make_unique<Bridge>(b, DEVICES, CHANNELS));
        if (!bridges.back()->mds.connectService(&service)) {
            state.SkipWithError("bridge setup failed");
            return;
        }
    }
    pollfeed::FedNetwork network(service, BRIDGES, DEVICES, CHANNELS);
    CAppState online;
    online.setMode(CAppState::CMode(CAppState::CMode::ONLINE));
    pollfeed::CyclePause pause;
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
