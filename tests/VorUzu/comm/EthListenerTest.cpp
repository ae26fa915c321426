// The listener's reads on the loopback: the first datagram after a quiet spell is handed on at
// once, what arrives while datagrams keep coming is read as one batch after the gathering time,
// in arrival order, and the processing thread is woken once for the whole batch; while a node
// awaits a reply, nothing waits for a gathering; and a listener has caught up with its socket
// at once when nothing is pending, else once it has read it.
#include "VorUzu/comm/EthServer.h"
#include "VorUzu/comm/IEthServerNode.h"
#include "VorUzu/comm/ServiceWake.h"
#include "platform/LocalAdapters.h"
#include "tests/VorUzu/comm/support/TransportFixtures.h"
#include "tests/bridgesim/harness/BridgePortsBusy.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

namespace {

using transport_test::eventually;

constexpr uint32_t kBridge = 0x7F000002;  // 127.0.0.2
// Far longer than any hand-over takes, so that a datagram that waited for it shows.
constexpr uint32_t kGatherMs = 3000;
constexpr auto kWellWithinGathering = std::chrono::milliseconds(kGatherMs / 2);

// A bridge connection as the listener sees it (connected to kBridge unless a test says
// otherwise): records the first byte of every data datagram and asks for the processing thread's
// wake twice per datagram, as a connection does for a datagram's indicator and fast meter message.
class RecordingNode : public IEthServerNode {
public:
    void onDataPacket(const uint8_t* bytes, size_t length, uint32_t) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_received.push_back(length > 0 ? bytes[0] : -1);
        }
        servicewake::request();
        servicewake::request();
    }
    void onControlDatagram(const CEthCtrlDatagram&, uint32_t) override {}
    void setServer(CEthServer*) override {}
    int32_t getAdapterId() const override { return adapterId; }
    uint32_t getBridgeIp() const override { return bridgeIp.load(); }
    bool isQuerying() const override { return false; }
    bool isConnected() const override { return connected.load(); }
    bool isConnecting() const override { return false; }
    bool awaitsReply() const override { return awaiting.load(); }

    std::vector<int> received()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_received;
    }

    int32_t adapterId = -1;  // set before the node is registered
    std::atomic<bool> awaiting{false};
    std::atomic<uint32_t> bridgeIp{kBridge};
    std::atomic<bool> connected{true};

private:
    std::mutex m_mutex;
    std::vector<int> m_received;
};

// Sends datagrams from the bridge's address to the listener.
class BridgeSender {
public:
    BridgeSender()
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in source{};
        source.sin_family = AF_INET;
        source.sin_addr.s_addr = htonl(kBridge);
        m_bound = m_fd >= 0 && bind(m_fd, reinterpret_cast<sockaddr*>(&source), sizeof source) == 0;
    }
    ~BridgeSender()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    bool ok() const { return m_bound; }

    // A datagram whose first byte is the number, padded to a meter datagram's length.
    bool send(uint8_t number)
    {
        std::vector<uint8_t> bytes(300, 0xA5);
        bytes[0] = number;
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_addr.s_addr = htonl(CEthServer::LOCAL_HOST);
        target.sin_port = htons(CEthServer::ETH_LISTEN_PORT);
        return sendto(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&target), sizeof target)
               == static_cast<ssize_t>(bytes.size());
    }

private:
    int m_fd = -1;
    bool m_bound = false;
};

class EthListenerTest : public ::testing::Test {
protected:
    platform::FixedLocalAdapters noAdapters;
    platform::ScopedLocalAdapters scoped{noAdapters};
    transport_test::TestServices services;

    static CEthServer::CEthSettings localHostOnly()
    {
        CEthServer::CEthSettings settings;
        settings.slots[0] = {true, true};
        return settings;
    }

    // The server's listener gathering for kGatherMs, with the node registered on its adapter,
    // and the bridge's socket ready.
    void SetUp() override
    {
        const std::vector<CEthServer::CAdapterInfo> adapters = server.getAdapters();
        if (adapters.empty())
            VOLMARA_BRIDGE_PORTS_BUSY("127.0.0.1:65102 is in use by another process");
        server.setGatherTime(kGatherMs);
        node.adapterId = adapters[0].adapterId;
        ASSERT_TRUE(server.registerNode(&node));
        ASSERT_TRUE(bridge.ok());
    }

    RecordingNode node;  // outlives the server, which lets go of a node still registered
    CEthServer server{localHostOnly()};
    BridgeSender bridge;
};

TEST_F(EthListenerTest, ALoneDatagramGoesOnAtOnceAndAStreamInOrderedBatchesWithOneWakeEach)
{
    // The listener is idle: a lone reply does not wait for the gathering time.
    ASSERT_TRUE(bridge.send(0));
    EXPECT_TRUE(eventually([&] { return node.received().size() == 1; }, kWellWithinGathering));
    EXPECT_TRUE(eventually([&] { return services.wakes() == 1; }, kWellWithinGathering));

    // While the listener gathers, a stream arrives; it is read in one batch, in arrival order,
    // and the processing thread hears of it once, not twice per datagram.
    constexpr int kStream = 40;
    for (int i = 1; i <= kStream; ++i)
        ASSERT_TRUE(bridge.send(static_cast<uint8_t>(i)));
    ASSERT_TRUE(eventually([&] { return node.received().size() == kStream + 1; }));
    std::vector<int> expected;
    for (int i = 0; i <= kStream; ++i)
        expected.push_back(i);
    EXPECT_EQ(node.received(), expected);
    // One wake for the lone datagram and one for the batch; a third only if this thread was
    // held up for a whole gathering time in the middle of its sends.
    EXPECT_TRUE(eventually([&] { return services.wakes() >= 2; }));
    EXPECT_LE(services.wakes(), 3);

    // The listener gathers again after the batch; closing does not wait for the gathering.
    const auto closing = std::chrono::steady_clock::now();
    server.closeAdapters();
    EXPECT_LT(std::chrono::steady_clock::now() - closing, kWellWithinGathering);
    server.unregisterNode(&node);
}

TEST_F(EthListenerTest, ARequestSentWhileDatagramsGatherHasItsReplyReadAtOnce)
{
    // Meter data came: the listener now lets the next datagrams gather.
    ASSERT_TRUE(bridge.send(1));
    ASSERT_TRUE(eventually([&] { return node.received().size() == 1; }, kWellWithinGathering));
    // A request goes out in the middle of the pause, and its reply comes.
    node.awaiting = true;
    server.replyAwaited(node.adapterId);
    ASSERT_TRUE(bridge.send(2));
    EXPECT_TRUE(eventually([&] { return node.received().size() == 2; }, kWellWithinGathering));
    // While the reply is awaited, every datagram is read as it comes.
    ASSERT_TRUE(bridge.send(3));
    EXPECT_TRUE(eventually([&] { return node.received().size() == 3; }, kWellWithinGathering));
    // The reply came: the next datagram is still read at once, and those after it gather again
    // (the request's signal must not keep the listener from gathering for good).
    node.awaiting = false;
    ASSERT_TRUE(bridge.send(4));
    EXPECT_TRUE(eventually([&] { return node.received().size() == 4; }, kWellWithinGathering));
    const auto streamSent = std::chrono::steady_clock::now();
    constexpr int kStream = 6;
    for (int i = 5; i < 5 + kStream; ++i)
        ASSERT_TRUE(bridge.send(static_cast<uint8_t>(i)));
    ASSERT_TRUE(eventually([&] { return node.received().size() == 4 + kStream; }));
    EXPECT_GE(std::chrono::steady_clock::now() - streamSent, kWellWithinGathering);
    EXPECT_EQ(node.received(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    server.closeAdapters();
    server.unregisterNode(&node);
}

TEST_F(EthListenerTest, ABridgesDataGoesToTheNodeConnectedToItNow)
{
    server.setGatherTime(10);
    RecordingNode elsewhere;  // connected to another bridge
    elsewhere.adapterId = node.adapterId;
    elsewhere.bridgeIp = kBridge + 1;
    RecordingNode later;  // registered after the first node, for the same bridge, not yet connected
    later.adapterId = node.adapterId;
    later.connected = false;
    ASSERT_TRUE(server.registerNode(&elsewhere));
    ASSERT_TRUE(server.registerNode(&later));

    ASSERT_TRUE(bridge.send(1));
    ASSERT_TRUE(eventually([&] { return node.received().size() == 1; }));
    // The bridge's connection moves to the later node.
    node.connected = false;
    later.connected = true;
    ASSERT_TRUE(bridge.send(2));
    ASSERT_TRUE(eventually([&] { return later.received().size() == 1; }));
    // The later node goes away and the first is connected again.
    server.unregisterNode(&later);
    node.connected = true;
    ASSERT_TRUE(bridge.send(3));
    ASSERT_TRUE(eventually([&] { return node.received().size() == 2; }));

    EXPECT_EQ(node.received(), (std::vector<int>{1, 3}));
    EXPECT_EQ(later.received(), (std::vector<int>{2}));
    EXPECT_TRUE(elsewhere.received().empty());
    server.closeAdapters();
    server.unregisterNode(&elsewhere);
    server.unregisterNode(&node);
}

TEST_F(EthListenerTest, AListenerWithNothingToReadHasCaughtUpAtOnceOneWithDatagramsPendingOnlyOnceItReadThem)
{
    using std::chrono::milliseconds;
    // No time to wait at all: only a listener that has caught up already says so. A quiet one
    // has, once it waits on its empty socket (a discovery's first query then goes out at once).
    EXPECT_TRUE(eventually([&] { return server.awaitCaughtUpListener(node.adapterId, milliseconds(0)); }));

    // Meter data came: the listener lets the next datagrams gather, far longer than this test
    // runs, and one arrives meanwhile. It is pending: asked to catch up, the listener ends its
    // pause and reads it, and the wait ends only once the datagram was handed on.
    server.setGatherTime(600000);
    ASSERT_TRUE(bridge.send(1));
    ASSERT_TRUE(eventually([&] { return node.received().size() == 1; }));
    ASSERT_TRUE(bridge.send(2));
    EXPECT_TRUE(server.awaitCaughtUpListener(node.adapterId, std::chrono::minutes(1)));
    EXPECT_EQ(node.received(), (std::vector<int>{1, 2}));
    // Caught up, gathering again with nothing pending.
    EXPECT_TRUE(eventually([&] { return server.awaitCaughtUpListener(node.adapterId, milliseconds(0)); }));

    // A closed adapter has no listener to wait for.
    const int32_t adapterId = node.adapterId;
    server.closeAdapters();
    EXPECT_FALSE(server.awaitCaughtUpListener(adapterId, std::chrono::minutes(1)));
    server.unregisterNode(&node);
}

TEST(ServiceWakeTest, WakesAskedForInABatchAreJoinedIntoOneAtItsEnd)
{
    transport_test::TestServices services;
    servicewake::request();
    EXPECT_EQ(services.wakes(), 1);
    {
        servicewake::CBatch batch;
        servicewake::request();
        servicewake::request();
        EXPECT_EQ(services.wakes(), 1);
    }
    EXPECT_EQ(services.wakes(), 2);
    {
        // A batch in which nothing asked for a wake gives none.
        servicewake::CBatch batch;
    }
    EXPECT_EQ(services.wakes(), 2);
    servicewake::request();
    EXPECT_EQ(services.wakes(), 3);
}

} // namespace
