#pragma once
// A critical section owned by an object. Classes that must lock themselves derive from it;
// others hold one as a member.
#include "core/Threads.h"

class CGenericMutex {
public:
    CGenericMutex() { initCritSection(&m_section); }
    virtual ~CGenericMutex() { deleteCritSection(&m_section); }

    CGenericMutex(const CGenericMutex&) = delete;
    CGenericMutex& operator=(const CGenericMutex&) = delete;

    CritSection* critSection() { return &m_section; }

    // The standard lockable operations, so that std::lock_guard and std::unique_lock can hold
    // the section across early returns and thrown exceptions.
    void lock() { enterCritSection(&m_section); }
    bool try_lock() { return tryEnterCritSection(&m_section); }
    void unlock() { leaveCritSection(&m_section); }

private:
    CritSection m_section;
};
