#pragma once
// Whether a UDP port can be bound now. Tests against the simulator probe the bridge protocol's
// fixed ports before they start: another test process holding them would take the answers.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace bridgesim {

// host in host byte order, e.g. 0x7F000001 for 127.0.0.1.
inline bool udpPortFree(uint32_t host, uint16_t port)
{
    const int probe = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (probe < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(host);
    const bool bound = ::bind(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(probe);
    return bound;
}

// The program's own port on 127.0.0.1.
inline bool programPortFree()
{
    return udpPortFree(INADDR_LOOPBACK, 65102);
}

} // namespace bridgesim
