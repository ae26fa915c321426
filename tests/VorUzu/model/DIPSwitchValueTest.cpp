// The switch sets as values: equality over every switch, copies, and assignment that keeps the
// target's channel count and model.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "VorUzu/model/DIPSwitchesP1.h"
#include "VorUzu/model/DIPSwitchesP34.h"
#include "VorUzu/model/DIPSwitchesP38.h"

namespace {

// One edit and its label for the trace; apply works in place on the copy it is handed.
template <class TSet>
struct CChange {
    const char* what;
    std::function<void(TSet&)> apply;
};

// Each change on its own makes a set differ from its copy.
template <class TSet>
void expectEveryChangeCounts(const TSet& reference, const std::vector<CChange<TSet>>& changes)
{
    // A new copy per change keeps the edits apart; if they piled up, a switch missing from the
    // comparison would hide behind an earlier difference. Comparing before the edit as well shows
    // that the inequality comes from the edit alone.
    for (const CChange<TSet>& change : changes) {
        SCOPED_TRACE(change.what);
        TSet copy(reference);
        EXPECT_TRUE(copy == reference);
        change.apply(copy);
        EXPECT_FALSE(copy == reference);
    }
}

template <class TSet>
std::vector<CChange<TSet>> commonGainChanges()
{
    // Each value must differ from that of a new set, or the edit would change nothing. Some edits
    // address channel 4, so the reference set needs four channels.
    return {{"gain", [](TSet& s) { s.setDIPGain(3); }},
            {"option", [](TSet& s) { s.setOptionActive(true); }},
            {"fan", [](TSet& s) { s.setFanMasked(true); }},
            {"bridge CD", [](TSet& s) { s.setBridged(true, 4); }},
            {"VPL of D", [](TSet& s) { s.setDIPVPL(5, 4); }},
            {"mode of A", [](TSet& s) { s.setMode(true, 1); }}};
}

TEST(DIPSwitchValue, EqualityCoversEverySwitch)
{
    expectEveryChangeCounts(CDIPSwitchesP1(4, 1), commonGainChanges<CDIPSwitchesP1>());
    expectEveryChangeCounts(CDIPSwitchesP38(4, 12), commonGainChanges<CDIPSwitchesP38>());
    expectEveryChangeCounts<CDIPSwitchesP34>(
        CDIPSwitchesP34(8, 7),
        {{"gain EFGH", [](CDIPSwitchesP34& s) { s.setDIPGain(1, 8); }},
         {"bridge GH", [](CDIPSwitchesP34& s) { s.setBridged(true, 7); }},
         {"VPL of H", [](CDIPSwitchesP34& s) { s.setDIPVPL(3, 8); }},
         {"mode of E", [](CDIPSwitchesP34& s) { s.setMode(true, 5); }},
         {"filter of F", [](CDIPSwitchesP34& s) { s.setHPFilterMode(true, 6); }},
         {"GPI", [](CDIPSwitchesP34& s) { s.setGPIMode(true); }},
         {"communication", [](CDIPSwitchesP34& s) { s.setCommunicationMode(true); }},
         {"fan", [](CDIPSwitchesP34& s) { s.setFanMasked(true); }}});

    // All switches are alike in these pairs; another model or another channel count is enough to
    // make two sets unequal.
    EXPECT_FALSE(CDIPSwitchesP1(4, 1) == CDIPSwitchesP1(4, 2));
    EXPECT_FALSE(CDIPSwitchesP1(4, 1) == CDIPSwitchesP1(2, 1));
    EXPECT_FALSE(CDIPSwitchesP34(8, 7) == CDIPSwitchesP34(4, 7));
    EXPECT_FALSE(CDIPSwitchesP38(4, 12) == CDIPSwitchesP38(4, 13));
}

TEST(DIPSwitchValue, DecodedFlagIsCopiedButNotCompared)
{
    const uint8_t three[] = {0x11, 0x11, 0x00};  // mode bits set: modes off, as in a new set
    CDIPSwitchesP38 decoded(4, 12), plain(4, 12);
    decoded.decodeSwitchBytes(three);
    // Equal although only one of the two has its decoded flag raised. The assignment and the copy
    // constructor below then carry the flag over.
    EXPECT_TRUE(decoded == plain);
    plain = decoded;
    EXPECT_TRUE(plain.isDecoded());
    EXPECT_TRUE(CDIPSwitchesP38(decoded).isDecoded());

    const uint8_t six[] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    CDIPSwitchesP34 decoded34(4, 7), plain34(4, 7);
    decoded34.decodeSwitchBytes(six);
    for (unsigned n = 1; n <= 4; ++n)
        plain34.setMode(true, n);  // all-clear bytes read as modes on
    EXPECT_TRUE(decoded34 == plain34);
    plain34 = decoded34;
    EXPECT_TRUE(plain34.isDecoded());
}

TEST(DIPSwitchValue, AssignmentKeepsTheTargetsChannelCountAndModel)
{
    CDIPSwitchesP1 source(4, 1);
    source.setDIPGain(5);
    source.setDIPVPL(6, 2);
    CDIPSwitchesP1 target(4, 3);
    // Only the switches move: gain 5 and VPL 6 arrive, while the target stays model 3.
    target = source;
    EXPECT_EQ(target.getDevType(), 3);
    EXPECT_EQ(target.getDIPGain(), 5u);
    EXPECT_EQ(target.getDIPVPL(2), 6u);
    EXPECT_FALSE(target == source);  // different model

    // Sets of other channel counts give the channels both have; the rest keep their values.
    CDIPSwitchesP38 two(2, 12);
    two.setDIPVPL(7, 1);
    two.setMode(true, 2);
    CDIPSwitchesP38 four(4, 12);
    four.setDIPVPL(3, 4);
    four.setBridged(true, 3);
    four.setMode(true, 4);
    // Channels 1 and 2 are taken from the source, so VPL of A becomes 7 and mode B turns on. Code
    // 3 and the mode of D survive, and so does the bridge CD.
    four = two;
    EXPECT_EQ(four.getChannelCount(), 4u);
    EXPECT_EQ(four.getDIPVPL(1), 7u);
    EXPECT_TRUE(four.getMode(2));
    EXPECT_EQ(four.getDIPVPL(4), 3u);
    EXPECT_TRUE(four.getBridged(3));
    EXPECT_TRUE(four.getMode(4));

    CDIPSwitchesP38 smaller(2, 12);
    smaller = four;
    EXPECT_EQ(smaller.getChannelCount(), 2u);
    EXPECT_EQ(smaller.getDIPVPL(1), 7u);
    // The source has code 3 on channel 4, but the smaller set has no such channel and reads it as
    // 0.
    EXPECT_EQ(smaller.getDIPVPL(4), 0u);

    CDIPSwitchesP34 eight(8, 7);
    eight.setDIPGain(3, 5);
    eight.setHPFilterMode(true, 8);
    CDIPSwitchesP34 p34Four(4, 7);
    p34Four = eight;
    EXPECT_EQ(p34Four.getChannelCount(), 4u);
    // The gain of an absent channel reads as 0, unlike a stored code outside the table, which
    // reads as -1.
    EXPECT_EQ(p34Four.getGain(5), 0.0f);
    EXPECT_FALSE(p34Four.getHPFilterMode(8));
    // The four-channel source has no second group, so gain code 3, set through channel 5, and the
    // filter of channel 8 remain.
    eight = CDIPSwitchesP34(4, 7);
    EXPECT_EQ(eight.getDIPGain(5), 3u);
    EXPECT_TRUE(eight.getHPFilterMode(8));
}

} // namespace
