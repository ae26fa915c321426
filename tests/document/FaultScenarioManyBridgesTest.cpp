// Eight bridges at once, each with its four amplifiers, through one facade: connected, bound and
// synchronised together, commands given across all of them while their meter data flows and a
// few datagrams are lost, and each amplifier ends holding what the model says. Real time with
// bounded waits against the bridge simulator.
#include <string>

#include <gtest/gtest.h>

#include "tests/document/support/SimulatedShow.h"
#include "tests/VorUzu/support/SimulatorState.h"
#include "tests/bridgesim/harness/StateField.h"

namespace {

using namespace std::chrono_literals;
using FaultScenarioManyBridges = doctest::SimulatedShow;

TEST_F(FaultScenarioManyBridges, EightBridgesTakeEveryCommandGivenAcrossThem)
{
    ASSERT_NO_FATAL_FAILURE(startShow({"--rate", "10"}, 8));
    ASSERT_NO_FATAL_FAILURE(bringOnline());
    ASSERT_NO_FATAL_FAILURE(command("fault drop,p=0.05"));
    ASSERT_NO_FATAL_FAILURE(command("fault drop,dir=in,p=0.05"));
    for (size_t b = 0; b < bridges.size(); ++b) {
        const std::vector<PA>& amps = bridges[b].devices;
        ASSERT_TRUE(setMute(amps[b % 4], 1 + static_cast<int>(b % 4), true));
        ASSERT_TRUE(setMute(amps[3], 8 - static_cast<int>(b), true));
        ASSERT_TRUE(setSolo(amps[(b + 1) % 4], 2, true));
        if (b % 2) {
            ASSERT_TRUE(setPower(amps[2], false));
        }
    }
    // One bridge's group mute on top.
    PA subnetGroup;
    ASSERT_TRUE(facade().getSubnetGroup(subnetGroup, bridges[5].node));
    ASSERT_TRUE(facade().setProperty(makePA(subnetGroup, I_MUTE_GRP_IND), true));
    EXPECT_TRUE(onlineDevicesAgree(15s));
    EXPECT_TRUE(waitFor([&] {
        const std::string state = sim->command("@" + bridges[5].ip + " state");
        return bridgesim::stateField(nettest::subnetControlState(state), "mute") == 1;
    })) << "the group mute reached its bridge";
    for (const Bridge& bridge : bridges)
        for (const PA& device : bridge.devices)
            EXPECT_GE(intAt(device, I_CONN_STATE), kOnline) << bridge.ip;
    ASSERT_NO_FATAL_FAILURE(command("fault clear"));
}

} // namespace
