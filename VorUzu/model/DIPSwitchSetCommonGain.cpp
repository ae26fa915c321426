/*
 * Translates three packed switch bytes into setter calls on the base set, which is built with a
 * single gain group, and adds the option switch to its comparison.
 */
#include "VorUzu/model/DIPSwitchSetCommonGain.h"

CDIPSwitchSetCommonGain::CDIPSwitchSetCommonGain(const CDIPSwitchTables& tables,
                                                 unsigned nChannels, int devType)
    : CDIPSwitchSet(tables, nChannels, devType, 1)
{
}

bool CDIPSwitchSetCommonGain::operator==(const CDIPSwitchSetCommonGain& other) const
{
    return CDIPSwitchSet::operator==(other) && m_bOptionActive == other.m_bOptionActive;
}

void CDIPSwitchSetCommonGain::decodeThreeBytes(const uint8_t* bytes)
{
    const uint8_t flags = bytes[2];
    // Flags of 0x58 hold 5 in bits 4 to 6, which is 26 dB in GAIN_BY_CODE, and a set bit 3, the
    // option.
    setGroupDIPGain(bits(flags, 4, 3), 0);
    m_bOptionActive = bits(flags, 3, 1) != 0;
    setFanMasked(bits(flags, 2, 1) != 0);
    setBridged(bits(flags, 0, 1) != 0, 1);
    if (getChannelCount() > 3)
        setBridged(bits(flags, 1, 1) != 0, 3);

    for (unsigned channel = 1; channel <= 4 && channel <= getChannelCount(); ++channel) {
        const uint8_t switches = channelBits(bytes, channel);
        setMode(bits(switches, 0, 1) == 0, channel);
        setDIPVPL(bits(switches, 1, 3), channel);
    }
}
