/*
 * Passes the payload to the settings object for requests and replies alike, refusing other payload
 * types before the archive is touched; the archive itself knows the direction.
 */
#include "VorUzu/comm/BridgeNetCfgMsg.h"

#include "VorUzu/comm/EthMemArchive.h"

bool CBridgeNetCfgMsg::serializePayload(bool, CEthMemArchive& archive, uint8_t payloadType)
{
    if (payloadType != PAYLOAD_REQUEST && payloadType != PAYLOAD_REPLY)
        return false;
    return m_netCfg.serialize(archive);
}
