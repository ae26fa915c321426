#pragma once
// The program's millisecond tick, in place of the system's 32-bit tick count. Every time-out,
// resend and keep-alive reads time through here, so tests can drive time by hand instead of
// sleeping.
#include <atomic>
#include <cstdint>

namespace platform {

class IClock {
public:
    virtual ~IClock() = default;
    // Milliseconds since an arbitrary start; wraps after about 49.7 days.
    virtual uint32_t tickCount() const = 0;
    // How long a thread waiting for ms of this clock may sleep in real time before it reads the
    // clock again. A clock that follows real time is waited on whole; one that a test moves by
    // hand is read again every few milliseconds, so that the waiter follows it promptly.
    virtual uint32_t realWaitMs(uint32_t ms) const { return ms; }
};

// The monotonic clock of the machine, truncated to 32 bits like the tick it replaces.
class SystemClock final : public IClock {
public:
    uint32_t tickCount() const override;
};

// A clock that stands still until a test advances it.
class TestClock final : public IClock {
public:
    explicit TestClock(uint32_t start = 0) : m_now(start) {}
    uint32_t tickCount() const override { return m_now.load(std::memory_order_acquire); }
    void advance(uint32_t ms) { m_now.fetch_add(ms, std::memory_order_acq_rel); }
    void set(uint32_t ms) { m_now.store(ms, std::memory_order_release); }
    uint32_t realWaitMs(uint32_t ms) const override { return ms < kPollMs ? ms : kPollMs; }

private:
    static constexpr uint32_t kPollMs = 10;
    std::atomic<uint32_t> m_now;
};

// The clock the program reads; the system clock unless a test installed another.
IClock& currentClock();
void setCurrentClock(IClock* clock);  // nullptr restores the system clock

// The current tick of the current clock.
inline uint32_t getTickCount() { return currentClock().tickCount(); }

// Milliseconds from then to now; right across the wrap of the counter.
inline uint32_t ticksSince(uint32_t then, uint32_t now) { return now - then; }

// Installs a clock for one scope (a test) and restores the previous one.
class ScopedClock {
public:
    explicit ScopedClock(IClock& clock);
    ~ScopedClock();
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    IClock* m_previous;
};

} // namespace platform
