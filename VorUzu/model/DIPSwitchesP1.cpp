/*
 * Supplies the conversion tables of one platform and moves its switch settings between a set and
 * the attributes of a configuration node. The tables are compile-time constants that the
 * constructor hands to the base class. load and save go through the same keys in the same order,
 * with CHANNEL_KEYS driving the part for each channel, so a new switch has to be added to both.
 * Raw switch codes are stored, not decibels or volts.
 */
#include "VorUzu/model/DIPSwitchesP1.h"

#include <array>

#include "VorUzu/model/INode.h"
#include "core/KeyStrings.h"

namespace {
using CLoadRow = CDIPSwitchTables::CLoadRow;

// Rows by type code: 1 -> 4, 2 -> 3, 3 -> 2, 4 -> 1; 19 and 20 act as 2 and 3.
constexpr CDIPSwitchTables::CTypeRow P1_TYPE_ROWS[] = {{1, 4}, {2, 3}, {3, 2}, {4, 1}, {19, 3}, {20, 2}};

// Peak volts by VPL code, the same for every model.
constexpr float P1_VPL_NOT_BRIDGED[] = {141, 118, 100, 85, 71, 59, 50, 42};
constexpr float P1_VPL_BRIDGED[] = {282, 237, 200, 169, 141, 118, 100, 85};

// These voltages are the columns of P1_LINE_RATINGS, so both must change together: type code 1 is
// row 4, and at 200 V it reads entry 4 * 4 + 3 = 19, which is 4000 W.
constexpr float P1_LINE_VOLTAGES[] = {70, 100, 140, 200};
// The line ratings do not depend on bridging.
constexpr float P1_LINE_RATINGS[] = {
    400,  400,  800,  800,   //
    700,  700,  1400, 1400,  //
    900,  900,  1800, 1800,  //
    1600, 1600, 3200, 3200,  //
    2200, 2000, 4400, 4000,  //
};

//                                      2    2.67    3     4   5.33     6     8    12    16 ohm
constexpr CLoadRow P1_LIMIT_NOT_BRIDGED[] = {{{-1, 200, 225, 300, 330, 380, 400, 400, 400}},
                                          {{300, 420, 480, 630, 700, 700, 700, 700, 600}},
                                          {{600, 1850, 1900, 1200, 1120, 1085, 1000, 867, 625}},
                                          {{1200, 1850, 1900, 1700, 1480, 1400, 1200, 867, 650}},
                                          {{2300, 2500, 2530, 2100, 1700, 1550, 1250, 833, 625}}};
// Type code 2 is row 3. Bridged into 4 ohm, VPL code 0 gives 282 V peak, 199 V rms and 9900 W, cut
// to the limit of 2400 W; code 7 gives 85 V peak, 60 V rms and 900 W, which stays.
constexpr CLoadRow P1_LIMIT_BRIDGED[] = {{{-1, -1, -1, -1, 400, 450, 600, 760, 800}},
                                      {{320, 427, 480, 600, 840, 960, 1260, 1400, 1400}},
                                      {{650, 867, 975, 1200, 3700, 3800, 2400, 2170, 2000}},
                                      {{1400, 1867, 2100, 2400, 3700, 3800, 3400, 2800, 2400}},
                                      {{2200, 3460, 3900, 4600, 5400, 5060, 4200, 3100, 2500}}};

constexpr CDIPSwitchTables TABLES_P1 = {
    .pairedChannels = 4,
    .gainByCode = CDIPSwitchSetCommonGain::GAIN_BY_CODE,
    .typeRows = P1_TYPE_ROWS,
    .vplCodeCount = 8,
    .vplNotBridged = P1_VPL_NOT_BRIDGED,
    .vplBridged = P1_VPL_BRIDGED,
    .limitNotBridged = P1_LIMIT_NOT_BRIDGED,
    .limitBridged = P1_LIMIT_BRIDGED,
    .lineVoltages = P1_LINE_VOLTAGES,
    .lineNotBridged = P1_LINE_RATINGS,
    .lineBridged = P1_LINE_RATINGS,
};

// Channel attributes in file order: channel D first.
struct CChannelKeys {
    unsigned channel;
    // The keys are held by reference, so the table copies no strings and relies on the key objects
    // outliving it.
    const CSTLString& vpl;
    const CSTLString& mode;
};
const std::array<CChannelKeys, 4> CHANNEL_KEYS = {{{4, KEY_DIP_VPL_D, KEY_DIP_MODE_D},
                                                   {3, KEY_DIP_VPL_C, KEY_DIP_MODE_C},
                                                   {2, KEY_DIP_VPL_B, KEY_DIP_MODE_B},
                                                   {1, KEY_DIP_VPL_A, KEY_DIP_MODE_A}}};
} // namespace

CDIPSwitchesP1::CDIPSwitchesP1(unsigned nChannels, int devType)
    : CDIPSwitchSetCommonGain(TABLES_P1, nChannels, devType)
{
}

void CDIPSwitchesP1::load(INode& node)
{
    // All reads go into a copy. An exception from any of them skips the final assignment, so this
    // set never holds half of a stored configuration.
    CDIPSwitchesP1 loaded(*this);
    loaded.loadGroupDIPGain(node, KEY_DIP_GAIN, 0);
    loaded.setOptionActive(loadSwitch(node, KEY_DIP_OPTION_ACTIVE));
    loaded.setFanMasked(loadSwitch(node, KEY_DIP_FAN_MASKED));
    loaded.setBridged(loadSwitch(node, KEY_DIP_BRIDGED_CD), 3);
    loaded.setBridged(loadSwitch(node, KEY_DIP_BRIDGED_AB), 1);
    for (const CChannelKeys& keys : CHANNEL_KEYS) {
        loaded.loadDIPVPL(node, keys.vpl, keys.channel);
        loaded.setMode(loadSwitch(node, keys.mode), keys.channel);
    }
    *this = loaded;
}

void CDIPSwitchesP1::save(INode& node)
{
    // The code is written rather than the gain in dB, so a code without a table entry is kept too.
    node.setUInt32(KEY_DIP_GAIN, getDIPGain());
    node.setBool(KEY_DIP_OPTION_ACTIVE, getOptionActive());
    node.setBool(KEY_DIP_FAN_MASKED, getFanMasked());
    node.setBool(KEY_DIP_BRIDGED_CD, getBridged(3));
    node.setBool(KEY_DIP_BRIDGED_AB, getBridged(1));
    for (const CChannelKeys& keys : CHANNEL_KEYS) {
        node.setUInt32(keys.vpl, getDIPVPL(keys.channel));
        node.setBool(keys.mode, getMode(keys.channel));
    }
}
