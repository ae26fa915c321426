// A control datagram as a connection waiting for its connect answer reads it. Input: the UDP
// sender's address (4 bytes, big-endian), then the datagram. The waiting connection asked
// 127.0.0.2 on the adapter 127.0.0.1. Only the bridge's own answers, addressed to the adapter,
// count; a refusal carries one of the refusal results; an offer or a port error carries the port
// field as it came.
#include "VorUzu/comm/ByteOrder.h"
#include "VorUzu/comm/ConnectAnswer.h"
#include "VorUzu/comm/ISlotServer.h"

#include <cstddef>
#include <cstdint>

namespace {

constexpr uint32_t kBridge = 0x7F000002;
constexpr uint32_t kAdapter = 0x7F000001;

void check(bool holds)
{
    if (!holds)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4 || !CEthCtrlDatagram::isControl(data + 4, size - 4))
        return 0;
    const uint32_t sender = byteorder::loadBe32(data);
    const CEthCtrlDatagram datagram = CEthCtrlDatagram::fromBytes(data + 4);
    const CConnectAnswer answer = CConnectAnswer::read(datagram, sender, kBridge, kAdapter);
    using EKind = CConnectAnswer::EKind;
    if (sender != kBridge || datagram.getTarget() != kAdapter)
        check(answer.kind == EKind::IGNORED);
    switch (answer.kind) {
    case EKind::REFUSED:
        check(answer.result == ISlotServer::CONNECT_DENIED || answer.result == ISlotServer::CONNECT_NO_PORT
              || answer.result == ISlotServer::CONNECT_SECURE_DISABLED
              || answer.result == ISlotServer::CONNECT_INCORRECT_PWD);
        break;
    case EKind::OFFERED:
        check(datagram.getCode() == K_IPMSG_CONNECTOK && answer.port == byteorder::loadBe16(data + 4 + 48));
        break;
    case EKind::PORT_ERROR:
        check(datagram.getCode() == K_IPMSG_CONNECTPORTERROR && answer.port == byteorder::loadBe16(data + 4 + 48));
        break;
    case EKind::IGNORED:
        check(answer.result == -1 && answer.port == 0);
        break;
    }
    return 0;
}
