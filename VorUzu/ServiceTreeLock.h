#pragma once
// Holds the network service's tree lock for a scope, for node code that the user interface
// calls; without an installed service there is nothing to lock.
#include "VorUzu/model/SubSysServices.h"

class CServiceTreeLock {
public:
    CServiceTreeLock() : m_pServices(getSubSysServices())
    {
        if (m_pServices)
            m_pServices->lock();
    }
    ~CServiceTreeLock()
    {
        if (m_pServices)
            m_pServices->unlock();
    }
    CServiceTreeLock(const CServiceTreeLock&) = delete;
    CServiceTreeLock& operator=(const CServiceTreeLock&) = delete;

private:
    ISubSysServices* m_pServices;
};
