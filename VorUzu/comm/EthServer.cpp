#include "VorUzu/comm/EthServer.h"

#include "VorUzu/comm/EthCtrlDatagram.h"
#include "VorUzu/comm/IEthServerNode.h"
#include "VorUzu/comm/ServiceWake.h"
#include "core/Prefetch.h"
#include "core/Trace.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {
constexpr uint32_t kLoopbackBroadcast = 0x7FFFFFFF;  // 127.255.255.255
constexpr uint32_t kBroadcast = 0xFFFFFFFF;
constexpr int kListenerStartTries = 200;  // x 20 ms
// Datagrams read with one call, and the most calls before the listener looks at its stop
// request again.
constexpr int kBatchSlots = 32;
constexpr int kBatchesPerDrain = 8;

bool isLoopback(uint32_t ip)
{
    return (ip >> 24) == 127;
}
} // namespace

struct CEthServer::CAdapter {
    // How far the listener has read its socket, for those who wait until it has caught up.
    // Shared with them, so that a closing adapter never takes it from under a waiter.
    struct CCatchUp {
        std::mutex lock;
        std::condition_variable changed;
        uint64_t readsToEmpty = 0;  // under lock: reads that left the socket empty
        bool reading = false;       // under lock: a read and the hand-on of what it read go on
        int socket = -1;            // under lock: the receive socket; -1 once it closes
    };

    CAdapterInfo info;
    std::shared_ptr<CCatchUp> catchUp = std::make_shared<CCatchUp>();
    CEthServer* server = nullptr;
    ThreadHandle thread = INVALID_THREAD_HANDLE;
    platform::WakeEvent stop;
    platform::WakeEvent replyAwaited;
    std::atomic<bool> running{false};
    std::atomic<bool> stopRequested{false};
};

CEthServer::CEthServer(CEthSettings settings)
    : m_settings(settings), m_nQueryCount(settings.nQueries > 0 ? settings.nQueries : -1)
{
    const int server = CreateSendSocket(0, ETH_SERVER_PORT, true, false);
    m_serverSocket.store(server, std::memory_order_release);
    if (server < 0 || !openAdapters())
        closeAdapters();
}

CEthServer::~CEthServer()
{
    closeAdapters();
    // Executers and their nodes go before the server. A node still registered now breaks that
    // rule: rather than leave it (and its threads) pointing at a server that is gone, it is
    // disconnected and let go here.
    std::vector<IEthServerNode*> left;
    {
        std::lock_guard<CGenericMutex> lock(m_registryLock);
        left.swap(m_nodes);
        m_routes.clear();
    }
    for (IEthServerNode* node : left) {
        trace("\nCEthServer: a bridge connection outlived the server");
        node->setServer(nullptr);
    }
}

std::vector<uint32_t> CEthServer::wantedAddresses()
{
    std::vector<uint32_t> wanted;
    for (size_t n = 0; n < 4; ++n) {
        const CEthSettings::CSlot& slot = m_settings.slots[n];
        if (!slot.enabled)
            continue;
        uint32_t address;
        if (slot.localHost)
            address = LOCAL_HOST;
        else if (n < m_adapterIps.size())
            address = m_adapterIps[n];
        else
            continue;
        if (std::find(wanted.begin(), wanted.end(), address) == wanted.end())
            wanted.push_back(address);
    }
    return wanted;
}

bool CEthServer::openAdapters()
{
    std::lock_guard<CGenericMutex> rescan(m_rescanLock);
    GetLocalAdapters();
    const std::vector<uint32_t> wanted = wantedAddresses();

    std::vector<std::unique_ptr<CAdapter>> gone;
    std::vector<uint32_t> fresh = wanted;
    {
        std::lock_guard<CGenericMutex> lock(m_adapterLock);
        for (auto it = m_adapters.begin(); it != m_adapters.end();) {
            const uint32_t address = (*it)->info.adapterIp;
            fresh.erase(std::remove(fresh.begin(), fresh.end(), address), fresh.end());
            if (std::find(wanted.begin(), wanted.end(), address) == wanted.end()) {
                gone.push_back(std::move(*it));
                it = m_adapters.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& adapter : gone)
        closeAdapter(*adapter);

    for (uint32_t address : fresh) {
        {
            std::lock_guard<CGenericMutex> lock(m_adapterLock);
            if (m_adapters.size() >= MAX_ADAPTERS)
                return true;
        }
        if (!openAdapter(address))
            return false;
    }
    return true;
}

bool CEthServer::openAdapter(uint32_t address)
{
    auto adapter = std::make_unique<CAdapter>();
    adapter->server = this;
    CAdapterInfo& info = adapter->info;
    info.adapterIp = address;
    info.broadcastIp = isLoopback(address) ? kLoopbackBroadcast : kBroadcast;
    info.receiveSocket = CreateReceiveSocket(address, ETH_LISTEN_PORT, false);
    if (info.receiveSocket < 0)
        return false;
    info.broadcastSocket = CreateSendSocket(info.broadcastIp, ETH_BRIDGE_PORT, true, true, address);
    if (info.broadcastSocket < 0 || !adapter->stop.isValid() || !adapter->replyAwaited.isValid()) {
        CloseSocket(info.receiveSocket);
        if (info.broadcastSocket >= 0)
            CloseSocket(info.broadcastSocket);
        return false;
    }
    info.adapterId = m_nextAdapterId++;
    adapter->catchUp->socket = info.receiveSocket;

    CAdapter* raw = adapter.get();
    {
        std::lock_guard<CGenericMutex> lock(m_adapterLock);
        m_adapters.push_back(std::move(adapter));
    }
    raw->thread = startThread(&CEthServer::listenerMain, 128 * 1024, raw, THREAD_LEVEL_NORMAL, "EthListen");
    for (int i = 0; raw->thread != INVALID_THREAD_HANDLE && i < kListenerStartTries; ++i) {
        if (raw->running.load(std::memory_order_acquire))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::unique_ptr<CAdapter> failed;
    {
        std::lock_guard<CGenericMutex> lock(m_adapterLock);
        const auto it = std::find_if(m_adapters.begin(), m_adapters.end(),
                                     [raw](const std::unique_ptr<CAdapter>& a) { return a.get() == raw; });
        failed = std::move(*it);
        m_adapters.erase(it);
    }
    closeAdapter(*failed);
    return false;
}

void CEthServer::closeAdapter(CAdapter& adapter)
{
    // The listener is stopped and joined before its sockets close, so it never reads a handle
    // that the system may already have given to another socket.
    adapter.stopRequested.store(true, std::memory_order_release);
    adapter.stop.signal();
    if (adapter.thread != INVALID_THREAD_HANDLE)
        joinThread(adapter.thread);
    adapter.thread = INVALID_THREAD_HANDLE;
    {
        // A waiter stops looking at the socket before it closes.
        std::lock_guard<std::mutex> lock(adapter.catchUp->lock);
        adapter.catchUp->socket = -1;
    }
    adapter.catchUp->changed.notify_all();
    CloseSocket(adapter.info.receiveSocket);
    CloseSocket(adapter.info.broadcastSocket);
}

void CEthServer::closeAdapters()
{
    std::lock_guard<CGenericMutex> rescan(m_rescanLock);
    std::vector<std::unique_ptr<CAdapter>> all;
    {
        std::lock_guard<CGenericMutex> lock(m_adapterLock);
        all.swap(m_adapters);
    }
    for (auto& adapter : all)
        closeAdapter(*adapter);
    const int server = m_serverSocket.exchange(-1, std::memory_order_acq_rel);
    if (server >= 0)
        CloseSocket(server);
    // The connections end with the adapters. Their TCP sockets are shut down, not closed: each
    // connection thread then sees the end, reports it and closes its own handle, which the
    // system could otherwise hand to a new socket while that thread still uses the number.
    ShutdownAllStreams();
}

bool CEthServer::registerNode(IEthServerNode* node)
{
    {
        std::lock_guard<CGenericMutex> lock(m_registryLock);
        if (std::find(m_nodes.begin(), m_nodes.end(), node) != m_nodes.end())
            return false;
        m_nodes.push_back(node);
    }
    node->setServer(this);
    return true;
}

void CEthServer::unregisterNode(IEthServerNode* node)
{
    {
        // Taking the registry lock also waits for a dispatch to this node in progress.
        std::lock_guard<CGenericMutex> lock(m_registryLock);
        m_nodes.erase(std::remove(m_nodes.begin(), m_nodes.end(), node), m_nodes.end());
        std::erase_if(m_routes, [node](const CRoute& route) { return route.node == node; });
    }
    node->setServer(nullptr);
}

std::vector<CEthServer::CAdapterInfo> CEthServer::getAdapters()
{
    std::lock_guard<CGenericMutex> lock(m_adapterLock);
    std::vector<CAdapterInfo> copy;
    for (const auto& adapter : m_adapters) {
        copy.push_back(adapter->info);
        copy.back().listenerRunning = adapter->running.load(std::memory_order_acquire);
        copy.back().listenerStop = adapter->stopRequested.load(std::memory_order_acquire);
    }
    return copy;
}

bool CEthServer::findAdapter(int32_t adapterId, CAdapterInfo& out)
{
    std::lock_guard<CGenericMutex> lock(m_adapterLock);
    for (const auto& adapter : m_adapters) {
        if (adapter->info.adapterId == adapterId) {
            out = adapter->info;
            return true;
        }
    }
    return false;
}

void CEthServer::replyAwaited(int32_t adapterId)
{
    std::lock_guard<CGenericMutex> lock(m_adapterLock);
    for (const auto& adapter : m_adapters)
        if (adapter->info.adapterId == adapterId)
            adapter->replyAwaited.signal();
}

bool CEthServer::awaitCaughtUpListener(int32_t adapterId, std::chrono::milliseconds limit)
{
    std::shared_ptr<CAdapter::CCatchUp> catchUp;
    {
        std::lock_guard<CGenericMutex> lock(m_adapterLock);
        for (const auto& adapter : m_adapters)
            if (adapter->info.adapterId == adapterId)
                catchUp = adapter->catchUp;
    }
    if (!catchUp)
        return false;
    std::unique_lock<std::mutex> lock(catchUp->lock);
    const uint64_t before = catchUp->readsToEmpty;
    // Caught up: a read that began after this wait left the socket empty, or no read is going on
    // and the socket holds nothing, as on a quiet network, where nothing is then waited for. No
    // read can begin while the lock is held, so nothing read before stays unhanded.
    const auto caughtUp = [&] {
        return catchUp->readsToEmpty != before
               || (catchUp->socket >= 0 && !catchUp->reading
                   && WaitReadable(catchUp->socket, -1, 0) == platform::WaitResult::TimedOut);
    };
    // Whether it waits or not, a listener that lets datagrams gather reads the answers to come
    // at once.
    replyAwaited(adapterId);
    if (caughtUp())
        return true;
    return catchUp->changed.wait_for(lock, limit, [&] { return catchUp->socket < 0 || caughtUp(); })
           && catchUp->socket >= 0;
}

void CEthServer::noteBridgeAddress(uint32_t identity, uint32_t address)
{
    const CBridgeAnswerList::CProven proven{identity, address};
    std::lock_guard<std::mutex> lock(m_provenLock);
    if (m_provenAddresses.size() < MAX_PROVEN_ADDRESSES
        && std::find(m_provenAddresses.begin(), m_provenAddresses.end(), proven) == m_provenAddresses.end())
        m_provenAddresses.push_back(proven);
}

std::vector<CBridgeAnswerList::CProven> CEthServer::provenBridgeAddresses() const
{
    std::lock_guard<std::mutex> lock(m_provenLock);
    return m_provenAddresses;
}

bool CEthServer::awaitsReply(int32_t adapterId)
{
    std::lock_guard<CGenericMutex> lock(m_registryLock);
    for (IEthServerNode* node : m_nodes)
        if (node->getAdapterId() == adapterId && node->awaitsReply())
            return true;
    return false;
}

void CEthServer::dispatch(const platform::DatagramSlot* slots, int count, int32_t adapterId)
{
    // The nodes are called under the registry lock, so none can be unregistered and destroyed
    // while it handles a datagram; taken once per read, not per datagram. The owners' handlers of
    // events 3 to 6 run inside this lock: they must never create or destroy a node, nor wait for
    // a thread that does (see IServerSlotOwner).
    std::lock_guard<CGenericMutex> lock(m_registryLock);
    prefetchNodes(slots, count, adapterId);
    for (int i = 0; i < count; ++i) {
        const uint8_t* bytes = static_cast<const uint8_t*>(slots[i].buffer);
        const size_t length = slots[i].length;
        if (length == 0)
            continue;  // an empty datagram is no message, an oversized one was refused
        if (CEthCtrlDatagram::isControl(bytes, length))
            dispatchControlMsg(bytes, slots[i].fromIp, adapterId);
        else
            dispatchDataPacket(bytes, length, slots[i].fromIp, adapterId);
    }
}

void CEthServer::dispatchControlMsg(const uint8_t* bytes, uint32_t sender, int32_t adapterId)
{
    const CEthCtrlDatagram datagram = CEthCtrlDatagram::fromBytes(bytes);
    for (IEthServerNode* node : m_nodes) {
        if (node->getAdapterId() != adapterId)
            continue;
        if (node->isQuerying() || node->isConnecting())
            node->onControlDatagram(datagram, sender);
    }
}

void CEthServer::dispatchDataPacket(const uint8_t* bytes, size_t length, uint32_t sender, int32_t adapterId)
{
    if (IEthServerNode* node = findConnectedNode(sender, adapterId))
        node->onDataPacket(bytes, length, sender);
}

void CEthServer::prefetchNodes(const platform::DatagramSlot* slots, int count, int32_t adapterId)
{
    // A bridge's node, its router and the executer it hands on to were last touched a gathering
    // ago and have left the cache; handed on one after another, each datagram waited for its own
    // lines in turn. Asked for all at once, the fetches overlap. Each round asks for what the
    // round before made reachable: each node's first line (the call into it goes through it),
    // then what the node says its handling touches, then what its owner's does. Only the routes
    // the data took last are followed: a bridge without one is found the slow way when its
    // datagram is handed on.
    IEthServerNode* nodes[kBatchSlots];
    int found = 0;
    for (int i = 0; i < count && found < kBatchSlots; ++i) {
        const uint8_t* bytes = static_cast<const uint8_t*>(slots[i].buffer);
        if (slots[i].length == 0 || CEthCtrlDatagram::isControl(bytes, slots[i].length))
            continue;
        const auto route = findRoute(slots[i].fromIp, adapterId);
        if (route == m_routes.end())
            continue;
        prefetchBytes(lineAt(route->node));
        nodes[found++] = route->node;
    }
    for (int i = 0; i < found; ++i)
        nodes[i]->prefetchForDatagram();
    for (int i = 0; i < found; ++i)
        nodes[i]->prefetchForHandOn();
}

std::vector<CEthServer::CRoute>::iterator CEthServer::findRoute(uint32_t bridgeIp, int32_t adapterId)
{
    return std::find_if(m_routes.begin(), m_routes.end(), [bridgeIp, adapterId](const CRoute& r) {
        return r.bridgeIp == bridgeIp && r.adapterId == adapterId;
    });
}

IEthServerNode* CEthServer::findConnectedNode(uint32_t bridgeIp, int32_t adapterId)
{
    const auto isTheBridge = [bridgeIp, adapterId](const IEthServerNode* node) {
        return node->getBridgeIp() == bridgeIp && node->getAdapterId() == adapterId && node->isConnected();
    };
    // A bridge has one connection on an adapter: the node its data went to last is the one while
    // it stays connected to that bridge.
    const auto route = findRoute(bridgeIp, adapterId);
    if (route != m_routes.end() && isTheBridge(route->node))
        return route->node;
    // The bridge's address first: it rules out every other node with one look each.
    const auto found = std::find_if(m_nodes.begin(), m_nodes.end(), isTheBridge);
    if (found == m_nodes.end())
        return nullptr;
    if (route != m_routes.end())
        route->node = *found;
    else
        m_routes.push_back({bridgeIp, adapterId, *found});
    return *found;
}

unsigned CEthServer::listenerMain(void* argument)
{
    CAdapter* adapter = static_cast<CAdapter*>(argument);
    adapter->server->listen(*adapter);
    return 0;
}

void CEthServer::listen(CAdapter& adapter)
{
    adapter.running.store(true, std::memory_order_release);
    std::vector<uint8_t> storage(kBatchSlots * MAX_DATAGRAM);
    platform::DatagramSlot slots[kBatchSlots];
    for (int i = 0; i < kBatchSlots; ++i) {
        slots[i].buffer = storage.data() + static_cast<size_t>(i) * MAX_DATAGRAM;
        slots[i].room = MAX_DATAGRAM;
    }
    const int socket = adapter.info.receiveSocket;
    if (!SetReceiveBuffer(socket, RECEIVE_BUFFER))
        trace("\nCEthServer: the receive buffer keeps the system's size");
    // Gathering: the last read found datagrams, so more are likely on their way.
    bool gathering = false;
    // Whether a node may await a reply: one did when they were last asked, or a request has
    // signalled since. A node marks itself awaiting before it signals, so while neither holds no
    // node awaits one, and the nodes (each a cold object after a gathering) need not be asked
    // again before every pause.
    bool askNodes = true;
    while (!adapter.stopRequested.load(std::memory_order_acquire)) {
        if (gathering && askNodes) {
            // Cleared before the nodes are asked: a request sent after the question signals it
            // again and ends the pause.
            adapter.replyAwaited.clear();
            gathering = !awaitsReply(adapter.info.adapterId);
            askNodes = !gathering;
        }
        if (gathering) {
            // What arrives during the pause waits for the read after it. A stop request ends the
            // pause, and so does a request sent meanwhile, whose reply is then read at once.
            const platform::WaitResult paused =
                WaitReadable(adapter.replyAwaited.fd(), adapter.stop.fd(),
                             static_cast<int>(m_nGatherMs.load(std::memory_order_relaxed)));
            if (paused == platform::WaitResult::Woken)
                continue;
            if (paused == platform::WaitResult::Readable) {
                gathering = false;
                askNodes = true;
                continue;
            }
        } else {
            const platform::WaitResult waited = WaitReadable(socket, adapter.stop.fd(), -1);
            if (waited == platform::WaitResult::Woken)
                continue;
            if (waited == platform::WaitResult::Failed) {
                // Back off instead of spinning on a socket that keeps failing.
                WaitReadable(adapter.stop.fd(), -1, 100);
                continue;
            }
        }
        gathering = drain(adapter, slots) > 0;
    }
    adapter.running.store(false, std::memory_order_release);
}

int CEthServer::drain(CAdapter& adapter, platform::DatagramSlot* slots)
{
    CAdapter::CCatchUp& catchUp = *adapter.catchUp;
    {
        std::lock_guard<std::mutex> lock(catchUp.lock);
        catchUp.reading = true;
    }
    bool emptied = false;
    int total = 0;
    {
        // The processing thread is woken once, when the whole drain has been handed on.
        servicewake::CBatch batch;
        for (int call = 0; call < kBatchesPerDrain && !adapter.stopRequested.load(std::memory_order_acquire); ++call) {
            const int read = ReceiveBatch(adapter.info.receiveSocket, slots, kBatchSlots);
            if (read > 0) {
                dispatch(slots, read, adapter.info.adapterId);
                total += read;
            }
            // A short read has emptied the socket: no further call to find nothing.
            if (read < kBatchSlots) {
                emptied = true;
                break;
            }
        }
    }
    {
        std::lock_guard<std::mutex> lock(catchUp.lock);
        catchUp.reading = false;
        if (emptied)
            ++catchUp.readsToEmpty;
    }
    catchUp.changed.notify_all();
    return total;
}
