// Availability answers as anyone on the network can send them during one query, offered to the
// list a query keeps. Input: the room (first byte), which identities the configuration names and
// which addresses are proven (second byte), then steps of three bytes: a round starts (first byte
// 0xFF), else an answer of identity (first byte, 0 to 15) naming an address (second byte) sent
// from an address (third byte), both among eight loopback addresses. However they come, the list
// stays within its room, one answer per identity, each from the address it names, with at most a
// few other claimants, distinct and other than that address, the expected bridges (by identity,
// by a proven address or a proven claimant) ahead of the others and never put out by them.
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
            expected.addresses.push_back(kFirstAddress + i);
    }
    const auto isExpected = [&expected](const CBridgeAnswerList::CKept& kept) {
        const auto& ids = expected.identities;
        const auto& addresses = expected.addresses;
        const auto proven = [&addresses](uint32_t address) {
            return std::find(addresses.begin(), addresses.end(), address) != addresses.end();
        };
        return std::find(ids.begin(), ids.end(), kept.answer.getIdentity()) != ids.end() || proven(kept.source)
            || std::any_of(kept.others.begin(), kept.others.begin() + static_cast<std::ptrdiff_t>(kept.otherCount), proven);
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
