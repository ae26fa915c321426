#pragma once
// The DIP switches of a platform P38 amplifier (type codes 12 to 18, two or four channels):
// the design of platform P1 with its own tables, a lowest allowed VPL code per model, and VPL
// settings that some models do not offer (their voltage reads 0).
#include <cstdint>

#include "VorUzu/model/DIPSwitchSetCommonGain.h"

class CDIPSwitchesP38 : public CDIPSwitchSetCommonGain {
public:
    // Every VPL code starts at the model's lowest allowed code.
    CDIPSwitchesP38(unsigned nChannels, int devType);
    CDIPSwitchesP38(const CDIPSwitchesP38&) = default;
    // Takes the switches and the decoded flag; keeps this set's channel count and model.
    CDIPSwitchesP38& operator=(const CDIPSwitchesP38&) = default;
    // The decoded flag does not take part.
    bool operator==(const CDIPSwitchesP38& other) const
    {
        return CDIPSwitchSetCommonGain::operator==(other);
    }

    // The lowest VPL code the model allows: 1 for type codes 15 and 18, 2 for 17, else 0.
    virtual unsigned getMinDIPVPL() const;
    // False for a code below the minimum or outside the table and for a bad channel.
    virtual bool isDIPVPLAllowed(unsigned channel) const;
    // Raises every VPL code below the minimum to it.
    virtual void clampDIPVPL();

    // The channel's power into the load (ohm), limited by the model; -1 for a load the model
    // does not allow, 0.0 for a load that is not tabled. P38 has no distributed-line form.
    virtual float getOutputPower(unsigned channel, float load) const
    {
        return outputPower(channel, load, false);
    }

    // The amplifier's three switch bytes; marks the set as decoded.
    void decodeSwitchBytes(const uint8_t* bytes);
    // True once the set was decoded from switch bytes (a set loaded from a file never is).
    bool isDecoded() const { return m_bDecoded; }

    // Codes are loaded as stored, a code outside its table (saved back unchanged) or a VPL code
    // below the model's minimum too; a malformed value refuses the load (HARVEX::CException) and
    // leaves the set unchanged.
    void load(INode& node) override;
    void save(INode& node) override;

private:
    bool m_bDecoded = false;
};
