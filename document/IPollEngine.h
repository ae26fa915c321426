#pragma once
// Live-data polling of one document: a thread that refreshes a meter-data set at the chosen
// rate and hands it to every subscriber.
class IPollSubscriber;

class IPollEngine {
public:
    // Starts polling while the document is online; true without a thread while offline.
    virtual bool start() = 0;
    // Ends polling and waits until the poll thread has left.
    virtual bool stop() = 0;
    // Whether the poll thread runs.
    virtual bool isRunning() const = 0;
    // The subscriber list changes only while the engine is stopped: while it runs a change is
    // refused (false) and traced as a fault, for the caller forgot to stop it first.
    virtual bool subscribe(IPollSubscriber* subscriber) = 0;
    virtual bool unsubscribe(IPollSubscriber* subscriber) = 0;
    virtual bool clearSubscribers() = 0;
    // Updates per second, also sent to every bridge as its meter-data mode.
    virtual void setRate(unsigned rate) = 0;
    virtual unsigned getRate() = 0;
    virtual ~IPollEngine() = default;
};
