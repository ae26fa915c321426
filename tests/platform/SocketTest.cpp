/*
 * Exercises the socket API over the loopback interface: single and batched datagram reads, waits
 * that a wake event can end, a stream whose peer closes, and binds that clash. Sockets obtained
 * from the API go through the fixture, which closes them when the test ends. Datagram receivers
 * bind to port 0, so a test asks the system for the port before sending. Data is sent first, then
 * awaited, then read, all on one thread, so what is queued at each step is known.
 */
#include "platform/Socket.h"
#include "platform/WakeEvent.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace {

constexpr uint32_t kLoopback = 0x7F000001;  // 127.0.0.1
constexpr uint32_t kSecondLoopback = 0x7F000002;

// Gives the port in host byte order. The address starts zeroed, so a failed getsockname() yields
// 0.
uint16_t boundPort(int fd)
{
    sockaddr_in address{};
    socklen_t size = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    return ntohs(address.sin_port);
}

// A TCP listener on 127.0.0.1 with a port the system picks.
struct Listener {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    uint16_t port = 0;
    Listener()
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(kLoopback);
        // sin_port is still 0 here, which asks the system for a free port; the real number can be
        // read only after this bind.
        bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        // The backlog lets a connection complete before accept() is called, so a test can connect
        // and then accept on the same thread.
        listen(fd, 4);
        port = boundPort(fd);
    }
    ~Listener() { close(fd); }
};

class SocketTest : public ::testing::Test {
protected:
    platform::ISocketApi& api = platform::socketApi();
    std::vector<int> opened;

    // Returns its argument so that it can wrap an open call. A negative result is passed on but
    // not stored, so the destructor never closes it.
    int track(int fd)
    {
        if (fd >= 0)
            opened.push_back(fd);
        return fd;
    }
    // Runs even when a failed ASSERT leaves the test body early.
    ~SocketTest() override
    {
        for (int fd : opened)
            api.close(fd);
    }
};

TEST_F(SocketTest, DatagramsUpToTheBufferArriveWithTheirSenderLargerOnesAreRefused)
{
    const int receiver = track(api.openDatagram(kLoopback, 0, false));
    const int sender = track(api.openDatagram(kSecondLoopback, 0, false));
    ASSERT_GE(receiver, 0);
    ASSERT_GE(sender, 0);
    const uint16_t port = boundPort(receiver);

    // One byte more than the 8192-byte buffer below, and exactly its size.
    const std::vector<uint8_t> tooLong(8193, 0x55), fitting(8192, 0x66);
    ASSERT_EQ(api.sendTo(sender, tooLong.data(), tooLong.size(), kLoopback, port), 8193);
    ASSERT_EQ(api.sendTo(sender, fitting.data(), fitting.size(), kLoopback, port), 8192);
    ASSERT_EQ(api.sendTo(sender, "", 0, kLoopback, port), 0);

    std::vector<uint8_t> buffer(8192);
    ASSERT_EQ(api.waitReadable(receiver, -1, 1000), platform::WaitResult::Readable);
    // The length goes in as the buffer's capacity and comes out as the bytes received, so it is
    // set again before each read.
    size_t length = buffer.size();
    uint32_t from = 0;
    // An oversized datagram is consumed by the refusal: the next read gets the one after it.
    EXPECT_EQ(api.receiveDatagram(receiver, buffer.data(), length, &from), platform::ReceiveResult::Oversized);
    EXPECT_EQ(length, 0u);

    ASSERT_EQ(api.waitReadable(receiver, -1, 1000), platform::WaitResult::Readable);
    length = buffer.size();
    EXPECT_EQ(api.receiveDatagram(receiver, buffer.data(), length, &from), platform::ReceiveResult::Data);
    EXPECT_EQ(length, 8192u);
    EXPECT_EQ(buffer[8191], 0x66);
    EXPECT_EQ(from, kSecondLoopback);

    // An empty datagram is data of length 0, not a closed peer.
    ASSERT_EQ(api.waitReadable(receiver, -1, 1000), platform::WaitResult::Readable);
    length = buffer.size();
    EXPECT_EQ(api.receiveDatagram(receiver, buffer.data(), length, &from), platform::ReceiveResult::Data);
    EXPECT_EQ(length, 0u);

    // The three datagrams sent are used up, so a fourth read finds nothing and returns at once.
    length = buffer.size();
    EXPECT_EQ(api.receiveDatagram(receiver, buffer.data(), length, &from), platform::ReceiveResult::WouldBlock);
}

TEST_F(SocketTest, ABatchReadTakesWaitingDatagramsInOrderAndFlagsOversizedOnes)
{
    const int receiver = track(api.openDatagram(kLoopback, 0, false));
    const int sender = track(api.openDatagram(kSecondLoopback, 0, false));
    ASSERT_GE(receiver, 0);
    ASSERT_GE(sender, 0);
    EXPECT_TRUE(api.setReceiveBuffer(receiver, 1 << 20));
    const uint16_t port = boundPort(receiver);

    // Lengths sent in this order; 17 does not fit its slot of 16 bytes.
    const std::vector<size_t> lengths = {3, 16, 17, 0, 5};
    for (size_t i = 0; i < lengths.size(); ++i) {
        // The fill byte names the datagram: index 1 is sixteen bytes of 0xA1, index 4 five bytes
        // of 0xA4.
        const std::vector<uint8_t> bytes(lengths[i], static_cast<uint8_t>(0xA0 + i));
        ASSERT_EQ(api.sendTo(sender, bytes.data(), bytes.size(), kLoopback, port), static_cast<long>(bytes.size()));
    }
    ASSERT_EQ(api.waitReadable(receiver, -1, 1000), platform::WaitResult::Readable);

    uint8_t room[3][16];
    platform::DatagramSlot slots[3];
    for (int i = 0; i < 3; ++i) {
        slots[i].buffer = room[i];
        slots[i].room = sizeof room[i];
    }
    // More waiting than slots: the first three, then the rest.
    ASSERT_EQ(api.receiveDatagrams(receiver, slots, 3), 3);
    EXPECT_EQ(slots[0].length, 3u);
    EXPECT_EQ(room[0][0], 0xA0);
    EXPECT_EQ(slots[1].length, 16u);
    EXPECT_EQ(room[1][15], 0xA1);
    EXPECT_TRUE(slots[2].oversized);
    EXPECT_EQ(slots[2].length, 0u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(slots[i].fromIp, kSecondLoopback);
    // The slots are reused as they stand: capacity is kept in room, apart from length, so slot 1
    // goes from length 16 to 5.
    ASSERT_EQ(api.receiveDatagrams(receiver, slots, 3), 2);
    EXPECT_FALSE(slots[0].oversized);
    EXPECT_EQ(slots[0].length, 0u);  // an empty datagram
    EXPECT_FALSE(slots[1].oversized);
    EXPECT_EQ(slots[1].length, 5u);
    EXPECT_EQ(room[1][4], 0xA4);
    // Nothing waits: none read, without waiting.
    EXPECT_EQ(api.receiveDatagrams(receiver, slots, 3), 0);
}

TEST_F(SocketTest, AWakeEventEndsAWaitAtOnceAndAnIdleWaitTimesOut)
{
    const int receiver = track(api.openDatagram(kLoopback, 0, false));
    platform::WakeEvent wake;
    ASSERT_TRUE(wake.isValid());
    EXPECT_EQ(api.waitReadable(receiver, wake.fd(), 0), platform::WaitResult::TimedOut);
    wake.signal();
    // Signals do not add up: after two of them, a single clear() makes the next wait time out.
    wake.signal();
    EXPECT_EQ(api.waitReadable(receiver, wake.fd(), -1), platform::WaitResult::Woken);
    wake.clear();
    EXPECT_EQ(api.waitReadable(receiver, wake.fd(), 0), platform::WaitResult::TimedOut);
}

TEST_F(SocketTest, AStreamReportsItsPeerClosingAndSendsAfterwardsFailWithoutASignal)
{
    Listener listener;
    const int stream = track(api.connectStream(kLoopback, listener.port, 1000));
    ASSERT_GE(stream, 0);
    const int peer = accept(listener.fd, nullptr, nullptr);
    ASSERT_GE(peer, 0);

    char buffer[16];
    size_t length = sizeof buffer;
    EXPECT_EQ(api.receiveStream(stream, buffer, length), platform::ReceiveResult::WouldBlock);

    // Six bytes: the five characters and the terminating NUL.
    ASSERT_EQ(::send(peer, "@P21@", 6, 0), 6);
    ASSERT_EQ(api.waitReadable(stream, -1, 1000), platform::WaitResult::Readable);
    length = sizeof buffer;
    EXPECT_EQ(api.receiveStream(stream, buffer, length), platform::ReceiveResult::Data);
    EXPECT_EQ(length, 6u);

    close(peer);
    ASSERT_EQ(api.waitReadable(stream, -1, 1000), platform::WaitResult::Readable);
    length = sizeof buffer;
    EXPECT_EQ(api.receiveStream(stream, buffer, length), platform::ReceiveResult::PeerClosed);

    // Without MSG_NOSIGNAL the second send to a reset connection would end the process.
    long last = 0;
    // The first send after the peer has closed can still succeed, because the reset comes back
    // only in answer to it. Hence up to three tries, stopping at the first failure.
    for (int i = 0; i < 3 && last >= 0; ++i)
        last = api.send(stream, "@P9@", 5);
    EXPECT_LT(last, 0);
}

TEST_F(SocketTest, AConnectToAPortWithoutListenerFails)
{
    int port;
    {
        Listener closedAgain;
        // The port is copied out before the scope ends; the destructor then closes the listener,
        // leaving a port number that nothing listens on.
        port = closedAgain.port;
    }
    EXPECT_EQ(api.connectStream(kLoopback, static_cast<uint16_t>(port), 1000), -1);
}

TEST_F(SocketTest, TwoSocketsCannotBindTheSameAddressAndPort)
{
    const int first = track(api.openDatagram(kLoopback, 0, false));
    ASSERT_GE(first, 0);
    // Not tracked, since the expected result is -1 and leaves nothing to close.
    EXPECT_EQ(api.openDatagram(kLoopback, boundPort(first), false), -1);
    // A distinct address shares the port.
    EXPECT_GE(track(api.openDatagram(kSecondLoopback, boundPort(first), false)), 0);
}

} // namespace
