/*
 * Decodes a bridge status payload from an archive.
 */
#include "VorUzu/comm/BridgeStatusMsg.h"

#include "VorUzu/comm/EthMemArchive.h"

bool CBridgeStatusMsg::serializePayload(bool storing, CEthMemArchive& archive, uint8_t)
{
    // A wrong direction short-circuits before m_status is touched.
    return !storing && archive.isLoading() && m_status.serialize(archive);
}
