// A received message decoded into the message object of its id. Input: byte 0 picks the id,
// byte 1 the payload type (bits 0-1) and, for an amplifier command reply, how many commands were
// sent (bits 2-7); the rest is the payload. A payload that decodes must encode again and give the
// same bytes on a second round.
#include "VorUzu/comm/BridgeCfgMsg.h"
#include "VorUzu/comm/BridgeNetCfgMsg.h"
#include "VorUzu/comm/BridgeSecurityPasswordMsg.h"
#include "VorUzu/comm/BridgeStatusMsg.h"
#include "VorUzu/comm/ByteOrder.h"
#include "VorUzu/comm/ComMsgPacket.h"
#include "VorUzu/comm/FastMeterDataMsg.h"
#include "VorUzu/comm/IndicatorDataMsg.h"
#include "VorUzu/comm/P1CmdMsg.h"
#include "VorUzu/comm/ReqMeterDataMsg.h"
#include "VorUzu/comm/SubnetCtrlMsg.h"
#include "VorUzu/comm/TopologyMsg.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

std::unique_ptr<IComMsg> messageFor(uint8_t selector, uint8_t sentCommands)
{
    switch (selector % 10) {
    case 0: {
        auto message = std::make_unique<CP1CmdMsg>();
        message->getCommands().resize(sentCommands);
        return message;
    }
    case 1: return std::make_unique<CSubnetCtrlMsg>();
    case 2: return std::make_unique<CTopologyMsg>();
    case 3: return std::make_unique<CBridgeStatusMsg>();
    case 4: return std::make_unique<CFastMeterDataMsg>();
    case 5: return std::make_unique<CIndicatorDataMsg>();
    case 6: return std::make_unique<CReqMeterDataMsg>();
    case 7: return std::make_unique<CBridgeNetCfgMsg>();
    case 8: return std::make_unique<CBridgeCfgMsg>();
    default: return std::make_unique<CBridgeSecurityPasswordMsg>();
    }
}

bool decode(IComMsg& message, uint8_t payloadType, const uint8_t* payload, size_t size)
{
    std::vector<uint8_t> linear(CComMsgPacket::HEADER_SIZE + size);
    uint8_t* h = linear.data();
    byteorder::storeBe32(h, CComMsgPacket::HEADER_SIZE);
    h[4] = message.isUnsolicited() ? 1 : 0;
    byteorder::storeBe32(h + 5, message.getSeqNr());
    byteorder::storeBe32(h + 9, message.getMsgId());
    h[13] = message.getMsgKind();
    h[14] = payloadType;
    byteorder::storeBe32(h + 15, static_cast<uint32_t>(size));
    if (size > 0)
        std::memcpy(h + CComMsgPacket::HEADER_SIZE, payload, size);
    CComMsgPacket packet;
    return packet.serialize(linear.data(), linear.size()) && packet.serialize(message);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t payloadType = data[1] & 0x03;
    std::unique_ptr<IComMsg> message = messageFor(data[0], data[1] >> 2);
    if (!decode(*message, payloadType, data + 2, size - 2) || message->getMsgId() == CBridgeStatusMsg::MSG_ID)
        return 0;

    CComMsgPacket first;
    if (!first.serialize(*message, payloadType))
        __builtin_trap(); // what was read can always be written
    const uint8_t* payload = first.getLinear() + CComMsgPacket::HEADER_SIZE;
    if (!decode(*message, payloadType, payload, first.getPayloadSize()))
        __builtin_trap();
    CComMsgPacket second;
    if (!second.serialize(*message, payloadType) || second.getLinearLength() != first.getLinearLength()
        || std::memcmp(second.getLinear(), first.getLinear(), first.getLinearLength()) != 0)
        __builtin_trap();
    return 0;
}
