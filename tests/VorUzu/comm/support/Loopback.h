#pragma once
// The transport on the host's own loopback, for tests and benchmarks: Ethernet server settings
// that listen on the host itself only (so nothing opens a socket on a real interface), and a
// socket that sends to the program's listener from a bridge's loopback address.
#include "VorUzu/comm/EthServer.h"

#include <arpa/inet.h>
#include <cstddef>
#include <cstdint>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace transport_test {

inline CEthServer::CEthSettings loopbackOnly()
{
    CEthServer::CEthSettings settings;
    settings.slots[0] = {true, true};
    return settings;
}

// A UDP socket bound to a loopback address (host order), sending to 127.0.0.1:65102 as a bridge
// at that address would.
class CListenerSender {
public:
    explicit CListenerSender(uint32_t from) : m_fd(::socket(AF_INET, SOCK_DGRAM, 0))
    {
        sockaddr_in source{};
        source.sin_family = AF_INET;
        source.sin_addr.s_addr = htonl(from);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&source), sizeof source);
        m_target.sin_family = AF_INET;
        m_target.sin_addr.s_addr = htonl(CEthServer::LOCAL_HOST);
        m_target.sin_port = htons(CEthServer::ETH_LISTEN_PORT);
    }
    ~CListenerSender() { ::close(m_fd); }
    CListenerSender(const CListenerSender&) = delete;
    CListenerSender& operator=(const CListenerSender&) = delete;

    void send(const void* bytes, size_t length) const
    {
        ::sendto(m_fd, bytes, length, 0, reinterpret_cast<const sockaddr*>(&m_target), sizeof m_target);
    }

private:
    int m_fd;
    sockaddr_in m_target{};
};

} // namespace transport_test
