/*
 * Opens, uses and closes UDP and TCP sockets through the platform socket interface and keeps a
 * table entry for each one it hands out. A socket is entered only once it is fully set up. Sending
 * and receiving copy the entry under the mutex and then work without the lock, the entry's flags
 * choosing the platform call or refusing the request. Closing erases the entry while the lock is
 * held. The adapter lists are separate from the table and are first filled by the constructor.
 */
#include "VorUzu/comm/SocketBase.h"

#include "core/Trace.h"
#include "platform/LocalAdapters.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

CSocketBase::CSocketBase()
{
    GetLocalAdapters();
    m_sockets.reserve(32);
}

CSocketBase::~CSocketBase()
{
    CloseAllSockets();
}

// Stores a copy of info under the new socket number and returns that number, so the opening
// methods can end with this call.
int CSocketBase::enter(int socket, const CSocketInfo& info)
{
    std::lock_guard<CGenericMutex> lock(m_mutexSocketBase);
    m_sockets.push_back(info);
    m_sockets.back().socket = socket;
    return socket;
}

// The caller must hold the mutex and drop the pointer before releasing it, since adding or erasing
// entries can move the others.
CSocketBase::CSocketInfo* CSocketBase::find(int socket)
{
    for (CSocketInfo& info : m_sockets)
        if (info.socket == socket)
            return &info;
    return nullptr;
}

int CSocketBase::CreateSendSocket(uint32_t ip, uint16_t port, bool nonBlocking, bool broadcast, uint32_t bindIp)
{
    platform::ISocketApi& api = platform::socketApi();
    // Local port 0 lets the system choose one. The destination is only remembered in the entry
    // below; Send connects to it later.
    const int socket = api.openDatagram(bindIp, 0, broadcast);
    if (socket < 0) {
        trace(broadcast ? "\nCreateSendSocket: setsockopt failed!" : "\nCreateSendSocket: socket failed!");
        return -1;
    }
    if (nonBlocking && !api.setNonBlocking(socket, true)) {
        // The socket is not in the table yet, so CloseSocket would not find it and it has to be
        // closed directly.
        api.close(socket);
        return -1;
    }
    CSocketInfo info;
    info.port = port;
    info.ip = ip;
    info.isSendSocket = 1;
    info.isBroadcast = broadcast ? 1 : 0;
    return enter(socket, info);
}

int CSocketBase::CreateReceiveSocket(uint32_t ip, uint16_t port, bool nonBlocking)
{
    platform::ISocketApi& api = platform::socketApi();
    const int socket = api.openDatagram(ip, port, false);
    if (socket < 0) {
        trace("\nCreateReceiveSocket: bind failed!");
        return -1;
    }
    if (nonBlocking && !api.setNonBlocking(socket, true)) {
        api.close(socket);
        return -1;
    }
    CSocketInfo info;
    info.port = port;
    info.ip = ip;
    return enter(socket, info);
}

int CSocketBase::MakeConnection(uint32_t ip, uint16_t port)
{
    const int socket = platform::socketApi().connectStream(ip, port, CONNECT_TIMEOUT_MS);
    if (socket < 0) {
        trace("\nMakeConnection: connect failed!");
        return -1;
    }
    CSocketInfo info;
    info.port = port;
    info.ip = ip;
    // A stream is not marked as a send socket; Send, SendTo and Receive recognise it by isStream
    // and allow both directions.
    info.isStream = 1;
    return enter(socket, info);
}

bool CSocketBase::SetNonBlocking(int socket, bool on)
{
    return platform::socketApi().setNonBlocking(socket, on);
}

// A stream sends straight to its peer, while a UDP send socket is connected to its stored
// destination before each send. Receive sockets are refused.
bool CSocketBase::Send(int socket, const void* bytes, size_t length)
{
    CSocketInfo info;
    if (!GetSocketInfo(socket, info))
        return false;
    platform::ISocketApi& api = platform::socketApi();
    if (info.isSendSocket && !info.isStream) {
        if (!api.connectDatagram(socket, info.ip, info.port)) {
            trace("\nSend: connect failed!");
            return false;
        }
    } else if (!info.isStream) {
        return false;
    }
    const long sent = api.send(socket, bytes, length);
    // The negative case is tested first because the cast would turn it into a huge size. A partial
    // send counts as failure, even though some bytes of a stream may already be on their way.
    if (sent < 0 || static_cast<size_t>(sent) < length) {
        trace("\nSend: send failed!");
        return false;
    }
    return true;
}

// On a stream ip and port are ignored. On a send socket port 0 stands for the port of the entry,
// but ip is used as given.
bool CSocketBase::SendTo(int socket, const void* bytes, size_t length, uint32_t ip, uint16_t port)
{
    CSocketInfo info;
    if (!GetSocketInfo(socket, info))
        return false;
    platform::ISocketApi& api = platform::socketApi();
    long sent;
    if (info.isStream)
        sent = api.send(socket, bytes, length);
    else if (info.isSendSocket)
        sent = api.sendTo(socket, bytes, length, ip, port == 0 ? info.port : port);
    else
        return false;
    if (sent < 0 || static_cast<size_t>(sent) < length) {
        trace("\nSendTo: sendto failed!");
        return false;
    }
    return true;
}

// On entry length is the room in buffer, on return the bytes read. The read runs without the lock,
// so a slow one does not hold up other sockets.
bool CSocketBase::Receive(int socket, void* buffer, size_t& length, uint32_t* sender)
{
    CSocketInfo info;
    if (!GetSocketInfo(socket, info) || (info.isSendSocket && !info.isStream) || info.peerClosed)
        return false;
    platform::ISocketApi& api = platform::socketApi();
    if (info.isStream) {
        const platform::ReceiveResult result = api.receiveStream(socket, buffer, length);
        if (result == platform::ReceiveResult::PeerClosed) {
            // The handle stays its owner's to close: closing it here would let the system hand the
            // same number to a new socket while the owner still holds it.
            std::lock_guard<CGenericMutex> lock(m_mutexSocketBase);
            // The entry is looked up again because info is only a copy and another thread may have
            // closed the socket during the read.
            if (CSocketInfo* entry = find(socket))
                entry->peerClosed = 1;
            length = 0;
        } else if (result != platform::ReceiveResult::Data) {
            length = 0;
            return false;
        }
        // The sender of stream data is the peer noted when the connection was made.
        if (sender)
            *sender = info.ip;
        return true;
    }
    const platform::ReceiveResult result = api.receiveDatagram(socket, buffer, length, sender);
    if (result == platform::ReceiveResult::Oversized)
        trace("\nReceive: datagram over %zu bytes dropped", length);
    return result == platform::ReceiveResult::Data;
}

int CSocketBase::ReceiveBatch(int socket, platform::DatagramSlot* slots, int count)
{
    CSocketInfo info;
    if (!GetSocketInfo(socket, info) || info.isSendSocket || info.isStream)
        return -1;
    const int read = platform::socketApi().receiveDatagrams(socket, slots, count);
    // A failed read gives a negative count, which skips the loop and goes back to the caller as it
    // is.
    for (int i = 0; i < read; ++i)
        if (slots[i].oversized)
            trace("\nReceive: datagram over %zu bytes dropped", slots[i].room);
    return read;
}

bool CSocketBase::SetReceiveBuffer(int socket, size_t bytes)
{
    CSocketInfo info;
    return GetSocketInfo(socket, info) && !info.isStream && platform::socketApi().setReceiveBuffer(socket, bytes);
}

platform::WaitResult CSocketBase::WaitReadable(int socket, int wakeFd, int timeoutMs)
{
    return platform::socketApi().waitReadable(socket, wakeFd, timeoutMs);
}

void CSocketBase::ShutdownSocket(int socket)
{
    // The lock is held through the shutdown, so no other thread can close the socket through the
    // table and have its number reused in between.
    std::lock_guard<CGenericMutex> lock(m_mutexSocketBase);
    const CSocketInfo* info = find(socket);
    if (info && info->isStream)
        platform::socketApi().shutdownStream(socket);
}

void CSocketBase::CloseSocket(int socket)
{
    std::lock_guard<CGenericMutex> lock(m_mutexSocketBase);
    CloseSocketUnlocked(socket);
}

// The caller must hold the mutex. A number that is not in the table is ignored and no system call
// is made for it.
void CSocketBase::CloseSocketUnlocked(int socket)
{
    for (auto it = m_sockets.begin(); it != m_sockets.end(); ++it) {
        if (it->socket != socket)
            continue;
        // Copied because erase invalidates the iterator while the partner is still needed.
        const CSocketInfo info = *it;
        platform::ISocketApi& api = platform::socketApi();
        if (info.isStream && info.partner == -1)
            api.shutdownStream(socket);
        api.close(socket);
        // Erased before the partner is closed: if two streams name each other, closing the second
        // finds the first gone and the chain ends.
        m_sockets.erase(it);
        if (info.isStream && info.partner != -1)
            CloseSocket(info.partner);
        return;
    }
}

void CSocketBase::CloseAllSockets()
{
    std::lock_guard<CGenericMutex> lock(m_mutexSocketBase);
    // Starts from the front each time, since one close may remove a partner's entry too. Each call
    // erases at least the front entry, so the loop ends.
    while (!m_sockets.empty())
        CloseSocketUnlocked(m_sockets.front().socket);
}

void CSocketBase::ShutdownAllStreams()
{
    std::lock_guard<CGenericMutex> lock(m_mutexSocketBase);
    for (const CSocketInfo& info : m_sockets)
        if (info.isStream)
            platform::socketApi().shutdownStream(info.socket);
}

// Hands out a copy that stays readable after the lock is released, but it does not follow later
// changes to the entry.
bool CSocketBase::GetSocketInfo(int socket, CSocketInfo& out)
{
    std::lock_guard<CGenericMutex> lock(m_mutexSocketBase);
    const CSocketInfo* info = find(socket);
    if (!info)
        return false;
    out = *info;
    return true;
}

// Tries the ports upwards with both ends included; an empty range gives -1. Nothing holds the
// returned port, so the caller still has to bind it.
int CSocketBase::FindFreePort(uint32_t ip, int firstPort, int lastPort)
{
    for (int port = firstPort; port <= lastPort; ++port)
        if (IsPortFree(ip, port))
            return port;
    return -1;
}

bool CSocketBase::IsPortFree(uint32_t ip, int port)
{
    if (port < 0 || port > 65535)
        return false;
    {
        // The block ends the lock before the probe, because CreateReceiveSocket and CloseSocket
        // take it themselves. The comparison looks at the port alone, so a port that an entry
        // holds as destination or for another address counts as taken.
        std::lock_guard<CGenericMutex> lock(m_mutexSocketBase);
        for (const CSocketInfo& info : m_sockets)
            if (info.port == port)
                return false;
    }
    // A UDP bind probe, also where the port is meant for TCP.
    const int probe = CreateReceiveSocket(ip, static_cast<uint16_t>(port), false);
    if (probe < 0)
        return false;
    CloseSocket(probe);
    return true;
}

std::string CSocketBase::IpToString(uint32_t ip)
{
    // Four parts of three digits, three dots and the terminator make 16.
    char text[16];
    IpToString(ip, text, sizeof text);
    return text;
}

void CSocketBase::IpToString(uint32_t ip, char* buffer, size_t size)
{
    std::snprintf(buffer, size, "%d.%d.%d.%d", static_cast<int>(ip >> 24), static_cast<int>((ip >> 16) & 0xFF),
                  static_cast<int>((ip >> 8) & 0xFF), static_cast<int>(ip & 0xFF));
}

// Four zero parts also give 0, so a caller cannot tell that text from a refused one.
uint32_t CSocketBase::StringToIp(const char* text)
{
    if (!text)
        return 0;
    uint32_t parts[4] = {};
    const char* cursor = text;
    for (int i = 0; i < 4; ++i) {
        // Each part goes through a working buffer of 8 characters: a longer part is refused
        // rather than cut or overflowed.
        char part[8];
        size_t length = 0;
        while (cursor[length] != '.' && cursor[length] != '\0') {
            if (length == sizeof part - 1)
                return 0;
            ++length;
        }
        // The first three parts must end at a dot and the fourth at the end of the text, so three
        // parts or five are both refused.
        if ((cursor[length] == '.') != (i < 3))
            return 0;
        std::memcpy(part, cursor, length);
        part[length] = '\0';
        parts[i] = static_cast<uint32_t>(std::atoi(part)) & 0xFF;
        cursor += length + (i < 3 ? 1 : 0);
    }
    return (parts[0] << 24) | (parts[1] << 16) | (parts[2] << 8) | parts[3];
}

std::string CSocketBase::MacToString(const uint8_t mac[6])
{
    // Six pairs of digits, five dashes and the terminator: 12 + 5 + 1 = 18.
    char text[18];
    std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    return text;
}

// The three lists are filled in one pass, so an index means the same adapter in each. No lock is
// taken, so nothing else may use the lists meanwhile.
void CSocketBase::GetLocalAdapters()
{
    const std::vector<platform::LocalAdapter> adapters = platform::localAdapters().list();
    m_adapterTexts.clear();
    m_adapterIps.clear();
    m_adapterMacs.clear();
    for (const platform::LocalAdapter& adapter : adapters) {
        m_adapterTexts.push_back(IpToString(adapter.ip));
        m_adapterIps.push_back(adapter.ip);
        m_adapterMacs.push_back(adapter.mac);
        trace("\nAdapter %zu: IP == %s   ", m_adapterIps.size() - 1, m_adapterTexts.back().c_str());
    }
}

bool CSocketBase::GetMacAddress(uint8_t out[6], int index)
{
    // Cleared first, so a bad index leaves six zero bytes rather than old contents.
    std::memset(out, 0, 6);
    if (index < 0 || static_cast<size_t>(index) >= m_adapterMacs.size())
        return false;
    std::memcpy(out, m_adapterMacs[static_cast<size_t>(index)].data(), 6);
    return true;
}

size_t CSocketBase::socketCount()
{
    std::lock_guard<CGenericMutex> lock(m_mutexSocketBase);
    return m_sockets.size();
}
