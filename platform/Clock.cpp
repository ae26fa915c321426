/*
 * Holds one process-wide pointer to the clock in use, which scopes swap and put back, so nested
 * scopes must end in reverse order.
 */
#include "platform/Clock.h"

#include <ctime>

namespace platform {

namespace {
SystemClock g_systemClock;
std::atomic<IClock*> g_currentClock{&g_systemClock};
} // namespace

uint32_t SystemClock::tickCount() const
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    // Narrowing keeps the value modulo 2^32: 4294967301 ms becomes 5.
    return static_cast<uint32_t>(ms);
}

IClock& currentClock()
{
    return *g_currentClock.load(std::memory_order_acquire);
}

void setCurrentClock(IClock* clock)
{
    // Only the pointer is stored, so the clock must outlive its installation; release pairs with
    // the acquire in currentClock.
    g_currentClock.store(clock ? clock : &g_systemClock, std::memory_order_release);
}

ScopedClock::ScopedClock(IClock& clock) : m_previous(&currentClock())
{
    setCurrentClock(&clock);
}

ScopedClock::~ScopedClock()
{
    setCurrentClock(m_previous);
}

} // namespace platform
