// Commands through the facade while the bridge or an amplifier goes away: a bridge that restarts
// in the middle of commands, a keep-alive that stops, a bridge that vanishes during a
// synchronisation, an amplifier that leaves the bridge, and a password that is wrong or was
// changed at the bridge. The devices concerned must be shown offline (the commands not carried
// out), a synchronisation cut short must not report done, and once the bridge is connected again
// and the devices synchronised the amplifiers hold what the model says. Real time with bounded
// waits against the bridge simulator.
#include <future>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "VorUzu/comm/CmdExecuter.h"
#include "tests/document/support/SimulatedShow.h"

namespace {

using namespace std::chrono_literals;
using FaultScenarioConnection = doctest::SimulatedShow;

TEST_F(FaultScenarioConnection, ABridgeThatRestartsAmidCommandsShowsThemNotDoneUntilReconnected)
{
    ASSERT_NO_FATAL_FAILURE(startShow({"--rate", "10"}));
    ASSERT_NO_FATAL_FAILURE(bringOnline());
    const Bridge& bridge = bridges[0];
    // Replies come late, so the restart falls amid sessions in flight.
    ASSERT_NO_FATAL_FAILURE(command("fault delay,what=reply,ms=300"));
    ASSERT_TRUE(setMute(bridge.devices[0], 2, true));
    ASSERT_TRUE(setPower(bridge.devices[2], false));
    ASSERT_TRUE(setSolo(bridge.devices[3], 1, true));
    ASSERT_NO_FATAL_FAILURE(command("restart 800"));
    EXPECT_TRUE(waitFor([&] { return allOffline(bridge); })) << "the commands are shown not carried out";
    EXPECT_LT(intAt(bridge.node, I_CONN_STATE), kOnline);

    // Given while the bridge is away: kept in the model, carried out after the reconnection.
    ASSERT_TRUE(setMute(bridge.devices[1], 3, true));
    ASSERT_NO_FATAL_FAILURE(command("fault clear"));
    EXPECT_TRUE(reconnect(bridge));
    EXPECT_TRUE(onlineDevicesAgree());
    ASSERT_TRUE(setMute(bridge.devices[0], 2, false));
    EXPECT_TRUE(onlineDevicesAgree());
}

TEST_F(FaultScenarioConnection, AKeepAliveThatStopsEndsTheConnectionAndTheCommandsWait)
{
    ASSERT_NO_FATAL_FAILURE(startShow({"--rate", "10"}));
    ASSERT_NO_FATAL_FAILURE(bringOnline());
    const Bridge& bridge = bridges[0];
    ASSERT_NO_FATAL_FAILURE(command("keepalive stop"));
    const int answers = simulatorCount("keepalive_answers");
    // Two requests unanswered: the program has read every answer sent before.
    const int requests = simulatorCount("keepalives");
    ASSERT_TRUE(waitFor([&] { return simulatorCount("keepalives") >= requests + 2; }));
    // The ten silent seconds pass at once on the program's clock.
    clock.jump(10500);
    EXPECT_TRUE(waitFor([&] { return intAt(bridge.node, I_CONN_STATE) < kOnline; })) << "the loss is noticed";
    EXPECT_TRUE(waitFor([&] { return allOffline(bridge); }));
    EXPECT_TRUE(waitFor([&] { return simulatorCount("tcp_accepts") == 1 && sim->command("state").find("\"live\": true") == std::string::npos; }))
        << "the program ended the connection";
    EXPECT_EQ(simulatorCount("keepalive_answers"), answers);

    ASSERT_TRUE(setMute(bridge.devices[3], 6, true));
    ASSERT_TRUE(setPower(bridge.devices[0], false));
    ASSERT_NO_FATAL_FAILURE(command("keepalive normal"));
    EXPECT_TRUE(reconnect(bridge));
    EXPECT_TRUE(onlineDevicesAgree());
}

TEST_F(FaultScenarioConnection, ABridgeThatVanishesDuringASynchronisationFailsItAndComesBack)
{
    ASSERT_NO_FATAL_FAILURE(startShow({"--rate", "10"}));
    ASSERT_NO_FATAL_FAILURE(bringOnline());
    const Bridge& bridge = bridges[0];
    // The amplifiers hear every request late (past the resend, within the time-out), so the
    // download of the whole configuration is still running when the bridge goes.
    ASSERT_NO_FATAL_FAILURE(command("fault delay,dir=in,what=data,ms=1000"));
    ASSERT_TRUE(setMute(bridge.devices[3], 2, true));
    ASSERT_TRUE(setMute(bridge.devices[3], 7, true));
    ASSERT_TRUE(setPower(bridge.devices[3], false));
    const int requests = simulatorCount("request_2");
    auto download = std::async(std::launch::async, [&] { return facade().downloadNode(bridge.devices[3], true); });
    EXPECT_TRUE(waitFor([&] { return simulatorCount("request_2") > requests; }));
    ASSERT_EQ(download.wait_for(0s), std::future_status::timeout) << "the synchronisation ended too soon to be cut";
    ASSERT_NO_FATAL_FAILURE(command("down"));
    ASSERT_EQ(download.wait_for(5s), std::future_status::ready) << "the synchronisation ends with the connection";
    EXPECT_FALSE(download.get()) << "it did not reach the amplifier";
    EXPECT_NE(intAt(bridge.devices[3], I_CONN_STATE), kSynchronised);
    EXPECT_TRUE(waitFor([&] { return allOffline(bridge); }));

    ASSERT_NO_FATAL_FAILURE(command("fault clear"));
    ASSERT_NO_FATAL_FAILURE(command("up"));
    EXPECT_TRUE(reconnect(bridge));
    EXPECT_TRUE(onlineDevicesAgree());
    EXPECT_EQ(amplifier(bridge.serials[3]), (AmpState{0x42, 0, 0}));
}

TEST_F(FaultScenarioConnection, AnAmplifierThatLeavesIsShownOfflineAndTakesTheConfigurationWhenItReturns)
{
    ASSERT_NO_FATAL_FAILURE(startShow({"--rate", "10"}));
    ASSERT_NO_FATAL_FAILURE(bringOnline());
    const Bridge& bridge = bridges[0];
    const PA leaving = bridge.devices[1];
    ASSERT_TRUE(setMute(leaving, 1, true));
    ASSERT_TRUE(onlineDevicesAgree());

    ASSERT_NO_FATAL_FAILURE(command("remove " + std::to_string(bridge.serials[1])));
    EXPECT_TRUE(waitFor([&] { return intAt(leaving, I_CONN_STATE) == kBound; })) << "shown offline";
    ASSERT_TRUE(setMute(leaving, 4, true));
    ASSERT_TRUE(setMute(bridge.devices[0], 4, true)) << "the others carry on";
    EXPECT_TRUE(onlineDevicesAgree());
    bool done = true;
    EXPECT_TRUE(downloadHonest(leaving, bridge.serials[1], done));
    EXPECT_FALSE(done) << "nothing to download to";

    // It comes back as a new amplifier with its own state, which the synchronisation replaces.
    ASSERT_NO_FATAL_FAILURE(command("add " + std::to_string(bridge.serials[1]) + " 1.1 1"));
    EXPECT_TRUE(waitFor([&] { return intAt(leaving, I_CONN_STATE) >= kOnline; })) << "bound again";
    std::set<uint32_t> asked;
    EXPECT_TRUE(waitFor([&] {
        for (const PA& request : shell.takeSyncRequests()) asked.insert(request.nodeAddr().raw);
        return asked.count(leaving.raw) > 0;
    })) << "asks to synchronise";
    EXPECT_TRUE(downloadHonest(leaving, bridge.serials[1], done));
    EXPECT_TRUE(done);
    EXPECT_TRUE(onlineDevicesAgree());
    EXPECT_EQ(amplifier(bridge.serials[1]).mute, 0x9);
}

TEST_F(FaultScenarioConnection, AWrongOrChangedPasswordConnectsNothingUntilTheRightOneIsGiven)
{
    ASSERT_NO_FATAL_FAILURE(startShow({"--rate", "10", "--password", "secret"}));
    const Bridge& bridge = bridges[0];
    ASSERT_TRUE(doc->changeMode(CAppState::CMode(CAppState::CMode::ONLINE), false));
    EXPECT_EQ(connect(bridge, "wrong"), CCmdExecuter::CONNECT_RESULT_INCORRECT_PWD);
    EXPECT_LT(intAt(bridge.node, I_CONN_STATE), kOnline);
    ASSERT_TRUE(doc->changeMode(CAppState::CMode(CAppState::CMode::OFFLINE), false));
    ASSERT_NO_FATAL_FAILURE(bringOnline("secret"));

    // The password changes at the bridge, which then ends the connection.
    ASSERT_NO_FATAL_FAILURE(command("password other"));
    ASSERT_NO_FATAL_FAILURE(command("close"));
    EXPECT_TRUE(waitFor([&] { return allOffline(bridge); }));
    ASSERT_TRUE(setMute(bridge.devices[2], 4, true));
    EXPECT_EQ(connect(bridge, "secret"), CCmdExecuter::CONNECT_RESULT_INCORRECT_PWD);
    EXPECT_TRUE(allOffline(bridge)) << "nothing runs over a refused connection";
    EXPECT_NE(amplifier(bridge.serials[2]).mute & 0x8, 0x8);

    EXPECT_TRUE(reconnect(bridge, "other"));
    EXPECT_TRUE(onlineDevicesAgree());
}

} // namespace
