// Decoding of the live data a bridge sends many times a second, at the largest size the protocol
// allows: one fast meter data or indicator data message in a datagram of at most 8192 bytes
// (679 fast meter records, 8188 bytes; 627 indicator records, 8190 bytes). Each datagram goes the
// way the connection takes it: checksum and PDU walk, message header, payload into the message
// object. Figures: datagrams per second (items_per_second), the time per byte as a ratio to a
// memcpy of the same datagram (counter "x_memcpy", target within 10), and heap allocations per
// datagram once warmed up (counter "allocs_per_datagram", target 0).
//
// RoutePair/N: the listener's own work on a meter datagram as a bridge of N topology positions
// sends it (an indicator and a fast meter message of one key, in two PDUs): the datagram routed
// where it lies, checksum, PDU walk, headers and both messages' records; what the connection's
// owner then does with them is left out. 60 positions is a bridge of the largest show, 324 the
// most a datagram holds. Counters: us_per_datagram, x_memcpy as above (target within 10 at
// the most a datagram holds; a small datagram's copy is too short to carry the fixed costs),
// allocs_per_datagram (target 0); for a count that load does not move, run it under callgrind
// with --toggle-collect=CMessageRouter::route*.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "VorUzu/comm/ACNPacket.h"
#include "VorUzu/comm/ComMsgPacket.h"
#include "VorUzu/comm/FastMeterDataMsg.h"
#include "VorUzu/comm/IndicatorDataMsg.h"
#include "VorUzu/comm/MessageRouter.h"
#include "tests/VorUzu/comm/support/HostileDatagrams.h"
#include "benchmarks/VorUzu/comm/support/CountedAllocations.h"
#include "benchmarks/core/support/MemcpyBaseline.h"

namespace {

using Clock = std::chrono::steady_clock;

// Datagrams decoded per timed batch, so that reading the clock costs nothing that matters.
constexpr int BATCH = 64;
constexpr uint16_t MESSAGE_VECTOR = 0xFF00;
constexpr uint16_t MESSAGE_TYPE = 1;
// The largest payload of a message that fits one datagram of 8192 bytes with the 8 bytes of its
// 16-bit-length PDU header and the 4-byte checksum.
constexpr size_t MAX_PAYLOAD_IN_DATAGRAM = CACNPacket::kMaxDatagram - 8 - 4 - CComMsgPacket::HEADER_SIZE;

// What a connection keeps for receiving: the packet, the PDU buffer and the message packet.
struct SReceiver
{
    CACNPacket packet;
    std::vector<uint8_t> pdu;
    CComMsgPacket message;

    SReceiver() { pdu.reserve(CACNPacket::kMaxDatagram); }

    bool decode(const std::vector<uint8_t>& datagram, IComMsg& into)
    {
        if (!packet.setBytes(datagram.data(), datagram.size(), true))
            return false;
        const int32_t count = packet.getPduCount();
        bool decoded = false;
        for (int32_t i = 0; i < count; ++i) {
            uint16_t vector = 0, type = 0;
            if (!packet.getPdu(i, vector, type, pdu))
                return false;
            if (vector != MESSAGE_VECTOR || type != MESSAGE_TYPE || pdu.empty())
                continue;
            if (!message.serialize(pdu.data(), pdu.size()) || !message.serialize(into))
                return false;
            decoded = true;
        }
        return decoded;
    }
};

// Batches of BATCH datagrams, each handed to handle, timed one by one: their seconds and the heap
// allocations they made, all batches together.
struct SBatchTimes
{
    double seconds = 0;
    uint64_t allocations = 0;
};

template <typename THandle>
SBatchTimes timeBatches(benchmark::State& state, THandle handle)
{
    SBatchTimes times;
    for (auto _ : state) {
        const uint64_t allocationsBefore = allocations::count.load(std::memory_order_relaxed);
        const auto start = Clock::now();
        for (int i = 0; i < BATCH; ++i)
            handle();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        times.allocations += allocations::count.load(std::memory_order_relaxed) - allocationsBefore;
        state.SetIterationTime(seconds);
        times.seconds += seconds;
    }
    return times;
}

// The largest datagram of a meter message class, its records filled with varied bytes.
template <typename TMsg>
std::vector<uint8_t> largestDatagram()
{
    TMsg message;
    message.setSeqNr(1);
    message.setTopologyKey(0x1234);
    const int32_t records = static_cast<int32_t>((MAX_PAYLOAD_IN_DATAGRAM - 8) / TMsg::RECORD_SIZE);
    message.getRecords().resize(records);
    for (int32_t r = 0; r < records; ++r) {
        uint8_t* record = message.getRecords().getRecord(r);
        for (uint32_t i = 0; i < TMsg::RECORD_SIZE; ++i)
            record[i] = static_cast<uint8_t>(r * 31 + i * 7);
    }
    CComMsgPacket linear;
    CACNPacket packet;
    if (!linear.serialize(message, IComMsg::PAYLOAD_UNSOLICITED)
        || !packet.build(MESSAGE_VECTOR, MESSAGE_TYPE, linear.getLinear(), linear.getLinearLength()))
        return {};
    return std::vector<uint8_t>(packet.getBytes(), packet.getBytes() + packet.getSize());
}

template <typename TMsg>
void decodeLargest(benchmark::State& state)
{
    const std::vector<uint8_t> datagram = largestDatagram<TMsg>();
    if (datagram.empty() || datagram.size() > CACNPacket::kMaxDatagram) {
        state.SkipWithError("no datagram of the largest size");
        return;
    }
    SReceiver receiver;
    TMsg message;
    // Warm-up: the record block grows once to the largest message.
    if (!receiver.decode(datagram, message)) {
        state.SkipWithError("decode failed");
        return;
    }
    const double baseline = benchsupport::memcpySeconds(datagram.size(), BATCH);

    const SBatchTimes times = timeBatches(state, [&] {
        if (!receiver.decode(datagram, message))
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(message.getRecords().getRecord(0));
    });
    const double datagrams = double(state.iterations()) * BATCH;
    state.SetItemsProcessed(int64_t(datagrams));
    state.SetBytesProcessed(int64_t(datagrams * double(datagram.size())));
    state.counters["bytes"] = double(datagram.size());
    state.counters["records"] = double(message.getRecords().getCount());
    state.counters["x_memcpy"] = times.seconds / double(state.iterations()) / baseline;
    state.counters["allocs_per_datagram"] = double(times.allocations) / datagrams;
}

void FastMeterData(benchmark::State& state)
{
    decodeLargest<CFastMeterDataMsg>(state);
}

void IndicatorData(benchmark::State& state)
{
    decodeLargest<CIndicatorDataMsg>(state);
}

// The payload of a meter message of a bridge of the given positions, records filled with varied
// bytes.
hostile::Bytes meterPayload(uint32_t key, int positions, uint32_t recordSize)
{
    hostile::Bytes payload(8 + static_cast<size_t>(positions) * recordSize);
    byteorder::storeBe32(&payload[0], key);
    byteorder::storeBe32(&payload[4], static_cast<uint32_t>(positions));
    for (size_t i = 8; i < payload.size(); ++i)
        payload[i] = static_cast<uint8_t>(i * 7 + recordSize);
    return payload;
}

hostile::Bytes meterPair(int positions)
{
    constexpr uint32_t KEY = 0x1234;
    return hostile::datagram(
        {hostile::message(9, CIndicatorDataMsg::MSG_ID, CIndicatorDataMsg::MSG_KIND, IComMsg::PAYLOAD_UNSOLICITED, true,
                          meterPayload(KEY, positions, CIndicatorDataMsg::RECORD_SIZE)),
         hostile::message(9, CFastMeterDataMsg::MSG_ID, CFastMeterDataMsg::MSG_KIND, IComMsg::PAYLOAD_UNSOLICITED, true,
                          meterPayload(KEY, positions, CFastMeterDataMsg::RECORD_SIZE))});
}

void RoutePair(benchmark::State& state)
{
    const int positions = static_cast<int>(state.range(0));
    const hostile::Bytes datagram = meterPair(positions);
    if (datagram.size() > CACNPacket::kMaxDatagram) {
        state.SkipWithError("the pair does not fit a datagram");
        return;
    }
    CMessageRouter router(nullptr);
    CFastMeterDataMsg* fast = nullptr;
    router.getFastMeterData(fast);
    // Warm-up: the record blocks grow once to the message's size.
    router.route(datagram.data(), datagram.size(), "");
    if (fast->getRecords().getCount() != positions) {
        state.SkipWithError("the pair was not routed");
        return;
    }
    const double baseline = benchsupport::memcpySeconds(datagram.size(), BATCH);
    const SBatchTimes times = timeBatches(state, [&] { router.route(datagram.data(), datagram.size(), ""); });
    const double datagrams = double(state.iterations()) * BATCH;
    state.SetItemsProcessed(int64_t(datagrams));
    state.counters["bytes"] = double(datagram.size());
    state.counters["us_per_datagram"] = times.seconds * 1e6 / datagrams;
    state.counters["x_memcpy"] = times.seconds / double(state.iterations()) / baseline;
    state.counters["allocs_per_datagram"] = double(times.allocations) / datagrams;
}

BENCHMARK(FastMeterData)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(IndicatorData)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(RoutePair)->Arg(60)->Arg(324)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
