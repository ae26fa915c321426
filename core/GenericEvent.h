#pragma once
// A manual-reset event, signalled from its construction: it stays set until reset, and every
// waiter passes while it is set.
#include "core/Threads.h"

#include <condition_variable>
#include <mutex>

class CGenericEvent {
public:
    CGenericEvent() = default;
    virtual ~CGenericEvent() = default;

    CGenericEvent(const CGenericEvent&) = delete;
    CGenericEvent& operator=(const CGenericEvent&) = delete;

    void set();
    void reset();
    // Waits until the event is set, at most timeout10ms x 10 ms (negative: without limit,
    // 0: only look): SEM_OK when it is set, SEM_TIMEOUT otherwise.
    uint32_t wait(int32_t timeout10ms = SEM_WAIT_FOREVER);

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;  // waits measure time on the monotonic clock
    bool m_set = true;
};
