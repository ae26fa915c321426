#pragma once
// A consumer of live data (meter block, list view, detail page). Both calls come on the poll
// thread: a subscriber takes its own lock to change its items and posts to reach its window;
// it never waits for the user-interface thread.
#include "VorUzu/model/IMeterDataService.h"

class IPollSubscriber {
public:
    // The refreshed meter-data set, once per cycle.
    virtual void onPollData(IMeterDataService::CSetHandle* set) = 0;
    // Once per cycle, after every subscriber had its data.
    virtual void onPollCycle() = 0;
    // Whether the subscriber reads the groups' summaries: every cycle each group's summary is a
    // walk over its members' records (the group of every channel among them), made only while
    // a subscriber reads them.
    virtual bool readsGroupSummaries() const { return false; }
    // The words of the records the subscriber reads (IMeterDataService::READS_*), with their
    // changed flags and run counters. Copying them is nearly all of a cycle; words no
    // subscriber reads are left out, and the newest come when one reads them again.
    virtual uint32_t wordsRead() const { return IMeterDataService::READS_ALL_WORDS; }
    virtual ~IPollSubscriber() = default;
};
