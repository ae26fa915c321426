// Commands through the facade while the bridge's datagrams are lost, late, doubled or damaged:
// every mute, solo and power change reaches its amplifier (resent until the amplifier confirms),
// none is taken as done on a reply that never came or belonged to another request, and a
// synchronisation reports done only what the amplifiers hold; an amplifier that refuses a
// command keeps it pending. Real time with bounded waits
// against the bridge simulator.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/document/support/SimulatedShow.h"

namespace {

using namespace std::chrono_literals;

struct DatagramFaults {
    const char* name;
    std::vector<std::string> rules;
};

// Rules of the simulator (tests/bridgesim/README.md); "in" is what the bridge receives.
const DatagramFaults kFaults[] = {
    {"TenPercentLostBothWays", {"drop,p=0.1", "drop,dir=in,p=0.1"}},
    // The resend comes at 400 ms; the first reply still ends the session.
    {"RepliesLaterThanTheResend", {"delay,what=reply,ms=600,p=0.5"}},
    // Past the session's time-out: the command goes again, and the late answers to the ended
    // session must not be taken for the new one.
    {"RepliesLaterThanTheTimeOut", {"delay,what=reply,ms=1700,next=4"}},
    {"DuplicatedBothWays", {"dup,p=0.3", "dup,dir=in,p=0.3"}},
    {"CorruptedBothWays", {"corrupt,p=0.1", "corrupt,dir=in,p=0.1"}},
    // Replies that do not answer the request in flight: another sequence number, or a merged
    // command answered with a record short.
    {"RepliesToOtherRequests", {"wrongseq,what=reply,p=0.3", "fewer,p=0.3"}},
};

class FaultScenarioDatagrams : public doctest::SimulatedShow,
                               public ::testing::WithParamInterface<DatagramFaults> {};
// One amplifier of the first bridge refuses every mute and solo frame; the power command is not a
// frame and goes through.
class FaultScenarioAmplifier : public doctest::SimulatedShow {
protected:
    void startWithARefusingAmplifier()
    {
        ASSERT_NO_FATAL_FAILURE(startShow({"--rate", "10"}));
        ASSERT_NO_FATAL_FAILURE(bringOnline());
        refusing = bridges[0].devices[2];
        refusingSerial = bridges[0].serials[2];
        ASSERT_NO_FATAL_FAILURE(command("amp " + std::to_string(refusingSerial) + " fault reject=1"));
    }
    // The amplifier takes commands again.
    void endTheRefusal() { ASSERT_NO_FATAL_FAILURE(command("amp " + std::to_string(refusingSerial) + " clear")); }

    PA refusing;
    int refusingSerial = 0;
};

TEST_P(FaultScenarioDatagrams, EveryCommandReachesItsAmplifierAndNoneIsTakenAsDoneWithoutIt)
{
    ASSERT_NO_FATAL_FAILURE(startShow({"--rate", "10", "--seed", "7"}));
    ASSERT_NO_FATAL_FAILURE(bringOnline());
    const Bridge& bridge = bridges[0];
    const std::vector<PA>& amps = bridge.devices;
    for (const std::string& rule : GetParam().rules)
        ASSERT_NO_FATAL_FAILURE(command("fault " + rule));

    // A user at work: mutes, a solo, a power change, and a mute taken back while the first may
    // still be on its way.
    ASSERT_TRUE(setMute(amps[0], 1, true));
    ASSERT_TRUE(setMute(amps[1], 2, true));
    ASSERT_TRUE(setMute(amps[2], 3, true));
    ASSERT_TRUE(setMute(amps[3], 8, true));
    ASSERT_TRUE(setSolo(amps[3], 5, true));
    ASSERT_TRUE(setPower(amps[1], false));
    ASSERT_TRUE(setMute(amps[0], 1, false));
    ASSERT_TRUE(setMute(amps[0], 4, true));
    EXPECT_TRUE(onlineDevicesAgree(10s));
    for (const PA& device : amps)
        EXPECT_EQ(intAt(device, I_CONN_STATE) >= kOnline, true) << "datagram faults end no connection";

    // A synchronisation under the same faults is done only when the amplifier holds it.
    ASSERT_TRUE(setMute(amps[2], 1, true));
    for (size_t i = 0; i < amps.size(); ++i) {
        bool done = false;
        EXPECT_TRUE(downloadHonest(amps[i], bridge.serials[i], done));
    }

    // A download that failed asks for the next one, which the synchronisation dialog runs.
    ASSERT_NO_FATAL_FAILURE(command("fault clear"));
    EXPECT_TRUE(answerSyncRequests());
    ASSERT_TRUE(setMute(amps[2], 2, true));
    EXPECT_TRUE(onlineDevicesAgree());
    for (size_t i = 0; i < amps.size(); ++i)
        EXPECT_EQ(amplifier(bridge.serials[i]), model(amps[i])) << bridge.serials[i];
}

TEST_F(FaultScenarioAmplifier, ACommandTheAmplifierRefusesStaysPendingAndASynchronisationFails)
{
    ASSERT_NO_FATAL_FAILURE(startWithARefusingAmplifier());
    const int requests = simulatorCount("request_2");
    ASSERT_TRUE(setMute(refusing, 1, true));
    ASSERT_TRUE(setPower(refusing, false));
    ASSERT_TRUE(waitFor([&] { return simulatorCount("request_2") >= requests + 3; })) << "sent again and again";
    EXPECT_TRUE(waitFor([&] { return amplifier(refusingSerial) == AmpState{0, 0, 0}; }));
    bool done = true;
    EXPECT_TRUE(downloadHonest(refusing, refusingSerial, done));
    EXPECT_FALSE(done);
    EXPECT_EQ(intAt(refusing, I_CONN_STATE), kOnline);

    // The device asks for a synchronisation again; once the amplifier takes commands, the
    // dialog's download carries the pending mute out.
    ASSERT_NO_FATAL_FAILURE(endTheRefusal());
    bool asked = false;
    EXPECT_TRUE(waitFor([&] {
        for (const PA& request : shell.takeSyncRequests()) asked = asked || request.nodeAddr() == refusing;
        return asked;
    }));
    EXPECT_TRUE(downloadHonest(refusing, refusingSerial, done));
    EXPECT_TRUE(done);
    EXPECT_TRUE(onlineDevicesAgree());
    EXPECT_EQ(amplifier(refusingSerial), (AmpState{1, 0, 0}));
}

TEST_F(FaultScenarioAmplifier, ACommandAfterARepeatedFailedSynchronisationIsNotSilentlyHeld)
{
    ASSERT_NO_FATAL_FAILURE(startWithARefusingAmplifier());
    ASSERT_TRUE(setMute(refusing, 1, true));
    EXPECT_FALSE(facade().downloadNode(refusing, true));
    EXPECT_FALSE(facade().downloadNode(refusing, true)) << "the dialog's retry, while the amplifier still refuses";
    shell.takeSyncRequests();
    ASSERT_NO_FATAL_FAILURE(endTheRefusal());

    ASSERT_TRUE(setMute(refusing, 2, true));
    const bool carriedOut = waitFor([&] { return amplifier(refusingSerial).mute == 0x3; });
    const bool reported = intAt(refusing, I_CONN_STATE) < kOnline || !shell.takeSyncRequests().empty();
    EXPECT_TRUE(carriedOut || reported) << "the mute is neither carried out nor shown as not carried out";
}

INSTANTIATE_TEST_SUITE_P(, FaultScenarioDatagrams, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<DatagramFaults>& info) { return std::string(info.param.name); });

} // namespace
