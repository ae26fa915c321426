// The transport against the bridge simulator on the loopback: discovery, connect, keep-alive,
// sessions and unsolicited data, in real time with bounded waits. The program listens on the
// Local Host slot (127.0.0.1); the simulated bridges sit on 127.0.0.2 and up.
#include "VorUzu/comm/CmdExecuter.h"
#include "VorUzu/comm/EthCtrlDatagram.h"
#include "VorUzu/comm/EthServer.h"
#include "VorUzu/comm/EthServerNode.h"
#include "VorUzu/comm/IComMsg.h"
#include "VorUzu/comm/IMsgSession.h"
#include "VorUzu/comm/TopologyMsg.h"
#include "VorUzu/model/BridgeInfo.h"
#include "core/STLString.h"
#include "platform/LocalAdapters.h"
#include "tests/bridgesim/harness/SimulatorProcess.h"

#include "support/HostileDatagrams.h"
#include "support/Loopback.h"
#include "support/TickerRounds.h"
#include "support/TransportFixtures.h"
#include "tests/bridgesim/harness/BridgePortsBusy.h"
#include "tests/bridgesim/harness/StateField.h"
#include "tests/platform/support/StoppedClock.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using transport_test::eventually;

constexpr uint32_t kBridge1 = 0x7F000002;  // 127.0.0.2
constexpr uint32_t kBridge2 = 0x7F000003;

// Sends raw bytes to the program's listener from the given loopback address.
void sendToListener(uint32_t from, const void* bytes, size_t length)
{
    transport_test::CListenerSender(from).send(bytes, length);
}

// A synchronous session on a thread of its own, so that the test can move the stopped clock while
// the session waits. A session still waiting when the test ends, or gives up on it, is ended by
// its time-out.
class SessionAside {
public:
    SessionAside(CCmdExecuter& executer, IComMsg& message, platform::TestClock& clock)
        : m_clock(clock),
          m_result(std::async(std::launch::async, [&executer, &message] { return executer.runSyncSession(message); }))
    {
    }
    ~SessionAside() { release(); }
    SessionAside(const SessionAside&) = delete;
    SessionAside& operator=(const SessionAside&) = delete;

    bool running() { return m_result.wait_for(std::chrono::seconds(0)) == std::future_status::timeout; }
    // Whether the session ended within the limit of a hung test.
    bool ended()
    {
        if (m_result.wait_for(std::chrono::seconds(10)) == std::future_status::ready)
            return true;
        release();
        return false;
    }
    int result() { return m_result.get(); }

private:
    void release()
    {
        if (m_result.valid() && running())
            m_clock.advance(IComMsg::DEFAULT_TIMEOUT_MS + 1);
    }

    platform::TestClock& m_clock;
    std::future<int> m_result;
};

// True when another process holds the program's port on the loopback (a test run outside CTest,
// whose lock keeps such runs apart).
bool listenPortBusy()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(CEthServer::LOCAL_HOST);
    address.sin_port = htons(CEthServer::ETH_LISTEN_PORT);
    const bool busy = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0;
    close(fd);
    return busy;
}

class BridgeTransportTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_busy = listenPortBusy(); }
    void SetUp() override
    {
        if (s_busy)
            VOLMARA_BRIDGE_PORTS_BUSY("127.0.0.1:65102 is in use by another process");
    }
    static inline bool s_busy = false;

    // The clock that a test stops (first, so that it outlasts every thread that reads it).
    std::optional<testsupport::StoppedClock> stoppedClock;
    // No real adapter is ever looked at: only the Local Host slot is enabled.
    platform::FixedLocalAdapters noAdapters;
    platform::ScopedLocalAdapters scopedAdapters{noAdapters};
    transport_test::TestServices services;
    // Held so that a test can destroy the server before what uses it.
    std::optional<CEthServer> serverHolder{std::in_place, transport_test::loopbackOnly()};
    CEthServer& server = *serverHolder;
    std::unique_ptr<bridgesim::SimulatorProcess> sim;

    void startSimulator(std::vector<std::string> arguments)
    {
        sim = std::make_unique<bridgesim::SimulatorProcess>(std::move(arguments));
        ASSERT_TRUE(sim->start()) << sim->error();
    }
    // One bridge that sends no meter data and never drops a silent program on its own, with the
    // executer connected to it.
    void connectQuietBridge(CCmdExecuter& executer)
    {
        ASSERT_NO_FATAL_FAILURE(startSimulator({"--bridges", "1", "--rate", "0", "--keepalive-timeout", "0"}));
        ASSERT_EQ(executer.connectBridge(bridgeAt(kBridge1), CSTLString("")), CCmdExecuter::CONNECT_RESULT_OK);
    }
    // From here on the program's clock moves only when the test moves it, so a wait for what
    // should end a connection or a session needs no tight limit to tell it from a time-out.
    platform::TestClock& stopClock()
    {
        stoppedClock.emplace();
        return stoppedClock->clock();
    }
    void command(const std::string& line)
    {
        ASSERT_EQ(sim->command(line).rfind("OK", 0), 0u) << line;
    }
    std::vector<CBridgeInfo> discover()
    {
        CEthServerNode node(nullptr, &server);
        std::vector<CBridgeInfo> found;
        EXPECT_TRUE(node.queryForBridges(found));
        return found;
    }
    CBridgeInfo bridgeAt(uint32_t ip)
    {
        for (const CBridgeInfo& info : discover())
            if (info.m_ipAddress == ip)
                return info;
        ADD_FAILURE() << "bridge not found";
        return CBridgeInfo();
    }
    int32_t popEvents(CCmdExecuter& executer, int32_t wanted)
    {
        int32_t type = -1;
        while (executer.popEvent(type, nullptr))
            if (type == wanted)
                return type;
        return -1;
    }
};

TEST_F(BridgeTransportTest, DiscoveryFindsEverySimulatedBridgeWithItsRecord)
{
    ASSERT_EQ(server.getAdapters().size(), 1u);
    startSimulator({"--bridges", "3", "--password", "secret", "--name", "Hall", "--subnet", "4"});
    const std::vector<CBridgeInfo> found = discover();
    ASSERT_EQ(found.size(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        const CBridgeInfo& info = found[i];
        EXPECT_EQ(info.m_ipAddress, kBridge1 + i);
        EXPECT_EQ(info.m_identity, 500001u + i);
        EXPECT_EQ(info.m_subnet, 4u + i);
        EXPECT_EQ(info.m_model[0], 3u);
        EXPECT_EQ(info.m_model[1], 1u);
        EXPECT_EQ(info.m_model[2], 5u);
        EXPECT_STREQ(info.m_version.c_str(), "1.02");
        EXPECT_STREQ(info.m_name.c_str(), ("Hall-" + std::to_string(i + 1)).c_str());
        EXPECT_TRUE(info.m_bProtected);
        EXPECT_TRUE(info.m_bVersionCompatible);
        EXPECT_EQ(info.m_adapterId, static_cast<uint32_t>(server.getAdapters()[0].adapterId));
    }
}

TEST_F(BridgeTransportTest, HostileDatagramsNeitherStopTheListenerNorCountAsAnswers)
{
    startSimulator({"--bridges", "1"});
    // An empty datagram, an oversized one, a short control-looking one and garbage.
    const std::vector<uint8_t> oversized(9000, 0x19);
    const uint8_t shortControl[8] = {0x19, 0x79, 0x04, 0x01, 0, 0, 0, 1};
    sendToListener(kBridge1, "", 0);
    sendToListener(kBridge1, oversized.data(), oversized.size());
    sendToListener(kBridge1, shortControl, sizeof shortControl);
    sendToListener(0x7F000009, "garbage", 7);
    const std::vector<CBridgeInfo> found = discover();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].m_ipAddress, kBridge1);
}

TEST_F(BridgeTransportTest, ConnectGivesTheCodeOfEachAnswer)
{
    startSimulator({"--bridges", "1", "--password", "secret"});
    const CBridgeInfo bridge = bridgeAt(kBridge1);
    const struct {
        const char* mode;
        const char* password;
        int expected;
    } cases[] = {
        {"normal", "secret", CCmdExecuter::CONNECT_RESULT_OK},
        {"normal", "wrong", CCmdExecuter::CONNECT_RESULT_INCORRECT_PWD},
        {"deny", "secret", CCmdExecuter::CONNECT_RESULT_DENIED},
        {"secure-disabled", "secret", CCmdExecuter::CONNECT_RESULT_SECURE_DISABLED},
        {"cantalloc", "secret", CCmdExecuter::CONNECT_RESULT_NO_PORT},
        {"ignore", "secret", CCmdExecuter::CONNECT_RESULT_NO_ANSWER},
        {"no-tcp", "secret", CCmdExecuter::CONNECT_RESULT_NO_ANSWER},
        {"wrong-target", "secret", CCmdExecuter::CONNECT_RESULT_NO_ANSWER},
    };
    for (const auto& c : cases) {
        command(std::string("connect ") + c.mode);
        CCmdExecuter executer(&server);
        EXPECT_EQ(executer.connectBridge(bridge, CSTLString(c.password)), c.expected) << c.mode;
        EXPECT_EQ(executer.isConnected(), c.expected == CCmdExecuter::CONNECT_RESULT_OK) << c.mode;
    }
    // A connected executer refuses a second connect.
    command("connect normal");
    CCmdExecuter executer(&server);
    ASSERT_EQ(executer.connectBridge(bridge, CSTLString("secret")), CCmdExecuter::CONNECT_RESULT_OK);
    EXPECT_EQ(executer.connectBridge(bridge, CSTLString("secret")), CCmdExecuter::CONNECT_RESULT_DENIED);
}

TEST_F(BridgeTransportTest, ConnectAnswersFromAnotherAddressAreIgnored)
{
    startSimulator({"--bridges", "1", "--connect", "ignore,next=2"});
    const CBridgeInfo bridge = bridgeAt(kBridge1);
    CCmdExecuter executer(&server);
    std::thread forger([] {
        // While the bridge stays silent, someone else denies the connection in its stead.
        const CEthCtrlDatagram denied(K_IPMSG_CONNECTDENIED, 0x7F000009, CEthServer::LOCAL_HOST);
        for (int i = 0; i < 5; ++i) {
            sendToListener(0x7F000009, denied.bytes(), CEthCtrlDatagram::SIZE);
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
    });
    const int result = executer.connectBridge(bridge, CSTLString(""));
    forger.join();
    EXPECT_EQ(result, CCmdExecuter::CONNECT_RESULT_OK);
}

// A counter of the simulator's statistics, over every bridge or of the one on that address.
int simulatorCount(bridgesim::SimulatorProcess& sim, const std::string& name, const std::string& address = {})
{
    return static_cast<int>(bridgesim::statsCount(sim.command(address.empty() ? "stats" : "@" + address + " stats"), name));
}

TEST_F(BridgeTransportTest, AConnectThatTheKeptAddressDoesNotAcceptTriesTheOthersThatClaimedTheIdentity)
{
    // Nothing answers on these addresses: forgers that repeated the bridge's identity.
    constexpr uint32_t kSilent1 = 0x7F000009, kSilent2 = 0x7F00000A;
    startSimulator({"--bridges", "1", "--rate", "0"});
    const CBridgeInfo found = bridgeAt(kBridge1);
    const struct {
        const char* what;
        const char* mode;
        std::vector<uint32_t> claimants;  // the kept address first
        int expected;
        uint32_t at;  // the address the executer is left with
    } cases[] = {
        {"the kept address accepts: the others are not tried", "normal", {kBridge1, kSilent1},
         CCmdExecuter::CONNECT_RESULT_OK, kBridge1},
        {"the bridge is the third to claim its identity", "normal", {kSilent1, kSilent2, kBridge1},
         CCmdExecuter::CONNECT_RESULT_OK, kBridge1},
        {"a refusal is the answer told", "deny", {kSilent1, kBridge1}, CCmdExecuter::CONNECT_RESULT_DENIED,
         kBridge1},
        {"nobody answers: the kept address stays", "normal", {kSilent1, kSilent2},
         CCmdExecuter::CONNECT_RESULT_NO_ANSWER, kSilent1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        command(std::string("connect ") + c.mode);
        CBridgeInfo claimed = found;
        claimed.m_ipAddress = c.claimants.front();
        claimed.m_otherAddresses.assign(c.claimants.begin() + 1, c.claimants.end());
        CCmdExecuter executer(&server);
        EXPECT_EQ(executer.connectBridge(claimed, CSTLString("")), c.expected);
        EXPECT_EQ(executer.getBridgeIp(), c.at);
    }
}


TEST_F(BridgeTransportTest, AnAddressWhereTheBridgeConnectedBeforeIsTriedFirstAndAloneWhenItAnswers)
{
    // Bridge 2 stands for a forger that claimed bridge 1's identity first and accepts whatever
    // it is sent, the password too.
    constexpr uint32_t kSilent = 0x7F000009;
    startSimulator({"--bridges", "2", "--rate", "0"});
    const CBridgeInfo found = bridgeAt(kBridge1);
    const struct {
        const char* what;
        const char* bridge1;  // how bridge 1 answers a connect request
        std::vector<uint32_t> claimants;  // the kept address first
        uint32_t proven;
        int expected;
        uint32_t at;
        int connectsAtBridge2;
    } cases[] = {
        {"it accepts: the forger kept first is never asked", "normal", {kBridge2, kBridge1}, kBridge1,
         CCmdExecuter::CONNECT_RESULT_OK, kBridge1, 0},
        {"it refuses: the refusal is told, and the password goes nowhere else", "deny", {kBridge2, kBridge1},
         kBridge1, CCmdExecuter::CONNECT_RESULT_DENIED, kBridge1, 0},
        {"also when it was kept itself", "deny", {kBridge1, kBridge2}, kBridge1, CCmdExecuter::CONNECT_RESULT_DENIED,
         kBridge1, 0},
        {"it is silent: the others are tried as for a bridge never connected", "normal", {kBridge2, kBridge1}, kSilent,
         CCmdExecuter::CONNECT_RESULT_OK, kBridge2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        command(std::string("@127.0.0.2 connect ") + c.bridge1);
        const int connectsBefore = simulatorCount(*sim, "got_CONNECT", "127.0.0.3");
        CBridgeInfo claimed = found;
        claimed.m_ipAddress = c.claimants.front();
        claimed.m_otherAddresses.assign(c.claimants.begin() + 1, c.claimants.end());
        if (c.proven == kSilent)
            claimed.m_otherAddresses.insert(claimed.m_otherAddresses.begin(), kSilent);
        claimed.m_provenAddress = c.proven;
        {
            CCmdExecuter executer(&server);
            EXPECT_EQ(executer.connectBridge(claimed, CSTLString("")), c.expected);
            EXPECT_EQ(executer.getBridgeIp(), c.at);
        }
        EXPECT_EQ(simulatorCount(*sim, "got_CONNECT", "127.0.0.3") - connectsBefore, c.connectsAtBridge2);
    }
}

TEST_F(BridgeTransportTest, TheKeepAliveHoldsTheConnectionAndNoticesItsLoss)
{
    startSimulator({"--bridges", "1", "--keepalive-timeout", "0"});
    CCmdExecuter executer(&server);
    ASSERT_EQ(executer.connectBridge(bridgeAt(kBridge1), CSTLString("")), CCmdExecuter::CONNECT_RESULT_OK);
    EXPECT_EQ(popEvents(executer, CCmdExecuter::EVENT_CONNECTED), CCmdExecuter::EVENT_CONNECTED);
    // The requests still go out in real time; only the loss is judged on the stopped clock.
    platform::TestClock& clock = stopClock();

    // Answers keep coming: 8.5 s skipped twice, each time followed by fresh answers, is no loss.
    // The second answer after a skip comes a period after the first, which the program has read
    // by then.
    const auto answers = [&] { return simulatorCount(*sim, "keepalive_answers"); };
    for (int i = 0; i < 2; ++i) {
        clock.advance(8500);
        const int before = answers();
        ASSERT_TRUE(eventually([&] { return answers() >= before + 2; }));
        EXPECT_TRUE(executer.isConnected());
    }
    // A request that goes unanswered: the last answer is behind it.
    command("keepalive stop");
    const int requests = simulatorCount(*sim, "keepalives");
    ASSERT_TRUE(eventually([&] { return simulatorCount(*sim, "keepalives") > requests; }));
    clock.advance(10100);
    EXPECT_TRUE(eventually([&] { return !executer.isConnected(); }));
    EXPECT_TRUE(eventually([&] { return popEvents(executer, CCmdExecuter::EVENT_DISCONNECTED) == 1; }));
    EXPECT_FALSE(executer.isTicking());
}

TEST_F(BridgeTransportTest, ABridgeClosingTheConnectionEndsItAtOnce)
{
    CCmdExecuter executer(&server);
    ASSERT_NO_FATAL_FAILURE(connectQuietBridge(executer));
    stopClock();  // the keep-alive's loss cannot end the connection in its stead
    command("close");
    EXPECT_TRUE(eventually([&] { return !executer.isConnected(); }));
    // And it connects again afterwards.
    command("connect normal");
    EXPECT_EQ(executer.connectBridge(bridgeAt(kBridge1), CSTLString("")), CCmdExecuter::CONNECT_RESULT_OK);
}

TEST_F(BridgeTransportTest, SynchronousSessionsGetTheirReplyResendAndTimeOut)
{
    CCmdExecuter executer(&server);
    ASSERT_NO_FATAL_FAILURE(connectQuietBridge(executer));

    platform::TestClock& clock = stopClock();
    transport_test::TickerRounds rounds(services.getTicker());
    const auto requests = [&] { return simulatorCount(*sim, "request_4"); };
    const auto resends = [&] { return simulatorCount(*sim, "repeats"); };
    // The bridge got the session's request, and the session counts its time from there.
    const auto sent = [&](int total) { return eventually([&] { return requests() == total; }) && rounds.allTicked(); };

    CTopologyMsg topology;
    EXPECT_EQ(executer.runSyncSession(topology), CCmdExecuter::SESSION_OK);
    EXPECT_EQ(topology.getRecords().getCount(), 4);
    const int asked = requests();

    // A lost reply: the request goes again once more than 400 ms have passed without an answer,
    // and the answer to the resend ends the session.
    command("fault drop,what=reply,next=1");
    {
        CTopologyMsg resent;
        SessionAside session(executer, resent, clock);
        ASSERT_TRUE(sent(asked + 1));
        clock.advance(IMsgSession::RESEND_INTERVAL_MS);
        ASSERT_TRUE(rounds.allTicked());
        EXPECT_EQ(resends(), 0) << "resent before 400 ms had passed";
        clock.advance(1);
        ASSERT_TRUE(session.ended()) << "the resend's answer did not end the session";
        EXPECT_EQ(session.result(), CCmdExecuter::SESSION_OK);
        EXPECT_EQ(resends(), 1);
        EXPECT_EQ(resent.getRecords().getCount(), 4);
    }

    // Every reply lost: resent every 400 ms and more, given up only after more than 1.5 s.
    command("fault drop,what=reply");
    {
        CTopologyMsg lost;
        SessionAside session(executer, lost, clock);
        ASSERT_TRUE(sent(asked + 3));
        for (int resend = 1; resend <= 3; ++resend) {
            clock.advance(IMsgSession::RESEND_INTERVAL_MS + 1);
            ASSERT_TRUE(eventually([&] { return resends() == 1 + resend; })) << "resend " << resend;
        }
        clock.advance(IComMsg::DEFAULT_TIMEOUT_MS - 3 * (IMsgSession::RESEND_INTERVAL_MS + 1));
        ASSERT_TRUE(rounds.allTicked());
        EXPECT_TRUE(session.running()) << "given up before its time-out";
        clock.advance(1);
        ASSERT_TRUE(session.ended());
        EXPECT_EQ(session.result(), CCmdExecuter::SESSION_FAILED);
        EXPECT_EQ(resends(), 4);
    }
    command("fault clear");
    EXPECT_EQ(executer.runSyncSession(topology), CCmdExecuter::SESSION_OK);
}

TEST_F(BridgeTransportTest, AConnectionLossEndsAWaitingSynchronousSend)
{
    CCmdExecuter executer(&server);
    ASSERT_NO_FATAL_FAILURE(connectQuietBridge(executer));
    platform::TestClock& clock = stopClock();  // the session cannot time out: only the loss can end it
    command("fault drop,what=reply");
    const int asked = simulatorCount(*sim, "request_4");
    CTopologyMsg topology;
    SessionAside session(executer, topology, clock);
    ASSERT_TRUE(eventually([&] { return simulatorCount(*sim, "request_4") > asked; }));
    command("close");
    ASSERT_TRUE(session.ended()) << "the session waited on after the connection was lost";
    EXPECT_EQ(session.result(), CCmdExecuter::SESSION_FAILED);
    EXPECT_EQ(executer.runSyncSession(topology), CCmdExecuter::SESSION_NOT_CONNECTED);
}

TEST_F(BridgeTransportTest, UnsolicitedDataReachTheQueuesWithinTheirLimits)
{
    startSimulator({"--bridges", "1", "--rate", "100", "--status-period", "200"});
    CCmdExecuter executer(&server);
    ASSERT_EQ(executer.connectBridge(bridgeAt(kBridge1), CSTLString("")), CCmdExecuter::CONNECT_RESULT_OK);
    // 100 pairs a second: after 600 ms both queues have overflowed.
    ASSERT_TRUE(eventually([&] { return executer.getDroppedMeterData() > 30; }));
    // The processing thread heard of the data: once per batch the listener read.
    EXPECT_GT(services.wakes(), 0);

    CFastMeterDataMsg fast;
    CIndicatorDataMsg indicator;
    ASSERT_TRUE(executer.frontFastMeterData(fast));
    ASSERT_TRUE(executer.frontIndicatorData(indicator));
    EXPECT_EQ(fast.getRecords().getCount(), 4);
    EXPECT_EQ(indicator.getRecords().getCount(), 4);
    EXPECT_NE(fast.getSeqNr(), 0u);

    // Stop the stream, then count what is queued.
    command("meter off");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    size_t fastCount = 0, indicatorCount = 0;
    while (executer.frontFastMeterData(fast) && fastCount < 100) {
        executer.popFastMeterData();
        ++fastCount;
    }
    while (executer.frontIndicatorData(indicator) && indicatorCount < 100) {
        executer.popIndicatorData();
        ++indicatorCount;
    }
    EXPECT_EQ(fastCount, CCmdExecuter::MAX_FAST_METER);
    EXPECT_EQ(indicatorCount, CCmdExecuter::MAX_INDICATOR);

    bool sawStatus = false;
    CBridgeStatusMsg status;
    int32_t type = -1;
    for (int i = 0; i < 50 && executer.popEvent(type, &status); ++i)
        sawStatus = sawStatus || type == CCmdExecuter::EVENT_BRIDGE_STATUS;
    EXPECT_TRUE(sawStatus);
}

TEST_F(BridgeTransportTest, ABridgeThatRefusesTcpDoesNotStallAnotherBridgesData)
{
    startSimulator({"--bridges", "2", "--rate", "50"});
    CCmdExecuter streaming(&server);
    ASSERT_EQ(streaming.connectBridge(bridgeAt(kBridge1), CSTLString("")), CCmdExecuter::CONNECT_RESULT_OK);
    command("@127.0.0.3 connect no-tcp");
    const CBridgeInfo refusing = bridgeAt(kBridge2);
    // Meter data of the first bridge keep arriving while the second one's connect fails (eight
    // tries of 150 ms): the program reads at least half of what the bridge sends meanwhile, where
    // a data path held up by the connect would read nothing of it until the connect had ended.
    // Read means queued or, when this thread was slow to take it, dropped from the full queue.
    CFastMeterDataMsg fast;
    const auto takeAll = [&] {
        int taken = 0;
        while (streaming.frontFastMeterData(fast) && taken < 1000) {
            streaming.popFastMeterData();
            ++taken;
        }
        return taken;
    };
    ASSERT_TRUE(eventually([&] { return takeAll() > 0; }));
    const uint32_t droppedBefore = streaming.getDroppedMeterData();
    const int sentBefore = simulatorCount(*sim, "meter_pairs");
    std::atomic<bool> connecting{true};
    std::thread other([&] {
        CCmdExecuter refused(&server);
        EXPECT_EQ(refused.connectBridge(refusing, CSTLString("")), CCmdExecuter::CONNECT_RESULT_NO_ANSWER);
        connecting = false;
    });
    int read = 0;
    for (int round = 0; connecting && round < 100'000; ++round) {
        read += takeAll();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    read += static_cast<int>(streaming.getDroppedMeterData() - droppedBefore);
    const int sent = simulatorCount(*sim, "meter_pairs") - sentBefore;
    other.join();
    ASSERT_GT(sent, 0);
    EXPECT_GE(2 * read, sent) << read << " of " << sent << " meter messages read while the other bridge's connect failed";
}

TEST_F(BridgeTransportTest, DisconnectTellsTheBridgeTwiceAndReconnectUsesTheLastPort)
{
    startSimulator({"--bridges", "1", "--rate", "0"});
    CEthServerNode node(nullptr, &server);
    std::vector<CBridgeInfo> found;
    ASSERT_TRUE(node.queryForBridges(found));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_FALSE(node.queryForBridges(found) && node.isConnected());

    EXPECT_TRUE(node.disconnect());  // not connected: nothing is sent
    EXPECT_EQ(simulatorCount(*sim, "got_DISCONNECT"), 0);

    ASSERT_EQ(node.connect(found[0], CSTLString("")), ISlotServer::CONNECT_OK);
    EXPECT_FALSE(node.queryForBridges(found));  // no query while connected
    EXPECT_TRUE(node.disconnect());
    EXPECT_FALSE(node.isConnected());
    EXPECT_TRUE(eventually([&] { return simulatorCount(*sim, "got_DISCONNECT") == 2; }));

    EXPECT_EQ(node.reconnect(CSTLString("")), ISlotServer::CONNECT_OK);
    EXPECT_TRUE(node.isConnected());
    EXPECT_EQ(simulatorCount(*sim, "tcp_accepts"), 2);
}

TEST_F(BridgeTransportTest, AnAnnouncedDisconnectSendsOnlyItsSecondNoticeAndSendsItAfterTheBridgeClosed)
{
    startSimulator({"--bridges", "1", "--rate", "0"});
    CEthServerNode node(nullptr, &server);
    std::vector<CBridgeInfo> found;
    ASSERT_TRUE(node.queryForBridges(found));
    ASSERT_EQ(found.size(), 1u);
    node.announceDisconnect();  // not connected: nothing is sent
    EXPECT_EQ(simulatorCount(*sim, "got_DISCONNECT"), 0);

    ASSERT_EQ(node.connect(found[0], CSTLString("")), ISlotServer::CONNECT_OK);
    node.announceDisconnect();
    node.announceDisconnect();  // once per connection
    EXPECT_TRUE(eventually([&] { return simulatorCount(*sim, "got_DISCONNECT") == 1; }));
    // The simulated bridge ends the connection on the first notice; the second goes all the same.
    EXPECT_TRUE(eventually([&] { return simulatorCount(*sim, "connections_ended") == 1; }));
    EXPECT_TRUE(node.disconnect());
    EXPECT_TRUE(eventually([&] { return simulatorCount(*sim, "got_DISCONNECT") == 2; }));

    // The next connection starts unannounced: its disconnect sends both notices itself.
    ASSERT_EQ(node.reconnect(CSTLString("")), ISlotServer::CONNECT_OK);
    EXPECT_EQ(simulatorCount(*sim, "got_DISCONNECT"), 2) << "the announced disconnect sent one notice";
    EXPECT_TRUE(node.disconnect());
    EXPECT_TRUE(eventually([&] { return simulatorCount(*sim, "got_DISCONNECT") == 4; }));
}

TEST_F(BridgeTransportTest, ALostKeepAliveClosesTheConnectionOnTheProgramsSide)
{
    startSimulator({"--bridges", "1", "--rate", "0", "--keepalive-timeout", "0", "--keepalive", "stop"});
    CCmdExecuter executer(&server);
    ASSERT_EQ(executer.connectBridge(bridgeAt(kBridge1), CSTLString("")), CCmdExecuter::CONNECT_RESULT_OK);
    stopClock().advance(10100);
    ASSERT_TRUE(eventually([&] { return !executer.isConnected(); }));
    // The bridge sees the TCP connection close at once, not only at the next connect (it never
    // drops a silent program itself).
    EXPECT_TRUE(eventually([&] { return simulatorCount(*sim, "connections_ended") == 1; }));
}

TEST_F(BridgeTransportTest, APortErrorForAPortFreeHereRepeatsTheSamePort)
{
    startSimulator({"--bridges", "1", "--rate", "0", "--connect", "porterror,next=2"});
    CCmdExecuter executer(&server);
    EXPECT_EQ(executer.connectBridge(bridgeAt(kBridge1), CSTLString("")), CCmdExecuter::CONNECT_RESULT_OK);
    EXPECT_EQ(simulatorCount(*sim, "got_CONNECT"), 3);
    EXPECT_EQ(simulatorCount(*sim, "sent_CONNECTPORTERROR"), 2);
}

// Sends the given datagrams in turn, from the bridge's own address (another port), until stopped.
class Flooder {
public:
    Flooder(uint32_t from, std::vector<hostile::Bytes> datagrams, std::chrono::microseconds gap)
        : m_datagrams(std::move(datagrams))
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in source{};
        source.sin_family = AF_INET;
        source.sin_addr.s_addr = htonl(from);
        bind(m_fd, reinterpret_cast<sockaddr*>(&source), sizeof source);
        m_thread = std::thread([this, gap] {
            sockaddr_in target{};
            target.sin_family = AF_INET;
            target.sin_addr.s_addr = htonl(CEthServer::LOCAL_HOST);
            target.sin_port = htons(CEthServer::ETH_LISTEN_PORT);
            // Bounded: at most a minute's worth, whatever the test does.
            for (size_t i = 0; !m_stop.load() && i < 60'000'000 / static_cast<size_t>(gap.count() + 1); ++i) {
                const hostile::Bytes& datagram = m_datagrams[i % m_datagrams.size()];
                sendto(m_fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&target), sizeof target);
                m_sent.fetch_add(1);
                std::this_thread::sleep_for(gap);
            }
        });
    }
    ~Flooder() { stop(); }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            close(m_fd);
        m_fd = -1;
    }
    size_t sent() const { return m_sent.load(); }

private:
    std::vector<hostile::Bytes> m_datagrams;
    int m_fd = -1;
    std::atomic<bool> m_stop{false};
    std::atomic<size_t> m_sent{0};
    std::thread m_thread;
};

long residentKb()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

TEST_F(BridgeTransportTest, TheOwnerHearsConnectedBeforeAnythingTheBridgeSends)
{
    startSimulator({"--bridges", "1", "--rate", "0"});
    const CBridgeInfo bridge = bridgeAt(kBridge1);
    // An owner that takes its time over "connected": nothing of the connection may reach it
    // before that event is over.
    class SlowOwner : public IServerSlotOwner {
    public:
        void onServerEvent(int code, const char*) override
        {
            if (code == EV_CONNECTED) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                connected = true;
            } else if (code == EV_BRIDGE_STATUS) {
                (connected ? statusAfter : statusBefore).fetch_add(1);
            }
        }
        std::atomic<bool> connected{false};
        std::atomic<int> statusBefore{0};
        std::atomic<int> statusAfter{0};
    } owner;
    CEthServerNode node(&owner, &server);
    Flooder flood(kBridge1, {hostile::datagram({hostile::bridgeStatus(3)})}, std::chrono::microseconds(500));
    ASSERT_EQ(node.connect(bridge, CSTLString("")), ISlotServer::CONNECT_OK);
    EXPECT_TRUE(eventually([&] { return owner.statusAfter.load() > 0; }));
    flood.stop();
    EXPECT_EQ(owner.statusBefore.load(), 0);
    node.disconnect();
}

TEST_F(BridgeTransportTest, ABridgeWhoseTcpPortIsClosedGetsEveryTryItsFullWait)
{
    startSimulator({"--bridges", "1", "--rate", "0", "--connect", "no-tcp"});
    const CBridgeInfo bridge = bridgeAt(kBridge1);
    CCmdExecuter executer(&server);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(executer.connectBridge(bridge, CSTLString("")), CCmdExecuter::CONNECT_RESULT_NO_ANSWER);
    // Eight tries of 150 ms: a listener that comes up within 1.2 s is still reached.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1150));
    EXPECT_EQ(simulatorCount(*sim, "got_CONNECT"), 8);
}

TEST_F(BridgeTransportTest, ClosingTheAdaptersEndsEveryConnection)
{
    CCmdExecuter executer(&server);
    ASSERT_NO_FATAL_FAILURE(connectQuietBridge(executer));
    stopClock();  // the keep-alive's loss cannot end the connection in its stead
    server.closeAdapters();
    EXPECT_TRUE(eventually([&] { return !executer.isConnected(); }));
    EXPECT_TRUE(eventually([&] { return popEvents(executer, CCmdExecuter::EVENT_DISCONNECTED) == 1; }));
    EXPECT_TRUE(eventually([&] { return simulatorCount(*sim, "connections_ended") == 1; }));
}

TEST_F(BridgeTransportTest, AServerDestroyedBeforeItsConnectionsLeavesNoneBehind)
{
    auto executer = std::make_unique<CCmdExecuter>(&server);
    ASSERT_NO_FATAL_FAILURE(connectQuietBridge(*executer));
    serverHolder.reset();  // out of order: executers and nodes are to go first
    EXPECT_FALSE(executer->isConnected());
    CTopologyMsg topology;
    EXPECT_EQ(executer->runSyncSession(topology), CCmdExecuter::SESSION_NOT_CONNECTED);
    executer.reset();  // a sanitizer build reports any use of the destroyed server
    EXPECT_TRUE(eventually([&] { return simulatorCount(*sim, "connections_ended") == 1; }));
}

TEST_F(BridgeTransportTest, TheConnectedDataPathOutlastsAFloodFromTheBridgesAddress)
{
    CCmdExecuter executer(&server);
    ASSERT_NO_FATAL_FAILURE(connectQuietBridge(executer));
    CTopologyMsg topology;
    ASSERT_EQ(executer.runSyncSession(topology), CCmdExecuter::SESSION_OK);
    int32_t type = -1;
    while (executer.popEvent(type, nullptr)) {
    }
    const long before = residentKb();

    hostile::Bytes truncated = hostile::inheritedStatusFlood();
    truncated.resize(truncated.size() / 2);
    {
        Flooder flood(kBridge1,
                      {hostile::inheritedStatusFlood(), hostile::junkRequests(0), hostile::manyEmptyPdus(),
                       truncated, hostile::junkRequests(5000)},
                      std::chrono::microseconds(1000));
        // Sessions go on during the flood; whether each gets its reply is not the point.
        for (int i = 0; i < 200 && flood.sent() < 1500; ++i)
            executer.runSyncSession(topology);
        ASSERT_TRUE(eventually([&] { return flood.sent() >= 1500; }, std::chrono::seconds(10)));
    }
    // Once the flood stops, every session gets the answer to its first request: on a stopped
    // clock nothing is resent, so a reply lost behind left-over flood would leave its session
    // waiting for good.
    platform::TestClock& clock = stopClock();
    const int resends = simulatorCount(*sim, "repeats");
    for (int i = 0; i < 5; ++i) {
        SessionAside session(executer, topology, clock);
        ASSERT_TRUE(session.ended()) << "session " << i << " waits for a resend";
        EXPECT_EQ(session.result(), CCmdExecuter::SESSION_OK);
    }
    EXPECT_EQ(simulatorCount(*sim, "repeats"), resends);
    EXPECT_TRUE(executer.isConnected());
    // About 300 datagrams of a status that 1,360 PDUs inherit: one record waits, and memory stays
    // flat.
    int records = 0;
    while (executer.popEvent(type, nullptr) && records < 1'000'000)
        ++records;
    EXPECT_LE(records, 1);
    EXPECT_LT(residentKb() - before, 8 * 1024);
}

} // namespace
