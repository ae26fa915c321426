#pragma once
// The test fixture of the end-to-end tests of the network service against the bridge simulator
// (SimulatedNetworkBed.h): it skips the test when another process holds the protocol's ports
// and shuts the service down after each test.
#include "tests/VorUzu/support/SimulatedNetworkBed.h"
#include "tests/bridgesim/harness/BridgePortsBusy.h"

#include <gtest/gtest.h>

namespace nettest {

class SimulatedNetwork : public testing::Test, public SimulatedNetworkBed {
protected:
    void SetUp() override
    {
        if (portsBusy())
            VOLMARA_BRIDGE_PORTS_BUSY("the protocol's ports on the loopback are in use by another process");
    }
    void TearDown() override { shutDown(); }
};

} // namespace nettest
