#pragma once
// The meter-data subscription service: clients subscribe to sets of meter addresses (amplifier
// channels) and group addresses (channel groups); each refresh brings the newest fast meter and
// indicator words of every address into its value record and recomputes the group summaries.
// Data comes from one IMeterDataSupplier per bridge, summaries from one IMeterDataConcentrator
// per channel group.
//
// The records a client reads are declared here, next to the handle that hands them out; the
// service class (CMeterDataService) inherits them, so they are also CMeterDataService::CMDValue
// and CMeterDataService::CMDSummary.
//
// Every operation takes the service's lock for its whole length. The service calls into the
// suppliers, which take their own buffer locks: the service's lock always comes first.
//
// The order of the virtual operations is fixed: add new ones only at the end.
#include "VorUzu/model/PropAddr.h"
#include "core/Prefetch.h"
#include "core/STLVector.h"

#include <bit>
#include <cstdint>
#include <vector>

class IMeterDataConcentrator;
class IMeterDataSupplier;

class IMeterDataService {
public:
    // One meter address of a set. Shared by every list of the set that names the address, so
    // that a channel and the same channel as a group member are one record.
    //
    // Every refresh reads and writes the words of thousands of records one after the other: a
    // record fills half a cache line and starts on a half, so each is one line to wait for,
    // never two.
    struct alignas(32) CMDValue {
        tagPROP_ADDR_BF address;
        bool present : 1 = false;       // a provider supplies the address
        uint32_t references : 31 = 0;   // list positions of the set that refer to the record
        // The set's flags for the record's provider, 1 when the last refresh brought new data
        // from it; for an address without provider, flags that stay 0.
        const uint32_t* fastChanged = nullptr;
        const uint32_t* indicatorChanged = nullptr;
        // Bits 0-4 flags, bits 5-9 a 5-bit level.
        uint32_t fastMeterWord = 0;
        // Bits 0-6 and 9-13 flags, bits 7-8 a 2-bit field.
        uint32_t indicatorWord = 0;
    };
    static_assert(sizeof(CMDValue) == 32, "a record is half a cache line");

    // The summary of one channel group of a set, written by the group's concentrator.
    struct CMDSummary {
        tagPROP_ADDR_BF groupAddress;
        bool updated = false;          // the last refresh changed the summary
        bool hasSource = false;        // a concentrator is registered for the group
        // counts[n]: present members whose fast meter word has bit n set; counts[1] also
        // counts the members that no provider supplies.
        uint32_t counts[4] = {0, 0, 0, 0};
        // Bits 0-4 the highest, bits 5-9 the lowest level of the present members.
        uint32_t levels = 0;
    };

    // Members folded toward a summary. Folds of disjoint member runs add up, so a bridge's
    // records folded once serve every group that holds all of them.
    struct CMDPartial {
        static constexpr uint32_t FLAG_COUNTS = 4;
        static constexpr uint32_t LEVEL_MASK = 0x1F;
        static constexpr uint32_t LEVEL_SHIFT = 5;
        static constexpr uint32_t LEVELS_FIELDS = 0x3FF;

        uint32_t counts[FLAG_COUNTS] = {0, 0, 0, 0};  // as the summary's
        uint32_t present = 0;
        uint32_t absent = 0;     // members no provider supplies (or without a record)
        uint32_t unchanged = 0;  // present members without new fast data
        // Bit n set when a present member's level is n: a fold of thousands of levels then
        // costs a shift and an or each, and folds add up by an or. The highest and the lowest
        // level are its highest and lowest bit.
        uint32_t levelsMet = 0;

        void addAbsent(uint32_t members)
        {
            absent += members;
            counts[1] += members;  // a member nobody supplies counts as one whose bit 1 is set
        }
        // The flags of a present member's fast meter word, and its level.
        void addFlags(uint32_t word)
        {
            for (uint32_t bit = 0; bit < FLAG_COUNTS; ++bit)
                counts[bit] += (word >> bit) & 1u;
        }
        static uint32_t levelBit(uint32_t word) { return 1u << ((word >> LEVEL_SHIFT) & LEVEL_MASK); }
        void addLevel(uint32_t word) { levelsMet |= levelBit(word); }
        // The levels of present members' records, none of them null; the loop is the whole of
        // a bridge's fold once its flags are known, so it keeps four marks the processor can
        // fill side by side.
        void addLevels(const std::vector<CMDValue*>& records)
        {
            uint32_t met0 = 0, met1 = 0, met2 = 0, met3 = 0;
            const size_t count = records.size();
            size_t n = 0;
            for (; n + 4 <= count; n += 4) {
                met0 |= levelBit(records[n]->fastMeterWord);
                met1 |= levelBit(records[n + 1]->fastMeterWord);
                met2 |= levelBit(records[n + 2]->fastMeterWord);
                met3 |= levelBit(records[n + 3]->fastMeterWord);
            }
            for (; n < count; ++n)
                met0 |= levelBit(records[n]->fastMeterWord);
            levelsMet |= met0 | met1 | met2 | met3;
        }
        void add(const CMDValue* record)
        {
            if (record == nullptr || !record->present) {
                addAbsent(1);
                return;
            }
            ++present;
            if (record->fastChanged == nullptr || *record->fastChanged == 0)
                ++unchanged;
            addFlags(record->fastMeterWord);
            addLevel(record->fastMeterWord);
        }
        void add(const std::vector<CMDValue*>& records)
        {
            // The records lie apart on the heap: each one waits for memory in turn unless
            // asked for some records ahead.
            constexpr size_t ahead = 16;
            for (size_t n = 0; n < records.size(); ++n) {
                if (const CMDValue* next = n + ahead < records.size() ? records[n + ahead] : nullptr)
                    prefetchBytes(lineAt(next));
                add(records[n]);
            }
        }
        void add(const CMDPartial& other)
        {
            for (uint32_t bit = 0; bit < FLAG_COUNTS; ++bit)
                counts[bit] += other.counts[bit];
            present += other.present;
            absent += other.absent;
            unchanged += other.unchanged;
            levelsMet |= other.levelsMet;
        }
        // Every member present and none with new fast data: the summary stays as it is.
        bool isUnchanged() const { return unchanged == present + absent; }
        // Writes the counts and the levels, leaving the summary's other bits.
        void writeTo(CMDSummary& summary) const
        {
            for (uint32_t bit = 0; bit < FLAG_COUNTS; ++bit)
                summary.counts[bit] = counts[bit];
            const uint32_t highest = levelsMet == 0 ? 0 : uint32_t(std::bit_width(levelsMet)) - 1;
            const uint32_t lowest = levelsMet == 0 ? 0 : uint32_t(std::countr_zero(levelsMet));
            const uint32_t levels = present == 0 ? 0 : highest | (lowest << LEVEL_SHIFT);
            summary.levels = (summary.levels & ~LEVELS_FIELDS) | levels;
        }
    };

    // Positions first to first + count - 1 of a set's address list, whose records one provider
    // supplies (or none: orphans). Its counters count up at each refresh that changed a word of
    // those records in more than the fast meter level, which moves with nearly every message:
    // a reader that saw the same counts may pass the run by.
    struct CValueRun {
        size_t first = 0;
        size_t count = 0;
        const uint32_t* indicatorChanges = nullptr;  // an indicator word changed
        const uint32_t* flagChanges = nullptr;       // a fast meter word's flags changed
    };

    // The runs of a set's address list. layout counts up whenever the list or its runs change,
    // or a record comes or goes with its provider: a reader that saw another layout reads every
    // record again.
    struct CValueRuns {
        uint32_t layout = 0;
        std::vector<CValueRun> runs;
    };

    // A set as its client holds it. The two lists stay valid (and in the order the client gave)
    // until the client changes them or deletes the set; the runs are made again by the refresh
    // after a change.
    struct CSetHandle {
        uint32_t setNumber = 0;
        const std::vector<CMDValue*>* values = nullptr;
        const std::vector<CMDSummary*>* summaries = nullptr;
        const CValueRuns* runs = nullptr;
    };

    virtual ~IMeterDataService() = default;

    // Makes a new set (numbers count up from 0 and are never reused) and fills the handle.
    virtual void createSet(CSetHandle& handle, const CSTLVector<tagPROP_ADDR_BF>& addresses,
                           const CSTLVector<tagPROP_ADDR_BF>& groupAddresses) = 0;
    // False for an unknown set.
    virtual bool refreshSet(uint32_t setNumber) = 0;
    virtual bool deleteSet(uint32_t setNumber) = 0;
    // The list operations read the set number from the handle; false for an unknown set (the
    // handle is left alone), else they refill the handle's lists whatever their result.
    // Appending refuses (false, nothing changes) when a given address is already in the list.
    virtual bool appendSetGroups(CSetHandle& handle, const CSTLVector<tagPROP_ADDR_BF>& groupAddresses) = 0;
    virtual bool appendSetAddresses(CSetHandle& handle, const CSTLVector<tagPROP_ADDR_BF>& addresses) = 0;
    // Removing refuses (false, nothing changes) unless every given address is in the list and
    // none is given twice.
    virtual bool removeSetGroups(CSetHandle& handle, const CSTLVector<tagPROP_ADDR_BF>& groupAddresses) = 0;
    virtual bool removeSetAddresses(CSetHandle& handle, const CSTLVector<tagPROP_ADDR_BF>& addresses) = 0;
    // Fetches every provider's address list and every source's member list again.
    virtual void updateLists() = 0;
    // False when the supplier is already registered (or every provider slot is taken).
    virtual bool addProvider(IMeterDataSupplier* supplier) = 0;
    // False when the supplier is not registered.
    virtual bool removeProvider(IMeterDataSupplier* supplier) = 0;
    // False when the group address already has a source.
    virtual bool addSource(IMeterDataConcentrator* concentrator, tagPROP_ADDR_BF groupAddress) = 0;
    // False when no source has this concentrator.
    virtual bool removeSource(IMeterDataConcentrator* concentrator) = 0;
    // The list becomes the given addresses in their order (an address named twice refers twice
    // to one record). A record of an address that stays is kept, with its data.
    virtual bool replaceSetAddresses(CSetHandle& handle, const CSTLVector<tagPROP_ADDR_BF>& addresses) = 0;
    // The list comes to hold the given addresses with the least change: the positions of
    // addresses not given leave, the others stay where they are, and given addresses the list
    // lacks are appended in their order (each once).
    virtual bool editSetAddresses(CSetHandle& handle, const CSTLVector<tagPROP_ADDR_BF>& addresses) = 0;
    // Which words of its records a set's readers read (READS_*), the changed flags and run
    // counters of those words with them. A new set's read all. A refresh takes the data of
    // words nobody reads without copying it into the records: those words, their changed flags
    // and counters stay as they were. The first refresh after a reader wants them again brings
    // the newest words a bridge offers, taken or not, and marks them changed (a bridge offering
    // none, the next it sends). A set with groups copies the fast meter words always: its
    // summaries read them. False for an unknown set.
    enum : uint32_t {
        READS_INDICATOR_WORDS = 1,
        READS_FAST_METER_WORDS = 2,
        READS_ALL_WORDS = READS_INDICATOR_WORDS | READS_FAST_METER_WORDS,
    };
    virtual bool setWordsRead(uint32_t setNumber, uint32_t words) = 0;
    // Every record and summary of the set as a new set's: no words, no changes, and the newest
    // words each bridge offers brought by the next refresh (a bridge offering none, the next it
    // sends). The lists, the records' identities and the words read stay. False for an unknown
    // set.
    virtual bool resetSet(uint32_t setNumber) = 0;
};
