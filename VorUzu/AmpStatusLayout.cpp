#include "VorUzu/AmpStatusLayout.h"

#include "VorUzu/ChannelStatusWords.h"

namespace {

using SInput = SAmpStatusLayout::SInput;
using SChannelInputs = SAmpStatusLayout::SChannelInputs;
using SLevelCode = SAmpStatusLayout::SLevelCode;
constexpr SInput ABSENT{SAmpStatusLayout::NONE, 0};

// P1 and P38, channel c: DC OK in D0 bit c, high-impedance in D0 bit 4+c, VHF OK in D1 bit 4+c;
// temperature codes of A and B in D1, of C and D in D2.
constexpr SChannelInputs fourChannelInputs(uint8_t c)
{
    return {{0, c},
            {1, static_cast<uint8_t>(4 + c)},
            {0, static_cast<uint8_t>(4 + c)},
            {static_cast<int8_t>(c < 2 ? 1 : 2), static_cast<uint8_t>(2 * (c % 2))}};
}

// P34, channel i: high-impedance in D1 bit i; the temperature code of its pair in D0. DC and VHF
// faults come as level codes.
constexpr SChannelInputs eightChannelInputs(uint8_t i)
{
    return {ABSENT, ABSENT, {1, i}, {0, static_cast<uint8_t>(2 * (i / 2))}};
}

constexpr SLevelCode EIGHT_CHANNEL_LEVEL_CODES[] = {
    {0, 0},
    {CChannelStatusWord::SHORT_CIRCUIT, 0},
    {CChannelStatusWord::VHF_FAULT, 0},
    {CChannelStatusWord::DC_FAULT, 0},
    {0, 1},
    {0, 2},
    {0, 4},
    {0, 6},
};

} // namespace

const SAmpStatusLayout SAmpStatusLayout::FOUR_CHANNEL = {
    4,
    {fourChannelInputs(0), fourChannelInputs(1), fourChannelInputs(2), fourChannelInputs(3)},
    nullptr,
    0,
    true,
};

const SAmpStatusLayout SAmpStatusLayout::EIGHT_CHANNEL = {
    8,
    {eightChannelInputs(0), eightChannelInputs(1), eightChannelInputs(2), eightChannelInputs(3),
     eightChannelInputs(4), eightChannelInputs(5), eightChannelInputs(6), eightChannelInputs(7)},
    EIGHT_CHANNEL_LEVEL_CODES,
    sizeof(EIGHT_CHANNEL_LEVEL_CODES) / sizeof(EIGHT_CHANNEL_LEVEL_CODES[0]),
    false,
};

uint32_t SAmpStatusLayout::levelCodeBits() const
{
    uint32_t bits = 0;
    for (unsigned code = 0; code < levelCodeCount; ++code)
        bits |= levelCodes[code].statusBits;
    return bits;
}

uint32_t SAmpStatusLayout::inputBits() const
{
    uint32_t bits = 0;
    for (unsigned c = 0; c < channels; ++c) {
        const SChannelInputs& in = inputs[c];
        if (in.dcOk.byte != NONE)
            bits |= CChannelStatusWord::DC_FAULT;
        if (in.vhfOk.byte != NONE)
            bits |= CChannelStatusWord::VHF_FAULT;
        if (in.highZ.byte != NONE)
            bits |= CChannelStatusWord::HIGH_Z;
        if (in.tempCode.byte != NONE)
            bits |= CChannelStatusWord::TEMP_FAULT | CChannelStatusWord::TEMP_LEVEL_MASK;
    }
    return bits;
}
