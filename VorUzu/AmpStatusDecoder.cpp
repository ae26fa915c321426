#include "VorUzu/AmpStatusDecoder.h"

#include "VorUzu/ChannelStatusWords.h"
#include "VorUzu/IAmpSwitchWindow.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

namespace {

using Ind = CChannelIndicatorWord;
using Status = CChannelStatusWord;

// Byte positions in the records.
constexpr unsigned FAST_LEVEL_BYTES_AT = 4;
constexpr unsigned INDICATOR_STATUS_BYTES_AT = 4;
constexpr unsigned INDICATOR_POWER_FLAG_P = 11;
constexpr unsigned INDICATOR_POWER_FLAG_Q = 12;

// Device status byte D2.
constexpr uint8_t D2_AVERAGE_LIMITER_OFF = 1u << 4;
constexpr uint8_t D2_SHORT_CIRCUIT_ENABLE = 1u << 5;
constexpr uint8_t D2_POWERED = 1u << 6;
constexpr uint8_t D2_SWITCHES_CHANGED = 1u << 7;

constexpr unsigned CHANNELS_PER_LEVEL_TRIPLE = 4;
// The channels of the smaller platforms.
constexpr unsigned FOUR_CHANNELS = 4;
constexpr unsigned BITS_PER_CHANNEL_LEVEL = 6;
constexpr uint32_t LIMITER_OFF = 1u;
constexpr uint32_t TEMP_CODE_FAULT = 3;
// A level below this with the limiter active counts towards a short circuit.
constexpr uint32_t SHORT_CIRCUIT_LEVEL = 2;

// The decoder keeps the device part's bits of a word and its channels' flags in small fields.
static_assert((CChannelStatusWord::POWERED << 1) - 1 <= 0xFFFFu, "status words fit 16 bits");
static_assert(SAmpStatusLayout::MAX_CHANNELS <= 8, "one bit per channel fits a byte");

constexpr uint32_t set(uint32_t word, uint32_t bits, bool on)
{
    return on ? word | bits : word & ~bits;
}

// The bit of the channel at index i (channel i + 1).
constexpr bool isSet(IAmpSwitchWindow::ChannelBits bits, unsigned i)
{
    return i < 32 && ((bits >> i) & 1u);
}

// Bit n of the channel bits to bit 0 of byte n.
constexpr uint64_t bytePerChannel(uint8_t bits)
{
    uint64_t spread = bits;
    spread = (spread | spread << 28) & 0x0000000F0000000Fu;
    spread = (spread | spread << 14) & 0x0003000300030003u;
    spread = (spread | spread << 7) & 0x0101010101010101u;
    return spread;
}
static_assert(bytePerChannel(0xA5) == 0x0100010000010001u, "channel n's bit in byte n");

// Calls decode with the count of channels, as a constant when it is one of the platforms'
// counts: nearly every amplifier decodes all the channels its records carry, and with their
// count known when compiled the per-channel loops unroll (they are marked for it: the build's
// optimisation level would not by itself), where counting them and reloading what a loop keeps
// took about a fifth of the instructions of a record.
template <typename Decode>
void withChannelCount(unsigned n, Decode decode)
{
    if (n == SAmpStatusLayout::MAX_CHANNELS)
        decode(std::integral_constant<unsigned, SAmpStatusLayout::MAX_CHANNELS>{});
    else if (n == FOUR_CHANNELS)
        decode(std::integral_constant<unsigned, FOUR_CHANNELS>{});
    else
        decode(n);
}

// The two channels of a pair carry the pair's one view of the given flag bits.
void shareFlags(uint32_t& first, uint32_t& second, uint32_t bits)
{
    const uint32_t shared = (first | second) & bits;
    first = (first & ~bits) | shared;
    second = (second & ~bits) | shared;
}

// The four summary flags of the decoded channels, gathered as bits and written to the device's
// flags once per record: a read-modify-write per flag set instead of one per channel and flag.
class ChannelFlagBits {
public:
    void add(unsigned channel, uint32_t indicatorWord)
    {
        const auto bit = static_cast<uint8_t>(1u << channel);
        if (indicatorWord & Status::FAULTS)
            m_fault |= bit;
        if (indicatorWord & Status::DIP_FAULT)
            m_dipFault |= bit;
        if (indicatorWord & Status::WARNINGS)
            m_warning |= bit;
        if (indicatorWord & (Status::DIP_WARNING | Status::NOT_VERIFIED))
            m_dipWarning |= bit;
    }
    // The flags of the first `channels` channels; those of channels not decoded stay.
    void store(const CAmpStatusDecoder::SChannelFlags& flags, unsigned channels) const
    {
        const auto decoded = static_cast<uint8_t>((1u << channels) - 1u);
        const auto put = [decoded](CAmpStatusDecoder::ChannelFlags& into, uint8_t bits) {
            into = CAmpStatusDecoder::ChannelFlags(static_cast<uint8_t>((into.bits() & ~decoded) | (bits & decoded)));
        };
        put(flags.fault, m_fault);
        put(flags.dipFault, m_dipFault);
        put(flags.warning, m_warning);
        put(flags.dipWarning, m_dipWarning);
    }

private:
    uint8_t m_fault = 0;
    uint8_t m_dipFault = 0;
    uint8_t m_warning = 0;
    uint8_t m_dipWarning = 0;
};

} // namespace

CAmpStatusDecoder::CAmpStatusDecoder(const SAmpStatusLayout& layout, unsigned channelCount)
    : m_layout(&layout), m_devicePartBits(devicePartBits(layout)), m_levelCodeBits(layout.levelCodeBits()),
      m_nChannels(std::min(channelCount, layout.channels))
{
    static_assert(std::is_trivially_copyable_v<CAmpStatusDecoder>, "the binding hub moves decoders by their bytes");
    reset();
}

void CAmpStatusDecoder::reset()
{
    std::fill(std::begin(m_deviceStatus), std::end(m_deviceStatus), 0);
    std::fill(std::begin(m_levels), std::end(m_levels), 0);
    m_bridgedAsOf = 0;
    m_devicePart.made = false;
}

unsigned CAmpStatusDecoder::decodedChannels(const CMDProcSet::CMDCluster& cluster) const
{
    return static_cast<unsigned>(std::min<size_t>(m_nChannels, cluster.getEntries().size()));
}

unsigned CAmpStatusDecoder::levelByteCount() const
{
    return 3 * ((m_layout->channels + CHANNELS_PER_LEVEL_TRIPLE - 1) / CHANNELS_PER_LEVEL_TRIPLE);
}

uint64_t CAmpStatusDecoder::levelFields() const
{
    // The triples follow each other little-endian, four 6-bit fields each: read as one number,
    // channel n's field lies at bit 6 * n, as it does within its triple.
    uint64_t fields = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&fields, m_levels, LEVEL_BYTES);
    } else {
        for (unsigned k = LEVEL_BYTES; k-- > 0;)
            fields = fields << 8 | m_levels[k];
    }
    return fields;
}

bool CAmpStatusDecoder::input(const SAmpStatusLayout::SInput& in) const
{
    return (m_deviceStatus[in.byte] >> in.bit) & 1u;
}

uint32_t CAmpStatusDecoder::tempCode(const SAmpStatusLayout::SInput& in) const
{
    return (m_deviceStatus[in.byte] >> in.bit) & 3u;
}

IAmpSwitchWindow::ChannelBits CAmpStatusDecoder::physicalBridged(IAmpSwitchWindow& switches, uint64_t switchChanges)
{
    // The count was read before the switch state: a change in between leaves an older count
    // kept, so the next record asks again.
    if (switchChanges != m_bridgedAsOf) {
        m_bridged = switches.getPhysicalBridged();
        m_bridgedAsOf = switchChanges;
    }
    return m_bridged;
}

void CAmpStatusDecoder::decodeChannels(CMDProcSet::CMDCluster& cluster, IAmpSwitchWindow& switches,
                                       const SChannelFlags& flags, uint64_t switchChanges)
{
    withChannelCount(decodedChannels(cluster),
                     [&](auto n) { decodeChannelsOf(cluster, switches, flags, switchChanges, n); });
}

template <typename Count>
void CAmpStatusDecoder::decodeChannelsOf(CMDProcSet::CMDCluster& cluster, IAmpSwitchWindow& switches,
                                         const SChannelFlags& flags, uint64_t switchChanges, Count channels)
{
    const unsigned n = channels;
    const uint8_t* record = cluster.getFastMeterRecord();
    std::memcpy(m_levels, record + FAST_LEVEL_BYTES_AT, levelByteCount());
    const uint64_t fields = levelFields();

    const auto entries = cluster.getEntries();
    // The layout's fields are read once: the stores into the entries could be taken to change
    // them, and every channel would read them again.
    const uint32_t codeBits = m_levelCodeBits;
    const unsigned codeCount = m_layout->levelCodeCount;
    const SAmpStatusLayout::SLevelCode* codes = m_layout->levelCodes;
    #pragma GCC unroll 8
    for (unsigned i = 0; i < n; ++i) {
        const auto raw = static_cast<uint32_t>(fields >> (BITS_PER_CHANNEL_LEVEL * i)) & 0x3Fu;
        uint32_t level = raw >> 1;
        uint32_t status = entries[i].indicatorWord & ~codeBits;
        if (level < codeCount) {
            status |= codes[level].statusBits;
            level = codes[level].level;
        }
        entries[i].indicatorWord = status;
        uint32_t word = entries[i].fastMeterWord & ~(Ind::LIMITER | Ind::LEVEL_MASK);
        word = set(word, Ind::LIMITER, !(raw & LIMITER_OFF));
        entries[i].fastMeterWord = word | (level << Ind::LEVEL_SHIFT);
    }

    // A bridged pair drives one load: either channel's limiter and faults show on both, and the
    // second channel shows the first one's level.
    const IAmpSwitchWindow::ChannelBits bridged = physicalBridged(switches, switchChanges);
    for (unsigned first = 0; bridged != 0 && first + 1 < n; first += 2) {
        if (!isSet(bridged, first))
            continue;
        auto& a = entries[first];
        auto& b = entries[first + 1];
        shareFlags(a.fastMeterWord, b.fastMeterWord, Ind::LIMITER);
        shareFlags(a.indicatorWord, b.indicatorWord, codeBits);
        b.fastMeterWord = (b.fastMeterWord & ~Ind::LEVEL_MASK) | (a.fastMeterWord & Ind::LEVEL_MASK);
    }

    // The summary flags of every channel in one number, channel n's in byte n in the places
    // they take in its word, where each flag of each channel took a test and a branch.
    constexpr uint32_t SUMMARY = Ind::FAULT | Ind::WARNING | Ind::DIP_FAULT | Ind::DIP_WARNING;
    static_assert(SUMMARY < 0x100 && (Ind::LIMITER >> 3) == Ind::WARNING, "the summary flags fit a byte");
    const uint64_t summary = bytePerChannel(flags.fault.bits()) * Ind::FAULT
                             | bytePerChannel(flags.dipFault.bits()) * Ind::DIP_FAULT
                             | bytePerChannel(flags.warning.bits()) * Ind::WARNING
                             | bytePerChannel(flags.dipWarning.bits()) * Ind::DIP_WARNING;
    // The samples read the limiter and the level, which the summary leaves as they are.
    if (m_layout->shortCircuitFromSamples) {
        for (unsigned i = 0; i < n; ++i)
            recordSample(i, entries[i].fastMeterWord);
    }
    #pragma GCC unroll 8
    for (unsigned i = 0; i < n; ++i) {
        uint32_t& word = entries[i].fastMeterWord;
        // An active limiter is a warning as well.
        word = (word & ~SUMMARY) | (static_cast<uint32_t>(summary >> (8 * i)) & SUMMARY) | (word & Ind::LIMITER) >> 3;
    }
}

void CAmpStatusDecoder::updateSwitchRead(IAmpSwitchWindow& switches, const SSwitchReadFlags& reading) const
{
    const uint8_t d2 = m_deviceStatus[2];
    const bool powered = d2 & D2_POWERED;
    if (powered != reading.bitSeen) {
        reading.readDue = powered;
        if (!powered)
            switches.clearChanged();
    }
    if (d2 & D2_SWITCHES_CHANGED) {
        switches.clearChanged();
        reading.readDue = true;
    }
    if (!reading.readDue && powered && !switches.isKnown())
        reading.readDue = true;
    reading.bitSeen = powered;
    if (reading.readDue && powered && switches.requestRead())
        reading.readDue = false;
}

uint32_t CAmpStatusDecoder::channelInputBits(unsigned channel) const
{
    const SAmpStatusLayout::SChannelInputs& in = m_layout->inputs[channel];
    constexpr int8_t NONE = SAmpStatusLayout::NONE;
    uint32_t bits = 0;
    if (in.dcOk.byte != NONE && !input(in.dcOk))
        bits |= Status::DC_FAULT;
    if (in.vhfOk.byte != NONE && !input(in.vhfOk))
        bits |= Status::VHF_FAULT;
    if (in.highZ.byte != NONE && input(in.highZ))
        bits |= Status::HIGH_Z;
    if (in.tempCode.byte != NONE) {
        const uint32_t code = tempCode(in.tempCode);
        bits |= code == TEMP_CODE_FAULT ? Status::TEMP_FAULT : code << Status::TEMP_LEVEL_SHIFT;
    }
    return bits;
}

uint32_t CAmpStatusDecoder::devicePartBits(const SAmpStatusLayout& layout)
{
    return layout.inputBits() | Status::POWERED | Status::POWER_WARNING | Status::POWER_FAULT
           | Status::AVERAGE_LIMITER | Status::DIP_FAULT | Status::DIP_WARNING | Status::NOT_VERIFIED
           | (layout.shortCircuitFromSamples ? Status::SHORT_CIRCUIT : 0u);
}

bool CAmpStatusDecoder::repeatsDevicePart(const uint8_t* record, uint64_t switchChanges, unsigned channels) const
{
    // The read flags are as the last decoding left them while the count stands.
    const SDevicePart& last = m_devicePart;
    return last.made && last.quiet && last.switchChanges == switchChanges && last.channels == channels
           && last.fullSamples == m_fullSamples && last.p == (record[INDICATOR_POWER_FLAG_P] != 0)
           && last.q == (record[INDICATOR_POWER_FLAG_Q] != 0)
           && std::memcmp(record + INDICATOR_STATUS_BYTES_AT, m_deviceStatus, DEVICE_STATUS_BYTES) == 0;
}

void CAmpStatusDecoder::decodeDevice(CMDProcSet::CMDCluster& cluster, IAmpSwitchWindow& switches,
                                     const SSwitchReadFlags& reading, const SChannelFlags& flags,
                                     uint64_t switchChanges)
{
    withChannelCount(decodedChannels(cluster),
                     [&](auto n) { decodeDeviceOf(cluster, switches, reading, flags, switchChanges, n); });
}

template <typename Count>
void CAmpStatusDecoder::decodeDeviceOf(CMDProcSet::CMDCluster& cluster, IAmpSwitchWindow& switches,
                                       const SSwitchReadFlags& reading, const SChannelFlags& flags,
                                       uint64_t switchChanges, Count channels)
{
    const unsigned n = channels;
    const uint8_t* record = cluster.getIndicatorRecord();
    const auto entries = cluster.getEntries();
    const uint32_t owned = m_devicePartBits;
    if (repeatsDevicePart(record, switchChanges, n)) {
        // The level codes of the channel part share the word, so the summary flags follow it.
        ChannelFlagBits summary;
        #pragma GCC unroll 8
        for (unsigned i = 0; i < n; ++i) {
            entries[i].indicatorWord = (entries[i].indicatorWord & ~owned) | m_devicePart.bits[i];
            summary.add(i, entries[i].indicatorWord);
        }
        summary.store(flags, n);
        return;
    }

    for (unsigned k = 0; k < DEVICE_STATUS_BYTES; ++k)
        m_deviceStatus[k] = record[INDICATOR_STATUS_BYTES_AT + k];
    const bool p = record[INDICATOR_POWER_FLAG_P] != 0;
    const bool q = record[INDICATOR_POWER_FLAG_Q] != 0;

    updateSwitchRead(switches, reading);

    const bool known = switches.isKnown();
    const bool changed = switches.isChanged();
    const IAmpSwitchWindow::SDifferences differences = changed ? switches.compare() : IAmpSwitchWindow::SDifferences{};
    const IAmpSwitchWindow::ChannelBits bridged = physicalBridged(switches, switchChanges);

    const uint8_t d2 = m_deviceStatus[2];
    const bool powered = d2 & D2_POWERED;
    const uint32_t inputBits = m_layout->inputBits();
    #pragma GCC unroll 8
    for (unsigned i = 0; i < n; ++i) {
        uint32_t word = entries[i].indicatorWord & ~inputBits;
        word = set(word, Status::POWERED, powered);
        word = set(word, Status::POWER_WARNING, powered && !p && !q);
        word = set(word, Status::POWER_FAULT, !powered && p && !q);
        word = set(word, Status::AVERAGE_LIMITER, !(d2 & D2_AVERAGE_LIMITER_OFF));
        word = set(word, Status::DIP_FAULT, isSet(differences.major, i));
        word = set(word, Status::DIP_WARNING, isSet(differences.minor, i));
        word = set(word, Status::NOT_VERIFIED, !known);
        entries[i].indicatorWord = word | channelInputBits(i);
    }

    // A bridged pair shows either channel's faults and warnings on both; a temperature fault
    // of either replaces the warning level, which otherwise is the higher of the two.
    for (unsigned first = 0; first + 1 < n; first += 2) {
        if (!isSet(bridged, first))
            continue;
        uint32_t& a = entries[first].indicatorWord;
        uint32_t& b = entries[first + 1].indicatorWord;
        const uint32_t level = std::max(Status::tempLevel(a), Status::tempLevel(b));
        shareFlags(a, b, inputBits & ~Status::TEMP_LEVEL_MASK);
        const uint32_t shown = (a & Status::TEMP_FAULT) ? 0 : level;
        for (uint32_t* word : {&a, &b})
            *word = (*word & ~Status::TEMP_LEVEL_MASK) | ((shown << Status::TEMP_LEVEL_SHIFT) & inputBits);
    }

    ChannelFlagBits summary;
    #pragma GCC unroll 8
    for (unsigned i = 0; i < n; ++i) {
        uint32_t& word = entries[i].indicatorWord;
        if (m_layout->shortCircuitFromSamples)
            word = set(word, Status::SHORT_CIRCUIT, allSamplesSet(i) && (d2 & D2_SHORT_CIRCUIT_ENABLE));
        summary.add(i, word);
        m_devicePart.bits[i] = static_cast<uint16_t>(word & owned);
    }
    summary.store(flags, n);
    m_devicePart.made = true;
    m_devicePart.p = p;
    m_devicePart.q = q;
    // The same bytes again would ask for a read (or drop the state read) when the switches
    // report a change, when a read is due or when the powered amplifier's switches were never
    // read.
    m_devicePart.quiet = !(d2 & D2_SWITCHES_CHANGED) && !reading.readDue && reading.bitSeen == powered
                         && (!powered || known);
    m_devicePart.channels = static_cast<uint8_t>(n);
    m_devicePart.switchChanges = switchChanges;
    m_devicePart.fullSamples = m_fullSamples;
}

void CAmpStatusDecoder::recordSample(unsigned channel, uint32_t indicatorWord)
{
    const bool sample = (indicatorWord & Ind::LIMITER) && Ind::level(indicatorWord) < SHORT_CIRCUIT_LEVEL;
    uint8_t& position = m_writePositions[channel];
    const auto bit = static_cast<uint8_t>(1u << position);
    m_samples[channel] = sample ? m_samples[channel] | bit : m_samples[channel] & ~bit;
    position = static_cast<uint8_t>((position + 1) % SAMPLES);
    m_fullSamples = static_cast<uint8_t>(set(m_fullSamples, 1u << channel, allSamplesSet(channel)));
}

bool CAmpStatusDecoder::allSamplesSet(unsigned channel) const
{
    return m_samples[channel] == 0xFF;
}
