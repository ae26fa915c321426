#pragma once
// The comparison of two switch sets of the P1 design (platforms P1 and P38): the global gain,
// option-active and fan-masked switches, and per channel the bridge, VPL and mode switches.
//
// Grades: a higher physical gain is major, a lower one minor; an option-active difference is
// major, a fan-masked difference minor; a bridge difference is major; a lower physical VPL code
// (a higher voltage) is major, a higher one minor; a mode difference is minor.
#include <vector>

#include "VorUzu/model/DIPSwitchMatch.h"

class CDIPSwitchSetCommonGain;

class CDIPSwitchMatchCommonGain : public CDIPSwitchMatch {
public:
    virtual bool isGainMinorDifference() const { return m_gainResult == E_MINOR; }
    virtual bool isGainMajorDifference() const { return m_gainResult == E_MAJOR; }
    virtual bool isOptionActiveDifference() const { return m_optionActiveResult == E_MAJOR; }
    virtual bool isFanMaskedDifference() const { return m_fanMaskedResult == E_MINOR; }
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

protected:
    explicit CDIPSwitchMatchCommonGain(unsigned nChannels);

    void compareSets(const CDIPSwitchSetCommonGain& configured,
                     const CDIPSwitchSetCommonGain& physical);

private:
    int m_gainResult = E_SAME;
    int m_optionActiveResult = E_SAME;
    int m_fanMaskedResult = E_SAME;
    std::vector<int> m_bridgedResults;
    std::vector<int> m_vplResults;
    std::vector<int> m_modeResults;
};
