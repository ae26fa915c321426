// Comparison of a configured switch set with the physical one: the grade of each difference and
// the minor and major counts of every channel, for the three platforms.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "VorUzu/model/DIPSwitchMatchP1.h"
#include "VorUzu/model/DIPSwitchMatchP34.h"
#include "VorUzu/model/DIPSwitchMatchP38.h"
#include "VorUzu/model/DIPSwitchesP1.h"
#include "VorUzu/model/DIPSwitchesP34.h"
#include "VorUzu/model/DIPSwitchesP38.h"

namespace {

// Per channel: "-" nothing, "m" minor only, "M" major only, "B" both.
std::string differences(const CDIPSwitchMatch& match)
{
    std::string result;
    // The count comes from the match, not from the sets, so a match sized larger than the sets
    // still gives one mark per channel of its own.
    for (unsigned n = 1; n <= match.getChannelCount(); ++n) {
        const bool major = match.hasMajorDifference(n);
        const bool minor = match.hasMinorDifference(n);
        result += major ? (minor ? 'B' : 'M') : (minor ? 'm' : '-');
    }
    return result;
}

// Per channel, one query of the match: "x" where it answers true.
std::string marks(unsigned nChannels, const std::function<bool(unsigned)>& query)
{
    std::string result;
    for (unsigned n = 1; n <= nChannels; ++n)
        result += query(n) ? 'x' : '.';
    return result;
}

// One row for P1 and P38, which share the gain table and the grading rules. Each query of the
// match has its expected answer here, so a change that also raises an unrelated flag is noticed.
template <class TSet>
struct CCommonGainCase {
    const char* what;
    // Receives two sets that are equal at first, configured before physical. The order matters:
    // the same pair of values is major one way round and minor the other.
    std::function<void(TSet& configured, TSet& physical)> change;
    std::string differences;
    // A single word, because these platforms have one gain for the whole set.
    std::string gain;     // "major", "minor" or ""
    bool option;
    bool fan;
    // Like the fields below, written as marks() gives it: "..xx" means channels 3 and 4.
    std::string bridged;  // isBridgedDifference per channel
    std::string vplMajor;
    std::string vplMinor;
    std::string mode;
};

// A template because the lambdas take the platform's own set type, so the table is built once for
// each platform.
template <class TSet>
std::vector<CCommonGainCase<TSet>> commonGainCases()
{
    // Gain is graded in dB, not by code: from code 0, code 1 is 35 to 38 dB and major, while code
    // 4 is 35 to 23 dB and minor, although both codes are higher. VPL is graded the other way
    // round from its code, since a lower code means a higher voltage.
    return {
        {"a copy of itself", [](TSet&, TSet&) {}, "----", "", false, false, "....", "....", "....", "...."},
        {"higher physical gain marks every channel major",
         [](TSet& c, TSet& p) { c.setDIPGain(0); p.setDIPGain(1); },
         "MMMM", "major", false, false, "....", "....", "....", "...."},
        {"lower physical gain marks every channel minor",
         [](TSet& c, TSet& p) { c.setDIPGain(0); p.setDIPGain(4); },
         "mmmm", "minor", false, false, "....", "....", "....", "...."},
        {"option active is major on every channel",
         [](TSet&, TSet& p) { p.setOptionActive(true); },
         "MMMM", "", true, false, "....", "....", "....", "...."},
        {"fan masked is minor on every channel",
         [](TSet& c, TSet&) { c.setFanMasked(true); },
         "mmmm", "", false, true, "....", "....", "....", "...."},
        {"a bridge difference is major on both channels of the pair",
         [](TSet& c, TSet&) { c.setBridged(true, 3); },
         "--MM", "", false, false, "..xx", "....", "....", "...."},
        {"a lower physical VPL code (higher voltage) is major",
         [](TSet& c, TSet& p) { c.setDIPVPL(3, 3); p.setDIPVPL(2, 3); },
         "--M-", "", false, false, "....", "..x.", "....", "...."},
        {"a higher physical VPL code is minor",
         [](TSet& c, TSet& p) { c.setDIPVPL(3, 3); p.setDIPVPL(4, 3); },
         "--m-", "", false, false, "....", "....", "..x.", "...."},
        {"a mode difference is minor",
         [](TSet&, TSet& p) { p.setMode(true, 4); },
         "---m", "", false, false, "....", "....", "....", "...x"},
        {"the second channel of a physically bridged pair is not compared",
         [](TSet& c, TSet& p) {
             // Both sides are bridged, so the bridging itself does not count as a difference.
             c.setBridged(true, 1);
             p.setBridged(true, 1);
             // Configured code 5 against physical code 0 is major, and with the mode below channel
             // 1 gets both grades, "B". Channel 2 has the same two differences and must still read
             // "-".
             c.setDIPVPL(5, 1);
             c.setDIPVPL(5, 2);
             p.setMode(true, 1);
             p.setMode(true, 2);
         },
         "B---", "", false, false, "....", "x...", "....", "x..."},
        {"a configured-only bridge still compares the second channel",
         [](TSet& c, TSet& p) { c.setBridged(true, 1); p.setMode(true, 2); },
         "MB--", "", false, false, "xx..", "....", "....", ".x.."},
    };
}

// TSet and TMatch have to belong to the same platform; both are named by the caller, as neither
// can be deduced from the type number.
template <class TSet, class TMatch>
void runCommonGainCases(int type)
{
    for (const auto& c : commonGainCases<TSet>()) {
        SCOPED_TRACE(c.what);
        // Built alike, so that the row's change is the only source of differences.
        TSet configured(4, type), physical(4, type);
        c.change(configured, physical);

        TMatch match(physical.getChannelCount());
        // Configured first, physical second. Swapping them would exchange the major and minor
        // grades of gain and VPL.
        match.compare(configured, physical);
        EXPECT_EQ(differences(match), c.differences);
        // Derived from the per-channel string instead of a column of its own: "M" and "B" contain
        // a major difference, "m" and "B" a minor one.
        EXPECT_EQ(match.hasAnyMajorDifference(), c.differences.find_first_of("MB") != std::string::npos);
        EXPECT_EQ(match.hasAnyMinorDifference(), c.differences.find_first_of("mB") != std::string::npos);
        // With an empty gain text both this and the next check expect false.
        EXPECT_EQ(match.isGainMajorDifference(), c.gain == "major");
        EXPECT_EQ(match.isGainMinorDifference(), c.gain == "minor");
        EXPECT_EQ(match.isOptionActiveDifference(), c.option);
        EXPECT_EQ(match.isFanMaskedDifference(), c.fan);
        EXPECT_EQ(marks(4, [&](unsigned n) { return match.isBridgedDifference(n); }), c.bridged);
        EXPECT_EQ(marks(4, [&](unsigned n) { return match.isVPLMajorDifference(n); }), c.vplMajor);
        EXPECT_EQ(marks(4, [&](unsigned n) { return match.isVPLMinorDifference(n); }), c.vplMinor);
        EXPECT_EQ(marks(4, [&](unsigned n) { return match.isModeDifference(n); }), c.mode);
        // Channels 0 and 5 must read false even in rows where a global difference marks all four
        // channels.
        EXPECT_FALSE(match.hasMajorDifference(0) || match.hasMinorDifference(5));
        EXPECT_FALSE(match.isBridgedDifference(5) || match.isModeDifference(0));
    }
}

TEST(DIPSwitchMatch, P1Grades)
{
    runCommonGainCases<CDIPSwitchesP1, CDIPSwitchMatchP1>(1);
}

TEST(DIPSwitchMatch, P38Grades)
{
    runCommonGainCases<CDIPSwitchesP38, CDIPSwitchMatchP38>(12);
}

TEST(DIPSwitchMatch, ComparingAgainCountsAfresh)
{
    CDIPSwitchesP1 configured(4, 1), physical(4, 1);
    physical.setOptionActive(true);
    CDIPSwitchMatchP1 match(4);
    match.compare(configured, physical);
    // A second run on the same match must give the same answer as the first.
    match.compare(configured, physical);
    EXPECT_EQ(differences(match), "MMMM");
    // Compares a set with itself, so what remains would have to come from the earlier runs. Both
    // the channel counts and the global flags have to be cleared.
    match.compare(configured, configured);
    EXPECT_EQ(differences(match), "----");
    EXPECT_FALSE(match.isOptionActiveDifference());
}

TEST(DIPSwitchMatch, P38TwoChannelSetAgainstAFourChannelMatch)
{
    // A match sized larger than the sets reads the missing channels as false and 0.
    CDIPSwitchesP38 configured(2, 12), physical(2, 12);
    // The last channel that exists, so the result also shows where the real channels end.
    physical.setMode(true, 2);
    CDIPSwitchMatchP38 match(4);
    match.compare(configured, physical);
    // Channels 3 and 4 read the same on both sides and therefore count as equal, not as
    // differences.
    EXPECT_EQ(differences(match), "-m--");
}

// One row for P34. It differs from the common row in that gain is graded per channel, GPI and
// communication mode stand in place of the option switch, and there is a high-pass filter per
// channel.
struct CP34Case {
    const char* what;
    std::function<void(CDIPSwitchesP34& configured, CDIPSwitchesP34& physical)> change;
    std::string differences;
    // Gain belongs to a group of four, so a difference marks "xxxx" in one half only.
    std::string gainMajor;  // per channel
    std::string gainMinor;
    bool gpi;
    bool communication;
    bool fan;
    std::string bridged;
    std::string vplMajor;
    std::string vplMinor;
    std::string mode;
    std::string hpFilter;
};

TEST(DIPSwitchMatch, P34Grades)
{
    // Each row starts from two new sets with gain code 0, 32 dB. The global switches are minor
    // here, unlike the option switch of the other platforms, which is major. The generic lambdas
    // get their parameter types from the std::function in the row.
    const CP34Case cases[] = {
        {"a copy of itself", [](auto&, auto&) {}, "--------", "........", "........", false, false, false,
         "........", "........", "........", "........", "........"},
        {"higher physical gain of group EFGH",
         [](auto&, auto& p) { p.setDIPGain(2, 5); },  // 32 -> 38 dB
         "----MMMM", "....xxxx", "........", false, false, false, "........", "........", "........",
         "........", "........"},
        {"lower physical gain of group ABCD",
         [](auto&, auto& p) { p.setDIPGain(1, 1); },  // 32 -> 29 dB
         "mmmm----", "........", "xxxx....", false, false, false, "........", "........", "........",
         "........", "........"},
        {"a GPI mode difference alone is minor on every channel",
         [](auto&, auto& p) { p.setGPIMode(true); },
         "mmmmmmmm", "........", "........", true, false, false, "........", "........", "........",
         "........", "........"},
        {"communication mode", [](auto& c, auto&) { c.setCommunicationMode(true); }, "mmmmmmmm", "........",
         "........", false, true, false, "........", "........", "........", "........", "........"},
        {"fan masked", [](auto& c, auto&) { c.setFanMasked(true); }, "mmmmmmmm", "........", "........",
         false, false, true, "........", "........", "........", "........", "........"},
        {"bridge GH", [](auto&, auto& p) { p.setBridged(true, 7); }, "------MM", "........", "........",
         false, false, false, "......xx", "........", "........", "........", "........"},
        {"VPL major and minor",
         [](auto& c, auto& p) {
             // Channel 3 goes from code 2 to physical code 1, which is 45 to 63 V peak and major.
             // Channel 5 goes from 2 to 3, 45 to 32 V, and is minor.
             c.setDIPVPL(2, 3);
             p.setDIPVPL(1, 3);
             c.setDIPVPL(2, 5);
             p.setDIPVPL(3, 5);
         },
         "--M-m---", "........", "........", false, false, false, "........", "..x.....", "....x...",
         "........", "........"},
        {"mode and high-pass filter differences are minor",
         [](auto&, auto& p) {
             // Two minor differences on one channel still show as a single "m"; the mode and
             // filter columns tell them apart.
             p.setMode(true, 6);
             p.setHPFilterMode(true, 6);
         },
         "-----m--", "........", "........", false, false, false, "........", "........", "........",
         ".....x..", ".....x.."},
        {"second channel of a physically bridged pair is not compared",
         [](auto& c, auto& p) {
             c.setBridged(true, 3);
             p.setBridged(true, 3);
             // Both differences of channel 4 must be ignored: the filter, and configured code 2
             // against physical 0, which would be major if it were compared.
             p.setHPFilterMode(true, 4);
             c.setDIPVPL(2, 4);
             // The same kind of difference on channel 3, the first of the pair, does count.
             p.setHPFilterMode(true, 3);
         },
         "--m-----", "........", "........", false, false, false, "........", "........", "........",
         "........", "..x....."},
    };
    for (const CP34Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDIPSwitchesP34 configured(8, 7), physical(8, 7);
        c.change(configured, physical);
        // Sized from the physical set, so that all eight channels are graded.
        CDIPSwitchMatchP34 match(physical.getChannelCount());
        match.compare(configured, physical);
        EXPECT_EQ(differences(match), c.differences);
        EXPECT_EQ(match.hasAnyMajorDifference(), c.differences.find_first_of("MB") != std::string::npos);
        EXPECT_EQ(match.hasAnyMinorDifference(), c.differences.find_first_of("mB") != std::string::npos);
        // Takes a channel, unlike the P1 and P38 query, because the two groups can differ in
        // opposite directions.
        EXPECT_EQ(marks(8, [&](unsigned n) { return match.isGainMajorDifference(n); }), c.gainMajor);
        EXPECT_EQ(marks(8, [&](unsigned n) { return match.isGainMinorDifference(n); }), c.gainMinor);
        EXPECT_EQ(match.isGPIModeDifference(), c.gpi);
        EXPECT_EQ(match.isCommunicationModeDifference(), c.communication);
        EXPECT_EQ(match.isFanMaskedDifference(), c.fan);
        EXPECT_EQ(marks(8, [&](unsigned n) { return match.isBridgedDifference(n); }), c.bridged);
        EXPECT_EQ(marks(8, [&](unsigned n) { return match.isVPLMajorDifference(n); }), c.vplMajor);
        EXPECT_EQ(marks(8, [&](unsigned n) { return match.isVPLMinorDifference(n); }), c.vplMinor);
        EXPECT_EQ(marks(8, [&](unsigned n) { return match.isModeDifference(n); }), c.mode);
        EXPECT_EQ(marks(8, [&](unsigned n) { return match.isHPFilterModeDifference(n); }), c.hpFilter);
        // Channels 0 and 9 lie just outside the eight and must read false, whatever the row
        // changed.
        EXPECT_FALSE(match.isGainMajorDifference(0) || match.isGainMinorDifference(9));
        EXPECT_FALSE(match.hasMajorDifference(9) || match.isHPFilterModeDifference(9));
    }
}

} // namespace
