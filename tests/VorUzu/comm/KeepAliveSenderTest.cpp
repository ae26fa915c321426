// The keep-alive thread of a server over a real TCP connection on the loopback: the first request
// when a connection joins, one per period after it, the answers read and noted at the program
// clock's time without waking the connection, the end of the stream told to the connection at
// once, and the loss told to it when its answers have been missing for more than ten seconds of
// the program's clock (a test clock here, advanced by hand; the waits are bounded waits for what
// the thread does).
#include "VorUzu/comm/KeepAliveSender.h"
#include "VorUzu/comm/KeepAliveWatch.h"
#include "VorUzu/comm/SocketBase.h"
#include "platform/Clock.h"
#include "tests/core/support/Eventually.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace {

constexpr uint32_t kLoopback = 0x7F000001;
constexpr int kWaitMs = 3000;       // a period is 1 s
constexpr int kOnePeriodMs = 1500;  // more than a period, for what must not come

// Whether fd becomes readable within the limit.
bool readableWithin(int fd, int limitMs)
{
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, limitMs) == 1;
}

class KeepAliveSenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(kLoopback);
        socklen_t size = sizeof address;
        ASSERT_EQ(::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(::listen(m_listener, 1), 0);
        ASSERT_EQ(::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
        m_port = ntohs(address.sin_port);
        connectLink();
    }
    // Connects the link's socket to the bridge's side, as a connection does.
    void connectLink()
    {
        link.socket = sockets.MakeConnection(kLoopback, m_port);
        ASSERT_GE(link.socket, 0);
        ASSERT_TRUE(sockets.SetNonBlocking(link.socket, true));
        m_bridge = ::accept(m_listener, nullptr, nullptr);
        ASSERT_GE(m_bridge, 0);
    }
    void TearDown() override
    {
        sender.remove(link);
        if (m_bridge >= 0)
            ::close(m_bridge);
        ::close(m_listener);
    }

    // The next request the bridge receives, waiting for it (bounded).
    std::string nextRequest(int limitMs = kWaitMs)
    {
        if (!readableWithin(m_bridge, limitMs))
            return "nothing";
        char bytes[CKeepAliveWatch::REQUEST_LENGTH];
        const ssize_t length = ::recv(m_bridge, bytes, sizeof bytes, MSG_WAITALL);
        return length > 0 ? std::string(bytes, static_cast<size_t>(length)) : "closed";
    }

    // The bridge's side of the stream: what it sends, and its end of the connection.
    void bridgeSends(const std::string& bytes) { ASSERT_EQ(::send(m_bridge, bytes.data(), bytes.size(), 0), ssize_t(bytes.size())); }
    void bridgeCloses()
    {
        ::close(m_bridge);
        m_bridge = -1;
    }
    // Bytes that arrived on the link's stream and have not been read yet.
    int unread() const
    {
        int bytes = -1;
        return ::ioctl(link.socket, FIONREAD, &bytes) == 0 ? bytes : -1;
    }

    platform::TestClock clock{1000};
    platform::ScopedClock scopedClock{clock};
    CSocketBase sockets;
    CKeepAliveSender::CLink link;
    CKeepAliveSender sender{sockets};

private:
    uint16_t m_port = 0;
    int m_listener = -1;
    int m_bridge = -1;
};

const std::string kKeepAliveRequest(CKeepAliveWatch::REQUEST, CKeepAliveWatch::REQUEST_LENGTH);

TEST_F(KeepAliveSenderTest, ARequestGoesOutAtOnceAndThenEveryPeriod)
{
    link.lastAnswer = clock.tickCount();
    ASSERT_TRUE(sender.add(link));
    EXPECT_EQ(nextRequest(), kKeepAliveRequest);  // already sent when add returned
    EXPECT_EQ(nextRequest(), kKeepAliveRequest);
    EXPECT_EQ(nextRequest(), kKeepAliveRequest);
    EXPECT_FALSE(link.lost);
}

TEST_F(KeepAliveSenderTest, TheConnectionIsToldOfItsLossOnlyAfterMoreThanTenSeconds)
{
    link.lastAnswer = clock.tickCount();
    ASSERT_TRUE(sender.add(link));
    ASSERT_EQ(nextRequest(), kKeepAliveRequest);
    clock.advance(10009);  // 1000 units of 10 ms: not yet lost
    // Two more rounds have looked at the link with the clock advanced.
    ASSERT_EQ(nextRequest(), kKeepAliveRequest);
    ASSERT_EQ(nextRequest(), kKeepAliveRequest);
    EXPECT_FALSE(link.lost);
    EXPECT_FALSE(readableWithin(link.wake.fd(), 0));
    clock.advance(1);
    EXPECT_TRUE(readableWithin(link.wake.fd(), kWaitMs));
    EXPECT_TRUE(link.lost);
    // A lost connection is sent nothing more; it ends and leaves the rounds.
    EXPECT_EQ(nextRequest(kOnePeriodMs), "nothing");
}

// What the bridge sends on the stream, and whether it counts as an answer.
struct StreamCase {
    const char* name;
    std::string bytes;
    bool answer;
};

class KeepAliveAnswerTest : public KeepAliveSenderTest, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(KeepAliveAnswerTest, OnlyAnAnswerIsNotedAndTheConnectionIsNotWokenForIt)
{
    const uint32_t connected = clock.tickCount();
    link.lastAnswer = connected;
    ASSERT_TRUE(sender.add(link));
    ASSERT_EQ(nextRequest(), kKeepAliveRequest);
    clock.advance(4000);
    bridgeSends(GetParam().bytes);
    // On the loopback the bytes are in the stream when the send returns; read once none are left.
    ASSERT_TRUE(testsupport::eventually([&] { return unread() == 0; }));
    if (GetParam().answer)
        EXPECT_TRUE(testsupport::eventually([&] { return link.lastAnswer == clock.tickCount(); }));
    else
        EXPECT_EQ(link.lastAnswer, connected);
    EXPECT_FALSE(readableWithin(link.wake.fd(), 0));
    EXPECT_FALSE(link.ended);
    EXPECT_FALSE(link.lost);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, KeepAliveAnswerTest,
    ::testing::Values(StreamCase{"AnswerWithItsNul", std::string("@P21@", 6), true},
                      StreamCase{"AnswerWithoutNul", "@P21@", true},
                      StreamCase{"Request", std::string("@P9@", 5), false},
                      StreamCase{"CutAnswer", "@P2", false},
                      StreamCase{"AnswerWithTrailingText", "@P21@x", false}),
    [](const ::testing::TestParamInfo<StreamCase>& info) { return info.param.name; });

TEST_F(KeepAliveSenderTest, TheBridgeEndingTheStreamIsToldAtOnceAndSentNothingMore)
{
    link.lastAnswer = clock.tickCount();
    ASSERT_TRUE(sender.add(link));
    ASSERT_EQ(nextRequest(), kKeepAliveRequest);
    bridgeCloses();
    // Told long before any loss: the clock does not move.
    EXPECT_TRUE(readableWithin(link.wake.fd(), kWaitMs));
    EXPECT_TRUE(link.ended);
    EXPECT_FALSE(link.lost);
}

TEST_F(KeepAliveSenderTest, ALinkAddedAgainWithANewStreamIsWatchedAfresh)
{
    link.lastAnswer = clock.tickCount();
    ASSERT_TRUE(sender.add(link));
    ASSERT_EQ(nextRequest(), kKeepAliveRequest);
    bridgeCloses();
    ASSERT_TRUE(readableWithin(link.wake.fd(), kWaitMs));
    sender.remove(link);
    sockets.CloseSocket(link.socket);
    link.wake.clear();

    // The connection made again: the same link with a new stream.
    connectLink();
    ASSERT_TRUE(sender.add(link));
    ASSERT_EQ(nextRequest(), kKeepAliveRequest);
    EXPECT_FALSE(link.ended);
    clock.advance(2000);
    bridgeSends(std::string("@P21@", 6));
    ASSERT_TRUE(testsupport::eventually([&] { return link.lastAnswer == clock.tickCount(); }));
    EXPECT_FALSE(readableWithin(link.wake.fd(), 0));
}

} // namespace
