/*
 * Compares two P34 switch sets channel by channel, with one gain grade per group of four channels
 * and separate bridge, VPL, mode and high-pass filter grades for each channel. GPI mode,
 * communication mode and fan masking belong to the whole set, so a difference in one of them is
 * counted on every channel.
 */
#include "VorUzu/model/DIPSwitchMatchP34.h"

#include "VorUzu/model/DIPSwitchesP34.h"

// The number of gain groups is rounded up so that an incomplete last group gets an entry too: 6
// channels give (6 + 3) / 4 = 2 groups.
CDIPSwitchMatchP34::CDIPSwitchMatchP34(unsigned nChannels)
    : CDIPSwitchMatch(nChannels)
    , m_gainResults((nChannels + 3) / 4, E_SAME)
    , m_bridgedResults(channelGrades())
    , m_vplResults(channelGrades())
    , m_modeResults(channelGrades())
    , m_hpFilterModeResults(channelGrades())
{
}

void CDIPSwitchMatchP34::compare(const CDIPSwitchesP34& configured, const CDIPSwitchesP34& physical)
{
    for (unsigned n = 1; n <= getChannelCount(); ++n) {
        resetCounts(n);
        // The channels of a group write the same entry, so the grade of the last one stays, while
        // each counts the difference for itself. Channel 5 uses entry (5 - 1) / 4 = 1.
        m_gainResults[groupOf(n)] = count(n, gradeGain(configured.getGain(n), physical.getGain(n)));
        m_bridgedResults[n - 1] = count(n, gradeIfDifferent(configured.getBridged(n),
                                                            physical.getBridged(n), E_MAJOR));
        m_gpiModeResult = count(n, gradeIfDifferent(configured.getGPIMode(),
                                                    physical.getGPIMode(), E_MINOR));
        m_communicationModeResult = count(n, gradeIfDifferent(configured.getCommunicationMode(),
                                                              physical.getCommunicationMode(), E_MINOR));
        m_fanMaskedResult = count(n, gradeIfDifferent(configured.getFanMasked(),
                                                      physical.getFanMasked(), E_MINOR));
        // A channel that follows its pair gets explicit E_SAME grades, so nothing from an earlier
        // comparison survives. Its gain, bridge and set-wide differences are already counted
        // above.
        if (followsItsPair(n, physical)) {
            m_vplResults[n - 1] = E_SAME;
            m_modeResults[n - 1] = E_SAME;
            m_hpFilterModeResults[n - 1] = E_SAME;
        } else {
            m_vplResults[n - 1] = count(n, gradeVPL(configured.getDIPVPL(n), physical.getDIPVPL(n)));
            m_modeResults[n - 1] = count(n, gradeIfDifferent(configured.getMode(n),
                                                             physical.getMode(n), E_MINOR));
            m_hpFilterModeResults[n - 1] = count(n, gradeIfDifferent(configured.getHPFilterMode(n),
                                                                     physical.getHPFilterMode(n), E_MINOR));
        }
    }
}
