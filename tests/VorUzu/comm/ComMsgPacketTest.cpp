/*
 * Pins down the wire form of a message packet, a 19-byte big-endian header followed by at most
 * 8192 payload bytes, and the rules for taking one in. A message is serialised into a packet and
 * its linear bytes are compared; in the other direction raw bytes first pass a framing check and
 * are then decoded into a message object that has to match them. The in-place view is run on the
 * same receive tables as the packet, so the two must agree. The last test sends one message
 * through an ACN packet and back.
 */
#include "VorUzu/comm/ComMsgPacket.h"

#include "VorUzu/comm/ACNPacket.h"
#include "VorUzu/comm/FastMeterDataMsg.h"
#include "VorUzu/comm/P1CmdMsg.h"
#include "VorUzu/comm/ReqMeterDataMsg.h"
#include "VorUzu/comm/TopologyMsg.h"
#include "support/CodecBytes.h"

#include <gtest/gtest.h>

namespace {

using codectest::be32;
using codectest::Bytes;
using codectest::cat;
using codectest::pduAt;
using codectest::SPdu;

// Copies the bytes out, so the result does not depend on what the packet holds later.
Bytes linearBytes(const CComMsgPacket& packet)
{
    return Bytes(packet.getLinear(), packet.getLinear() + packet.getLinearLength());
}

TEST(ComMsgPacket, MessageToPacketWritesTheHeaderByteByByte)
{
    CReqMeterDataMsg message;
    // Four different bytes, so a wrong byte order would show at offsets 5 to 8.
    message.setSeqNr(0x01020304);
    message.setMode(25);
    CComMsgPacket packet;
    ASSERT_TRUE(packet.serialize(message, IComMsg::PAYLOAD_REQUEST));
    EXPECT_EQ(linearBytes(packet), cat({
                                       {0x00, 0x00, 0x00, 0x13}, // header length 19
                                       {0x00},                   // not unsolicited
                                       {0x01, 0x02, 0x03, 0x04}, // sequence number
                                       {0x00, 0x00, 0x00, 0x08}, // message id 8
                                       {0x01},                   // kind 1
                                       {0x02},                   // payload type 2, a request
                                       {0x00, 0x00, 0x00, 0x04}, // payload size
                                       {0x00, 0x00, 0x00, 0x19}, // payload: mode 25
                                   }));
    EXPECT_EQ(packet.getMsgId(), 8u);
    EXPECT_EQ(packet.getSeqNr(), 0x01020304u);
    EXPECT_EQ(packet.getPayloadType(), IComMsg::PAYLOAD_REQUEST);
    EXPECT_EQ(packet.getPayloadSize(), 4u);
}

TEST(ComMsgPacket, UnsolicitedMessageSetsItsFlag)
{
    CFastMeterDataMsg message;
    CComMsgPacket packet;
    ASSERT_TRUE(packet.serialize(message, IComMsg::PAYLOAD_UNSOLICITED));
    const Bytes bytes = linearBytes(packet);
    // The flag directly follows the 4-byte header length. The kind is at 13 because length (4),
    // flag (1), sequence number (4) and message id (4) come before it.
    EXPECT_EQ(bytes[4], 1);  // unsolicited
    EXPECT_EQ(bytes[13], 1); // kind
    EXPECT_TRUE(packet.isUnsolicited());
}

TEST(ComMsgPacket, EmptyPayloadGivesNineteenBytes)
{
    // A topology request has no payload, so the packet is the header alone.
    CTopologyMsg request;
    CComMsgPacket packet;
    ASSERT_TRUE(packet.serialize(request, IComMsg::PAYLOAD_REQUEST));
    EXPECT_EQ(packet.getLinearLength(), 19u);
    EXPECT_EQ(packet.getPayloadSize(), 0u);
}

TEST(ComMsgPacket, RefusedOrOversizePayloadLeavesNoMessage)
{
    CComMsgPacket packet;
    CReqMeterDataMsg valid;
    // A good message goes in first, so the zero length after the refusal shows that the old
    // content was dropped and not just never written.
    ASSERT_TRUE(packet.serialize(valid, IComMsg::PAYLOAD_REQUEST));

    // Refused because of the payload type: the same class serialises as unsolicited further down.
    CFastMeterDataMsg wrongType;
    EXPECT_FALSE(packet.serialize(wrongType, IComMsg::PAYLOAD_REQUEST));
    EXPECT_EQ(packet.getLinearLength(), 0u);

    // 682 records of 12 bytes plus key and count is 8192 bytes: the largest payload that fits.
    CFastMeterDataMsg largest;
    largest.getRecords().resize(682);
    EXPECT_TRUE(packet.serialize(largest, IComMsg::PAYLOAD_UNSOLICITED));
    EXPECT_EQ(packet.getPayloadSize(), 8192u);
    // One more record makes 683 * 12 + 8 = 8204 bytes, past the limit. The packet held the
    // 8192-byte message until now and must end up empty.
    largest.getRecords().resize(683);
    EXPECT_FALSE(packet.serialize(largest, IComMsg::PAYLOAD_UNSOLICITED));
    EXPECT_EQ(packet.getLinearLength(), 0u);
}

TEST(ComMsgPacket, ReceivedBytesMustBeExactlyOneMessage)
{
    // Only the two length fields vary; the rest is a valid solicited header with sequence number
    // 7, id 8, kind 1 and payload type 1.
    const auto header = [](uint32_t headerLength, uint32_t payloadSize) {
        return cat({be32(headerLength), {0x00}, be32(7), be32(8), {0x01, 0x01}, be32(payloadSize)});
    };
    // Only the framing is judged here, not whether the payload suits the message: three bytes
    // under id 8 are accepted. In the wrapping case 19 + 0xFFFFFFFF would be 18 in 32-bit
    // arithmetic, less than the 20 bytes given, so a sum formed that way could not be relied on to
    // refuse it.
    const struct
    {
        const char* name;
        Bytes bytes;
        bool accepted;
    } cases[] = {
        {"header alone, size 0", header(19, 0), true},
        {"payload of the stated size", cat({header(19, 3), {1, 2, 3}}), true},
        {"largest payload", cat({header(19, 8192), Bytes(8192, 0)}), true},
        {"payload over 8192 bytes, size matching", cat({header(19, 8193), Bytes(8193, 0)}), false},
        {"fewer than 19 bytes", Bytes(18, 0), false},
        {"empty", {}, false},
        {"header length not 19", cat({header(20, 0)}), false},
        {"payload shorter than stated", cat({header(19, 4), {1, 2, 3}}), false},
        {"payload longer than stated", cat({header(19, 2), {1, 2, 3}}), false},
        {"size wrapping past 2^32", cat({header(19, 0xFFFFFFFF), {1}}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CComMsgPacket packet;
        EXPECT_EQ(packet.serialize(c.bytes.data(), c.bytes.size()), c.accepted);
        // A refusal has to leave the packet empty, while an accepted message keeps its full
        // length, header included.
        EXPECT_EQ(packet.getLinearLength(), c.accepted ? c.bytes.size() : 0u);
        if (c.accepted) {
            EXPECT_EQ(linearBytes(packet), c.bytes);
        }
        // Read in place, the same bytes pass the same checks.
        CComMsgView view;
        EXPECT_EQ(view.take(c.bytes.data(), c.bytes.size()), c.accepted);
    }
}

TEST(ComMsgPacket, PacketFitsOnlyItsOwnMessage)
{
    // Meter-data request messages (id 8, kind 1, solicited): a reply carries nothing, a request
    // the 32-bit mode.
    const auto reply = [](uint32_t id, uint8_t kind, uint8_t unsolicited, uint8_t payloadType, uint32_t seqNr) {
        // The payload follows the payload type, so a matching header also decodes and a misfit
        // comes from the header fields alone. Type 3 gets an empty payload, like a reply.
        const Bytes payload = payloadType == IComMsg::PAYLOAD_REQUEST ? be32(1) : Bytes{};
        return cat({be32(19), {unsolicited}, be32(seqNr), be32(id), {kind, payloadType},
                    be32(static_cast<uint32_t>(payload.size())), payload});
    };
    // The message object expects sequence number 5 throughout. A reply must carry that number,
    // whereas a request brings its own, so 6 is refused for type 1 and accepted for type 2.
    const struct
    {
        const char* name;
        Bytes bytes;
        uint32_t messageSeqNr;
        bool fits;
    } cases[] = {
        {"matching reply", reply(8, 1, 0, 1, 5), 5, true},
        {"other message id", reply(9, 1, 0, 1, 5), 5, false},
        {"other kind", reply(8, 2, 0, 1, 5), 5, false},
        {"unsolicited flag set", reply(8, 1, 1, 1, 5), 5, false},
        {"reply with another sequence number", reply(8, 1, 0, 1, 6), 5, false},
        {"request with another sequence number", reply(8, 1, 0, 2, 6), 5, true},
        {"payload type 3", reply(8, 1, 0, 3, 5), 5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CComMsgPacket packet;
        // Even the packets that do not fit pass this step: id, kind, flag and sequence number are
        // compared only when a message object is given to decode into.
        ASSERT_TRUE(packet.serialize(c.bytes.data(), c.bytes.size()));
        CReqMeterDataMsg message;
        message.setSeqNr(c.messageSeqNr);
        EXPECT_EQ(packet.serialize(message), c.fits);
        // Read in place, the same message fits or not.
        CComMsgView view;
        ASSERT_TRUE(view.take(c.bytes.data(), c.bytes.size()));
        CReqMeterDataMsg viewed;
        viewed.setSeqNr(c.messageSeqNr);
        EXPECT_EQ(view.decode(viewed), c.fits);
        if (c.fits) {
            // For the request both paths read mode 1; for the reply, which carries no mode, both
            // objects keep the value they started with.
            EXPECT_EQ(viewed.getMode(), message.getMode());
        }
    }
}

TEST(ComMsgPacket, RequestTypeIgnoresTheSequenceNumberAndSetsIt)
{
    // Id 4 with payload type 2 and size 0 is a topology request, complete without a payload.
    const Bytes bytes = cat({be32(19), {0x00}, be32(77), be32(4), {0x01, 0x02}, be32(0)});
    CComMsgPacket packet;
    ASSERT_TRUE(packet.serialize(bytes.data(), bytes.size()));
    CTopologyMsg message;
    // Differs from the 77 in the packet, so the check below can pass only if the number was taken
    // over.
    message.setSeqNr(3);
    EXPECT_TRUE(packet.serialize(message));
    EXPECT_EQ(message.getSeqNr(), 77u);
}

TEST(ComMsgPacket, SequenceNumberIsTakenEvenWhenThePayloadFails)
{
    // The stated size of 2 matches the two bytes present, so the framing is accepted and the
    // failure comes only from decoding the payload.
    const Bytes bytes = cat({be32(19), {0x00}, be32(41), be32(8), {0x01, 0x02}, be32(2), {0x00, 0x01}});
    CComMsgPacket packet;
    ASSERT_TRUE(packet.serialize(bytes.data(), bytes.size()));
    CReqMeterDataMsg message;
    EXPECT_FALSE(packet.serialize(message)); // 2 bytes cannot hold the 32-bit mode
    // The number is already set when the payload is read, so a caller sees it changed although
    // decoding returned false.
    EXPECT_EQ(message.getSeqNr(), 41u);
}

TEST(ComMsgPacket, EmptyPacketDecodesNothing)
{
    CComMsgPacket packet;
    CReqMeterDataMsg message;
    EXPECT_EQ(packet.getLinearLength(), 0u);
    EXPECT_FALSE(packet.serialize(message));

    // A view that took nothing, or whose last bytes were refused after a good message.
    CComMsgView view;
    EXPECT_FALSE(view.decode(message));
    // A request, whose sequence number is not compared, with a full 4-byte mode: it would decode
    // into the message if the view still held it.
    const Bytes good = cat({be32(19), {0x00}, be32(41), be32(8), {0x01, 0x02}, be32(4), be32(1)});
    ASSERT_TRUE(view.take(good.data(), good.size()));
    // One byte short, 22 instead of 23. The refused take must also let go of the earlier message,
    // or the next decode would return old data as if it had just arrived.
    EXPECT_FALSE(view.take(good.data(), good.size() - 1));
    EXPECT_FALSE(view.decode(message));
}

TEST(ComMsgPacket, CopiesKeepHeaderAndBytes)
{
    CReqMeterDataMsg message;
    message.setSeqNr(9);
    message.setMode(3);
    CComMsgPacket original;
    ASSERT_TRUE(original.serialize(message, IComMsg::PAYLOAD_REQUEST));
    CComMsgPacket assigned;
    assigned = original;
    const CComMsgPacket constructed(original);
    // The cast gives both list entries the same pointer type, which the braced list needs for its
    // type to be deduced.
    for (const CComMsgPacket* copy : {static_cast<const CComMsgPacket*>(&assigned), &constructed}) {
        EXPECT_EQ(linearBytes(*copy), linearBytes(original));
        EXPECT_EQ(copy->getSeqNr(), 9u);
        EXPECT_EQ(copy->getMsgId(), CReqMeterDataMsg::MSG_ID);
    }
}

// The whole way of a message: serialised, framed, sent as a datagram, walked, decoded.
TEST(ComMsgPacket, FramedMessageRoundTrip)
{
    CP1CmdMsg sent;
    sent.setSeqNr(12);
    sent.getCommands().resize(1);
    sent.getCommands()[0].setPowerCommand(0x123456, 99, CP1NLDevCmd::POWER_SWITCH_ON);
    CComMsgPacket request;
    // Sent as a reply, so the receiving message is held to the same sequence number, 12.
    ASSERT_TRUE(request.serialize(sent, IComMsg::PAYLOAD_REPLY));

    CACNPacket framed;
    ASSERT_TRUE(framed.build(0xFF00, 1, request.getLinear(), request.getLinearLength()));
    // The receiving side works from a separate copy of the bytes and shares nothing with the
    // framed packet.
    const Bytes datagram(framed.getBytes(), framed.getBytes() + framed.getSize());

    CACNPacket received;
    ASSERT_TRUE(received.setBytes(datagram.data(), datagram.size(), true));
    ASSERT_EQ(received.getPduCount(), 1);
    const std::optional<SPdu> pdu = pduAt(received, 0);
    ASSERT_TRUE(pdu.has_value());
    // Vector and type come back as they were given to build, and the PDU's data is exactly the
    // inner message, since a longer or shorter run would be refused below.
    EXPECT_EQ(pdu->vector, 0xFF00);
    EXPECT_EQ(pdu->type, 1);
    CComMsgPacket reply;
    ASSERT_TRUE(reply.serialize(pdu->data.data(), pdu->data.size()));

    CP1CmdMsg decoded;
    decoded.setSeqNr(12);
    decoded.getCommands().resize(1);
    ASSERT_TRUE(reply.serialize(decoded));
    uint32_t token = 0;
    int32_t value = 0, status = 0;
    // The call returns false while the status is -1, yet it still fills in token and value, which
    // the next checks rely on.
    EXPECT_FALSE(decoded.getCommands()[0].getPowerReply(token, value, status)); // status still -1
    EXPECT_EQ(token, 99u);
    EXPECT_EQ(value, CP1NLDevCmd::POWER_SWITCH_ON);
    EXPECT_EQ(decoded.getCommands()[0].getPower().getDevice(), 0x123456u);
}

} // namespace
