#pragma once
// The test fixture of a show against the bridge simulator (SimulatedShowBed.h): it skips the test
// when another process holds the program's port, sets the show up offline and shuts it down
// within a bound; its checks are GoogleTest's assertion results.
#include "tests/bridgesim/harness/BridgePortsBusy.h"
#include "tests/document/support/SimulatedShowBed.h"
#include "tests/platform/support/GTestOutcome.h"

#include <gtest/gtest.h>

namespace doctest {

class SimulatedShow : public ::testing::Test, public SimulatedShowBed {
protected:
    void SetUp() override
    {
        if (programPortBusy())
            VOLMARA_BRIDGE_PORTS_BUSY("127.0.0.1:65102 is in use by another process");
        setUpShow();
    }
    void TearDown() override { tearDownShow(); }

    ::testing::AssertionResult reconnect(const Bridge& bridge, const std::string& password = "",
                                         std::chrono::milliseconds limit = std::chrono::seconds(8))
    {
        return testsupport::asAssertion(SimulatedShowBed::reconnect(bridge, password, limit));
    }
    ::testing::AssertionResult onlineDevicesAgree(std::chrono::milliseconds limit = std::chrono::seconds(5))
    {
        return testsupport::asAssertion(SimulatedShowBed::onlineDevicesAgree(limit));
    }
    ::testing::AssertionResult answerSyncRequests()
    {
        return testsupport::asAssertion(SimulatedShowBed::answerSyncRequests());
    }
    ::testing::AssertionResult downloadHonest(const PA& device, const int serial, bool& done)
    {
        return testsupport::asAssertion(SimulatedShowBed::downloadHonest(device, serial, done));
    }
};

} // namespace doctest
