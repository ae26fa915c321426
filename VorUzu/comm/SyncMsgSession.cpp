/*
 * Carries one message through request and reply, turning a missing, failed or undecodable reply
 * into the failed flag.
 */
#include "VorUzu/comm/SyncMsgSession.h"

#include "VorUzu/comm/IComMsg.h"

void CSyncMsgSession::onReply(const CComMsgPacket* reply, bool failure)
{
    m_bReplied = true;
    if (failure || !reply || !reply->serialize(m_message))
        m_bFailed = true;
}

uint32_t CSyncMsgSession::getTimeout() const
{
    return m_message.getTimeout();
}

bool CSyncMsgSession::prepare(uint32_t sequenceNumber)
{
    m_message.setSeqNr(sequenceNumber);
    m_bPacketReady = m_packet.serialize(m_message, IComMsg::PAYLOAD_REQUEST);
    return m_bPacketReady;
}

void CSyncMsgSession::abort()
{
    // Once a reply has come, its outcome stands.
    if (!m_bReplied)
        m_bFailed = true;
}
