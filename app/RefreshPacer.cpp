/*
 * Both the request and the owner's timer end in runIfDue, which decides from the cost and end time
 * of the last refresh. Waiting requests share a single flag, so any number of them leads to one
 * run.
 */
#include "app/RefreshPacer.h"

#include <algorithm>
#include <utility>

#include "platform/Clock.h"

RefreshPacer::RefreshPacer(std::function<void()> refresh) : m_refresh(std::move(refresh)) {}

std::optional<uint32_t> RefreshPacer::request()
{
    m_pending = true;
    return runIfDue();
}

std::optional<uint32_t> RefreshPacer::runIfDue()
{
    if (!m_pending)
        return std::nullopt;
    const uint32_t wait = waitFrom(platform::getTickCount());
    // A request made by the refresh itself waits for the next turn instead of nesting.
    if (m_running)
        return std::max<uint32_t>(1, wait);
    if (wait > 0)
        return wait;
    // Cleared before the call, so that a request made during the refresh sets it again and is
    // noticed below.
    m_pending = false;
    m_running = true;
    const uint32_t start = platform::getTickCount();
    m_refresh();
    m_lastEnd = platform::getTickCount();
    m_lastCost = platform::ticksSince(start, m_lastEnd);
    m_running = false;
    if (!m_pending)
        return std::nullopt;
    return std::max<uint32_t>(1, waitFrom(m_lastEnd));
}

uint32_t RefreshPacer::waitFrom(uint32_t now) const
{
    if (m_lastCost < kCheapMs)
        return 0;
    // After a refresh of 50 ms the spacing is 150 ms; 100 ms later, 50 ms are left to wait.
    const uint32_t spacing = m_lastCost * kSpacing;
    const uint32_t elapsed = platform::ticksSince(m_lastEnd, now);
    return elapsed >= spacing ? 0 : spacing - elapsed;
}
