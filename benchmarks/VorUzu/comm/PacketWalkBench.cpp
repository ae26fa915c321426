// The walk of a received datagram as the connection does it: the checksum, the PDU count, every
// PDU in order and the message header of each PDU that carries data.
//
// - ManyEmptyPdus: one 8,188-byte datagram of 1,364 PDUs of 6 bytes, none carrying data.
// - OneLargeMessage: one 8,192-byte datagram holding one message of 8,161 payload bytes.
// Counter: us_per_datagram. A walk that visits each PDU once keeps the many-PDU datagram within a
// small factor of the large message; a walk that starts again from the front for every PDU costs
// it a multiple.
#include <benchmark/benchmark.h>

#include "VorUzu/comm/ACNPacket.h"
#include "VorUzu/comm/ComMsgPacket.h"

#include "tests/VorUzu/comm/support/HostileDatagrams.h"

#include <chrono>
#include <cstdint>
#include <vector>

namespace {

constexpr int BATCH = 64;

std::vector<uint8_t> oneLargeMessage()
{
    const size_t payload = CACNPacket::kMaxDatagram - 8 - CACNPacket::kChecksumSize - CComMsgPacket::HEADER_SIZE - 4;
    return hostile::datagram({hostile::message(7, 4, 1, 1, false, hostile::Bytes(payload, 0x5A))});
}

struct SReceiver
{
    CACNPacket packet;
    std::vector<uint8_t> pdu;
    CComMsgPacket message;

    int walk(const std::vector<uint8_t>& datagram)
    {
        if (!packet.setBytes(datagram.data(), datagram.size(), true))
            return -1;
        const int32_t count = packet.getPduCount();
        int messages = 0;
        for (int32_t i = 0; i < count; ++i) {
            uint16_t vector = 0, type = 0;
            if (!packet.getPdu(i, vector, type, pdu))
                return -1;
            if (vector == hostile::MESSAGE_VECTOR && type == hostile::MESSAGE_TYPE && !pdu.empty())
                messages += message.serialize(pdu.data(), pdu.size()) ? 1 : 0;
        }
        return messages;
    }
};

void runWalk(benchmark::State& state, const std::vector<uint8_t>& datagram)
{
    SReceiver receiver;
    double seconds = 0;
    int64_t datagrams = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < BATCH; ++i)
            benchmark::DoNotOptimize(receiver.walk(datagram));
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        datagrams += BATCH;
    }
    state.counters["us_per_datagram"] = seconds * 1e6 / static_cast<double>(datagrams);
}

void ManyEmptyPdus(benchmark::State& state)
{
    runWalk(state, hostile::manyEmptyPdus());
}

void OneLargeMessage(benchmark::State& state)
{
    runWalk(state, oneLargeMessage());
}

BENCHMARK(ManyEmptyPdus)->Unit(benchmark::kMicrosecond);
BENCHMARK(OneLargeMessage)->Unit(benchmark::kMicrosecond);

} // namespace
