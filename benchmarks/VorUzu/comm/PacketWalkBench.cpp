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
#include "VorUzu/comm/ByteOrder.h"
#include "VorUzu/comm/ComMsgPacket.h"

#include <chrono>
#include <cstdint>
#include <vector>

namespace {

constexpr uint16_t MESSAGE_VECTOR = 0xFF00;
constexpr uint16_t MESSAGE_TYPE = 1;
constexpr int BATCH = 64;

std::vector<uint8_t> withChecksum(const std::vector<uint8_t>& content)
{
    CACNPacket packet;
    packet.setBytes(content.data(), content.size(), false);
    packet.appendChecksum(packet.computeChecksum());
    return std::vector<uint8_t>(packet.getBytes(), packet.getBytes() + packet.getSize());
}

std::vector<uint8_t> manyEmptyPdus()
{
    // Flags: vector, type and data present; a length of 6 leaves no data.
    const uint8_t pdu[6] = {0xB0, 6, 0x00, 0xFF, 0x01, 0x00};
    std::vector<uint8_t> content;
    while (content.size() + sizeof pdu + CACNPacket::kChecksumSize <= CACNPacket::kMaxDatagram)
        content.insert(content.end(), pdu, pdu + sizeof pdu);
    return withChecksum(content);
}

std::vector<uint8_t> oneLargeMessage()
{
    const size_t payload = CACNPacket::kMaxDatagram - 8 - CACNPacket::kChecksumSize - CComMsgPacket::HEADER_SIZE - 4;
    std::vector<uint8_t> message(CComMsgPacket::HEADER_SIZE + payload, 0x5A);
    byteorder::storeBe32(&message[0], CComMsgPacket::HEADER_SIZE);
    message[4] = 0;
    byteorder::storeBe32(&message[5], 7);
    byteorder::storeBe32(&message[9], 4);
    message[13] = 1;
    message[14] = 1;
    byteorder::storeBe32(&message[15], static_cast<uint32_t>(payload));
    CACNPacket packet;
    packet.build(MESSAGE_VECTOR, MESSAGE_TYPE, message.data(), message.size());
    return std::vector<uint8_t>(packet.getBytes(), packet.getBytes() + packet.getSize());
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
            if (vector == MESSAGE_VECTOR && type == MESSAGE_TYPE && !pdu.empty())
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
    runWalk(state, manyEmptyPdus());
}

void OneLargeMessage(benchmark::State& state)
{
    runWalk(state, oneLargeMessage());
}

BENCHMARK(ManyEmptyPdus)->Unit(benchmark::kMicrosecond);
BENCHMARK(OneLargeMessage)->Unit(benchmark::kMicrosecond);

} // namespace
