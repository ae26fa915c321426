#pragma once
// Whether a bridge's periodic service step may find anything to do: noted wherever such work is
// queued (a connection notification, an ended session, a device's or the subnet control's
// command that may now be prepared, a connection made), taken by the network service before it
// runs the step. A bridge whose work was not noted is passed by without asking it anything, and
// a service that finds no bridge noted sleeps until the next note wakes it.
//
// Any thread may note; the service thread takes. Only the note that raises the mark wakes the
// service: while it stays raised the service has yet to take it, so it will look at the bridge
// anyway. The mark is raised before the waker is called, so the pass that a wake starts finds it.
#include <atomic>

class CServiceWork {
public:
    // Told the first time work is noted after a take; called on the noting thread, possibly
    // under the locks of the executer, so it must only wake and never wait.
    class IWaker {
    public:
        virtual void onServiceWorkNoted() = 0;

    protected:
        ~IWaker() = default;
    };

    // The service that takes this mark; none (the mark is only kept) until one is set.
    void setWaker(IWaker* waker) { m_pWaker.store(waker, std::memory_order_release); }

    void note()
    {
        if (m_bNoted.exchange(true, std::memory_order_acq_rel))
            return;
        if (IWaker* waker = m_pWaker.load(std::memory_order_acquire))
            waker->onServiceWorkNoted();
    }
    // True when anything was noted since the last take.
    bool take() { return m_bNoted.exchange(false, std::memory_order_acq_rel); }
    bool isNoted() const { return m_bNoted.load(std::memory_order_acquire); }

private:
    // Raised from the start: a new bridge is looked at on its first pass.
    std::atomic<bool> m_bNoted{true};
    std::atomic<IWaker*> m_pWaker{nullptr};
};
