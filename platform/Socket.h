#pragma once
// The program's only door to the operating system's sockets (IPv4, UDP and TCP). Addresses are
// 32-bit values in host byte order and ports plain numbers; only this layer sees network order.
// A test can install another implementation (one that fails on purpose, for instance).
#include <cstddef>
#include <cstdint>

namespace platform {

// Outcome of one read. Reads never block: waiting is done with waitReadable.
enum class ReceiveResult {
    Data,        // bytes were read (a datagram may also be empty)
    PeerClosed,  // a stream's peer closed the connection
    WouldBlock,  // nothing to read now
    Oversized,   // a datagram longer than the buffer arrived; it was discarded
    Failed,
};

// Outcome of a wait for readable data.
enum class WaitResult { Readable, Woken, TimedOut, Failed };

// One datagram of a batch read: the caller gives the buffer and its room; the read gives the
// datagram's length (0 for an empty or an oversized one, which is discarded) and its source.
struct DatagramSlot {
    void* buffer = nullptr;
    size_t room = 0;
    size_t length = 0;
    uint32_t fromIp = 0;
    bool oversized = false;
};

class ISocketApi {
public:
    virtual ~ISocketApi() = default;

    // A UDP socket, bound to bindIp:bindPort when either is not 0. Gives -1 on failure.
    virtual int openDatagram(uint32_t bindIp, uint16_t bindPort, bool broadcast) = 0;
    // A TCP connection to ip:port, connected within timeoutMs; -1 on failure or time-out.
    virtual int connectStream(uint32_t ip, uint16_t port, uint32_t timeoutMs) = 0;
    virtual bool setNonBlocking(int socket, bool on) = 0;
    // Sets a UDP socket's default peer.
    virtual bool connectDatagram(int socket, uint32_t ip, uint16_t port) = 0;
    // Sends; the number of bytes sent, -1 on failure. A closed peer never raises a signal.
    virtual long send(int socket, const void* bytes, size_t length) = 0;
    virtual long sendTo(int socket, const void* bytes, size_t length, uint32_t ip, uint16_t port) = 0;
    // Reads at most length bytes; length becomes the count read. fromIp (optional) receives
    // a datagram's source address.
    virtual ReceiveResult receiveStream(int socket, void* buffer, size_t& length) = 0;
    virtual ReceiveResult receiveDatagram(int socket, void* buffer, size_t& length, uint32_t* fromIp) = 0;
    // Reads as many waiting datagrams as there are slots, in arrival order, with one call to the
    // system: the number read, 0 when none waits, -1 on failure.
    virtual int receiveDatagrams(int socket, DatagramSlot* slots, int count) = 0;
    // Asks for a receive buffer of the given size (the system may cap it); false when refused.
    virtual bool setReceiveBuffer(int socket, size_t bytes) = 0;
    // Waits until the socket is readable, wakeFd (when not -1) becomes readable, or timeoutMs
    // pass (-1: no limit).
    virtual WaitResult waitReadable(int socket, int wakeFd, int timeoutMs) = 0;
    virtual void shutdownStream(int socket) = 0;
    virtual void close(int socket) = 0;
};

// The sockets of the operating system.
class PosixSocketApi final : public ISocketApi {
public:
    int openDatagram(uint32_t bindIp, uint16_t bindPort, bool broadcast) override;
    int connectStream(uint32_t ip, uint16_t port, uint32_t timeoutMs) override;
    bool setNonBlocking(int socket, bool on) override;
    bool connectDatagram(int socket, uint32_t ip, uint16_t port) override;
    long send(int socket, const void* bytes, size_t length) override;
    long sendTo(int socket, const void* bytes, size_t length, uint32_t ip, uint16_t port) override;
    ReceiveResult receiveStream(int socket, void* buffer, size_t& length) override;
    ReceiveResult receiveDatagram(int socket, void* buffer, size_t& length, uint32_t* fromIp) override;
    int receiveDatagrams(int socket, DatagramSlot* slots, int count) override;
    bool setReceiveBuffer(int socket, size_t bytes) override;
    WaitResult waitReadable(int socket, int wakeFd, int timeoutMs) override;
    void shutdownStream(int socket) override;
    void close(int socket) override;
};

// The socket layer the program uses; the operating system's unless a test installed another.
ISocketApi& socketApi();
void setSocketApi(ISocketApi* api);  // nullptr restores the operating system's

// Installs a socket layer for one scope and restores the previous one.
class ScopedSocketApi {
public:
    explicit ScopedSocketApi(ISocketApi& api);
    ~ScopedSocketApi();
    ScopedSocketApi(const ScopedSocketApi&) = delete;
    ScopedSocketApi& operator=(const ScopedSocketApi&) = delete;

private:
    ISocketApi* m_previous;
};

} // namespace platform
