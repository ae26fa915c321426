/*
 * Grades the differences between configured and physical switch values and keeps a minor and a
 * major counter per channel. A platform's comparison resets a channel's counters first and then
 * passes its grades through count, which tallies a grade and hands it back for storing. The
 * difference queries just test whether a counter is nonzero.
 */
#include "VorUzu/model/DIPSwitchMatch.h"

#include <algorithm>

#include "VorUzu/model/DIPSwitchSet.h"

CDIPSwitchMatch::CDIPSwitchMatch(unsigned nChannels)
    : m_nChannels(nChannels)
    , m_majorCounts(nChannels, 0)
    , m_minorCounts(nChannels, 0)
{
}

bool CDIPSwitchMatch::hasMajorDifference(unsigned channel) const
{
    return isChannel(channel) && m_majorCounts[channel - 1] != 0;
}

bool CDIPSwitchMatch::hasAnyMajorDifference() const
{
    return std::any_of(m_majorCounts.begin(), m_majorCounts.end(), [](unsigned n) { return n != 0; });
}

bool CDIPSwitchMatch::hasMinorDifference(unsigned channel) const
{
    return isChannel(channel) && m_minorCounts[channel - 1] != 0;
}

bool CDIPSwitchMatch::hasAnyMinorDifference() const
{
    return std::any_of(m_minorCounts.begin(), m_minorCounts.end(), [](unsigned n) { return n != 0; });
}

// The values are compared without a tolerance: with 32.0 configured, a physical 35.0 is major and
// 29.0 minor.
int CDIPSwitchMatch::gradeGain(float configuredDB, float physicalDB)
{
    if (physicalDB > configuredDB)
        return E_MAJOR;
    return physicalDB < configuredDB ? E_MINOR : E_SAME;
}

int CDIPSwitchMatch::gradeVPL(unsigned configuredCode, unsigned physicalCode)
{
    if (physicalCode < configuredCode)
        return E_MAJOR;
    return physicalCode > configuredCode ? E_MINOR : E_SAME;
}

// The physical set alone decides, so a pair that is bridged only in the configuration still has
// both channels compared.
bool CDIPSwitchMatch::followsItsPair(unsigned channel, const CDIPSwitchSet& physical)
{
    return channel % 2 == 0 && physical.getBridged(channel);
}

// Neither this nor count checks the channel, so callers must stay within 1 to the channel count.
void CDIPSwitchMatch::resetCounts(unsigned channel)
{
    m_majorCounts[channel - 1] = 0;
    m_minorCounts[channel - 1] = 0;
}

int CDIPSwitchMatch::count(unsigned channel, int grade)
{
    if (grade == E_MAJOR)
        ++m_majorCounts[channel - 1];
    else if (grade == E_MINOR)
        ++m_minorCounts[channel - 1];
    return grade;
}
