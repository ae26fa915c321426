#pragma once
// Stands in for an amplifier's DIP switches as the status decoder sees them: the flags, the
// bridged pairs and the comparison are set by the test, which reads back what the decoder asked.
#include "VorUzu/IAmpSwitchWindow.h"

#include <vector>

namespace amptest {

class CFakeSwitchWindow : public IAmpSwitchWindow {
public:
    bool known = true;
    bool changed = false;
    bool acceptsRead = true;
    std::vector<bool> bridged;  // per channel
    std::vector<bool> major;
    std::vector<bool> minor;
    int clears = 0;
    int reads = 0;
    int compares = 0;

    bool isKnown() override { return known; }
    void clearChanged() override
    {
        changed = false;
        ++clears;
    }
    bool isChanged() override { return changed; }
    bool requestRead() override
    {
        if (acceptsRead)
            ++reads;
        return acceptsRead;
    }
    ChannelBits getPhysicalBridged() override { return bits(bridged); }
    SDifferences compare() override
    {
        ++compares;
        return {bits(major), bits(minor)};
    }

private:
    static ChannelBits bits(const std::vector<bool>& perChannel)
    {
        ChannelBits result = 0;
        for (size_t i = 0; i < perChannel.size() && i < 32; ++i)
            result |= ChannelBits{perChannel[i]} << i;
        return result;
    }
};

} // namespace amptest
