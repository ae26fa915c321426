#pragma once
// An object that the ticker calls about every 10 ms while it is registered and needs ticks. It
// keeps its ticker and whether it is ticking; the ticked work itself is the derived class's tick.
#include <atomic>

class ITicker;

class ITickable {
public:
    explicit ITickable(ITicker* ticker) : m_pTicker(ticker) {}
    virtual ~ITickable() = default;
    ITickable(const ITickable&) = delete;
    ITickable& operator=(const ITickable&) = delete;

    virtual void startTicking();
    virtual void stopTicking();
    virtual bool isTicking() const { return m_bTicking.load(std::memory_order_acquire); }
    // Runs on the ticker's thread with the ticker's lock held: returns quickly and never waits for
    // a thread that adds or removes tickables.
    virtual void tick() = 0;
    // Whether the object has work for its next tick. The ticker sleeps while no registered object
    // has any, instead of waking every 10 ms for nothing; an object that gets work calls
    // requestTicks.
    virtual bool needsTicks() const { return true; }

protected:
    // Wakes a ticker that sleeps because no object needed ticks.
    void requestTicks();

private:
    ITicker* m_pTicker;
    std::atomic<bool> m_bTicking{false};
};
