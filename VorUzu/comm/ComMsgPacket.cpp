/*
 * Converts between message objects and their transmitted bytes, with the header coded field by
 * field and the payload left to the message itself through an archive. Outgoing messages are
 * written straight into the packet's buffer. Incoming bytes pass readHeader first, for packet and
 * view alike, and both then share the static decode, so the two accept the same input. A packet
 * keeps its own copy of the bytes, while a view only points into the caller's buffer.
 */
#include "VorUzu/comm/ComMsgPacket.h"

#include "VorUzu/comm/ByteOrder.h"
#include "VorUzu/comm/EthMemArchive.h"
#include "VorUzu/comm/IComMsg.h"
#include "core/Trace.h"

#include <cstring>

namespace {

// Payloads above this size are traced when decoded.
constexpr uint32_t kTracedPayloadSize = 600;

// Runs a message's payload serialisation; an archive exception thrown inside is a failure.
bool runPayload(IComMsg& message, bool storing, CEthMemArchive& archive, uint8_t payloadType)
{
    // Turns the archive's exception into the same false that a message returns when it refuses its
    // payload, so callers have one failure path. Other exceptions pass through.
    try {
        return message.serializePayload(storing, archive, payloadType);
    } catch (const IArchive::CArchiveException&) {
        trace("\nEXCEPTION generated in serializePayload of message ID %u", message.getMsgId());
        return false;
    }
}

} // namespace

CComMsgPacket::CComMsgPacket()
{
    // The header reads as an unwritten pattern until a message is put in.
    std::memset(m_linear, 0xCC, HEADER_SIZE);
    m_header = decodeHeader(m_linear);
}

CComMsgPacket::CComMsgPacket(const CComMsgPacket& other)
    : m_header(other.m_header), m_nLinearLength(other.m_nLinearLength)
{
    // Copies just the bytes in use: a packet with a 100-byte payload copies 119 bytes, an empty
    // one just the 19 header bytes. Whatever lies beyond that in the buffer is not carried over.
    std::memcpy(m_linear, other.m_linear, m_nLinearLength > 0 ? m_nLinearLength : HEADER_SIZE);
}

CComMsgPacket& CComMsgPacket::operator=(const CComMsgPacket& other)
{
    // Assigning a packet to itself would hand memcpy overlapping ranges, which it does not allow.
    if (this != &other) {
        m_header = other.m_header;
        m_nLinearLength = other.m_nLinearLength;
        std::memcpy(m_linear, other.m_linear, m_nLinearLength > 0 ? m_nLinearLength : HEADER_SIZE);
    }
    return *this;
}

CComMsgPacket::SHeader CComMsgPacket::decodeHeader(const uint8_t* bytes)
{
    SHeader header;
    // Fields are loaded one at a time because the layout has no padding: the 32-bit values at
    // offsets 5, 9 and 15 are unaligned, so a struct laid over the bytes would not match. The
    // bytes 00 00 00 13 give the header length 19.
    header.headerLength = byteorder::loadBe32(bytes + 0);
    header.unsolicited = bytes[4];
    header.seqNr = byteorder::loadBe32(bytes + 5);
    header.msgId = byteorder::loadBe32(bytes + 9);
    header.msgKind = bytes[13];
    header.payloadType = bytes[14];
    header.payloadSize = byteorder::loadBe32(bytes + 15);
    return header;
}

void CComMsgPacket::encodeHeader(const SHeader& header, uint8_t* bytes)
{
    byteorder::storeBe32(bytes + 0, header.headerLength);
    bytes[4] = header.unsolicited;
    byteorder::storeBe32(bytes + 5, header.seqNr);
    byteorder::storeBe32(bytes + 9, header.msgId);
    bytes[13] = header.msgKind;
    bytes[14] = header.payloadType;
    byteorder::storeBe32(bytes + 15, header.payloadSize);
}

bool CComMsgPacket::serialize(IComMsg& message, uint8_t payloadType)
{
    m_header.headerLength = HEADER_SIZE;
    m_header.unsolicited = message.isUnsolicited() ? 1 : 0;
    m_header.seqNr = message.getSeqNr();
    m_header.msgId = message.getMsgId();
    m_header.msgKind = message.getMsgKind();
    m_header.payloadType = payloadType;
    m_header.payloadSize = 0;
    // Marks the packet empty until the payload has been written, so a failure below leaves no
    // stale message that could be sent.
    m_nLinearLength = 0;

    CEthMemArchive archive(m_linear + HEADER_SIZE, MAX_PAYLOAD, IArchive::MODE_STORING);
    if (!runPayload(message, true, archive, payloadType))
        return false;
    // The size is known only once the payload is stored, so the header is encoded last, into the
    // 19 bytes kept free before it. A 40-byte payload gives a linear length of 59.
    m_header.payloadSize = archive.getPosition();
    encodeHeader(m_header, m_linear);
    m_nLinearLength = m_header.payloadSize + HEADER_SIZE;
    trace("\nCComMsgPacket::serialize(Msg->Pkt): Size: %d, Sequence id: %d, Command Type: %d, Payload Type: %d\n",
          static_cast<int>(m_nLinearLength), static_cast<int>(m_header.seqNr), static_cast<int>(m_header.msgId),
          static_cast<int>(payloadType));
    return true;
}

bool CComMsgPacket::readHeader(const uint8_t* bytes, size_t length, SHeader& out)
{
    if (bytes == nullptr || length < HEADER_SIZE)
        return false;
    out = decodeHeader(bytes);
    // The limit on payloadSize also protects the later copy: the largest accepted length is 8192 +
    // 19 = 8211, exactly the size of m_linear. Bytes missing or left over after the payload refuse
    // the whole input.
    return out.headerLength == HEADER_SIZE && out.payloadSize <= MAX_PAYLOAD
        && length == static_cast<size_t>(out.payloadSize) + HEADER_SIZE;
}

bool CComMsgPacket::serialize(const uint8_t* bytes, size_t length)
{
    m_nLinearLength = 0;
    SHeader header;
    if (!readHeader(bytes, length, header))
        return false;
    // Assigned only after the check, so refused input leaves the old header fields in place while
    // the linear length of 0 marks the packet empty.
    m_header = header;
    std::memcpy(m_linear, bytes, length);
    m_nLinearLength = static_cast<uint32_t>(length);
    trace("\nCComMsgPacket::serialize(Linear->Pkt): Size: %d, Sequence id: %d, Command Type: %d, Payload Type: %d\n",
          static_cast<int>(m_nLinearLength), static_cast<int>(m_header.seqNr), static_cast<int>(m_header.msgId),
          static_cast<int>(m_header.payloadType));
    return true;
}

bool CComMsgPacket::serialize(IComMsg& message) const
{
    // An empty packet has no header to trust.
    return m_nLinearLength != 0 && decode(m_header, m_linear + HEADER_SIZE, message);
}

bool CComMsgPacket::decode(const SHeader& header, const uint8_t* payload, IComMsg& message)
{
    if (message.getMsgId() != header.msgId || message.getMsgKind() != header.msgKind
        || (message.isUnsolicited() ? 1 : 0) != header.unsolicited)
        return false;
    // Only a reply must carry the number the message already has; for other payload types the
    // message takes over the header's number below.
    if (header.payloadType == IComMsg::PAYLOAD_REPLY && message.getSeqNr() != header.seqNr)
        return false;
    message.setSeqNr(header.seqNr);
    if (header.payloadType > IComMsg::PAYLOAD_REQUEST)
        return false;
    if (header.payloadSize > kTracedPayloadSize)
        trace("\nCComMsgPacket::serialize(Pkt->Msg): Size: %d, Sequence id: %d, Command Type: %d, Payload Type: %d\n",
              static_cast<int>(header.payloadSize + HEADER_SIZE), static_cast<int>(header.seqNr),
              static_cast<int>(header.msgId), static_cast<int>(header.payloadType));

    // The archive only reads; it wraps the payload in place.
    CEthMemArchive archive(const_cast<uint8_t*>(payload), header.payloadSize, IArchive::MODE_LOADING);
    // A false result can leave the message partly filled and its sequence number already changed.
    const bool decoded = runPayload(message, false, archive, header.payloadType);
    if (!decoded)
        trace("\nCComMsgPacket::serialize(Pkt->Msg): Failed to serialize ID: %d\n", static_cast<int>(header.msgId));
    return decoded;
}

bool CComMsgView::take(const uint8_t* bytes, size_t length)
{
    // Dropped first, so a view that refuses new bytes no longer decodes the ones it took before.
    m_pPayload = nullptr;
    if (!CComMsgPacket::readHeader(bytes, length, m_header))
        return false;
    m_pPayload = bytes + CComMsgPacket::HEADER_SIZE;
    return true;
}

bool CComMsgView::decode(IComMsg& message) const
{
    return m_pPayload != nullptr && CComMsgPacket::decode(m_header, m_pPayload, message);
}
