#pragma once
// The ticker thread: about every 10 ms (a 10 ms sleep after each round) it ticks every registered
// object in the order of registration. When no registered object needs ticks (nothing registered,
// or every connection without a session) it sleeps until an object is added or asks for ticks
// again: idle connections cost no wake-ups.
#include "VorUzu/comm/ITicker.h"
#include "core/GenericMutex.h"
#include "core/Threads.h"

#include <atomic>
#include <condition_variable>
#include <list>
#include <mutex>

class CTicker : public ITicker {
public:
    CTicker();
    // Stops the thread (see stop).
    ~CTicker() override;
    CTicker(const CTicker&) = delete;
    CTicker& operator=(const CTicker&) = delete;

    void addTickable(ITickable* tickable) override;
    void removeTickable(ITickable* tickable) override;
    void wake() override;

    // Stops after the current round and joins the thread: no tick runs after this returns.
    // The owner calls it before destroying what the tickables' sessions write into.
    void stop();

    // False when the thread could not be started.
    bool isRunning() const { return m_hThread != INVALID_THREAD_HANDLE; }

private:
    static unsigned threadMain(void* self);
    void run();
    // One round: ticks every object once; whether any of them needs ticks after it.
    bool tickAll();

    std::list<ITickable*> m_subscribers;
    CGenericMutex m_lock;
    // The auto-reset wake-up of a sleeping thread.
    std::mutex m_wakeMutex;
    std::condition_variable m_wakeCondition;
    bool m_bWake = false;
    std::atomic<bool> m_bStop{false};
    ThreadHandle m_hThread = INVALID_THREAD_HANDLE;
};
