#pragma once
// The DIP switches of a platform P1 amplifier (type codes 1 to 5, four channels A to D): the
// configured set that the user edits and the configuration file stores, or the physical set
// decoded from the amplifier's three switch bytes.
#include <cstdint>

#include "VorUzu/model/DIPSwitchSetCommonGain.h"

class CDIPSwitchesP1 : public CDIPSwitchSetCommonGain {
public:
    CDIPSwitchesP1(unsigned nChannels, int devType);
    CDIPSwitchesP1(const CDIPSwitchesP1&) = default;
    // Takes the switches; keeps this set's channel count and model type code.
    CDIPSwitchesP1& operator=(const CDIPSwitchesP1&) = default;
    bool operator==(const CDIPSwitchesP1& other) const { return CDIPSwitchSetCommonGain::operator==(other); }

    // With line, value is a distributed line's voltage (70, 100, 140 or 200) and the result the
    // model's rating; otherwise value is a load (ohm) and the result the channel's power into it,
    // limited by the model (-1 for a load the model does not allow). 0.0 for an untabled value.
    float getOutputPower(unsigned channel, float value, bool line) const
    {
        return outputPower(channel, value, line);
    }

    // The amplifier's three switch bytes.
    void decodeSwitchBytes(const uint8_t* bytes) { decodeThreeBytes(bytes); }

    // Codes are loaded as stored, a code outside its table too (saved back unchanged); a malformed
    // value refuses the load (HARVEX::CException) and leaves the set unchanged.
    void load(INode& node) override;
    void save(INode& node) override;
};
