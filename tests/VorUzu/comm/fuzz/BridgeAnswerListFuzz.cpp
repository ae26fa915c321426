// Availability answers as anyone on the network can send them during one query, offered to the
// list a query keeps. Input: the room (first byte), which identities the configuration names and
// which identities are proven at which address (second byte), then steps of three bytes: a round starts (first byte
// 0xFF), else an answer of identity (first byte, 0 to 15) naming an address (second byte) sent
// from an address (third byte), both among eight loopback addresses. However they come, the list
// stays within its room, one answer per identity, each from the address it names, with at most a
// few other claimants, distinct and other than that address, a proven address noted only for
// its own identity, the claimants counted, the expected bridges (by identity, or by an address
// proven for it, kept or claimant) ahead of the others and never put out by them.
#include "VorUzu/comm/BridgeAnswerList.h"
#include "VorUzu/comm/ByteOrder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>

namespace {

constexpr uint32_t kAdapter = 0x7F000001;
constexpr uint32_t kFirstAddress = 0x7F000002;

void check(bool holds)
{
    if (!holds)
        __builtin_trap();
}

CEthCtrlDatagram answer(uint32_t identity, uint32_t named)
{
    uint8_t bytes[CEthCtrlDatagram::SIZE];
    std::memcpy(bytes, CEthCtrlDatagram(K_IPMSG_BRIDGEAVAILABLE, named, kAdapter).bytes(), sizeof bytes);
    byteorder::storeBe32(&bytes[16], identity);
    return CEthCtrlDatagram::fromBytes(bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t room = data[0] % 8;
    CBridgeAnswerList::CExpected expected;
    for (uint32_t i = 0; i < 4; ++i) {
        if (data[1] & (1u << i))
            expected.identities.push_back(i);
        if (data[1] & (0x10u << i))
            expected.proven.push_back({i, kFirstAddress + i});
    }
    const auto isProven = [&expected](uint32_t identity, uint32_t address) {
        const auto& proven = expected.proven;
        return std::find(proven.begin(), proven.end(), CBridgeAnswerList::CProven{identity, address}) != proven.end();
    };
    const auto isExpected = [&expected](const CBridgeAnswerList::CKept& kept) {
        const auto& ids = expected.identities;
        return std::find(ids.begin(), ids.end(), kept.answer.getIdentity()) != ids.end() || kept.proven != 0;
    };
    CBridgeAnswerList list;
    list.reset(room, expected);
    size_t expectedKept = 0;
    uint32_t refused = 0;
    for (size_t at = 2; at + 3 <= size; at += 3) {
        if (data[at] == 0xFF) {
            list.startRound();
            continue;
        }
        const uint32_t identity = data[at] % 16;
        const uint32_t named = kFirstAddress + data[at + 1] % 8;
        const uint32_t source = kFirstAddress + data[at + 2] % 8;
        const CBridgeAnswerList::EOutcome outcome = list.offer(answer(identity, named), source);
        if (named != source)
            check(outcome == CBridgeAnswerList::EOutcome::DISOWNED);

        const auto& kept = list.answers();
        check(kept.size() <= room);
        std::set<uint32_t> identities;
        size_t expectedNow = 0;
        bool unexpectedSeen = false;
        for (const CBridgeAnswerList::CKept& entry : kept) {
            check(identities.insert(entry.answer.getIdentity()).second);
            check(entry.answer.getSender() == entry.source);
            check(entry.otherCount <= entry.others.size());
            std::set<uint32_t> claimants{entry.source};
            for (size_t i = 0; i < entry.otherCount; ++i)
                check(claimants.insert(entry.others[i]).second);
            if (entry.proven != 0) {
                check(isProven(entry.answer.getIdentity(), entry.proven));
                check(entry.proven == entry.source || claimants.insert(entry.proven).second);
            }
            check(entry.claimants >= claimants.size());
            if (isExpected(entry)) {
                check(!unexpectedSeen);
                ++expectedNow;
            } else {
                unexpectedSeen = true;
            }
        }
        check(expectedNow >= expectedKept);
        expectedKept = expectedNow;
        check(list.refused() >= refused);
        refused = list.refused();
    }
    return 0;
}
