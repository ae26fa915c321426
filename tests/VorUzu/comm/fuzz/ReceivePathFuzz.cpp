// Bytes arriving at a connected bridge's data port, through the whole receive path: the PDU walk
// with its inheritance, the routing by message id, the door of the reply queue, and the
// executer's event and meter queues. Input: the first 4 bytes are the sequence number of the
// request in flight (big-endian), the rest is the datagram, tried as it is and with a correct
// checksum appended. After each datagram every queue is within its bound and every queued reply
// can answer the request.
#include "VorUzu/comm/ByteOrder.h"
#include "VorUzu/comm/IComMsg.h"
#include "VorUzu/comm/SessionReplies.h"

#include "tests/VorUzu/comm/support/RoutedConnection.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

void check(bool holds)
{
    if (!holds)
        __builtin_trap();
}

// Takes everything queued and checks the bounds on the way.
void drain(transport_test::RoutedConnection& connection, uint32_t inFlight)
{
    CComMsgPacket reply;
    size_t replies = 0;
    while (connection.takeReply(reply)) {
        check(++replies < CMsgQueue::SLOTS);
        check(reply.getPayloadType() == IComMsg::PAYLOAD_REPLY);
        check(reply.getSeqNr() == inFlight);
        check(sessionreplies::isSessionReply(reply.getMsgId()));
    }
    CCmdExecuter& executer = connection.executer;
    int32_t type = -1;
    size_t events = 0;
    // The router reports no connection events: at most the latest status waits.
    while (executer.popEvent(type, nullptr)) {
        check(type == CCmdExecuter::EVENT_BRIDGE_STATUS);
        check(++events <= 1);
    }
    CFastMeterDataMsg fast;
    size_t fastCount = 0;
    while (executer.frontFastMeterData(fast)) {
        executer.popFastMeterData();
        check(++fastCount <= CCmdExecuter::MAX_FAST_METER);
    }
    CIndicatorDataMsg indicator;
    size_t indicatorCount = 0;
    while (executer.frontIndicatorData(indicator)) {
        executer.popIndicatorData();
        check(++indicatorCount <= CCmdExecuter::MAX_INDICATOR);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static transport_test::RoutedConnection connection;
    if (size < 4)
        return 0;
    const uint32_t inFlight = byteorder::loadBe32(data);
    const std::vector<uint8_t> datagram(data + 4, data + size);
    connection.router.expectReply(inFlight);
    connection.receive(datagram);
    drain(connection, inFlight);

    if (datagram.size() + CACNPacket::kChecksumSize > CACNPacket::kMaxDatagram)
        return 0;
    CACNPacket content;
    content.setBytes(datagram.data(), datagram.size(), false);
    content.appendChecksum(content.computeChecksum());
    connection.receive(std::vector<uint8_t>(content.getBytes(), content.getBytes() + content.getSize()));
    drain(connection, inFlight);
    return 0;
}
