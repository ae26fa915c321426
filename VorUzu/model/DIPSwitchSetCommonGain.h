#pragma once
// The switch-set design of platforms P1 and P38: one gain switch for all channels, an option
// switch, and three switch bytes read from the amplifier.
//
// Switch bytes (mode bits read inverted: the mode is true when the bit is 0):
//   byte 0: bit 0 mode A, bits 1-3 VPL code A, bit 4 mode B, bits 5-7 VPL code B
//   byte 1: the same for channels C and D
//   byte 2: bit 0 bridged AB, bit 1 bridged CD, bit 2 fan masked, bit 3 option active,
//           bits 4-6 gain code
#include <cstdint>

#include "VorUzu/model/DIPSwitchSet.h"

class CDIPSwitchSetCommonGain : public CDIPSwitchSet {
public:
    // dB by gain code: a signed 3-bit count of 3 dB steps around 35 dB.
    static constexpr float GAIN_BY_CODE[] = {35, 38, 41, 44, 23, 26, 29, 32};

    // Gain of the current code in dB; -1.0 when the code is not in the table.
    virtual float getGain() const { return groupGain(0); }
    // Stores the code of the listed gain equal to dB after rounding; unchanged when none is.
    virtual void setGain(float dB) { setGroupGain(dB, 0); }
    virtual unsigned getDIPGain() const { return groupDIPGain(0); }
    virtual void setDIPGain(unsigned code) { setGroupDIPGain(code, 0); }

    virtual bool getOptionActive() const { return m_bOptionActive; }
    virtual void setOptionActive(bool active) { m_bOptionActive = active; }

protected:
    CDIPSwitchSetCommonGain(const CDIPSwitchTables& tables, unsigned nChannels, int devType);
    CDIPSwitchSetCommonGain(const CDIPSwitchSetCommonGain&) = default;
    CDIPSwitchSetCommonGain& operator=(const CDIPSwitchSetCommonGain&) = default;
    bool operator==(const CDIPSwitchSetCommonGain& other) const;

    // Sets every switch from the three bytes. Channels C and D and the pair CD are taken only
    // when the set has them (C from three channels on, D and the pair from four).
    void decodeThreeBytes(const uint8_t* bytes);

private:
    bool m_bOptionActive = false;
};
