#pragma once
// Datagrams that someone sending from a connected bridge's address could craft, built byte by byte
// so that nothing the program does on reading shapes them. Header-only: the fuzz targets and
// benchmarks use them too.
#include "VorUzu/comm/ACNPacket.h"
#include "VorUzu/comm/ByteOrder.h"
#include "VorUzu/comm/ComMsgPacket.h"

#include <cstdint>
#include <vector>

namespace hostile {

using Bytes = std::vector<uint8_t>;

constexpr uint16_t MESSAGE_VECTOR = 0xFF00;
constexpr uint16_t MESSAGE_TYPE = 1;

// A message in its transmitted form: the 19-byte header, then the payload.
inline Bytes message(uint32_t seqNr, uint32_t msgId, uint8_t kind, uint8_t payloadType, bool unsolicited,
                     const Bytes& payload = {})
{
    Bytes bytes(CComMsgPacket::HEADER_SIZE);
    bytes.reserve(CComMsgPacket::HEADER_SIZE + payload.size());
    byteorder::storeBe32(&bytes[0], CComMsgPacket::HEADER_SIZE);
    bytes[4] = unsolicited ? 1 : 0;
    byteorder::storeBe32(&bytes[5], seqNr);
    byteorder::storeBe32(&bytes[9], msgId);
    bytes[13] = kind;
    bytes[14] = payloadType;
    byteorder::storeBe32(&bytes[15], static_cast<uint32_t>(payload.size()));
    // Byte by byte: gcc 12 takes a block copy of an empty payload past the header for a write
    // out of bounds.
    for (const uint8_t byte : payload)
        bytes.push_back(byte);
    return bytes;
}

// A bridge status (id 5) of the given topology id, as the bridge sends it on its own.
inline Bytes bridgeStatus(uint32_t topologyId)
{
    Bytes payload = {0, 0, 0, 3, 0, 0, 0, 0};  // version 3, topology id
    byteorder::storeBe32(&payload[4], topologyId);
    const Bytes rest = {0, 0, 0, 11, 0, 0, 0, 12, 0, 0, 0, 13, 1, 0, 1, 0, 1, 0, 1,
                        0, 0, 0, 1, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    payload.insert(payload.end(), rest.begin(), rest.end());
    return message(0, 5, 1, 0, true, payload);
}

inline Bytes withChecksum(Bytes content)
{
    CACNPacket packet;
    packet.setBytes(content.data(), content.size(), false);
    packet.appendChecksum(packet.computeChecksum());
    return Bytes(packet.getBytes(), packet.getBytes() + packet.getSize());
}

// One datagram of the given messages, one PDU each.
inline Bytes datagram(const std::vector<Bytes>& messages)
{
    CACNPacket packet;
    for (size_t i = 0; i < messages.size(); ++i) {
        const Bytes& m = messages[i];
        if (i == 0)
            packet.build(MESSAGE_VECTOR, MESSAGE_TYPE, m.data(), m.size());
        else
            packet.addPdu(MESSAGE_VECTOR, MESSAGE_TYPE, m.data(), m.size());
    }
    return Bytes(packet.getBytes(), packet.getBytes() + packet.getSize());
}

// A message as one PDU of the given vector (type 1), without a checksum: a piece for packet().
inline Bytes messagePdu(const Bytes& message, uint16_t vector = MESSAGE_VECTOR)
{
    CACNPacket packet;
    packet.build(vector, MESSAGE_TYPE, message.data(), message.size());
    return Bytes(packet.getBytes(), packet.getBytes() + packet.getSize() - CACNPacket::kChecksumSize);
}

// PDUs, each given byte by byte, put together into one datagram with its checksum.
inline Bytes packet(const std::vector<Bytes>& pdus)
{
    Bytes content;
    for (const Bytes& pdu : pdus)
        content.insert(content.end(), pdu.begin(), pdu.end());
    return withChecksum(content);
}

// Appends 6-byte PDUs of the given flags (vector and type fields, no data of their own) until the
// datagram is full.
inline Bytes fillWithShortPdus(Bytes content, uint8_t flags)
{
    const uint8_t pdu[6] = {flags, 6, 0x00, 0xFF, 0x01, 0x00};
    while (content.size() + sizeof pdu + CACNPacket::kChecksumSize <= CACNPacket::kMaxDatagram)
        content.insert(content.end(), pdu, pdu + sizeof pdu);
    return withChecksum(content);
}

// One bridge status followed by as many 6-byte PDUs as fit, each inheriting the status as its data:
// about 1,360 status messages in one datagram.
inline Bytes inheritedStatusFlood(uint32_t topologyId = 1)
{
    Bytes first = datagram({bridgeStatus(topologyId)});
    first.resize(first.size() - CACNPacket::kChecksumSize);
    return fillWithShortPdus(first, 0x30);
}

// One bridge status followed by as many 6-byte PDUs as fit, each inheriting the status as its data
// while they switch the vector away from the message vector and back: no two PDUs in a row read
// alike, and every second one reads the status again.
inline Bytes inheritedStatusSwitchingVector(uint32_t topologyId = 1)
{
    std::vector<Bytes> pdus = {messagePdu(bridgeStatus(topologyId))};
    size_t size = pdus[0].size() + CACNPacket::kChecksumSize;
    for (bool away = true; size + 6 <= CACNPacket::kMaxDatagram; away = !away, size += 6)
        pdus.push_back(away ? Bytes{0x10, 6, 0x34, 0x12, 0, 0} : Bytes{0x10, 6, 0x00, 0xFF, 0, 0});
    return packet(pdus);
}

// 1,364 PDUs of 6 bytes, each with the data flag but no data.
inline Bytes manyEmptyPdus()
{
    return fillWithShortPdus({}, 0xB0);
}

// 314 messages without payload, one datagram: requests (payload type 2) of an id no session
// waits for, each under its own sequence number from seqNr on.
inline Bytes junkRequests(uint32_t seqNr)
{
    std::vector<Bytes> messages;
    for (uint32_t i = 0; i < 314; ++i)
        messages.push_back(message(seqNr + i, 99, 1, 2, false));
    return datagram(messages);
}

} // namespace hostile
