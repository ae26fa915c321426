// The answers one discovery query keeps: one per identity, bounded by what the network can hold,
// with the refusals counted.
#include "VorUzu/comm/BridgeAnswerList.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

using EOutcome = CBridgeAnswerList::EOutcome;

constexpr uint32_t kAdapter = 0x7F000001;

// An availability answer of the identity from the address; `serial` stands for the rest of the
// bridge's description (the value at offset 20).
CEthCtrlDatagram answer(uint32_t identity, uint32_t sender, uint32_t serial = 0)
{
    std::array<uint8_t, CEthCtrlDatagram::SIZE> bytes{};
    std::memcpy(bytes.data(), CEthCtrlDatagram(K_IPMSG_BRIDGEAVAILABLE, sender, kAdapter).bytes(), bytes.size());
    for (int i = 0; i < 4; ++i) {
        bytes[16 + i] = static_cast<uint8_t>(identity >> (24 - 8 * i));
        bytes[20 + i] = static_cast<uint8_t>(serial >> (24 - 8 * i));
    }
    return CEthCtrlDatagram::fromBytes(bytes.data());
}


TEST(BridgeAnswerList, OneEntryPerIdentityAndARepeatFromItsAddressUpdatesIt)
{
    const struct {
        const char* what;
        std::vector<CEthCtrlDatagram> offered;
        std::vector<EOutcome> outcomes;
        // Of the kept answers, in order: identity, address, description.
        std::vector<std::array<uint32_t, 3>> kept;
    } cases[] = {
        {"distinct identities in order of arrival",
         {answer(7, 0x7F000002), answer(3, 0x7F000003)},
         {EOutcome::ADDED, EOutcome::ADDED},
         {{7, 0x7F000002, 0}, {3, 0x7F000003, 0}}},
        {"a repeat from the same address takes the latest description",
         {answer(7, 0x7F000002, 1), answer(3, 0x7F000003), answer(7, 0x7F000002, 2)},
         {EOutcome::ADDED, EOutcome::ADDED, EOutcome::REPEATED},
         {{7, 0x7F000002, 2}, {3, 0x7F000003, 0}}},
        {"the same identity from another address leaves the first in place",
         {answer(7, 0x7F000002, 1), answer(7, 0x7F000009, 2)},
         {EOutcome::ADDED, EOutcome::REPEATED},
         {{7, 0x7F000002, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CBridgeAnswerList list;
        list.reset(CBridgeAnswerList::MAX_BRIDGES);
        std::vector<EOutcome> outcomes;
        for (const CEthCtrlDatagram& offered : c.offered)
            outcomes.push_back(list.offer(offered));
        EXPECT_EQ(outcomes, c.outcomes);
        ASSERT_EQ(list.answers().size(), c.kept.size());
        for (size_t i = 0; i < c.kept.size(); ++i) {
            const CEthCtrlDatagram expected = answer(c.kept[i][0], c.kept[i][1], c.kept[i][2]);
            EXPECT_EQ(0, std::memcmp(list.answers()[i].bytes(), expected.bytes(), CEthCtrlDatagram::SIZE)) << i;
        }
        EXPECT_EQ(list.refused(), 0u);
    }
}

TEST(BridgeAnswerList, NoMoreBridgesThanAnAddressCanNumberAndTheRestCounted)
{
    ASSERT_EQ(CBridgeAnswerList::MAX_BRIDGES, 63u);
    const struct {
        size_t room;
        size_t kept;
    } cases[] = {{CBridgeAnswerList::MAX_BRIDGES, 63}, {1000, 63}, {2, 2}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.room);
        CBridgeAnswerList list;
        list.reset(c.room);
        // A flood: 500 identities, each answering twice.
        for (uint32_t round = 0; round < 2; ++round)
            for (uint32_t identity = 1; identity <= 500; ++identity)
                list.offer(answer(identity, 0x7F010000 + identity));
        ASSERT_EQ(list.answers().size(), c.kept);
        // The first identities to answer are the ones kept.
        for (size_t i = 0; i < c.kept; ++i)
            EXPECT_EQ(list.answers()[i].getIdentity(), i + 1);
        EXPECT_EQ(list.refused(), 2 * (500 - c.kept));
        // A kept bridge that answers again is no refusal, also when the list is full.
        if (c.kept > 0) {
            EXPECT_EQ(list.offer(answer(1, 0x7F010001)), EOutcome::REPEATED);
            EXPECT_EQ(list.offer(answer(501, 0x7F0101F5)), EOutcome::REFUSED);
        }
    }
}

TEST(BridgeAnswerList, AResetStartsTheNextQueryEmpty)
{
    CBridgeAnswerList list;
    list.reset(1);
    EXPECT_EQ(list.offer(answer(1, 0x7F000002)), EOutcome::ADDED);
    EXPECT_EQ(list.offer(answer(2, 0x7F000003)), EOutcome::REFUSED);
    list.reset(1);
    EXPECT_TRUE(list.answers().empty());
    EXPECT_EQ(list.refused(), 0u);
    EXPECT_EQ(list.offer(answer(2, 0x7F000003)), EOutcome::ADDED);
}

} // namespace
