/*
 * Holds the tables of one platform and the switch handling for gain groups of four channels. A set
 * is filled either by decodeSwitchBytes, which unpacks the amplifier's bytes and marks the set as
 * decoded, or by load, which reads a configuration node; save writes the node back. GROUP_KEYS
 * ties each group to its attributes, and load and save walk it with the same group and channel
 * arithmetic. Methods that take a channel count from 1 and check it before they compute a group or
 * an index.
 */
#include "VorUzu/model/DIPSwitchesP34.h"

#include <array>

#include "VorUzu/model/INode.h"
#include "core/KeyStrings.h"

namespace {
using CLoadRow = CDIPSwitchTables::CLoadRow;

// The codes do not follow the size of the gain: code 1 is the lowest at 29 dB and code 2 the
// highest at 38 dB. The position in the array is the switch code, so the entries must not be
// sorted.
constexpr float P34_GAIN_BY_CODE[] = {32, 29, 38, 35};

// Type code 8 belongs to no model; its row holds 1 W everywhere.
constexpr CDIPSwitchTables::CTypeRow P34_TYPE_ROWS[] = {{7, 0}, {8, 1}, {9, 2}, {10, 3}, {11, 4}};

// Peak volts by VPL code, the same for every model.
constexpr float P34_VPL_NOT_BRIDGED[] = {100, 63, 45, 32};
// Each entry is twice the voltage that the same code has without bridging.
constexpr float P34_VPL_BRIDGED[] = {200, 126, 90, 64};

constexpr float P34_LINE_VOLTAGES[] = {70, 100, 140};
// A channel that is not bridged has one rating for every line voltage.
constexpr float P34_LINE_NOT_BRIDGED[] = {
    250, 250, 250,  // 7
    1,   1,   1,    // 8
    125, 125, 125,  // 9
    250, 250, 250,  // 10
    125, 125, 125,  // 11
};
// The row is the one from P34_TYPE_ROWS and the column the position in P34_LINE_VOLTAGES: type
// code 9 at 100 V reads entry 2 * 3 + 1 = 7, 250 W bridged against 125 W not bridged.
constexpr float P34_LINE_BRIDGED[] = {
    500, 500, 500,  // 7
    1,   1,   1,    // 8
    250, 250, 250,  // 9
    500, 500, 500,  // 10
    250, 250, 250,  // 11
};

//                                          2 2.67    3    4 5.33    6    8   12   16 ohm
constexpr CLoadRow P34_LIMIT_NOT_BRIDGED[] = {{{125, 167, 188, 250, 250, 250, 250, 250, 250}},
                                          {{1, 1, 1, 1, 1, 1, 1, 1, 1}},
                                          {{63, 84, 94, 125, 125, 125, 125, 125, 125}},
                                          {{125, 167, 188, 250, 250, 250, 250, 250, 250}},
                                          {{63, 84, 94, 125, 125, 125, 125, 125, 125}}};
// For type code 7 into 8 ohm, VPL code 1 gives 126 V peak, 89 V rms and 990 W after rounding,
// which the limit cuts to 500 W.
constexpr CLoadRow P34_LIMIT_BRIDGED[] = {{{125, 167, 188, 250, 334, 376, 500, 500, 500}},
                                      {{1, 1, 1, 1, 1, 1, 1, 1, 1}},
                                      {{63, 84, 94, 126, 168, 188, 250, 250, 250}},
                                      {{125, 167, 188, 250, 334, 376, 500, 500, 500}},
                                      {{63, 84, 94, 126, 168, 188, 250, 250, 250}}};

constexpr CDIPSwitchTables TABLES_P34 = {
    .pairedChannels = 8,
    .gainByCode = P34_GAIN_BY_CODE,
    .typeRows = P34_TYPE_ROWS,
    .vplCodeCount = 4,
    .vplNotBridged = P34_VPL_NOT_BRIDGED,
    .vplBridged = P34_VPL_BRIDGED,
    .limitNotBridged = P34_LIMIT_NOT_BRIDGED,
    .limitBridged = P34_LIMIT_BRIDGED,
    .lineVoltages = P34_LINE_VOLTAGES,
    .lineNotBridged = P34_LINE_NOT_BRIDGED,
    .lineBridged = P34_LINE_BRIDGED,
};

// The attributes of one group of four channels.
struct CGroupKeys {
    const CSTLString& gain;
    const CSTLString& firstPair;
    const CSTLString& secondPair;
    // Pointers, because C++ has no arrays of references. Entry i belongs to channel i of the
    // group, counted from 0.
    std::array<const CSTLString*, 4> vpl;
    std::array<const CSTLString*, 4> mode;
    std::array<const CSTLString*, 4> hpFilterMode;
};
const std::array<CGroupKeys, 2> GROUP_KEYS = {{
    {KEY_DIP_GAIN_ABCD,
     KEY_DIP_BRIDGED_AB,
     KEY_DIP_BRIDGED_CD,
     {&KEY_DIP_VPL_A, &KEY_DIP_VPL_B, &KEY_DIP_VPL_C, &KEY_DIP_VPL_D},
     {&KEY_DIP_MODE_A, &KEY_DIP_MODE_B, &KEY_DIP_MODE_C, &KEY_DIP_MODE_D},
     {&KEY_DIP_HP_FILTER_MODE_A, &KEY_DIP_HP_FILTER_MODE_B, &KEY_DIP_HP_FILTER_MODE_C,
      &KEY_DIP_HP_FILTER_MODE_D}},
    {KEY_DIP_GAIN_EFGH,
     KEY_DIP_BRIDGED_EF,
     KEY_DIP_BRIDGED_GH,
     {&KEY_DIP_VPL_E, &KEY_DIP_VPL_F, &KEY_DIP_VPL_G, &KEY_DIP_VPL_H},
     {&KEY_DIP_MODE_E, &KEY_DIP_MODE_F, &KEY_DIP_MODE_G, &KEY_DIP_MODE_H},
     {&KEY_DIP_HP_FILTER_MODE_E, &KEY_DIP_HP_FILTER_MODE_F, &KEY_DIP_HP_FILTER_MODE_G,
      &KEY_DIP_HP_FILTER_MODE_H}},
}};

// Group EFGH exists only in sets of more than four channels.
std::size_t storedGroups(unsigned nChannels)
{
    return nChannels > 4 ? 2 : 1;
}
} // namespace

// One gain group for every four channels: four channels give one group, eight give two.
CDIPSwitchesP34::CDIPSwitchesP34(unsigned nChannels, int devType)
    : CDIPSwitchSet(TABLES_P34, nChannels, devType, nChannels / 4)
    , m_hpFilterModes(nChannels, false)
{
}

CDIPSwitchesP34& CDIPSwitchesP34::operator=(const CDIPSwitchesP34& other)
{
    CDIPSwitchSet::operator=(other);
    // A plain vector assignment would also take over the other set's length, but the accessors
    // index this vector by this set's own channel numbers.
    takeCommonEntries(m_hpFilterModes, other.m_hpFilterModes);
    m_bGPIMode = other.m_bGPIMode;
    m_bCommunicationMode = other.m_bCommunicationMode;
    m_bDecoded = other.m_bDecoded;
    return *this;
}

bool CDIPSwitchesP34::operator==(const CDIPSwitchesP34& other) const
{
    // Vectors of different length compare unequal, so sets with different channel counts do not
    // match even when their shared switches do.
    return CDIPSwitchSet::operator==(other) && m_hpFilterModes == other.m_hpFilterModes
        && m_bGPIMode == other.m_bGPIMode && m_bCommunicationMode == other.m_bCommunicationMode;
}

float CDIPSwitchesP34::getGain(unsigned channel) const
{
    // The check has to come before groupOf: for channel 0 the unsigned subtraction there wraps
    // round and yields a huge group number.
    return isChannel(channel) ? groupGain(groupOf(channel)) : 0.0f;
}

void CDIPSwitchesP34::setGain(float dB, unsigned channel)
{
    // The switch is shared, so setting channel 6 changes the gain of channels 5 to 8.
    if (isChannel(channel))
        setGroupGain(dB, groupOf(channel));
}

unsigned CDIPSwitchesP34::getDIPGain(unsigned channel) const
{
    return isChannel(channel) ? groupDIPGain(groupOf(channel)) : 0;
}

void CDIPSwitchesP34::setDIPGain(unsigned code, unsigned channel)
{
    if (isChannel(channel))
        setGroupDIPGain(code, groupOf(channel));
}

bool CDIPSwitchesP34::getHPFilterMode(unsigned channel) const
{
    // The range check short-circuits, so a bad channel reads as off and never reaches the vector.
    return isChannel(channel) && m_hpFilterModes[channel - 1];
}

void CDIPSwitchesP34::setHPFilterMode(bool mode, unsigned channel)
{
    if (isChannel(channel))
        m_hpFilterModes[channel - 1] = mode;
}

void CDIPSwitchesP34::decodeSwitchBytes(const uint8_t* bytes)
{
    // Byte 4 is read for every set, so the buffer must reach it even with four channels. A value
    // of 0x29 means AB bridged, gain code 2 (38 dB) and communication mode on.
    const uint8_t common = bytes[4];
    setGroupDIPGain(bits(common, 2, 2), 0);
    setBridged(bits(common, 0, 1) != 0, 1);
    setBridged(bits(common, 1, 1) != 0, 3);
    setFanMasked(bits(common, 4, 1) != 0);
    m_bCommunicationMode = bits(common, 5, 1) != 0;
    m_bGPIMode = bits(common, 6, 1) != 0;
    m_bDecoded = true;

    const unsigned lastChannel = getChannelCount() > 4 ? 8 : 4;
    // Byte 5 is touched only here, so a set of up to four channels does not need it in the buffer.
    if (getChannelCount() > 4) {
        const uint8_t groupEFGH = bytes[5];
        setGroupDIPGain(bits(groupEFGH, 2, 2), 1);
        setBridged(bits(groupEFGH, 0, 1) != 0, 5);
        setBridged(bits(groupEFGH, 1, 1) != 0, 7);
    }
    // The second bound stops a set of five to seven channels at its own last channel.
    for (unsigned channel = 1; channel <= lastChannel && channel <= getChannelCount(); ++channel) {
        // The channel's four bits arrive shifted down to bit 0. A value of 13 (binary 1101) means
        // filter on, mode true because bit 1 is 0, and VPL code 3.
        const uint8_t switches = channelBits(bytes, channel);
        setHPFilterMode(bits(switches, 0, 1) != 0, channel);
        setMode(bits(switches, 1, 1) == 0, channel);
        setDIPVPL(bits(switches, 2, 2), channel);
    }
}

void CDIPSwitchesP34::load(INode& node)
{
    // Filling a copy keeps this set whole if a read throws. The copy also carries the decoded flag
    // along, so loading does not change it.
    CDIPSwitchesP34 loaded(*this);
    for (std::size_t group = 0; group < storedGroups(getChannelCount()); ++group) {
        const CGroupKeys& keys = GROUP_KEYS[group];
        // Group 0 starts at channel 1 and group 1 at channel 5; the second pair begins two
        // channels later, at 3 or 7.
        const unsigned first = static_cast<unsigned>(4 * group + 1);
        loaded.loadGroupDIPGain(node, keys.gain, group);
        loaded.setBridged(loadSwitch(node, keys.secondPair), first + 2);
        loaded.setBridged(loadSwitch(node, keys.firstPair), first);
        for (unsigned i = 0; i < 4; ++i) {
            loaded.setMode(loadSwitch(node, *keys.mode[i]), first + i);
            loaded.loadDIPVPL(node, *keys.vpl[i], first + i);
            loaded.setHPFilterMode(loadSwitch(node, *keys.hpFilterMode[i]), first + i);
        }
        // These three switches belong to the whole amplifier, so they are read once, along with
        // the first group.
        if (group == 0) {
            loaded.setGPIMode(loadSwitch(node, KEY_DIP_GPI_MODE));
            loaded.setCommunicationMode(loadSwitch(node, KEY_DIP_COMMUNICATION_MODE));
            loaded.setFanMasked(loadSwitch(node, KEY_DIP_FAN_MASKED));
        }
    }
    *this = loaded;
}

void CDIPSwitchesP34::save(INode& node)
{
    // The switches are read from their fields, not through the virtual getters of one channel
    // each: a full network saves thousands of sets. What the getters give a channel beyond the
    // set (the second group of a set of five to seven channels) is written the same: off, 0.
    const unsigned count = getChannelCount();
    // The count is tested before the index is used. In a set of six channels, 7 and 8 therefore
    // come out as false instead of reading past the vector.
    const auto flag = [count](const std::vector<bool>& flags, unsigned channel) {
        return channel <= count && flags[channel - 1];
    };
    for (std::size_t group = 0; group < storedGroups(count); ++group) {
        const CGroupKeys& keys = GROUP_KEYS[group];
        const unsigned first = static_cast<unsigned>(4 * group + 1);
        node.setUInt32(keys.gain, groupDIPGain(group));
        // Every channel of a set pairs (the pairs are channels 1 to 8).
        node.setBool(keys.firstPair, flag(m_bridged, first));
        node.setBool(keys.secondPair, flag(m_bridged, first + 2));
        // Channels count from 1 and the vector from 0: in the second group i = 2 is channel 7,
        // stored at index 6.
        for (unsigned i = 0; i < 4; ++i)
            node.setUInt32(*keys.vpl[i], first + i <= count ? m_vplCodes[first + i - 1] : 0);
        for (unsigned i = 0; i < 4; ++i)
            node.setBool(*keys.mode[i], flag(m_modes, first + i));
        for (unsigned i = 0; i < 4; ++i)
            node.setBool(*keys.hpFilterMode[i], flag(m_hpFilterModes, first + i));
        if (group == 0) {
            node.setBool(KEY_DIP_GPI_MODE, getGPIMode());
            node.setBool(KEY_DIP_COMMUNICATION_MODE, getCommunicationMode());
            node.setBool(KEY_DIP_FAN_MASKED, getFanMasked());
        }
    }
}
