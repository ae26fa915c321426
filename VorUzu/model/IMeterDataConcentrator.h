#pragma once
// A channel group as a source of the meter-data service: its member list with a version, and
// the summary of its members' fast meter words.
//
// The order of the virtual operations is fixed: add new ones only at the end.
#include "VorUzu/model/IMeterDataService.h"

#include <cstdint>
#include <vector>

class IMeterDataConcentrator {
public:
    // Results of summarize.
    enum : int {
        SUMMARY_UNCHANGED = 0,   // every member present and none with new fast data: nothing written
        SUMMARY_WRITTEN = 1,
        SUMMARY_STALE_LIST = 2,  // the version is not the member list's: nothing written
    };

    virtual ~IMeterDataConcentrator() = default;

    // The member list's version changes whenever the members change.
    virtual void getMemberAddresses(uint32_t& version, CSTLVector<tagPROP_ADDR_BF>& members) = 0;
    // Summarises the members' records, given in the order of the member list of that version.
    virtual int summarize(uint32_t version, IMeterDataService::CMDSummary& summary,
                          const std::vector<IMeterDataService::CMDValue*>& members) = 0;
    // summarize, from the members of the list of that version folded already: the service
    // folds a bridge's records once for every group that holds all of them.
    virtual int summarizeFolded(uint32_t version, IMeterDataService::CMDSummary& summary,
                                const IMeterDataService::CMDPartial& members) = 0;

protected:
    // What both summarize calls do with the members folded.
    static int writeSummary(const IMeterDataService::CMDPartial& members, IMeterDataService::CMDSummary& summary)
    {
        if (members.isUnchanged())
            return SUMMARY_UNCHANGED;
        members.writeTo(summary);
        return SUMMARY_WRITTEN;
    }
};
