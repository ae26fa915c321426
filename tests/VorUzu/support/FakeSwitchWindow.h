#pragma once
// Stands in for an amplifier's DIP switches as the status decoder sees them: the flags, the
// bridged pairs and the comparison are set by the test, which reads back what the decoder asked.
#include "VorUzu/IAmpSwitchWindow.h"

#include <cstdint>
#include <map>
#include <tuple>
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
    int bridgedAsks = 0;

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
    ChannelBits getPhysicalBridged() override
    {
        ++bridgedAsks;
        return bits(bridged);
    }
    SDifferences compare() override
    {
        ++compares;
        return {bits(major), bits(minor)};
    }

    // The count of switch changes a device would hand the decoder with the state as the test
    // set it: one number per distinct state, so a state the test set again counts as unchanged.
    uint64_t changes()
    {
        const auto state = std::make_tuple(known, changed, bits(bridged), bits(major), bits(minor));
        return m_states.try_emplace(state, m_states.size() + 1).first->second;
    }

private:
    static ChannelBits bits(const std::vector<bool>& perChannel)
    {
        ChannelBits result = 0;
        for (size_t i = 0; i < perChannel.size() && i < 32; ++i)
            result |= ChannelBits{perChannel[i]} << i;
        return result;
    }

    std::map<std::tuple<bool, bool, ChannelBits, ChannelBits, ChannelBits>, uint64_t> m_states;
};

} // namespace amptest
