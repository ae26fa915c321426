#pragma once
// The availability answers that one discovery query keeps: one per bridge identity, in the order
// the identities first answered. Anything on the local network can answer a query, so the list
// is bounded whatever arrives: no more bridges than an address can number (six bits, bridges 1
// to 63). An answer of a new identity once the list is full is refused and counted, so that the
// operator can be told that the list was cut.
#include "VorUzu/comm/EthCtrlDatagram.h"
#include "VorUzu/model/PropAddr.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CBridgeAnswerList {
public:
    static constexpr size_t MAX_BRIDGES = tagPROP_ADDR_BF::BRIDGE_MASK >> tagPROP_ADDR_BF::BRIDGE_SHIFT;

    enum class EOutcome {
        ADDED,     // a new identity, kept
        REPEATED,  // an identity already kept
        REFUSED,   // a new identity, and the list is full
    };

    CBridgeAnswerList() { m_answers.reserve(MAX_BRIDGES); }

    // Empties the list for a query that may keep `room` answers (never more than MAX_BRIDGES);
    // the refusals are counted from 0 again.
    void reset(size_t room);

    // A repeated answer from the address that the kept one came from replaces it, so the list
    // holds the bridge's latest description; one from another address leaves the first in place
    // (that bridge is the one told that the query is over).
    EOutcome offer(const CEthCtrlDatagram& answer);

    const std::vector<CEthCtrlDatagram>& answers() const { return m_answers; }
    // Answers refused since the last reset.
    uint32_t refused() const { return m_refused; }

private:
    std::vector<CEthCtrlDatagram> m_answers;
    size_t m_room = MAX_BRIDGES;
    uint32_t m_refused = 0;
};
