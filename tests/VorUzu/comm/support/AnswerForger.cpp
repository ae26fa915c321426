/*
 * Sends made-up availability answers over UDP from many loopback addresses and counts the replies
 * by kind. The constructor binds one socket per address and registers it with epoll; after that
 * one thread sends at the set pace while another waits on epoll and counts. The threads share the
 * stop flag, the sockets and the counters, of which the per-address map needs the lock. Sockets
 * stay open until both threads are joined.
 */
#include "tests/VorUzu/comm/support/AnswerForger.h"

#include "VorUzu/comm/ByteOrder.h"
#include "VorUzu/comm/EthCtrlDatagram.h"
#include "VorUzu/comm/EthServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace forgery {

namespace {

// Takes address and port in host byte order and returns a descriptor the caller must close, or -1.
// The socket is non-blocking because the receiver reads until nothing is left.
int boundSocket(uint32_t ip, uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(ip);
    address.sin_port = htons(port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A supported bridge's availability answer, as a real one of that subnet reads.
CEthCtrlDatagram forgedAnswer(uint32_t claimed, uint32_t adapter, uint32_t identity, uint32_t subnet)
{
    uint8_t bytes[CEthCtrlDatagram::SIZE];
    // Starts from a properly constructed datagram, so whatever is not overwritten below keeps the
    // constructor's values.
    std::memcpy(bytes, CEthCtrlDatagram(K_IPMSG_BRIDGEAVAILABLE, claimed, adapter).bytes(), sizeof bytes);
    byteorder::storeBe32(&bytes[16], identity);
    byteorder::storeBe32(&bytes[20], subnet);
    byteorder::storeBe32(&bytes[24], 4);  // devices
    byteorder::storeBe32(&bytes[28], 1);  // version compatible
    const uint16_t model[4] = {3, 1, 5, 0};
    for (int i = 0; i < 4; ++i)
        byteorder::storeBe16(&bytes[48 + 2 * i], model[i]);
    std::memcpy(&bytes[64], "1.02", 5);
    return CEthCtrlDatagram::fromBytes(bytes);
}

} // namespace

CAnswerForger::CAnswerForger(CSettings settings) : m_settings(std::move(settings))
{
    m_epoll = ::epoll_create1(0);
    // The first failure ends the setup. A failed socket stays in its list as -1, which the
    // destructor skips.
    bool bound = m_epoll >= 0;
    for (size_t i = 0; i < m_settings.senders && bound; ++i) {
        m_senders.push_back(boundSocket(senderAddress(i), CEthServer::ETH_BRIDGE_PORT));
        bound = m_senders.back() >= 0;
        if (m_settings.mode == EMode::MISADDRESSED && bound) {
            m_thirdParties.push_back(boundSocket(FIRST_THIRD_PARTY + static_cast<uint32_t>(i), CEthServer::ETH_BRIDGE_PORT));
            bound = m_thirdParties.back() >= 0;
        }
    }
    for (int fd : m_senders) {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = fd;
        bound = bound && ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &event) == 0;
    }
    for (int fd : m_thirdParties) {
        epoll_event event{};
        event.events = EPOLLIN;
        // Descriptor 5 is stored as -6 and comes back as -1 - (-6) = 5. Subtracting from -1 keeps
        // even descriptor 0 negative.
        event.data.fd = -1 - fd;  // tells a third party from a sender
        bound = bound && ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &event) == 0;
    }
    // Repeating needs at least one identity, since the sender picks one modulo their count.
    m_ready = bound && (m_settings.mode != EMode::REPEATS || !m_settings.identities.empty());
}

CAnswerForger::~CAnswerForger()
{
    // Both threads use the descriptors, so they must be joined before anything is closed.
    stop();
    for (int fd : m_senders)
        if (fd >= 0)
            ::close(fd);
    for (int fd : m_thirdParties)
        if (fd >= 0)
            ::close(fd);
    if (m_epoll >= 0)
        ::close(m_epoll);
}

void CAnswerForger::start()
{
    // A sender that finished by itself is still joinable, so another start does nothing until
    // stop() has joined it.
    if (!m_ready || m_sender.joinable())
        return;
    m_stop = false;
    m_receiver = std::thread([this] { receive(); });
    m_sender = std::thread([this] { send(); });
}

void CAnswerForger::stop()
{
    // The receiver has no time limit of its own: it goes on counting late replies after the sender
    // ends, until this flag is set.
    m_stop = true;
    if (m_sender.joinable())
        m_sender.join();
    if (m_receiver.joinable())
        m_receiver.join();
}

size_t CAnswerForger::mostAcksToOneAddress() const
{
    // The receiver may insert into the map at the same moment, which would upset the iteration.
    std::lock_guard<std::mutex> lock(m_countLock);
    size_t most = 0;
    for (const auto& [address, acks] : m_acksByAddress)
        most = std::max(most, acks);
    return most;
}

void CAnswerForger::resetCounts()
{
    // The sent count is left alone, so sent() keeps a running total across queries.
    std::lock_guard<std::mutex> lock(m_countLock);
    m_acksByAddress.clear();
    m_acks = 0;
    m_done = 0;
    m_connects = 0;
    m_thirdPartyDone = 0;
}

void CAnswerForger::send()
{
    // At most so many datagrams whatever the rate and the time: a run that goes wrong ends.
    const bool fullSpeed = m_settings.perSecond == 0;
    // Widened before multiplying so the product is not cut to 32 bits; the defaults give 16000 *
    // 30 = 480000 answers.
    const size_t most = fullSpeed ? m_settings.most : static_cast<size_t>(m_settings.perSecond) * m_settings.seconds;
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = htonl(m_settings.adapter);
    target.sin_port = htons(CEthServer::ETH_LISTEN_PORT);
    const auto begin = std::chrono::steady_clock::now();
    const auto end = begin + std::chrono::seconds(m_settings.seconds);
    size_t answer = 0;
    while (!m_stop && answer < most) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= end)
            break;
        const double elapsed = std::chrono::duration<double>(now - begin).count();
        // At full speed each round allows one answer per sender. Otherwise the total due follows
        // the clock: after 0.5 s at 16000 a second it is 8001, the extra one letting the first
        // answer go at once. A late wake-up is made good by a burst.
        const size_t due = fullSpeed ? std::min(most, answer + m_senders.size())
                                     : std::min(most, static_cast<size_t>(elapsed * m_settings.perSecond) + 1);
        if (answer >= due) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            continue;
        }
        for (; answer < due && !m_stop; ++answer) {
            const size_t index = answer % m_senders.size();
            const uint32_t own = senderAddress(index);
            uint32_t identity = m_settings.firstIdentity + static_cast<uint32_t>(answer);
            uint32_t claimed = own;
            // Chosen by address, not by answer, so an address keeps its identity: with 3
            // identities, index 4 always sends identity 1.
            if (m_settings.mode == EMode::REPEATS)
                identity = m_settings.identities[index % m_settings.identities.size()];
            else if (m_settings.mode == EMode::MISADDRESSED)
                claimed = FIRST_THIRD_PARTY + static_cast<uint32_t>(index);
            const CEthCtrlDatagram forged = forgedAnswer(claimed, m_settings.adapter, identity, m_settings.subnet);
            // A failed send is not counted or retried; the loop moves on to the next answer.
            if (::sendto(m_senders[index], forged.bytes(), CEthCtrlDatagram::SIZE, 0,
                         reinterpret_cast<const sockaddr*>(&target), sizeof target) > 0)
                m_sent.fetch_add(1, std::memory_order_acq_rel);
        }
    }
}

void CAnswerForger::receive()
{
    epoll_event events[64];
    // The replies of the program come until a little after the forger stops sending.
    while (!m_stop) {
        // The 20 ms timeout bounds how long a stop request goes unnoticed when no replies arrive.
        const int ready = ::epoll_wait(m_epoll, events, 64, 20);
        for (int e = 0; e < ready; ++e) {
            const bool thirdParty = events[e].data.fd < 0;
            const int fd = thirdParty ? -1 - events[e].data.fd : events[e].data.fd;
            uint8_t bytes[256];
            sockaddr_in local{};
            socklen_t localLength = sizeof local;
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength);
            // The socket's own address is the one the reply was sent to, and is the key for the
            // per-address count.
            const uint32_t address = ntohl(local.sin_addr.s_addr);
            ssize_t got;
            // Reads until the socket has nothing left. An empty datagram returns 0 and must not
            // end the loop, hence >= 0.
            while ((got = ::recv(fd, bytes, sizeof bytes, 0)) >= 0) {
                if (!CEthCtrlDatagram::isControl(bytes, static_cast<size_t>(got)))
                    continue;
                const uint32_t code = CEthCtrlDatagram::fromBytes(bytes).getCode();
                if (thirdParty) {
                    if (code == K_IPMSG_QUERYDONE)
                        m_thirdPartyDone.fetch_add(1, std::memory_order_acq_rel);
                } else if (code == K_IPMSG_ANSWERACK) {
                    // The lock covers the map and the total together, so a reset cannot fall
                    // between the two.
                    std::lock_guard<std::mutex> lock(m_countLock);
                    ++m_acksByAddress[address];
                    m_acks.fetch_add(1, std::memory_order_acq_rel);
                } else if (code == K_IPMSG_QUERYDONE) {
                    m_done.fetch_add(1, std::memory_order_acq_rel);
                } else if (code == K_IPMSG_CONNECT) {
                    m_connects.fetch_add(1, std::memory_order_acq_rel);
                }
            }
        }
    }
}

} // namespace forgery
