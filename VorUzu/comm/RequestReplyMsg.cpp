/*
 * Picks the value that belongs to the payload type and transfers it ahead of the payload object;
 * any other type fails before the archive is touched.
 */
#include "VorUzu/comm/RequestReplyMsg.h"

#include "VorUzu/comm/ArchiveTransfer.h"
#include "VorUzu/comm/EthMemArchive.h"

namespace {
constexpr uint8_t kMsgKind = 1;
}

CRequestReplyMsg::CRequestReplyMsg(uint32_t msgId, int32_t initialValue)
    : IComMsg(msgId, kMsgKind, false), m_nRequestValue(initialValue), m_nReplyValue(initialValue)
{
}

bool CRequestReplyMsg::serializePayload(bool, CEthMemArchive& archive, uint8_t payloadType)
{
    int32_t* value = nullptr;
    if (payloadType == PAYLOAD_REQUEST)
        value = &m_nRequestValue;
    else if (payloadType == PAYLOAD_REPLY)
        value = &m_nReplyValue;
    else
        return false;
    // A failed value stops here, leaving the payload object unserialized.
    return transfer(archive, *value) && payloadObject().serialize(archive);
}
