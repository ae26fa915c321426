/*
 * Exercises CSocketBase over real loopback sockets: datagrams between a send and a receive socket,
 * a stream whose peer closes, the port search and the address text conversions. Ports come from
 * binding to port 0 and reading the system's choice back with boundPort, so no fixed port has to
 * be free. Successful reads follow a waitFor, and Receive's length argument carries the buffer's
 * room in and the byte count out, which is why it is set again before each further call.
 */
#include "VorUzu/comm/SocketBase.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace {

constexpr uint32_t kHost = 0x7F000001;   // 127.0.0.1
// A second loopback address, so that a test can tell the address it asked for from the other one.
// Both constants are in host byte order, hence the htonl where one goes into a sockaddr_in.
constexpr uint32_t kPeer = 0x7F000002;   // 127.0.0.2

// Returns the port in host order. The structure starts zeroed, so a failing getsockname yields 0.
uint16_t boundPort(int fd)
{
    sockaddr_in address{};
    socklen_t size = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    return ntohs(address.sin_port);
}

bool waitFor(CSocketBase& sockets, int socket)
{
    return sockets.WaitReadable(socket, -1, 2000) == platform::WaitResult::Readable;
}

TEST(SocketBaseTest, SendToWithPortZeroUsesTheSocketsOwnPortAndSendSocketsCannotReceive)
{
    CSocketBase sockets;
    const int receiver = sockets.CreateReceiveSocket(kHost, 0, false);
    ASSERT_GE(receiver, 0);
    const uint16_t port = boundPort(receiver);
    const int sender = sockets.CreateSendSocket(kHost, port, true, false);
    ASSERT_GE(sender, 0);

    // Port 0 falls back to the port given to CreateSendSocket; the datagram reaching the receiver
    // proves it.
    ASSERT_TRUE(sockets.SendTo(sender, "abc", 3, kHost, 0));
    ASSERT_TRUE(waitFor(sockets, receiver));
    char buffer[16];
    size_t length = sizeof buffer;
    uint32_t from = 0;
    ASSERT_TRUE(sockets.Receive(receiver, buffer, length, &from));
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(from, kHost);

    // Send connects the send socket to its own destination on every call.
    ASSERT_TRUE(sockets.Send(sender, "de", 2));
    ASSERT_TRUE(waitFor(sockets, receiver));
    length = sizeof buffer;
    ASSERT_TRUE(sockets.Receive(receiver, buffer, length));
    EXPECT_EQ(length, 2u);

    length = sizeof buffer;
    EXPECT_FALSE(sockets.Receive(sender, buffer, length));
    EXPECT_FALSE(sockets.Send(receiver, "x", 1));
    EXPECT_FALSE(sockets.SendTo(12345, "x", 1, kHost, port));
}

TEST(SocketBaseTest, EmptyDatagramsAreReadWithoutClosingAndOversizedOnesAreRefused)
{
    CSocketBase sockets;
    const int receiver = sockets.CreateReceiveSocket(kHost, 0, false);
    const int sender = sockets.CreateSendSocket(kHost, boundPort(receiver), false, false);
    const std::vector<uint8_t> tooLong(CSocketBase::MAX_DATAGRAM + 1, 1);
    ASSERT_TRUE(sockets.SendTo(sender, "", 0, kHost, 0));
    ASSERT_TRUE(sockets.SendTo(sender, tooLong.data(), tooLong.size(), kHost, 0));
    ASSERT_TRUE(sockets.SendTo(sender, "ok", 2, kHost, 0));

    std::vector<uint8_t> buffer(CSocketBase::MAX_DATAGRAM);
    size_t length = buffer.size();
    ASSERT_TRUE(waitFor(sockets, receiver));
    EXPECT_TRUE(sockets.Receive(receiver, buffer.data(), length));
    EXPECT_EQ(length, 0u);
    length = buffer.size();
    ASSERT_TRUE(waitFor(sockets, receiver));
    // The refused datagram is used up all the same: the next Receive gets "ok", not the oversized
    // one again. The buffer is one byte too small for it.
    EXPECT_FALSE(sockets.Receive(receiver, buffer.data(), length));
    length = buffer.size();
    ASSERT_TRUE(waitFor(sockets, receiver));
    EXPECT_TRUE(sockets.Receive(receiver, buffer.data(), length));
    EXPECT_EQ(length, 2u);
    CSocketBase::CSocketInfo info;
    EXPECT_TRUE(sockets.GetSocketInfo(receiver, info));
}

TEST(SocketBaseTest, AStreamWhosePeerClosedReadsEmptyOnceThenFailsUntilItsOwnerClosesIt)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(kPeer);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    listen(listener, 1);

    CSocketBase sockets;
    const int stream = sockets.MakeConnection(kPeer, boundPort(listener));
    ASSERT_GE(stream, 0);
    // The listen backlog completes the handshake before accept is called, so one thread can play
    // both ends. Closing the accepted socket without writing makes the stream readable with
    // nothing but its end.
    close(accept(listener, nullptr, nullptr));
    close(listener);

    char buffer[8];
    size_t length = sizeof buffer;
    uint32_t from = 0;
    ASSERT_TRUE(waitFor(sockets, stream));
    EXPECT_TRUE(sockets.Receive(stream, buffer, length, &from));
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(from, kPeer);
    length = sizeof buffer;
    // The room is given afresh, so this failure comes from the end having been reported already,
    // not from a zero length.
    EXPECT_FALSE(sockets.Receive(stream, buffer, length));
    sockets.CloseSocket(stream);
    CSocketBase::CSocketInfo info;
    EXPECT_FALSE(sockets.GetSocketInfo(stream, info));
    EXPECT_EQ(sockets.socketCount(), 0u);
}

TEST(SocketBaseTest, PortsInTheTableAreTakenWhateverTheirAddress)
{
    CSocketBase sockets;
    const int probe = sockets.CreateReceiveSocket(kPeer, 0, false);
    const int port = boundPort(probe);
    sockets.CloseSocket(probe);
    ASSERT_GE(sockets.CreateReceiveSocket(kPeer, static_cast<uint16_t>(port), false), 0);
    // The port is held at kPeer, where a bind at kHost would not collide, so the refusal rests on
    // the table comparing ports alone.
    EXPECT_FALSE(sockets.IsPortFree(kHost, port));
    EXPECT_EQ(sockets.FindFreePort(kHost, port, port), -1);
    const int next = sockets.FindFreePort(kHost, port, port + 50);
    EXPECT_GT(next, port);
    EXPECT_TRUE(sockets.IsPortFree(kHost, next));
    // The probe leaves nothing behind.
    EXPECT_EQ(sockets.socketCount(), 1u);
    sockets.CloseAllSockets();
    EXPECT_EQ(sockets.socketCount(), 0u);
}

TEST(SocketBaseTest, AddressTextsConvertBothWays)
{
    for (uint32_t ip : {0u, 0x7F000001u, 0xC0A80A01u, 0xFFFFFFFFu, 0x01020304u})
        EXPECT_EQ(CSocketBase::StringToIp(CSocketBase::IpToString(ip).c_str()), ip);
    EXPECT_EQ(CSocketBase::IpToString(0xC0A80A01u), "192.168.10.1");

    struct Case {
        const char* text;
        uint32_t ip;
    } cases[] = {
        {"0000001.2.3.4", 0x01020304u},   // seven characters still convert
        {"00000001.2.3.4", 0u},           // eight are refused
        {"1.2.3", 0u},
        {"1.2.3.4.5", 0u},
        {"", 0u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CSocketBase::StringToIp(c.text), c.ip) << c.text;

    const uint8_t mac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0xFE};
    EXPECT_EQ(CSocketBase::MacToString(mac), "00-1A-2B-3C-4D-FE");
}

} // namespace
