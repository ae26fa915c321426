#include "VorUzu/comm/BridgeAnswerList.h"

#include <algorithm>
#include <limits>

static_assert(CBridgeAnswerList::MAX_BRIDGES == 63);

void CBridgeAnswerList::reset(size_t room)
{
    m_answers.clear();
    m_room = std::min(room, MAX_BRIDGES);
    m_refused = 0;
}

CBridgeAnswerList::EOutcome CBridgeAnswerList::offer(const CEthCtrlDatagram& answer)
{
    for (CEthCtrlDatagram& kept : m_answers) {
        if (kept.getIdentity() != answer.getIdentity())
            continue;
        if (kept.getSender() == answer.getSender())
            kept = answer;
        return EOutcome::REPEATED;
    }
    if (m_answers.size() >= m_room) {
        if (m_refused != std::numeric_limits<uint32_t>::max())
            ++m_refused;
        return EOutcome::REFUSED;
    }
    m_answers.push_back(answer);
    return EOutcome::ADDED;
}
