/*
 * Carries a topology key and its records through an archive in either direction, and hands a
 * message on by exchanging record buffers.
 */
#include "VorUzu/comm/MeterRecordsMsg.h"

#include "VorUzu/comm/ArchiveTransfer.h"
#include "VorUzu/comm/EthMemArchive.h"

CMeterRecordsMsg::CMeterRecordsMsg(uint32_t msgId, uint8_t msgKind, uint32_t recordSize)
    : IComMsg(msgId, msgKind, true), m_records(recordSize)
{
}

bool CMeterRecordsMsg::serializePayload(bool storing, CEthMemArchive& archive, uint8_t payloadType)
{
    if (payloadType != PAYLOAD_UNSOLICITED)
        return false;
    // The key comes first; if its transfer fails, the records are not touched.
    return transfer(archive, m_nTopologyKey) && m_records.serialize(storing, archive);
}

void CMeterRecordsMsg::takeFrom(CMeterRecordsMsg& other)
{
    IComMsg::operator=(other);
    m_nTopologyKey = other.m_nTopologyKey;
    // Messages of another kind have records of another size: those are copied.
    if (!m_records.swap(other.m_records))
        m_records = other.m_records;
}
