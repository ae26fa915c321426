#pragma once
// The table of every socket the bridge communication opened, and the local adapters. All network
// access of the bridge communication goes through here (the Ethernet server derives from it).
// Addresses are 32-bit values in host byte order (first dotted part in bits 31-24).
#include "core/GenericMutex.h"
#include "platform/Socket.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CSocketBase {
public:
    struct CSocketInfo {
        int32_t socket = -1;
        uint16_t port = 0;       // default destination, bound port or connected port
        uint32_t ip = 0;         // default destination, bound address or connected peer
        uint8_t isStream = 0;
        int32_t partner = -1;    // closed together with a stream; nothing sets one
        uint8_t isSendSocket = 0;
        uint8_t isBroadcast = 0;
        uint8_t peerClosed = 0;  // a stream whose peer closed it: reads give false until it is closed
    };

    // How long a TCP connect may take before it counts as failed.
    static constexpr uint32_t CONNECT_TIMEOUT_MS = 1000;
    // The room of every read; longer datagrams are refused.
    static constexpr size_t MAX_DATAGRAM = 8192;

    CSocketBase();
    virtual ~CSocketBase();
    CSocketBase(const CSocketBase&) = delete;
    CSocketBase& operator=(const CSocketBase&) = delete;

    // UDP socket with a default destination; bound to bindIp (port chosen by the system) when
    // bindIp is not 0, so that a broadcast leaves through that adapter.
    int CreateSendSocket(uint32_t ip, uint16_t port, bool nonBlocking, bool broadcast, uint32_t bindIp = 0);
    int CreateReceiveSocket(uint32_t ip, uint16_t port, bool nonBlocking);
    // TCP connection, made within CONNECT_TIMEOUT_MS.
    int MakeConnection(uint32_t ip, uint16_t port);
    bool SetNonBlocking(int socket, bool on);
    bool Send(int socket, const void* bytes, size_t length);
    bool SendTo(int socket, const void* bytes, size_t length, uint32_t ip, uint16_t port);
    // Reads what is there without waiting. A stream whose peer closed gives true with length 0
    // once and false afterwards; its owner closes it. A datagram longer than the buffer is
    // refused (false); an empty datagram gives true with length 0.
    bool Receive(int socket, void* buffer, size_t& length, uint32_t* sender = nullptr);
    // Reads the datagrams waiting on a receive socket, as many as there are slots, without
    // waiting: the number read (0: none waits), -1 on failure or for a socket of another kind.
    // An oversized datagram is discarded (its slot says so) and traced; the reads go on.
    int ReceiveBatch(int socket, platform::DatagramSlot* slots, int count);
    // Asks for a receive buffer of the size on a datagram socket; false when refused.
    bool SetReceiveBuffer(int socket, size_t bytes);
    // Waits until the socket has something to read, wakeFd is signalled or timeoutMs pass.
    platform::WaitResult WaitReadable(int socket, int wakeFd, int timeoutMs);
    // Ends both directions of a stream without closing it, so that its reader sees the end.
    void ShutdownSocket(int socket);
    void CloseSocket(int socket);
    void CloseSocketUnlocked(int socket);
    void CloseAllSockets();
    // Shuts down both directions of every stream of the table; their owners close them.
    void ShutdownAllStreams();
    bool GetSocketInfo(int socket, CSocketInfo& out);
    int FindFreePort(uint32_t ip, int firstPort, int lastPort);
    bool IsPortFree(uint32_t ip, int port);

    static std::string IpToString(uint32_t ip);
    static void IpToString(uint32_t ip, char* buffer, size_t size);
    // Four dotted decimal parts; 0 for any other text (a part longer than 7 characters too).
    static uint32_t StringToIp(const char* text);
    static std::string MacToString(const uint8_t mac[6]);

    // Rebuilds the adapter lists from the system's interfaces.
    void GetLocalAdapters();
    bool GetMacAddress(uint8_t out[6], int index);

    // Number of sockets in the table (for tests and diagnostics).
    size_t socketCount();

protected:
    std::vector<std::string> m_adapterTexts;
    std::vector<uint32_t> m_adapterIps;

private:
    int enter(int socket, const CSocketInfo& info);
    CSocketInfo* find(int socket);

    CGenericMutex m_mutexSocketBase;  // "MutexSocketBase"
    std::vector<CSocketInfo> m_sockets;
    std::vector<std::array<uint8_t, 6>> m_adapterMacs;
};
