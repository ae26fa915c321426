#pragma once
// The meter data of one bridge as the meter-data service sees it: a versioned list of meter
// addresses, and the newest words for them.
//
// The order of the virtual operations is fixed: add new ones only at the end.
#include "VorUzu/model/IMeterDataService.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class IMeterDataSupplier {
public:
    // Results of getChangeState.
    enum : int {
        CHANGE_STALE_LIST = 0,   // the caller's address list is stale: fetch it again
        CHANGE_NONE = 1,
        CHANGE_INDICATOR = 2,
        CHANGE_FAST = 3,
        CHANGE_BOTH = 4,
    };

    virtual ~IMeterDataSupplier() = default;

    // The version of the current address list.
    virtual uint32_t getListVersion() = 0;
    virtual void getAddressList(uint32_t& version, CSTLVector<tagPROP_ADDR_BF>& addresses) = 0;
    // Copies data the caller has not taken yet into its records: one record per address of the
    // list of the given version, in list order. A part (fast meter or indicator data) is new
    // when its sequence number differs from the caller's, which is then updated.
    virtual int getChangeState(uint32_t version, uint32_t& fastSequence, uint32_t& indicatorSequence,
                               const std::vector<IMeterDataService::CMDValue*>& outputs) = 0;
    // The supplier's own memory, which getChangeState reads first. A reader going through every
    // bridge asks the processor for the next supplier's while it reads this one (the bytes are
    // prefetched, never read). Asked once, when the supplier is added; none by default.
    virtual std::span<const std::byte> getOwnBytes() const { return {}; }
    // getChangeState, also telling which words it changed in the outputs beyond the fast meter
    // level (WORDS_*). Without a look at the words every part taken counts as changed.
    enum : uint32_t {
        WORDS_INDICATOR = 1,   // an indicator word
        WORDS_FAST_FLAGS = 2,  // the flags of a fast meter word
    };
    virtual int takeChanges(uint32_t version, uint32_t& fastSequence, uint32_t& indicatorSequence,
                            const std::vector<IMeterDataService::CMDValue*>& outputs, uint32_t& changedWords)
    {
        const int result = getChangeState(version, fastSequence, indicatorSequence, outputs);
        changedWords = 0;
        if (result == CHANGE_FAST || result == CHANGE_BOTH)
            changedWords |= WORDS_FAST_FLAGS;
        if (result == CHANGE_INDICATOR || result == CHANGE_BOTH)
            changedWords |= WORDS_INDICATOR;
        return result;
    }
    // takeChanges for a reader that does not read every word now: a new part is taken (its
    // sequence passed on, the result and the taken state as takeChanges gives them) but its
    // words are copied only when asked for, so the buffer is not folded into for the reader's
    // sake. Words not copied stay offered until newer data replaces them: a later takeChanges
    // with the sequence the reader copied last copies them. By default every word is copied,
    // which such a reader does not mind.
    virtual int takeChangesCopying(uint32_t version, uint32_t& fastSequence, uint32_t& indicatorSequence,
                                   const std::vector<IMeterDataService::CMDValue*>& outputs, uint32_t& changedWords,
                                   bool /*fastWords*/, bool /*indicatorWords*/)
    {
        return takeChanges(version, fastSequence, indicatorSequence, outputs, changedWords);
    }
    // What a reader copied last into its outputs, per part: the stamp the supplier gave those
    // words, 0 for none. The reader zeroes a stamp whenever its outputs become other records.
    struct CCopiedStamps {
        uint64_t fast = 0;
        uint64_t indicator = 0;
    };
    // takeChangesCopying for a reader that keeps the stamps of what it copied: a supplier that
    // stamps the words it offers takes a part whose stamp is the reader's without a copy (the
    // outputs hold its words already: nothing is written, no change told), and gives the reader
    // the stamp of each part it copies. By default nothing is stamped.
    virtual int takeChangesStamped(uint32_t version, uint32_t& fastSequence, uint32_t& indicatorSequence,
                                   const std::vector<IMeterDataService::CMDValue*>& outputs, uint32_t& changedWords,
                                   bool fastWords, bool indicatorWords, CCopiedStamps& copied)
    {
        copied = {};
        return takeChangesCopying(version, fastSequence, indicatorSequence, outputs, changedWords, fastWords,
                                  indicatorWords);
    }
};
