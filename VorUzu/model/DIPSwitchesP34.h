#pragma once
// The DIP switches of a platform P34 amplifier (type codes 7, 9, 10 and 11; four or eight
// channels A to H). Channels 1-4 share the gain switches of group ABCD, channels 5-8 those of
// group EFGH. Besides gain, VPL, mode, bridging and fan masking, each channel has a high-pass
// filter switch, and the amplifier a GPI mode and a communication mode switch.
//
// Switch bytes (mode bits read inverted: the mode is true when the bit is 0):
//   bytes 0-3: per channel pair, bit 0 HP filter, bit 1 mode, bits 2-3 VPL code of the first
//              channel, bits 4-7 the same for the second (A B, C D, E F, G H)
//   byte 4: bit 0 bridged AB, bit 1 bridged CD, bits 2-3 gain code ABCD, bit 4 fan masked,
//           bit 5 communication mode, bit 6 GPI mode
//   byte 5: bit 0 bridged EF, bit 1 bridged GH, bits 2-3 gain code EFGH
// Bytes 2, 3 and 5 count only for a set of more than four channels.
#include <cstdint>
#include <vector>

#include "VorUzu/model/DIPSwitchSet.h"

class CDIPSwitchesP34 : public CDIPSwitchSet {
public:
    CDIPSwitchesP34(unsigned nChannels, int devType);
    CDIPSwitchesP34(const CDIPSwitchesP34&) = default;
    // Takes the switches and the decoded flag; keeps this set's channel count and model.
    CDIPSwitchesP34& operator=(const CDIPSwitchesP34& other);
    // The decoded flag does not take part.
    bool operator==(const CDIPSwitchesP34& other) const;

    // The gain switches of the channel's group. getGain gives -1.0 for a code outside the table
    // and 0.0 for a bad channel.
    virtual float getGain(unsigned channel) const;
    virtual void setGain(float dB, unsigned channel);
    virtual unsigned getDIPGain(unsigned channel) const;
    virtual void setDIPGain(unsigned code, unsigned channel);

    virtual bool getHPFilterMode(unsigned channel) const;
    virtual void setHPFilterMode(bool mode, unsigned channel);
    virtual bool getGPIMode() const { return m_bGPIMode; }
    virtual void setGPIMode(bool mode) { m_bGPIMode = mode; }
    virtual bool getCommunicationMode() const { return m_bCommunicationMode; }
    virtual void setCommunicationMode(bool mode) { m_bCommunicationMode = mode; }

    // With line, value is a distributed line's voltage (70, 100 or 140) and the result the
    // model's rating, bridged or not; otherwise value is a load (ohm) and the result the
    // channel's power into it, limited by the model. 0.0 for an untabled value.
    virtual float getOutputPower(unsigned channel, float value, bool line) const
    {
        return outputPower(channel, value, line);
    }

    // The amplifier's six switch bytes; marks the set as decoded.
    void decodeSwitchBytes(const uint8_t* bytes);
    // True once the set was decoded from switch bytes (a set loaded from a file never is).
    bool isDecoded() const { return m_bDecoded; }

    // Codes are loaded as stored, a code outside its table too (saved back unchanged); a malformed
    // value refuses the load (HARVEX::CException) and leaves the set unchanged.
    void load(INode& node) override;
    void save(INode& node) override;

private:
    static std::size_t groupOf(unsigned channel) { return (channel - 1) / 4; }

    std::vector<bool> m_hpFilterModes;
    bool m_bGPIMode = false;
    bool m_bCommunicationMode = false;
    bool m_bDecoded = false;
};
