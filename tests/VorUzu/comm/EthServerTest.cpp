// The Ethernet server's adapters and the discovery rounds, on loopback addresses that a fixed
// adapter list presents as the machine's adapters (their broadcasts stay on the loopback).
#include "VorUzu/comm/EthCtrlDatagram.h"
#include "VorUzu/comm/EthServer.h"
#include "VorUzu/comm/EthServerNode.h"
#include "VorUzu/model/BridgeInfo.h"
#include "platform/LocalAdapters.h"
#include "tests/bridgesim/harness/BridgePortsBusy.h"
#include "tests/core/support/Eventually.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

namespace {

using testsupport::eventually;

constexpr uint32_t kAdapterA = 0x7F000033;  // 127.0.0.51
constexpr uint32_t kAdapterB = 0x7F000034;
constexpr uint32_t kAdapterC = 0x7F000035;
constexpr uint32_t kLoopbackBroadcast = 0x7FFFFFFF;

int boundSocket(uint32_t ip, uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(ip);
    address.sin_port = htons(port);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

std::vector<uint32_t> openAddresses(CEthServer& server)
{
    std::vector<uint32_t> addresses;
    for (const auto& adapter : server.getAdapters())
        addresses.push_back(adapter.adapterIp);
    return addresses;
}

class EthServerTest : public ::testing::Test {
protected:
    platform::FixedLocalAdapters adapters{{{"a", kAdapterA, {}}, {"b", kAdapterB, {}}, {"c", kAdapterC, {}}}};
    platform::ScopedLocalAdapters scoped{adapters};

    void SetUp() override
    {
        const int probe = boundSocket(CEthServer::LOCAL_HOST, CEthServer::ETH_LISTEN_PORT);
        if (probe < 0)
            VOLMARA_BRIDGE_PORTS_BUSY("127.0.0.1:65102 is in use by another process");
        close(probe);
    }
};

TEST_F(EthServerTest, EnabledSlotsOpenTheirAdapterOrTheLoopbackOnceEach)
{
    CEthServer::CEthSettings settings;
    settings.slots[0] = {true, false};   // first adapter
    settings.slots[1] = {false, false};  // disabled
    settings.slots[2] = {true, true};    // the local host
    settings.slots[3] = {true, true};    // the local host again: not opened twice
    CEthServer server(settings);
    EXPECT_EQ(openAddresses(server), (std::vector<uint32_t>{kAdapterA, CEthServer::LOCAL_HOST}));
    for (const auto& adapter : server.getAdapters()) {
        EXPECT_EQ(adapter.broadcastIp, kLoopbackBroadcast);
        EXPECT_EQ(adapter.receivePort, CEthServer::ETH_LISTEN_PORT);
        EXPECT_TRUE(adapter.listenerRunning);
    }

    settings.slots[0] = {false, false};
    settings.slots[2] = {false, false};
    settings.slots[3] = {true, false};  // a fourth adapter does not exist
    CEthServer none(settings);
    EXPECT_TRUE(none.getAdapters().empty());
}

TEST_F(EthServerTest, ARescanClosesAdaptersThatWentAwayAndNeverReusesAnId)
{
    CEthServer::CEthSettings settings;
    settings.slots[0] = {true, false};
    settings.slots[1] = {true, false};
    CEthServer server(settings);
    ASSERT_EQ(openAddresses(server), (std::vector<uint32_t>{kAdapterA, kAdapterB}));
    const size_t socketsBefore = server.socketCount();

    adapters.set({{"b", kAdapterB, {}}, {"c", kAdapterC, {}}});
    EXPECT_TRUE(server.openAdapters());
    const auto open = server.getAdapters();
    ASSERT_EQ(open.size(), 2u);
    EXPECT_EQ(open[0].adapterIp, kAdapterB);
    EXPECT_EQ(open[0].adapterId, 1);
    EXPECT_EQ(open[1].adapterIp, kAdapterC);
    EXPECT_EQ(open[1].adapterId, 2);
    EXPECT_EQ(server.socketCount(), socketsBefore);
    // The closed adapter's port is free again.
    const int freed = boundSocket(kAdapterA, CEthServer::ETH_LISTEN_PORT);
    EXPECT_GE(freed, 0);
    close(freed);
}

TEST_F(EthServerTest, ClosingAndReopeningAdaptersEndsEveryListenerPromptly)
{
    CEthServer::CEthSettings settings;
    settings.slots[0] = {true, false};
    settings.slots[1] = {true, false};
    settings.slots[2] = {true, false};
    CEthServer server(settings);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i) {
        server.closeAdapters();
        EXPECT_TRUE(server.getAdapters().empty());
        EXPECT_TRUE(server.openAdapters());
        EXPECT_EQ(server.getAdapters().size(), 3u);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// A bridge of the test's own: hears the loopback broadcast, answers queries from one or two
// addresses with one identity, and counts what it hears.
class AnsweringBridge {
public:
    AnsweringBridge(uint32_t adapter, bool answer, std::vector<uint32_t> addresses)
        : m_adapter(adapter), m_answer(answer), m_addresses(std::move(addresses))
    {
        m_hear = boundSocket(kLoopbackBroadcast, CEthServer::ETH_BRIDGE_PORT);
        for (uint32_t address : m_addresses)
            m_own.push_back(boundSocket(address, CEthServer::ETH_BRIDGE_PORT));
        m_thread = std::thread([this] { run(); });
    }
    ~AnsweringBridge()
    {
        m_stop = true;
        m_thread.join();
        close(m_hear);
        for (int fd : m_own)
            close(fd);
    }
    bool ready() const
    {
        bool ok = m_hear >= 0;
        for (int fd : m_own)
            ok = ok && fd >= 0;
        return ok;
    }
    int queries() const { return m_queries; }
    int acks() const { return m_acks; }
    int done() const { return m_done; }

private:
    void run()
    {
        std::vector<pollfd> watched{{m_hear, POLLIN, 0}};
        for (int fd : m_own)
            watched.push_back({fd, POLLIN, 0});
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!m_stop && std::chrono::steady_clock::now() < end) {
            if (poll(watched.data(), watched.size(), 20) <= 0)
                continue;
            for (const pollfd& entry : watched) {
                if (!(entry.revents & POLLIN))
                    continue;
                uint8_t bytes[128];
                const ssize_t got = recv(entry.fd, bytes, sizeof bytes, 0);
                if (got < 96)
                    continue;
                const uint32_t code = CEthCtrlDatagram::fromBytes(bytes).getCode();
                if (code == K_IPMSG_QUERY) {
                    ++m_queries;
                    if (m_answer)
                        answer();
                } else if (code == K_IPMSG_ANSWERACK) {
                    ++m_acks;
                } else if (code == K_IPMSG_QUERYDONE) {
                    ++m_done;
                }
            }
        }
    }
    void answer()
    {
        for (size_t i = 0; i < m_own.size(); ++i) {
            CEthCtrlDatagram available(K_IPMSG_BRIDGEAVAILABLE, m_addresses[i], m_adapter);
            uint8_t bytes[96];
            std::memcpy(bytes, available.bytes(), sizeof bytes);
            const uint32_t identity = htonl(77);
            std::memcpy(bytes + 16, &identity, 4);
            sockaddr_in target{};
            target.sin_family = AF_INET;
            target.sin_addr.s_addr = htonl(m_adapter);
            target.sin_port = htons(CEthServer::ETH_LISTEN_PORT);
            sendto(m_own[i], bytes, sizeof bytes, 0, reinterpret_cast<sockaddr*>(&target), sizeof target);
        }
    }

    uint32_t m_adapter;
    bool m_answer;
    std::vector<uint32_t> m_addresses;
    int m_hear = -1;
    std::vector<int> m_own;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_queries{0}, m_acks{0}, m_done{0};
    std::thread m_thread;
};

TEST_F(EthServerTest, WithoutAnyBridgeExactlyTwoRoundsAreSent)
{
    CEthServer::CEthSettings settings;
    settings.slots[0] = {true, false};
    CEthServer server(settings);
    AnsweringBridge silent(kAdapterA, false, {});
    ASSERT_TRUE(silent.ready());
    CEthServerNode node(nullptr, &server);
    std::vector<CBridgeInfo> found;
    ASSERT_TRUE(node.queryForBridges(found));
    EXPECT_TRUE(found.empty());
    // Both went out before the search returned; the bridge's thread may not have counted them yet.
    EXPECT_TRUE(eventually([&] { return silent.queries() >= 2; }));
    EXPECT_EQ(silent.queries(), 2);
}

TEST_F(EthServerTest, ABridgeAnsweringEveryQueryRunsAllRoundsAndEqualIdentitiesGiveOneRecord)
{
    CEthServer::CEthSettings settings;
    settings.slots[0] = {true, false};
    settings.nQueries = 5;
    CEthServer server(settings);
    AnsweringBridge twice(kAdapterA, true, {0x7F00003C, 0x7F00003D});
    ASSERT_TRUE(twice.ready());
    CEthServerNode node(nullptr, &server);
    std::vector<CBridgeInfo> found;
    ASSERT_TRUE(node.queryForBridges(found));
    // All of it went out before the search returned; the bridge's thread may not have counted it.
    EXPECT_TRUE(eventually([&] { return twice.queries() >= 5 && twice.acks() >= 10 && twice.done() >= 1; }));
    EXPECT_EQ(twice.queries(), 5);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].m_ipAddress, 0x7F00003Cu);
    EXPECT_EQ(found[0].m_identity, 77u);
    // Every answer is acknowledged, repeats included; only the kept one hears that the query is over.
    EXPECT_EQ(twice.acks(), 10);
    EXPECT_EQ(twice.done(), 1);
}

// A hostile peer: from many loopback addresses it sends availability answers, every one with a
// new identity, as fast as it can to the adapter, and counts the acknowledgements it gets back.
// Bounded in datagrams and in time.
class FloodingPeer {
public:
    static constexpr uint32_t kFirstSender = 0x7F000101;  // 127.0.1.1 and up
    static constexpr size_t kMostDatagrams = 400000;

    FloodingPeer(uint32_t adapter, size_t senders) : m_adapter(adapter)
    {
        for (size_t i = 0; i < senders; ++i)
            m_senders.push_back(boundSocket(kFirstSender + static_cast<uint32_t>(i), CEthServer::ETH_BRIDGE_PORT));
        m_thread = std::thread([this] { run(); });
    }
    ~FloodingPeer()
    {
        m_stop = true;
        m_thread.join();
        for (int fd : m_senders)
            close(fd);
    }
    bool ready() const
    {
        return std::all_of(m_senders.begin(), m_senders.end(), [](int fd) { return fd >= 0; });
    }
    size_t sent() const { return m_sent; }
    int acks() const { return m_acks; }

private:
    void run()
    {
        if (!ready())
            return;
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_addr.s_addr = htonl(m_adapter);
        target.sin_port = htons(CEthServer::ETH_LISTEN_PORT);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        uint32_t identity = 1000;
        while (!m_stop && m_sent < kMostDatagrams && std::chrono::steady_clock::now() < end) {
            for (size_t i = 0; i < m_senders.size(); ++i, ++identity) {
                const uint32_t sender = kFirstSender + static_cast<uint32_t>(i);
                uint8_t bytes[96];
                std::memcpy(bytes, CEthCtrlDatagram(K_IPMSG_BRIDGEAVAILABLE, sender, m_adapter).bytes(), sizeof bytes);
                const uint32_t wire = htonl(identity);
                std::memcpy(bytes + 16, &wire, 4);
                if (sendto(m_senders[i], bytes, sizeof bytes, 0, reinterpret_cast<sockaddr*>(&target), sizeof target) > 0)
                    ++m_sent;
            }
            for (int fd : m_senders) {
                uint8_t bytes[128];
                while (recv(fd, bytes, sizeof bytes, MSG_DONTWAIT) >= 96) {
                    if (CEthCtrlDatagram::fromBytes(bytes).getCode() == K_IPMSG_ANSWERACK)
                        ++m_acks;
                }
            }
        }
    }

    uint32_t m_adapter;
    std::vector<int> m_senders;
    std::atomic<bool> m_stop{false};
    std::atomic<size_t> m_sent{0};
    std::atomic<int> m_acks{0};
    std::thread m_thread;
};

TEST_F(EthServerTest, AFloodOfAnswersKeepsAsManyBridgesAsTheNetworkHoldsAndEndsTheQuery)
{
    CEthServer::CEthSettings settings;
    settings.slots[0] = {true, false};
    settings.nQueries = 32;
    CEthServer server(settings);
    CEthServerNode node(nullptr, &server);
    FloodingPeer flood(kAdapterA, 400);
    ASSERT_TRUE(flood.ready());
    ASSERT_TRUE(eventually([&] { return flood.sent() >= 1000; }));

    std::vector<CBridgeInfo> found;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(node.queryForBridges(found));
    const auto took = std::chrono::steady_clock::now() - start;

    ASSERT_EQ(found.size(), 63u);
    std::set<uint32_t> identities;
    for (const CBridgeInfo& bridge : found)
        identities.insert(bridge.m_identity);
    EXPECT_EQ(identities.size(), found.size());
    EXPECT_GT(node.getRefusedAnswers(), 0u);
    // Refused answers hold the query open no longer than a quiet round: far below the 32 rounds
    // (3.2 s) that a flood would otherwise keep it running.
    EXPECT_LT(took, std::chrono::milliseconds(1500));
    // Only the kept answers were acknowledged: the flood gets nothing back for the rest.
    EXPECT_TRUE(eventually([&] { return flood.acks() >= 63; }, std::chrono::seconds(2)));
    EXPECT_EQ(flood.acks(), 63);
}

} // namespace
