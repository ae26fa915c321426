#pragma once
// Keeps each channel's solo on the amplifier in agreement with the channel's solo total
// (I_SOLO_TOT). An upload sends nothing: the amplifier's solo cannot be read back, so every
// channel's confirmed state and own solo (I_SOLO_IND) are cleared instead, and the confirmed
// state is marked unknown so that the next turn brings the amplifier to the model's solo: an
// amplifier that still holds a solo must not keep it while the model shows none.
#include "VorUzu/comm/CmdModuleChannels.h"

class CSolo : public CCmdModuleChannels {
public:
    CSolo(IDevice& device, int32_t selector, int32_t channelCount, const uint32_t& deviceNumber);

    // Forgets what the amplifier confirmed, so that the solo frame goes out again on the next
    // turn whenever any channel is soloed.
    void clearActual();

    bool runCommand(ISendSync& sender, int32_t direction, int32_t newState) override;
};
