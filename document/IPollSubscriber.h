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
    // Whether the subscriber reads the records' fast meter words (levels and meter flags) or
    // their fastChanged flags. Copying them is most of a cycle; while no subscriber reads them
    // the refresh leaves them out, and brings the newest when one does again.
    virtual bool readsFastMeterWords() const { return true; }
    virtual ~IPollSubscriber() = default;
};
