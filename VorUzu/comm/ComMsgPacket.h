#pragma once
// One message in its transmitted form, the data of one PDU: a 19-byte big-endian header followed
// by the payload.
//
//   offset  0  u32  header length, always 19
//           4  u8   unsolicited flag
//           5  u32  sequence number
//           9  u32  message id
//          13  u8   message kind
//          14  u8   payload type (0, 1 or 2)
//          15  u32  payload size, at most 8192
//          19       payload
//
// The packet is a value: copied into the reply queue and resent as it stands. Linear length 0
// marks a packet that holds no valid message. A received message that is decoded at once and not
// kept is read where it lies, through a view, without the copy.
#include <cstddef>
#include <cstdint>

class IComMsg;
class CComMsgView;

class CComMsgPacket
{
public:
    static constexpr uint32_t HEADER_SIZE = 19;
    static constexpr uint32_t MAX_PAYLOAD = 8192;

    CComMsgPacket();
    CComMsgPacket(const CComMsgPacket& other);
    CComMsgPacket& operator=(const CComMsgPacket& other);
    virtual ~CComMsgPacket() = default;

    // Message to packet: the message's header fields with the given payload type, and its
    // payload. False (and linear length 0) when the payload is refused or does not fit.
    bool serialize(IComMsg& message, uint8_t payloadType);
    // Received bytes to packet: true when they are exactly one message (header length 19,
    // payload size at most 8192 and equal to the bytes after the header).
    bool serialize(const uint8_t* bytes, size_t length);
    // Packet to message: true when the message's id, kind and unsolicited flag match the header
    // (and for a reply its sequence number) and its payload decodes. The message's sequence
    // number is taken from the header before the payload is read.
    bool serialize(IComMsg& message) const;

    const uint8_t* getLinear() const { return m_linear; }
    uint32_t getLinearLength() const { return m_nLinearLength; }

    uint32_t getHeaderLength() const { return m_header.headerLength; }
    bool isUnsolicited() const { return m_header.unsolicited != 0; }
    uint32_t getSeqNr() const { return m_header.seqNr; }
    uint32_t getMsgId() const { return m_header.msgId; }
    uint8_t getMsgKind() const { return m_header.msgKind; }
    uint8_t getPayloadType() const { return m_header.payloadType; }
    uint32_t getPayloadSize() const { return m_header.payloadSize; }

private:
    friend class CComMsgView;

    struct SHeader
    {
        uint32_t headerLength;
        uint8_t unsolicited;
        uint32_t seqNr;
        uint32_t msgId;
        uint8_t msgKind;
        uint8_t payloadType;
        uint32_t payloadSize;
    };

    static SHeader decodeHeader(const uint8_t* bytes);
    static void encodeHeader(const SHeader& header, uint8_t* bytes);
    // Received bytes: the header, when they are exactly one message.
    static bool readHeader(const uint8_t* bytes, size_t length, SHeader& out);
    // The payload after that header into the message (see serialize(IComMsg&)).
    static bool decode(const SHeader& header, const uint8_t* payload, IComMsg& message);

    SHeader m_header;
    uint32_t m_nLinearLength = 0;
    uint8_t m_linear[HEADER_SIZE + MAX_PAYLOAD];
};

// A received message read where its bytes lie: the same checks and decoding as a packet's, without
// copying the bytes first. The bytes must stay unchanged while the view is used.
class CComMsgView
{
public:
    // As CComMsgPacket::serialize(bytes, length).
    bool take(const uint8_t* bytes, size_t length);
    // As CComMsgPacket::serialize(IComMsg&); false for a view that took no message.
    bool decode(IComMsg& message) const;

    uint32_t getSeqNr() const { return m_header.seqNr; }
    uint32_t getMsgId() const { return m_header.msgId; }
    uint8_t getPayloadType() const { return m_header.payloadType; }

private:
    CComMsgPacket::SHeader m_header{};
    const uint8_t* m_pPayload = nullptr;  // null: no message taken
};
