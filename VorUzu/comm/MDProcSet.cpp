#include "VorUzu/comm/MDProcSet.h"

#include "VorUzu/comm/MsgRecords.h"
#include "core/Prefetch.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <type_traits>

template <uint32_t Size, uint8_t (CMDProcSet::CMDCluster::*Record)[Size]>
void CMDProcSet::storeRecordsOf(std::vector<CMDCluster>& clusters, const uint8_t* records)
{
    for (CMDCluster& cluster : clusters) {
        std::memcpy(cluster.*Record, records, Size);
        records += Size;
    }
}

const CMDProcSet::CPartKind CMDProcSet::FAST_KIND = {
    FAST_RECORD_SIZE,
    &CMDProcSet::storeRecordsOf<FAST_RECORD_SIZE, &CMDCluster::m_fastMeterRecord>,
    &CMDCluster::CEntry::fastMeterWord,
    &IMeterDataService::CMDValue::fastMeterWord,
    0x001Fu,  // bits 0-4
    0x03E0u,  // bits 5-9, the level
    0x03E0u,  // the level
};

const CMDProcSet::CPartKind CMDProcSet::INDICATOR_KIND = {
    INDICATOR_RECORD_SIZE,
    &CMDProcSet::storeRecordsOf<INDICATOR_RECORD_SIZE, &CMDCluster::m_indicatorRecord>,
    &CMDCluster::CEntry::indicatorWord,
    &IMeterDataService::CMDValue::indicatorWord,
    0x3E7Fu,  // bits 0-6 and 9-13
    0x0180u,  // bits 7-8
    0u,
};

void CMDProcSet::CMDCluster::setFlagPointers(const bool* newFast, const bool* newIndicator)
{
    m_pNewFast = newFast != nullptr ? newFast : &NEVER;
    m_pNewIndicator = newIndicator != nullptr ? newIndicator : &NEVER;
}

CMDProcSet::CMDProcSet()
{
    reset();
}

void CMDProcSet::reset()
{
    clearValues();
    removeClusters();
}

void CMDProcSet::clearValues()
{
    for (CPart* part : {&m_fast, &m_indicator}) {
        part->valid = false;
        part->taken = false;
        part->sequence = 0;
        part->stamp = 0;
        part->values.clear();
    }
    m_nVersion = 0;
    m_bEntriesInListOrder = false;
    m_clusterList.clear();
    for (CMDCluster& cluster : m_clusters) {
        cluster.m_pEntries = nullptr;
        cluster.m_nEntries = 0;
    }
    m_entries.clear();
}

void CMDProcSet::removeClusters()
{
    // The layout points into the clusters: it goes with them.
    clearValues();
    for (CPart* part : {&m_fast, &m_indicator}) {
        part->fresh = false;
        part->pendingSequence = 0;
    }
    m_nTopologyKey = 0;
    m_clusters.clear();
}

void CMDProcSet::prepare(uint32_t topologyKey, uint32_t recordCount)
{
    // A record count other than the clusters' is treated as a new topology too: kept clusters
    // would refuse every later message of the key, and one stray datagram would stop the
    // bridge's live data until its topology changed.
    if (topologyKey == m_nTopologyKey && recordCount == m_clusters.size()) {
        for (CPart* part : {&m_fast, &m_indicator}) {
            part->fresh = false;
            part->valid = false;
            part->taken = false;
            part->pendingSequence = 0;
            part->sequence = 0;
        }
        return;
    }
    reset();
    m_nTopologyKey = topologyKey;
    m_clusters.resize(recordCount);
    for (CMDCluster& cluster : m_clusters)
        cluster.setFlagPointers(&m_fast.fresh, &m_indicator.fresh);
}

bool CMDProcSet::store(CPart& part, uint32_t sequence, const CMsgRecords& records)
{
    const CPartKind& kind = *part.kind;
    if (records.getRecordSize() != kind.recordSize || records.getCount() < 0
        || static_cast<size_t>(records.getCount()) != m_clusters.size())
        return false;
    if (!m_clusters.empty())
        kind.storeRecords(m_clusters, records.getRecord(0));
    part.fresh = true;
    part.pendingSequence = sequence;
    return true;
}

bool CMDProcSet::setFastMeterData(uint32_t sequence, const CMsgRecords& records)
{
    return store(m_fast, sequence, records);
}

bool CMDProcSet::setIndicatorData(uint32_t sequence, const CMsgRecords& records)
{
    return store(m_indicator, sequence, records);
}

void CMDProcSet::setup(uint32_t version, const CSTLVector<tagPROP_ADDR_BF>& addresses,
                       const CSTLVector<uint32_t>& clusterIndices)
{
    clearValues();
    m_nVersion = version;
    m_addresses = addresses;

    // The cluster of each address, or none when its position has no record (the message
    // carried fewer records than the topology has devices): such an address is not laid out.
    const int32_t count = addresses.size();
    const auto clusterOf = [&](int32_t i) -> CMDCluster* {
        uint32_t index = 0;
        if (!clusterIndices.getAt(i, index) || index >= m_clusters.size())
            return nullptr;
        return &m_clusters[index];
    };

    // Count first: a cluster joins the list with its first address, so that it is listed once
    // even if a device's addresses were not adjacent, and its entries get a run of the block.
    size_t laidOut = 0;
    for (int32_t i = 0; i < count; ++i) {
        CMDCluster* cluster = clusterOf(i);
        if (cluster == nullptr)
            continue;
        if (cluster->m_nEntries == 0)
            m_clusterList.push_back(cluster);
        ++cluster->m_nEntries;
        ++laidOut;
    }
    // The block is sized once, before anything points into it.
    m_entries.resize(laidOut);
    size_t start = 0;
    for (CMDCluster* cluster : m_clusterList) {
        cluster->m_pEntries = m_entries.data() + start;
        start += cluster->m_nEntries;
    }

    // One word pointer per address, in address order, so that the reader's records line up
    // with the address list whatever was laid out. With the addresses of one device adjacent
    // this is the order of the block.
    std::vector<size_t> taken(m_clusters.size(), 0);
    for (CPart* part : {&m_fast, &m_indicator})
        part->values.reserve(static_cast<size_t>(count));
    bool inListOrder = true;
    for (int32_t i = 0; i < count; ++i) {
        CMDCluster* cluster = clusterOf(i);
        if (cluster == nullptr) {
            m_fast.values.push_back(nullptr);
            m_indicator.values.push_back(nullptr);
            inListOrder = false;
            continue;
        }
        CMDCluster::CEntry& entry = cluster->m_pEntries[taken[static_cast<size_t>(cluster - m_clusters.data())]++];
        inListOrder = inListOrder && &entry == m_entries.data() + i;
        entry = CMDCluster::CEntry{};
        m_fast.values.push_back(&(entry.*FAST_KIND.entryWord));
        m_indicator.values.push_back(&(entry.*INDICATOR_KIND.entryWord));
    }
    m_bEntriesInListOrder = inListOrder;
}

void CMDProcSet::commitPart(CPart& part)
{
    if (!part.fresh)
        return;
    part.sequence = part.pendingSequence;
    part.valid = true;
    part.taken = false;
    part.fresh = false;
}

void CMDProcSet::commit()
{
    commitPart(m_fast);
    commitPart(m_indicator);
}

bool CMDProcSet::hasUnreadData() const
{
    return (m_fast.valid && !m_fast.taken) || (m_indicator.valid && !m_indicator.taken);
}

CMDProcSet::CFold CMDProcSet::foldFor(const CPart& into, const CPart& newer)
{
    const CPartKind& kind = *into.kind;
    if (!newer.valid)
        return {~0u, 0u, 0u};  // the word stays
    if (!into.valid)
        return {0u, ~0u, 0u};  // the newer word replaces it
    // Flags OR-ed, the field at its peak, the other bits kept.
    return {~kind.maxMask, kind.orMask, kind.maxMask};
}

void CMDProcSet::finishMerge(CPart& into, const CPart& newer, uint32_t changedBits, uint64_t& lastStamp)
{
    if (!newer.valid)
        return;
    // A part the set did not offer held no words anyone copied, whatever its entries hold.
    if (!into.valid || changedBits != 0)
        into.stamp = ++lastStamp;
    into.valid = true;
    into.sequence = newer.sequence;
}

bool CMDProcSet::isLaidOutAs(const CMDProcSet& other) const
{
    return other.m_nVersion == m_nVersion && other.m_nTopologyKey == m_nTopologyKey
           && other.m_clusters.size() == m_clusters.size() && other.m_entries.size() == m_entries.size();
}

std::array<uint32_t, 2> CMDProcSet::foldEntries(CMDCluster::CEntry* into, const CMDCluster::CEntry* from, size_t count,
                                                const CFold& fast, const CFold& indicator)
{
    // Four entries at a time, as eight words with a fold per word: the compiler makes a few
    // vector operations of a block, where it took some thirty instructions an entry.
    constexpr size_t BLOCK = 4;
    constexpr size_t WORDS = 2 * BLOCK;
    static_assert(sizeof(CMDCluster::CEntry) == 2 * sizeof(uint32_t) && std::is_trivially_copyable_v<CMDCluster::CEntry>
                      && offsetof(CMDCluster::CEntry, fastMeterWord) == 0
                      && offsetof(CMDCluster::CEntry, indicatorWord) == sizeof(uint32_t),
                  "an entry is its fast meter word and its indicator word");
    uint32_t wordMasks[WORDS], otherMasks[WORDS], maxMasks[WORDS];
    for (size_t k = 0; k < WORDS; ++k) {
        const CFold& fold = k % 2 == 0 ? fast : indicator;
        wordMasks[k] = fold.wordMask;
        otherMasks[k] = fold.otherMask;
        maxMasks[k] = fold.maxMask;
    }
    uint32_t changed[WORDS] = {};
    size_t j = 0;
    for (; j + BLOCK <= count; j += BLOCK) {
        uint32_t words[WORDS], others[WORDS];
        std::memcpy(words, into + j, sizeof words);
        std::memcpy(others, from + j, sizeof others);
        for (size_t k = 0; k < WORDS; ++k) {
            const uint32_t folded = foldWord(words[k], others[k], wordMasks[k], otherMasks[k], maxMasks[k]);
            changed[k] |= folded ^ words[k];
            words[k] = folded;
        }
        std::memcpy(into + j, words, sizeof words);
    }
    std::array<uint32_t, 2> changedBits = {};
    for (size_t k = 0; k < WORDS; ++k)
        changedBits[k % 2] |= changed[k];
    for (; j < count; ++j) {
        const uint32_t fastWord = fast.apply(into[j].fastMeterWord, from[j].fastMeterWord);
        const uint32_t indicatorWord = indicator.apply(into[j].indicatorWord, from[j].indicatorWord);
        changedBits[0] |= fastWord ^ into[j].fastMeterWord;
        changedBits[1] |= indicatorWord ^ into[j].indicatorWord;
        into[j].fastMeterWord = fastWord;
        into[j].indicatorWord = indicatorWord;
    }
    return changedBits;
}

bool CMDProcSet::merge(const CMDProcSet& newer, uint64_t& lastStamp)
{
    if (!isLaidOutAs(newer))
        return false;
    // The same version, key and record count give the same layout: the two blocks hold the same
    // addresses in the same order, and both words of an address are folded at once from memory
    // that lies together, where the address-order word pointers would be read (four lists of
    // them) for every address.
    const std::array<uint32_t, 2> changedBits = foldEntries(
        m_entries.data(), newer.m_entries.data(), m_entries.size(), foldFor(m_fast, newer.m_fast),
        foldFor(m_indicator, newer.m_indicator));
    finishMerge(m_fast, newer.m_fast, changedBits[0], lastStamp);
    finishMerge(m_indicator, newer.m_indicator, changedBits[1], lastStamp);
    return true;
}

std::array<uint32_t, 2> CMDProcSet::differingBits(const CMDCluster::CEntry* a, const CMDCluster::CEntry* b, size_t count,
                                                  uint32_t partsRead)
{
    // An entry as one number, its differences OR-ed: a few vector operations per cache line. The
    // meters move with nearly every message, so the walk stops as soon as every part read is
    // known to differ, which a block of two cache lines tells; with none read it never starts.
    using Entry = CMDCluster::CEntry;
    constexpr uint64_t FAST_BITS = std::bit_cast<uint64_t>(Entry{~0u, 0u});
    const uint64_t notRead = ((partsRead & IMeterDataService::READS_FAST_METER_WORDS) != 0 ? 0 : FAST_BITS)
                             | ((partsRead & IMeterDataService::READS_INDICATOR_WORDS) != 0 ? 0 : ~FAST_BITS);
    const auto differences = [](uint64_t bits) {
        const Entry entry = std::bit_cast<Entry>(bits);
        return std::array<uint32_t, 2>{entry.fastMeterWord, entry.indicatorWord};
    };
    // A part not read counts as differing from the start.
    uint64_t differing = notRead;
    const auto everyPartDiffers = [&differing] {
        return (differing & FAST_BITS) != 0 && (differing & ~FAST_BITS) != 0;
    };
    constexpr size_t BLOCK = 16;
    size_t j = 0;
    for (; j + BLOCK <= count && !everyPartDiffers(); j += BLOCK) {
        uint64_t block = 0;
        #pragma GCC unroll 16
        for (size_t k = 0; k < BLOCK; ++k)
            block |= std::bit_cast<uint64_t>(a[j + k]) ^ std::bit_cast<uint64_t>(b[j + k]);
        differing |= block;
    }
    for (; j < count && !everyPartDiffers(); ++j)
        differing |= std::bit_cast<uint64_t>(a[j]) ^ std::bit_cast<uint64_t>(b[j]);
    return differences(differing);
}

void CMDProcSet::stampAfter(const CMDProcSet& offered, uint64_t& lastStamp, uint32_t partsRead)
{
    // The comparison reads both blocks while this thread's caches still hold them, where a
    // reader would read both parts' words from another core to find them equal. A part nobody
    // copies is not compared: its stamp is never asked for.
    const std::array<uint32_t, 2> differences =
        isLaidOutAs(offered) && m_nVersion != 0
            ? differingBits(offered.m_entries.data(), m_entries.data(), m_entries.size(), partsRead)
            : std::array<uint32_t, 2>{~0u, ~0u};
    const auto stampPart = [&](CPart& part, const CPart& offeredPart, uint32_t differing) {
        if (!part.valid)
            part.stamp = 0;
        else if (offeredPart.valid && offeredPart.stamp != 0 && differing == 0)
            part.stamp = offeredPart.stamp;
        else
            part.stamp = ++lastStamp;
    };
    stampPart(m_fast, offered.m_fast, differences[0]);
    stampPart(m_indicator, offered.m_indicator, differences[1]);
}

template <typename TWordAt>
uint32_t CMDProcSet::copyWords(uint32_t IMeterDataService::CMDValue::*word,
                               const std::vector<IMeterDataService::CMDValue*>& outputs, size_t count, TWordAt wordAt)
{
    uint32_t changedBits = 0;
    // The outputs lie apart on the heap, and reading one (to tell a change) waits for its cache
    // line where a mere store would not: they are asked for some records ahead.
    constexpr size_t ahead = 48;
    for (size_t i = 0; i < count; ++i) {
        if (i + ahead < count)
            prefetchBytes(lineAt(&(outputs[i + ahead]->*word)));
        uint32_t& output = outputs[i]->*word;
        const uint32_t value = wordAt(i);
        // A word as it was is not stored again: its line stays clean, and stays valid in the
        // caches of the threads that read the records.
        if (output != value) {
            changedBits |= output ^ value;
            output = value;
        }
    }
    return changedBits;
}

bool CMDProcSet::copyPart(const CPart& part, const std::vector<IMeterDataService::CMDValue*>& outputs) const
{
    uint32_t IMeterDataService::CMDValue::*word = part.kind->valueWord;
    const size_t count = std::min(outputs.size(), part.values.size());
    uint32_t changedBits = 0;
    if (m_bEntriesInListOrder) {
        const CMDCluster::CEntry* entries = m_entries.data();
        uint32_t CMDCluster::CEntry::*entryWord = part.kind->entryWord;
        changedBits = copyWords(word, outputs, count, [&](size_t i) { return entries[i].*entryWord; });
    } else {
        const std::vector<uint32_t*>& values = part.values;
        changedBits = copyWords(word, outputs, count, [&](size_t i) { return values[i] != nullptr ? *values[i] : 0; });
    }
    return (changedBits & ~part.kind->movingMask) != 0;
}

void CMDProcSet::copyFastValues(const std::vector<IMeterDataService::CMDValue*>& outputs) const
{
    copyPart(m_fast, outputs);
}

void CMDProcSet::copyIndicatorValues(const std::vector<IMeterDataService::CMDValue*>& outputs) const
{
    copyPart(m_indicator, outputs);
}

bool CMDProcSet::takePart(CPart& part, uint32_t& readerSequence, uint64_t& copiedStamp,
                          const std::vector<IMeterDataService::CMDValue*>& outputs, bool& changedWords)
{
    changedWords = false;
    if (!part.valid || part.sequence == readerSequence)
        return false;
    readerSequence = part.sequence;
    part.taken = true;
    // The outputs hold these words already: the copy would find nothing to write.
    if (outputs.empty() || (part.stamp != 0 && part.stamp == copiedStamp))
        return true;
    changedWords = copyPart(part, outputs);
    copiedStamp = part.stamp;
    return true;
}

bool CMDProcSet::takeFast(uint32_t& readerSequence, uint64_t& copiedStamp,
                          const std::vector<IMeterDataService::CMDValue*>& outputs, bool& changedWords)
{
    return takePart(m_fast, readerSequence, copiedStamp, outputs, changedWords);
}

bool CMDProcSet::takeIndicator(uint32_t& readerSequence, uint64_t& copiedStamp,
                               const std::vector<IMeterDataService::CMDValue*>& outputs, bool& changedWords)
{
    return takePart(m_indicator, readerSequence, copiedStamp, outputs, changedWords);
}

void CMDProcSet::getAddresses(uint32_t& version, CSTLVector<tagPROP_ADDR_BF>& addresses) const
{
    version = m_nVersion;
    addresses = m_addresses;
}
