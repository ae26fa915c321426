#pragma once
// Two buffers under one critical section: the writer fills the back buffer without the lock,
// the readers take from the front buffer holding it, and the writer swaps the two (or folds its
// buffer into the front one) holding it. The index of the front buffer is read and written only
// under the lock, which is re-entrant.
#include "core/GenericMutex.h"

#include <mutex>

template <typename TBuffer>
class CTSDblBuff {
public:
    CTSDblBuff() = default;
    virtual ~CTSDblBuff() = default;
    CTSDblBuff(const CTSDblBuff&) = delete;
    CTSDblBuff& operator=(const CTSDblBuff&) = delete;

    CGenericMutex& getLock() { return m_lock; }
    // The buffer the readers take from; only while holding the lock.
    TBuffer& getFront() { return m_buffers[m_nIndex]; }
    // The buffer the writer fills: the other one, by the index read under the lock.
    TBuffer& getBack()
    {
        std::lock_guard<CGenericMutex> guard(m_lock);
        return m_buffers[1 - m_nIndex];
    }
    // Makes the back buffer the front buffer; only while holding the lock.
    void flip() { m_nIndex = 1 - m_nIndex; }

private:
    CGenericMutex m_lock;
    int m_nIndex = 0;
    TBuffer m_buffers[2];
};
