/*
 * Builds amplifier meter records byte by byte and feeds them to a one-cluster set, so that decoder
 * tests read entries filled by the real storing code. The record builders return zero-filled
 * buffers with only the chosen fields written. The cluster object lays out its entries once, on
 * construction; each later store starts a new message pair and passes in one or both records.
 */
#include "tests/VorUzu/support/AmpRecords.h"

#include "VorUzu/comm/MsgRecords.h"

#include "tests/platform/support/Failures.h"

#include <cstring>
#include <stdexcept>

namespace amptest {

namespace {
constexpr uint32_t TOPOLOGY_KEY = 0x5101;
constexpr unsigned LEVELS_AT = 4;
constexpr unsigned STATUS_AT = 4;
constexpr unsigned POWER_FLAGS_AT = 11;
} // namespace

Bytes fastRecord(std::initializer_list<SLevel> channels)
{
    Bytes record(CMDProcSet::FAST_RECORD_SIZE, 0);
    uint32_t triples[2] = {0, 0};
    unsigned c = 0;
    for (const SLevel& channel : channels) {
        // Bit 0 is the limiter flag and bits 1 to 5 the level. The third channel with the limiter
        // off at level 5 gives 0x0B, shifted by 12 to 0xB000, so byte 5 of the record becomes
        // 0xB0. Channels left out keep a zero field, which differs from a default SLevel, and the
        // two triples hold at most eight channels.
        const uint32_t field = (channel.limiterOff ? 1u : 0u) | ((channel.level & 0x1Fu) << 1);
        triples[c / 4] |= field << (6 * (c % 4));
        ++c;
    }
    // Four 6-bit fields fill 24 bits, written as three bytes, lowest first.
    for (unsigned t = 0; t < 2; ++t)
        for (unsigned k = 0; k < 3; ++k)
            record[LEVELS_AT + 3 * t + k] = static_cast<uint8_t>(triples[t] >> (8 * k));
    return record;
}

Bytes indicatorRecord(uint8_t d0, uint8_t d1, uint8_t d2, uint8_t p, uint8_t q)
{
    Bytes record(CMDProcSet::INDICATOR_RECORD_SIZE, 0);
    record[STATUS_AT] = d0;
    record[STATUS_AT + 1] = d1;
    record[STATUS_AT + 2] = d2;
    record[POWER_FLAGS_AT] = p;
    record[POWER_FLAGS_AT + 1] = q;
    return record;
}

CAmpCluster::CAmpCluster(unsigned entries)
{
    CSTLVector<tagPROP_ADDR_BF> addresses;
    CSTLVector<uint32_t> positions;
    for (unsigned c = 1; c <= entries; ++c) {
        addresses.push_back(tagPROP_ADDR_BF((1u << tagPROP_ADDR_BF::BRIDGE_SHIFT) | (1u << tagPROP_ADDR_BF::DEVICE_SHIFT)
                                            | (c << tagPROP_ADDR_BF::CHANNEL_SHIFT)));
        // Every entry shares position 0, as store() supplies a single record.
        positions.push_back(0);
    }
    m_set.prepare(TOPOLOGY_KEY, 1);
    m_set.setup(1, addresses, positions);
}

const CMDProcSet::CMDCluster::CEntry& CAmpCluster::entry(unsigned channel)
{
    const std::span<CMDProcSet::CMDCluster::CEntry> all = entries();
    // Channels count from 1, so 0 must be refused before the subtraction below.
    if (channel < 1 || channel > all.size())
        throw std::out_of_range("no entry for the channel");
    return all[channel - 1];
}

void CAmpCluster::setFast(const Bytes& record)
{
    store(&record, nullptr);
}

void CAmpCluster::setIndicator(const Bytes& record)
{
    store(nullptr, &record);
}

// One call gives both parts the same sequence number; setFast() followed by setIndicator() would
// start two pairs.
void CAmpCluster::setBoth(const Bytes& fast, const Bytes& indicator)
{
    store(&fast, &indicator);
}

void CAmpCluster::store(const Bytes* fast, const Bytes* indicator)
{
    // A new message pair: the flags of the previous one drop, the layout and words stay.
    m_set.prepare(TOPOLOGY_KEY, 1);
    ++m_nSequence;
    for (const auto& [bytes, isFast] : {std::pair{fast, true}, std::pair{indicator, false}}) {
        if (!bytes)
            continue;
        CMsgRecords records(isFast ? CMDProcSet::FAST_RECORD_SIZE : CMDProcSet::INDICATOR_RECORD_SIZE);
        records.resize(1);
        // The record must have the exact size, since the copy below takes its length from the
        // source.
        SUPPORT_ASSERT((bytes->size()) == (records.getRecordSize()));
        std::memcpy(records.getRecord(0), bytes->data(), bytes->size());
        SUPPORT_ASSERT(isFast ? m_set.setFastMeterData(m_nSequence, records)
                           : m_set.setIndicatorData(m_nSequence, records));
    }
}

} // namespace amptest
