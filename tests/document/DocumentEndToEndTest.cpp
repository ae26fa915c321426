// The document layer's whole road against the bridge simulator on the loopback, through the
// real network service: a saved configuration is opened, the program goes online, connects the
// bridge, binds and synchronises its amplifiers, polls meter data at 25 cycles a second into a
// subscriber, mutes a channel and a group through the facade (the simulated amplifier and
// bridge take them, and the model reads the mute back from the amplifier), loses the bridge and
// has it queued for reconnection and reconnected, goes offline, saves, and opens the file again
// equal. Real time with bounded waits; the program listens on 127.0.0.1, the simulated bridge is
// 127.0.0.2.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VorUzu/Network.h"
#include "VorUzu/model/CfgDevInfo.h"
#include "VorUzu/model/DeviceType.h"
#include "VorUzu/model/PhysBridgeInfo.h"
#include "VorUzu/model/PhysDevInfo.h"
#include "core/STLString.h"
#include "core/STLVector.h"
#include "document/IPollSubscriber.h"
#include "document/NetworkSession.h"
#include "document/ReconnectManager.h"
#include "document/TarnixDoc.h"
#include "tests/bridgesim/harness/SimulatorProcess.h"
#include "tests/bridgesim/harness/StateField.h"
#include "tests/document/support/ScriptedShell.h"
#include "tests/bridgesim/harness/BridgePortsBusy.h"
#include "tests/bridgesim/harness/DefaultAmps.h"
#include "tests/bridgesim/harness/PortFree.h"
#include "tests/VorUzu/comm/support/Loopback.h"
#include "tests/VorUzu/support/SimulatorState.h"
#include "tests/core/support/Eventually.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using PA = tagPROP_ADDR_BF;
using CMode = CAppState::CMode;

using bridgesim::SimAmp;
constexpr auto& kAmps = bridgesim::kDefaultAmps;

// A serial as the bridge reports it: eight decimal digits.
std::string serialText(uint32_t serial)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08u", static_cast<unsigned>(serial));
    return text;
}
constexpr int kConnected = 2;

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = 10s)
{
    return testsupport::eventually(condition, limit, 10ms);
}

using transport_test::loopbackOnly;

// Counts poll cycles and the channels whose meter data arrived.
class MeterSubscriber : public IPollSubscriber {
public:
    std::atomic<int> cycles{0};
    std::atomic<size_t> channelsWithData{0};
    std::atomic<size_t> channels{0};
    void onPollData(IMeterDataService::CSetHandle* set) override
    {
        size_t withData = 0;
        for (const IMeterDataService::CMDValue* value : *set->values)
            withData += value->present && value->fastMeterWord != 0 ? 1 : 0;
        channels = set->values->size();
        channelsWithData = withData;
    }
    void onPollCycle() override { ++cycles; }
};

// The user: answers the reconnect dialog by connecting the bridge again; sync requests come
// from the driver's threads and are only counted.
class UserShell : public doctest::ScriptedShell {
public:
    std::function<int(const PA&)> reconnect;
    std::atomic<int> syncRequestCount{0};
    void postSyncRequest(unsigned, const tagPROP_ADDR_BF&) override { ++syncRequestCount; }
    int runReconnectDialog(const tagPROP_ADDR_BF& bridge) override
    {
        reconnectDialogs.push_back(bridge.raw);
        return reconnect(bridge);
    }
};

// The main frame's part in state changes: it reaches what the document's state can reach.
class FrameStateControl : public CTarnixDoc::IAppStateChangeCtrl {
public:
    void onAppStateChange(const CAppState&, const CAppState& requested, CCDocAppState& state) override
    {
        state.setView(requested.getView());
        state.setMode(requested.getMode());
    }
};

// The main frame's part: a bridge whose connection state falls while online is queued.
class LossWatcher : public IUcaChangeNotify {
public:
    LossWatcher(CTarnixDoc& document, CReconnectManager& manager) : m_document(document), m_manager(manager) {}
    void onPropertyChanged(const PA& address, uint32_t) override
    {
        const PA node = address.nodeAddr();
        if (address.propIndex() != 9 || node.bridge() == 0 || node.device() != 0) return;
        int state = 0;
        if (m_document.isDocumentOnline() && m_document.getFacade().getProperty(address, state) && state < kConnected)
            m_manager.addBridge(address);
    }
    void onNodeAdded(const PA&) override {}
    void onNodeRemoved(const PA&) override {}

private:
    CTarnixDoc& m_document;
    CReconnectManager& m_manager;
};

class DocumentEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("document-e2e-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        if (!bridgesim::programPortFree()) VOLMARA_BRIDGE_PORTS_BUSY("127.0.0.1:65102 is in use by another process");
        network.init();
        doc = std::make_unique<CTarnixDoc>(session);
        doc->setShell(&shell);
        doc->setStateCtrl(&frame);
        manager = std::make_unique<CReconnectManager>(*doc);
        watcher = std::make_unique<LossWatcher>(*doc, *manager);
        network.subscribe(watcher.get(), PA_ROOT);
        shell.reconnect = [this](const PA& bridge) {
            return connect(bridge) == CNetwork::RC_CONNECTED ? shell::IDOK : shell::IDCANCEL;
        };
    }
    void TearDown() override
    {
        if (doc) doc->getPollEngine().stop();
        if (watcher) network.unsubscribeAll(watcher.get());
        network.goOffline();
        doc.reset();
        network.shutdown();
        fs::remove_all(m_dir);
    }

    CVorUzuFacade& facade() { return doc->getFacade(); }

    void command(const std::string& line)
    {
        const std::string answer = sim->command(line);
        ASSERT_EQ(answer.rfind("OK", 0), 0u) << line << ": " << answer;
    }
    // A number in the simulator's description of an amplifier or of the subnet control.
    long simulatorField(const std::string& anchor, const std::string& field)
    {
        const std::string state = sim->command("state");
        const size_t at = state.find(anchor);
        if (at == std::string::npos) return -1;
        return bridgesim::stateField(state.substr(at), field);
    }
    long ampMute(int serial)
    {
        return bridgesim::stateField(nettest::amplifierState(sim->command("state"), serial), "mute");
    }

    int connect(const PA& bridge)
    {
        std::vector<CPhysBridgeInfo> found;
        if (!facade().findBridges(found)) return -1;
        for (const CPhysBridgeInfo& candidate : found)
            if (std::string(candidate.m_strIPAddress.c_str()) == "127.0.0.2")
                return facade().connectBridge(bridge, candidate, "");
        return -2;
    }
    int intAt(const PA& node, int index)
    {
        int value = -1;
        facade().getProperty(makePA(node, index), value);
        return value;
    }
    bool boolAt(const PA& node, int index)
    {
        bool value = false;
        facade().getProperty(makePA(node, index), value);
        return value;
    }
    PA only(bool (CVorUzuFacade::*list)(IVector<PA>&, const PA&), const PA& parent, int32_t index)
    {
        CSTLVector<PA> items;
        (facade().*list)(items, parent);
        return index < items.size() ? items[index] : PA_NONE;
    }
    // What the configuration file keeps: labels, types and memberships.
    std::string describe()
    {
        std::ostringstream out;
        CSTLVector<PA> bridges, devices, channels, groups, members;
        facade().getBridges(bridges, PA_ROOT);
        for (int32_t b = 0; b < bridges.size(); ++b) {
            CSTLString label;
            facade().getProperty(makePA(bridges[b], I_CANVAS_LABEL), label);
            out << "bridge " << label.c_str() << " mute " << boolAt(bridges[b], I_SUBNET_MUTE_IND) << "\n";
            facade().getDevices(devices, bridges[b]);
            for (int32_t d = 0; d < devices.size(); ++d) {
                CCfgDevInfo info;
                facade().getDevInfo(info, devices[d]);
                out << " device " << info.m_devType << " " << info.m_strName.c_str() << "\n";
                facade().getChannels(channels, devices[d]);
                for (int32_t c = 0; c < channels.size(); ++c)
                    out << "  channel " << c + 1 << " mute " << boolAt(channels[c], I_MUTE_IND) << "\n";
            }
        }
        facade().getGroups(groups);
        for (int32_t g = 0; g < groups.size(); ++g) {
            CSTLString label;
            facade().getProperty(makePA(groups[g], I_CANVAS_LABEL), label);
            facade().getGroupMembers(members, groups[g]);
            out << "group " << label.c_str() << " members " << members.size() << (facade().isAllGroup(groups[g]) ? " all" : "")
                << (facade().isSubnetGroup(groups[g]) ? " subnet" : "") << "\n";
        }
        facade().getPwrGroups(groups);
        for (int32_t g = 0; g < groups.size(); ++g) {
            facade().getPwrGroupMembers(members, groups[g]);
            out << "power group members " << members.size() << (facade().isSystemPwrGroup(groups[g]) ? " system" : "")
                << "\n";
        }
        return out.str();
    }

    fs::path m_dir;
    std::unique_ptr<bridgesim::SimulatorProcess> sim;
    CNetwork network{loopbackOnly(), platform::currentClock()};
    CNetworkSession session{network};
    UserShell shell;
    FrameStateControl frame;
    std::unique_ptr<CTarnixDoc> doc;
    std::unique_ptr<CReconnectManager> manager;
    std::unique_ptr<LossWatcher> watcher;
};

TEST_F(DocumentEndToEnd, OpenGoOnlinePollControlReconnectSaveAndOpenAgain)
{
    sim = std::make_unique<bridgesim::SimulatorProcess>(std::vector<std::string>{"--bridges", "1", "--rate", "0"});
    ASSERT_TRUE(sim->start()) << sim->error();

    // A saved configuration: the simulator's subnet with its four amplifiers and a user group.
    PA bridge;
    ASSERT_TRUE(facade().addBridge(bridge, DEVICE_TYPE_NS::E_P21_RBX24E, 1));
    for (const SimAmp& amp : kAmps) {
        PA device;
        ASSERT_TRUE(facade().addDevice(device, amp.type, bridge));
    }
    PA stage;
    ASSERT_TRUE(facade().addGroup("Stage", stage));
    const fs::path file = m_dir / "show.cfa";
    shell.savePaths.push_back(file.string());
    ASSERT_TRUE(doc->saveDocument());
    ASSERT_TRUE(doc->newDocument());
    ASSERT_TRUE(doc->openDocument(file.string())) << doc->getOpenError();
    const std::string opened = describe();

    // Online, the bridge connected and its amplifiers bound and synchronised from the network.
    bridge = only(&CVorUzuFacade::getBridges, PA_ROOT, 0);
    ASSERT_TRUE(doc->changeMode(CMode(CMode::ONLINE), false));
    ASSERT_TRUE(network.isOnline());
    ASSERT_EQ(connect(bridge), CNetwork::RC_CONNECTED);
    ASSERT_TRUE(waitFor([&] { return intAt(bridge, 9) == kConnected; }));
    std::vector<CPhysDevInfo> physical;
    ASSERT_TRUE(waitFor([&] { return facade().getPhysDevices(physical, bridge) && physical.size() == 4; }));
    std::vector<PA> devices;
    for (int32_t i = 0; i < 4; ++i) {
        const PA device = only(&CVorUzuFacade::getDevices, bridge, i);
        devices.push_back(device);
        const auto match = std::find_if(physical.begin(), physical.end(), [&](const CPhysDevInfo& p) {
            return std::string(p.m_strSerialNo.c_str()) == serialText(kAmps[i].serial);
        });
        ASSERT_NE(match, physical.end()) << serialText(kAmps[i].serial);
        ASSERT_TRUE(facade().associateDevice(device, match->m_uniqueID)) << serialText(kAmps[i].serial);
    }
    EXPECT_TRUE(waitFor([&] { return shell.syncRequestCount >= 4; })) << "bound devices go to the synchronisation";
    for (const PA& device : devices) {
        ASSERT_EQ(intAt(device, 9), kConnected);
        ASSERT_TRUE(facade().uploadNode(device, true));
        EXPECT_EQ(intAt(device, 9), 3) << "synchronised";
    }
    ASSERT_TRUE(facade().uploadNode(bridge, true)) << "the bridge's own settings";

    // Live data at 25 cycles a second: the rate goes to the bridge, the meters come back.
    MeterSubscriber meters;
    IPollEngine& poll = doc->getPollEngine();
    ASSERT_TRUE(poll.subscribe(&meters));
    poll.setRate(25);
    ASSERT_TRUE(poll.start());
    const auto pollStart = std::chrono::steady_clock::now();
    ASSERT_TRUE(waitFor([&] { return meters.cycles >= 25 && meters.channelsWithData > 0; }));
    const auto pollTime = std::chrono::steady_clock::now() - pollStart;
    EXPECT_GE(pollTime, 800ms) << "25 cycles take about a second";
    EXPECT_EQ(meters.channels.load(), 4u + 4u + 4u + 8u);

    // A channel's mute through the facade reaches the amplifier; a group's mute the bridge.
    const PA channel2 = only(&CVorUzuFacade::getChannels, devices[0], 1);
    ASSERT_TRUE(facade().setProperty(makePA(channel2, I_MUTE_IND), true));
    EXPECT_TRUE(waitFor([&] { return ampMute(1001) == 0x02; }));
    PA subnetGroup;
    ASSERT_TRUE(facade().getSubnetGroup(subnetGroup, bridge));
    ASSERT_TRUE(facade().setProperty(makePA(subnetGroup, I_MUTE_GRP_IND), true));
    EXPECT_TRUE(waitFor([&] { return simulatorField("\"subnet_ctrl\": {", "mute") == 1; }));
    EXPECT_TRUE(boolAt(subnetGroup, I_MUTE_GRP_IND));

    // The bridge drops the connection: queued for reconnection while online.
    ASSERT_NO_FATAL_FAILURE(command("close"));
    ASSERT_TRUE(waitFor([&] { return intAt(bridge, 9) < kConnected; }));
    ASSERT_TRUE(waitFor([&] { return !manager->isEmpty(); }));
    // Offline the tree forgets the mute without sending it; the amplifier keeps it.
    ASSERT_TRUE(facade().setProperty(makePA(channel2, I_MUTE_IND), false));
    manager->step();
    EXPECT_EQ(shell.reconnectDialogs, std::vector<uint32_t>{bridge.raw});
    ASSERT_TRUE(waitFor([&] { return intAt(bridge, 9) == kConnected; })) << "reconnected";
    EXPECT_EQ(doc->getMode().getValue(), CMode::ONLINE);
    ASSERT_TRUE(waitFor([&] { return intAt(devices[0], 9) == kConnected; }));
    ASSERT_TRUE(facade().uploadNode(devices[0], true));
    EXPECT_TRUE(boolAt(channel2, I_MUTE_IND)) << "the model reads the mute back from the amplifier";

    // Offline, saved, and opened again equal.
    ASSERT_TRUE(poll.stop());
    ASSERT_TRUE(doc->changeMode(CMode(CMode::OFFLINE), false));
    EXPECT_FALSE(network.isOnline());
    const std::string before = describe();
    EXPECT_NE(before, opened) << "the mutes changed the configuration";
    ASSERT_TRUE(doc->saveDocument());
    ASSERT_TRUE(doc->openDocument(file.string())) << doc->getOpenError();
    EXPECT_EQ(describe(), before);
}

} // namespace
