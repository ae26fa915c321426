/*
 * Supplies the P38 tables and the lowest VPL code per model to the shared switch set, and moves
 * the switches to and from a node tree. The constructor hands TABLES_P38 to the base class and
 * puts each channel on the minimum; the other methods work through the base class accessors. A
 * stored code below the minimum can still come in through load: isDIPVPLAllowed then refuses it,
 * and clampDIPVPL raises it.
 */
#include "VorUzu/model/DIPSwitchesP38.h"

#include "VorUzu/model/INode.h"
#include "core/KeyStrings.h"

namespace {
using CLoadRow = CDIPSwitchTables::CLoadRow;

// Pairs a type code with its row. The four tables below hold their rows in this order, so a new
// model needs a row at the same place in each.
constexpr CDIPSwitchTables::CTypeRow P38_TYPE_ROWS[] = {{12, 0}, {13, 1}, {14, 2}, {15, 3},
                                                    {16, 4}, {17, 5}, {18, 6}};

// Peak volts by type code (row) and VPL code; 0 marks a setting the model does not offer.
constexpr float P38_VPL_NOT_BRIDGED[] = {
    195, 170, 140, 116, 100, 80, 66, 54,  // 12
    195, 170, 140, 116, 100, 80, 66, 54,  // 13
    150, 121, 101, 83,  70,  56, 47, 38,  // 14
    0,   170, 140, 116, 100, 80, 66, 54,  // 15
    155, 121, 101, 83,  70,  56, 47, 38,  // 16
    0,   0,   101, 83,  70,  56, 47, 38,  // 17
    0,   121, 101, 83,  70,  56, 47, 38,  // 18
};
// Each entry is twice the one in the table above, for example 2 x 195 = 390 for type 12 at code 0,
// and the zeros stand in the same places.
constexpr float P38_VPL_BRIDGED[] = {
    390, 340, 280, 232, 200, 160, 132, 108,  // 12
    390, 340, 280, 232, 200, 160, 132, 108,  // 13
    300, 242, 202, 166, 140, 112, 94,  76,   // 14
    0,   340, 280, 232, 200, 160, 132, 108,  // 15
    310, 242, 202, 166, 140, 112, 94,  76,   // 16
    0,   0,   202, 166, 140, 112, 94,  76,   // 17
    0,   242, 202, 166, 140, 112, 94,  76,   // 18
};

//                                             2  2.67     3     4  5.33     6     8    12    16 ohm
constexpr CLoadRow P38_LIMIT_NOT_BRIDGED[] = {{{7000, 6500, 5900, 4400, 3460, 3100, 2350, 1550, 1200}},
                                          {{6500, 6110, 5890, 4420, 3470, 3110, 2350, 1560, 1210}},
                                          {{2500, 2700, 2530, 2100, 1700, 1550, 1250, 833, 630}},
                                          {{4500, 4300, 4200, 3000, 2300, 2100, 1600, 1067, 800}},
                                          {{3500, 3500, 3500, 2800, 2119, 1900, 1450, 970, 730}},
                                          {{1500, 1500, 1500, 1250, 938, 833, 625, 422, 320}},
                                          {{2300, 2400, 2130, 1600, 1200, 1070, 800, 533, 400}}};
// Same columns as the table above: type 12 at 4 ohm is limited to 14000 here and to 4400 not
// bridged.
constexpr CLoadRow P38_LIMIT_BRIDGED[] = {{{7000, 9350, 10500, 14000, 13000, 11800, 8800, 6210, 4700}},
                                      {{6700, 8930, 10050, 13200, 12220, 11780, 8840, 6220, 4700}},
                                      {{2600, 3460, 3900, 5000, 5400, 5060, 4200, 3100, 2500}},
                                      {{4500, 6000, 6740, 9000, 8600, 8400, 6000, 4200, 3200}},
                                      {{3550, 4733, 5325, 7000, 7000, 7000, 5600, 3800, 2900}},
                                      {{1550, 2067, 2325, 3000, 3000, 3000, 2500, 1667, 1250}},
                                      {{2300, 3070, 3450, 4600, 4800, 4260, 3200, 2140, 1600}}};

// The voltage tables are flat, so vplCodeCount has to equal their row width: 7 models x 8 codes =
// 56 entries, with type 14 at code 3 in entry 2 x 8 + 3 = 19 (83 V). The line tables stay empty
// because getOutputPower passes false for the distributed line.
constexpr CDIPSwitchTables TABLES_P38 = {
    .pairedChannels = 4,
    .gainByCode = CDIPSwitchSetCommonGain::GAIN_BY_CODE,
    .typeRows = P38_TYPE_ROWS,
    .vplCodeCount = 8,
    .vplNotBridged = P38_VPL_NOT_BRIDGED,
    .vplBridged = P38_VPL_BRIDGED,
    .limitNotBridged = P38_LIMIT_NOT_BRIDGED,
    .limitBridged = P38_LIMIT_BRIDGED,
    .lineVoltages = {},
    .lineNotBridged = {},
    .lineBridged = {},
};
} // namespace

CDIPSwitchesP38::CDIPSwitchesP38(unsigned nChannels, int devType)
    : CDIPSwitchSetCommonGain(TABLES_P38, nChannels, devType)
{
    // Channels count from 1, so the last one is nChannels itself.
    for (unsigned channel = 1; channel <= nChannels; ++channel)
        setDIPVPL(CDIPSwitchesP38::getMinDIPVPL(), channel);
}

unsigned CDIPSwitchesP38::getMinDIPVPL() const
{
    // These numbers match the leading zeros of the voltage rows: one for types 15 and 18, two for
    // 17. Change both together, or a code without a voltage passes as allowed.
    switch (getDevType()) {
    case 15:
    case 18:
        return 1;
    case 17:
        return 2;
    default:
        return 0;
    }
}

bool CDIPSwitchesP38::isDIPVPLAllowed(unsigned channel) const
{
    // The channel is checked first, so the code is read only for a channel that exists. For type
    // 17, code 1 is refused and code 2 accepted.
    return isChannel(channel) && getDIPVPL(channel) >= getMinDIPVPL() && tables().isVPLCode(getDIPVPL(channel));
}

void CDIPSwitchesP38::clampDIPVPL()
{
    // Only raises: a code above the table's end stays as it is.
    for (unsigned channel = 1; channel <= getChannelCount(); ++channel) {
        if (getDIPVPL(channel) < getMinDIPVPL())
            setDIPVPL(getMinDIPVPL(), channel);
    }
}

void CDIPSwitchesP38::decodeSwitchBytes(const uint8_t* bytes)
{
    decodeThreeBytes(bytes);
    m_bDecoded = true;
}

void CDIPSwitchesP38::load(INode& node)
{
    // All reading goes into a copy, so an exception halfway leaves this set untouched. The copy
    // carries the decoded flag along, so a load does not change it.
    CDIPSwitchesP38 loaded(*this);
    loaded.loadGroupDIPGain(node, KEY_DIP_GAIN, 0);
    loaded.setOptionActive(loadSwitch(node, KEY_DIP_OPTION_ACTIVE));
    loaded.setFanMasked(loadSwitch(node, KEY_DIP_FAN_MASKED));
    // Bridging is one switch per channel pair, addressed by the pair's first channel: 1 for AB, 3
    // for CD.
    loaded.setBridged(loadSwitch(node, KEY_DIP_BRIDGED_AB), 1);
    loaded.setMode(loadSwitch(node, KEY_DIP_MODE_A), 1);
    loaded.setMode(loadSwitch(node, KEY_DIP_MODE_B), 2);
    loaded.loadDIPVPL(node, KEY_DIP_VPL_A, 1);
    loaded.loadDIPVPL(node, KEY_DIP_VPL_B, 2);
    // The keys for C and D are read only when the set has those channels, under the same
    // conditions as in save.
    if (getChannelCount() > 2) {
        loaded.loadDIPVPL(node, KEY_DIP_VPL_C, 3);
        loaded.setMode(loadSwitch(node, KEY_DIP_MODE_C), 3);
    }
    if (getChannelCount() > 3) {
        loaded.setBridged(loadSwitch(node, KEY_DIP_BRIDGED_CD), 3);
        loaded.loadDIPVPL(node, KEY_DIP_VPL_D, 4);
        loaded.setMode(loadSwitch(node, KEY_DIP_MODE_D), 4);
    }
    *this = loaded;
}

void CDIPSwitchesP38::save(INode& node)
{
    // Codes are written as they stand, without raising them to the minimum, under the keys that
    // load reads.
    node.setUInt32(KEY_DIP_GAIN, getDIPGain());
    node.setBool(KEY_DIP_OPTION_ACTIVE, getOptionActive());
    node.setBool(KEY_DIP_FAN_MASKED, getFanMasked());
    node.setBool(KEY_DIP_BRIDGED_AB, getBridged(1));
    node.setUInt32(KEY_DIP_VPL_A, getDIPVPL(1));
    node.setUInt32(KEY_DIP_VPL_B, getDIPVPL(2));
    node.setBool(KEY_DIP_MODE_A, getMode(1));
    node.setBool(KEY_DIP_MODE_B, getMode(2));
    if (getChannelCount() > 2) {
        node.setUInt32(KEY_DIP_VPL_C, getDIPVPL(3));
        node.setBool(KEY_DIP_MODE_C, getMode(3));
    }
    if (getChannelCount() > 3) {
        node.setBool(KEY_DIP_BRIDGED_CD, getBridged(3));
        node.setUInt32(KEY_DIP_VPL_D, getDIPVPL(4));
        node.setBool(KEY_DIP_MODE_D, getMode(4));
    }
}
