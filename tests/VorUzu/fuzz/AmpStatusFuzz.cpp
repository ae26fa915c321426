// Arbitrary fast meter and indicator records, in any order, decoded for either amplifier layout
// with any channel count, any number of cluster entries and switch answers of any length (as a
// device whose switch window holds fewer or more channels than its records would give): the
// decoder never reads or writes outside what it was given, writes only the bits it owns, leaves
// the entries of channels the device does not have alone, and its summary flags agree with the
// status words it wrote.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "VorUzu/AmpStatusDecoder.h"
#include "VorUzu/ChannelStatusWords.h"
#include "VorUzu/comm/MDProcSet.h"
#include "VorUzu/comm/MsgRecords.h"
#include "tests/VorUzu/fuzz/FuzzInput.h"
#include "tests/VorUzu/support/FakeSwitchWindow.h"

namespace {

using Ind = CChannelIndicatorWord;
using Status = CChannelStatusWord;

constexpr uint32_t TOPOLOGY_KEY = 0x5101;
// Entry words start with every bit set that no decoder owns, so a stray write shows.
constexpr uint32_t UNOWNED = 0xFFFF0000u;

// One amplifier's meter cluster with the given number of channel entries.
class CCluster {
public:
    explicit CCluster(unsigned entries)
    {
        CSTLVector<tagPROP_ADDR_BF> addresses;
        CSTLVector<uint32_t> positions;
        for (unsigned c = 1; c <= entries; ++c) {
            addresses.push_back(tagPROP_ADDR_BF((1u << tagPROP_ADDR_BF::BRIDGE_SHIFT) |
                                                (1u << tagPROP_ADDR_BF::DEVICE_SHIFT) |
                                                (c << tagPROP_ADDR_BF::CHANNEL_SHIFT)));
            positions.push_back(0);
        }
        m_set.prepare(TOPOLOGY_KEY, 1);
        m_set.setup(1, addresses, positions);
        for (auto& entry : cluster().getEntries())
            entry.fastMeterWord = entry.indicatorWord = UNOWNED;
    }

    CMDProcSet::CMDCluster& cluster() { return *m_set.getListedCluster(0); }

    // Stores one record from the input, as a fresh message brings it.
    void store(fuzzdrv::CInput& input, bool fast)
    {
        m_set.prepare(TOPOLOGY_KEY, 1);
        const uint32_t size = fast ? CMDProcSet::FAST_RECORD_SIZE : CMDProcSet::INDICATOR_RECORD_SIZE;
        CMsgRecords records(size);
        records.resize(1);
        for (uint32_t k = 0; k < size; ++k)
            records.getRecord(0)[k] = input.byte();
        ++m_nSequence;
        const bool stored = fast ? m_set.setFastMeterData(m_nSequence, records)
                                 : m_set.setIndicatorData(m_nSequence, records);
        if (!stored)
            std::abort();
    }

private:
    CMDProcSet m_set;
    uint32_t m_nSequence = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 2048)
        return 0;
    fuzzdrv::CInput input(data, size);
    const uint8_t shape = input.byte();
    const SAmpStatusLayout& layout = (shape & 1) ? SAmpStatusLayout::EIGHT_CHANNEL : SAmpStatusLayout::FOUR_CHANNEL;
    const unsigned channels = (shape >> 1) & 0x0F;  // 0 to 15: more than any layout holds too
    const unsigned entries = 1 + (shape >> 5);      // 1 to 8

    amptest::CFakeSwitchWindow switches;
    switches.bridged = input.bits(input.byte() & 0x0F);
    switches.major = input.bits(input.byte() & 0x0F);
    switches.minor = input.bits(input.byte() & 0x0F);

    CAmpStatusDecoder decoder(layout, channels);
    CCluster amp(entries);
    CAmpStatusDecoder::ChannelFlags fault, dipFault, warning, dipWarning;
    std::atomic<bool> readDue{false}, bitSeen{false};
    const CAmpStatusDecoder::SChannelFlags flags{fault, dipFault, warning, dipWarning};

    // The channels any part may decode: those the device has, the layout carries and the cluster
    // holds.
    const unsigned decoded = std::min({channels, layout.channels, entries});
    while (!input.empty()) {
        const uint8_t step = input.byte();
        switches.known = step & 0x02;
        switches.changed = step & 0x04;
        switches.acceptsRead = step & 0x08;
        if (step & 0x10)
            decoder.reset();
        const bool fast = step & 1;
        amp.store(input, fast);
        if (fast)
            decoder.decodeChannels(amp.cluster(), switches, flags, switches.changes());
        else
            decoder.decodeDevice(amp.cluster(), switches, {readDue, bitSeen}, flags, switches.changes());

        const auto& words = amp.cluster().getEntries();
        for (unsigned i = 0; i < words.size(); ++i) {
            const uint32_t indicator = words[i].fastMeterWord;
            const uint32_t status = words[i].indicatorWord;
            if ((indicator & UNOWNED) != UNOWNED || (status & UNOWNED) != UNOWNED)
                std::abort();  // a bit no decoder owns was touched
            if (i >= decoded && (indicator != UNOWNED || status != UNOWNED))
                std::abort();  // a channel the device does not have was written
            if (i < decoded && !fast) {
                if (fault[i] != ((status & Status::FAULTS) != 0) || warning[i] != ((status & Status::WARNINGS) != 0))
                    std::abort();  // the summary flags disagree with the status word
            }
        }
        if (!fast && readDue && (decoder.getDeviceStatusByte(2) & 0x40) && switches.acceptsRead)
            std::abort();  // a due read of a powered amplifier that would have been taken
    }
    return 0;
}
