#pragma once
// A semaphore handle owned by an object: the owner creates the semaphore with createSemaphore on
// handle(), uses it through the semaphore functions, and the destructor closes it.
#include "core/Threads.h"

class CGenericSemaphore {
public:
    CGenericSemaphore() = default;
    virtual ~CGenericSemaphore() { closeSemaphore(&m_handle); }

    CGenericSemaphore(const CGenericSemaphore&) = delete;
    CGenericSemaphore& operator=(const CGenericSemaphore&) = delete;

    SemaphoreHandle* handle() { return &m_handle; }

private:
    SemaphoreHandle m_handle = nullptr;
};
