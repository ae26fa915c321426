// The status decoding of the three amplifier platforms: fast meter and indicator records to the
// channels' indicator and status words, and when the DIP switches are read.
#include "VorUzu/AmpStatusDecoder.h"
#include "VorUzu/ChannelStatusWords.h"
#include "tests/VorUzu/support/AmpRecords.h"
#include "tests/VorUzu/support/FakeSwitchWindow.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using amptest::D0_OK;
using amptest::D1_OK;
using amptest::D2_ON;
using amptest::fastRecord;
using amptest::indicatorRecord;
using amptest::SLevel;
using Ind = CChannelIndicatorWord;
using St = CChannelStatusWord;

// Moves a number into the level field of an indicator word. It does not mask, so the value has to
// fit the field; the tests go up to 31.
constexpr uint32_t level(uint32_t value) { return value << Ind::LEVEL_SHIFT; }
constexpr uint32_t tempLevel(uint32_t value) { return value << St::TEMP_LEVEL_SHIFT; }

// One decoder of a platform layout with the device base's flags around it.
struct DecoderRig {
    // Channels and cluster entries are counted apart, so a test can give the decoder more channels
    // than the cluster has entries, or fewer. The bridge states follow the channel count.
    DecoderRig(const SAmpStatusLayout& layout, unsigned channels, unsigned entries)
        : decoder(layout, channels), amp(entries)
    {
        switches.bridged.assign(channels, false);
    }
    DecoderRig(const SAmpStatusLayout& layout, unsigned channels) : DecoderRig(layout, channels, channels) {}

    // The decoder writes its summary through this into the rig's own four sets, where the tests
    // read it and the next channel part picks it up.
    CAmpStatusDecoder::SChannelFlags flags() { return {fault, dipFault, warning, dipWarning}; }
    // Takes the 1-based number of the pair's first channel and marks both halves in the 0-based
    // vector: bridge(3) sets indexes 2 and 3. The second half must exist, or the write runs past
    // the vector.
    void bridge(unsigned firstChannel)
    {
        switches.bridged[firstChannel - 1] = switches.bridged[firstChannel] = true;
    }
    // The record has to be in the cluster before the decoder looks there. leftFlags() comes last,
    // so that what the decoder wrote itself does not count as a write from outside at the next
    // record.
    void channels(const amptest::Bytes& record)
    {
        amp.setFast(record);
        decoder.decodeChannels(amp.cluster(), switches, flags(), switchChanges());
        leftFlags();
    }
    void device(const amptest::Bytes& record)
    {
        amp.setIndicator(record);
        decoder.decodeDevice(amp.cluster(), switches, {readDue, bitSeen}, flags(), switchChanges());
        leftFlags();
    }
    // What the device base's reset does around the decoder's.
    void reset()
    {
        decoder.reset();
        for (auto* f : {&fault, &dipFault, &warning, &dipWarning})
            f->reset();
        // readDue is not touched here. With bitSeen cleared, the next powered record counts as the
        // first one and asks for a switch read.
        bitSeen = false;
    }
    // The count of switch changes a device hands over, which moves with the switch state and
    // with the read flags written outside the decoder, as the device's does. A rig that hands a
    // new one with every record has every record decoded in full, as if the switch state changed
    // each time.
    uint64_t switchChanges()
    {
        if (everyRecordInFull)
            return ++fullCount;
        if (readDue != decoderReadDue || bitSeen != decoderBitSeen)
            ++flagWrites;
        // The flag writes sit from bit 32 up, so the two counts cannot mix while changes() stays
        // below 2^32: two switch changes and one flag write give 0x100000002.
        return switches.changes() + (flagWrites << 32);
    }
    void leftFlags()
    {
        decoderReadDue = readDue;
        decoderBitSeen = bitSeen;
    }

    bool everyRecordInFull = false;
    uint64_t fullCount = 0;
    // The read flags as the decoder left them, and how often they were written since by others.
    bool decoderReadDue = false;
    bool decoderBitSeen = false;
    uint64_t flagWrites = 0;

    CAmpStatusDecoder decoder;
    amptest::CAmpCluster amp;
    amptest::CFakeSwitchWindow switches;
    // Indexed from 0, so channel A is index 0, while the word getters of amp count from 1.
    CAmpStatusDecoder::ChannelFlags fault, dipFault, warning, dipWarning;
    std::atomic<bool> readDue{false};
    std::atomic<bool> bitSeen{false};
};

// Indicator words of channels A-D (limiter, level and the summary bits) from the level fields.
TEST(FourChannelStatus, LevelsLimiterAndBridgedPairs)
{
    struct Case {
        const char* what;
        std::initializer_list<SLevel> levels;
        bool bridgedAB, bridgedCD;
        std::vector<uint32_t> words;
    };
    // The first member of a level field is true while the limiter is off, so {false, 5} gives
    // LIMITER, WARNING beside it and level 5. In the second case A {true, 7} and B {false, 20} are
    // bridged: the limiters are joined, level 20 is dropped and both words show 7.
    const Case cases[] = {
        {"unbridged: each channel its own limiter and level", {{true, 10}, {false, 5}, {true, 31}, {false, 0}}, false, false,
         {level(10), Ind::LIMITER | Ind::WARNING | level(5), level(31), Ind::LIMITER | Ind::WARNING}},
        {"bridged A/B: either limiter shows on both, B shows A's level", {{true, 7}, {false, 20}, {true, 3}, {true, 4}}, true, false,
         {Ind::LIMITER | Ind::WARNING | level(7), Ind::LIMITER | Ind::WARNING | level(7), level(3), level(4)}},
        {"bridged A/B, both limiters off", {{true, 7}, {true, 20}, {true, 3}, {true, 4}}, true, false,
         {level(7), level(7), level(3), level(4)}},
        {"bridged C/D: D shows C's level and D's limiter on C", {{true, 1}, {true, 2}, {true, 9}, {false, 30}}, false, true,
         {level(1), level(2), Ind::LIMITER | Ind::WARNING | level(9), Ind::LIMITER | Ind::WARNING | level(9)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DecoderRig rig(SAmpStatusLayout::FOUR_CHANNEL, 4);
        if (c.bridgedAB)
            rig.bridge(1);
        if (c.bridgedCD)
            rig.bridge(3);
        // No device part has run, so the summary flags are still clear and WARNING in these words
        // can come from the limiter alone.
        rig.channels(fastRecord(c.levels));
        for (unsigned ch = 1; ch <= 4; ++ch)
            EXPECT_EQ(rig.amp.indicatorWord(ch), c.words[ch - 1]) << "channel " << ch;
    }
}

// The flags are set by hand, one kind per channel, with limiters off and levels at 0. Each word
// then holds nothing but the bit its flag turned into: index 2 of warning shows up in channel 3's
// word.
TEST(FourChannelStatus, SummaryBitsComeFromThePreviousDeviceStatus)
{
    DecoderRig rig(SAmpStatusLayout::FOUR_CHANNEL, 4);
    rig.fault.set(0, true);       // -> bit 0
    rig.dipFault.set(1, true);    // -> bit 2
    rig.warning.set(2, true);     // -> bit 1
    rig.dipWarning.set(3, true);  // -> bit 3
    rig.channels(fastRecord({{true, 0}, {true, 0}, {true, 0}, {true, 0}}));
    EXPECT_EQ(rig.amp.indicatorWord(1), Ind::FAULT);
    EXPECT_EQ(rig.amp.indicatorWord(2), Ind::DIP_FAULT);
    EXPECT_EQ(rig.amp.indicatorWord(3), Ind::WARNING);
    EXPECT_EQ(rig.amp.indicatorWord(4), Ind::DIP_WARNING);
    EXPECT_EQ(rig.decoder.getLevelByte(0), 0x41);  // the limiter-off flags of A and B
}

// Status words from the device status bytes; the switches are known and unchanged.
TEST(FourChannelStatus, DeviceStatusBytesToStatusWords)
{
    struct Case {
        const char* what;
        // d2 carries more than the temperature codes of C and D: bit 6 means powered, and bit 4 is
        // clear while the average limiter is active. Hence 0x10 in the off cases and 0x40 in the
        // average limiter case.
        uint8_t d0, d1, d2, p, q;
        bool bridgedAB, bridgedCD;
        std::vector<uint32_t> words;
    };
    constexpr uint32_t ON = St::POWERED;
    // The bits differ in polarity. DC and VHF bits are set while all is well, so 0x0E (bit 0
    // clear) is A's DC fault and 0xD0 (bit 5 clear) is B's VHF fault; high-impedance bits are set
    // on trouble, as bit 6 of 0x4F for C. Temperature codes take two bits: 0x0D is 11 01 in
    // binary, code 1 for A and 3 for B, and code 3 becomes TEMP_FAULT instead of a level.
    const Case cases[] = {
        {"healthy", D0_OK, D1_OK, D2_ON, 1, 0, false, false, {ON, ON, ON, ON}},
        {"DC fault on A", 0x0E, D1_OK, D2_ON, 1, 0, false, false, {ON | St::DC_FAULT, ON, ON, ON}},
        {"VHF fault on B", D0_OK, 0xD0, D2_ON, 1, 0, false, false, {ON, ON | St::VHF_FAULT, ON, ON}},
        {"high impedance on C", 0x4F, D1_OK, D2_ON, 1, 0, false, false, {ON, ON, ON | St::HIGH_Z, ON}},
        {"temperature codes A 1, B 3, C 2, D 0", D0_OK, D1_OK | 0x0D, D2_ON | 0x02, 1, 0, false, false,
         {ON | tempLevel(1), ON | St::TEMP_FAULT, ON | tempLevel(2), ON}},
        {"bridged A/B: the higher warning level on both", D0_OK, D1_OK | 0x09, D2_ON, 1, 0, true, false,
         {ON | tempLevel(2), ON | tempLevel(2), ON, ON}},
        {"bridged A/B: a temperature fault on either clears the level", D0_OK, D1_OK | 0x07, D2_ON, 1, 0, true, false,
         {ON | St::TEMP_FAULT, ON | St::TEMP_FAULT, ON, ON}},
        {"bridged A/B: A's DC fault and B's VHF fault on both", 0x0E, 0xD0, D2_ON, 1, 0, true, false,
         {ON | St::DC_FAULT | St::VHF_FAULT, ON | St::DC_FAULT | St::VHF_FAULT, ON, ON}},
        {"bridged C/D: D's high impedance on both", 0x8F, D1_OK, D2_ON, 1, 0, false, true,
         {ON, ON, ON | St::HIGH_Z, ON | St::HIGH_Z}},
        {"off with P: power fault", D0_OK, D1_OK, 0x10, 1, 0, false, false,
         {St::POWER_FAULT, St::POWER_FAULT, St::POWER_FAULT, St::POWER_FAULT}},
        {"off with P and Q: no power fault", D0_OK, D1_OK, 0x10, 1, 1, false, false, {0, 0, 0, 0}},
        {"on without P or Q: power warning", D0_OK, D1_OK, D2_ON, 0, 0, false, false,
         {ON | St::POWER_WARNING, ON | St::POWER_WARNING, ON | St::POWER_WARNING, ON | St::POWER_WARNING}},
        {"average limiter active", D0_OK, D1_OK, 0x40, 1, 0, false, false,
         {ON | St::AVERAGE_LIMITER, ON | St::AVERAGE_LIMITER, ON | St::AVERAGE_LIMITER, ON | St::AVERAGE_LIMITER}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DecoderRig rig(SAmpStatusLayout::FOUR_CHANNEL, 4);
        rig.bitSeen = true;  // powered before: no switch read asked
        if (c.bridgedAB)
            rig.bridge(1);
        if (c.bridgedCD)
            rig.bridge(3);
        rig.device(indicatorRecord(c.d0, c.d1, c.d2, c.p, c.q));
        for (unsigned ch = 1; ch <= 4; ++ch) {
            const uint32_t word = c.words[ch - 1];
            EXPECT_EQ(rig.amp.statusWord(ch), word) << "channel " << ch;
            // The summary flags must agree with the word just written; taking them from the masks
            // checks that in each case without a second table.
            EXPECT_EQ(rig.fault[ch - 1], (word & St::FAULTS) != 0) << "channel " << ch;
            EXPECT_EQ(rig.warning[ch - 1], (word & St::WARNINGS) != 0) << "channel " << ch;
        }
        EXPECT_EQ(rig.decoder.getDeviceStatusByte(0), c.d0);
    }
}

TEST(FourChannelStatus, SwitchDifferencesAndUnreadSwitches)
{
    DecoderRig rig(SAmpStatusLayout::FOUR_CHANNEL, 4);
    rig.bitSeen = true;
    rig.switches.known = false;
    // Nothing is known of the switches and a read is refused, so they stay unread while the device
    // is on. That gives NOT_VERIFIED and a DIP warning on each channel.
    rig.switches.acceptsRead = false;
    rig.device(indicatorRecord(D0_OK, D1_OK, D2_ON));
    for (unsigned ch = 1; ch <= 4; ++ch) {
        EXPECT_EQ(rig.amp.statusWord(ch), St::POWERED | St::NOT_VERIFIED);
        EXPECT_TRUE(rig.dipWarning[ch - 1]);
    }
    // The next channel part shows it as indicator bit 3.
    rig.channels(fastRecord({{true, 0}, {true, 0}, {true, 0}, {true, 0}}));
    EXPECT_EQ(rig.amp.indicatorWord(1), Ind::DIP_WARNING);

    rig.switches.known = rig.switches.changed = true;
    rig.switches.major = {false, true, false, false};
    rig.switches.minor = {false, false, true, false};
    rig.device(indicatorRecord(D0_OK, D1_OK, D2_ON));
    EXPECT_EQ(rig.amp.statusWord(1), St::POWERED);
    EXPECT_EQ(rig.amp.statusWord(2), St::POWERED | St::DIP_FAULT);
    EXPECT_EQ(rig.amp.statusWord(3), St::POWERED | St::DIP_WARNING);
    // The last value checks that B's warning from the unread state is withdrawn, now that B has a
    // fault instead.
    EXPECT_EQ(std::vector<bool>({rig.dipFault[1], rig.dipWarning[2], rig.dipWarning[1]}),
              std::vector<bool>({true, true, false}));

    // Switches reported changed again: the differences drop until they are read anew.
    rig.device(indicatorRecord(D0_OK, D1_OK, D2_ON | 0x80));
    EXPECT_EQ(rig.amp.statusWord(2), St::POWERED);
    EXPECT_EQ(rig.amp.statusWord(3), St::POWERED);
    // The second record made the one comparison: the first had nothing to compare, and in the
    // third bit 7 dropped the state.
    EXPECT_EQ(rig.switches.compares, 1);
}

TEST(FourChannelStatus, ShortCircuitNeedsEightLowLimitedSamplesAndTheEnableBit)
{
    DecoderRig rig(SAmpStatusLayout::FOUR_CHANNEL, 4);
    rig.bitSeen = true;
    // A sample counts when the limiter is active and the level is below 2. In both records C fails
    // by its limiter and D by its level. A passes in low alone, while B passes in both and so
    // serves as the control.
    const auto low = fastRecord({{false, 1}, {false, 1}, {true, 0}, {false, 2}});
    const auto high = fastRecord({{false, 2}, {false, 1}, {true, 0}, {false, 2}});
    const auto statusWithEnable = indicatorRecord(D0_OK, D1_OK, D2_ON | 0x20);
    auto shorted = [&](unsigned ch) { return (rig.amp.statusWord(ch) & St::SHORT_CIRCUIT) != 0; };

    for (int i = 0; i < 7; ++i)
        rig.channels(low);
    // The channel part gathers the samples, but the short-circuit bit reaches the status word in
    // the device part, so each check needs a status record after the levels.
    rig.device(statusWithEnable);
    EXPECT_FALSE(shorted(1)) << "seven samples";
    rig.channels(low);
    rig.device(statusWithEnable);
    EXPECT_TRUE(shorted(1));
    EXPECT_TRUE(shorted(2));
    EXPECT_FALSE(shorted(3)) << "limiter off";
    EXPECT_FALSE(shorted(4)) << "level 2";
    EXPECT_TRUE(rig.fault[0]);
    // Without the enable bit the fault goes, yet the samples stay: B is shorted again in the first
    // round of the loop below, without eight new ones.
    rig.device(indicatorRecord(D0_OK, D1_OK, D2_ON));
    EXPECT_FALSE(shorted(1)) << "without D2 bit 5";

    // One sample at level 2 keeps channel A clear for the next eight records.
    rig.channels(high);
    // Seven low samples leave the high one among A's last eight, so A stays clear; the eighth,
    // after the loop, pushes it out. B's run was never broken, which shows that samples are kept
    // per channel.
    for (int i = 0; i < 7; ++i) {
        rig.channels(low);
        rig.device(statusWithEnable);
        EXPECT_FALSE(shorted(1)) << "record " << i;
        EXPECT_TRUE(shorted(2)) << "record " << i;
    }
    rig.channels(low);
    rig.device(statusWithEnable);
    EXPECT_TRUE(shorted(1));
}

// When the switch window is read: D2 bit 6 (powered) and bit 7 (switches changed).
TEST(SwitchReadRequests, FollowThePoweredAndChangedBits)
{
    struct Step {
        uint8_t d2;
        bool known, accepts;
        int reads, clears;  // counts after the step
        bool due;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    // The rig starts with the powered bit unseen, so a first 0x40 asks for a read even where the
    // switches are known. 0xC0 drops the state and asks at once. 0x80 is changed but not powered:
    // the state is dropped, the read stays due through the next 0x00, and 0x40 then takes it. A
    // second 0x00 clears nothing more, as it is the step from on to off that drops the state.
    const Case cases[] = {
        {"powered for the first time: one read", {{0x40, false, true, 1, 0, false}}},
        {"asked again while nothing is known", {{0x40, false, true, 1, 0, false}, {0x40, false, true, 2, 0, false}}},
        {"nothing asked once known", {{0x40, true, true, 1, 0, false}, {0x40, true, true, 1, 0, false}}},
        {"a refused request is repeated", {{0x40, false, false, 0, 0, true}, {0x40, false, true, 1, 0, false}}},
        {"switches changed: state dropped and read again",
         {{0x40, true, true, 1, 0, false}, {0xC0, true, true, 2, 1, false}}},
        {"switched off: state dropped, nothing asked",
         {{0x40, true, true, 1, 0, false}, {0x00, true, true, 1, 1, false}, {0x00, true, true, 1, 1, false}}},
        {"changed while off: read once powered",
         {{0x80, false, true, 0, 1, true}, {0x00, false, true, 0, 1, true}, {0x40, false, true, 1, 1, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DecoderRig rig(SAmpStatusLayout::FOUR_CHANNEL, 4);
        // One rig runs through all the steps of a case, since what is asked depends on the powered
        // bit and the due read left by the step before.
        for (size_t k = 0; k < c.steps.size(); ++k) {
            const Step& s = c.steps[k];
            rig.switches.known = s.known;
            rig.switches.acceptsRead = s.accepts;
            rig.device(indicatorRecord(D0_OK, D1_OK, s.d2));
            EXPECT_EQ(rig.switches.reads, s.reads) << "step " << k;
            EXPECT_EQ(rig.switches.clears, s.clears) << "step " << k;
            EXPECT_EQ(rig.readDue, s.due) << "step " << k;
            EXPECT_EQ(rig.bitSeen, (s.d2 & 0x40) != 0) << "step " << k;
        }
    }
}

// P34: the level field carries fault codes; eight channels in two triples.
TEST(EightChannelStatus, LevelCodes)
{
    struct Case {
        uint32_t code;
        uint32_t status;
        uint32_t shown;
    };
    // Codes 1 to 3 are faults and show level 0; 4 to 7 show as levels 1, 2, 4 and 6; 8 and 31 show
    // as themselves.
    const Case cases[] = {
        {0, 0, 0}, {1, St::SHORT_CIRCUIT, 0}, {2, St::VHF_FAULT, 0}, {3, St::DC_FAULT, 0},
        {4, 0, 1}, {5, 0, 2}, {6, 0, 4}, {7, 0, 6}, {8, 0, 8}, {31, 0, 31},
    };
    for (const Case& c : cases) {
        for (unsigned ch = 1; ch <= 8; ++ch) {
            SCOPED_TRACE(testing::Message() << "code " << c.code << " on channel " << ch);
            DecoderRig rig(SAmpStatusLayout::EIGHT_CHANNEL, 8);
            // The other seven channels hold code 5, which shows as level 2, so a field that spills
            // into its neighbour is noticed in the check of the other channel below.
            std::vector<SLevel> fields(8, SLevel{true, 5});
            fields[ch - 1].level = c.code;
            amptest::Bytes record = fastRecord({fields[0], fields[1], fields[2], fields[3], fields[4],
                                                fields[5], fields[6], fields[7]});
            // Starts the word that statusWord() returns with all three code faults and POWERED.
            // The channel part has to replace just the fault bits: code 2 must leave VHF_FAULT and
            // POWERED, code 0 POWERED alone.
            rig.amp.entries()[ch - 1].indicatorWord = St::SHORT_CIRCUIT | St::VHF_FAULT | St::DC_FAULT | St::POWERED;
            rig.channels(record);
            EXPECT_EQ(rig.amp.statusWord(ch), c.status | St::POWERED);
            EXPECT_EQ(rig.amp.indicatorWord(ch), level(c.shown));
            const unsigned other = ch == 1 ? 2 : 1;
            EXPECT_EQ(rig.amp.indicatorWord(other), level(2));
        }
    }
}

TEST(EightChannelStatus, BridgedPairShareFaultsAndTheFirstLevel)
{
    DecoderRig rig(SAmpStatusLayout::EIGHT_CHANNEL, 8);
    const auto record = fastRecord({{true, 5}, {true, 5}, {true, 5}, {true, 5},
                                    {true, 9}, {true, 2}, {false, 6}, {true, 1}});
    rig.channels(record);
    EXPECT_EQ(rig.amp.statusWord(5), 0u);
    EXPECT_EQ(rig.amp.statusWord(6), St::VHF_FAULT);
    EXPECT_EQ(rig.amp.indicatorWord(6), level(0));

    rig.bridge(5);
    rig.bridge(7);
    // The same bytes again, so the bridging alone makes the difference. E and F share F's VHF
    // fault (code 2) and E's level 9. G's code 6 shows as level 4 with its limiter on both, and
    // H's code 1 puts a short circuit on both.
    rig.channels(record);
    EXPECT_EQ(rig.amp.statusWord(5), St::VHF_FAULT);
    EXPECT_EQ(rig.amp.statusWord(6), St::VHF_FAULT);
    EXPECT_EQ(rig.amp.indicatorWord(6), level(9));
    EXPECT_EQ(rig.amp.statusWord(7), St::SHORT_CIRCUIT);
    EXPECT_EQ(rig.amp.statusWord(8), St::SHORT_CIRCUIT);
    EXPECT_EQ(rig.amp.indicatorWord(7), Ind::LIMITER | Ind::WARNING | level(4));
    EXPECT_EQ(rig.amp.indicatorWord(8), Ind::LIMITER | Ind::WARNING | level(4));
    EXPECT_EQ(rig.decoder.getLevelByte(5), record[9]);
}

TEST(EightChannelStatus, DeviceStatusBytesToStatusWords)
{
    DecoderRig rig(SAmpStatusLayout::EIGHT_CHANNEL, 8);
    rig.bitSeen = true;
    // A level code's fault stays: the device part does not report VHF, DC or short circuits.
    rig.channels(fastRecord({{true, 2}, {true, 0}, {true, 0}, {true, 0}, {true, 0}, {true, 0}, {true, 0}, {true, 0}}));
    // Temperature codes per pair: A/B 0, C/D 1, E/F 2, G/H 3; high impedance on B and F.
    rig.device(indicatorRecord(0xE4, 0x22, D2_ON | 0x20));
    const uint32_t ON = St::POWERED;
    // 0xE4 is 11 10 01 00 in binary with A/B in the lowest two bits, so both channels of a pair
    // get one code, and code 3 makes G and H a fault. 0x22 has bits 1 and 5 set, for B and F. A
    // keeps VHF_FAULT from its level code 2.
    const std::vector<uint32_t> unbridged = {ON | St::VHF_FAULT, ON | St::HIGH_Z, ON | tempLevel(1), ON | tempLevel(1),
                                             ON | tempLevel(2), ON | tempLevel(2) | St::HIGH_Z, ON | St::TEMP_FAULT,
                                             ON | St::TEMP_FAULT};
    for (unsigned ch = 1; ch <= 8; ++ch)
        EXPECT_EQ(rig.amp.statusWord(ch), unbridged[ch - 1]) << "channel " << ch;
    // The summary takes in the level code's fault as well as what the status bytes say; high
    // impedance counts as a warning.
    EXPECT_TRUE(rig.fault[0]);
    EXPECT_TRUE(rig.warning[1]);

    rig.bridge(1);
    rig.bridge(5);
    rig.device(indicatorRecord(0xE4, 0x22, D2_ON));
    // Compared by mask, since A's word also carries the VHF fault of its level code; E and F have
    // none and are compared whole.
    for (unsigned ch : {1u, 2u})
        EXPECT_EQ(rig.amp.statusWord(ch) & St::HIGH_Z, St::HIGH_Z) << "channel " << ch;
    for (unsigned ch : {5u, 6u})
        EXPECT_EQ(rig.amp.statusWord(ch), ON | tempLevel(2) | St::HIGH_Z) << "channel " << ch;
}

// Only the channels the device has are decoded, whatever the records and the cluster hold.
TEST(StatusBounds, ChannelsBeyondTheDeviceAreLeftAlone)
{
    struct Case {
        const char* what;
        const SAmpStatusLayout* layout;
        unsigned channels, entries;
    };
    const Case cases[] = {
        {"two-channel P38 in a four-entry cluster", &SAmpStatusLayout::FOUR_CHANNEL, 2, 4},
        {"four-channel P34 in an eight-entry cluster", &SAmpStatusLayout::EIGHT_CHANNEL, 4, 8},
        {"a device claiming more channels than the records carry", &SAmpStatusLayout::FOUR_CHANNEL, 8, 8},
        {"fewer entries than channels", &SAmpStatusLayout::EIGHT_CHANNEL, 8, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DecoderRig rig(*c.layout, c.channels, c.entries);
        for (unsigned ch = 1; ch <= c.channels; ++ch)
            rig.switches.bridged[ch - 1] = true;
        // Differences, bridges, limiters and status bits are all turned on, so that a channel the
        // decoder does reach gets words other than 0 and an untouched one stands out.
        rig.switches.changed = true;
        rig.switches.major.assign(c.channels, true);
        rig.switches.minor.assign(c.channels, true);
        const auto everything = fastRecord({{false, 31}, {false, 31}, {false, 31}, {false, 31},
                                            {false, 31}, {false, 31}, {false, 31}, {false, 31}});
        for (int i = 0; i < 9; ++i) {
            rig.channels(everything);
            rig.device(indicatorRecord(0xFF, 0xFF, 0xFF, 0xFF, 0));
        }
        // The smallest of the three limits wins: 2, 4, 4 and 3 for the rows above. In the last row
        // channel 3 is bridged to a channel that has no entry.
        const unsigned decoded = std::min({c.channels, c.entries, c.layout->channels});
        for (unsigned ch = 1; ch <= c.entries; ++ch) {
            const bool written = ch <= decoded;
            EXPECT_EQ(rig.amp.indicatorWord(ch) != 0, written) << "channel " << ch;
            EXPECT_EQ(rig.amp.statusWord(ch) != 0, written) << "channel " << ch;
        }
    }
}

TEST(StatusBounds, ResetClearsTheBytes)
{
    DecoderRig rig(SAmpStatusLayout::FOUR_CHANNEL, 4);
    rig.channels(fastRecord({{false, 9}}));
    // Bytes other than 0 go in first, so that the zeros below can come from the reset alone.
    rig.device(indicatorRecord(1, 2, 3));
    rig.decoder.reset();
    for (unsigned k = 0; k < CAmpStatusDecoder::DEVICE_STATUS_BYTES; ++k)
        EXPECT_EQ(rig.decoder.getDeviceStatusByte(k), 0);
    for (unsigned k = 0; k < CAmpStatusDecoder::LEVEL_BYTES; ++k)
        EXPECT_EQ(rig.decoder.getLevelByte(k), 0);
}

// An indicator record equal to the last one writes what the last decoding gave; whatever
// changed in between (level codes, bridged pairs, switch differences, reads due, the
// short-circuit samples, a reset, the power flags), the words, the summary flags and the switch
// reads must be those of decoding every record in full.
TEST(RepeatedStatusRecords, GiveWhatDecodingInFullGives)
{
    using Step = std::function<void(DecoderRig&)>;
    // The step keeps its own copy of the record, because it runs long after this helper has
    // returned.
    auto fast = [](amptest::Bytes record) -> Step { return [record](DecoderRig& r) { r.channels(record); }; };
    auto status = [](amptest::Bytes record) -> Step { return [record](DecoderRig& r) { r.device(record); }; };
    auto repeat = [](int times, std::vector<Step> steps) {
        std::vector<Step> all;
        for (int i = 0; i < times; ++i)
            all.insert(all.end(), steps.begin(), steps.end());
        return all;
    };
    auto join = [](std::initializer_list<std::vector<Step>> parts) {
        std::vector<Step> all;
        for (const auto& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };

    const auto levels = fastRecord({{true, 5}, {false, 9}, {true, 9}, {false, 1}, {true, 2}, {true, 6}, {false, 0}, {true, 3}});
    // On eight channels the level fields are codes. Going from levels to codes, A, B, C and G gain
    // a fault, E and H lose theirs and D's short circuit stays, so the status words change
    // although the indicator record does not.
    const auto codes = fastRecord({{true, 1}, {true, 2}, {true, 3}, {false, 1}, {true, 5}, {false, 5}, {true, 2}, {true, 5}});
    const auto low = fastRecord({{false, 1}, {false, 1}, {true, 0}, {false, 2}});
    const auto high = fastRecord({{false, 2}, {false, 1}, {true, 0}, {false, 2}});
    const auto eight = indicatorRecord(0x55, 0xA0, 0x40);
    const auto four = indicatorRecord(D0_OK, D1_OK, D2_ON);
    const auto fourEnabled = indicatorRecord(D0_OK, D1_OK, D2_ON | 0x20);

    struct Case {
        const char* what;
        const SAmpStatusLayout* layout;
        unsigned channels;
        std::vector<Step> steps;
    };
    // The cases put something between equal status records that a decoder skipping repeats could
    // miss. The last one varies the records instead: P goes from 1 to 0 and back under the same
    // three status bytes, so comparing those bytes alone would not do.
    const Case cases[] = {
        {"level codes come and go under a steady status", &SAmpStatusLayout::EIGHT_CHANNEL, 8,
         repeat(3, {status(eight), fast(codes), status(eight), fast(levels)})},
        {"a pair bridged and unbridged between equal records", &SAmpStatusLayout::EIGHT_CHANNEL, 8,
         join({{status(eight), fast(codes), [](DecoderRig& r) { r.bridge(1); }, status(eight)},
               repeat(2, {fast(levels), status(eight)}),
               {[](DecoderRig& r) { r.switches.bridged.assign(8, false); }, fast(codes), status(eight), status(eight)}})},
        {"switch differences reported, then dropped", &SAmpStatusLayout::FOUR_CHANNEL, 4,
         {status(four), [](DecoderRig& r) {
              r.switches.changed = true;
              r.switches.major = {false, true, false, false};
              r.switches.minor = {true, false, false, false};
          },
          status(four), fast(low), status(four), [](DecoderRig& r) { r.switches.changed = false; }, status(four),
          status(four)}},
        {"a read due again after one failed, refused, then taken", &SAmpStatusLayout::FOUR_CHANNEL, 4,
         {status(four), status(four), [](DecoderRig& r) {
              // Set from outside the decoder, so the next switchChanges() counts a flag write.
              // While the request is refused the flag stays true, just as the decoder left it, and
              // no further write is counted: the second equal record still has to ask.
              r.readDue = true;
              r.switches.acceptsRead = false;
          },
          status(four), status(four), [](DecoderRig& r) { r.switches.acceptsRead = true; }, status(four),
          status(four)}},
        {"switches never read until a read completes", &SAmpStatusLayout::FOUR_CHANNEL, 4,
         {[](DecoderRig& r) { r.switches.known = false; }, status(four), status(four),
          [](DecoderRig& r) { r.switches.known = true; }, status(four), status(four)}},
        {"short-circuit samples fill up and break under a steady status", &SAmpStatusLayout::FOUR_CHANNEL, 4,
         join({repeat(9, {fast(low), status(fourEnabled)}), {fast(high), status(fourEnabled)},
               repeat(8, {fast(low), status(fourEnabled)})})},
        {"a reset between equal records", &SAmpStatusLayout::FOUR_CHANNEL, 4,
         {status(four), fast(low), status(four), [](DecoderRig& r) { r.reset(); }, status(four), fast(low),
          status(four)}},
        {"only the power flags change", &SAmpStatusLayout::FOUR_CHANNEL, 4,
         {status(indicatorRecord(D0_OK, D1_OK, 0x10, 1, 0)), status(indicatorRecord(D0_OK, D1_OK, 0x10, 0, 0)),
          status(indicatorRecord(D0_OK, D1_OK, 0x10, 0, 0)), status(indicatorRecord(D0_OK, D1_OK, 0x10, 1, 0))}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DecoderRig rig(*c.layout, c.channels);
        // Both rigs take the same steps from the same start. This one hands over a new change
        // count with every record, so its results are the full decoding the other has to match.
        DecoderRig inFull(*c.layout, c.channels);
        inFull.everyRecordInFull = true;
        for (size_t k = 0; k < c.steps.size(); ++k) {
            c.steps[k](rig);
            c.steps[k](inFull);
            for (unsigned ch = 1; ch <= c.channels; ++ch) {
                EXPECT_EQ(rig.amp.indicatorWord(ch), inFull.amp.indicatorWord(ch)) << "step " << k << " channel " << ch;
                EXPECT_EQ(rig.amp.statusWord(ch), inFull.amp.statusWord(ch)) << "step " << k << " channel " << ch;
            }
            EXPECT_EQ(rig.fault, inFull.fault) << "step " << k;
            EXPECT_EQ(rig.dipFault, inFull.dipFault) << "step " << k;
            EXPECT_EQ(rig.warning, inFull.warning) << "step " << k;
            EXPECT_EQ(rig.dipWarning, inFull.dipWarning) << "step " << k;
            // Equal words are not enough: skipping a repeated record could also lose a read
            // request or a clearing, or make one twice.
            EXPECT_EQ(rig.switches.reads, inFull.switches.reads) << "step " << k;
            EXPECT_EQ(rig.switches.clears, inFull.switches.clears) << "step " << k;
            EXPECT_EQ(rig.readDue, inFull.readDue) << "step " << k;
            EXPECT_EQ(rig.bitSeen, inFull.bitSeen) << "step " << k;
        }
    }
}

// What the switches say lives apart from the decoder: while their state and the status records
// stay as they were, the decoder asks it nothing.
TEST(RepeatedStatusRecords, AskTheSwitchStateOnlyAfterItChanged)
{
    DecoderRig rig(SAmpStatusLayout::EIGHT_CHANNEL, 8);
    rig.switches.changed = true;
    rig.switches.major.assign(8, true);
    const auto levels = fastRecord({{true, 5}, {false, 9}, {true, 9}, {false, 1}, {true, 2}, {true, 6}, {false, 0}, {true, 3}});
    const auto record = indicatorRecord(0x55, 0xA0, 0x40);
    // The first record finds the state new and asks once. The decoder sets bitSeen in it, which
    // leftFlags() notes, so the rounds below count no flag write.
    rig.device(record);
    for (int i = 0; i < 3; ++i) {
        rig.channels(levels);
        rig.device(record);
    }
    EXPECT_EQ(rig.switches.compares, 1);
    EXPECT_EQ(rig.switches.bridgedAsks, 1);

    // Bridging C and D moves the change count. One more round then brings one more question of
    // each kind, not one per part or per channel.
    rig.bridge(3);
    rig.channels(levels);
    rig.device(record);
    EXPECT_EQ(rig.switches.compares, 2);
    EXPECT_EQ(rig.switches.bridgedAsks, 2);
    // By itself D's code 1 would show level 0; bridged, it takes C's 9.
    EXPECT_EQ(Ind::level(rig.amp.indicatorWord(4)), Ind::level(rig.amp.indicatorWord(3)));
}

} // namespace
