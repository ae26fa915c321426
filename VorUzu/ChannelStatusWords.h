#pragma once
// The two 32-bit words in which every amplifier channel's live status travels from the device
// decoders to the strips, lists and pages.
//
// The meter path names them after the records they come from: the indicator word of a channel
// is carried in CMDProcSet::CMDCluster::CEntry::fastMeterWord (it is decoded from the fast meter
// record), the status word in CEntry::indicatorWord (decoded from the indicator record). The
// meter path merges them field by field (flags OR-ed, the level and the temperature warning
// level keeping the larger value), which these layouts match.
#include <cstdint>

struct CChannelIndicatorWord {
    static constexpr uint32_t FAULT = 1u << 0;        // any fault bit of the status word
    static constexpr uint32_t WARNING = 1u << 1;      // any warning bit, or the limiter
    static constexpr uint32_t DIP_FAULT = 1u << 2;    // status word bit 10
    static constexpr uint32_t DIP_WARNING = 1u << 3;  // status word bit 11 or 12
    static constexpr uint32_t LIMITER = 1u << 4;      // current peak limiter active
    static constexpr unsigned LEVEL_SHIFT = 5;        // output level, 0 to 31
    static constexpr uint32_t LEVEL_MASK = 0x1Fu << LEVEL_SHIFT;
    // The bits the decoders write; the others are left as they are.
    static constexpr uint32_t DECODED = 0x3FFu;

    static constexpr uint32_t level(uint32_t word) { return (word & LEVEL_MASK) >> LEVEL_SHIFT; }
};

struct CChannelStatusWord {
    static constexpr uint32_t VHF_FAULT = 1u << 0;
    static constexpr uint32_t DC_FAULT = 1u << 1;
    static constexpr uint32_t TEMP_FAULT = 1u << 2;
    static constexpr uint32_t POWER_FAULT = 1u << 3;
    static constexpr uint32_t SHORT_CIRCUIT = 1u << 4;
    static constexpr uint32_t POWER_WARNING = 1u << 5;
    static constexpr uint32_t AVERAGE_LIMITER = 1u << 6;
    // Temperature warning level: 0 none, 1 warning, 2 second warning.
    static constexpr unsigned TEMP_LEVEL_SHIFT = 7;
    static constexpr uint32_t TEMP_LEVEL_MASK = 0x3u << TEMP_LEVEL_SHIFT;
    static constexpr uint32_t HIGH_Z = 1u << 9;
    static constexpr uint32_t DIP_FAULT = 1u << 10;    // major difference on this channel
    static constexpr uint32_t DIP_WARNING = 1u << 11;  // minor difference on this channel
    static constexpr uint32_t NOT_VERIFIED = 1u << 12; // the switches were never read
    static constexpr uint32_t POWERED = 1u << 13;

    static constexpr uint32_t FAULTS = 0x1Fu;     // bits 0-4
    static constexpr uint32_t WARNINGS = 0x3E0u;  // bits 5-9

    static constexpr uint32_t tempLevel(uint32_t word)
    {
        return (word & TEMP_LEVEL_MASK) >> TEMP_LEVEL_SHIFT;
    }
};
