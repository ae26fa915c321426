#include "VorUzu/comm/CmdExecuter.h"

#include "VorUzu/model/SubSysServices.h"
#include "VorUzu/comm/AsyncMsgSession.h"
#include "VorUzu/comm/CmdGenerator.h"
#include "VorUzu/comm/EthServer.h"
#include "VorUzu/comm/EthServerNode.h"
#include "VorUzu/comm/MsgIssuerVec.h"
#include "VorUzu/comm/IMsgSession.h"
#include "VorUzu/comm/ServiceWake.h"
#include "VorUzu/comm/SessionReplies.h"
#include "VorUzu/comm/SyncMsgSession.h"
#include "core/Prefetch.h"
#include "core/STLString.h"
#include "core/Trace.h"

#include <algorithm>

ITicker* CCmdExecuter::serviceTicker()
{
    ISubSysServices* services = getSubSysServices();
    return services ? services->getTicker() : nullptr;
}

CCmdExecuter::CCmdExecuter(CEthServer* server)
    : ITickable(serviceTicker()), m_pReady(server ? &server->meterReady() : nullptr)
{
    auto node = std::make_unique<CEthServerNode>(this, server);
    m_pNode = node.get();
    m_pSlot = node.get();
    m_pOwnedNode = std::move(node);
}

CCmdExecuter::CCmdExecuter(ISlotServer* slot, IEthServerNode* node, ITicker* ticker)
    : ITickable(ticker), m_pSlot(slot), m_pNode(node)
{
}

CCmdExecuter::~CCmdExecuter()
{
    // No tick may reach the node once it is gone: the ticking stops first (it may still run
    // without a connection, after a failed keep-alive start).
    stopTicking();
    if (isConnected())
        disconnect();
    // The node's threads may still report until it is gone; it goes before the queues.
    m_pOwnedNode.reset();
}

int CCmdExecuter::connectBridge(const CBridgeInfo& bridge, const CSTLString& password)
{
    switch (m_pSlot->connect(bridge, password)) {
    case ISlotServer::CONNECT_OK: return CONNECT_RESULT_OK;
    case ISlotServer::CONNECT_NO_ANSWER: return CONNECT_RESULT_NO_ANSWER;
    case ISlotServer::CONNECT_DENIED: return CONNECT_RESULT_DENIED;
    case ISlotServer::CONNECT_SECURE_DISABLED: return CONNECT_RESULT_SECURE_DISABLED;
    case ISlotServer::CONNECT_INCORRECT_PWD: return CONNECT_RESULT_INCORRECT_PWD;
    case ISlotServer::CONNECT_NO_PORT: return CONNECT_RESULT_NO_PORT;
    default: return CONNECT_RESULT_NO_ADAPTER;
    }
}

bool CCmdExecuter::disconnect()
{
    if (!m_pSlot->disconnect())
        return false;
    {
        std::lock_guard<std::mutex> lock(m_fastMeter.mutex);
        m_fastMeter.count.store(0, std::memory_order_release);
    }
    {
        std::lock_guard<std::mutex> lock(m_indicator.mutex);
        m_indicator.count.store(0, std::memory_order_release);
    }
    {
        std::lock_guard<std::mutex> lock(m_eventMutex);
        m_events.clear();
        m_statusState = StatusState::Unknown;
    }
    return true;
}

void CCmdExecuter::announceDisconnect()
{
    m_pSlot->announceDisconnect();
}

bool CCmdExecuter::isConnected() const
{
    return m_pNode && m_pNode->isConnected();
}

uint32_t CCmdExecuter::getBridgeIp() const
{
    return m_pNode ? m_pNode->getBridgeIp() : 0;
}

// ---- Notifications and meter data -------------------------------------------------------------

CBridgeRefusals CCmdExecuter::getRefusals() const
{
    CBridgeRefusals refusals;
    if (m_pNode)
        m_pNode->addRefusals(refusals);
    refusals.statusSuperseded = getDroppedStatus();
    refusals.meterDataOverflowed = getDroppedMeterData();
    return refusals;
}

void CCmdExecuter::pushEvent(int32_t type, const CBridgeStatusMsg* status)
{
    std::lock_guard<std::mutex> lock(m_eventMutex);
    if (type == EVENT_BRIDGE_STATUS) {
        // The owner takes one record per service step, while a bridge (or anyone sending from its
        // address) can report its status a thousand times in one datagram: only the latest
        // status is kept, the connection records all.
        const auto older = std::find_if(m_events.begin(), m_events.end(),
                                        [](const CEventRecord& record) { return record.type == EVENT_BRIDGE_STATUS; });
        if (older != m_events.end()) {
            m_events.erase(older);
            const uint32_t dropped = m_nDroppedStatus.fetch_add(1, std::memory_order_relaxed) + 1;
            if (isRefusalTraced(dropped))
                trace("\nCCmdExecuter: bridge status replaced before it was read (%u so far)", dropped);
        }
        // The bridge repeats its status every second: one the owner would act on as on the status
        // it applied last changes nothing and wakes nobody. It still replaces a differing status
        // queued before it, whose changes it would undo.
        if (m_statusState == StatusState::Applied && status && status->getBridgeStatus().actsAs(m_appliedStatus))
            return;
    } else {
        // The connection changed: the owner's state from the last status may be gone with it.
        m_statusState = StatusState::Unknown;
    }
    m_events.emplace_back();
    m_events.back().type = type;
    if (status)
        m_events.back().status = *status;
    m_serviceWork.note();
}

bool CCmdExecuter::peekEvent(int32_t& type, IComMsg* status)
{
    std::lock_guard<std::mutex> lock(m_eventMutex);
    return peekEventUnlocked(type, status);
}

bool CCmdExecuter::peekEventUnlocked(int32_t& type, IComMsg* status)
{
    if (m_events.empty())
        return false;
    const CEventRecord& record = m_events.front();
    type = record.type;
    if (record.type == EVENT_BRIDGE_STATUS && status) {
        CBridgeStatusMsg* target = dynamic_cast<CBridgeStatusMsg*>(status);
        if (!target)
            return false;
        *target = record.status;
    }
    return true;
}

bool CCmdExecuter::popEvent(int32_t& type, IComMsg* status)
{
    std::lock_guard<std::mutex> lock(m_eventMutex);
    if (!peekEventUnlocked(type, status))
        return false;
    // Until the owner has applied the status it takes, the statuses that follow are queued.
    if (type == EVENT_BRIDGE_STATUS)
        m_statusState = StatusState::Taken;
    m_events.erase(m_events.begin());
    // The owner takes one notification per step: the rest wait for its next one.
    if (!m_events.empty())
        m_serviceWork.note();
    return true;
}

void CCmdExecuter::noteStatusApplied(const CBridgeStatus& status)
{
    std::lock_guard<std::mutex> lock(m_eventMutex);
    if (m_statusState != StatusState::Taken)
        return;
    m_appliedStatus = status;
    m_statusState = StatusState::Applied;
}

void CCmdExecuter::forgetAppliedStatus()
{
    std::lock_guard<std::mutex> lock(m_eventMutex);
    if (m_statusState == StatusState::Applied)
        m_statusState = StatusState::Unknown;
}

template <typename Message>
void CCmdExecuter::pushMeter(CMeterQueue<Message>& queue, Message& message)
{
    {
        std::lock_guard<std::mutex> lock(queue.mutex);
        const size_t limit = queue.slots.size();
        size_t count = queue.count.load(std::memory_order_relaxed);
        // While the processing thread keeps up, every message goes into the first slot, which
        // the listener touched a period ago, instead of going round a ring of slots each last
        // touched a second ago and long gone from the cache.
        if (count == 0)
            queue.head = 0;
        if (count == limit) {
            queue.head = (queue.head + 1) % limit;
            --count;
            const uint32_t dropped = m_nDroppedMeter.fetch_add(1, std::memory_order_relaxed) + 1;
            if (isRefusalTraced(dropped))
                trace("\nCCmdExecuter: meter queue full, oldest message dropped (%u so far)", dropped);
        }
        auto& slot = queue.slots[(queue.head + count) % limit];
        slot.first = queue.nextSerial++;
        // The records move into the slot; the connection decodes its next message over the
        // block the slot held.
        slot.second.takeFrom(message);
        queue.count.store(count + 1, std::memory_order_release);
    }
    if (m_pReady)
        m_pReady->add(this);
    servicewake::request();
}

template <typename Message>
bool CCmdExecuter::frontMeter(CMeterQueue<Message>& queue, Message& out)
{
    if (queue.empty())
        return false;
    std::lock_guard<std::mutex> lock(queue.mutex);
    if (queue.empty())
        return false;
    const auto& front = queue.slots[queue.head];
    queue.frontServed = front.first;
    out = front.second;
    return true;
}

template <typename Message>
void CCmdExecuter::popMeter(CMeterQueue<Message>& queue)
{
    std::lock_guard<std::mutex> lock(queue.mutex);
    if (!queue.empty() && queue.slots[queue.head].first == queue.frontServed) {
        queue.head = (queue.head + 1) % queue.slots.size();
        queue.count.fetch_sub(1, std::memory_order_release);
    }
    queue.frontServed = UINT64_MAX;
}

template <typename Message, typename Accept>
bool CCmdExecuter::takeMeter(CMeterQueue<Message>& queue, Message& out, Accept accept)
{
    if (queue.empty())
        return false;
    std::lock_guard<std::mutex> lock(queue.mutex);
    if (queue.empty())
        return false;
    Message& front = queue.slots[queue.head].second;
    if (!accept(front))
        return false;
    out.takeFrom(front);
    queue.head = (queue.head + 1) % queue.slots.size();
    queue.count.fetch_sub(1, std::memory_order_release);
    return true;
}

bool CCmdExecuter::hasMeterData()
{
    return !m_fastMeter.empty() || !m_indicator.empty();
}

bool CCmdExecuter::frontFastMeterData(CFastMeterDataMsg& out)
{
    return frontMeter(m_fastMeter, out);
}

void CCmdExecuter::popFastMeterData()
{
    popMeter(m_fastMeter);
}

bool CCmdExecuter::frontIndicatorData(CIndicatorDataMsg& out)
{
    return frontMeter(m_indicator, out);
}

void CCmdExecuter::popIndicatorData()
{
    popMeter(m_indicator);
}

bool CCmdExecuter::takeIndicatorData(CIndicatorDataMsg& out)
{
    return takeMeter(m_indicator, out, [](const CIndicatorDataMsg&) { return true; });
}

bool CCmdExecuter::takeFastMeterData(CFastMeterDataMsg& out)
{
    return takeMeter(m_fastMeter, out, [](const CFastMeterDataMsg&) { return true; });
}

bool CCmdExecuter::takeFastMeterData(CFastMeterDataMsg& out, uint32_t topologyKey)
{
    return takeMeter(m_fastMeter, out,
                     [topologyKey](const CFastMeterDataMsg& front) { return front.getTopologyKey() == topologyKey; });
}

void CCmdExecuter::prefetchForEvents() const
{
    // The connection a meter event asks for its message, and the two meter queues it pushes to.
    prefetchBytes(lineAt(&m_pSlot));
    prefetchBytes<PrefetchFor::writing>(lineAt(&m_fastMeter));
    prefetchBytes<PrefetchFor::writing>(lineAt(&m_indicator));
}

void CCmdExecuter::onServerEvent(int code, const char*)
{
    switch (code) {
    case EV_CONNECTED:
        pushEvent(EVENT_CONNECTED, nullptr);
        startTicking();
        break;
    case EV_DISCONNECTED:
        stopSessions();
        pushEvent(EVENT_DISCONNECTED, nullptr);
        break;
    case EV_FAST_METER: {
        CFastMeterDataMsg* latest = nullptr;
        m_pSlot->getFastMeterData(latest);
        if (latest)
            pushMeter(m_fastMeter, *latest);
        break;
    }
    case EV_INDICATOR: {
        CIndicatorDataMsg* latest = nullptr;
        m_pSlot->getIndicatorData(latest);
        if (latest)
            pushMeter(m_indicator, *latest);
        break;
    }
    case EV_BRIDGE_STATUS: {
        CBridgeStatusMsg* latest = nullptr;
        m_pSlot->getBridgeStatus(latest);
        if (latest)
            pushEvent(EVENT_BRIDGE_STATUS, latest);
        break;
    }
    case EV_THREAD_FAILED:
        // After event 0 this means the connection is gone again without event 1.
        stopSessions();
        pushEvent(EVENT_THREAD_FAILED, nullptr);
        break;
    default:
        break;
    }
}

// ---- Sessions ---------------------------------------------------------------------------------

void CCmdExecuter::stopSessions()
{
    // Needs neither a tick nor the locks a waiting synchronous sender holds: the session lock
    // alone serialises the end with the tick's handling of the same session.
    stopTicking();
    std::lock_guard<CGenericMutex> lock(m_sessionLock);
    if (m_pCurrentSession)
        endSession();
}

int CCmdExecuter::startSession(IMsgSession& session)
{
    if (!isConnected())
        return SESSION_NOT_CONNECTED;
    if (m_pCurrentSession)
        return SESSION_BUSY;
    m_idle.reset();
    session.prepare(m_nSequence++);
    // Replies that came after the previous session ended were not taken while no tick ran; none
    // can answer this request, which is not sent yet.
    while (m_pSlot->takeReply(m_reply)) {
    }
    m_pCurrentSession = &session;
    m_bSessionOpen.store(true, std::memory_order_release);
    requestTicks();
    const CComMsgPacket* request = session.getRequestPacket();
    if (!request) {
        endSession();
        return SESSION_SEND_FAILED;
    }
    if (!m_pSlot->sendCommand(*request)) {
        endSession();
        return isConnected() ? SESSION_SEND_FAILED : SESSION_NOT_CONNECTED;
    }
    session.startTimer();
    return SESSION_OK;
}

void CCmdExecuter::endSession()
{
    m_pSlot->endReplyWait();
    m_pCurrentSession->abort();
    m_pCurrentSession = nullptr;
    m_bSessionOpen.store(false, std::memory_order_release);
    m_idle.set();
    // An ended asynchronous session waits to be collected, and whatever waited behind any
    // session may start now.
    m_serviceWork.note();
}

int CCmdExecuter::runSyncSession(IComMsg& message)
{
    if (!isConnected())
        return SESSION_NOT_CONNECTED;
    CSyncMsgSession session(message);
    int result;
    {
        std::lock_guard<CGenericMutex> syncSend(m_syncSendLock);
        {
            std::lock_guard<CGenericMutex> executer(m_executerLock);
            m_idle.wait();
            std::lock_guard<CGenericMutex> sessionLock(m_sessionLock);
            result = startSession(session);
        }
        m_idle.wait();
    }
    if (result != SESSION_OK)
        return result;
    return session.isFailed() ? SESSION_FAILED : SESSION_OK;
}

bool CCmdExecuter::sendSync(IComMsg& message)
{
    return runSyncSession(message) == SESSION_OK;
}

int CCmdExecuter::startAsyncSession(std::unique_ptr<CAsyncMsgSession> session)
{
    // The caller holds the executer lock and the session lock.
    const int result = startSession(*session);
    if (result == SESSION_OK || result == SESSION_SEND_FAILED)
        m_pAsyncSession = std::move(session);  // a failed start has ended it: it is collected as failed
    return result;
}

int CCmdExecuter::startGeneratorSession(CCmdGenerator& generator)
{
    std::lock_guard<CGenericMutex> executer(m_executerLock);
    std::lock_guard<CGenericMutex> sessionLock(m_sessionLock);
    if (isAsyncSessionDone())
        return SESSION_UNCOLLECTED;
    if (generator.hasMessage() == 0)
        return SESSION_OK;
    return startAsyncSession(std::make_unique<CAsyncMsgSession>(generator));
}

int CCmdExecuter::startIssuerSession(const CMsgIssuerVec& issuers)
{
    std::lock_guard<CGenericMutex> executer(m_executerLock);
    std::lock_guard<CGenericMutex> sessionLock(m_sessionLock);
    if (isAsyncSessionDone())
        return SESSION_UNCOLLECTED;
    CMsgIssuerVec candidates;
    for (int32_t i = 0; i < issuers.size(); ++i)
        if (issuers[i] && issuers[i]->hasMessage() != 0)
            candidates.push_back(issuers[i]);
    if (candidates.size() == 0)
        return SESSION_OK;
    return startAsyncSession(std::make_unique<CAsyncMsgSession>(candidates));
}

bool CCmdExecuter::isAsyncSessionDone()
{
    std::lock_guard<CGenericMutex> executer(m_executerLock);
    std::lock_guard<CGenericMutex> sessionLock(m_sessionLock);
    return m_pAsyncSession && m_pAsyncSession->isDone();
}

bool CCmdExecuter::collectAsyncSession()
{
    std::unique_ptr<CAsyncMsgSession> session;
    {
        std::lock_guard<CGenericMutex> executer(m_executerLock);
        if (!isAsyncSessionDone())
            return false;
        session = std::move(m_pAsyncSession);
    }
    // The issuers hear the outcome without the executer's locks: one of them may send a message
    // synchronously from its handler, which takes the sync-send lock first.
    session->notifyIssuers(session->isFailed());
    m_issuerWork.note();
    return true;
}

bool CCmdExecuter::hasCurrentSession()
{
    std::lock_guard<CGenericMutex> executer(m_executerLock);
    std::lock_guard<CGenericMutex> sessionLock(m_sessionLock);
    return m_pCurrentSession != nullptr;
}

uint32_t CCmdExecuter::getNextSequenceNumber()
{
    std::lock_guard<CGenericMutex> sessionLock(m_sessionLock);
    return m_nSequence;
}

void CCmdExecuter::setNextSequenceNumber(uint32_t value)
{
    std::lock_guard<CGenericMutex> sessionLock(m_sessionLock);
    m_nSequence = value;
}

void CCmdExecuter::tick()
{
    std::lock_guard<CGenericMutex> sessionLock(m_sessionLock);
    pollReply();
    checkTimeouts();
}

void CCmdExecuter::pollReply()
{
    if (!m_pSlot->takeReply(m_reply) || !m_pCurrentSession)
        return;
    const CComMsgPacket* request = m_pCurrentSession->getRequestPacket();
    if (!request || m_reply.getSeqNr() != request->getSeqNr())
        return;
    if (m_reply.getMsgId() == sessionreplies::STILL_WORKING) {
        m_pCurrentSession->startTimer();
    } else if (sessionreplies::endsSession(m_reply.getMsgId())) {
        m_pCurrentSession->onReply(&m_reply, false);
        endSession();
    }
}

void CCmdExecuter::checkTimeouts()
{
    if (!m_pCurrentSession)
        return;
    if (m_pCurrentSession->isTimedOut()) {
        m_pCurrentSession->onReply(nullptr, true);
        endSession();
    } else if (m_pCurrentSession->needsResend()) {
        m_pCurrentSession->markSent();
        m_pSlot->sendCommand(*m_pCurrentSession->getRequestPacket());
    }
}
