#pragma once
// The availability answers that one discovery query keeps: one per bridge identity, each with the
// address it came from, in the order the identities first answered, except that the expected
// bridges (below) come ahead of the others, so that whoever takes the first bridge of a subnet
// takes the configured one. Anything on the local network can answer a query, so the list takes
// nothing on trust:
// - An answer must come from the address it names: the end-of-query message goes to the address
//   an answer came from, and never to a third party that a forged answer names.
// - An identity is kept with the address it first answered from. A real bridge answers each
//   query once, until it is acknowledged, so a repeat from that address is acknowledged, once a
//   round; an identity that answers twice in one round floods and is acknowledged no more in this
//   query. The same identity from another address is refused, but the address is noted as a
//   further claimant: anyone can repeat a bridge's identity, and the first to answer need not be
//   the bridge, so a connection that the first address does not accept tries the others. A few
//   claimants are noted per identity, so that a flood of claimants costs no more, and all of
//   them are counted (up to a bound), so that the operator learns how many there were.
// - Proof belongs to an identity: an address where a bridge of that identity accepted a
//   connection before (proven) is noted however many others claim the identity first, and a
//   connection tries it ahead of them. An address that accepted as one bridge proves nothing for
//   another. Only a new identity holds the query open, so repeats, however many, end it after the
//   next round.
// - The list is bounded: no more bridges than an address can number (six bits, bridges 1 to 63).
//   Once it is full a new identity is refused and counted, so that the operator can be told that
//   the list was cut, unless it is an expected bridge: an identity that the open configuration
//   names, or one that answered from an address proven for it in this program's life, as the
//   kept address or a claimant. Such an answer takes the place of the earliest kept answer that
//   is neither, so a flood of answers cannot crowd the configured bridges out.
#include "VorUzu/comm/EthCtrlDatagram.h"
#include "VorUzu/model/PropAddr.h"

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <vector>

class CBridgeAnswerList {
public:
    static constexpr size_t MAX_BRIDGES = tagPROP_ADDR_BF::BRIDGE_MASK >> tagPROP_ADDR_BF::BRIDGE_SHIFT;
    // Further addresses noted per identity besides the one it is kept with: each costs a
    // connection's tries (about a second) when the bridge is not there.
    static constexpr size_t MAX_OTHER_CLAIMANTS = 3;
    // Claims (a kept answer's identity from another address) counted in one query, over all
    // answers: beyond them a claimant may already have been counted, so counting stops, except
    // for an address noted as it answers, which is new to that answer.
    static constexpr size_t MAX_COUNTED_CLAIMS = 4096;

    // An address where a bridge of the identity accepted a connection.
    struct CProven {
        uint32_t identity = 0;
        uint32_t address = 0;
        auto operator<=>(const CProven&) const = default;
    };

    // The bridges a query expects.
    struct CExpected {
        std::vector<uint32_t> identities;  // named by the open configuration
        std::vector<CProven> proven;       // accepted a connection before
    };

    enum class EOutcome {
        ADDED,     // a new identity, kept: acknowledged, and the query goes on
        REPEATED,  // a kept identity from its address, the first time this round: acknowledged
        QUIET,     // a kept identity from its address, acknowledged this round already or flooding
        DISOWNED,  // names another address than it came from, or repeats an identity kept from
                   // another address (noted as a claimant): refused, and not counted as a cut
        REFUSED,   // a new identity, and the list is full: counted as a cut
    };

    struct CKept {
        CEthCtrlDatagram answer;
        uint32_t source = 0;          // the address it came from
        uint32_t acknowledgedIn = 0;  // the round of its last acknowledgement
        bool flooding = false;        // it answered twice in one round
        // Other addresses that answered with the identity, in the order they first did; a
        // proven one is not among them.
        std::array<uint32_t, MAX_OTHER_CLAIMANTS> others{};
        size_t otherCount = 0;
        // An address proven for the identity that answered, the kept one or a claimant; 0 when
        // none did.
        uint32_t proven = 0;
        // The addresses that answered with the identity, the kept one included; `countCut` when
        // counting stopped at MAX_COUNTED_CLAIMS, so that there may have been more.
        uint32_t claimants = 1;
        bool countCut = false;
        // Tells this answer's claims from those of an answer of the same identity that an expected
        // bridge put out of the list earlier in the query.
        uint32_t serial = 0;
    };

    CBridgeAnswerList() { m_answers.reserve(MAX_BRIDGES); }

    // Empties the list for a query that may keep `room` answers (never more than MAX_BRIDGES)
    // and expects those bridges; the cuts are counted from 0 again, and the first round begins.
    void reset(size_t room, CExpected expected);
    // A query after the first goes out: each kept bridge may be acknowledged once more.
    void startRound() { ++m_round; }

    // An answer that came from `source`.
    EOutcome offer(const CEthCtrlDatagram& answer, uint32_t source);

    const std::vector<CKept>& answers() const { return m_answers; }
    // Answers cut since the last reset: refused, or put out of the list by an expected bridge.
    uint32_t refused() const { return m_refused; }

private:
    bool isExpectedIdentity(uint32_t identity) const;
    bool isProven(uint32_t identity, uint32_t address) const;
    bool isExpected(const CKept& kept) const;
    // Notes another address that answered with a kept identity: the proven one always, the
    // others room permitting; counts it once.
    void noteClaimant(CKept& kept, uint32_t source);
    // Counts a claim; `noted` when the address was noted as it made it, so that it is new.
    void countClaimant(CKept& kept, uint32_t source, bool noted);
    void countCut();

    std::vector<CKept> m_answers;
    size_t m_room = MAX_BRIDGES;
    CExpected m_expected;  // its proven addresses sorted
    // The claims counted in this query, the answer's serial and the address in one value.
    std::unordered_set<uint64_t> m_claims;
    uint32_t m_nextSerial = 0;
    uint32_t m_round = 0;
    uint32_t m_refused = 0;
};
