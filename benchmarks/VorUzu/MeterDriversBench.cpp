// The meter path through the real device drivers, at the largest network: 63 bridges of 60
// eight-channel P34 amplifiers (30,240 channels), built through the network service as a user
// would. Each bridge's binding hub has a topology of its 60 amplifiers and every amplifier is
// bound to its identity and online, with switches read from it (half of them differing from the
// configured ones, so the status decode reports differences). Each bridge sends an indicator and
// a fast meter message of its whole topology as one datagram, 25 times a second; the poll thread
// refreshes a set of every channel every 38 ms.
//
// One round, on the benchmark's thread: for each bridge, the datagram is walked as the listener
// and the connection take it (checksum, PDUs, message objects), then put into a double buffer of
// the bridge whose processor is the bridge's own binding hub, which lays it out and has every
// amplifier decode its records; then one refresh of the set copies every channel's words. The
// listener's gathering and the wakes of the threads are not in it (bench_MeterPath measures
// those on the real threads, with a stand-in processor). Run warm (round after round) and cold
// (the caches emptied before the round's datagrams and before the refresh, as the running program
// finds them a gathering later).
//
// words:0 sets the refresh to copy no words, as the channel list's does, which reads none.
//
// Figures, in CPU time of the thread: us_per_datagram (walk, layout, decoding, fold),
// us_per_refresh, and core_pct, the share of one core that 63 bridges at 25 datagrams a second and
// 26 refreshes a second take, with x_budget, its ratio to the service threads' budget of 2 % of a
// core. allocs_per_datagram counts heap allocations once warmed up (target 0).
#include <benchmark/benchmark.h>

#include "VorUzu/BridgeP21.h"
#include "VorUzu/DeviceP34.h"
#include "VorUzu/Network.h"
#include "VorUzu/ServiceLock.h"
#include "VorUzu/comm/BridgeMDS.h"
#include "VorUzu/comm/FastMeterDataMsg.h"
#include "VorUzu/comm/IndicatorDataMsg.h"
#include "VorUzu/comm/MeterDataService.h"
#include "VorUzu/comm/TopologyData.h"
#include "VorUzu/comm/TopologyMsg.h"
#include "VorUzu/model/DeviceInfoF4.h"
#include "VorUzu/model/DeviceType.h"
#include "VorUzu/model/Root.h"
#include "platform/Clock.h"
#include "tests/VorUzu/comm/support/Loopback.h"
#include "tests/VorUzu/model/support/IdentityRecord.h"
#include "tests/VorUzu/support/LargestNetwork.h"
#include "tests/VorUzu/support/TestPlatformDevice.h"

#include "benchmarks/VorUzu/comm/support/CountedAllocations.h"
#include "benchmarks/VorUzu/comm/support/MeterIntake.h"
#include "benchmarks/core/support/CpuTime.h"
#include "core/Prefetch.h"

#include <memory>
#include <vector>

namespace {

using benchsupport::threadSeconds;

constexpr double DATAGRAMS_PER_SECOND = 25.0;
constexpr double REFRESHES_PER_SECOND = 1000.0 / 38.0;
constexpr double BUDGET_PCT = 2.0;
constexpr int DEVICE_TYPE = DEVICE_TYPE_NS::E_P34_M30_8;
// The identity record's platform id and model number of that type.
constexpr uint16_t PLATFORM_ID = 4;
constexpr uint16_t MODEL_NUMBER = 5;
// Datagrams prepared per bridge, sent in turn: their sequence numbers, levels and status differ.
constexpr uint32_t VARIANTS = 4;
// Larger than the caches of the machines the program runs on.
constexpr size_t EVICTING_BYTES = 64u << 20;
// Switch bytes read from every amplifier; the configuration of every second one keeps the
// defaults, so it differs from them.
const CSTLVector<unsigned char> READ_SWITCHES = [] {
    CSTLVector<unsigned char> bytes;
    for (unsigned char b : {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB})
        bytes.push_back(b);
    return bytes;
}();

uint32_t serialOf(int subnet, int position)
{
    return uint32_t(subnet) * 1000 + uint32_t(position) + 1;
}

CTopologyData topologyOf(int subnet, uint32_t key, int devices)
{
    CTopologyMsg message;
    message.setTopologyId(key);
    CMsgRecords& records = message.getRecords();
    records.resize(devices);
    for (int32_t i = 0; i < devices; ++i) {
        uint8_t* record = records.getRecord(i);
        record[4] = static_cast<uint8_t>(i + 1);
        record[6] = 1;
        record[7] = 1;
        uint8_t* identity = record + 8;
        modeltest::writeIdentity(identity, serialOf(subnet, i), PLATFORM_ID, MODEL_NUMBER);
        identity[14] = CDeviceInfoF4::computeChecksum(identity);
    }
    CTopologyData topology;
    topology.parse(message);
    return topology;
}

// The pair of one period: every amplifier powered, levels moving, the limiter of some channels
// on, temperature warnings and a high-impedance channel that come and go with the sequence; with
// a steady status, as a show mostly runs (and as the bridge simulator sends), the status of the
// first period in every one.
std::vector<uint8_t> datagramOf(uint32_t key, int devices, uint32_t sequence, bool steadyStatus)
{
    const uint32_t statusSequence = steadyStatus ? 1 : sequence;
    CIndicatorDataMsg indicator;
    CFastMeterDataMsg fast;
    for (CMeterRecordsMsg* m : {static_cast<CMeterRecordsMsg*>(&indicator), static_cast<CMeterRecordsMsg*>(&fast)}) {
        m->setSeqNr(sequence);
        m->setTopologyKey(key);
        m->getRecords().resize(devices);
    }
    for (int32_t d = 0; d < devices; ++d) {
        uint8_t* f = fast.getRecords().getRecord(d);
        for (uint32_t triple = 0; triple < 2; ++triple) {
            uint32_t packed = 0;
            for (uint32_t c = 0; c < 4; ++c) {
                const uint32_t level = (uint32_t(d) * 7 + c * 3 + sequence * 5) % 32;
                const uint32_t limiterOff = (d + c + sequence) % 3 != 0;
                packed |= ((level << 1) | limiterOff) << (6 * c);
            }
            f[4 + 3 * triple] = uint8_t(packed);
            f[5 + 3 * triple] = uint8_t(packed >> 8);
            f[6 + 3 * triple] = uint8_t(packed >> 16);
        }
        uint8_t* i = indicator.getRecords().getRecord(d);
        i[4] = uint8_t(statusSequence & 1 ? 0x11 : 0x00);            // temperature codes of the pairs
        i[5] = uint8_t(1u << ((uint32_t(d) + statusSequence) % 8));  // a high-impedance channel
        i[6] = 0x40;                                                 // powered, limiters on
        i[11] = 1;
        i[12] = 0;
    }
    return benchsupport::meterDatagram(indicator, fast);
}

// Writes a line of every 64 bytes of the buffer; apart, so that a profile tells it from the path.
[[gnu::noinline]] void evictCaches(std::vector<uint8_t>& evicting)
{
    for (size_t at = 0; at < evicting.size(); at += CACHE_LINE_BYTES)
        evicting[at] = static_cast<uint8_t>(evicting[at] + 1);
    benchmark::ClobberMemory();
}

// One bridge of the network: its datagrams, a double buffer with the bridge's binding hub as
// processor, and its connection's intake.
struct Bridge {
    std::unique_ptr<CBridgeMDS> mds;
    std::vector<std::vector<uint8_t>> datagrams;
    benchsupport::CMeterIntake intake;
};

void MeterDrivers(benchmark::State& state)
{
    allocations::uncounted = true;  // setting up the network is not the measured path
    platform::TestClock clock;
    CNetwork network(transport_test::loopbackOnly(), clock);
    network.init();
    if (!nettest::buildLargestNetwork(network)) {
        state.SkipWithError("the network could not be built");
        return;
    }
    CMeterDataService service;
    std::vector<Bridge> bridges(nettest::LARGEST_BRIDGES);
    CSTLVector<tagPROP_ADDR_BF> channels;
    {
        CServiceAllLocks locks;
        CSTLVector<tagPROP_ADDR_BF> bridgeAddresses;
        network.getRootNode()->getBridges(bridgeAddresses, PA_ROOT);
        if (bridgeAddresses.size() != nettest::LARGEST_BRIDGES) {
            state.SkipWithError("the network lacks bridges");
            return;
        }
        for (int b = 0; b < nettest::LARGEST_BRIDGES; ++b) {
            auto* node = dynamic_cast<CBridgeP21*>(network.getRootNode()->findNode(bridgeAddresses[b]));
            CSTLVector<tagPROP_ADDR_BF> devices;
            if (!node || !network.getRootNode()->getDevices(devices, bridgeAddresses[b])
                || devices.size() != nettest::LARGEST_DEVICES_PER_BRIDGE) {
                state.SkipWithError("a bridge lacks devices");
                return;
            }
            const uint32_t key = 0x5000 + uint32_t(b);
            node->getBindingHub().setTopology(topologyOf(b + 1, key, devices.size()));
            for (int32_t d = 0; d < devices.size(); ++d) {
                auto* device = dynamic_cast<CDeviceP34*>(network.getRootNode()->findNode(devices[d]));
                const CUniqueID identity =
                    devtest::platformIdentity(*network.getUniqueIDFactory(), DEVICE_TYPE, serialOf(b + 1, d));
                if (!device || !node->getBindingHub().bindDevice(devices[d], identity)
                    || !device->takeSwitchBytes(READ_SWITCHES, d % 2 == 0)) {
                    state.SkipWithError("an amplifier could not be bound");
                    return;
                }
                for (uint32_t c = 1; c <= device->getChannelCount(); ++c)
                    channels.push_back(withChannel(devices[d], c));
            }
            Bridge& bridge = bridges[size_t(b)];
            bridge.mds = std::make_unique<CBridgeMDS>(&node->getBindingHub());
            for (uint32_t v = 0; v < VARIANTS; ++v)
                bridge.datagrams.push_back(datagramOf(key, devices.size(), v + 1, state.range(1) != 0));
            if (bridge.datagrams[0].empty() || !bridge.mds->connectService(&service)) {
                state.SkipWithError("a bridge's meter data could not be set up");
                return;
            }
        }
    }
    IMeterDataService::CSetHandle set;
    service.createSet(set, channels, CSTLVector<tagPROP_ADDR_BF>());
    // A reader that copies no words (the channel list): the refresh takes each bridge's data
    // without reading it. Set before the first refresh, so the sequence the set keeps is none of
    // the datagrams' (the benchmark sends the same few again and again): a kept sequence equal to
    // a datagram's would leave its data untaken, and the next datagram folded into it.
    const bool copiesWords = state.range(3) != 0;
    if (!copiesWords)
        service.setWordsRead(set.setNumber, 0);

    // The cold variant walks a buffer larger than the caches before the bridges' datagrams and
    // again before the refresh, outside the measured time.
    std::vector<uint8_t> evicting(state.range(0) != 0 ? EVICTING_BYTES : 0);
    uint32_t round = 0;
    uint32_t refreshes = 0;
    // Folding: the refresh comes every other round, so every other round's data is folded into
    // data the reader has not taken yet, as when two datagrams of a bridge come between refreshes.
    const bool folding = state.range(2) != 0;
    auto runRound = [&](double& receiveSeconds, double& refreshSeconds, uint64_t& allocated) {
        const uint32_t variant = round % VARIANTS;
        const bool refresh = !folding || round % 2 == 1;
        ++round;
        evictCaches(evicting);
        const uint64_t allocationsBefore = allocations::count.load();
        const double start = threadSeconds();
        bool ok = true;
        for (Bridge& bridge : bridges)
            ok &= bridge.intake.receive(bridge.datagrams[variant], *bridge.mds);
        receiveSeconds = threadSeconds() - start;
        refreshSeconds = 0;
        if (refresh) {
            evictCaches(evicting);
            const double received = threadSeconds();
            ok &= service.refreshSet(set.setNumber);
            refreshSeconds = threadSeconds() - received;
            ++refreshes;
        }
        allocated = allocations::count.load() - allocationsBefore;
        return ok;
    };

    allocations::uncounted = false;
    // Warm-up: clusters, layouts and the set's records are made once.
    double receiveSeconds = 0, refreshSeconds = 0;
    uint64_t allocated = 0;
    for (uint32_t i = 0; i < 2 * VARIANTS; ++i) {
        if (!runRound(receiveSeconds, refreshSeconds, allocated)) {
            state.SkipWithError("a datagram or the refresh failed");
            return;
        }
    }
    const IMeterDataService::CMDValue& probe = *set.values->back();
    if (!probe.present || (copiesWords && probe.indicatorWord == 0)) {
        state.SkipWithError("no meter data reached the set");
        return;
    }

    uint64_t allocations = 0;
    refreshes = 0;
    double totalReceive = 0, totalRefresh = 0;
    for (auto _ : state) {
        if (!runRound(receiveSeconds, refreshSeconds, allocated))
            state.SkipWithError("a datagram or the refresh failed");
        allocations += allocated;
        totalReceive += receiveSeconds;
        totalRefresh += refreshSeconds;
        state.SetIterationTime(receiveSeconds + refreshSeconds);
        benchmark::DoNotOptimize(probe.fastMeterWord);
    }
    allocations::uncounted = true;
    const double rounds = double(state.iterations());
    const double datagrams = rounds * double(bridges.size());
    const double perDatagram = totalReceive / datagrams;
    const double perRefresh = refreshes > 0 ? totalRefresh / double(refreshes) : 0.0;
    const double corePct = 100.0 * (double(bridges.size()) * DATAGRAMS_PER_SECOND * perDatagram
                                    + REFRESHES_PER_SECOND * perRefresh);
    state.SetItemsProcessed(int64_t(datagrams));
    state.counters["channels"] = double(channels.size());
    state.counters["us_per_datagram"] = perDatagram * 1e6;
    state.counters["us_per_refresh"] = perRefresh * 1e6;
    state.counters["core_pct"] = corePct;
    state.counters["x_budget"] = corePct / BUDGET_PCT;
    state.counters["allocs_per_datagram"] = double(allocations) / datagrams;
}

// Warm: the rounds follow each other, so much of the drivers' memory is still cached. Cold: as in
// the running program, where the amplifiers are next touched a gathering (40 ms) of other work
// later.
// Each with the status changing in every datagram and with a steady status; cold and steady
// also with every other round's data folded; steady also with a refresh that copies no words.
BENCHMARK(MeterDrivers)->Args({0, 0, 0, 1})->Args({0, 1, 0, 1})->Args({0, 1, 0, 0})->ArgNames({"cold", "steady", "fold", "words"})->Iterations(200)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(MeterDrivers)->Args({1, 0, 0, 1})->Args({1, 1, 0, 1})->Args({1, 1, 1, 1})->Args({1, 1, 0, 0})->ArgNames({"cold", "steady", "fold", "words"})->Iterations(40)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
