#pragma once
// The Ethernet server: the UDP sockets of the local adapters the Ethernet settings enable, one
// listener thread per adapter, and the registry of bridge connections to which the listeners
// hand what they receive.
//
// Slot n (1 to 4) opens when enabled: with "Local Host n" on the loopback adapter 127.0.0.1,
// otherwise on the n-th local adapter. An adapter address already open is not opened twice, and a
// slot without its adapter stays closed. A loopback adapter broadcasts to 127.255.255.255, any
// other to 255.255.255.255; every broadcast socket is bound to its adapter, so a query leaves
// through the adapter it is meant for.
#include "VorUzu/comm/BridgeAnswerList.h"
#include "VorUzu/comm/KeepAliveSender.h"
#include "VorUzu/comm/MeterReadyList.h"
#include "VorUzu/comm/SocketBase.h"
#include "core/GenericMutex.h"
#include "core/Threads.h"
#include "platform/WakeEvent.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class IEthServerNode;

class CEthServer : public CSocketBase {
public:
    static constexpr uint16_t ETH_SERVER_PORT = 65101;
    static constexpr uint16_t ETH_LISTEN_PORT = 65102;
    static constexpr uint16_t ETH_BRIDGE_PORT = 65103;
    static constexpr size_t MAX_ADAPTERS = 16;
    static constexpr uint32_t LOCAL_HOST = 0x7F000001;  // 127.0.0.1
    // While datagrams keep coming, a listener lets them gather this long between its reads, so
    // that it (and the processing thread after it) wakes once per gathering rather than once per
    // datagram: meter data reaches the display at most this much later. One meter period (a
    // bridge sends 25 a second), so that each read finds about one datagram of every bridge; on
    // a virtual machine a wake costs about 0.1 ms of CPU, and half the period cost 100 wakes a
    // second on the listener and the processing thread together. The first datagram after a
    // quiet spell is read at once, and so is everything while a node awaits a reply: a reply
    // never waits for a gathering.
    static constexpr uint32_t GATHER_MS = 40;
    // The receive buffer each listener asks for; the system doubles it for its bookkeeping. The
    // 512 KiB hold four times what 63 bridges send during a gathering (one meter datagram each,
    // about 2 KiB apiece in the buffer; a system that caps the request at its default maximum
    // still gives three times), so that a gathering stretched by a busy machine, or bridges that
    // send in bursts, drop nothing; after a flood, a reply waits behind at most about 250
    // datagrams, read in about a millisecond.
    static constexpr size_t RECEIVE_BUFFER = 256 * 1024;

    // The Ethernet settings: four slots, each enabled or not and on the local host or not, and
    // the number of query rounds (0 or less: the connection's own count).
    struct CEthSettings {
        struct CSlot {
            bool enabled = false;
            bool localHost = false;
        };
        CSlot slots[4] = {{true, false}, {}, {}, {}};
        int32_t nQueries = -1;
    };

    struct CAdapterInfo {
        int32_t adapterId = -1;
        uint32_t adapterIp = 0;
        uint32_t broadcastIp = 0;
        uint32_t zero = 0;
        uint16_t bridgePort = ETH_BRIDGE_PORT;
        int32_t broadcastSocket = -1;
        uint16_t receivePort = ETH_LISTEN_PORT;
        int32_t receiveSocket = -1;
        bool listenerRunning = false;
        bool listenerStop = false;
    };

    explicit CEthServer(CEthSettings settings);
    ~CEthServer() override;

    // Rescans the adapters: closes those no longer wanted, opens the new ones. False when an
    // adapter failed to open (the ones after it are not tried).
    bool openAdapters();
    void closeAdapters();

    bool registerNode(IEthServerNode* node);
    void unregisterNode(IEthServerNode* node);

    std::vector<CAdapterInfo> getAdapters();
    bool findAdapter(int32_t adapterId, CAdapterInfo& out);
    // Number of query rounds: above 0, or -1 for the connection's own count.
    int32_t getQueryCount() const { return m_nQueryCount; }
    int getServerSocket() const { return m_serverSocket.load(std::memory_order_acquire); }

    // The gathering time of the listeners (GATHER_MS unless a test sets another).
    void setGatherTime(uint32_t ms) { m_nGatherMs.store(ms, std::memory_order_relaxed); }

    // The executers of this server's connections that have queued meter data.
    CMeterReadyList& meterReady() { return m_meterReady; }

    // The keep-alive requests of the connections made through this server.
    CKeepAliveSender& keepAlives() { return m_keepAlives; }

    // A node on the adapter sent a request: a listener letting datagrams gather stops doing so,
    // so that the reply is read the moment it arrives.
    void replyAwaited(int32_t adapterId);
    // Waits (at most `limit`) until the adapter's listener has caught up: it has read its socket
    // empty and handed on what it read. What piled up while the listener let datagrams gather,
    // which a flood can make a full receive buffer, is then out of the way, and the replies to a
    // request sent next find room. A listener with nothing to read has caught up already and is
    // not waited for. Either way, as replyAwaited, the listener stops letting datagrams gather.
    // False when the listener did not catch up within the limit.
    bool awaitCaughtUpListener(int32_t adapterId, std::chrono::milliseconds limit);

    // The addresses at which each bridge (its identity) accepted a connection since the server
    // started: a discovery notes and keeps them however many others claim the identity, and a
    // connection tries them first (CBridgeAnswerList). At most as many as the adapters can hold
    // bridges; the first ones stay.
    void noteBridgeAddress(uint32_t identity, uint32_t address);
    std::vector<CBridgeAnswerList::CProven> provenBridgeAddresses() const;
    static constexpr size_t MAX_PROVEN_ADDRESSES = MAX_ADAPTERS * CBridgeAnswerList::MAX_BRIDGES;

private:
    struct CAdapter;

    // Passes the datagrams of one read on to their nodes, in the order they came, under one hold
    // of the registry lock.
    void dispatch(const platform::DatagramSlot* slots, int count, int32_t adapterId);
    // With the registry lock held: a control datagram to every node on the adapter that is
    // querying or connecting; a data datagram to the connected node of that bridge, if any.
    void dispatchControlMsg(const uint8_t* bytes, uint32_t sender, int32_t adapterId);
    void dispatchDataPacket(const uint8_t* bytes, size_t length, uint32_t sender, int32_t adapterId);

    // The addresses the settings ask for, in slot order.
    std::vector<uint32_t> wantedAddresses();
    bool openAdapter(uint32_t address);
    // Stops the listener and closes the sockets of an adapter no longer in the table.
    void closeAdapter(CAdapter& adapter);
    static unsigned listenerMain(void* argument);
    void listen(CAdapter& adapter);
    // Reads and hands on everything waiting on the adapter's socket; the number of datagrams.
    int drain(CAdapter& adapter, platform::DatagramSlot* slots);
    // Whether a node on the adapter awaits a reply.
    bool awaitsReply(int32_t adapterId);
    // Asks the processor for the nodes of a read's data datagrams and what their handling
    // touches, before the first is handed on; under the registry lock.
    void prefetchNodes(const platform::DatagramSlot* slots, int count, int32_t adapterId);
    // The connected node of the bridge on the adapter, or null; under the registry lock.
    IEthServerNode* findConnectedNode(uint32_t bridgeIp, int32_t adapterId);

    CEthSettings m_settings;
    int32_t m_nQueryCount;
    std::atomic<uint32_t> m_nGatherMs{GATHER_MS};
    std::atomic<int> m_serverSocket{-1};
    int32_t m_nextAdapterId = 0;
    // Guards the adapter table; never held while a listener is joined or a node is called.
    CGenericMutex m_adapterLock;
    std::vector<std::unique_ptr<CAdapter>> m_adapters;
    // Serialises rescans and closing against each other.
    CGenericMutex m_rescanLock;
    CGenericMutex m_registryLock;
    std::vector<IEthServerNode*> m_nodes;
    // The node each bridge's data went to last, under the registry lock: a datagram finds its
    // node with one look at a short list instead of a call into every node registered before it
    // (with 63 bridges, 32 calls into objects the listener last touched a gathering ago). An
    // entry is checked before it is used and leaves with its node.
    struct CRoute {
        uint32_t bridgeIp;
        int32_t adapterId;
        IEthServerNode* node;
    };
    std::vector<CRoute> m_routes;
    // The route of the bridge on the adapter, or the end; under the registry lock.
    std::vector<CRoute>::iterator findRoute(uint32_t bridgeIp, int32_t adapterId);
    CMeterReadyList m_meterReady;
    mutable std::mutex m_provenLock;
    std::vector<CBridgeAnswerList::CProven> m_provenAddresses;  // under m_provenLock
    // Last, so that it goes first: its thread is joined before the sockets it sends on go.
    CKeepAliveSender m_keepAlives{*this};
};
