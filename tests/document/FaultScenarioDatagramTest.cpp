// Commands through the facade while the bridge's datagrams are lost, late, doubled or damaged:
// every mute, solo and power change reaches its amplifier (resent until the amplifier confirms),
// none is taken as done on a reply that never came or belonged to another request, and a
// synchronisation reports done only what the amplifiers hold. Real time with bounded waits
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
};

class FaultScenarioDatagrams : public doctest::SimulatedShow,
                               public ::testing::WithParamInterface<DatagramFaults> {};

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

    ASSERT_NO_FATAL_FAILURE(command("fault clear"));
    ASSERT_TRUE(setMute(amps[2], 2, true));
    EXPECT_TRUE(onlineDevicesAgree());
    for (size_t i = 0; i < amps.size(); ++i)
        EXPECT_EQ(amplifier(bridge.serials[i]), model(amps[i])) << bridge.serials[i];
}

INSTANTIATE_TEST_SUITE_P(, FaultScenarioDatagrams, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<DatagramFaults>& info) { return std::string(info.param.name); });

} // namespace
