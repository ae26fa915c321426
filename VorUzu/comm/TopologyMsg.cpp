/*
 * Transfers the topology message's payload: nothing for a request, the id, flag and records for a
 * reply, and failure for other types.
 */
#include "VorUzu/comm/TopologyMsg.h"

#include "VorUzu/comm/ArchiveTransfer.h"
#include "VorUzu/comm/EthMemArchive.h"

CTopologyMsg::CTopologyMsg()
    : IComMsg(MSG_ID, MSG_KIND, false), m_records(RECORD_SIZE)
{
}

bool CTopologyMsg::serializePayload(bool storing, CEthMemArchive& archive, uint8_t payloadType)
{
    if (payloadType == PAYLOAD_REQUEST)
        return true;
    if (payloadType != PAYLOAD_REPLY)
        return false;
    // The records follow only when both leading fields succeed.
    return transferAll(archive, m_nTopologyId, m_bValueB) && m_records.serialize(storing, archive);
}
