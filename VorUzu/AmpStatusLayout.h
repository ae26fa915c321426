#pragma once
// Where an amplifier platform reports each piece of channel status in its fast meter and
// indicator records. The status decoder reads one of these tables; the platforms differ in
// nothing else.
//
// Fast meter record: level triples from byte 4, three bytes per four channels, each a 24-bit
// little-endian value in which channel c of the triple has its limiter-off flag at bit 6c and a
// 5-bit level field at bits 6c+1 to 6c+5. Indicator record: the device status bytes D0 to D2 at
// bytes 4 to 6, the power flags P and Q at bytes 11 and 12.
#include <cstdint>

struct SAmpStatusLayout {
    // One bit of the device status bytes D0 to D2.
    struct SInput {
        int8_t byte;  // 0 to 2; NONE: the platform does not report this input there
        uint8_t bit;
    };
    static constexpr int8_t NONE = -1;

    struct SChannelInputs {
        SInput dcOk;     // clear: DC fault
        SInput vhfOk;    // clear: VHF fault
        SInput highZ;    // set: high-impedance warning
        SInput tempCode; // lowest bit of a 2-bit code: 0 normal, 1, 2 warning levels, 3 fault
    };

    // What a value of the level field stands for, on platforms that carry fault codes there.
    struct SLevelCode {
        uint32_t statusBits;  // status word bits the code reports
        uint32_t level;       // the level shown
    };

    static constexpr unsigned MAX_CHANNELS = 8;

    unsigned channels;  // channel entries the records carry: 4 or 8
    SChannelInputs inputs[MAX_CHANNELS];
    // Codes 0 to levelCodeCount - 1 of the level field; higher values are plain levels.
    const SLevelCode* levelCodes;
    unsigned levelCodeCount;
    // A short circuit is recognised from eight samples of limiter and level (platforms P1 and
    // P38) instead of being reported as a level code.
    bool shortCircuitFromSamples;

    // The status word bits the level codes report.
    uint32_t levelCodeBits() const;
    // The status word bits reported from the device status bytes per channel.
    uint32_t inputBits() const;

    // Platforms P1 and P38: up to four channels, every input in the device status bytes.
    static const SAmpStatusLayout FOUR_CHANNEL;
    // Platform P34: up to eight channels, faults carried as level codes, one temperature code
    // per channel pair.
    static const SAmpStatusLayout EIGHT_CHANNEL;
};
