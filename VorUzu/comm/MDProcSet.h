#pragma once
// One buffer of a bridge's processed meter data: the raw records of the last fast meter and
// indicator messages, one cluster per topology position (per physical device), and the words
// decoded from them per meter address.
//
// The two words of a meter address:
//   fast meter word  bits 0-4 flags, bits 5-9 a 5-bit level
//   indicator word   bits 0-6 and 9-13 flags, bits 7-8 a 2-bit field
// When data arrives faster than it is read, merge folds it in: flags are OR-ed, and the level
// and the 2-bit field keep the larger value until the reader takes them.
//
// The entries of every cluster lie in one block of the set, cluster after cluster in the order
// of the cluster list: a fold walks both sets' blocks from start to end, which the processor
// streams, instead of an allocation per cluster reached through the cluster.
//
// Each part offered carries a stamp of its words: two offers with the same stamp hold the same
// words of that part, so a reader that keeps the stamp of what it copied skips the copy of an
// offer with that stamp. The owner of the two buffers counts the stamps for both: a stamp is
// given when the words differ from the buffer offered before, and kept by a fold that changed
// none of them.
//
// Nothing here locks: the double buffer's owner decides who touches which buffer. A set is
// never copied, because its clusters point at its flags and its entries, and its value lists at
// its entries.
#include "VorUzu/model/IMeterDataService.h"
#include "VorUzu/model/PropAddr.h"
#include "core/STLVector.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class CMsgRecords;

class CMDProcSet {
public:
    static constexpr uint32_t FAST_RECORD_SIZE = 12;
    static constexpr uint32_t INDICATOR_RECORD_SIZE = 13;

    // The records of one topology position and the words of the meter addresses of the device
    // bound there, which that device's decoder writes.
    class CMDCluster {
    public:
        // The words alone: the set's address list says whose they are. Every datagram's decode
        // and fold walk these entries, so each byte here is one the cache must hold per channel.
        struct CEntry {
            uint32_t fastMeterWord = 0;
            uint32_t indicatorWord = 0;
        };

        void setFlagPointers(const bool* newFast, const bool* newIndicator);

        // The entries of the device's meter addresses, in the set's block; none until laid out.
        std::span<CEntry> getEntries() { return {m_pEntries, m_nEntries}; }
        std::span<const CEntry> getEntries() const { return {m_pEntries, m_nEntries}; }
        // Whether the record is the one the message just stored brought; the decoder reads only
        // new records.
        bool isNewFast() const { return *m_pNewFast; }
        bool isNewIndicator() const { return *m_pNewIndicator; }
        // The records as received, the first 32 bits of each a host-order value.
        const uint8_t* getFastMeterRecord() const { return m_fastMeterRecord; }
        const uint8_t* getIndicatorRecord() const { return m_indicatorRecord; }

    private:
        friend class CMDProcSet;

        CEntry* m_pEntries = nullptr;
        size_t m_nEntries = 0;
        uint8_t m_indicatorRecord[INDICATOR_RECORD_SIZE] = {};
        uint8_t m_fastMeterRecord[FAST_RECORD_SIZE] = {};
        static constexpr bool NEVER = false;
        const bool* m_pNewFast = &NEVER;
        const bool* m_pNewIndicator = &NEVER;
    };

    CMDProcSet();
    virtual ~CMDProcSet() = default;
    CMDProcSet(const CMDProcSet&) = delete;
    CMDProcSet& operator=(const CMDProcSet&) = delete;

    // clearValues, then removeClusters: empty as after construction.
    void reset();
    // Readies the set for a message pair: the same topology key and record count keep the
    // clusters and the layout and clear what the set offers; otherwise the set gets recordCount
    // fresh clusters and no layout.
    void prepare(uint32_t topologyKey, uint32_t recordCount);
    // Store the records of a message; false (nothing stored) when their count is not the
    // cluster count or their size is not the kind's.
    bool setFastMeterData(uint32_t sequence, const CMsgRecords& records);
    bool setIndicatorData(uint32_t sequence, const CMsgRecords& records);
    // Lays the set out for the processor's registry: clusterIndices[i] is the topology position
    // of the device that addresses[i] belongs to, the addresses of one device adjacent. An
    // address whose position has no cluster (the message carried fewer records than the
    // topology has devices) is not laid out: its words read as 0.
    void setup(uint32_t version, const CSTLVector<tagPROP_ADDR_BF>& addresses,
               const CSTLVector<uint32_t>& clusterIndices);
    // Offers the parts that the message just stored brought.
    void commit();
    // Folds the newer set into this one; false (nothing changed) when the two are laid out for
    // another version, topology key or record count. The taken flags stay; a part whose words
    // the fold changed gets a stamp after lastStamp, which is counted up.
    bool merge(const CMDProcSet& newer, uint64_t& lastStamp);
    // Stamps the parts this set offers in place of the offered set: a part among partsRead
    // (IMeterDataService::READS_*) keeps the offered part's stamp when both are laid out alike
    // and hold the same words; any other part gets a stamp after lastStamp. A set's stamps mean
    // nothing between its commit and this call.
    void stampAfter(const CMDProcSet& offered, uint64_t& lastStamp, uint32_t partsRead);
    // outputs[i]'s word := the word of the set's address i, for as many outputs as both have.
    void copyFastValues(const std::vector<IMeterDataService::CMDValue*>& outputs) const;
    void copyIndicatorValues(const std::vector<IMeterDataService::CMDValue*>& outputs) const;
    void getAddresses(uint32_t& version, CSTLVector<tagPROP_ADDR_BF>& addresses) const;
    // Forgets the layout and what the set offers; the clusters and their records stay.
    void clearValues();
    // Forgets the clusters with the layout, the topology key and what was just stored.
    void removeClusters();

    // For the processor.
    uint32_t getTopologyKey() const { return m_nTopologyKey; }
    uint32_t getVersion() const { return m_nVersion; }
    size_t getClusterCount() const { return m_clusters.size(); }
    // The clusters holding entries, in the order the address list reaches them; null beyond.
    size_t getClusterListSize() const { return m_clusterList.size(); }
    CMDCluster* getListedCluster(size_t k) const { return k < m_clusterList.size() ? m_clusterList[k] : nullptr; }

    // For the reader. A part is unread while it is valid and not taken.
    bool hasUnreadData() const;
    bool isFastValid() const { return m_fast.valid; }
    bool isIndicatorValid() const { return m_indicator.valid; }
    bool isNewFast() const { return m_fast.fresh; }
    bool isNewIndicator() const { return m_indicator.fresh; }
    uint32_t getFastSequence() const { return m_fast.sequence; }
    uint32_t getIndicatorSequence() const { return m_indicator.sequence; }
    // Marks the part taken and copies it (as copyFastValues) when its sequence differs from the
    // reader's, which then becomes the set's; true when the part was new to the reader.
    // changedWords tells whether the copy changed an output's word in more than the fast meter
    // level (any bit of an indicator word). copiedStamp is the stamp of the words the reader
    // copied into the outputs last (0: none): a part with that stamp holds those words, so it is
    // taken without a copy; after a copy it is the part's stamp.
    bool takeFast(uint32_t& readerSequence, uint64_t& copiedStamp,
                  const std::vector<IMeterDataService::CMDValue*>& outputs, bool& changedWords);
    bool takeIndicator(uint32_t& readerSequence, uint64_t& copiedStamp,
                       const std::vector<IMeterDataService::CMDValue*>& outputs, bool& changedWords);

private:
    // What the fast meter part and the indicator part differ in.
    struct CPartKind {
        uint32_t recordSize;
        // Copies a message's records (one block, count as the clusters) into the clusters.
        void (*storeRecords)(std::vector<CMDCluster>& clusters, const uint8_t* records);
        uint32_t CMDCluster::CEntry::*entryWord;
        uint32_t IMeterDataService::CMDValue::*valueWord;
        uint32_t orMask;      // flag bits, OR-ed by merge
        uint32_t maxMask;     // the field that keeps the larger value
        uint32_t movingMask;  // bits that move with nearly every message: no news to a reader
    };
    static const CPartKind FAST_KIND;
    static const CPartKind INDICATOR_KIND;

    struct CPart {
        explicit CPart(const CPartKind* partKind) : kind(partKind) {}

        const CPartKind* kind;
        bool fresh = false;          // the message just stored brought this part
        bool valid = false;          // the set offers this part
        bool taken = false;          // the reader has taken it
        uint32_t pendingSequence = 0;
        uint32_t sequence = 0;
        uint64_t stamp = 0;          // of the words offered; 0: none
        // The word of every address in list order; null for an address not laid out.
        std::vector<uint32_t*> values;
    };

    bool store(CPart& part, uint32_t sequence, const CMsgRecords& records);
    // The record size known when compiled: each record's copy is a few moves, not a call.
    template <uint32_t Size, uint8_t (CMDCluster::*Record)[Size]>
    static void storeRecordsOf(std::vector<CMDCluster>& clusters, const uint8_t* records);
    static void commitPart(CPart& part);
    // How merge turns a word and the newer set's word of the same address into one.
    struct CFold {
        uint32_t wordMask;   // the word's bits kept
        uint32_t otherMask;  // the newer word's bits OR-ed in
        uint32_t maxMask;    // the field that keeps the larger value
        uint32_t apply(uint32_t word, uint32_t other) const { return foldWord(word, other, wordMask, otherMask, maxMask); }
    };
    // The fields that keep their peak lie below bit 31, so they compare as signed numbers,
    // which vector instructions do without the extra steps an unsigned comparison takes.
    static uint32_t foldWord(uint32_t word, uint32_t other, uint32_t wordMask, uint32_t otherMask, uint32_t maxMask)
    {
        const auto peak = std::max(static_cast<int32_t>(word & maxMask), static_cast<int32_t>(other & maxMask));
        return (word & wordMask) | (other & otherMask) | static_cast<uint32_t>(peak);
    }
    static CFold foldFor(const CPart& into, const CPart& newer);
    // Folds count entries of from into into's; the bits of the fast meter words ([0]) and of the
    // indicator words ([1]) that the fold changed.
    static std::array<uint32_t, 2> foldEntries(CMDCluster::CEntry* into, const CMDCluster::CEntry* from, size_t count,
                                               const CFold& fast, const CFold& indicator);
    // The bits in which count entries of a and b differ, as foldEntries gives them, for the parts
    // among partsRead; the walk ends once each of those is known to differ, so a part may have
    // more bits differing than given. A part not among them reads as differing in every bit.
    static std::array<uint32_t, 2> differingBits(const CMDCluster::CEntry* a, const CMDCluster::CEntry* b, size_t count,
                                                 uint32_t partsRead);
    // changedBits: the bits of the part's words the fold changed.
    static void finishMerge(CPart& into, const CPart& newer, uint32_t changedBits, uint64_t& lastStamp);
    bool isLaidOutAs(const CMDProcSet& other) const;
    // True when an output's word changed outside the kind's moving bits.
    bool copyPart(const CPart& part, const std::vector<IMeterDataService::CMDValue*>& outputs) const;
    // outputs[i]'s word := wordAt(i) for i below count; the bits that differed, OR-ed.
    template <typename TWordAt>
    static uint32_t copyWords(uint32_t IMeterDataService::CMDValue::*word,
                              const std::vector<IMeterDataService::CMDValue*>& outputs, size_t count,
                              TWordAt wordAt);
    bool takePart(CPart& part, uint32_t& readerSequence, uint64_t& copiedStamp,
                  const std::vector<IMeterDataService::CMDValue*>& outputs, bool& changedWords);

    std::vector<CMDCluster> m_clusters;
    std::vector<CMDCluster*> m_clusterList;
    // Every laid-out address's entry, the clusters' in the order of the cluster list.
    std::vector<CMDCluster::CEntry> m_entries;
    CSTLVector<tagPROP_ADDR_BF> m_addresses;
    CPart m_fast{&FAST_KIND};
    CPart m_indicator{&INDICATOR_KIND};
    // Every address of the list laid out, address i at entry i (the addresses of each device
    // adjacent and the devices in the order of the cluster list): a copy then reads the block
    // in order instead of through the word pointers.
    bool m_bEntriesInListOrder = false;
    uint32_t m_nVersion = 0;       // 0: not laid out
    uint32_t m_nTopologyKey = 0;
};
