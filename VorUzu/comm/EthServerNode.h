#pragma once
// One connection to one bridge: the discovery query, the connect hand-shake (with an optional
// password), and once connected the TCP keep-alive and the exchange of framed messages over UDP.
//
// Threads: the connecting caller runs the request loop and, when the bridge accepts, makes the
// TCP connection itself (never the listener, so a bridge whose TCP port drops connection attempts
// stalls nobody else); "EthConn  " waits until it is told that the stream ended or the
// connection is lost, or is stopped; the server's one "KeepAlive" thread sends the requests of all
// connections, reads their answers and tells one whose stream ended or that is lost. A connection's TCP socket is closed only by its connection thread, when it ends.
#include "VorUzu/comm/ACNPacket.h"
#include "VorUzu/comm/BridgeAnswerList.h"
#include "VorUzu/comm/EthCtrlDatagram.h"
#include "VorUzu/comm/IEthServerNode.h"
#include "VorUzu/comm/KeepAliveSender.h"
#include "VorUzu/comm/ISlotServer.h"
#include "VorUzu/comm/MessageRouter.h"
#include "core/GenericMutex.h"
#include "core/GenericSemaphore.h"
#include "core/STLString.h"
#include "core/Threads.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

class CEthServer;
class IServerSlotOwner;
class CBridgeInfo;

class CEthServerNode : public ISlotServer, public IEthServerNode {
public:
    // Discovery and connect settings; intervals in units of 10 ms.
    static constexpr int32_t QUERY_ROUNDS = 32;
    static constexpr int32_t QUERY_INTERVAL = 10;
    static constexpr int32_t CONNECT_TRIES = 8;
    static constexpr int32_t CONNECT_WAIT = 15;
    static constexpr int FIRST_LOCAL_PORT = 49152;
    static constexpr int LAST_LOCAL_PORT = 65100;

    // The owner hears the connection's events; none for a node that only queries.
    CEthServerNode(IServerSlotOwner* owner, CEthServer* server);
    ~CEthServerNode() override;
    CEthServerNode(const CEthServerNode&) = delete;
    CEthServerNode& operator=(const CEthServerNode&) = delete;

    // Selects the adapter with that id; -1 selects the first adapter of the server's table.
    void selectAdapter(int32_t adapterId);
    std::string getStatusText() const;
    int32_t getConnectResult() const { return m_nResult.load(std::memory_order_acquire); }

    // ISlot
    bool disconnect() override;
    void announceDisconnect() override;
    bool sendCommand(const CComMsgPacket& packet) override;
    bool takeReply(CComMsgPacket& packet) override;
    void endReplyWait() override { m_router.endReplyWait(); }

    // ISlotServer
    int connect(const CBridgeInfo& bridge, const CSTLString& password) override;
    int reconnect(const CSTLString& password) override;
    bool queryForBridges(std::vector<CBridgeInfo>& out) override;
    void getFastMeterData(CFastMeterDataMsg*& out) override;
    void getIndicatorData(CIndicatorDataMsg*& out) override;
    void getBridgeStatus(CBridgeStatusMsg*& out) override;

    // IEthServerNode
    void onDataPacket(const uint8_t* bytes, size_t length, uint32_t sender) override;
    void prefetchForDatagram() const override;
    void prefetchForHandOn() const override;
    void onControlDatagram(const CEthCtrlDatagram& datagram, uint32_t sender) override;
    void setServer(CEthServer* server) override;
    int32_t getAdapterId() const override { return m_nAdapterId.load(std::memory_order_acquire); }
    uint32_t getBridgeIp() const override { return m_nBridgeIp.load(std::memory_order_acquire); }
    bool isQuerying() const override { return m_bQuerying.load(std::memory_order_acquire); }
    bool isConnected() const override { return getConnectResult() == CONNECT_OK; }
    bool isConnecting() const override { return m_bConnecting.load(std::memory_order_acquire); }
    // A query awaits its answers too: read as they come, a flood of other answers cannot fill
    // the receive buffer over them while the listener pauses.
    bool awaitsReply() const override { return isQuerying() || m_router.awaitsReply(); }

    void addRefusals(CBridgeRefusals& refusals) const override { m_router.addRefusals(refusals); }

    // Replies dropped because the reply queue was full.
    uint32_t getDroppedReplies() const { return m_router.getDroppedReplies(); }
    // Messages from the bridge's address refused because they could answer no request.
    uint32_t getRefusedMessages() const { return m_router.getRefusedMessages(); }
    // Availability answers that the last query refused because it had found as many bridges as
    // the network can hold.
    uint32_t getRefusedAnswers() const { return m_nRefusedAnswers.load(std::memory_order_acquire); }
    // The identities of the bridges the open configuration names: the queries that follow keep
    // their answers even when a flood of other answers fills the list. Set by the thread that
    // queries, before it does.
    void expectIdentities(std::vector<uint32_t> identities) { m_expectedIdentities = std::move(identities); }

private:
    // The selected adapter's record; false when it no longer exists.
    bool selectedAdapter(uint32_t& address, int& broadcastSocket, uint16_t& bridgePort);
    bool sendBroadcast(const CEthCtrlDatagram& datagram);
    bool sendUnicast(const uint8_t* bytes, size_t length, uint32_t target = 0);
    void queryOnAdapter(int32_t adapterId, std::vector<CBridgeInfo>& out);
    // The request loop of connect and reconnect.
    void requestConnection(const CSTLString& password);
    // Waits out one try of the request loop; true when an answer ended the attempt (connected,
    // or refused with its result).
    bool awaitAnswer();
    // Makes the TCP connection the bridge offered; true when connected.
    bool completeConnection(uint16_t bridgePort);
    void endConnecting();
    void closeLeftOverSocket();
    // One disconnect notice to the bridge over the selected adapter; false without one.
    bool sendDisconnectNotice();
    void joinConnectionThread();
    void setStatusText(bool connected);
    void notify(int code, const char* text);

    static unsigned connectionMain(void* self);
    void runConnection();

    IServerSlotOwner* m_pOwner;
    std::atomic<CEthServer*> m_pServer{nullptr};

    std::atomic<int> m_nTcpSocket{-1};
    std::atomic<uint32_t> m_nBridgeIp{0};
    // The identity of the bridge connect() was last asked for: the address that accepts is
    // proven for it.
    std::atomic<uint32_t> m_nIdentity{0};
    uint16_t m_nPort = 0;                  // under the control lock
    std::atomic<int32_t> m_nResult{-1};
    std::atomic<uint32_t> m_nConnectedAt{0};
    std::atomic<bool> m_bConnecting{false};
    std::atomic<bool> m_bQuerying{false};
    // The first query of the search has gone out: answers count from then on.
    std::atomic<bool> m_bQuerySent{false};
    std::atomic<int32_t> m_nAdapterId{-1};
    // A CONNECTOK that the connecting thread has yet to act on, with the offered TCP port.
    std::atomic<bool> m_bOfferPending{false};
    std::atomic<uint16_t> m_nOfferedPort{0};

    mutable std::mutex m_statusLock;
    std::string m_statusText;
    // Raised under the status lock with every change of the text.
    std::atomic<uint32_t> m_nStatusVersion{0};
    // The status text handed on with each datagram, copied on the listener's thread, and the
    // version it was copied at (listener only). The first datagram always copies.
    std::string m_routeText;
    uint32_t m_nRouteTextVersion = UINT32_MAX;

    CBridgeAnswerList m_answers;  // under the control lock
    std::vector<uint32_t> m_expectedIdentities;  // the querying thread's
    std::atomic<int32_t> m_nAnswerCounter{0};
    std::atomic<uint32_t> m_nRefusedAnswers{0};

    CMessageRouter m_router;
    CACNPacket m_sendPacket;

    CGenericMutex m_sendLock;
    CGenericMutex m_controlLock;
    // Guards the TCP handle between the connection thread that closes it and disconnect, which
    // only shuts it down to wake the thread.
    std::mutex m_socketLock;
    std::mutex m_threadLock;

    CGenericSemaphore m_semStopConnecting;  // "semETHStopConnecting"
    // The connection's keep-alive; its wake also ends the connection thread's wait on a stop.
    CKeepAliveSender::CLink m_keepAlive;

    std::atomic<bool> m_bConnectionStop{true};
    // The first disconnect notice went ahead (announceDisconnect) at that tick: the disconnect
    // sends only the second, once the gap since the first has passed.
    std::atomic<bool> m_bDisconnectAnnounced{false};
    std::atomic<uint32_t> m_nAnnouncedAt{0};
    std::atomic<bool> m_bConnectionRunning{false};
    ThreadHandle m_hConnection = INVALID_THREAD_HANDLE;  // under m_threadLock
};
