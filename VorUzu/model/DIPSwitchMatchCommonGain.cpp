/*
 * Compares two switch sets channel by channel and keeps a grade per switch beside the counters of
 * the base class. Gain, option-active and fan-masked belong to the whole set, but they are graded
 * again in each pass so that every channel's counters include them.
 */
#include "VorUzu/model/DIPSwitchMatchCommonGain.h"

#include "VorUzu/model/DIPSwitchSetCommonGain.h"

CDIPSwitchMatchCommonGain::CDIPSwitchMatchCommonGain(unsigned nChannels)
    : CDIPSwitchMatch(nChannels)
    , m_bridgedResults(channelGrades())
    , m_vplResults(channelGrades())
    , m_modeResults(channelGrades())
{
}

void CDIPSwitchMatchCommonGain::compareSets(const CDIPSwitchSetCommonGain& configured,
                                            const CDIPSwitchSetCommonGain& physical)
{
    for (unsigned n = 1; n <= getChannelCount(); ++n) {
        // Clearing first lets the same object compare again without adding to the old counts.
        resetCounts(n);
        // The operands do not depend on n, so each pass stores the same grade and just the counter
        // differs. On 4 channels a higher physical gain gives each channel one major difference.
        m_gainResult = count(n, gradeGain(configured.getGain(), physical.getGain()));
        m_optionActiveResult = count(n, gradeIfDifferent(configured.getOptionActive(),
                                                         physical.getOptionActive(), E_MAJOR));
        m_fanMaskedResult = count(n, gradeIfDifferent(configured.getFanMasked(),
                                                      physical.getFanMasked(), E_MINOR));
        m_bridgedResults[n - 1] = count(n, gradeIfDifferent(configured.getBridged(n),
                                                            physical.getBridged(n), E_MAJOR));
        // The grades are written as E_SAME and not skipped, since an earlier comparison may have
        // left others there. The bridge difference above still counts on both channels of the
        // pair.
        if (followsItsPair(n, physical)) {
            m_vplResults[n - 1] = E_SAME;
            m_modeResults[n - 1] = E_SAME;
        } else {
            m_vplResults[n - 1] = count(n, gradeVPL(configured.getDIPVPL(n), physical.getDIPVPL(n)));
            m_modeResults[n - 1] = count(n, gradeIfDifferent(configured.getMode(n),
                                                             physical.getMode(n), E_MINOR));
        }
    }
}
