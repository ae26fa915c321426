#pragma once
// What the amplifier tests share: one amplifier's fast meter and indicator records written field
// by field, and the meter cluster a decoder reads them from, laid out with one entry per channel
// as the binding hub lays out a bound device.
#include "VorUzu/comm/MDProcSet.h"

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

namespace amptest {

using Bytes = std::vector<uint8_t>;

// The device status bytes of a healthy powered P1/P38 amplifier: DC OK and VHF OK on every
// channel, average limiter off, powered.
inline constexpr uint8_t D0_OK = 0x0F, D1_OK = 0xF0, D2_ON = 0x50;

// One channel's 6-bit field of a level triple.
struct SLevel {
    bool limiterOff = true;
    uint32_t level = 0;  // the 5-bit level field (P34: a level code)
};

// A fast meter record: channels A-D in the first level triple, E-H in the second.
Bytes fastRecord(std::initializer_list<SLevel> channels);
// An indicator record with the device status bytes and the power flags.
Bytes indicatorRecord(uint8_t d0, uint8_t d1, uint8_t d2, uint8_t p = 1, uint8_t q = 0);

// A meter cluster of one amplifier with the given number of channel entries.
class CAmpCluster {
public:
    explicit CAmpCluster(unsigned entries);

    // Store new records, as a fresh message does; the other part reads as not new.
    void setFast(const Bytes& record);
    void setIndicator(const Bytes& record);
    void setBoth(const Bytes& fast, const Bytes& indicator);

    CMDProcSet::CMDCluster& cluster() { return *m_set.getListedCluster(0); }
    std::span<CMDProcSet::CMDCluster::CEntry> entries() { return cluster().getEntries(); }
    uint32_t indicatorWord(unsigned channel) { return entry(channel).fastMeterWord; }
    uint32_t statusWord(unsigned channel) { return entry(channel).indicatorWord; }

private:
    // The entry of channel n (from 1); a channel the cluster does not hold throws.
    const CMDProcSet::CMDCluster::CEntry& entry(unsigned channel);
    void store(const Bytes* fast, const Bytes* indicator);

    CMDProcSet m_set;
    uint32_t m_nSequence = 0;
};

} // namespace amptest
