// Conversions of the three platforms' switch sets between switch positions and engineering
// values: gain, VPL voltages, bridging, and the P38 lowest allowed VPL code.
#include <gtest/gtest.h>

#include <vector>

#include "VorUzu/model/DIPSwitchesP1.h"
#include "VorUzu/model/DIPSwitchesP34.h"
#include "VorUzu/model/DIPSwitchesP38.h"

namespace {

// Exercises the switch sets in both directions: a code is stored and its gain or voltage read,
// then a value is stored and the code read back. Behaviour that platforms share is tested through
// CDIPSwitchSet pointers or a template, the rest on each platform's own class. Channels count from
// 1, and several tests use channel 0 or one past the last to show that writes there are dropped
// and reads give 0, false or an empty list. Bridging selects the voltage list of a channel, so the
// tests set it before they read or store a voltage.
std::vector<float> values(const CSTLVector<float>& list)
{
    return std::vector<float>(list.begin(), list.end());
}

// One row of a gain table: the switch code and the gain it stands for. The tests read it in both
// directions.
struct CGainCase {
    unsigned code;
    float dB;
};

// P1 and P38 share one gain table: a signed 3-bit count of 3 dB steps around 35 dB.
const std::vector<CGainCase> COMMON_GAINS = {{0, 35}, {1, 38}, {2, 41}, {3, 44},
                                             {4, 23}, {5, 26}, {6, 29}, {7, 32}};
// The codes do not follow the gain: 29, 32, 35 and 38 dB are codes 1, 0, 3 and 2, so flipping the
// low bit of a code gives its place in the ascending list.
const std::vector<CGainCase> P34_GAINS = {{0, 32}, {1, 29}, {2, 38}, {3, 35}};

// Takes the set by value, so the caller can pass a temporary and the changes made here stay local.
template <class TSet>
void expectCommonGainTable(TSet set)
{
    // Code 6 is -2 as a signed 3-bit number: 35 - 2 * 3 = 29 dB. Code 3 is the highest positive
    // step: 35 + 9 = 44 dB.
    for (const CGainCase& c : COMMON_GAINS) {
        SCOPED_TRACE(c.code);
        set.setDIPGain(c.code);
        EXPECT_EQ(set.getGain(), c.dB);

        // Leaves the code under test first; otherwise the check after setGain would pass even if
        // setGain stored nothing.
        set.setDIPGain(c.code == 0 ? 1 : 0);
        set.setGain(c.dB + 0.4f);  // rounds to the listed gain
        EXPECT_EQ(set.getDIPGain(), c.code);
        // Listed gains are 3 dB apart, so 1 dB below one of them never meets another: 35 - 1 = 34
        // lies between 32 and 35.
        set.setGain(c.dB - 1.0f);  // no listed gain: unchanged
        EXPECT_EQ(set.getDIPGain(), c.code);
    }
    // A code outside the table is not stored.
    set.setDIPGain(8);
    // 7 is what the last row of the loop left behind.
    EXPECT_EQ(set.getDIPGain(), 7u);
    // Ascending by gain, not by code: codes 4 to 7 come first, then 0 to 3.
    EXPECT_EQ(values(set.getGainValues()), (std::vector<float>{23, 26, 29, 32, 35, 38, 41, 44}));
}

TEST(DIPSwitchGain, P1AndP38CodesAndDecibelsBothWays)
{
    expectCommonGainTable(CDIPSwitchesP1(4, 1));
    expectCommonGainTable(CDIPSwitchesP38(4, 12));
}

TEST(DIPSwitchGain, P1RoundsHalvesAwayFromZero)
{
    CDIPSwitchesP1 set(4, 1);
    // Starts at 44 dB, so the move to code 0 below is visible.
    set.setDIPGain(3);
    set.setGain(34.6f);
    EXPECT_EQ(set.getDIPGain(), 0u);
    // 36 dB is not listed, so code 0 from the step before stays.
    set.setGain(36.0f);
    EXPECT_EQ(set.getDIPGain(), 0u);
    // Rounding halves to even would give 22, which is not listed, and the code would stay 0.
    set.setGain(22.5f);  // rounds up to 23
    EXPECT_EQ(set.getDIPGain(), 4u);
}

TEST(DIPSwitchGain, P34CodesPerGroupOfFourChannels)
{
    CDIPSwitchesP34 set(8, 7);
    for (const CGainCase& c : P34_GAINS) {
        SCOPED_TRACE(c.code);
        // Kept to show that the write through channel 6 does not reach the other group.
        const unsigned groupABCD = set.getDIPGain(1);
        set.setDIPGain(c.code, 6);  // group EFGH
        for (unsigned channel = 5; channel <= 8; ++channel)
            EXPECT_EQ(set.getGain(channel), c.dB);
        EXPECT_EQ(set.getDIPGain(1), groupABCD);

        // Writes through channels 2 and 4 and reads through channel 1: the four channels of a
        // group share one code.
        set.setDIPGain(c.code == 0 ? 1 : 0, 2);
        set.setGain(c.dB, 4);
        EXPECT_EQ(set.getDIPGain(1), c.code);
    }
    set.setDIPGain(4, 1);  // outside the 2-bit table: not stored
    EXPECT_EQ(set.getDIPGain(1), 3u);
    EXPECT_EQ(values(set.getGainValues()), (std::vector<float>{29, 32, 35, 38}));

    EXPECT_EQ(set.getGain(0), 0.0f);
    EXPECT_EQ(set.getGain(9), 0.0f);
    CDIPSwitchesP34 four(4, 10);
    // Channel 5 does not exist here. The write must be dropped and not fall through to the group
    // of channel 1, which still reads code 0.
    four.setDIPGain(2, 5);
    EXPECT_EQ(four.getGain(5), 0.0f);
    EXPECT_EQ(four.getDIPGain(1), 0u);
}

// One voltage expectation. set points to a set owned by the test and is used by several rows, so
// each row has to put its own bridging and code in place.
struct CVPLCase {
    const char* what;
    CDIPSwitchSet* set;
    unsigned code;
    bool bridged;
    float peak;
    float rms;
};

TEST(DIPSwitchVPL, VoltagesByPlatformModelCodeAndBridging)
{
    CDIPSwitchesP1 p1(4, 1);
    // The type picks the P38 voltage row, hence one set per type; 99 is a type without a row of
    // its own.
    CDIPSwitchesP38 p38Type12(4, 12), p38Type14(4, 14), p38Type16(4, 16), p38Type17(4, 17),
        p38Other(4, 99);
    CDIPSwitchesP34 p34(8, 9);
    // The rms figures are the peak divided by the square root of 2, then rounded: 169 V gives
    // 119.501 and so 120, while 70 V gives 49.497 and so 49.
    const CVPLCase cases[] = {
        {"P1 code 0", &p1, 0, false, 141, 100},
        {"P1 code 0 bridged", &p1, 0, true, 282, 199},
        {"P1 code 3 bridged, rms just above a half", &p1, 3, true, 169, 120},
        {"P1 code 4", &p1, 4, false, 71, 50},
        {"P1 code 7", &p1, 7, false, 42, 30},
        {"P38 type 12 code 0", &p38Type12, 0, false, 195, 138},
        {"P38 type 14 code 4, rms just below a half", &p38Type14, 4, false, 70, 49},
        {"P38 type 16 code 0 bridged", &p38Type16, 0, true, 310, 219},
        {"P38 type 17 code 0 is not offered", &p38Type17, 0, false, 0, 0},
        {"P38 type 17 code 1 bridged is not offered", &p38Type17, 1, true, 0, 0},
        {"P38 type 17 code 2 bridged", &p38Type17, 2, true, 202, 143},
        {"P38 other type uses the row of 12", &p38Other, 1, true, 340, 240},
        {"P34 code 0", &p34, 0, false, 100, 71},
        {"P34 code 1", &p34, 1, false, 63, 45},
        {"P34 code 2 bridged", &p34, 2, true, 90, 64},
        {"P34 code 3 bridged", &p34, 3, true, 64, 45},
    };
    for (const CVPLCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Bridges through channel 1 and reads channel 2, which also shows that the pair shares the
        // setting. It is written for false too, to undo what an earlier row left in the same set.
        c.set->setBridged(c.bridged, 1);
        c.set->setDIPVPL(c.code, 2);
        EXPECT_EQ(c.set->getDIPVPL(2), c.code);
        EXPECT_EQ(c.set->getVPLVoltage(2, false), c.peak);
        EXPECT_EQ(c.set->getVPLVoltage(2, true), c.rms);
    }
}

TEST(DIPSwitchVPL, ValueListsRunFromTheHighestCode)
{
    CDIPSwitchesP1 p1(4, 3);
    CDIPSwitchesP38 p38(4, 17);
    CDIPSwitchesP34 p34(4, 7);
    // Bridges the pair of channels 3 and 4, so channel 4 below has the doubled list while channel
    // 1 keeps the plain one.
    p34.setBridged(true, 3);

    EXPECT_EQ(values(p1.getVPLValues(1)), (std::vector<float>{42, 50, 59, 71, 85, 100, 118, 141}));
    // The last two entries are codes 1 and 0. They stay in the list as 0, so that the position
    // still gives the code.
    EXPECT_EQ(values(p38.getVPLValues(4)), (std::vector<float>{38, 47, 56, 70, 83, 101, 0, 0}));
    EXPECT_EQ(values(p34.getVPLValues(4)), (std::vector<float>{64, 90, 126, 200}));
    EXPECT_EQ(values(p34.getVPLValues(1)), (std::vector<float>{32, 45, 63, 100}));
    EXPECT_TRUE(values(p1.getVPLValues(5)).empty());
    EXPECT_TRUE(values(p34.getVPLValues(0)).empty());
}

// Every offered voltage of every model, set by value, gives back its code.
TEST(DIPSwitchVPL, SettingEachListedVoltageStoresItsCode)
{
    std::vector<CDIPSwitchSet*> sets;
    std::vector<CDIPSwitchesP1> p1;
    std::vector<CDIPSwitchesP38> p38;
    for (int type : {1, 2, 3, 4, 5})
        p1.emplace_back(4, type);
    for (int type = 12; type <= 18; ++type)
        p38.emplace_back(4, type);
    CDIPSwitchesP34 p34(8, 11);
    // Addresses are taken only after both vectors are full, because emplace_back may move the
    // elements and leave earlier pointers dangling.
    for (auto& set : p1)
        sets.push_back(&set);
    for (auto& set : p38)
        sets.push_back(&set);
    sets.push_back(&p34);

    for (CDIPSwitchSet* set : sets) {
        for (bool bridged : {false, true}) {
            set->setBridged(bridged, 3);
            // Read after setBridged, since bridging swaps the list.
            const std::vector<float> list = values(set->getVPLValues(3));
            for (std::size_t i = 0; i < list.size(); ++i) {
                // 0 marks a code the model does not offer, and setting 0 V stores nothing.
                if (list[i] == 0.0f)
                    continue;
                SCOPED_TRACE(testing::Message() << "type " << set->getDevType() << " bridged "
                                                << bridged << " entry " << i);
                set->setDIPVPL(i == 0 ? 1 : 0, 3);
                // The added 0.3 V checks that the input is rounded before the search: 42.3 finds
                // 42.
                set->setVPLVoltage(list[i] + 0.3f, 3);
                // The list runs from the highest code down: entry 0 of eight is code 7, entry 0 of
                // the four on P34 is code 3.
                EXPECT_EQ(set->getDIPVPL(3), list.size() - 1 - i);
            }
        }
    }
}

TEST(DIPSwitchVPL, UnlistedVoltagesAndCodesOutsideTheTableChangeNothing)
{
    CDIPSwitchesP1 p1(4, 1);
    p1.setDIPVPL(5, 1);
    p1.setVPLVoltage(200, 1);  // only in the bridged list
    p1.setVPLVoltage(0, 1);
    p1.setDIPVPL(8, 1);
    EXPECT_EQ(p1.getDIPVPL(1), 5u);

    CDIPSwitchesP38 p38(4, 17);
    p38.setDIPVPL(4, 1);
    // Type 17 has 0 V at codes 0 and 1, so a plain search for 0 would find one of them and replace
    // code 4.
    p38.setVPLVoltage(0, 1);  // 0 marks settings the model does not offer
    EXPECT_EQ(p38.getDIPVPL(1), 4u);

    CDIPSwitchesP34 p34(4, 7);
    p34.setDIPVPL(1, 1);
    // Code 4 exists on P1 and P38, but the P34 table ends at 3.
    p34.setDIPVPL(4, 1);
    EXPECT_EQ(p34.getDIPVPL(1), 1u);

    p1.setDIPVPL(3, 0);
    // 85 V is a listed voltage, so the missing channel is the only reason to refuse it.
    p1.setVPLVoltage(85, 5);
    EXPECT_EQ(p1.getDIPVPL(0), 0u);
    EXPECT_EQ(p1.getDIPVPL(5), 0u);
    EXPECT_EQ(p1.getVPLVoltage(5, true), 0.0f);
}

TEST(DIPSwitchBridging, BothEntriesOfAPairThatExist)
{
    struct CCase {
        const char* what;
        CDIPSwitchSet* set;
        unsigned channel;
        std::vector<bool> expected;  // getBridged of channels 1 to n + 1
    };
    CDIPSwitchesP1 p1(4, 1);
    CDIPSwitchesP38 p38Three(3, 12), p38Two(2, 12);
    CDIPSwitchesP34 p34(8, 7), p34Four(4, 7);
    // With three channels, setBridged stores C alone. decodeSwitchBytes differs: it leaves C
    // unbridged when there is no channel D.
    const CCase cases[] = {
        {"P1 channel 2 sets AB", &p1, 2, {true, true, false, false, false}},
        {"P1 channel 3 sets CD", &p1, 3, {false, false, true, true, false}},
        {"P1 channel 5 does not exist", &p1, 5, {false, false, false, false, false}},
        {"P38 three channels, channel 3 sets only C", &p38Three, 3, {false, false, true, false}},
        {"P38 two channels, channel 3 does not exist", &p38Two, 3, {false, false, false}},
        {"P34 channel 8 sets GH", &p34, 8, {false, false, false, false, false, false, true, true, false}},
        {"P34 channel 5 sets EF", &p34, 5, {false, false, false, false, true, true, false, false, false}},
        {"P34 four channels, channel 5 does not exist", &p34Four, 5, {false, false, false, false, false}},
        {"channel 0", &p1, 0, {false, false, false, false, false}},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Several rows use the same set, so the pairs bridged by an earlier row are cleared first.
        for (unsigned channel = 1; channel <= c.set->getChannelCount(); ++channel)
            c.set->setBridged(false, channel);
        c.set->setBridged(true, c.channel);
        std::vector<bool> actual;
        for (unsigned channel = 1; channel <= c.set->getChannelCount() + 1; ++channel)
            actual.push_back(c.set->getBridged(channel));
        EXPECT_EQ(actual, c.expected);
    }
}

TEST(DIPSwitchBridging, SelectsTheVPLListOfTheChannel)
{
    CDIPSwitchesP1 set(4, 1);
    set.setDIPVPL(2, 3);
    EXPECT_EQ(set.getVPLVoltage(3, false), 100.0f);
    // Bridging through channel 4 takes channel 3 from 100 V to 200 V with its code still 2;
    // channel 1 is in the other pair and keeps 141 V.
    set.setBridged(true, 4);
    EXPECT_EQ(set.getVPLVoltage(3, false), 200.0f);
    EXPECT_EQ(set.getVPLVoltage(1, false), 141.0f);
}

TEST(DIPSwitchP38, LowestAllowedVPLCodeByModel)
{
    struct CCase {
        int type;
        unsigned minimum;
    };
    // Type 3 is not a P38 type of its own and gets minimum 0.
    const CCase cases[] = {{12, 0}, {13, 0}, {14, 0}, {15, 1}, {16, 0}, {17, 2}, {18, 1}, {3, 0}};
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.type);
        CDIPSwitchesP38 set(4, c.type);
        EXPECT_EQ(set.getMinDIPVPL(), c.minimum);
        // A new set starts at the lowest allowed code on its channels, not at 0: code 2 for type
        // 17.
        for (unsigned channel = 1; channel <= 4; ++channel) {
            EXPECT_EQ(set.getDIPVPL(channel), c.minimum);
            EXPECT_TRUE(set.isDIPVPLAllowed(channel));
        }
        // setDIPVPL also stores codes below the minimum. isDIPVPLAllowed only reports them, and
        // clampDIPVPL is what corrects them.
        for (unsigned code = 0; code < 8; ++code) {
            set.setDIPVPL(code, 2);
            EXPECT_EQ(set.isDIPVPLAllowed(2), code >= c.minimum) << code;
        }
        set.setDIPVPL(0, 1);
        set.setDIPVPL(7, 3);
        // Clamping only raises codes: channel 1 goes from 0 to the minimum, channel 3 keeps 7.
        set.clampDIPVPL();
        EXPECT_EQ(set.getDIPVPL(1), c.minimum);
        EXPECT_EQ(set.getDIPVPL(3), 7u);
        EXPECT_FALSE(set.isDIPVPLAllowed(0));
        EXPECT_FALSE(set.isDIPVPLAllowed(5));
    }
    EXPECT_EQ(CDIPSwitchesP38(4, 17).getVPLVoltage(1, false), 101.0f);
    EXPECT_EQ(CDIPSwitchesP38(4, 12).getVPLVoltage(1, false), 195.0f);
}

TEST(DIPSwitchSwitches, FlagsPerChannelAndGlobal)
{
    CDIPSwitchesP34 p34(8, 7);
    p34.setMode(true, 3);
    p34.setHPFilterMode(true, 8);
    // Channel 9 does not exist; the loop below shows that the write changed neither channel 8 nor
    // any other.
    p34.setHPFilterMode(true, 9);
    p34.setGPIMode(true);
    p34.setCommunicationMode(true);
    p34.setFanMasked(true);
    for (unsigned channel = 0; channel <= 9; ++channel) {
        EXPECT_EQ(p34.getMode(channel), channel == 3) << channel;
        EXPECT_EQ(p34.getHPFilterMode(channel), channel == 8) << channel;
    }
    EXPECT_TRUE(p34.getGPIMode() && p34.getCommunicationMode() && p34.getFanMasked());

    CDIPSwitchesP1 p1(4, 1);
    p1.setOptionActive(true);
    p1.setMode(true, 4);
    EXPECT_TRUE(p1.getOptionActive());
    EXPECT_TRUE(p1.getMode(4));
    EXPECT_FALSE(p1.getMode(5));
}

} // namespace
