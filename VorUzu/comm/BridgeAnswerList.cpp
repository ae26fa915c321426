/*
 * Keeps the answers in one vector split into two runs, expected bridges first and the others
 * behind, and places, moves or evicts entries so that the split holds. An offer passes the sender
 * check, then a search for its identity, and only an unknown identity reaches the room check. A
 * query starts with reset, which prepares the proven pairs for lookup and restarts the round that
 * repeats are judged by.
 */
#include "VorUzu/comm/BridgeAnswerList.h"

#include <algorithm>
#include <limits>

static_assert(CBridgeAnswerList::MAX_BRIDGES == 63);

void CBridgeAnswerList::reset(size_t room, CExpected expected)
{
    m_answers.clear();
    m_room = std::min(room, MAX_BRIDGES);
    m_expected = std::move(expected);
    // isProven searches by halving, which needs this order.
    std::sort(m_expected.proven.begin(), m_expected.proven.end());
    m_claims.clear();
    m_nextSerial = 0;
    m_round = 0;
    m_refused = 0;
}

bool CBridgeAnswerList::isExpectedIdentity(uint32_t identity) const
{
    const std::vector<uint32_t>& identities = m_expected.identities;
    return std::find(identities.begin(), identities.end(), identity) != identities.end();
}

bool CBridgeAnswerList::isProven(uint32_t identity, uint32_t address) const
{
    return std::binary_search(m_expected.proven.begin(), m_expected.proven.end(), CProven{identity, address});
}

bool CBridgeAnswerList::isExpected(const CKept& kept) const
{
    return kept.proven != 0 || isExpectedIdentity(kept.answer.getIdentity());
}

void CBridgeAnswerList::countClaimant(CKept& kept, uint32_t source, bool noted)
{
    // Serial 2 and source 5 give 0x200000005, so equal sources under different answers stay
    // distinct.
    const uint64_t claim = uint64_t{kept.serial} << 32 | source;
    bool counted = noted;
    if (m_claims.size() < MAX_COUNTED_CLAIMS)
        counted = m_claims.insert(claim).second || noted;
    else if (!noted && !m_claims.contains(claim))
        kept.countCut = true;
    // The count stays at its maximum instead of wrapping to 0.
    if (counted && kept.claimants != std::numeric_limits<uint32_t>::max())
        ++kept.claimants;
}

void CBridgeAnswerList::noteClaimant(CKept& kept, uint32_t source)
{
    const auto begin = kept.others.begin();
    const auto end = begin + static_cast<std::ptrdiff_t>(kept.otherCount);
    // An address noted already was counted as it was.
    if ((kept.proven != 0 && source == kept.proven) || std::find(begin, end, source) != end)
        return;
    bool noted = true;
    // Only the first proven claimant takes this slot; a later one competes for the places in
    // others.
    if (kept.proven == 0 && isProven(kept.answer.getIdentity(), source))
        kept.proven = source;
    else if (kept.otherCount < kept.others.size())
        kept.others[kept.otherCount++] = source;
    else
        noted = false;
    countClaimant(kept, source, noted);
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
    for (auto kept = m_answers.begin(); kept != m_answers.end(); ++kept) {
        if (kept->answer.getIdentity() != answer.getIdentity())
            continue;
        if (kept->source != source) {
            // Read before noteClaimant, which may set proven and so change the result.
            const bool wasExpected = isExpected(*kept);
            noteClaimant(*kept, source);
            if (!wasExpected && isExpected(*kept)) {
                // A proven claimant makes it an expected bridge: it moves ahead of the others.
                const auto firstUnexpected = std::find_if(m_answers.begin(), kept,
                                                          [this](const CKept& k) { return !isExpected(k); });
                // With E expected and U3 just proven, E U1 U2 U3 becomes E U3 U1 U2. Afterwards
                // kept points at another entry, so it is not used again.
                std::rotate(firstUnexpected, kept, kept + 1);
            }
            return EOutcome::DISOWNED;
        }
        // The first answer stays as it was kept; only its acknowledgement is repeated.
        if (kept->acknowledgedIn == m_round)
            kept->flooding = true;
        // The mark outlasts startRound; only reset, or eviction of the entry, ends it.
        if (kept->flooding)
            return EOutcome::QUIET;
        kept->acknowledgedIn = m_round;
        return EOutcome::REPEATED;
    }
    CKept offered{answer, source, m_round};
    offered.serial = m_nextSerial++;
    if (isProven(answer.getIdentity(), source))
        offered.proven = source;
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
        // Also taken when the room is 0, as the list is then empty.
        if (firstUnexpected == m_answers.end()) {
            countCut();
            return EOutcome::REFUSED;
        }
        // erase returns the entry after the evicted one, which is where the expected run ends: in
        // a room of 4, E1 E2 U1 U2 offered E3 becomes E1 E2 E3 U2.
        firstUnexpected = m_answers.erase(firstUnexpected);
        countCut();
    }
    m_answers.insert(firstUnexpected, offered);
    return EOutcome::ADDED;
}
