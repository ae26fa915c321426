// Decoding the switch bytes that the amplifiers report: three bytes on P1 and P38, six on P34.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "VorUzu/model/DIPSwitchesP1.h"
#include "VorUzu/model/DIPSwitchesP34.h"
#include "VorUzu/model/DIPSwitchesP38.h"

namespace {

// What a decoded set of the P1 design holds, channels A to D.
struct CCommonGainSwitches {
    float gain;
    bool optionActive;
    bool fanMasked;
    std::array<bool, 4> bridged;
    std::array<unsigned, 4> vpl;
    std::array<bool, 4> mode;
};

template <class TSet>
CCommonGainSwitches read(const TSet& set)
{
    CCommonGainSwitches s{set.getGain(), set.getOptionActive(), set.getFanMasked(), {}, {}, {}};
    for (unsigned n = 1; n <= 4; ++n) {
        s.bridged[n - 1] = set.getBridged(n);
        s.vpl[n - 1] = set.getDIPVPL(n);
        s.mode[n - 1] = set.getMode(n);
    }
    return s;
}

void expectSame(const CCommonGainSwitches& actual, const CCommonGainSwitches& expected)
{
    EXPECT_EQ(actual.gain, expected.gain);
    EXPECT_EQ(actual.optionActive, expected.optionActive);
    EXPECT_EQ(actual.fanMasked, expected.fanMasked);
    EXPECT_EQ(actual.bridged, expected.bridged);
    EXPECT_EQ(actual.vpl, expected.vpl);
    EXPECT_EQ(actual.mode, expected.mode);
}

struct CThreeByteCase {
    const char* what;
    std::array<uint8_t, 3> bytes;
    CCommonGainSwitches fourChannels;
};

const CThreeByteCase THREE_BYTE_CASES[] = {
    {"all clear: gain code 0, VPL code 0, modes read inverted",
     {0x00, 0x00, 0x00},
     {35, false, false, {false, false, false, false}, {0, 0, 0, 0}, {true, true, true, true}}},
    {"gain code 4",
     {0x00, 0x00, 0x40},
     {23, false, false, {false, false, false, false}, {0, 0, 0, 0}, {true, true, true, true}}},
    {"gain code 7",
     {0x00, 0x00, 0x70},
     {32, false, false, {false, false, false, false}, {0, 0, 0, 0}, {true, true, true, true}}},
    {"all set; bit 7 of byte 2 is not used",
     {0xFF, 0xFF, 0xFF},
     {32, true, true, {true, true, true, true}, {7, 7, 7, 7}, {false, false, false, false}}},
    // byte 0: 0010'1110 = mode A on, VPL A 7, mode B on, VPL B 1
    // byte 1: 1101'0001 = mode C off, VPL C 0, mode D off, VPL D 6
    // byte 2: 0100'0101 = AB bridged, CD not, fan masked, option off, gain code 4
    {"mixed",
     {0x2E, 0xD1, 0x45},
     {23, false, true, {true, true, false, false}, {7, 1, 0, 6}, {true, true, false, false}}},
    // byte 2: 0000'1010 = CD bridged, option active
    {"pair CD and option",
     {0x00, 0x00, 0x0A},
     {35, true, false, {false, false, true, true}, {0, 0, 0, 0}, {true, true, true, true}}},
};

TEST(DIPSwitchBytes, P1AndFourChannelP38)
{
    for (const CThreeByteCase& c : THREE_BYTE_CASES) {
        SCOPED_TRACE(c.what);
        CDIPSwitchesP1 p1(4, 2);
        p1.decodeSwitchBytes(c.bytes.data());
        expectSame(read(p1), c.fourChannels);

        CDIPSwitchesP38 p38(4, 13);
        p38.decodeSwitchBytes(c.bytes.data());
        expectSame(read(p38), c.fourChannels);
        EXPECT_TRUE(p38.isDecoded());
    }
}

TEST(DIPSwitchBytes, P38TakesOnlyTheChannelsItHas)
{
    for (const CThreeByteCase& c : THREE_BYTE_CASES) {
        SCOPED_TRACE(c.what);
        CCommonGainSwitches expected = c.fourChannels;

        CDIPSwitchesP38 three(3, 12);
        three.decodeSwitchBytes(c.bytes.data());
        expected.bridged[2] = false;  // the pair CD needs channel D
        expected.bridged[3] = false;
        expected.vpl[3] = 0;
        expected.mode[3] = false;
        expectSame(read(three), expected);

        CDIPSwitchesP38 two(2, 12);
        two.decodeSwitchBytes(c.bytes.data());
        expected.vpl[2] = 0;
        expected.mode[2] = false;
        expectSame(read(two), expected);
    }
}

TEST(DIPSwitchBytes, P38DecodedSetEqualsTheSameSwitchesFromAFile)
{
    const uint8_t bytes[] = {0x2E, 0xD1, 0x45};
    CDIPSwitchesP38 decoded(4, 16);
    decoded.decodeSwitchBytes(bytes);

    CDIPSwitchesP38 configured(4, 16);
    configured.setDIPGain(4);
    configured.setFanMasked(true);
    configured.setBridged(true, 1);
    for (unsigned n = 1; n <= 4; ++n) {
        configured.setDIPVPL(read(decoded).vpl[n - 1], n);
        configured.setMode(read(decoded).mode[n - 1], n);
    }
    EXPECT_FALSE(configured.isDecoded());
    EXPECT_TRUE(decoded.isDecoded());
    EXPECT_TRUE(configured == decoded);
}

// What a decoded P34 set holds per channel.
struct CP34Channel {
    bool hpFilter;
    bool mode;
    unsigned vpl;
    bool bridged;
    float gain;
};

TEST(DIPSwitchBytes, P34SixBytes)
{
    // byte 0: 0010'1101 = A: HP on, mode on, VPL 3; B: HP off, mode off, VPL 0
    // byte 1: all clear = C, D: HP off, mode on, VPL 0
    // byte 2: 1000'1110 = E: HP off, mode off, VPL 3; F: HP off, mode on, VPL 2
    // byte 3: 0011'0001 = G: HP on, mode on, VPL 0; H: HP on, mode off, VPL 0
    // byte 4: 0101'1001 = AB bridged, CD not, gain ABCD code 2, fan, no communication, GPI
    // byte 5: 0000'0110 = EF not, GH bridged, gain EFGH code 1
    const uint8_t bytes[] = {0x2D, 0x00, 0x8E, 0x31, 0x59, 0x06};
    const CP34Channel eight[] = {
        {true, true, 3, true, 38},    {false, false, 0, true, 38},  {false, true, 0, false, 38},
        {false, true, 0, false, 38},  {false, false, 3, false, 29}, {false, true, 2, false, 29},
        {true, true, 0, true, 29},    {true, false, 0, true, 29},
    };

    for (unsigned nChannels : {8u, 4u}) {
        SCOPED_TRACE(nChannels);
        CDIPSwitchesP34 set(nChannels, 7);
        set.decodeSwitchBytes(bytes);
        EXPECT_TRUE(set.isDecoded());
        EXPECT_TRUE(set.getFanMasked());
        EXPECT_FALSE(set.getCommunicationMode());
        EXPECT_TRUE(set.getGPIMode());
        for (unsigned n = 1; n <= 8; ++n) {
            SCOPED_TRACE(n);
            // A four-channel set ignores bytes 2, 3 and 5: channels E to H do not exist.
            const CP34Channel expected = n <= nChannels ? eight[n - 1] : CP34Channel{false, false, 0, false, 0};
            EXPECT_EQ(set.getHPFilterMode(n), expected.hpFilter);
            EXPECT_EQ(set.getMode(n), expected.mode);
            EXPECT_EQ(set.getDIPVPL(n), expected.vpl);
            EXPECT_EQ(set.getBridged(n), expected.bridged);
            EXPECT_EQ(set.getGain(n), expected.gain);
        }
    }
}

TEST(DIPSwitchBytes, P34GainCodesOfByte4)
{
    const std::pair<uint8_t, float> cases[] = {{0x00, 32}, {0x04, 29}, {0x08, 38}, {0x0C, 35}};
    for (const auto& [byte4, dB] : cases) {
        const uint8_t bytes[] = {0x00, 0x00, 0x00, 0x00, byte4, 0x00};
        CDIPSwitchesP34 set(4, 9);
        set.decodeSwitchBytes(bytes);
        EXPECT_EQ(set.getGain(1), dB) << int(byte4);
        // Byte 0 all clear: VPL code 0 (100 V peak, 71 V rms), mode on, filter off.
        EXPECT_EQ(set.getVPLVoltage(2, false), 100.0f);
        EXPECT_EQ(set.getVPLVoltage(2, true), 71.0f);
        EXPECT_TRUE(set.getMode(1) && set.getMode(2));
        EXPECT_FALSE(set.getHPFilterMode(1) || set.getHPFilterMode(2));
    }
}

} // namespace
