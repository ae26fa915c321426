// What a datagram whose PDUs inherit a bridge status costs the listener, against a valid message of
// the same size. Both go the way a connected bridge's datagrams go on the listener thread: the
// real message router (checksum, PDU walk, message headers, payloads into the connection's
// message objects) hands them to a real command executer (the status into its event records, the
// meter message into its meter queue); only the sockets are left out.
//
// - valid: one fast meter message of 679 records, 8,188 bytes, the largest a datagram holds.
// - inherited: one bridge status followed by 1,354 six-byte PDUs, each with vector and type but
//   no data of its own, so each inherits the status: 8,192 bytes.
// - switching: the same, but the PDUs after the status switch the vector away and back, so that
//   no two in a row are alike and every second one reads the status again: 8,192 bytes.
//
// The three alternate batch by batch in one run, so that load on the machine weighs on all alike,
// and each batch is timed in CPU time of the thread, which other load does not inflate as it does
// wall time. Counters: valid_us, inherited_us and switching_us per datagram; x_valid, inherited
// over valid (target within 10), and x_valid_switching; status_events_per_datagram, the status
// records the executer was handed per datagram of either crafted kind; *_allocs, heap allocations
// per datagram once warmed up.
//
// Route/N routes one kind alone (0 valid, 1 inherited, 2 switching), for a count that load does
// not move: run it under callgrind with --toggle-collect='CMessageRouter::route*' and divide the
// instructions of the timed calls to route (callgrind_annotate --tree=caller: those from
// timeBatch) by their number.
#include <benchmark/benchmark.h>

#include "VorUzu/comm/ACNPacket.h"
#include "VorUzu/comm/ComMsgPacket.h"
#include "VorUzu/comm/FastMeterDataMsg.h"
#include "tests/VorUzu/comm/support/HostileDatagrams.h"
#include "tests/VorUzu/comm/support/RoutedConnection.h"

#include "benchmarks/VorUzu/comm/support/CountedAllocations.h"
#include "benchmarks/core/support/CpuTime.h"

#include <cstdint>
#include <vector>

namespace {

// Datagrams routed per timed batch, so that reading the clock costs nothing that matters.
constexpr int BATCH = 64;

// The largest fast meter message a datagram holds (a 16-bit-length PDU and the checksum around it),
// its records filled with varied bytes.
hostile::Bytes largestFastMeter()
{
    constexpr size_t maxPayload = CACNPacket::kMaxDatagram - 8 - CACNPacket::kChecksumSize - CComMsgPacket::HEADER_SIZE;
    const size_t records = (maxPayload - 8) / CFastMeterDataMsg::RECORD_SIZE;
    hostile::Bytes payload(8 + records * CFastMeterDataMsg::RECORD_SIZE);
    byteorder::storeBe32(&payload[0], 0x1234);
    byteorder::storeBe32(&payload[4], static_cast<uint32_t>(records));
    for (size_t i = 8; i < payload.size(); ++i)
        payload[i] = static_cast<uint8_t>(i * 7);
    return hostile::datagram({hostile::message(1, CFastMeterDataMsg::MSG_ID, CFastMeterDataMsg::MSG_KIND,
                                               IComMsg::PAYLOAD_UNSOLICITED, true, payload)});
}

struct SFigures
{
    double seconds = 0;
    uint64_t allocations = 0;
};

void timeBatch(transport_test::RoutedConnection& connection, const hostile::Bytes& datagram, SFigures& figures)
{
    const uint64_t allocationsBefore = allocations::count.load(std::memory_order_relaxed);
    const double start = benchsupport::threadSeconds();
    for (int i = 0; i < BATCH; ++i)
        connection.receive(datagram);
    figures.seconds += benchsupport::threadSeconds() - start;
    figures.allocations += allocations::count.load(std::memory_order_relaxed) - allocationsBefore;
}

void ValidAgainstInherited(benchmark::State& state)
{
    const hostile::Bytes valid = largestFastMeter();
    const hostile::Bytes inherited = hostile::inheritedStatusFlood();
    const hostile::Bytes switching = hostile::inheritedStatusSwitchingVector();
    transport_test::RoutedConnection connection;
    // Warm-up: the meter queue's slots, the status record and the packet's walk take their room
    // once.
    const uint32_t meterDroppedBefore = connection.executer.getDroppedMeterData();
    for (size_t i = 0; i < 2 * CCmdExecuter::MAX_FAST_METER; ++i) {
        connection.receive(valid);
        connection.receive(inherited);
        connection.receive(switching);
    }
    if (connection.executer.getDroppedMeterData() == meterDroppedBefore) {
        state.SkipWithError("the valid message was not taken");
        return;
    }

    SFigures validFigures, inheritedFigures, switchingFigures;
    const uint32_t statusDroppedBefore = connection.executer.getDroppedStatus();
    for (auto _ : state) {
        timeBatch(connection, valid, validFigures);
        timeBatch(connection, inherited, inheritedFigures);
        timeBatch(connection, switching, switchingFigures);
    }
    const double datagrams = double(state.iterations()) * BATCH;
    const double validUs = validFigures.seconds * 1e6 / datagrams;
    const double inheritedUs = inheritedFigures.seconds * 1e6 / datagrams;
    const double switchingUs = switchingFigures.seconds * 1e6 / datagrams;
    state.counters["bytes_valid"] = double(valid.size());
    state.counters["bytes_inherited"] = double(inherited.size());
    state.counters["valid_us"] = validUs;
    state.counters["inherited_us"] = inheritedUs;
    state.counters["switching_us"] = switchingUs;
    state.counters["x_valid"] = inheritedUs / validUs;
    state.counters["x_valid_switching"] = switchingUs / validUs;
    // Each status handed on replaces the one waiting, which nobody takes here.
    state.counters["status_events_per_datagram"] =
        double(connection.executer.getDroppedStatus() - statusDroppedBefore) / (2 * datagrams);
    state.counters["valid_allocs"] = double(validFigures.allocations) / datagrams;
    state.counters["inherited_allocs"] = double(inheritedFigures.allocations) / datagrams;
    state.counters["switching_allocs"] = double(switchingFigures.allocations) / datagrams;
}
BENCHMARK(ValidAgainstInherited)->Unit(benchmark::kMicrosecond);

void Route(benchmark::State& state)
{
    const hostile::Bytes kinds[] = {largestFastMeter(), hostile::inheritedStatusFlood(),
                                    hostile::inheritedStatusSwitchingVector()};
    const hostile::Bytes& datagram = kinds[state.range(0)];
    transport_test::RoutedConnection connection;
    for (size_t i = 0; i < 2 * CCmdExecuter::MAX_FAST_METER; ++i)
        connection.receive(datagram);
    SFigures figures;
    for (auto _ : state)
        timeBatch(connection, datagram, figures);
    const double datagrams = double(state.iterations()) * BATCH;
    state.counters["us_per_datagram"] = figures.seconds * 1e6 / datagrams;
    state.counters["allocs_per_datagram"] = double(figures.allocations) / datagrams;
}
BENCHMARK(Route)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

} // namespace
