/*
 * Holds the switches of a set as codes and flags and turns them into gains, voltages and power
 * figures through the platform's tables. Setters store a code after the tables have accepted it,
 * while the load functions store what the file holds. Voltages depend on the table row of the
 * device type and on the channel's bridge state, so bridging a pair changes which list its VPL
 * codes are read from.
 */
#include "VorUzu/model/DIPSwitchSet.h"

#include "VorUzu/model/INode.h"

namespace {
CSTLVector<float> toSTLVector(const std::vector<float>& values)
{
    CSTLVector<float> result;
    for (float value : values)
        result.push_back(value);
    return result;
}
} // namespace

// The tables are kept by address, so they must outlive the set and its copies. Every flag starts
// false and every code at 0.
CDIPSwitchSet::CDIPSwitchSet(const CDIPSwitchTables& tables, unsigned nChannels, int devType,
                             std::size_t nGainGroups)
    : m_bridged(nChannels, false)
    , m_vplCodes(nChannels, 0)
    , m_modes(nChannels, false)
    , m_pTables(&tables)
    , m_nChannels(nChannels)
    , m_devType(devType)
    , m_gainCodes(nGainGroups, 0)
{
}

// A 4-channel set assigned from a 2-channel one takes channels 1 and 2 and keeps its own 3 and 4.
// Codes are copied as numbers and not converted, and this set goes on reading them through its own
// tables and device type.
CDIPSwitchSet& CDIPSwitchSet::operator=(const CDIPSwitchSet& other)
{
    if (&other == this)
        return *this;
    takeCommonEntries(m_bridged, other.m_bridged);
    takeCommonEntries(m_vplCodes, other.m_vplCodes);
    takeCommonEntries(m_modes, other.m_modes);
    takeCommonEntries(m_gainCodes, other.m_gainCodes);
    m_bFanMasked = other.m_bFanMasked;
    return *this;
}

// Stored codes are compared, not the values they stand for, so two different codes outside the
// table make the sets unequal although both read as no value.
bool CDIPSwitchSet::operator==(const CDIPSwitchSet& other) const
{
    return m_nChannels == other.m_nChannels && m_devType == other.m_devType
        && m_gainCodes == other.m_gainCodes && m_bFanMasked == other.m_bFanMasked
        && m_bridged == other.m_bridged && m_vplCodes == other.m_vplCodes
        && m_modes == other.m_modes;
}

CSTLVector<float> CDIPSwitchSet::getGainValues() const
{
    return toSTLVector(m_pTables->gainValues());
}

bool CDIPSwitchSet::getBridged(unsigned channel) const
{
    // The pair limit is tested on reading as well, because an assignment can copy in a bridge flag
    // for a channel that has no pair under this set's tables.
    return isChannel(channel) && channel <= m_pTables->pairedChannels && m_bridged[channel - 1];
}

void CDIPSwitchSet::setBridged(bool bridged, unsigned channel)
{
    if (!isChannel(channel) || channel > m_pTables->pairedChannels)
        return;
    // Steps back to the odd channel of the pair: channel 4 gives 4 - 3 % 2 = 3, so 3 and 4 are
    // set. The loop's second bound drops a partner that the set does not have. The VPL codes stay
    // as they are, though they now read from the other list.
    const unsigned first = channel - (channel - 1) % 2;
    for (unsigned n = first; n <= first + 1 && n <= m_nChannels; ++n)
        m_bridged[n - 1] = bridged;
}

CSTLVector<float> CDIPSwitchSet::getVPLValues(unsigned channel) const
{
    if (!isChannel(channel))
        return {};
    return toSTLVector(m_pTables->vplValues(row(), getBridged(channel)));
}

float CDIPSwitchSet::getVPLVoltage(unsigned channel, bool rms) const
{
    if (!isChannel(channel))
        return 0.0f;
    // The table lookup gives peak volts, and the rms figure is derived from that result.
    const float peak = m_pTables->vplPeak(row(), getBridged(channel), m_vplCodes[channel - 1]);
    return rms ? CDIPSwitchTables::rmsOf(peak) : peak;
}

// The voltage is looked up in the list for the present bridge state, so when both change,
// setBridged has to come first. A voltage that is not found leaves the old code in place.
void CDIPSwitchSet::setVPLVoltage(float peakVolts, unsigned channel)
{
    unsigned code = 0;
    if (isChannel(channel) && m_pTables->vplCodeOf(row(), getBridged(channel), peakVolts, code))
        m_vplCodes[channel - 1] = code;
}

unsigned CDIPSwitchSet::getDIPVPL(unsigned channel) const
{
    return isChannel(channel) ? m_vplCodes[channel - 1] : 0;
}

void CDIPSwitchSet::setDIPVPL(unsigned code, unsigned channel)
{
    // The check takes the code alone, without the row or the bridge state.
    if (isChannel(channel) && m_pTables->isVPLCode(code))
        m_vplCodes[channel - 1] = code;
}

bool CDIPSwitchSet::getMode(unsigned channel) const
{
    return isChannel(channel) && m_modes[channel - 1];
}

void CDIPSwitchSet::setMode(bool mode, unsigned channel)
{
    if (isChannel(channel))
        m_modes[channel - 1] = mode;
}

// An answer of 0.0 means that the group does not exist; a stored code that the table lacks reads
// as -1.0 instead.
float CDIPSwitchSet::groupGain(std::size_t group) const
{
    return group < m_gainCodes.size() ? m_pTables->gainOf(m_gainCodes[group]) : 0.0f;
}

void CDIPSwitchSet::setGroupGain(float dB, std::size_t group)
{
    unsigned code = 0;
    if (group < m_gainCodes.size() && m_pTables->gainCodeOf(dB, code))
        m_gainCodes[group] = code;
}

unsigned CDIPSwitchSet::groupDIPGain(std::size_t group) const
{
    return group < m_gainCodes.size() ? m_gainCodes[group] : 0;
}

void CDIPSwitchSet::setGroupDIPGain(unsigned code, std::size_t group)
{
    if (group < m_gainCodes.size() && m_pTables->isGainCode(code))
        m_gainCodes[group] = code;
}

// The figure follows the channel's current bridge switch and VPL code, so a value obtained earlier
// is out of date once either changes.
float CDIPSwitchSet::outputPower(unsigned channel, float value, bool line) const
{
    if (!isChannel(channel))
        return 0.0f;
    return m_pTables->outputPower(row(), getBridged(channel), m_vplCodes[channel - 1], value, line);
}

// A missing attribute overwrites the group's code with 0; it does not keep the code from before
// the load.
void CDIPSwitchSet::loadGroupDIPGain(INode& node, const CSTLString& key, std::size_t group)
{
    uint32_t code = 0;
    node.getUInt32(key, code, 0);
    if (group < m_gainCodes.size())
        m_gainCodes[group] = code;
}

// The node is read before the channel is checked, so a malformed value throws even for a channel
// that the set does not have.
void CDIPSwitchSet::loadDIPVPL(INode& node, const CSTLString& key, unsigned channel)
{
    uint32_t code = 0;
    node.getUInt32(key, code, 0);
    if (isChannel(channel))
        m_vplCodes[channel - 1] = code;
}

bool CDIPSwitchSet::loadSwitch(INode& node, const CSTLString& key)
{
    bool value = false;
    node.getBool(key, value, false);
    return value;
}
