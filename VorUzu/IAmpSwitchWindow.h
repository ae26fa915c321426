#pragma once
// What the status decoder needs of an amplifier's DIP switches: the state of the switches last
// read from the amplifier, their comparison with the configured ones, and a new read of the
// switch window. The platform device answers it from its two switch controllers and its switch
// window reader.
#include <cstdint>

class IAmpSwitchWindow {
public:
    // Switch bytes were read at least once.
    virtual bool isKnown() = 0;
    // The switches read are current (new bytes arrived since the flag was last cleared).
    virtual void clearChanged() = 0;
    virtual bool isChanged() = 0;
    // Asks the switch window reader for a read; false when it does not take the request now.
    virtual bool requestRead() = 0;
    // One bit per channel, channel n at bit n - 1. The decoders ask for these with every record,
    // so they come as plain values.
    using ChannelBits = uint32_t;
    // Per channel, a major and a minor difference between the configured and the read switches.
    struct SDifferences {
        ChannelBits major = 0;
        ChannelBits minor = 0;
    };

    // Per channel: whether its pair is bridged in the switches read.
    virtual ChannelBits getPhysicalBridged() = 0;
    virtual SDifferences compare() = 0;

protected:
    ~IAmpSwitchWindow() = default;
};
