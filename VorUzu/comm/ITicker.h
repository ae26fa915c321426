#pragma once
// The one ticker of the process: calls the tick of every registered object about every 10 ms,
// while any of them needs ticks.
class ITickable;

class ITicker {
public:
    virtual ~ITicker() = default;
    // Registers the object; an object already registered is not added twice.
    virtual void addTickable(ITickable* tickable) = 0;
    // Removes the object; nothing when it is absent. A tick of it in progress on the ticker's
    // thread ends before this returns.
    virtual void removeTickable(ITickable* tickable) = 0;
    // A registered object has work again: ticking resumes if it had stopped. A ticker that never
    // stops has nothing to do.
    virtual void wake() {}
};
