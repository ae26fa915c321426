// A show goes online with all its devices while forged bridge answers flood the search: 400
// addresses answer 16,000 times a second as supported bridges of the show's subnet, more than
// the search can keep. The real bridge is kept ahead of them when the configuration names its
// identity (a saved show opened again) or when it accepted a connection before in the program's
// life, and going online takes the first bridge of the subnet the search found, as the
// automatic pass of going online does. So it does when a single sender repeats the bridge's
// identity from its own address, answering before the search or ahead of the bridge: the
// connection that sender does not accept goes to the bridge. Real time, bounded.
#include "VorUzu/model/CfgBridgeInfo.h"
#include "VorUzu/model/PropAddr.h"
#include "core/STLVector.h"
#include "document/XMLDocument.h"
#include "support/SimulatedNetwork.h"
#include "tests/VorUzu/comm/support/AnswerForger.h"
#include "tests/VorUzu/comm/support/Loopback.h"
#include "tests/bridgesim/harness/DefaultAmps.h"

#include <gtest/gtest.h>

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

    // Online: the configured bridge connected to the first supported bridge of its subnet that
    // the search found, which the search kept from whichever address answered first with its
    // identity, yet connected to the simulated bridge; every device bound by its serial number
    // and online. The search found that many bridges, the first of the subnet kept from that
    // address when one is named.
    void goOnlineWithTheFirstFound(size_t expectFound, const char* keptFrom = nullptr)
    {
        ASSERT_TRUE(net->goOnline());
        std::vector<CPhysBridgeInfo> found;
        ASSERT_TRUE(net->findBridges(found));
        EXPECT_EQ(found.size(), expectFound);
        const CPhysBridgeInfo* taken = nullptr;
        for (const CPhysBridgeInfo& candidate : found) {
            if (candidate.m_bSupported && candidate.m_nSubnet == 1) {
                taken = &candidate;
                break;
            }
        }
        ASSERT_NE(taken, nullptr);
        if (keptFrom) {
            EXPECT_STREQ(taken->m_strIPAddress.c_str(), keptFrom);
            EXPECT_STREQ(taken->m_strOtherAddresses.c_str(), kBridgeIp) << "the search names every claimant";
        }
        ASSERT_EQ(net->connectBridge(bridge, *taken, CSTLString("")), CNetwork::RC_CONNECTED);
        CCfgBridgeInfo info;
        ASSERT_TRUE(net->getBridgeInfo(info, bridge));
        EXPECT_STREQ(info.m_strIPAddress.c_str(), kBridgeIp);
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

} // namespace
