#pragma once
// Helpers of the codec tests: byte vectors, and a message's payload encoded or decoded through
// the real message packet, so that tests state payloads byte by byte.
#include "VorUzu/comm/ACNPacket.h"
#include "VorUzu/comm/ByteOrder.h"
#include "VorUzu/comm/ComMsgPacket.h"
#include "VorUzu/comm/IComMsg.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <vector>

namespace codectest {

using Bytes = std::vector<uint8_t>;

// Concatenation, so that annotated fields can be written one group a line.
inline Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

inline Bytes be32(uint32_t value)
{
    Bytes out(4);
    byteorder::storeBe32(out.data(), value);
    return out;
}

// The byte-vector form in the network archive: class header "CSTLVector" version 1, the count,
// then the bytes.
inline Bytes byteVector(const Bytes& bytes)
{
    return cat({be32(11), Bytes{'C', 'S', 'T', 'L', 'V', 'e', 'c', 't', 'o', 'r', 0}, be32(1),
                be32(static_cast<uint32_t>(bytes.size())), bytes});
}

// The payload the message writes for a payload type, or nothing when it refuses.
inline std::optional<Bytes> encodePayload(IComMsg& message, uint8_t payloadType)
{
    CComMsgPacket packet;
    if (!packet.serialize(message, payloadType))
        return std::nullopt;
    return Bytes(packet.getLinear() + CComMsgPacket::HEADER_SIZE, packet.getLinear() + packet.getLinearLength());
}

// The message's own header (its id, kind, flag and sequence number) with a payload type.
inline Bytes headerFor(const IComMsg& message, uint8_t payloadType, uint32_t payloadSize)
{
    return cat({be32(CComMsgPacket::HEADER_SIZE), Bytes{uint8_t(message.isUnsolicited() ? 1 : 0)},
                be32(message.getSeqNr()), be32(message.getMsgId()), Bytes{message.getMsgKind(), payloadType},
                be32(payloadSize)});
}

// Decodes a payload into the message as a received message of its own id would be.
inline bool decodePayload(IComMsg& message, const Bytes& payload, uint8_t payloadType)
{
    const Bytes linear = cat({headerFor(message, payloadType, static_cast<uint32_t>(payload.size())), payload});
    CComMsgPacket packet;
    return packet.serialize(linear.data(), linear.size()) && packet.serialize(message);
}

// One PDU as the packet gives it, with what it inherits from the PDU before.
struct SPdu {
    uint16_t vector = 0;
    uint16_t type = 0;
    Bytes data;
    bool operator==(const SPdu&) const = default;
};

inline void PrintTo(const SPdu& pdu, std::ostream* out)
{
    *out << "vector 0x" << std::hex << pdu.vector << " type " << std::dec << pdu.type << " data";
    for (uint8_t byte : pdu.data)
        *out << " " << std::hex << int(byte) << std::dec;
}

// The packet's PDU of that index, or nothing when the packet has none there.
inline std::optional<SPdu> pduAt(CACNPacket& packet, int32_t index)
{
    SPdu pdu;
    if (!packet.getPdu(index, pdu.vector, pdu.type, pdu.data))
        return std::nullopt;
    return pdu;
}

} // namespace codectest
