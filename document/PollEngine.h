#pragma once
// The poll engine: one thread per document that refreshes the network's meter-data set about
// `rate` times a second and hands it to every subscriber, then tells each that the cycle ended.
//
// The period is min(66, 1000 / (rate + 1)) milliseconds, worked out wide enough that the
// largest rate does not wrap the divisor to zero. The lists of bridges, devices, channels and
// groups come from the network service, as the facade would forward them.
//
// start, stop and the subscriber list take the engine's lock; the poll thread reads the list
// without it, which is safe because the list only changes while no thread runs. The flags and
// the rate are atomics. stop ends the thread's pause at once and joins the thread; it never
// depends on the user-interface thread.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "VorUzu/model/IMeterDataService.h"
#include "core/GenericMutex.h"
#include "core/Threads.h"
#include "document/IPollEngine.h"
#include "platform/Clock.h"

class CAppState;
class ISubSysServices;

class CPollEngine : public IPollEngine, public CGenericMutex {
public:
    static constexpr unsigned DEFAULT_RATE = 25;
    static constexpr uint32_t LONGEST_PERIOD_MS = 66;

    // How the poll thread pauses between cycles. The default waits on the engine's clock time
    // in real time; tests give one that records the pauses.
    class IPause {
    public:
        virtual ~IPause() = default;
        // Pauses for ms milliseconds or until wake is called.
        virtual void pause(uint32_t ms) = 0;
        virtual void wake() = 0;
    };

    CPollEngine(ISubSysServices& network, platform::IClock& clock = platform::currentClock(),
                IPause* pause = nullptr);
    ~CPollEngine() override;
    CPollEngine(const CPollEngine&) = delete;
    CPollEngine& operator=(const CPollEngine&) = delete;

    // The document's state: the engine polls only while it is online.
    void attach(const CAppState& state);

    bool start() override;
    bool stop() override;
    bool subscribe(IPollSubscriber* subscriber) override;
    bool unsubscribe(IPollSubscriber* subscriber) override;
    bool clearSubscribers() override;
    void setRate(unsigned rate) override;
    unsigned getRate() override;

    // Held (while the document synchronises), polling does not run: holding stops it, and a
    // start meanwhile starts nothing, as offline. Letting go starts nothing either: the main
    // frame starts polling once the views took up what the synchronisation changed.
    void hold(bool held);

    bool isRunning() const override { return m_bRunning.load(); }
    bool isSubscribed(const IPollSubscriber* subscriber);
    // The loop's period for a rate.
    static uint32_t periodFor(unsigned rate);

private:
    class CConditionPause : public IPause {
    public:
        void pause(uint32_t ms) override;
        void wake() override;

    private:
        std::mutex m_mutex;
        std::condition_variable m_woken;
        bool m_bWoken = false;
    };

    static unsigned threadMain(void* self);
    void pollLoop();
    // Builds the meter-data set, or keeps the one made before for the same addresses, tells it
    // the words the subscribers read and notes the bridges to tell the rate; false when the
    // configuration has neither channels nor groups.
    bool prepare();
    // Gives the kept set the groups in place of its own: a switch between a view that reads the
    // groups' summaries and one that does not keeps the channels' records, which are thousands
    // where the groups are dozens. False when the service refused; the set is then made anew.
    bool regroupSet(const CSTLVector<tagPROP_ADDR_BF>& groups);
    // Each bridge's meter-data request waits for the bridge's answer, so the poll thread sends
    // them before its first cycle: a start (every view switch online) then costs its caller no
    // round trip. A stop ends the telling after the bridge being told.
    void tellBridgesTheRate();
    bool isOffline() const;
    // False after tracing the refusal when the thread runs; the caller holds the lock.
    bool listMayChange(const char* change) const;

    ISubSysServices& m_network;
    platform::IClock& m_clock;
    CConditionPause m_ownPause;
    IPause& m_pause;
    const CAppState* m_pState = nullptr;

    // The meter-data set outlives a stop: the service keeps it up to date while bridges and
    // groups change, so a start that gathers the same channels and groups as the set was made
    // of (every view switch online) takes it up again instead of making its thousands of
    // records anew under all the service's locks, waiting for the service's threads; one with
    // the same channels has its groups exchanged. A stop clears what it holds, so it starts
    // again as a new set would. It goes with the service.
    IMeterDataService::CSetHandle m_set;
    bool m_bHasSet = false;
    CSTLVector<tagPROP_ADDR_BF> m_setChannels;
    CSTLVector<tagPROP_ADDR_BF> m_setGroups;
    // Written by prepare before the thread starts, read by the thread only.
    CSTLVector<tagPROP_ADDR_BF> m_bridgesToTell;
    // Keeps setRate and the poll thread's telling in order, so the last rate told is the
    // engine's rate.
    std::mutex m_tellingRate;
    std::vector<IPollSubscriber*> m_subscribers;
    std::atomic<unsigned> m_rate{DEFAULT_RATE};
    std::atomic<bool> m_bRunning{false};
    std::atomic<bool> m_bKeepRunning{false};
    bool m_bHeld = false;  // under the engine's lock
    ThreadHandle m_hThread = INVALID_THREAD_HANDLE;
};
