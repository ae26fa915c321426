#pragma once
// What the DIP-switch sets of every amplifier platform have in common: the channels with their
// bridge, VPL and mode switches, the gain switches of each group of channels, the fan-mask switch,
// and the conversions of the platform's tables. A set is a plain value; the platform classes add
// their own switches, their switch-byte layout and their persistence.
//
// Channels are numbered from 1. An operation on a channel outside 1 to the channel count does
// nothing, and a query answers false, 0 or 0.0. Setters ignore codes that the tables do not
// hold; loading keeps them as the file has them, so that saving writes them back unchanged, and
// every table access checks its code, so such a code reads as no value (0.0, or -1.0 for a
// gain).
#include <algorithm>
#include <cstdint>
#include <vector>

#include "VorUzu/model/DIPSwitchTables.h"
#include "VorUzu/model/INodePersistence.h"
#include "core/STLString.h"
#include "core/STLVector.h"

class INode;

class CDIPSwitchSet : public INodePersistence {
public:
    unsigned getChannelCount() const { return m_nChannels; }
    int getDevType() const { return m_devType; }

    // The gains the platform offers, ascending.
    CSTLVector<float> getGainValues() const;

    // Bridge switch of the channel's pair (1-2, 3-4, ...); false for a channel without a pair.
    virtual bool getBridged(unsigned channel) const;
    // Sets both entries of the channel's pair, as far as the set has them.
    virtual void setBridged(bool bridged, unsigned channel);

    // The VPL voltages (peak) of the channel, the bridged list when its pair is bridged; entry i
    // stands for code (size - 1 - i). Empty for a bad channel.
    virtual CSTLVector<float> getVPLValues(unsigned channel) const;
    // Voltage of the channel's VPL code: peak, or with rms whole rms volts.
    virtual float getVPLVoltage(unsigned channel, bool rms) const;
    // Stores the code whose listed voltage equals the peak volts after rounding.
    virtual void setVPLVoltage(float peakVolts, unsigned channel);
    virtual unsigned getDIPVPL(unsigned channel) const;
    virtual void setDIPVPL(unsigned code, unsigned channel);

    virtual bool getMode(unsigned channel) const;
    virtual void setMode(bool mode, unsigned channel);

    virtual bool getFanMasked() const { return m_bFanMasked; }
    virtual void setFanMasked(bool masked) { m_bFanMasked = masked; }

protected:
    CDIPSwitchSet(const CDIPSwitchTables& tables, unsigned nChannels, int devType,
                  std::size_t nGainGroups);
    CDIPSwitchSet(const CDIPSwitchSet&) = default;
    // Takes the switches and keeps this set's channel count and model. A source of another
    // channel count gives the channels both have; channels it lacks keep their own values.
    CDIPSwitchSet& operator=(const CDIPSwitchSet& other);
    bool operator==(const CDIPSwitchSet& other) const;

    bool isChannel(unsigned channel) const { return channel >= 1 && channel <= m_nChannels; }
    unsigned row() const { return m_pTables->rowOf(m_devType); }
    const CDIPSwitchTables& tables() const { return *m_pTables; }

    // The gain switches of one group of channels.
    float groupGain(std::size_t group) const;
    void setGroupGain(float dB, std::size_t group);
    unsigned groupDIPGain(std::size_t group) const;
    void setGroupDIPGain(unsigned code, std::size_t group);

    // Output power figure of the channel (CDIPSwitchTables::outputPower); 0.0 for a bad channel.
    float outputPower(unsigned channel, float value, bool line) const;

    // Readers for loading: a missing attribute gives 0 or false; a malformed value throws. The
    // codes are stored as read, inside the table or not.
    void loadGroupDIPGain(INode& node, const CSTLString& key, std::size_t group);
    void loadDIPVPL(INode& node, const CSTLString& key, unsigned channel);
    static bool loadSwitch(INode& node, const CSTLString& key);

    // The switch-byte bits of one field.
    static unsigned bits(uint8_t byte, unsigned shift, unsigned width)
    {
        return (byte >> shift) & ((1u << width) - 1u);
    }
    // The four switch bits of a channel: channel n is the low (odd n) or high (even n) half of
    // byte (n - 1) / 2.
    static uint8_t channelBits(const uint8_t* bytes, unsigned channel)
    {
        return static_cast<uint8_t>(bits(bytes[(channel - 1) / 2], 4 * ((channel - 1) % 2), 4));
    }
    // Copies the entries both vectors have; entries only the target has keep their values.
    template <class TVector>
    static void takeCommonEntries(TVector& target, const TVector& source)
    {
        std::copy_n(source.begin(), std::min(target.size(), source.size()), target.begin());
    }

    std::vector<bool> m_bridged;
    std::vector<unsigned> m_vplCodes;
    std::vector<bool> m_modes;

private:
    const CDIPSwitchTables* m_pTables;
    unsigned m_nChannels;
    int m_devType;
    std::vector<unsigned> m_gainCodes;
    bool m_bFanMasked = false;
};
