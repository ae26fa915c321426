// Output power figures of the three platforms: power into a tabled load (rms VPL voltage rounded
// before squaring, 10 W steps below 1000 W, 100 W steps from there, limited by the model), and
// the ratings on a distributed line.
#include <gtest/gtest.h>

#include <functional>

#include "VorUzu/model/DIPSwitchesP1.h"
#include "VorUzu/model/DIPSwitchesP34.h"
#include "VorUzu/model/DIPSwitchesP38.h"

namespace {

// Checks getOutputPower of the three switch sets against tables of expected watts. figure() builds
// a fresh set from one row, applies its VPL code and bridging, and hands it to a lambda that makes
// the platform's own call with the row's channel and value. The result goes into EXPECT_EQ, so a
// mismatch prints the row's text and the loop goes on. Rows share no state, so they can be
// reordered or extended.
struct CPowerCase {
    const char* what;
    int type;
    // Set on channel 1 only. A row that asks about channel 2 gets that channel's starting code,
    // whatever stands here.
    unsigned vplCode;
    bool bridged;
    unsigned channel;
    // Load in ohms, or the line voltage when line is true: 100 with line set means a 100 V line,
    // not 100 ohm.
    float value;
    bool line;
    // Compared exactly. 0 stands for a load or line voltage that is not tabled, a missing channel
    // or a VPL code the model does not offer; -1 for a tabled load that the model's row does not
    // allow.
    float watts;
};

// TSet has to be named at each call: it cannot be deduced from a lambda through the std::function
// parameter.
template <class TSet>
float figure(const CPowerCase& c, const std::function<float(const TSet&)>& ask)
{
    TSet set(4, c.type);
    set.setDIPVPL(c.vplCode, 1);
    // Bridging channel 1 bridges channel 2 with it, so a bridged row may ask for either.
    set.setBridged(c.bridged, 1);
    return ask(set);
}

TEST(DIPOutputPower, P1)
{
    // Row 4 with code 3 has 85 V peak, 60 V rms: 60 * 60 / 4 = 900 W, already a multiple of 10.
    // Row 0 with code 0 gives 100 * 100 / 8 = 1250 W, which goes to 1300 before the limit cuts it
    // to 400.
    const CPowerCase cases[] = {
        {"row 0: 100 V rms into 8 ohm is 1250, rounded to 1300, limited to 400", 5, 0, false, 1, 8.0f, false, 400},
        {"row 0 does not allow 2 ohm", 5, 0, false, 1, 2.0f, false, -1},
        {"row 0 bridged does not allow 4 ohm", 0, 3, true, 1, 4.0f, false, -1},
        {"row 4: 60 V rms into 4 ohm", 1, 3, false, 1, 4.0f, false, 900},
        {"row 4: 30 V rms into 2.67 ohm is 337, rounded to 340", 1, 7, false, 1, 2.67f, false, 340},
        {"row 2: 30 V rms into 12 ohm is 75, rounded half up to 80", 3, 7, false, 1, 12.0f, false, 80},
        {"row 4 bridged: 199 V rms into 8 ohm, limited to 4200", 1, 0, true, 1, 8.0f, false, 4200},
        {"row 0 bridged: 199 V rms into 16 ohm, limited to 800", 5, 0, true, 2, 16.0f, false, 800},
        {"row 1 bridged: 120 V rms into 5.33 ohm is 2702, rounded to 2700, limited to 840", 4, 3, true, 1, 5.33f, false, 840},
        {"a load that is not tabled", 1, 0, false, 1, 5.0f, false, 0},
        {"a channel that does not exist", 1, 0, false, 5, 8.0f, false, 0},
        {"row 4 on a 100 V line, whatever the VPL", 1, 7, false, 1, 100.0f, true, 2000},
        {"row 4 on a 200 V line, bridged", 1, 0, true, 1, 200.0f, true, 4000},
        {"row 4 on a 140 V line", 1, 0, false, 1, 140.0f, true, 4400},
        {"row 1 on a 70 V line", 4, 0, false, 1, 70.0f, true, 700},
        {"type 19 uses row 3", 19, 0, false, 1, 70.0f, true, 1600},
        {"type 20 uses row 2", 20, 0, false, 1, 200.0f, true, 1800},
        {"a line voltage that is not tabled", 1, 0, false, 1, 120.0f, true, 0},
        {"a line on a channel that does not exist", 1, 0, false, 0, 100.0f, true, 0},
    };
    for (const CPowerCase& c : cases) {
        EXPECT_EQ(figure<CDIPSwitchesP1>(c, [&](const CDIPSwitchesP1& set) {
                      return set.getOutputPower(c.channel, c.value, c.line);
                  }),
                  c.watts)
            << c.what;
    }
}

TEST(DIPOutputPower, P38)
{
    // Type 17 stores code 0 when told to, but the voltage of that code is 0, so the result is 0 W
    // and not -1.
    const CPowerCase cases[] = {
        {"type 12: 138 V rms into 4 ohm is 4761, rounded to 4800, limited to 4400", 12, 0, false, 1, 4.0f, false, 4400},
        {"an unknown type uses the row of 12", 42, 0, false, 1, 4.0f, false, 4400},
        {"type 13 bridged: 76 V rms into 16 ohm is 361, rounded to 360", 13, 7, true, 1, 16.0f, false, 360},
        {"type 14 bridged: 212 V rms into 2.67 ohm, limited to 3460", 14, 0, true, 1, 2.67f, false, 3460},
        {"type 17: a VPL code the model does not offer gives no power", 17, 0, false, 1, 8.0f, false, 0},
        {"type 18 code 7: 27 V rms into 6 ohm is 121.5, rounded to 120", 18, 7, false, 1, 6.0f, false, 120},
        {"a load that is not tabled", 12, 0, false, 1, 7.0f, false, 0},
        {"a channel that does not exist", 12, 0, false, 5, 4.0f, false, 0},
    };
    for (const CPowerCase& c : cases) {
        // The P38 call has no line argument, so the line column stays false in this table.
        EXPECT_EQ(figure<CDIPSwitchesP38>(c, [&](const CDIPSwitchesP38& set) {
                      return set.getOutputPower(c.channel, c.value);
                  }),
                  c.watts)
            << c.what;
    }
}

TEST(DIPOutputPower, P34)
{
    // Type 7 with code 3 shows why the voltage is rounded first: 32 V peak is 22.6 V rms, rounded
    // to 23, and 23 * 23 / 8 = 66 gives 70 W. The unrounded voltage would give 64 and so 60 W.
    const CPowerCase cases[] = {
        {"type 9 on a 140 V line", 9, 0, false, 1, 140.0f, true, 125},
        {"type 9 bridged on a 140 V line", 9, 0, true, 2, 140.0f, true, 250},
        {"no 200 V line on P34", 9, 0, false, 1, 200.0f, true, 0},
        {"type 11 on a 70 V line", 11, 3, false, 1, 70.0f, true, 125},
        {"type 10 bridged on a 100 V line", 10, 3, true, 1, 100.0f, true, 500},
        {"type 8 belongs to no model: 1 W", 8, 0, true, 1, 100.0f, true, 1},
        {"type 7: 71 V rms into 8 ohm, limited to 250", 7, 0, false, 1, 8.0f, false, 250},
        {"type 7: 23 V rms into 8 ohm is 66, rounded to 70", 7, 3, false, 1, 8.0f, false, 70},
        {"type 7 bridged: 45 V rms into 8 ohm is 253, rounded to 250", 7, 3, true, 1, 8.0f, false, 250},
        {"type 10: 23 V rms into 4 ohm is 132, rounded to 130", 10, 3, false, 1, 4.0f, false, 130},
        {"type 8 bridged into 2 ohm: 1 W", 8, 3, true, 1, 2.0f, false, 1},
        {"an unknown type uses the row of 7", 99, 3, false, 1, 8.0f, false, 70},
        {"a load that is not tabled", 7, 0, false, 1, 2.5f, false, 0},
        {"a channel that does not exist", 7, 0, false, 5, 8.0f, false, 0},
    };
    for (const CPowerCase& c : cases) {
        EXPECT_EQ(figure<CDIPSwitchesP34>(c, [&](const CDIPSwitchesP34& set) {
                      return set.getOutputPower(c.channel, c.value, c.line);
                  }),
                  c.watts)
            << c.what;
    }
}

} // namespace
