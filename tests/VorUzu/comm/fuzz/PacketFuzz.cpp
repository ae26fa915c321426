// A received datagram: the packet walk and each PDU's message header, as the connection reads
// them, in place, and the message data collected as the connection takes them, against the PDUs
// read one by one. Every input is also tried with a correct checksum appended, so that the walk
// itself is reached and not only the checksum test.
#include "VorUzu/comm/ACNPacket.h"
#include "VorUzu/comm/ComMsgPacket.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

void walk(const uint8_t* data, size_t size)
{
    // Read in place, as the connection reads it; a copy of the same bytes must agree.
    CACNPacket packet;
    CACNPacket copied;
    const bool verified = packet.readBytes(data, size);
    if (copied.setBytes(data, size, true) != verified)
        __builtin_trap();
    if (!verified)
        return;
    const int32_t count = packet.getPduCount();
    if (copied.getPduCount() != count)
        __builtin_trap();
    std::vector<uint8_t> pdu;
    for (int32_t i = 0; i < count; ++i) {
        uint16_t vector = 0, type = 0;
        if (!packet.getPdu(i, vector, type, pdu))
            __builtin_trap(); // a counted PDU of a verified packet is always readable
        if (pdu.size() > size)
            __builtin_trap();
        CComMsgPacket message;
        message.serialize(pdu.data(), pdu.size());
    }
    uint16_t vector = 0, type = 0;
    if (packet.getPdu(count, vector, type, pdu))
        __builtin_trap();

    // The blocks collected for the message vector and type are the data its PDUs read one by one,
    // each block once, in order.
    std::vector<std::pair<const uint8_t*, size_t>> blocks;
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* data = nullptr;
        size_t dataSize = 0;
        packet.getPdu(i, vector, type, data, dataSize);
        if (vector == 0xFF00 && type == 1 && dataSize > 0 && (blocks.empty() || blocks.back().first != data))
            blocks.emplace_back(data, dataSize);
    }
    if (packet.collectData(0xFF00, 1) != static_cast<int32_t>(blocks.size()) || packet.getPduCount() != count)
        __builtin_trap();
    for (size_t i = 0; i < blocks.size(); ++i) {
        const uint8_t* data = nullptr;
        size_t dataSize = 0;
        if (!packet.getCollectedData(static_cast<int32_t>(i), data, dataSize) || data != blocks[i].first
            || dataSize != blocks[i].second)
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    walk(data, size);

    CACNPacket content;
    if (size + CACNPacket::kChecksumSize > CACNPacket::kMaxDatagram || !content.setBytes(data, size, false))
        return 0;
    content.appendChecksum(content.computeChecksum());
    const std::vector<uint8_t> datagram(content.getBytes(), content.getBytes() + content.getSize());
    walk(datagram.data(), datagram.size());
    return 0;
}
