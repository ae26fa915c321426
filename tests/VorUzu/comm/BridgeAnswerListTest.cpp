// The answers one discovery query keeps: one per identity from the address it first came from,
// with a few other addresses that claimed it and the one proven for it, acknowledged once a
// round until it floods, bounded by what the network can hold with the refusals counted, and
// never crowding out the bridges the query expects.
#include "VorUzu/comm/BridgeAnswerList.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

using EOutcome = CBridgeAnswerList::EOutcome;

// Loopback addresses as numbers with the first octet in the top byte, so 0x7F000002 is 127.0.0.2.
// The tests just compare them and open no socket.
constexpr uint32_t kAdapter = 0x7F000001;
constexpr uint32_t kA = 0x7F000002, kB = 0x7F000003, kC = 0x7F000004, kD = 0x7F000005, kE = 0x7F000006;
// Kept apart from kA to kE, so that a proven address can arrive as the sixth claimant, after the
// places for noted claimants are used up.
constexpr uint32_t kProven = 0x7F000009;

// An availability answer of the identity naming the address; `description` stands for the rest
// of the bridge's description (the value at offset 20).
CEthCtrlDatagram answer(uint32_t identity, uint32_t named, uint32_t description = 0)
{
    std::array<uint8_t, CEthCtrlDatagram::SIZE> bytes{};
    // The constructor fills in the message type and both addresses. The bytes are then copied out
    // because the identity and the description are written by offset below.
    std::memcpy(bytes.data(), CEthCtrlDatagram(K_IPMSG_BRIDGEAVAILABLE, named, kAdapter).bytes(), bytes.size());
    // Both values go in with the highest byte first: the shifts are 24, 16, 8 and 0, so identity 7
    // becomes 0, 0, 0, 7 at offsets 16 to 19.
    for (int i = 0; i < 4; ++i) {
        bytes[16 + i] = static_cast<uint8_t>(identity >> (24 - 8 * i));
        bytes[20 + i] = static_cast<uint8_t>(description >> (24 - 8 * i));
    }
    return CEthCtrlDatagram::fromBytes(bytes.data());
}

// One step of a query: a round starts, or an answer (identity, the address it names, the address
// it came from, its description) is offered with the outcome expected.
struct Step {
    // When this is set, run() starts a round and ignores the remaining fields.
    bool round = false;
    uint32_t identity = 0, named = 0, source = 0, description = 0;
    EOutcome outcome = EOutcome::ADDED;
};

Step newRound()
{
    // Sets the first member and leaves the others at their defaults, so round has to stay the
    // first member of Step.
    return {true};
}

// An answer that names the very address it came from, which the list requires before it keeps an
// answer or counts a claimant.
Step from(uint32_t identity, uint32_t source, EOutcome outcome, uint32_t description = 0)
{
    return {false, identity, source, source, description, outcome};
}

// Lets the named address differ from the source, for answers that must be disowned whatever the
// list already holds.
Step naming(uint32_t identity, uint32_t named, uint32_t source, EOutcome outcome)
{
    return {false, identity, named, source, 0, outcome};
}

// What the list keeps of one answer: identity, source, description, the other claimants, the
// address proven for the identity that answered, and how many addresses answered.
struct Kept {
    // There is no field for the named address: run() rebuilds the expected datagram with the
    // source in that place, since a kept answer names where it came from.
    uint32_t identity, source, description;
    // Compared in order, so the claimants must be listed as they first answered.
    std::vector<uint32_t> others = {};
    uint32_t proven = 0;
    // Counts the source itself too, hence the default of 1; one further claimant, as in {7, kA, 1,
    // {kB}, 0, 2}, makes it 2.
    uint32_t claimants = 1;
};

struct Case {
    const char* what;
    size_t room;
    // The first list holds identities expected from whichever address they answer. The second
    // holds pairs of an identity and the address proven for it, which count together.
    CBridgeAnswerList::CExpected expected;
    std::vector<Step> steps;
    std::vector<Kept> kept;
    // Counts answers turned away for want of room and also kept bridges that an expected one put
    // out. DISOWNED, REPEATED and QUIET answers add nothing to it.
    uint32_t refused;
};

// Replays the steps on a fresh list and checks each outcome as it happens, then compares the final
// content entry by entry, order included.
void run(const Case& c)
{
    SCOPED_TRACE(c.what);
    CBridgeAnswerList list;
    list.reset(c.room, c.expected);
    for (size_t i = 0; i < c.steps.size(); ++i) {
        const Step& step = c.steps[i];
        if (step.round)
            list.startRound();
        else
            EXPECT_EQ(list.offer(answer(step.identity, step.named, step.description), step.source), step.outcome)
                << "step " << i;
    }
    // Must be fatal, because the loop below indexes both sequences with the same i. It ends this
    // case alone; the caller's loop goes on to the next one.
    ASSERT_EQ(list.answers().size(), c.kept.size());
    for (size_t i = 0; i < c.kept.size(); ++i) {
        const CBridgeAnswerList::CKept& kept = list.answers()[i];
        EXPECT_EQ(kept.source, c.kept[i].source) << i;
        // Comparing whole datagrams also shows which description survived: if a repeat replaced
        // the first answer, the bytes from offset 20 would differ.
        const CEthCtrlDatagram expected = answer(c.kept[i].identity, c.kept[i].source, c.kept[i].description);
        EXPECT_EQ(0, std::memcmp(kept.answer.bytes(), expected.bytes(), CEthCtrlDatagram::SIZE)) << i;
        // Only the first otherCount entries of others are compared, so the vector's length checks
        // the count and its content checks the order.
        EXPECT_EQ(std::vector<uint32_t>(kept.others.begin(), kept.others.begin() + static_cast<std::ptrdiff_t>(kept.otherCount)),
                  c.kept[i].others) << i;
        EXPECT_EQ(kept.proven, c.kept[i].proven) << i;
        EXPECT_EQ(kept.claimants, c.kept[i].claimants) << i;
        // No table case comes near the bound on counted claims, so a cut count here would be an
        // error; the bound has its own test below.
        EXPECT_FALSE(kept.countCut) << i;
    }
    EXPECT_EQ(list.refused(), c.refused);
}

TEST(BridgeAnswerList, AnIdentityBelongsToItsFirstAnswerWhichARepeatNeverReplaces)
{
    const size_t room = CBridgeAnswerList::MAX_BRIDGES;
    // Identities 7 and 3 arrive in falling order, so a list sorted by identity would fail the
    // first case. In the last case the disowned answer leaves no trace: identity 7 is still free
    // for kA, with one claimant.
    const Case cases[] = {
        {"distinct identities in order of arrival", room, {},
         {newRound(), from(7, kA, EOutcome::ADDED), from(3, kB, EOutcome::ADDED)},
         {{7, kA, 0}, {3, kB, 0}}, 0},
        {"a repeat from the same address keeps the first description", room, {},
         {newRound(), from(7, kA, EOutcome::ADDED, 1), newRound(), from(7, kA, EOutcome::REPEATED, 2)},
         {{7, kA, 1}}, 0},
        {"the same identity from another address is refused, the address noted", room, {},
         {newRound(), from(7, kA, EOutcome::ADDED, 1), newRound(), from(7, kB, EOutcome::DISOWNED, 2)},
         {{7, kA, 1, {kB}, 0, 2}}, 0},
        {"an answer that names another address than it came from is refused", room, {},
         {newRound(), naming(7, kC, kA, EOutcome::DISOWNED), from(7, kA, EOutcome::ADDED)},
         {{7, kA, 0}}, 0},
    };
    for (const Case& c : cases)
        run(c);
}

TEST(BridgeAnswerList, AnIdentityClaimedFromSeveralAddressesNotesAFewOfThemAndItsProvenOneAlways)
{
    const size_t room = CBridgeAnswerList::MAX_BRIDGES;
    // No identity is expected by configuration; identity 7 is proven at kProven.
    const CBridgeAnswerList::CExpected proven{{}, {{7, kProven}}};
    // Six addresses claim identity 7. kA owns it, kB to kD fill the three places for others, kE is
    // counted without being noted, and kProven arrives last, where it shows in the proven field or
    // merely in the count.
    const std::vector<Step> fourClaimFirst = {newRound(), from(7, kA, EOutcome::ADDED), from(7, kB, EOutcome::DISOWNED),
                                              from(7, kC, EOutcome::DISOWNED), from(7, kD, EOutcome::DISOWNED),
                                              from(7, kE, EOutcome::DISOWNED), from(7, kProven, EOutcome::DISOWNED)};
    // The case with room 2 runs as follows: 7 and 8 fill the list, 50 puts out 7, then 7 returns
    // from its proven address and puts out 8. That makes two refusals, and the new entry for 7 has
    // two claimants, kProven and kB, with nothing left over from kA.
    const Case cases[] = {
        {"a claimant is noted and counted once, however often it answers", room, {},
         {newRound(), from(7, kA, EOutcome::ADDED), from(7, kB, EOutcome::DISOWNED), newRound(),
          from(7, kB, EOutcome::DISOWNED), from(7, kA, EOutcome::REPEATED)},
         {{7, kA, 0, {kB}, 0, 2}}, 0},
        {"claimants in the order they first answered, no more than three, all counted", room, {}, fourClaimFirst,
         {{7, kA, 0, {kB, kC, kD}, 0, 6}}, 0},
        {"the address proven for the identity is noted however many claimed it first", room, proven,
         fourClaimFirst, {{7, kA, 0, {kB, kC, kD}, kProven, 6}}, 0},
        {"an address proven for another identity proves nothing for this one", room, {{}, {{8, kProven}}},
         fourClaimFirst, {{7, kA, 0, {kB, kC, kD}, 0, 6}}, 0},
        {"the proven address that answered first is kept as proven", room, proven,
         {newRound(), from(7, kProven, EOutcome::ADDED), from(7, kA, EOutcome::DISOWNED)},
         {{7, kProven, 0, {kA}, kProven, 2}}, 0},
        {"an answer naming another address than it came from is no claimant", room, {},
         {newRound(), from(7, kA, EOutcome::ADDED), naming(7, kB, kC, EOutcome::DISOWNED)}, {{7, kA, 0}}, 0},
        {"an identity put out by an expected bridge and kept again counts its claimants afresh", 2,
         {{50}, {{7, kProven}}},
         {newRound(), from(7, kA, EOutcome::ADDED), from(7, kB, EOutcome::DISOWNED), from(8, kC, EOutcome::ADDED),
          from(50, kD, EOutcome::ADDED), from(7, kProven, EOutcome::ADDED), from(7, kB, EOutcome::DISOWNED)},
         {{50, kD, 0}, {7, kProven, 0, {kB}, kProven, 2}}, 2},
        {"the identities of a full list claimed elsewhere are noted, nothing more is kept", 1, {},
         {newRound(), from(7, kA, EOutcome::ADDED), from(7, kB, EOutcome::DISOWNED), from(8, kB, EOutcome::REFUSED)},
         {{7, kA, 0, {kB}, 0, 2}}, 1},
    };
    for (const Case& c : cases)
        run(c);
}

TEST(BridgeAnswerList, ClaimantsAreCountedUpToABoundAndTheProvenOneNotedBeyondIt)
{
    // More addresses claim the identity than the list counts, each twice, the proven one last.
    CBridgeAnswerList list;
    // Identity 7 is proven at an address that lies outside the range of the flood below, so it
    // cannot be counted there by accident.
    list.reset(CBridgeAnswerList::MAX_BRIDGES, {{}, {{7, kProven}}});
    ASSERT_EQ(list.offer(answer(7, kA), kA), EOutcome::ADDED);
    // One hundred beyond the bound, so the loop passes it whatever value the constant has.
    const uint32_t claimants = CBridgeAnswerList::MAX_COUNTED_CLAIMS + 100;
    // The second pass offers the same addresses again: those already counted must not count twice,
    // and the rest stay beyond the bound.
    for (int twice = 0; twice < 2; ++twice)
        for (uint32_t i = 0; i < claimants; ++i)
            list.offer(answer(7, 0x7F010000 + i), 0x7F010000 + i);
    list.offer(answer(7, kProven), kProven);
    // The total checked next is kA as the owner, MAX_COUNTED_CLAIMS from the flood, and the proven
    // address. The entry is examined before the reset further down empties the list.
    const CBridgeAnswerList::CKept& kept = list.answers().at(0);
    // The proven address, noted beyond the bound, is new to the answer and counted too.
    EXPECT_EQ(kept.claimants, 2 + CBridgeAnswerList::MAX_COUNTED_CLAIMS);
    // Tells a reader of the entry that claimants is a lower limit and not the full number.
    EXPECT_TRUE(kept.countCut);
    EXPECT_EQ(kept.proven, kProven);
    EXPECT_EQ(kept.otherCount, CBridgeAnswerList::MAX_OTHER_CLAIMANTS);

    // Below the bound the count is exact and not cut.
    list.reset(CBridgeAnswerList::MAX_BRIDGES, {});
    ASSERT_EQ(list.offer(answer(7, kA), kA), EOutcome::ADDED);
    for (int twice = 0; twice < 2; ++twice)
        for (uint32_t i = 0; i < 400; ++i)
            list.offer(answer(7, 0x7F010000 + i), 0x7F010000 + i);
    // The 400 addresses plus kA, although each of the 400 was offered twice.
    EXPECT_EQ(list.answers().at(0).claimants, 401u);
    EXPECT_FALSE(list.answers().at(0).countCut);
}

// REPEATED stands for a kept bridge that is acknowledged again, QUIET for one that is kept but
// gets no further acknowledgement.
TEST(BridgeAnswerList, AKeptBridgeIsAcknowledgedOnceARoundUntilItFloods)
{
    const size_t room = CBridgeAnswerList::MAX_BRIDGES;
    // QUIET lasts: after two answers in one round, a single answer in each later round is still
    // QUIET. One answer per round stays REPEATED for as long as the rounds go on.
    const Case cases[] = {
        {"a bridge that lost its acknowledgement answers the next query and gets another", room, {},
         {newRound(), from(7, kA, EOutcome::ADDED), newRound(), from(7, kA, EOutcome::REPEATED), newRound(),
          from(7, kA, EOutcome::REPEATED)},
         {{7, kA, 0}}, 0},
        {"an identity that answers twice in one round is acknowledged no more", room, {},
         {newRound(), from(7, kA, EOutcome::ADDED), from(7, kA, EOutcome::QUIET), newRound(),
          from(7, kA, EOutcome::QUIET), newRound(), from(7, kA, EOutcome::QUIET)},
         {{7, kA, 0}}, 0},
        {"also when it floods only from the second round on", room, {},
         {newRound(), from(7, kA, EOutcome::ADDED), newRound(), from(7, kA, EOutcome::REPEATED),
          from(7, kA, EOutcome::QUIET), newRound(), from(7, kA, EOutcome::QUIET)},
         {{7, kA, 0}}, 0},
    };
    for (const Case& c : cases)
        run(c);
}

TEST(BridgeAnswerList, TheBridgesAQueryExpectsAreNeverCrowdedOut)
{
    // Identities 50 to 53 are expected from whichever address they use, 60 and 2 just from
    // kProven. Identity 2 answering from kB is therefore an unexpected bridge at first.
    const CBridgeAnswerList::CExpected expected{{50, 51, 52, 53}, {{60, kProven}, {2, kProven}}};
    // Fills a room of three with unexpected bridges, which leaves identity 1 as the earliest and
    // so the first to give way.
    const std::vector<Step> full = {newRound(), from(1, kA, EOutcome::ADDED), from(2, kB, EOutcome::ADDED),
                                    from(3, kC, EOutcome::ADDED)};
    // Works on a copy of the full list's steps, so each case starts from the same three bridges.
    const auto then = [&full](std::vector<Step> more) {
        std::vector<Step> steps = full;
        steps.insert(steps.end(), more.begin(), more.end());
        return steps;
    };
    // Expected bridges stand first, in the order they became expected. When kProven claims
    // identity 2, the entry moves ahead of 1 but keeps kB as its source. A following 50 then puts
    // out 1, not 2, and the result is 2, 50, 3 with one refusal.
    const Case cases[] = {
        {"an unexpected answer to a full list is refused", 3, expected, then({from(4, kD, EOutcome::REFUSED)}),
         {{1, kA, 0}, {2, kB, 0}, {3, kC, 0}}, 1},
        {"an identity the configuration names takes the place of the earliest unexpected one", 3, expected,
         then({from(50, kD, EOutcome::ADDED)}), {{50, kD, 0}, {2, kB, 0}, {3, kC, 0}}, 1},
        {"so does an answer from an address where its identity connected before", 3, expected,
         then({from(60, kProven, EOutcome::ADDED)}), {{60, kProven, 0, {}, kProven}, {2, kB, 0}, {3, kC, 0}}, 1},
        {"not one from an address where another identity connected", 3, expected,
         then({from(61, kProven, EOutcome::REFUSED)}), {{1, kA, 0}, {2, kB, 0}, {3, kC, 0}}, 1},
        {"expected bridges come ahead of the others also when there is room", 5, expected,
         then({from(51, kD, EOutcome::ADDED), from(50, kProven, EOutcome::ADDED)}),
         {{51, kD, 0}, {50, kProven, 0}, {1, kA, 0}, {2, kB, 0}, {3, kC, 0}}, 0},
        {"expected bridges do not put each other out", 3, expected,
         {newRound(), from(50, kA, EOutcome::ADDED), from(51, kB, EOutcome::ADDED), from(52, kC, EOutcome::ADDED),
          from(53, kD, EOutcome::REFUSED)},
         {{50, kA, 0}, {51, kB, 0}, {52, kC, 0}}, 1},
        {"a proven address that claims a kept identity makes it expected, and it moves ahead", 3, expected,
         then({from(2, kProven, EOutcome::DISOWNED)}), {{2, kB, 0, {}, kProven, 2}, {1, kA, 0}, {3, kC, 0}}, 0},
        {"so it is not put out by an expected answer", 3, expected,
         then({from(2, kProven, EOutcome::DISOWNED), from(50, kD, EOutcome::ADDED)}),
         {{2, kB, 0, {}, kProven, 2}, {50, kD, 0}, {3, kC, 0}}, 1},
        {"a query without room keeps no answer, expected or not", 0, expected,
         {newRound(), from(50, kA, EOutcome::REFUSED), from(60, kProven, EOutcome::REFUSED)}, {}, 2},
    };
    for (const Case& c : cases)
        run(c);
}

TEST(BridgeAnswerList, NoMoreBridgesThanAnAddressCanNumberAndTheRestCounted)
{
    // Pins the constant itself, because the table below uses 63 as a plain number.
    ASSERT_EQ(CBridgeAnswerList::MAX_BRIDGES, 63u);
    const struct {
        size_t room;
        size_t kept;
    } cases[] = {{CBridgeAnswerList::MAX_BRIDGES, 63}, {1000, 63}, {2, 2}, {0, 0}};
    // A room above the limit is cut down to it, so 1000 keeps 63 just as MAX_BRIDGES does; smaller
    // rooms apply as they are, down to none.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.room);
        CBridgeAnswerList list;
        list.reset(c.room, {});
        // A flood: 500 identities, each answering twice.
        for (uint32_t round = 0; round < 2; ++round)
            for (uint32_t identity = 1; identity <= 500; ++identity)
                list.offer(answer(identity, 0x7F010000 + identity), 0x7F010000 + identity);
        // Fatal, since the next loop indexes the answers up to c.kept.
        ASSERT_EQ(list.answers().size(), c.kept);
        // The first identities to answer are the ones kept.
        for (size_t i = 0; i < c.kept; ++i)
            EXPECT_EQ(list.answers()[i].answer.getIdentity(), i + 1);
        // Each refused answer counts, not each refused identity: with 63 kept, the other 437
        // answer twice and make 874. Second answers of kept identities add nothing.
        EXPECT_EQ(list.refused(), 2 * (500 - c.kept));
        // A kept bridge that answers again is no refusal, also when the list is full.
        if (c.kept > 0) {
            // No round was started, so the flood's two passes fall into one round and identity 1
            // has been silenced already.
            EXPECT_EQ(list.offer(answer(1, 0x7F010001), 0x7F010001), EOutcome::QUIET);
            // 0x1F5 is 501, so this address follows the flood's pattern for an identity the list
            // has not met.
            EXPECT_EQ(list.offer(answer(501, 0x7F0101F5), 0x7F0101F5), EOutcome::REFUSED);
        }
    }
}

TEST(BridgeAnswerList, AResetStartsTheNextQueryEmpty)
{
    CBridgeAnswerList list;
    // Room for one, so the second identity is refused and the next reset has both an entry and a
    // refusal to clear.
    list.reset(1, {});
    EXPECT_EQ(list.offer(answer(1, kA), kA), EOutcome::ADDED);
    EXPECT_EQ(list.offer(answer(2, kB), kB), EOutcome::REFUSED);
    list.reset(1, {});
    EXPECT_TRUE(list.answers().empty());
    EXPECT_EQ(list.refused(), 0u);
    // The identity refused before the reset now gets the single place, which shows that identity 1
    // no longer holds it.
    EXPECT_EQ(list.offer(answer(2, kB), kB), EOutcome::ADDED);
}

} // namespace
