// A hostile bridge: the simulator sends well-framed datagrams with wrong content on a live
// connection (meter data whose record count lies, meter data for amplifiers that do not exist,
// replies to requests never sent, a flood of unsolicited datagrams, identities that change under
// the same topology). The service keeps running, keeps its configuration and its connection, says
// what it refused (counted per bridge, traced without flooding the trace), and what the user asks
// for afterwards is still carried out by the amplifiers. Real time, bounded.
#include "VorUzu/comm/BridgeRefusals.h"
#include "VorUzu/model/DeviceType.h"
#include "VorUzu/model/PropAddr.h"

#include "core/Trace.h"
#include "support/SimulatedNetwork.h"
#include "tests/bridgesim/harness/DefaultAmps.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using nettest::PA;
using namespace std::chrono_literals;

using bridgesim::kDefaultAmps;

class HostileBridge : public nettest::SimulatedNetwork {
protected:
    void SetUp() override
    {
        nettest::SimulatedNetwork::SetUp();
        setTraceSink([this](const char* line) {
            std::lock_guard<std::mutex> lock(m_traceMutex);
            m_trace.emplace_back(line);
        });
    }
    void TearDown() override
    {
        nettest::SimulatedNetwork::TearDown();
        setTraceSink({});
    }

    CBridgeRefusals refusals()
    {
        CBridgeRefusals counts;
        EXPECT_TRUE(net->getBridgeRefusals(counts, bridge));
        return counts;
    }
    // The refusal lines traced so far, and how many of them contain the text.
    size_t refusalLines(const char* containing = "so far)")
    {
        std::lock_guard<std::mutex> lock(m_traceMutex);
        size_t lines = 0;
        for (const std::string& line : m_trace)
            lines += line.find("so far)") != std::string::npos && line.find(containing) != std::string::npos;
        return lines;
    }
    void bringOnline()
    {
        ASSERT_NO_FATAL_FAILURE(bringDefaultAmpsOnline({"--rate", "50"}));
        // In step with the configuration, so that live changes go out at once.
        ASSERT_TRUE(net->downloadNode(devices[0], false));
    }
    // The tree lock is free again within the bound: no thread hangs holding it.
    bool treeAnswers()
    {
        auto locked = std::async(std::launch::async, [&] {
            net->lockAll();
            net->unlockAll();
        });
        return locked.wait_for(5s) == std::future_status::ready;
    }
    // The configured devices under the bridge, as the service lists them.
    size_t configuredDevices()
    {
        CSTLVector<tagPROP_ADDR_BF> list;
        net->getDevices(list, bridge);
        return static_cast<size_t>(list.size());
    }

private:
    std::mutex m_traceMutex;
    std::vector<std::string> m_trace;
};

TEST_F(HostileBridge, WrongContentIsRefusedAndTheServiceCarriesOn)
{
    struct Case {
        const char* command;
        const char* what;
        // The count that must rise, with the words of its trace line; none where nothing is
        // refused (records beyond the topology's positions are left out of the layout).
        uint32_t CBridgeRefusals::*refused;
        const char* traced;
    };
    const Case cases[] = {
        {"hostile records 40", "a record count 40 above the records carried", &CBridgeRefusals::undecodableMessages,
         "does not decode"},
        {"hostile ghosts 600", "meter records for 600 amplifiers that do not exist", nullptr, nullptr},
        {"hostile unasked 300", "replies to 300 requests never sent", &CBridgeRefusals::unaskedReplies,
         "no request in flight"},
        // The flood's statuses all repeat the one applied: they change nothing, so none is queued
        // and none is superseded (statuses that differ are, see the executer's tests).
        {"hostile flood 3000", "3000 unsolicited datagrams at once", nullptr, nullptr},
    };
    ASSERT_NO_FATAL_FAILURE(bringOnline());
    CBridgeRefusals none;
    EXPECT_FALSE(net->getBridgeRefusals(none, devices[0])) << "a device has no connection of its own";
    uint32_t muteMask = 0;
    uint32_t channel = 0;  // one more channel of the first amplifier muted after each case
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CBridgeRefusals before = refusals();
        command(c.command);
        // The traffic arrives while the meter data keeps flowing; the service digests it.
        std::this_thread::sleep_for(300ms);
        if (c.refused) {
            EXPECT_TRUE(waitFor([&] { return refusals().*c.refused > before.*c.refused; }))
                << "the refusal is counted for the bridge";
            EXPECT_GE(refusalLines(c.traced), 1u) << "the refusal is traced";
        }
        ASSERT_TRUE(treeAnswers()) << "a thread hangs on the tree lock";
        EXPECT_EQ(intAt(bridge, I_CONN_STATE), 2) << "the connection stays";
        EXPECT_TRUE(allDevicesIn(2)) << "every amplifier stays online";
        EXPECT_EQ(configuredDevices(), std::size(kDefaultAmps)) << "the configuration keeps its devices";

        // What the user asks afterwards is still carried out, and by the right amplifier.
        muteMask |= 1u << channel++;
        setAt(withChannel(devices[0], channel), I_MUTE_IND, true);
        EXPECT_TRUE(waitFor([&] { return ampField(1001, "mute") == static_cast<long>(muteMask); }))
            << "mute of channel " << channel << " reaches the amplifier";
        EXPECT_EQ(ampField(1002, "mute"), 0) << "no other amplifier was muted";
    }
    EXPECT_EQ(simulatorCount("internal_errors"), 0);
    // Thousands of refusals, a handful of lines: the first of each kind, then one per so many.
    EXPECT_LE(refusalLines(), 20u);
}


TEST_F(HostileBridge, IdentitiesThatChangeUnderTheSameTopologyAreNotTakenForTheConfiguredOnes)
{
    ASSERT_NO_FATAL_FAILURE(bringOnline());
    command("hostile identities");
    // The amplifiers the bridge now names are not the ones the devices are bound to: an upload
    // reaches no amplifier and must not report success.
    EXPECT_FALSE(net->uploadNode(devices[0], false)) << "an upload from an amplifier that no longer answers";
    ASSERT_TRUE(treeAnswers());
    EXPECT_EQ(configuredDevices(), std::size(kDefaultAmps)) << "the configuration keeps its devices";
    setAt(withChannel(devices[0], 1), I_MUTE_IND, true);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(ampField(101001, "mute"), 0) << "nothing was carried out on an amplifier never bound";
    EXPECT_TRUE(boolAt(withChannel(devices[0], 1), I_MUTE_IND)) << "the configuration keeps the user's mute";
}

} // namespace
