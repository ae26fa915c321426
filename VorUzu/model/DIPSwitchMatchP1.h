#pragma once
// The comparison of a configured platform P1 switch set with the physical set read from the
// amplifier; a value that callers copy.
#include "VorUzu/model/DIPSwitchMatchCommonGain.h"

class CDIPSwitchesP1;

class CDIPSwitchMatchP1 : public CDIPSwitchMatchCommonGain {
public:
    // Sized with the physical set's channel count; every grade and count starts at 0.
    explicit CDIPSwitchMatchP1(unsigned nChannels)
        : CDIPSwitchMatchCommonGain(nChannels)
    {
    }

    void compare(const CDIPSwitchesP1& configured, const CDIPSwitchesP1& physical);
};
