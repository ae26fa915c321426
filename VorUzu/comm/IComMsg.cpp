/*
 * Keeps a message's identity and timing values: id, kind and unsolicited flag have no setter,
 * while time-out and sequence number start at 1500 ms and 0 and take any value unchecked.
 */
#include "VorUzu/comm/IComMsg.h"

IComMsg::IComMsg(uint32_t msgId, uint8_t msgKind, bool unsolicited)
    : m_nMsgId(msgId), m_nMsgKind(msgKind), m_bUnsolicited(unsolicited)
{
}

void IComMsg::setTimeout(uint32_t milliseconds)
{
    m_nTimeout = milliseconds;
}

uint32_t IComMsg::getTimeout() const
{
    return m_nTimeout;
}

void IComMsg::setSeqNr(uint32_t value)
{
    m_nSeqNr = value;
}

void IComMsg::incSeqNr()
{
    ++m_nSeqNr;
}

uint32_t IComMsg::getSeqNr() const
{
    return m_nSeqNr;
}

bool IComMsg::isUnsolicited() const
{
    return m_bUnsolicited;
}

uint32_t IComMsg::getMsgId() const
{
    return m_nMsgId;
}

uint8_t IComMsg::getMsgKind() const
{
    return m_nMsgKind;
}
