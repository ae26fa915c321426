#pragma once
// The comparison of a configured platform P38 switch set with the physical set read from the
// amplifier; a value that callers copy.
#include "VorUzu/model/DIPSwitchMatchCommonGain.h"

class CDIPSwitchesP38;

class CDIPSwitchMatchP38 : public CDIPSwitchMatchCommonGain {
public:
    // Sized with the physical set's channel count; every grade and count starts at 0.
    explicit CDIPSwitchMatchP38(unsigned nChannels)
        : CDIPSwitchMatchCommonGain(nChannels)
    {
    }

    void compare(const CDIPSwitchesP38& configured, const CDIPSwitchesP38& physical);
};
