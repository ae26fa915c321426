/*
 * Transfers the meter-data mode for a request, accepts a reply without touching the archive and
 * refuses other types.
 */
#include "VorUzu/comm/ReqMeterDataMsg.h"

#include "VorUzu/comm/ArchiveTransfer.h"
#include "VorUzu/comm/EthMemArchive.h"

bool CReqMeterDataMsg::serializePayload(bool, CEthMemArchive& archive, uint8_t payloadType)
{
    if (payloadType == PAYLOAD_REPLY)
        return true;
    return payloadType == PAYLOAD_REQUEST && transfer(archive, m_nMode);
}
