#include "VorUzu/comm/EthServerNode.h"

#include "VorUzu/comm/ConnectAnswer.h"
#include "VorUzu/comm/EthServer.h"
#include "VorUzu/comm/IServerSlotOwner.h"
#include "VorUzu/comm/KeepAliveWatch.h"
#include "VorUzu/model/BridgeInfo.h"
#include "core/Prefetch.h"
#include "core/Trace.h"
#include "platform/Clock.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

constexpr uint32_t kDisconnectGapMs = 10;

void sleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

CEthServerNode::CEthServerNode(IServerSlotOwner* owner, CEthServer* server) : m_pOwner(owner), m_router(owner)
{
    createSemaphore(m_semStopConnecting.handle(), 0, "semETHStopConnecting");
    setStatusText(false);
    if (server)
        server->registerNode(this);
    selectAdapter(-1);
}

CEthServerNode::~CEthServerNode()
{
    disconnect();
    joinConnectionThread();
    if (CEthServer* server = m_pServer.load(std::memory_order_acquire))
        server->unregisterNode(this);
    closeLeftOverSocket();
}

void CEthServerNode::setServer(CEthServer* server)
{
    // The connection's threads use the server: letting go of it ends the connection first.
    if (!server)
        disconnect();
    m_pServer.store(server, std::memory_order_release);
}

void CEthServerNode::selectAdapter(int32_t adapterId)
{
    CEthServer* server = m_pServer.load(std::memory_order_acquire);
    if (!server)
        return;
    const std::vector<CEthServer::CAdapterInfo> adapters = server->getAdapters();
    if (adapterId == -1) {
        if (!adapters.empty())
            m_nAdapterId.store(adapters.front().adapterId, std::memory_order_release);
        return;
    }
    for (const CEthServer::CAdapterInfo& adapter : adapters) {
        if (adapter.adapterId == adapterId) {
            m_nAdapterId.store(adapterId, std::memory_order_release);
            return;
        }
    }
}

std::string CEthServerNode::getStatusText() const
{
    std::lock_guard<std::mutex> lock(m_statusLock);
    return m_statusText;
}

void CEthServerNode::setStatusText(bool connected)
{
    std::string text = "<not connected>";
    if (connected) {
        char buffer[46];
        char address[16];
        CSocketBase::IpToString(getBridgeIp(), address, sizeof address);
        std::snprintf(buffer, sizeof buffer, "%s:%d", address, static_cast<int>(m_nPort));
        text = buffer;
    }
    std::lock_guard<std::mutex> lock(m_statusLock);
    m_statusText = text;
    m_nStatusVersion.fetch_add(1, std::memory_order_release);
}

bool CEthServerNode::selectedAdapter(uint32_t& address, int& broadcastSocket, uint16_t& bridgePort)
{
    CEthServer* server = m_pServer.load(std::memory_order_acquire);
    CEthServer::CAdapterInfo info;
    if (!server || !server->findAdapter(getAdapterId(), info))
        return false;
    address = info.adapterIp;
    broadcastSocket = info.broadcastSocket;
    bridgePort = info.bridgePort;
    return true;
}

bool CEthServerNode::sendBroadcast(const CEthCtrlDatagram& datagram)
{
    uint32_t address;
    int broadcastSocket;
    uint16_t bridgePort;
    CEthServer* server = m_pServer.load(std::memory_order_acquire);
    if (!server || !selectedAdapter(address, broadcastSocket, bridgePort))
        return false;
    return server->Send(broadcastSocket, datagram.bytes(), CEthCtrlDatagram::SIZE);
}

bool CEthServerNode::sendUnicast(const uint8_t* bytes, size_t length, uint32_t target)
{
    uint32_t address;
    int broadcastSocket;
    uint16_t bridgePort;
    CEthServer* server = m_pServer.load(std::memory_order_acquire);
    if (!server || !selectedAdapter(address, broadcastSocket, bridgePort))
        return false;
    return server->SendTo(server->getServerSocket(), bytes, length, target ? target : getBridgeIp(), bridgePort);
}

void CEthServerNode::closeLeftOverSocket()
{
    // Only a socket no connection thread owns: one left from a failed attempt.
    if (isConnected() || m_bConnectionRunning.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> lock(m_socketLock);
    const int socket = m_nTcpSocket.exchange(-1, std::memory_order_acq_rel);
    CEthServer* server = m_pServer.load(std::memory_order_acquire);
    if (socket >= 0 && server)
        server->CloseSocket(socket);
}

void CEthServerNode::notify(int code, const char* text)
{
    // A node made only to query bridges has no owner to tell.
    if (m_pOwner)
        m_pOwner->onServerEvent(code, text);
}

// ---- Discovery ------------------------------------------------------------------------------

bool CEthServerNode::queryForBridges(std::vector<CBridgeInfo>& out)
{
    out.clear();
    CEthServer* server = m_pServer.load(std::memory_order_acquire);
    if (isConnected() || !server)
        return false;
    m_nRefusedAnswers.store(0, std::memory_order_release);
    server->openAdapters();
    for (const CEthServer::CAdapterInfo& adapter : server->getAdapters())
        queryOnAdapter(adapter.adapterId, out);
    return true;
}

void CEthServerNode::queryOnAdapter(int32_t adapterId, std::vector<CBridgeInfo>& out)
{
    CEthServer* server = m_pServer.load(std::memory_order_acquire);
    CEthServer::CAdapterInfo adapter;
    if (!server || !server->findAdapter(adapterId, adapter))
        return;
    selectAdapter(adapterId);
    closeLeftOverSocket();

    {
        // The whole query keeps no more bridges than the network can hold, over all adapters.
        std::lock_guard<CGenericMutex> lock(m_controlLock);
        m_answers.reset(CBridgeAnswerList::MAX_BRIDGES - std::min(out.size(), CBridgeAnswerList::MAX_BRIDGES),
                        {m_expectedIdentities, server->provenBridgeAddresses()});
    }
    m_nAnswerCounter.store(0, std::memory_order_release);
    // Querying, the node has the listener read at once; answers count only once the first query
    // has gone out.
    m_bQuerying.store(true, std::memory_order_release);
    // The first query goes out once the listener has caught up: a flood that filled its socket
    // while it let datagrams gather would otherwise leave no room for the bridges' first answers,
    // and a bridge's repeat may come too late to hold the query open. What it read meanwhile is
    // no answer to this search: anyone may send an answer unasked, and one that came before the
    // query would be kept ahead of the bridges' own.
    server->awaitCaughtUpListener(adapterId, std::chrono::milliseconds(QUERY_INTERVAL * 10));
    const int32_t rounds = server->getQueryCount() > 0 ? server->getQueryCount() : QUERY_ROUNDS;
    const CEthCtrlDatagram query(K_IPMSG_QUERY, adapter.adapterIp, 0);
    for (int32_t round = 0; round < rounds; ++round) {
        if (round > 0) {
            std::lock_guard<CGenericMutex> lock(m_controlLock);
            m_answers.startRound();
        } else {
            m_bQuerySent.store(true, std::memory_order_release);
        }
        sendBroadcast(query);
        sleepMs(QUERY_INTERVAL * 10);
        // Every new bridge resets the counter: the query ends after the first round that brought none.
        if (m_nAnswerCounter.fetch_add(1, std::memory_order_acq_rel) != 0)
            break;
    }
    m_bQuerying.store(false, std::memory_order_release);
    m_bQuerySent.store(false, std::memory_order_release);

    std::vector<CBridgeAnswerList::CKept> answers;
    {
        // Also the barrier that lets a datagram being handled finish.
        std::lock_guard<CGenericMutex> lock(m_controlLock);
        answers = m_answers.answers();
        m_nRefusedAnswers.fetch_add(m_answers.refused(), std::memory_order_acq_rel);
    }
    for (const CBridgeAnswerList::CKept& kept : answers) {
        const CEthCtrlDatagram done(K_IPMSG_QUERYDONE, adapter.adapterIp, kept.source);
        sendUnicast(done.bytes(), CEthCtrlDatagram::SIZE, kept.source);
    }
    char address[16];
    CSocketBase::IpToString(adapter.adapterIp, address, sizeof address);
    trace("\nCEthServerNode::queryForBridges() found %zu items on IP %s \n", answers.size(), address);
    for (const CBridgeAnswerList::CKept& kept : answers) {
        out.emplace_back();
        CBridgeInfo& bridge = out.back();
        kept.answer.toBridgeInfo(bridge, static_cast<uint32_t>(adapterId));
        // The proven claimant, tried first, is named first among the others.
        if (kept.proven != 0 && kept.proven != kept.source)
            bridge.m_otherAddresses.push_back(kept.proven);
        bridge.m_otherAddresses.insert(bridge.m_otherAddresses.end(), kept.others.begin(),
                                       kept.others.begin() + static_cast<std::ptrdiff_t>(kept.otherCount));
        bridge.m_provenAddress = kept.proven;
        bridge.m_addressCount = kept.claimants;
        bridge.m_bMoreAddresses = kept.countCut;
        if (kept.claimants > 1)
            trace("\nCEthServerNode::queryForBridges() bridge %u answered from %u addresses on IP %s \n",
                  bridge.m_identity, kept.claimants, address);
    }
}

// ---- Connect hand-shake ---------------------------------------------------------------------

void CEthServerNode::onControlDatagram(const CEthCtrlDatagram& datagram, uint32_t sender)
{
    std::lock_guard<CGenericMutex> lock(m_controlLock);
    closeLeftOverSocket();
    const uint32_t code = datagram.getCode();
    if (code == K_IPMSG_BRIDGEAVAILABLE) {
        if (!isQuerying() || !m_bQuerySent.load(std::memory_order_acquire))
            return;
        trace("\nK_IPMSG_BRIDGEAVAILABLE  ");
        // Only a new bridge holds the query open, and only the bridges kept are acknowledged
        // (a repeat once a round): a flood, of new identities or of repeats, ends the query
        // after the next quiet round and gets little or nothing in return.
        const CBridgeAnswerList::EOutcome outcome = m_answers.offer(datagram, sender);
        if (outcome == CBridgeAnswerList::EOutcome::ADDED)
            m_nAnswerCounter.store(0, std::memory_order_release);
        else if (outcome != CBridgeAnswerList::EOutcome::REPEATED)
            return;
        uint32_t address;
        int broadcastSocket;
        uint16_t bridgePort;
        if (selectedAdapter(address, broadcastSocket, bridgePort)) {
            const CEthCtrlDatagram ack(K_IPMSG_ANSWERACK, address, sender);
            sendUnicast(ack.bytes(), CEthCtrlDatagram::SIZE, sender);
        }
        return;
    }

    // Connect answers count only while connecting.
    uint32_t address;
    int broadcastSocket;
    uint16_t bridgePort;
    if (!isConnecting() || !selectedAdapter(address, broadcastSocket, bridgePort))
        return;
    const CConnectAnswer answer = CConnectAnswer::read(datagram, sender, getBridgeIp(), address);
    if (answer.kind != CConnectAnswer::EKind::IGNORED)
        trace("%s", answer.traceLine);
    switch (answer.kind) {
    case CConnectAnswer::EKind::REFUSED:
        m_nResult.store(answer.result, std::memory_order_release);
        endConnecting();
        break;
    case CConnectAnswer::EKind::OFFERED:
        // The TCP connection is made by the connecting thread, not here on the listener.
        m_nOfferedPort.store(answer.port, std::memory_order_release);
        m_bOfferPending.store(true, std::memory_order_release);
        signalSempaphore(m_semStopConnecting.handle());
        break;
    case CConnectAnswer::EKind::PORT_ERROR: {
        CEthServer* server = m_pServer.load(std::memory_order_acquire);
        if (!server || server->IsPortFree(address, answer.port))
            break;
        const int next = server->FindFreePort(address, answer.port, LAST_LOCAL_PORT);
        if (next < 0) {
            m_nResult.store(CONNECT_NO_PORT, std::memory_order_release);
            endConnecting();
        } else {
            m_nPort = static_cast<uint16_t>(next);
        }
        break;
    }
    case CConnectAnswer::EKind::IGNORED:
        break;
    }
}

void CEthServerNode::endConnecting()
{
    m_bConnecting.store(false, std::memory_order_release);
    signalSempaphore(m_semStopConnecting.handle());
}

int CEthServerNode::connect(const CBridgeInfo& bridge, const CSTLString& password)
{
    if (isConnected())
        return CONNECT_DENIED;
    CEthServer* server = m_pServer.load(std::memory_order_acquire);
    if (!server)
        return CONNECT_NO_ADAPTER;
    m_router.reset();
    CEthServer::CAdapterInfo adapter;
    if (!server->findAdapter(static_cast<int32_t>(bridge.m_adapterId), adapter))
        return CONNECT_NO_ADAPTER;
    selectAdapter(adapter.adapterId);
    joinConnectionThread();
    closeLeftOverSocket();
    const int port = server->FindFreePort(adapter.adapterIp, FIRST_LOCAL_PORT, LAST_LOCAL_PORT);
    if (port < 0)
        return CONNECT_NO_PORT;
    {
        std::lock_guard<CGenericMutex> lock(m_controlLock);
        m_nPort = static_cast<uint16_t>(port);
    }
    // Anyone can answer with a bridge's identity. An address where this bridge accepted a
    // connection before goes first, and when it answers, accepting or refusing, it is the only
    // one tried: the password, which goes in clear, reaches no other address. Otherwise the
    // address the search kept, then the others that claimed the identity while none accepts.
    // Without a connection, the result is that of the first address that answered at all (a
    // wrong password is told as such), else that of the kept address, which the node keeps.
    std::vector<uint32_t> claimants;
    if (bridge.m_provenAddress != 0)
        claimants.push_back(bridge.m_provenAddress);
    claimants.push_back(bridge.m_ipAddress);
    claimants.insert(claimants.end(), bridge.m_otherAddresses.begin(), bridge.m_otherAddresses.end());
    claimants.erase(std::remove(claimants.begin() + 1, claimants.end(), claimants.front()), claimants.end());
    m_nIdentity.store(bridge.m_identity, std::memory_order_release);
    int32_t result = CONNECT_NO_ANSWER;
    uint32_t resultFrom = bridge.m_ipAddress;
    bool connected = false;
    for (uint32_t address : claimants) {
        m_nBridgeIp.store(address, std::memory_order_release);
        m_nResult.store(-1, std::memory_order_release);
        requestConnection(password);
        int32_t expected = -1;
        m_nResult.compare_exchange_strong(expected, CONNECT_NO_ANSWER, std::memory_order_acq_rel);
        connected = isConnected();
        if (connected)
            break;
        if (result == CONNECT_NO_ANSWER && getConnectResult() != CONNECT_NO_ANSWER) {
            result = getConnectResult();
            resultFrom = address;
        }
        closeLeftOverSocket();
        if (address == bridge.m_provenAddress && result != CONNECT_NO_ANSWER)
            break;
    }
    if (!connected) {
        m_nBridgeIp.store(resultFrom, std::memory_order_release);
        m_nResult.store(result, std::memory_order_release);
    }
    if (claimants.size() > 1) {
        char address[16];
        CSocketBase::IpToString(getBridgeIp(), address, sizeof address);
        trace("\nCEthServerNode::connect() bridge %u answered from %zu addresses; connect result %d at %s \n",
              bridge.m_identity, claimants.size(), static_cast<int>(getConnectResult()), address);
    }
    return getConnectResult();
}

int CEthServerNode::reconnect(const CSTLString& password)
{
    m_router.reset();
    uint16_t port;
    {
        std::lock_guard<CGenericMutex> lock(m_controlLock);
        port = m_nPort;
    }
    if (!m_pServer.load(std::memory_order_acquire) || getBridgeIp() == 0 || port == 0 || isConnected())
        return getConnectResult();
    joinConnectionThread();
    closeLeftOverSocket();
    m_nResult.store(-1, std::memory_order_release);
    requestConnection(password);
    int32_t expected = -1;
    m_nResult.compare_exchange_strong(expected, CONNECT_NO_ANSWER, std::memory_order_acq_rel);
    return getConnectResult();
}

void CEthServerNode::requestConnection(const CSTLString& password)
{
    drainSemaphore(m_semStopConnecting.handle());
    m_bOfferPending.store(false, std::memory_order_release);
    m_bConnecting.store(true, std::memory_order_release);
    for (int32_t attempt = 0; attempt < CONNECT_TRIES && isConnecting(); ++attempt) {
        uint32_t address;
        int broadcastSocket;
        uint16_t bridgePort;
        if (selectedAdapter(address, broadcastSocket, bridgePort)) {
            uint16_t port;
            {
                std::lock_guard<CGenericMutex> lock(m_controlLock);
                port = m_nPort;
            }
            const CEthCtrlDatagram request(K_IPMSG_CONNECT, address, getBridgeIp(), port, password.c_str());
            sendUnicast(request.bytes(), CEthCtrlDatagram::SIZE);
        }
        if (awaitAnswer())
            break;
    }
    m_bConnecting.store(false, std::memory_order_release);
    std::lock_guard<CGenericMutex> barrier(m_controlLock);
}

bool CEthServerNode::awaitAnswer()
{
    const uint32_t start = platform::getTickCount();
    const uint32_t limit = static_cast<uint32_t>(CONNECT_WAIT) * 10;
    for (;;) {
        const uint32_t elapsed = platform::getTickCount() - start;
        if (elapsed >= limit)
            return false;
        const int32_t remaining = static_cast<int32_t>((limit - elapsed + 9) / 10);
        if (waitSemaphoreTimed(m_semStopConnecting.handle(), remaining) != SEM_OK)
            return false;
        if (m_bOfferPending.exchange(false, std::memory_order_acq_rel)) {
            if (completeConnection(m_nOfferedPort.load(std::memory_order_acquire)))
                return true;
            // A bridge whose TCP listener is not up yet gets the rest of the try, and the next.
            continue;
        }
        if (getConnectResult() != -1)
            return true;
    }
}

bool CEthServerNode::completeConnection(uint16_t bridgePort)
{
    CEthServer* server = m_pServer.load(std::memory_order_acquire);
    if (!server)
        return false;
    char address[16];
    CSocketBase::IpToString(getBridgeIp(), address, sizeof address);
    trace("\nConnecting to: %s : %d   ", address, static_cast<int>(bridgePort));
    const int socket = server->MakeConnection(getBridgeIp(), bridgePort);
    if (socket < 0)
        return false;

    std::lock_guard<CGenericMutex> lock(m_controlLock);
    {
        std::lock_guard<std::mutex> socketLock(m_socketLock);
        m_nTcpSocket.store(socket, std::memory_order_release);
    }
    m_nPort = bridgePort;
    // The keep-alive counts from the connection, not from when its thread gets to run.
    m_nConnectedAt.store(platform::getTickCount(), std::memory_order_release);
    m_bConnectionStop.store(false, std::memory_order_release);
    m_bDisconnectAnnounced.store(false, std::memory_order_release);
    m_bConnectionRunning.store(true, std::memory_order_release);
    m_keepAlive.wake.clear();
    setStatusText(true);
    // The thread first passes the control lock held here, so its events follow event 0.
    ThreadHandle thread = startThread(&CEthServerNode::connectionMain, 128 * 1024, this, THREAD_LEVEL_LOWEST, "EthConn  ");
    if (thread == INVALID_THREAD_HANDLE) {
        m_bConnectionRunning.store(false, std::memory_order_release);
        setStatusText(false);
        closeLeftOverSocket();
        notify(IServerSlotOwner::EV_THREAD_FAILED, address);
        return true;  // the hand-shake is over, though without a connection
    }
    {
        std::lock_guard<std::mutex> threadLock(m_threadLock);
        m_hConnection = thread;
    }
    server->noteBridgeAddress(m_nIdentity.load(std::memory_order_acquire), getBridgeIp());
    // The owner hears "connected" before anything the bridge sends: the listener passes data on
    // only once the result says connected.
    notify(IServerSlotOwner::EV_CONNECTED, getStatusText().c_str());
    m_nResult.store(CONNECT_OK, std::memory_order_release);
    return true;
}

// ---- Connection and keep-alive ---------------------------------------------------------------

unsigned CEthServerNode::connectionMain(void* self)
{
    static_cast<CEthServerNode*>(self)->runConnection();
    return 0;
}

void CEthServerNode::runConnection()
{
    { std::lock_guard<CGenericMutex> barrier(m_controlLock); }
    CEthServer* server = m_pServer.load(std::memory_order_acquire);
    const int socket = m_nTcpSocket.load(std::memory_order_acquire);
    bool failedStart = true;
    if (server && socket >= 0 && m_keepAlive.wake.isValid()) {
        server->SetNonBlocking(socket, true);
        m_keepAlive.socket = socket;
        m_keepAlive.lastAnswer.store(m_nConnectedAt.load(std::memory_order_acquire), std::memory_order_release);
        m_keepAlive.lost.store(false, std::memory_order_release);
        failedStart = !server->keepAlives().add(m_keepAlive);
    }
    if (!failedStart) {
        // The keep-alive thread reads the stream; this thread is woken only by the stream's end,
        // the loss or a stop, never by an answer or a timer.
        while (!m_bConnectionStop.load(std::memory_order_acquire)) {
            if (m_keepAlive.ended.load(std::memory_order_acquire) || m_keepAlive.lost.load(std::memory_order_acquire)
                || m_nTcpSocket.load(std::memory_order_acquire) < 0) {
                m_bConnectionStop.store(true, std::memory_order_release);
                continue;
            }
            const platform::WaitResult waited = server->WaitReadable(m_keepAlive.wake.fd(), -1, -1);
            if (waited == platform::WaitResult::Readable) {
                // Whoever signals set its flag first, so the flags read after the clear are current.
                m_keepAlive.wake.clear();
            } else if (waited == platform::WaitResult::Failed) {
                // Back off instead of spinning on a wait that keeps failing.
                server->WaitReadable(m_keepAlive.wake.fd(), -1, CKeepAliveWatch::READ_PACING * 10);
            }
        }
        server->keepAlives().remove(m_keepAlive);
    }
    {
        // The connection's socket is closed when the connection ends, however it ended.
        std::lock_guard<std::mutex> lock(m_socketLock);
        const int closing = m_nTcpSocket.exchange(-1, std::memory_order_acq_rel);
        if (closing >= 0 && server)
            server->CloseSocket(closing);
    }
    setStatusText(false);
    m_bConnectionRunning.store(false, std::memory_order_release);
    if (failedStart) {
        m_bConnectionStop.store(true, std::memory_order_release);
        m_nResult.store(-1, std::memory_order_release);
        notify(IServerSlotOwner::EV_THREAD_FAILED, getStatusText().c_str());
        return;
    }
    m_nResult.store(CONNECT_NO_ANSWER, std::memory_order_release);
    notify(IServerSlotOwner::EV_DISCONNECTED, getStatusText().c_str());
}

void CEthServerNode::joinConnectionThread()
{
    ThreadHandle thread;
    {
        std::lock_guard<std::mutex> lock(m_threadLock);
        thread = m_hConnection;
        m_hConnection = INVALID_THREAD_HANDLE;
    }
    if (thread != INVALID_THREAD_HANDLE)
        joinThread(thread);
}

bool CEthServerNode::sendDisconnectNotice()
{
    uint32_t address;
    int broadcastSocket;
    uint16_t bridgePort;
    uint16_t port;
    {
        std::lock_guard<CGenericMutex> lock(m_controlLock);
        port = m_nPort;
    }
    if (!selectedAdapter(address, broadcastSocket, bridgePort))
        return false;
    const CEthCtrlDatagram notice(K_IPMSG_DISCONNECT, address, getBridgeIp(), port);
    sendUnicast(notice.bytes(), CEthCtrlDatagram::SIZE);
    return true;
}

void CEthServerNode::announceDisconnect()
{
    if (!isConnected() || m_bDisconnectAnnounced.load(std::memory_order_acquire))
        return;
    const uint32_t sentAt = platform::getTickCount();
    if (!sendDisconnectNotice())
        return;
    m_nAnnouncedAt.store(sentAt, std::memory_order_release);
    m_bDisconnectAnnounced.store(true, std::memory_order_release);
}

bool CEthServerNode::disconnect()
{
    CEthServer* server = m_pServer.load(std::memory_order_acquire);
    // An announced disconnect sends its second notice even when the bridge has closed the
    // connection on the first meanwhile, as the two notices always went together.
    const bool announced = m_bDisconnectAnnounced.exchange(false, std::memory_order_acq_rel);
    if (announced || isConnected()) {
        uint32_t firstAt = m_nAnnouncedAt.load(std::memory_order_acquire);
        bool firstSent = announced;
        if (!firstSent) {
            firstAt = platform::getTickCount();
            firstSent = sendDisconnectNotice();
        }
        if (firstSent) {
            const uint32_t since = platform::ticksSince(firstAt, platform::getTickCount());
            if (since < kDisconnectGapMs)
                sleepMs(static_cast<int>(kDisconnectGapMs - since));
            sendDisconnectNotice();
        }
    }
    m_bConnectionStop.store(true, std::memory_order_release);
    {
        std::lock_guard<std::mutex> lock(m_socketLock);
        const int socket = m_nTcpSocket.load(std::memory_order_acquire);
        if (socket >= 0 && server)
            server->ShutdownSocket(socket);
    }
    m_keepAlive.wake.signal();
    // The connection thread ends at once (its wait ends on the stop); it is joined, never
    // abandoned. Its end reports event 1, like a lost connection.
    joinConnectionThread();
    return true;
}

// ---- Message exchange -------------------------------------------------------------------------

bool CEthServerNode::sendCommand(const CComMsgPacket& packet)
{
    std::lock_guard<CGenericMutex> lock(m_sendLock);
    if (!isConnected())
        return false;
    if (!m_sendPacket.build(CMessageRouter::MESSAGE_VECTOR, CMessageRouter::MESSAGE_TYPE, packet.getLinear(),
                            packet.getLinearLength()))
        return false;
    // Before it goes out: the reply may be back before the send returns.
    m_router.expectReply(packet.getSeqNr());
    if (CEthServer* server = m_pServer.load(std::memory_order_acquire))
        server->replyAwaited(getAdapterId());
    return sendUnicast(m_sendPacket.getBytes(), m_sendPacket.getSize());
}

bool CEthServerNode::takeReply(CComMsgPacket& packet)
{
    return isConnected() && m_router.takeReply(packet);
}

void CEthServerNode::getFastMeterData(CFastMeterDataMsg*& out)
{
    m_router.getFastMeterData(out);
}

void CEthServerNode::getIndicatorData(CIndicatorDataMsg*& out)
{
    m_router.getIndicatorData(out);
}

void CEthServerNode::getBridgeStatus(CBridgeStatusMsg*& out)
{
    m_router.getBridgeStatus(out);
}

void CEthServerNode::prefetchForDatagram() const
{
    // What onDataPacket reads of the node besides its first line, and the owner the router hands
    // the messages to (its object's first line: the event call goes through it).
    prefetchBytes(lineAt(&m_nStatusVersion));
    prefetchBytes(lineAt(&m_routeText));
    prefetchBytes(lineAt(m_pOwner));
    m_router.prefetchForRoute();
}

void CEthServerNode::prefetchForHandOn() const
{
    m_router.prefetchRecords();
    if (m_pOwner)
        m_pOwner->prefetchForEvents();
}

void CEthServerNode::onDataPacket(const uint8_t* bytes, size_t length, uint32_t)
{
    if (!isConnected())
        return;
    // The text changes only when the connection does: it is copied again only then, not with
    // every datagram.
    const uint32_t version = m_nStatusVersion.load(std::memory_order_acquire);
    if (version != m_nRouteTextVersion) {
        std::lock_guard<std::mutex> lock(m_statusLock);
        m_routeText = m_statusText;
        m_nRouteTextVersion = m_nStatusVersion.load(std::memory_order_relaxed);
    }
    m_router.route(bytes, length, m_routeText.c_str());
}
