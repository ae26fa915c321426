/*
 * Keeps a flag under a mutex and wakes waiters through a condition variable; the flag is rechecked
 * on each wake-up.
 */
#include "core/GenericEvent.h"

#include <chrono>

void CGenericEvent::set()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_set = true;
    }
    m_changed.notify_all();
}

void CGenericEvent::reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_set = false;
}

uint32_t CGenericEvent::wait(int32_t timeout10ms)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto isSet = [this] { return m_set; };
    if (timeout10ms < 0) {
        m_changed.wait(lock, isSet);
        return SEM_OK;
    }
    // Widened to 64 bits first: a timeout above 214,748,364 times 10 would overflow int32_t.
    return m_changed.wait_for(lock, std::chrono::milliseconds(int64_t{timeout10ms} * 10), isSet)
               ? SEM_OK
               : SEM_TIMEOUT;
}
