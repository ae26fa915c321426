/*
 * Carries the program's IPv4 datagram and stream traffic over POSIX sockets, behind a process-wide
 * pointer that can be switched to another implementation. Addresses and ports come in host byte
 * order and are converted at the system call. The sends, receives and waits repeat a call that a
 * signal interrupted, and the receive calls never block, so a caller waits in waitReadable and
 * then reads. An opened descriptor belongs to the caller until it is passed to close, while a
 * failed open closes its own.
 */
#include "platform/Socket.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

PosixSocketApi g_posixSockets;
// Not an owner: an installed implementation must stay alive while it is installed or still in use
// through a reference.
std::atomic<ISocketApi*> g_currentSockets{&g_posixSockets};

sockaddr_in toSockaddr(uint32_t ip, uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(ip);
    address.sin_port = htons(port);
    return address;
}

// The current flags are read first because F_SETFL replaces the whole set; writing the one flag
// alone would clear the others.
bool setFlag(int socket, int flag, bool on)
{
    const int flags = fcntl(socket, F_GETFL, 0);
    if (flags < 0)
        return false;
    return fcntl(socket, F_SETFL, on ? (flags | flag) : (flags & ~flag)) == 0;
}

// Waits for a pending non-blocking connect to finish within timeoutMs.
bool finishConnect(int socket, uint32_t timeoutMs)
{
    pollfd entry{socket, POLLOUT, 0};
    int ready;
    do {
        ready = poll(&entry, 1, static_cast<int>(timeoutMs));
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0)
        return false;
    // A socket also turns writable when its connect has failed, so only a zero SO_ERROR proves
    // that the connection stands.
    int error = 0;
    socklen_t size = sizeof error;
    return getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
}

} // namespace

int PosixSocketApi::openDatagram(uint32_t bindIp, uint16_t bindPort, bool broadcast)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int on = 1;
    if (broadcast && setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
        ::close(fd);
        return -1;
    }
    // With both zero the socket stays unbound, and the system picks a port at the first send. A
    // zero address with a port binds that port on every interface.
    if (bindIp != 0 || bindPort != 0) {
        const sockaddr_in address = toSockaddr(bindIp, bindPort);
        if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            return -1;
        }
    }
    return fd;
}

int PosixSocketApi::connectStream(uint32_t ip, uint16_t port, uint32_t timeoutMs)
{
    // The connect never blocks without bound: a peer that drops connection attempts would
    // otherwise hold the caller for the system's connect time-out of minutes.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    const int on = 1;
    // The result is not checked: without the option small writes may be delayed, but the
    // connection still works.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    const sockaddr_in address = toSockaddr(ip, port);
    int result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    // An interrupted connect goes on in the background like one in progress, so both are waited
    // for. Other errors, such as a refusal, fail at once.
    if (result != 0 && (errno == EINPROGRESS || errno == EINTR) && finishConnect(fd, timeoutMs))
        result = 0;
    // Non-blocking mode served only to bound the connect; the caller receives a blocking socket
    // and can switch it with setNonBlocking.
    if (result != 0 || !setFlag(fd, O_NONBLOCK, false)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool PosixSocketApi::setNonBlocking(int socket, bool on)
{
    return setFlag(socket, O_NONBLOCK, on);
}

bool PosixSocketApi::connectDatagram(int socket, uint32_t ip, uint16_t port)
{
    const sockaddr_in address = toSockaddr(ip, port);
    // Nothing is sent: on a datagram socket this only fixes the peer, so that send needs no
    // address and datagrams from other sources are filtered out.
    return ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

long PosixSocketApi::send(int socket, const void* bytes, size_t length)
{
    ssize_t sent;
    do {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise
        // SIGPIPE would by default end the process. A stream may accept fewer bytes than asked, so
        // the caller has to compare the result with length.
        sent = ::send(socket, bytes, length, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return static_cast<long>(sent);
}

long PosixSocketApi::sendTo(int socket, const void* bytes, size_t length, uint32_t ip, uint16_t port)
{
    const sockaddr_in address = toSockaddr(ip, port);
    ssize_t sent;
    do {
        sent = ::sendto(socket, bytes, length, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&address),
                        sizeof address);
    } while (sent < 0 && errno == EINTR);
    return static_cast<long>(sent);
}

// On entry length is the room in the buffer, on return the bytes received. It must not come in as
// zero, because recv then returns 0 as well and that reads as PeerClosed.
ReceiveResult PosixSocketApi::receiveStream(int socket, void* buffer, size_t& length)
{
    ssize_t got;
    do {
        got = ::recv(socket, buffer, length, MSG_DONTWAIT);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        length = 0;
        return errno == EAGAIN || errno == EWOULDBLOCK ? ReceiveResult::WouldBlock : ReceiveResult::Failed;
    }
    length = static_cast<size_t>(got);
    return got == 0 ? ReceiveResult::PeerClosed : ReceiveResult::Data;
}

ReceiveResult PosixSocketApi::receiveDatagram(int socket, void* buffer, size_t& length, uint32_t* fromIp)
{
    sockaddr_in from{};
    socklen_t fromSize = sizeof from;
    ssize_t got;
    // MSG_TRUNC makes the call give the datagram's real length, so a datagram that did not fit
    // is recognised instead of being taken for a shorter one.
    do {
        got = ::recvfrom(socket, buffer, length, MSG_DONTWAIT | MSG_TRUNC, reinterpret_cast<sockaddr*>(&from),
                         &fromSize);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        length = 0;
        return errno == EAGAIN || errno == EWOULDBLOCK ? ReceiveResult::WouldBlock : ReceiveResult::Failed;
    }
    if (fromIp)
        *fromIp = ntohl(from.sin_addr.s_addr);
    // With room for 1024 bytes, a datagram of 1500 gives got = 1500 and is reported as Oversized
    // with length 0. It has left the queue by then, so it cannot be read again. An empty datagram
    // is Data with length 0.
    if (static_cast<size_t>(got) > length) {
        length = 0;
        return ReceiveResult::Oversized;
    }
    length = static_cast<size_t>(got);
    return ReceiveResult::Data;
}

int PosixSocketApi::receiveDatagrams(int socket, DatagramSlot* slots, int count)
{
    constexpr int kMostPerCall = 64;
    // The cap bounds the arrays on the stack. A caller with 100 slots gets at most 64 filled per
    // call and has to call again for the rest.
    count = count < kMostPerCall ? count : kMostPerCall;
    if (count <= 0)
        return 0;
    mmsghdr headers[kMostPerCall];
    iovec vectors[kMostPerCall];
    sockaddr_in sources[kMostPerCall];
    for (int i = 0; i < count; ++i) {
        vectors[i] = {slots[i].buffer, slots[i].room};
        sources[i] = {};
        headers[i] = {};
        // Each header only points to its vector and source address, so all three arrays must stay
        // in place until recvmmsg returns.
        headers[i].msg_hdr.msg_name = &sources[i];
        headers[i].msg_hdr.msg_namelen = sizeof sources[i];
        headers[i].msg_hdr.msg_iov = &vectors[i];
        headers[i].msg_hdr.msg_iovlen = 1;
    }
    int got;
    do {
        got = ::recvmmsg(socket, headers, static_cast<unsigned>(count), MSG_DONTWAIT, nullptr);
    } while (got < 0 && errno == EINTR);
    // Zero means that nothing was waiting, and -1 is kept for real failures; slots from the
    // returned count onwards are left untouched.
    if (got < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    for (int i = 0; i < got; ++i) {
        // A datagram that did not fit is flagged by the system rather than taken for a shorter one.
        slots[i].oversized = (headers[i].msg_hdr.msg_flags & MSG_TRUNC) != 0;
        slots[i].length = slots[i].oversized ? 0 : headers[i].msg_len;
        slots[i].fromIp = ntohl(sources[i].sin_addr.s_addr);
    }
    return got;
}

bool PosixSocketApi::setReceiveBuffer(int socket, size_t bytes)
{
    // The option takes an int, so larger requests are capped instead of wrapping to a negative
    // size.
    const int size = bytes > static_cast<size_t>(INT32_MAX) ? INT32_MAX : static_cast<int>(bytes);
    return setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &size, sizeof size) == 0;
}

WaitResult PosixSocketApi::waitReadable(int socket, int wakeFd, int timeoutMs)
{
    pollfd entries[2] = {{socket, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    // A negative wakeFd means there is no wake descriptor, and only the socket is watched. A
    // negative timeoutMs waits without limit, and zero only looks.
    const nfds_t count = wakeFd >= 0 ? 2 : 1;
    int ready;
    do {
        ready = poll(entries, count, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    if (ready < 0)
        return WaitResult::Failed;
    if (ready == 0)
        return WaitResult::TimedOut;
    // Waking is tested first, so it wins when data has arrived too; that data stays queued for a
    // later read. The wake descriptor is not drained here, and until someone does so the next wait
    // returns Woken at once.
    if (count == 2 && (entries[1].revents & POLLIN))
        return WaitResult::Woken;
    if (entries[0].revents & POLLNVAL)
        return WaitResult::Failed;
    // Errors and hang-ups count as readable: the read that follows reports them.
    return WaitResult::Readable;
}

// Ends both directions but keeps the descriptor, which still has to be passed to close.
void PosixSocketApi::shutdownStream(int socket)
{
    ::shutdown(socket, SHUT_RDWR);
}

void PosixSocketApi::close(int socket)
{
    ::close(socket);
}

ISocketApi& socketApi()
{
    return *g_currentSockets.load(std::memory_order_acquire);
}

void setSocketApi(ISocketApi* api)
{
    // Release here pairs with acquire in socketApi, so a thread that sees the new pointer also
    // sees the object as it was set up before the switch.
    g_currentSockets.store(api ? api : &g_posixSockets, std::memory_order_release);
}

// The former pointer is saved in the initialiser, before the body replaces it.
ScopedSocketApi::ScopedSocketApi(ISocketApi& api) : m_previous(&socketApi())
{
    setSocketApi(&api);
}

ScopedSocketApi::~ScopedSocketApi()
{
    setSocketApi(m_previous);
}

} // namespace platform
