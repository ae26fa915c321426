/*
 * Runs one thread that ticks the registered objects in rounds and sleeps while none needs ticks.
 * m_lock guards the list for a whole round, so adding and removing wait for the round to end. A
 * separate mutex guards the wake flag, so wake does not wait for a round.
 */
#include "VorUzu/comm/Ticker.h"

#include "VorUzu/comm/ITickable.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {
constexpr auto kPeriod = std::chrono::milliseconds(10);
}

CTicker::CTicker()
{
    m_hThread = startThread(&CTicker::threadMain, 0, this, THREAD_LEVEL_ABOVE_NORMAL, "Ticker");
}

CTicker::~CTicker() { stop(); }

void CTicker::stop()
{
    // Set before the wake, so that the thread finds it when it leaves its wait.
    m_bStop.store(true, std::memory_order_release);
    wake();
    if (m_hThread != INVALID_THREAD_HANDLE && joinThread(m_hThread))
        m_hThread = INVALID_THREAD_HANDLE;
}

void CTicker::addTickable(ITickable* tickable)
{
    {
        std::lock_guard<CGenericMutex> lock(m_lock);
        if (std::find(m_subscribers.begin(), m_subscribers.end(), tickable) != m_subscribers.end())
            return;
        m_subscribers.push_back(tickable);
    }
    wake();
}

void CTicker::removeTickable(ITickable* tickable)
{
    std::lock_guard<CGenericMutex> lock(m_lock);
    const auto it = std::find(m_subscribers.begin(), m_subscribers.end(), tickable);
    if (it != m_subscribers.end())
        m_subscribers.erase(it);
}

void CTicker::wake()
{
    {
        std::lock_guard<std::mutex> lock(m_wakeMutex);
        m_bWake = true;
    }
    m_wakeCondition.notify_one();
}

unsigned CTicker::threadMain(void* self)
{
    static_cast<CTicker*>(self)->run();
    return 0;
}

bool CTicker::tickAll()
{
    std::lock_guard<CGenericMutex> lock(m_lock);
    bool needed = false;
    for (ITickable* tickable : m_subscribers) {
        tickable->tick();
        // Once needed is true, needsTicks is skipped, but tick still runs for the remaining
        // objects.
        needed = needed || tickable->needsTicks();
    }
    return needed;
}

void CTicker::run()
{
    while (!m_bStop.load(std::memory_order_acquire)) {
        const bool needed = tickAll();
        std::this_thread::sleep_for(kPeriod);
        if (!needed) {
            std::unique_lock<std::mutex> lock(m_wakeMutex);
            // The flag stays set until it is consumed, so a wake between the round and this wait
            // is not lost.
            m_wakeCondition.wait(lock, [this] { return m_bWake; });
            m_bWake = false;
        }
    }
}
