#include "VorUzu/comm/BridgeAnswerList.h"

#include <algorithm>
#include <limits>

static_assert(CBridgeAnswerList::MAX_BRIDGES == 63);

void CBridgeAnswerList::reset(size_t room, CExpected expected)
{
    m_answers.clear();
    m_room = std::min(room, MAX_BRIDGES);
    m_expected = std::move(expected);
    m_round = 0;
    m_refused = 0;
}

bool CBridgeAnswerList::isExpectedIdentity(uint32_t identity) const
{
    const std::vector<uint32_t>& identities = m_expected.identities;
    return std::find(identities.begin(), identities.end(), identity) != identities.end();
}

bool CBridgeAnswerList::isProvenAddress(uint32_t address) const
{
    const std::vector<uint32_t>& addresses = m_expected.addresses;
    return std::find(addresses.begin(), addresses.end(), address) != addresses.end();
}

bool CBridgeAnswerList::isExpected(const CKept& kept) const
{
    const auto others = kept.others.begin();
    return isExpectedIdentity(kept.answer.getIdentity()) || isProvenAddress(kept.source)
           || std::any_of(others, others + static_cast<std::ptrdiff_t>(kept.otherCount),
                          [this](uint32_t address) { return isProvenAddress(address); });
}

void CBridgeAnswerList::noteClaimant(CKept& kept, uint32_t source) const
{
    const auto begin = kept.others.begin();
    const auto end = begin + static_cast<std::ptrdiff_t>(kept.otherCount);
    if (std::find(begin, end, source) != end)
        return;
    if (kept.otherCount < kept.others.size()) {
        kept.others[kept.otherCount++] = source;
        return;
    }
    if (!isProvenAddress(source))
        return;
    for (auto latest = end; latest != begin;) {
        --latest;
        if (!isProvenAddress(*latest)) {
            // Kept in the order of first answers: the proven address goes last.
            std::move(latest + 1, end, latest);
            *(end - 1) = source;
            return;
        }
    }
}

void CBridgeAnswerList::countCut()
{
    if (m_refused != std::numeric_limits<uint32_t>::max())
        ++m_refused;
}

CBridgeAnswerList::EOutcome CBridgeAnswerList::offer(const CEthCtrlDatagram& answer, uint32_t source)
{
    if (answer.getSender() != source)
        return EOutcome::DISOWNED;
    const CKept offered{answer, source, m_round};
    for (auto kept = m_answers.begin(); kept != m_answers.end(); ++kept) {
        if (kept->answer.getIdentity() != answer.getIdentity())
            continue;
        if (kept->source != source) {
            const bool wasExpected = isExpected(*kept);
            noteClaimant(*kept, source);
            if (!wasExpected && isExpected(*kept)) {
                // A proven claimant makes it an expected bridge: it moves ahead of the others.
                const auto firstUnexpected = std::find_if(m_answers.begin(), kept,
                                                          [this](const CKept& k) { return !isExpected(k); });
                std::rotate(firstUnexpected, kept, kept + 1);
            }
            return EOutcome::DISOWNED;
        }
        // The first answer stays as it was kept; only its acknowledgement is repeated.
        if (kept->acknowledgedIn == m_round)
            kept->flooding = true;
        if (kept->flooding)
            return EOutcome::QUIET;
        kept->acknowledgedIn = m_round;
        return EOutcome::REPEATED;
    }
    if (!isExpected(offered)) {
        if (m_answers.size() >= m_room) {
            countCut();
            return EOutcome::REFUSED;
        }
        m_answers.push_back(offered);
        return EOutcome::ADDED;
    }
    auto firstUnexpected = std::find_if(m_answers.begin(), m_answers.end(),
                                        [this](const CKept& kept) { return !isExpected(kept); });
    if (m_answers.size() >= m_room) {
        if (firstUnexpected == m_answers.end()) {
            countCut();
            return EOutcome::REFUSED;
        }
        firstUnexpected = m_answers.erase(firstUnexpected);
        countCut();
    }
    m_answers.insert(firstUnexpected, offered);
    return EOutcome::ADDED;
}
