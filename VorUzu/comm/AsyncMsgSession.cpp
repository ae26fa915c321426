/*
 * Turns the waiting messages of command modules into one request packet and brings the reply back
 * into the same messages. prepare picks and numbers the message and serializes it, onReply decodes
 * the answer into it or abort ends the session without one, and notifyIssuers then reports to the
 * issuers collected in m_taken. The session counts as failed from reset on, and only a reply that
 * decodes and matches the request clears that.
 */
#include "VorUzu/comm/AsyncMsgSession.h"

#include "VorUzu/comm/CmdGenerator.h"

#include <algorithm>

CAsyncMsgSession::CAsyncMsgSession(CCmdGenerator& generator)
{
    m_candidates.push_back(&generator);
    reset();
}

CAsyncMsgSession::CAsyncMsgSession(const CMsgIssuerVec& candidates)
{
    for (int32_t i = 0; i < candidates.size(); ++i)
        m_candidates.push_back(candidates[i]);
    reset();
}

void CAsyncMsgSession::reset()
{
    m_bFailed = true;
    m_bPrepared = false;
    m_bEnded = false;
    m_pMessage = nullptr;
    m_bPacketReady = false;
    m_nTimeout = 0;
}

bool CAsyncMsgSession::mergeCommands(IMsgIssuer* issuer, uint32_t orderNumber)
{
    while (issuer) {
        CP1CmdMsg* message = dynamic_cast<CP1CmdMsg*>(issuer->takeMessage());
        // Noted before the message is checked, so an issuer whose message turns out empty still
        // hears of the failure.
        m_taken.push_back(issuer);
        if (!message || message->getCommands().empty())
            return false;  // nothing to carry: the whole session fails, its issuers are told so
        m_merged.getCommands().push_back(message->getCommands().front());
        m_mergedSources.push_back(message);
        // The merged message waits as long as its most patient part: timeouts of 200 and 500 give
        // 500.
        m_nTimeout = std::max(m_nTimeout, message->getTimeout());

        int32_t index = -1;
        IMsgIssuer* next = nullptr;
        uint32_t nextOrder = 0;
        if (!m_candidates.selectIssuer(orderNumber, index, nextOrder, next))
            break;
        const IComMsg* peeked = next->peekMessage();
        if (!peeked || peeked->getMsgId() != CP1CmdMsg::MSG_ID)
            break;  // another kind of message waits for a later session
        issuer = next;
        orderNumber = nextOrder;
    }
    return true;
}

bool CAsyncMsgSession::prepare(uint32_t sequenceNumber)
{
    m_bPrepared = true;
    int32_t index = -1;
    uint32_t orderNumber = 0;
    IMsgIssuer* issuer = nullptr;
    if (!m_candidates.selectIssuer(0, index, orderNumber, issuer))
        return false;
    const IComMsg* peeked = issuer->peekMessage();
    if (peeked && peeked->getMsgId() == CP1CmdMsg::MSG_ID) {
        if (!mergeCommands(issuer, orderNumber))
            return false;
        m_pMessage = &m_merged;
    } else {
        m_taken.push_back(issuer);
        m_pMessage = issuer->takeMessage();
        if (!m_pMessage)
            return false;
        m_nTimeout = m_pMessage->getTimeout();
    }
    m_pMessage->setSeqNr(sequenceNumber);
    m_bPacketReady = m_packet.serialize(*m_pMessage, IComMsg::PAYLOAD_REQUEST);
    return m_bPacketReady;
}

void CAsyncMsgSession::onReply(const CComMsgPacket* reply, bool failure)
{
    m_bEnded = true;
    if (failure || !reply || !m_pMessage) {
        m_bFailed = true;
        return;
    }
    // Decoding overwrites the message that was sent, so m_merged now holds the answers in place of
    // the commands.
    if (!reply->serialize(*m_pMessage))
        return;  // undecodable: the issuers learn the failure at collection
    if (m_pMessage == &m_merged) {
        // A reply must answer every command sent, or no issuer gets an answer that is not its own.
        const std::vector<CP1NLDevCmd>& answers = m_merged.getCommands();
        if (answers.size() != m_mergedSources.size())
            return;
        // Answers are matched by position: answer i goes back to the message whose command was
        // merged as number i.
        for (size_t i = 0; i < m_mergedSources.size(); ++i)
            m_mergedSources[i]->getCommands().front() = answers[i];
    }
    m_bFailed = false;
}

void CAsyncMsgSession::abort()
{
    // A session that already ended keeps its result, so a late abort cannot turn a good reply into
    // a failure.
    if (!m_bEnded) {
        m_bEnded = true;
        m_bFailed = true;
    }
}

void CAsyncMsgSession::notifyIssuers(bool failure)
{
    for (int32_t i = 0; i < m_taken.size(); ++i)
        m_taken[i]->handleReply(failure);
}
