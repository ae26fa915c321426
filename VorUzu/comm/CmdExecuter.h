#pragma once
// The per-bridge engine through which every command reaches a bridge: it owns the connection,
// runs at most one message session at a time over it, matches replies to the running session,
// resends (more than 400 ms without progress) and times sessions out on the ticks of the ticker,
// and queues what the bridge sends on its own (at most 25 fast meter and 5 indicator messages,
// the oldest dropped) together with connection notifications until the owning bridge fetches them.
// Of the bridge status only the latest waits; connection notifications are never dropped.
//
// Locks, always in this order: sync-send, executer, session. Each queue has its own mutex, never
// held together with them.
#include "VorUzu/comm/BridgeRefusals.h"
#include "VorUzu/comm/BridgeStatusMsg.h"
#include "VorUzu/comm/ComMsgPacket.h"
#include "VorUzu/comm/FastMeterDataMsg.h"
#include "VorUzu/comm/IServerSlotOwner.h"
#include "VorUzu/comm/ISendSync.h"
#include "VorUzu/comm/ITickable.h"
#include "VorUzu/comm/IssuerWork.h"
#include "VorUzu/comm/ServiceWork.h"
#include "VorUzu/comm/IndicatorDataMsg.h"
#include "core/GenericEvent.h"
#include "core/GenericMutex.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class CAsyncMsgSession;
class CBridgeInfo;
class CCmdGenerator;
class CEthServer;
class CMeterReadyList;
class CMsgIssuerVec;
class CSTLString;
class IComMsg;
class IEthServerNode;
class IMsgSession;
class ISlotServer;

class CCmdExecuter : public IServerSlotOwner, public ISendSync, public ITickable {
public:
    // Results of connectBridge.
    enum : int {
        CONNECT_RESULT_OK = 18,
        CONNECT_RESULT_NO_ANSWER = 6,
        CONNECT_RESULT_DENIED = 7,
        CONNECT_RESULT_SECURE_DISABLED = 8,
        CONNECT_RESULT_INCORRECT_PWD = 9,
        CONNECT_RESULT_NO_PORT = 10,
        CONNECT_RESULT_NO_ADAPTER = 5,
    };
    // Results of starting and running sessions.
    enum : int {
        SESSION_OK = 0,           // started (synchronous: ended with a decoded reply); or nothing to send
        SESSION_BUSY = 1,         // another session is current
        SESSION_NOT_CONNECTED = 2,
        SESSION_FAILED = 3,       // synchronous session ended without a usable reply
        SESSION_UNCOLLECTED = 4,  // an ended asynchronous session waits to be collected
        SESSION_SEND_FAILED = 5,  // the request could not be built or sent
    };
    // Types of event records.
    enum : int32_t {
        EVENT_CONNECTED = 0,
        EVENT_DISCONNECTED = 1,
        EVENT_BRIDGE_STATUS = 2,
        EVENT_THREAD_FAILED = 3,
    };
    static constexpr size_t MAX_FAST_METER = 25;
    static constexpr size_t MAX_INDICATOR = 5;

    class CEventRecord {
    public:
        int32_t type = EVENT_CONNECTED;
        CBridgeStatusMsg status;
    };

    // Builds the connection to the bridges of the server; the ticker is the network service's.
    // Meter data it queues lists it in the server's ready list.
    explicit CCmdExecuter(CEthServer* server);
    // Runs over a connection built elsewhere (not owned), ticked by the given ticker.
    CCmdExecuter(ISlotServer* slot, IEthServerNode* node, ITicker* ticker);
    ~CCmdExecuter() override;
    CCmdExecuter(const CCmdExecuter&) = delete;
    CCmdExecuter& operator=(const CCmdExecuter&) = delete;

    int connectBridge(const CBridgeInfo& bridge, const CSTLString& password);
    bool disconnect();
    // Tells the bridge ahead that the disconnect follows (ISlot::announceDisconnect).
    void announceDisconnect();
    bool isConnected() const;
    // The address of the bridge connected last (0 before any connect): of the bridge that
    // accepted, where several addresses answered with its identity.
    uint32_t getBridgeIp() const;

    // The oldest notification (it stays queued). For a bridge status with a status message given,
    // the message must be a CBridgeStatusMsg and receives the status; false otherwise.
    bool peekEvent(int32_t& type, IComMsg* status);
    bool popEvent(int32_t& type, IComMsg* status);
    // The owner has applied the status it popped last: a later status it would act on in the
    // same way (the bridge repeats its status every second) is not queued and raises no service
    // work, and takes the place of a status still queued. Ignored when any other notification
    // came, or the connection was ended, since that pop.
    void noteStatusApplied(const CBridgeStatus& status);
    // Something other than a status changed what the owner applied; a status being applied (popped,
    // not yet noted) is the owner's own step and stays.
    void forgetAppliedStatus();

    bool hasMeterData();
    // Copies the oldest queued message; false when the queue is empty. The pop that follows
    // removes that same message, or nothing when it has been dropped meanwhile.
    bool frontFastMeterData(CFastMeterDataMsg& out);
    void popFastMeterData();
    bool frontIndicatorData(CIndicatorDataMsg& out);
    void popIndicatorData();
    // Moves the oldest queued message into out and removes it, with no copy of its records: out's
    // former records take its place and are decoded over later. False when the queue is empty.
    bool takeIndicatorData(CIndicatorDataMsg& out);
    bool takeFastMeterData(CFastMeterDataMsg& out);
    // The same, only when the oldest message is of the given topology key.
    bool takeFastMeterData(CFastMeterDataMsg& out, uint32_t topologyKey);

    int runSyncSession(IComMsg& message);
    bool sendSync(IComMsg& message) override;
    // Start one asynchronous session for the generator, or for the issuers of the list that have
    // a message; 0 without a session when there is nothing to send.
    int startGeneratorSession(CCmdGenerator& generator);
    int startIssuerSession(const CMsgIssuerVec& issuers);
    bool isAsyncSessionDone();
    // Tells the issuers of an ended asynchronous session its outcome and destroys it.
    bool collectAsyncSession();
    // Whether the bridge's device issuers may have a message; an ended session notes it, as its
    // issuers may prepare the next one when they hear its outcome.
    CIssuerWork& issuerWork() { return m_issuerWork; }
    // Whether the owning bridge's service step may find work here: a queued notification, an
    // ended session, or anything noted as issuer work.
    CServiceWork& serviceWork() { return m_serviceWork; }
    bool hasCurrentSession();

    void tick() override;
    // Only a session has anything to tick: its reply, resends and time-out.
    bool needsTicks() const override { return m_bSessionOpen.load(std::memory_order_acquire); }
    void onServerEvent(int code, const char* text) override;
    void prefetchForEvents() const override;

    // The sequence number of the next session (for tests of its wrap).
    uint32_t getNextSequenceNumber();
    void setNextSequenceNumber(uint32_t value);
    // Messages dropped from full meter queues since construction.
    uint32_t getDroppedMeterData() const { return m_nDroppedMeter.load(std::memory_order_relaxed); }
    // Bridge status records replaced by a later status before they were fetched.
    uint32_t getDroppedStatus() const { return m_nDroppedStatus.load(std::memory_order_relaxed); }
    // All the connection refused or threw away, from any thread.
    CBridgeRefusals getRefusals() const;

private:
    // A ring of copies whose slots keep the room of their records when they are reused, so a
    // steady stream of meter data is queued without allocating. The count changes only under
    // the mutex; the processing thread reads it without the mutex to pass an empty queue by. A
    // count read too early is harmless: the push that raises it lists the executer as ready and
    // wakes that thread again afterwards.
    template <typename Message>
    struct CMeterQueue {
        explicit CMeterQueue(size_t limit) : slots(limit) {}
        bool empty() const { return count.load(std::memory_order_acquire) == 0; }

        std::mutex mutex;
        std::vector<std::pair<uint64_t, Message>> slots;  // serial, message
        size_t head = 0;   // the oldest entry
        std::atomic<size_t> count{0};
        uint64_t nextSerial = 0;
        uint64_t frontServed = UINT64_MAX;
    };

    template <typename Message>
    void pushMeter(CMeterQueue<Message>& queue, Message& message);
    template <typename Message>
    static bool frontMeter(CMeterQueue<Message>& queue, Message& out);
    template <typename Message>
    static void popMeter(CMeterQueue<Message>& queue);
    template <typename Message, typename Accept>
    static bool takeMeter(CMeterQueue<Message>& queue, Message& out, Accept accept);

    int startSession(IMsgSession& session);
    int startAsyncSession(std::unique_ptr<CAsyncMsgSession> session);
    void endSession();
    // The connection is gone: no more ticks, and the current session ends as failed.
    void stopSessions();
    void pollReply();
    void checkTimeouts();
    void pushEvent(int32_t type, const CBridgeStatusMsg* status);
    bool peekEventUnlocked(int32_t& type, IComMsg* status);
    static ITicker* serviceTicker();

    CMeterQueue<CFastMeterDataMsg> m_fastMeter{MAX_FAST_METER};
    CMeterQueue<CIndicatorDataMsg> m_indicator{MAX_INDICATOR};
    std::mutex m_eventMutex;
    // Oldest first. A vector keeps its room when emptied: a deque of records this size would
    // allocate a block for every bridge status the listener queues.
    std::vector<CEventRecord> m_events;
    // Where the owner's state from the statuses stands; under m_eventMutex.
    enum class StatusState {
        Unknown,  // every status is queued
        Taken,    // a status was popped and is being applied
        Applied,  // m_appliedStatus holds what the owner applied
    };
    StatusState m_statusState = StatusState::Unknown;
    CBridgeStatus m_appliedStatus;

    uint32_t m_nSequence = 0;            // under the session lock; wraps
    IMsgSession* m_pCurrentSession = nullptr;  // under the session lock
    CServiceWork m_serviceWork;
    CIssuerWork m_issuerWork{m_serviceWork};
    // Whether there is a current session, read by the ticker without the session lock.
    std::atomic<bool> m_bSessionOpen{false};
    std::unique_ptr<CAsyncMsgSession> m_pAsyncSession;  // under the executer lock

    // Where the executer lists itself when it queues meter data; none without a server.
    CMeterReadyList* m_pReady = nullptr;
    std::unique_ptr<ISlotServer> m_pOwnedNode;
    ISlotServer* m_pSlot;
    IEthServerNode* m_pNode;

    CGenericMutex m_executerLock;
    CGenericMutex m_sessionLock;
    CGenericMutex m_syncSendLock;
    CGenericEvent m_idle;
    CComMsgPacket m_reply;  // the tick's reply buffer, under the session lock
    std::atomic<uint32_t> m_nDroppedMeter{0};
    std::atomic<uint32_t> m_nDroppedStatus{0};
};
