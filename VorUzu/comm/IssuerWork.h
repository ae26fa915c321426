#pragma once
// Whether the device issuers of one bridge may have a message to send: noted whenever something
// that makes a command module prepare one may have happened (a change in the bridge's part of
// the tree, an ended session, a memory read asked for, a connection), taken by the bridge's
// periodic step before it asks its devices. A pass that finds nothing noted asks no device, so
// an idle network costs its step nothing per device.
//
// Any thread may note; one thread takes. A note that comes while the step asks its devices is
// kept for the next pass, since the step takes the note before asking. Every note is also work
// for the bridge's step, so it notes the bridge's service work too (after its own mark, which
// the pass it may start then finds).
#include "VorUzu/comm/ServiceWork.h"

#include <atomic>

class CIssuerWork {
public:
    explicit CIssuerWork(CServiceWork& bridgeWork) : m_bridgeWork(bridgeWork) {}

    void note()
    {
        m_bNoted.store(true, std::memory_order_release);
        m_bridgeWork.note();
    }
    // True when anything was noted since the last take.
    bool take() { return m_bNoted.exchange(false, std::memory_order_acq_rel); }

private:
    std::atomic<bool> m_bNoted{true};
    CServiceWork& m_bridgeWork;
};
