// The Ethernet server's adapters and the discovery rounds, on loopback addresses that a fixed
// adapter list presents as the machine's adapters (their broadcasts stay on the loopback), also
// under floods of forged answers.
#include "VorUzu/comm/EthCtrlDatagram.h"
#include "VorUzu/comm/EthServer.h"
#include "VorUzu/comm/EthServerNode.h"
#include "VorUzu/model/BridgeInfo.h"
#include "platform/LocalAdapters.h"
#include "tests/VorUzu/comm/support/AnswerForger.h"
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
    enum class EAnswers { NONE, FIRST_QUERY, EVERY_QUERY };

    AnsweringBridge(uint32_t adapter, EAnswers answers, std::vector<uint32_t> addresses)
        : m_adapter(adapter), m_answers(answers), m_addresses(std::move(addresses))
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
    // Sends the answer now, asked or not.
    void answerNow() { answer(); }
    int queries() const { return m_queries; }
    int acks() const { return m_acks; }
    int done() const { return m_done; }
    // Acknowledgements to the bridge's i-th address.
    int acksAt(size_t i) const { return m_acksAt[i]; }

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
            for (size_t w = 0; w < watched.size(); ++w) {
                const pollfd& entry = watched[w];
                if (!(entry.revents & POLLIN))
                    continue;
                uint8_t bytes[128];
                const ssize_t got = recv(entry.fd, bytes, sizeof bytes, 0);
                if (got < 96)
                    continue;
                const uint32_t code = CEthCtrlDatagram::fromBytes(bytes).getCode();
                if (code == K_IPMSG_QUERY) {
                    ++m_queries;
                    if (m_answers == EAnswers::EVERY_QUERY || (m_answers == EAnswers::FIRST_QUERY && m_queries == 1))
                        answer();
                } else if (code == K_IPMSG_ANSWERACK) {
                    ++m_acks;
                    if (w > 0)
                        ++m_acksAt[w - 1];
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
    EAnswers m_answers;
    std::vector<uint32_t> m_addresses;
    int m_hear = -1;
    std::vector<int> m_own;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_queries{0}, m_acks{0}, m_done{0};
    std::atomic<int> m_acksAt[2] = {};
    std::thread m_thread;
};

TEST_F(EthServerTest, WithoutAnyBridgeExactlyTwoRoundsAreSent)
{
    CEthServer::CEthSettings settings;
    settings.slots[0] = {true, false};
    CEthServer server(settings);
    AnsweringBridge silent(kAdapterA, AnsweringBridge::EAnswers::NONE, {});
    ASSERT_TRUE(silent.ready());
    CEthServerNode node(nullptr, &server);
    std::vector<CBridgeInfo> found;
    ASSERT_TRUE(node.queryForBridges(found));
    EXPECT_TRUE(found.empty());
    // Both went out before the search returned; the bridge's thread may not have counted them yet.
    EXPECT_TRUE(eventually([&] { return silent.queries() >= 2; }));
    EXPECT_EQ(silent.queries(), 2);
}

TEST_F(EthServerTest, ABridgesRepeatsAreAcknowledgedOnceARoundButHoldNoQueryOpen)
{
    CEthServer::CEthSettings settings;
    settings.slots[0] = {true, false};
    settings.nQueries = 8;
    CEthServer server(settings);
    // It answers every query from two addresses with one identity.
    AnsweringBridge twice(kAdapterA, AnsweringBridge::EAnswers::EVERY_QUERY, {0x7F00003C, 0x7F00003D});
    ASSERT_TRUE(twice.ready());
    CEthServerNode node(nullptr, &server);
    std::vector<CBridgeInfo> found;
    ASSERT_TRUE(node.queryForBridges(found));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].m_ipAddress, 0x7F00003Cu);
    EXPECT_EQ(found[0].m_identity, 77u);
    // The second address is told with it, for a connection the first does not accept.
    EXPECT_EQ(found[0].m_otherAddresses, std::vector<uint32_t>{0x7F00003D});
    // All of it went out before the search returned; the bridge's thread may not have counted it.
    EXPECT_TRUE(eventually([&] { return twice.done() >= 1 && twice.acksAt(0) >= twice.queries(); }));
    // Only a new bridge holds the query open: the repeats end it well before its last round. Each
    // query's answer from the first address is acknowledged; the identity from the second
    // address is refused, and only the kept address hears that the query is over.
    EXPECT_LT(twice.queries(), 8);
    EXPECT_EQ(twice.acksAt(0), twice.queries());
    EXPECT_EQ(twice.acksAt(1), 0);
    EXPECT_EQ(twice.done(), 1);
}

TEST_F(EthServerTest, AnAnswerThatCameBeforeTheSearchsFirstQueryIsNoAnswerToIt)
{
    CEthServer::CEthSettings settings;
    settings.slots[0] = {true, false};
    CEthServer server(settings);
    // Once it has read something, the listener lets datagrams gather for longer than the test
    // takes, so an answer sent then is still unread when the search begins: it is read while the
    // search waits for the listener to catch up, before the first query goes out.
    server.setGatherTime(60000);
    AnsweringBridge unasked(kAdapterA, AnsweringBridge::EAnswers::NONE, {0x7F00003C});
    ASSERT_TRUE(unasked.ready());
    CEthServerNode node(nullptr, &server);
    const int listened = server.getAdapters().at(0).receiveSocket;
    const auto readByTheListener = [listened] {
        pollfd waiting{listened, POLLIN, 0};
        return poll(&waiting, 1, 0) == 0;
    };
    unasked.answerNow();
    ASSERT_TRUE(eventually(readByTheListener));
    unasked.answerNow();
    ASSERT_FALSE(readByTheListener());

    std::vector<CBridgeInfo> found;
    ASSERT_TRUE(node.queryForBridges(found));
    EXPECT_TRUE(found.empty());
    EXPECT_TRUE(eventually([&] { return unasked.queries() >= 2; }));
    EXPECT_EQ(unasked.acks(), 0);
}

// What a query found while a forger flooded it, and in how many rounds.
struct FloodedQuery {
    std::vector<CBridgeInfo> found;
    int rounds = 0;
};

class FloodedEthServerTest : public EthServerTest {
protected:
    // A query on the first adapter while the forger floods it; the rounds are counted by the
    // bridge that hears the queries.
    static FloodedQuery query(forgery::CAnswerForger& forger, CEthServerNode& node, const AnsweringBridge& counter)
    {
        FloodedQuery result;
        forger.start();
        EXPECT_TRUE(eventually([&] { return forger.sent() >= 1000; }));
        forger.resetCounts();
        EXPECT_TRUE(node.queryForBridges(result.found));
        // Every round's broadcast went out before the search returned, and at least two go out.
        EXPECT_TRUE(eventually([&] { return counter.queries() >= 2; }));
        result.rounds = counter.queries();
        return result;
    }
    static forgery::CAnswerForger::CSettings flood(forgery::CAnswerForger::EMode mode, size_t senders)
    {
        forgery::CAnswerForger::CSettings settings;
        settings.adapter = kAdapterA;
        settings.senders = senders;
        settings.mode = mode;
        settings.perSecond = 16000;
        settings.seconds = 10;
        return settings;
    }
    static CEthServer::CEthSettings firstAdapter()
    {
        CEthServer::CEthSettings settings;
        settings.slots[0] = {true, false};
        settings.nQueries = 32;
        return settings;
    }
};

TEST_F(FloodedEthServerTest, AFloodOfAnswersKeepsAsManyBridgesAsTheNetworkHoldsAndEndsTheQuery)
{
    // A steady flood, and one as fast as a thread sends (bounded in answers, not in time).
    for (const uint32_t perSecond : {16000u, 0u}) {
        SCOPED_TRACE(perSecond);
        CEthServer server(firstAdapter());
        CEthServerNode node(nullptr, &server);
        AnsweringBridge silent(kAdapterA, AnsweringBridge::EAnswers::NONE, {});
        ASSERT_TRUE(silent.ready());
        forgery::CAnswerForger::CSettings settings = flood(forgery::CAnswerForger::EMode::NEW_IDENTITIES, 400);
        settings.perSecond = perSecond;
        forgery::CAnswerForger forger(settings);
        ASSERT_TRUE(forger.ready());
        const FloodedQuery flooded = query(forger, node, silent);

        ASSERT_EQ(flooded.found.size(), 63u);
        std::set<uint32_t> identities;
        for (const CBridgeInfo& bridge : flooded.found)
            identities.insert(bridge.m_identity);
        EXPECT_EQ(identities.size(), flooded.found.size());
        EXPECT_GT(node.getRefusedAnswers(), 0u);
        // Refused answers hold the query open no longer than a quiet round: far below the 32
        // rounds that a flood would otherwise keep it running.
        EXPECT_LE(flooded.rounds, 4);
        // Only the kept answers were acknowledged: the flood gets nothing back for the rest.
        EXPECT_TRUE(eventually([&] { return forger.acks() >= 63; }, std::chrono::seconds(2)));
        EXPECT_EQ(forger.acks(), 63u);
    }
}

TEST_F(FloodedEthServerTest, RepeatedIdentitiesNeitherHoldTheQueryOpenNorDrawMoreThanOneAcknowledgementEach)
{
    CEthServer server(firstAdapter());
    CEthServerNode node(nullptr, &server);
    // 126 addresses repeat 63 identities as fast as the flood goes, each identity from two.
    forgery::CAnswerForger::CSettings repeats = flood(forgery::CAnswerForger::EMode::REPEATS, 126);
    for (uint32_t identity = 1; identity <= 63; ++identity)
        repeats.identities.push_back(identity);
    AnsweringBridge silent(kAdapterA, AnsweringBridge::EAnswers::NONE, {});
    ASSERT_TRUE(silent.ready());
    forgery::CAnswerForger forger(repeats);
    ASSERT_TRUE(forger.ready());
    const FloodedQuery flooded = query(forger, node, silent);

    EXPECT_EQ(flooded.found.size(), 63u);
    EXPECT_LE(flooded.rounds, 4);
    EXPECT_TRUE(eventually([&] { return forger.queryDone() >= 63; }, std::chrono::seconds(2)));
    EXPECT_EQ(forger.acks(), 63u);
    EXPECT_EQ(forger.mostAcksToOneAddress(), 1u);
}

TEST_F(FloodedEthServerTest, AnAnswerNamingAnotherAddressIsRefusedAndThatAddressHearsNothing)
{
    CEthServer server(firstAdapter());
    CEthServerNode node(nullptr, &server);
    AnsweringBridge bridge(kAdapterA, AnsweringBridge::EAnswers::EVERY_QUERY, {0x7F00003C});
    ASSERT_TRUE(bridge.ready());
    forgery::CAnswerForger forger(flood(forgery::CAnswerForger::EMode::MISADDRESSED, 20));
    ASSERT_TRUE(forger.ready());
    const FloodedQuery flooded = query(forger, node, bridge);

    ASSERT_EQ(flooded.found.size(), 1u);
    EXPECT_EQ(flooded.found[0].m_ipAddress, 0x7F00003Cu);
    EXPECT_TRUE(eventually([&] { return bridge.done() >= 1; }));
    EXPECT_EQ(bridge.done(), 1);
    // The end of the query went to the bridge that answered, to nobody a forged answer named.
    forger.stop();
    EXPECT_EQ(forger.queryDoneToThirdParties(), 0u);
    EXPECT_EQ(forger.acks(), 0u);
}

TEST_F(FloodedEthServerTest, TheFirstQueryWaitsUntilTheListenerHasReadWhatAFloodPiledUpMeanwhile)
{
    // The listener lets datagrams gather for a second between reads, so the flood fills its
    // socket before the query. The expected bridge answers the first query only: that answer
    // must find room.
    CEthServer server(firstAdapter());
    server.setGatherTime(1000);
    AnsweringBridge bridge(kAdapterA, AnsweringBridge::EAnswers::FIRST_QUERY, {0x7F00003C});
    ASSERT_TRUE(bridge.ready());
    CEthServerNode node(nullptr, &server);
    node.expectIdentities({77});
    forgery::CAnswerForger forger(flood(forgery::CAnswerForger::EMode::NEW_IDENTITIES, 400));
    ASSERT_TRUE(forger.ready());
    const FloodedQuery flooded = query(forger, node, bridge);
    ASSERT_FALSE(flooded.found.empty());
    EXPECT_EQ(flooded.found[0].m_ipAddress, 0x7F00003Cu);
    EXPECT_EQ(flooded.found[0].m_identity, 77u);
}

TEST_F(FloodedEthServerTest, TheBridgesAQueryExpectsAreKeptUnderAFloodOfNewIdentities)
{
    // The real bridge answers every query as 77 from 127.0.0.60; each search is flooded anew.
    const struct {
        const char* what;
        std::vector<uint32_t> identities;
        bool proven;
    } cases[] = {
        {"its identity is one the configuration names", {5, 77}, false},
        {"it accepted a connection from that address before", {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CEthServer server(firstAdapter());
        if (c.proven)
            server.noteBridgeAddress(77, 0x7F00003C);
        for (size_t senders : {size_t(400), size_t(40)}) {
            SCOPED_TRACE(senders);
            AnsweringBridge bridge(kAdapterA, AnsweringBridge::EAnswers::EVERY_QUERY, {0x7F00003C});
            ASSERT_TRUE(bridge.ready());
            CEthServerNode node(nullptr, &server);
            node.expectIdentities(c.identities);
            forgery::CAnswerForger forger(flood(forgery::CAnswerForger::EMode::NEW_IDENTITIES, senders));
            ASSERT_TRUE(forger.ready());
            const FloodedQuery flooded = query(forger, node, bridge);
            ASSERT_EQ(flooded.found.size(), 63u);
            // Kept, and ahead of every forged answer.
            EXPECT_EQ(flooded.found[0].m_ipAddress, 0x7F00003Cu);
            EXPECT_EQ(flooded.found[0].m_identity, 77u);
            EXPECT_LE(flooded.rounds, 4);
        }
    }
}

} // namespace
