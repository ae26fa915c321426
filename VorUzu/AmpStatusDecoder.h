#pragma once
// Turns an amplifier's fast meter and indicator records into the indicator and status words of
// its channels (ChannelStatusWords.h), following the platform's layout table, and keeps what the
// decoding remembers between records: the last status and level bytes and, where the platform
// recognises short circuits from samples, eight samples per channel.
//
// The device part also decides when the amplifier's DIP switches are read: a read is asked for
// when the amplifier reports itself powered (D2 bit 6) for the first time, when it reports its
// switches changed (D2 bit 7), while they were never read, and again after a read that failed;
// a falling bit 6 or bit 7 drops the state read, so no switch differences are reported until the
// next read completes.
//
// Only the channels the device has are decoded, however many entries a cluster holds. Both parts
// rewrite only the bits they own and leave the rest of each word as it is. The indicator word's
// summary bits come from the channel flags that the previous device part left.
//
// Status seldom changes while levels move with every record, and what the switches say is read
// from the switch state, which lives apart from the decoder. So the device keeps a count raised
// with every change of that state and hands it to both parts: the bridged pairs are asked for
// again only when the count moved, and an indicator record equal to the last one, with the count
// and the short-circuit samples as they were and the read bookkeeping then asking nothing, writes
// the bits the last decoding gave instead of asking the switch state again. So the count must
// also move whenever the switch-read flags are written other than by decodeDevice.
//
// A decoder is trivially copyable and holds nothing on the heap: the binding hub keeps the
// decoders of the amplifiers it lays out side by side, one block per bridge, and moves them by
// copying their bytes.
#include "VorUzu/AmpStatusLayout.h"
#include "VorUzu/IAmpSwitchWindow.h"
#include "VorUzu/comm/MDProcSet.h"
#include <atomic>
#include <cstdint>

class CAmpStatusDecoder {
public:
    // One summary flag per channel (channel n at index n - 1), kept with the decoder: the
    // decoders read them with every record. A byte, where a bitset takes a word: an amplifier's
    // whole decoding state then fits the two cache lines the binding hub keeps it in.
    class ChannelFlags {
    public:
        ChannelFlags() = default;
        explicit ChannelFlags(uint8_t bits) : m_bits(bits) {}
        uint8_t bits() const { return m_bits; }
        bool operator[](unsigned index) const { return (m_bits >> index) & 1u; }
        void set(unsigned index, bool on)
        {
            const auto bit = static_cast<uint8_t>(1u << index);
            m_bits = static_cast<uint8_t>(on ? m_bits | bit : m_bits & ~bit);
        }
        void reset() { m_bits = 0; }
        bool operator==(const ChannelFlags&) const = default;

    private:
        uint8_t m_bits = 0;
    };
    // The four per-channel summary flags that the device part sets from each status word.
    struct SChannelFlags {
        ChannelFlags& fault;       // any of status bits 0 to 4
        ChannelFlags& dipFault;    // status bit 10
        ChannelFlags& warning;     // any of status bits 5 to 9
        ChannelFlags& dipWarning;  // status bit 11 or 12
    };
    // The device base's switch-read bookkeeping: a read is due; the last reported D2 bit 6.
    // The completion of a read, on another thread, writes the first.
    struct SSwitchReadFlags {
        std::atomic<bool>& readDue;
        std::atomic<bool>& bitSeen;
    };

    static constexpr unsigned LEVEL_BYTES = 6;
    static constexpr unsigned DEVICE_STATUS_BYTES = 3;
    static constexpr unsigned SAMPLES = 8;

    CAmpStatusDecoder(const SAmpStatusLayout& layout, unsigned channelCount);

    // Status and level bytes to 0; samples kept for the channels the device has.
    void reset();

    // switchChanges: a count raised with every change of the device's switch state (it may be
    // shared with other devices and move more often), read before the call.
    void decodeChannels(CMDProcSet::CMDCluster& cluster, IAmpSwitchWindow& switches,
                        const SChannelFlags& flags, uint64_t switchChanges);
    void decodeDevice(CMDProcSet::CMDCluster& cluster, IAmpSwitchWindow& switches,
                      const SSwitchReadFlags& reading, const SChannelFlags& flags, uint64_t switchChanges);

    uint8_t getDeviceStatusByte(unsigned k) const { return k < DEVICE_STATUS_BYTES ? m_deviceStatus[k] : 0; }
    uint8_t getLevelByte(unsigned k) const { return k < LEVEL_BYTES ? m_levels[k] : 0; }

private:
    unsigned decodedChannels(const CMDProcSet::CMDCluster& cluster) const;
    // The two parts for the decoded channels, an unsigned or a count known when compiled.
    template <typename Count>
    void decodeChannelsOf(CMDProcSet::CMDCluster& cluster, IAmpSwitchWindow& switches, const SChannelFlags& flags,
                          uint64_t switchChanges, Count channels);
    template <typename Count>
    void decodeDeviceOf(CMDProcSet::CMDCluster& cluster, IAmpSwitchWindow& switches, const SSwitchReadFlags& reading,
                        const SChannelFlags& flags, uint64_t switchChanges, Count channels);
    unsigned levelByteCount() const;
    // Every channel's 6-bit level field (limiter-off flag and level), channel n's at bit 6 * n.
    uint64_t levelFields() const;
    bool input(const SAmpStatusLayout::SInput& in) const;
    uint32_t tempCode(const SAmpStatusLayout::SInput& in) const;
    void updateSwitchRead(IAmpSwitchWindow& switches, const SSwitchReadFlags& reading) const;
    uint32_t channelInputBits(unsigned channel) const;
    void recordSample(unsigned channel, uint32_t indicatorWord);
    bool allSamplesSet(unsigned channel) const;
    IAmpSwitchWindow::ChannelBits physicalBridged(IAmpSwitchWindow& switches, uint64_t switchChanges);
    static uint32_t devicePartBits(const SAmpStatusLayout& layout);
    // Whether the device part of this record would give what it gave last time and ask nothing.
    bool repeatsDevicePart(const uint8_t* record, uint64_t switchChanges, unsigned channels) const;

    // What every record reads comes first: the decoders of thousands of amplifiers are reached
    // in turn, so the fewer cache lines a record touches the better.
    const SAmpStatusLayout* m_layout;
    uint32_t m_devicePartBits;  // the status word bits the device part sets whatever the word held
    uint32_t m_levelCodeBits;   // the status word bits the channel part's level codes set
    unsigned m_nChannels;
    uint8_t m_deviceStatus[DEVICE_STATUS_BYTES] = {};
    uint8_t m_levels[LEVEL_BYTES] = {};
    uint8_t m_fullSamples = 0;  // per channel: all samples set

    // The bridged pairs as of a count of switch changes; 0: not asked yet (counts start at 1).
    IAmpSwitchWindow::ChannelBits m_bridged = 0;
    uint64_t m_bridgedAsOf = 0;

    // What the last full device part decoded from and gave. m_deviceStatus holds its bytes.
    struct SDevicePart {
        uint64_t switchChanges = 0;
        uint16_t bits[SAmpStatusLayout::MAX_CHANNELS] = {};  // status words have 14 bits
        uint8_t channels = 0;
        uint8_t fullSamples = 0;
        bool made = false;
        bool p = false;
        bool q = false;
        // The same bytes would not ask for a switch read nor drop the state read.
        bool quiet = false;
    };
    SDevicePart m_devicePart;

    uint8_t m_samples[SAmpStatusLayout::MAX_CHANNELS] = {};  // per channel, one bit per sample
    uint8_t m_writePositions[SAmpStatusLayout::MAX_CHANNELS] = {};
};
