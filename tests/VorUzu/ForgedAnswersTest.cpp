// A show goes online with all its devices while forged bridge answers flood the search: 400
// addresses answer 16,000 times a second as supported bridges of the show's subnet, more than
// the search can keep. The real bridge is kept ahead of them when the configuration names its
// identity (a saved show opened again) or when it accepted a connection before in the program's
// life, and going online takes the first bridge of the subnet the search found, as the
// automatic pass of going online does. So it does when a single sender repeats the bridge's
// identity from its own address, answering before the search or ahead of the bridge: the
// connection that sender does not accept goes to the bridge. Real time, bounded.
#include "VorUzu/model/CfgBridgeInfo.h"
#include "VorUzu/comm/CmdExecuter.h"
#include "VorUzu/model/PropAddr.h"
#include "core/STLVector.h"
#include "document/XMLDocument.h"
#include "support/SimulatedNetwork.h"
#include "tests/VorUzu/comm/support/AnswerForger.h"
#include "tests/VorUzu/comm/support/Loopback.h"
#include "tests/bridgesim/harness/DefaultAmps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using forgery::CAnswerForger;
using nettest::PA;

class ForgedAnswers : public nettest::SimulatedNetwork {
protected:
    // The bridge's identity, as its configured serial number carries it.
    uint32_t bridgeIdentity()
    {
        CCfgBridgeInfo info;
        EXPECT_TRUE(net->getBridgeInfo(info, bridge));
        return static_cast<uint32_t>(std::strtoul(info.m_strSerialNo.c_str(), nullptr, 10));
    }

    static CAnswerForger::CSettings flood(CAnswerForger::EMode mode)
    {
        CAnswerForger::CSettings settings;
        settings.adapter = CEthServer::LOCAL_HOST;
        settings.senders = 400;
        settings.perSecond = 16000;
        settings.mode = mode;
        settings.subnet = 1;
        settings.seconds = 30;
        return settings;
    }

    // Goes online and connects the configured bridge to the first supported bridge of its subnet
    // that the search found, as the automatic pass of going online does: the result, with the
    // search's record of that bridge and the address the configured bridge was connected at.
    struct CConnected {
        int result = -1;
        CPhysBridgeInfo taken;
        std::string at;
    };
    CConnected connectTheFirstFound(size_t expectFound)
    {
        CConnected connected;
        EXPECT_TRUE(net->goOnline());
        std::vector<CPhysBridgeInfo> found;
        EXPECT_TRUE(net->findBridges(found));
        EXPECT_EQ(found.size(), expectFound);
        const auto taken = std::find_if(found.begin(), found.end(), [](const CPhysBridgeInfo& candidate) {
            return candidate.m_bSupported && candidate.m_nSubnet == 1;
        });
        if (taken == found.end()) {
            ADD_FAILURE() << "no bridge of subnet 1 found";
            return connected;
        }
        connected.taken = *taken;
        connected.result = net->connectBridge(bridge, *taken, CSTLString(""));
        CCfgBridgeInfo info;
        EXPECT_TRUE(net->getBridgeInfo(info, bridge));
        connected.at = info.m_strIPAddress.c_str();
        return connected;
    }

    // Online: the configured bridge connected to the first supported bridge of its subnet that
    // the search found, which the search kept from whichever address answered first with its
    // identity, yet connected to the simulated bridge; every device bound by its serial number
    // and online. The search found that many bridges, the first of the subnet kept from that
    // address when one is named.
    void goOnlineWithTheFirstFound(size_t expectFound, const char* keptFrom = nullptr)
    {
        const CConnected connected = connectTheFirstFound(expectFound);
        if (keptFrom) {
            EXPECT_STREQ(connected.taken.m_strIPAddress.c_str(), keptFrom);
            EXPECT_STREQ(connected.taken.m_strOtherAddresses.c_str(), kBridgeIp) << "the search names every claimant";
        }
        ASSERT_EQ(connected.result, CNetwork::RC_CONNECTED);
        EXPECT_EQ(connected.at, kBridgeIp);
        for (size_t i = 0; i < devices.size(); ++i)
            ASSERT_TRUE(bindBySerial(devices[i], bridge, bridgesim::kDefaultAmps[i].serial)) << i;
        EXPECT_TRUE(waitFor([&] { return allDevicesIn(2); })) << "every amplifier online";
    }

    // The same under the running flood, which filled the search: the real bridge had to be kept
    // in place of a forged one.
    void goOnlineUnder(CAnswerForger& forger)
    {
        ASSERT_TRUE(forger.ready());
        forger.start();
        ASSERT_TRUE(waitFor([&] { return forger.sent() >= 1000; }));
        goOnlineWithTheFirstFound(63);
    }

    // A configuration of the simulator's default amplifiers on one bridge that names no
    // identity.
    void configureDefaultAmps()
    {
        std::vector<int> types;
        for (const bridgesim::SimAmp& amp : bridgesim::kDefaultAmps)
            types.push_back(amp.type);
        bridge = addBridge(types);
    }
};

TEST_F(ForgedAnswers, ASavedShowGoesOnlineWithAllItsDevicesUnderAFloodOfForgedBridges)
{
    // The show went online once and was saved: its bridge's serial number is in the file.
    ASSERT_NO_FATAL_FAILURE(bringDefaultAmpsOnline({}));
    CXMLDocument saved(5);
    net->saveConfiguration(saved);
    shutDown();

    // Opened again in a program that has never seen the bridge: only the file names it.
    net = std::make_unique<CNetwork>(transport_test::loopbackOnly());
    net->init();
    CNetwork::AddressMap translated;
    net->loadConfiguration(saved, translated);
    CSTLVector<PA> bridges;
    ASSERT_TRUE(net->getBridges(bridges, PA_ROOT));
    ASSERT_EQ(bridges.size(), 1);
    bridge = bridges[0];
    for (PA& device : devices)
        device = translated.at(device.raw);

    CAnswerForger forger(flood(CAnswerForger::EMode::NEW_IDENTITIES));
    goOnlineUnder(forger);
}

TEST_F(ForgedAnswers, ABridgeThatConnectedBeforeGoesOnlineAgainWhileForgersRepeatItsIdentity)
{
    ASSERT_NO_FATAL_FAILURE(bringDefaultAmpsOnline({}));
    const uint32_t identity = bridgeIdentity();
    net->goOffline();
    // A new configuration of the same devices that names no identity: only the program's life
    // knows the bridge.
    ASSERT_TRUE(net->newConfig());
    devices.clear();
    configureDefaultAmps();

    // Every 63rd forged address claims the real bridge's identity, the others 62 more.
    CAnswerForger::CSettings repeats = flood(CAnswerForger::EMode::REPEATS);
    repeats.identities.push_back(identity);
    for (uint32_t forged = 1; forged < 63; ++forged)
        repeats.identities.push_back(9000000 + forged);
    CAnswerForger forger(repeats);
    goOnlineUnder(forger);
}

TEST_F(ForgedAnswers, OneSenderRepeatingTheBridgesIdentityCannotTakeItsPlace)
{
    // The simulated bridge's identity, which anyone learns by sending a query.
    constexpr uint32_t kIdentity = 500001;
    const struct {
        const char* what;
        std::vector<std::string> simulator;
        bool unasked;  // the sender repeats the answer 20 times a second, asked or not
        const char* keptFrom;
    } cases[] = {
        {"it answers before the search and at any time during it", {}, true, nullptr},
        {"it answers every query ahead of the bridge", {"--impostor", "127.0.0.9"}, false, "127.0.0.9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        start(c.simulator);
        ASSERT_NE(net, nullptr);
        configureDefaultAmps();
        CAnswerForger::CSettings repeats;
        repeats.adapter = CEthServer::LOCAL_HOST;
        repeats.senders = 1;
        repeats.perSecond = 20;
        repeats.mode = CAnswerForger::EMode::REPEATS;
        repeats.identities = {kIdentity};
        repeats.seconds = 30;
        CAnswerForger forger(repeats);
        if (c.unasked) {
            ASSERT_TRUE(forger.ready());
            forger.start();
            ASSERT_TRUE(waitFor([&] { return forger.sent() >= 3; }));
        }
        goOnlineWithTheFirstFound(1, c.keptFrom);
        forger.stop();
        net->goOffline();
        shutDown();
        devices.clear();
    }
}

TEST_F(ForgedAnswers, ABridgeThatConnectedBeforeKeepsItsPlaceWhateverElseClaimsItsIdentity)
{
    // The simulated bridge's identity, which anyone learns by sending a query.
    constexpr uint32_t kIdentity = 500001;
    const struct {
        const char* what;
        std::vector<std::string> impostors;  // answer every query ahead of the bridge
        const char* impostorsConnect;        // how they answer a connect request
        size_t senders;                      // repeat the identity 16,000 times a second, unasked
        // Against a bridge that never connected, whether the search's first claimant for it
        // connects, and at which address; not checked where which answer comes first decides.
        bool neverConnectedChecked;
        int neverConnectedResult;
        const char* neverConnectedAt;
    } cases[] = {
        {"an impostor that accepts", {"127.0.0.9"}, "normal", 0, true, CNetwork::RC_CONNECTED, "127.0.0.9"},
        {"an impostor that stays silent", {"127.0.0.9"}, "ignore", 0, true, CNetwork::RC_CONNECTED, kBridgeIp},
        {"four that answer every query at once", {"127.0.0.9", "127.0.0.10", "127.0.0.11", "127.0.0.12"}, "ignore", 0,
         true, CCmdExecuter::CONNECT_RESULT_NO_ANSWER, nullptr},
        {"a few hundred senders", {}, "ignore", 300, false, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> simulator = {"--impostor-connect", c.impostorsConnect};
        for (const std::string& impostor : c.impostors)
            simulator.insert(simulator.end(), {"--impostor", impostor});
        CAnswerForger::CSettings repeats;
        repeats.adapter = CEthServer::LOCAL_HOST;
        repeats.senders = std::max<size_t>(c.senders, 1);
        repeats.perSecond = 16000;
        repeats.mode = CAnswerForger::EMode::REPEATS;
        repeats.identities = {kIdentity};
        repeats.seconds = 30;

        // A program that never saw the bridge: the search takes the first to answer.
        if (c.neverConnectedChecked) {
            start(simulator);
            ASSERT_NE(net, nullptr);
            configureDefaultAmps();
            const CConnected connected = connectTheFirstFound(1);
            EXPECT_EQ(connected.taken.m_nAddressCount, c.impostors.size() + 1);
            EXPECT_EQ(connected.result, c.neverConnectedResult);
            if (c.neverConnectedAt) {
                EXPECT_EQ(connected.at, c.neverConnectedAt);
            }
            shutDown();
            devices.clear();
        }

        // The bridge connected before, while nobody else claimed its identity.
        start(simulator);
        ASSERT_NE(net, nullptr);
        for (const std::string& impostor : c.impostors)
            command("@" + impostor + " down");
        configureDefaultAmps();
        ASSERT_NO_FATAL_FAILURE(goOnlineWithTheFirstFound(1));
        net->goOffline();
        for (const std::string& impostor : c.impostors)
            command("@" + impostor + " up");
        CAnswerForger forger(repeats);
        if (c.senders > 0) {
            ASSERT_TRUE(forger.ready());
            forger.start();
            ASSERT_TRUE(waitFor([&] { return forger.sent() >= 1000; }));
        }
        ASSERT_NO_FATAL_FAILURE(goOnlineWithTheFirstFound(1));
        // The connect request carries the password: none went anywhere but to the bridge.
        for (const std::string& impostor : c.impostors)
            EXPECT_EQ(simulatorCount("got_CONNECT", impostor), 0) << impostor;
        forger.stop();
        EXPECT_EQ(forger.connectRequests(), 0u);
        net->goOffline();
        shutDown();
        devices.clear();
    }
}

} // namespace
