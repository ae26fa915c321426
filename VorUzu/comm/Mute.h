#pragma once
// Keeps each channel's mute on the amplifier in agreement with the channel's mute total
// (I_MUTE_IND_TOT). An upload reads the amplifier's mute byte (bit i: channel i+1 muted) into
// the confirmed state and each channel's own mute (I_MUTE_IND).
#include "VorUzu/comm/CmdModuleChannels.h"

class CMute : public CCmdModuleChannels {
public:
    // address and bytes: where the amplifier keeps its mute byte.
    CMute(IDevice& device, int32_t selector, int32_t channelCount, const uint32_t& deviceNumber,
          uint16_t address, uint8_t bytes);

    bool runCommand(ISendSync& sender, int32_t direction, int32_t newState) override;

private:
    bool upload(ISendSync& sender, int32_t newState);

    uint16_t m_nAddress;
    uint8_t m_nBytes;
};
