#pragma once
// Holds a lock of the network service for a scope, for node code that the user interface or a
// bridge's own thread calls; without an installed service there is nothing to lock.
#include "VorUzu/model/SubSysServices.h"

template <void (ISubSysServices::*Lock)(), void (ISubSysServices::*Unlock)()>
class CServiceLock {
public:
    CServiceLock() : m_pServices(getSubSysServices())
    {
        if (m_pServices)
            (m_pServices->*Lock)();
    }
    ~CServiceLock()
    {
        if (m_pServices)
            (m_pServices->*Unlock)();
    }
    CServiceLock(const CServiceLock&) = delete;
    CServiceLock& operator=(const CServiceLock&) = delete;

private:
    ISubSysServices* m_pServices;
};

// The tree lock.
using CServiceTreeLock = CServiceLock<&ISubSysServices::lock, &ISubSysServices::unlock>;
// The service's three locks, in their fixed order.
using CServiceAllLocks = CServiceLock<&ISubSysServices::lockAll, &ISubSysServices::unlockAll>;
