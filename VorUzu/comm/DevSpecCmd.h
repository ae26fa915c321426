#pragma once
// A device-specific amplifier command record: it also keeps the per-channel solo and mute states
// it sends, and builds the solo and mute command frames. The amplifier families differ only in
// their dialect: channel count, command codes and parameter digits (one table row each).
//
// Frame: 0x83, 'L', code, mask, with bit i for channel i+1. The solo mask is inverted (1 = the
// channel is NOT soloed), the mute mask is not (1 = muted).
#include "VorUzu/comm/P1NLDevCmd.h"
#include "core/STLVector.h"

#include <cstdint>

class CDevSpecCmd : public CP1NLDevCmd
{
public:
    struct SDialect
    {
        int32_t channelCount;
        uint8_t soloCode;
        uint8_t muteCode;
        int32_t digits;
    };

    using CFlags = CSTLVector<bool>;

    // Store the states (exactly the channel count of them; the callers pad or cut) and build the
    // frame for target; false, nothing changed, for another number of states.
    bool setSolo(uint32_t target, const CFlags& solo);
    bool setMute(uint32_t target, const CFlags& mute);
    // The stored states, in a vector sized to the channel count; true only when the reply holds
    // a device status and the bridge's result is 0 (the caller checks the status too).
    bool getSoloState(CFlags& solo) const;
    bool getMuteState(CFlags& mute) const;

    int32_t getChannelCount() const { return m_dialect.channelCount; }

protected:
    explicit CDevSpecCmd(const SDialect& dialect);

private:
    bool setStates(uint32_t target, const CFlags& states, CFlags& stored, uint8_t code, bool inverted);
    bool getStates(const CFlags& stored, CFlags& out) const;

    SDialect m_dialect;
    CFlags m_solo;
    CFlags m_mute;
};
