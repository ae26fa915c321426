#pragma once
// The comparison of a configured platform P34 switch set with the physical set read from the
// amplifier; a value that callers copy.
//
// Grades: a higher physical gain of the channel's group is major, a lower one minor; a bridge
// difference is major; a lower physical VPL code (a higher voltage) is major, a higher one minor;
// mode, high-pass filter, GPI mode, communication mode and fan-masked differences are minor.
#include <vector>

#include "VorUzu/model/DIPSwitchMatch.h"

class CDIPSwitchesP34;

class CDIPSwitchMatchP34 : public CDIPSwitchMatch {
public:
    // Sized with the physical set's channel count; every grade and count starts at 0.
    explicit CDIPSwitchMatchP34(unsigned nChannels);

    void compare(const CDIPSwitchesP34& configured, const CDIPSwitchesP34& physical);

    virtual bool isGainMinorDifference(unsigned channel) const { return gainGradeIs(channel, E_MINOR); }
    virtual bool isGainMajorDifference(unsigned channel) const { return gainGradeIs(channel, E_MAJOR); }
    virtual bool isBridgedDifference(unsigned channel) const
    {
        return channelGradeIs(m_bridgedResults, channel, E_MAJOR);
    }
    virtual bool isVPLMajorDifference(unsigned channel) const
    {
        return channelGradeIs(m_vplResults, channel, E_MAJOR);
    }
    virtual bool isVPLMinorDifference(unsigned channel) const
    {
        return channelGradeIs(m_vplResults, channel, E_MINOR);
    }
    virtual bool isModeDifference(unsigned channel) const
    {
        return channelGradeIs(m_modeResults, channel, E_MINOR);
    }
    virtual bool isHPFilterModeDifference(unsigned channel) const
    {
        return channelGradeIs(m_hpFilterModeResults, channel, E_MINOR);
    }
    virtual bool isFanMaskedDifference() const { return m_fanMaskedResult == E_MINOR; }
    virtual bool isGPIModeDifference() const { return m_gpiModeResult == E_MINOR; }
    virtual bool isCommunicationModeDifference() const
    {
        return m_communicationModeResult == E_MINOR;
    }

private:
    static std::size_t groupOf(unsigned channel) { return (channel - 1) / 4; }
    bool gainGradeIs(unsigned channel, int grade) const
    {
        return isChannel(channel) && groupOf(channel) < m_gainResults.size()
            && m_gainResults[groupOf(channel)] == grade;
    }

    std::vector<int> m_gainResults;
    std::vector<int> m_bridgedResults;
    std::vector<int> m_vplResults;
    std::vector<int> m_modeResults;
    std::vector<int> m_hpFilterModeResults;
    int m_gpiModeResult = E_SAME;
    int m_communicationModeResult = E_SAME;
    int m_fanMaskedResult = E_SAME;
};
