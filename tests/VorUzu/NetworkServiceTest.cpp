// The network service's life: its parts installed while it runs and gone after shutdown, the two
// loops driven by the test clock and the wake event and following bridges added or removed while
// they run, the bridge service loop serving each kind of noted work on its next pass and passing
// bridges without work by, the lock that the poll thread only tries, online and offline, clearing
// the configuration, change subscription, a shutdown that returns while both loops wait, and one
// that ends the ticker before the tree goes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "VorUzu/BridgeP21.h"
#include "VorUzu/comm/BridgeStatusMsg.h"
#include "VorUzu/comm/CmdExecuter.h"
#include "VorUzu/comm/ITickable.h"
#include "VorUzu/comm/ITicker.h"
#include "VorUzu/model/DeviceFactory.h"
#include "VorUzu/model/IUcaChangeNotify.h"
#include "VorUzu/model/PropAddr.h"
#include "VorUzu/model/Root.h"
#include "VorUzu/model/SubSysServices.h"
#include "core/STLVector.h"
#include "tests/core/support/Eventually.h"
#include "tests/VorUzu/comm/support/FakeSlot.h"
#include "tests/VorUzu/support/NetworkTestService.h"

namespace {

using nettest::CCountingBridge;
using nettest::CNetworkTestService;
using testsupport::eventually;
using namespace std::chrono_literals;

// Real-time bound of the waits for a service thread to answer.
constexpr auto kServiceBound = 5s;

CCountingBridge& countingBridge(CNetwork& network, const tagPROP_ADDR_BF& address)
{
    network.lock();
    auto* bridge = dynamic_cast<CCountingBridge*>(network.getRootNode()->findNode(address));
    network.unlock();
    EXPECT_NE(bridge, nullptr);
    return *bridge;
}

TEST(NetworkServiceLife, InstalledWhileRunningAndRefusesEverythingAfterShutdown)
{
    ISubSysServices* before = getSubSysServices();
    {
        CNetworkTestService service;
        EXPECT_EQ(getSubSysServices(), &service.network);
        EXPECT_NE(service->getTicker(), nullptr);
        EXPECT_NE(service->getMeterDataService(), nullptr);
        EXPECT_NE(service->getDeviceFactory(), nullptr);
        EXPECT_NE(service->getUniqueIDFactory(), nullptr);
        const tagPROP_ADDR_BF bridge = service.addBridge(1);

        service->shutdown();
        EXPECT_EQ(getSubSysServices(), before);
        EXPECT_EQ(service->getRootNode(), nullptr);
        CSTLVector<tagPROP_ADDR_BF> list;
        tagPROP_ADDR_BF address;
        EXPECT_FALSE(service->getBridges(list, PA_ROOT));
        EXPECT_FALSE(service->addBridge(address, DEVICE_TYPE_NS::E_P21_RBX24E, 2));
        EXPECT_FALSE(service->isAddrValid(bridge));
        EXPECT_FALSE(service->goOnline());
        service->shutdown();  // a second shutdown does nothing
    }
    EXPECT_EQ(getSubSysServices(), before);
}

TEST(NetworkServiceLife, ShutdownReturnsWhileBothLoopsWait)
{
    CNetworkTestService service;
    CCountingBridge::install(*service);
    CCountingBridge& bridge = countingBridge(*service, service.addBridge(1));
    ASSERT_TRUE(service->goOnline());
    // The clock stands still: the service loop waits for its next pass, the processing loop on
    // its event. Both waits end on the stop request.
    ASSERT_TRUE(eventually([&] {
        service.clock.advance(CNetwork::SERVICE_PERIOD_MS);
        service->wakeServiceThread();
        return bridge.services > 0 && bridge.processes > 0;
    }));
    auto stopped = std::async(std::launch::async, [&] { service->shutdown(); });
    EXPECT_EQ(stopped.wait_for(kServiceBound), std::future_status::ready);
}

// What a bridge's session saw of the ticker that drives it. The ticker's thread notes its own
// end (a thread-local object is destroyed when the thread ends, before it can be joined), so
// whether that thread could still run the session is known exactly, without any timing.
struct SessionWatch {
    std::atomic<int> ticks{0};
    std::atomic<bool> tickerEnded{false};
    std::atomic<bool> tornDown{false};
    std::atomic<int> ticksDuringTeardown{0};
    std::atomic<bool> tickerAliveAtTeardown{false};
};

struct ThreadEndNote {
    std::atomic<bool>* ended = nullptr;
    ~ThreadEndNote()
    {
        if (ended)
            ended->store(true);
    }
};
thread_local ThreadEndNote t_tickerEndNote;

// A session that asks for ticks for as long as it lives, as one waiting for a late reply does.
class CWatchedSession : public ITickable {
public:
    CWatchedSession(ITicker* ticker, SessionWatch& watch) : ITickable(ticker), m_watch(watch) {}
    void tick() override
    {
        t_tickerEndNote.ended = &m_watch.tickerEnded;
        ++m_watch.ticks;
        if (m_watch.tornDown)
            ++m_watch.ticksDuringTeardown;
    }

private:
    SessionWatch& m_watch;
};

class CSessionBridge : public CUCBridgeP21 {
public:
    CSessionBridge(const CBridgeTypeInfo& type, int subnet, ITicker* ticker, SessionWatch& watch)
        : CUCBridgeP21(type, subnet), m_watch(watch), m_session(ticker, watch)
    {
        m_session.startTicking();
    }
    ~CSessionBridge() override
    {
        m_watch.tornDown = true;
        m_watch.tickerAliveAtTeardown = !m_watch.tickerEnded;
        m_session.stopTicking();
    }

private:
    SessionWatch& m_watch;
    CWatchedSession m_session;
};

TEST(NetworkServiceLife, ShutdownEndsTheTickerBeforeItTakesTheTreeDown)
{
    SessionWatch watch;
    {
        CNetworkTestService service;
        ITicker* ticker = service->getTicker();
        service->getDeviceFactory()->setBridgeCreator(
            [ticker, &watch](const CBridgeTypeInfo& type, int subnet, CEthServer*) -> IBridge* {
                return new CSessionBridge(type, subnet, ticker, watch);
            });
        service.addBridge(1);
        ASSERT_TRUE(eventually([&] { return watch.ticks > 0; }));
        service->shutdown();
        EXPECT_TRUE(watch.tornDown);
    }
    EXPECT_FALSE(watch.tickerAliveAtTeardown) << "the ticker could still run a session in a tree being destroyed";
    EXPECT_EQ(watch.ticksDuringTeardown, 0);
}

class NetworkServiceLoops : public testing::Test {
protected:
    void SetUp() override
    {
        CCountingBridge::install(*service);
        connected = &countingBridge(*service, service.addBridge(1));
        idle = &countingBridge(*service, service.addBridge(2));
        connected->connect();
    }

    CNetworkTestService service;
    CCountingBridge* connected = nullptr;
    CCountingBridge* idle = nullptr;
};

TEST_F(NetworkServiceLoops, ServicePassesFollowTheClockAndSkipUnconnectedBridges)
{
    // The first pass may have come before the bridge was connected.
    ASSERT_TRUE(eventually([&] {
        service.clock.advance(CNetwork::SERVICE_PERIOD_MS);
        return connected->services >= 1;
    }));
    for (int pass = 0; pass < 3; ++pass) {
        const int before = connected->services;
        service.clock.advance(CNetwork::SERVICE_PERIOD_MS);
        ASSERT_TRUE(eventually([&] { return connected->services > before; })) << "pass " << pass;
    }
    EXPECT_EQ(idle->services, 0);
}

TEST_F(NetworkServiceLoops, ServicePassesFollowBridgesAddedAndRemovedWhileRunning)
{
    // Passes have run over the first two bridges before the tree changes.
    ASSERT_TRUE(eventually([&] {
        service.clock.advance(CNetwork::SERVICE_PERIOD_MS);
        return connected->services >= 1;
    }));
    const tagPROP_ADDR_BF removed = service.addBridge(3);
    countingBridge(*service, removed).connect();
    ASSERT_TRUE(service->removeBridge(removed));
    CCountingBridge& added = countingBridge(*service, service.addBridge(4));
    added.connect();
    EXPECT_TRUE(eventually([&] {
        service.clock.advance(CNetwork::SERVICE_PERIOD_MS);
        return added.services >= 2;
    })) << "a bridge added while the service runs is never serviced";
    const int before = connected->services;
    service.clock.advance(CNetwork::SERVICE_PERIOD_MS);
    EXPECT_TRUE(eventually([&] { return connected->services > before; }));
}

TEST_F(NetworkServiceLoops, ProcessingRunsOnEveryWakeAndWhileWorkIsPending)
{
    for (int wake = 0; wake < 3; ++wake) {
        const int before = connected->processes;
        service->wakeServiceThread();
        ASSERT_TRUE(eventually([&] { return connected->processes > before; })) << "wake " << wake;
    }
    // Pending work keeps the loop going without anybody waking it.
    const int before = connected->processes;
    connected->pending = true;
    service->wakeServiceThread();
    EXPECT_TRUE(eventually([&] { return connected->processes > before + 20; }));
    connected->pending = false;
    EXPECT_EQ(idle->processes, 0);
}

// The real bridge node, counting its service steps and every look at its connection (which the
// service loop takes only for a bridge whose work was noted).
class CObservedBridge : public CBridgeP21 {
public:
    using CBridgeP21::CBridgeP21;
    bool isConnected() override
    {
        ++looks;
        return CBridgeP21::isConnected();
    }
    void service() override
    {
        ++services;
        CBridgeP21::service();
    }

    std::atomic<int> looks{0};
    std::atomic<int> services{0};
};

class NetworkServiceWork : public testing::Test {
protected:
    void SetUp() override
    {
        connection.sendFails = true;
        service->getDeviceFactory()->setBridgeCreator([this](const CBridgeTypeInfo& type, int subnet, CEthServer*) -> IBridge* {
            return new CObservedBridge(type, subnet, std::make_unique<CCmdExecuter>(&connection, &connection, service->getTicker()));
        });
        busyAddress = service.addBridge(1);
        busy = &observed(busyAddress);
        idle = &observed(service.addBridge(2));
        ASSERT_TRUE(service->goOnline());
        // Each bridge's first pass takes the work every new bridge starts with.
        ASSERT_TRUE(servedOnNextPass(*busy, "the first pass"));
        ASSERT_TRUE(eventually([&] { return idle->services > 0; }));
    }

    CObservedBridge& observed(const tagPROP_ADDR_BF& address)
    {
        service->lock();
        auto* bridge = dynamic_cast<CObservedBridge*>(service->getRootNode()->findNode(address));
        service->unlock();
        EXPECT_NE(bridge, nullptr);
        return *bridge;
    }

    // Whether the bridge's step runs once the period since the last pass has passed.
    bool servedOnNextPass(CObservedBridge& bridge, const char* what)
    {
        const int before = bridge.services;
        service.clock.advance(CNetwork::SERVICE_PERIOD_MS);
        const bool served = eventually([&] { return bridge.services > before; }, kServiceBound);
        EXPECT_TRUE(served) << what << " was not served";
        return served;
    }

    // A connection that stays up and sends nothing: every session ends at once, unsent.
    comm_test::FakeSlot connection;  // outlives the service's bridges
    CNetworkTestService service;
    tagPROP_ADDR_BF busyAddress = PA_NONE;
    CObservedBridge* busy = nullptr;
    CObservedBridge* idle = nullptr;
};

TEST_F(NetworkServiceWork, EachKindOfWorkIsServedOnTheNextPassAndOtherBridgesAreNotAsked)
{
    const struct {
        const char* what;
        std::function<void()> queue;
    } sources[] = {
        {"a notification of the connection", [&] { busy->getCmdExecuter()->onServerEvent(IServerSlotOwner::EV_BRIDGE_STATUS, ""); }},
        // What the user interface asks of a device (a command, power, mute, a memory read) is
        // noted as issuer work by the device or the binding hub.
        {"a command asked of a device", [&] { busy->getCmdExecuter()->issuerWork().note(); }},
        {"a session that ended (a reply, a time-out or a failed send)", [&] {
             CBridgeStatusMsg message;
             EXPECT_FALSE(busy->getCmdExecuter()->sendSync(message));
         }},
        {"a subnet mute", [&] { EXPECT_TRUE(service->setProperty(makePA(busyAddress, I_SUBNET_MUTE_IND), true)); }},
        {"a subnet all-mute", [&] { EXPECT_TRUE(service->setProperty(makePA(busyAddress, I_SUBNET_MUTE_ALL), true)); }},
    };
    const int idleServices = idle->services;
    for (const auto& source : sources) {
        const int idleLooks = idle->looks;
        source.queue();
        ASSERT_TRUE(servedOnNextPass(*busy, source.what));
        EXPECT_EQ(idle->looks, idleLooks) << "a bridge without work was asked in the pass for " << source.what;
    }
    EXPECT_EQ(idle->services, idleServices);
}

TEST_F(NetworkServiceWork, NotificationsQueuedTogetherAreServedOnePerPass)
{
    // The step takes one notification per pass: the status goes first, the connect behind it
    // waits for the pass after, which nothing but the queue itself asks for.
    CCmdExecuter& executer = *busy->getCmdExecuter();
    executer.onServerEvent(IServerSlotOwner::EV_BRIDGE_STATUS, "");
    executer.onServerEvent(IServerSlotOwner::EV_CONNECTED, "");
    ASSERT_TRUE(servedOnNextPass(*busy, "the first notification"));
    ASSERT_TRUE(servedOnNextPass(*busy, "the notification behind it"));
    int state = -1;
    EXPECT_TRUE(eventually([&] { return service->getProperty(makePA(busyAddress, I_CONN_STATE), state) && state == 2; }, kServiceBound));
}

TEST_F(NetworkServiceWork, ARepeatedStatusIsQueuedOnlyWhileItsTopologyIsStillToBeReadAndAChangeIsApplied)
{
    // The connection refuses every send: a topology read fails. No topology was read yet.
    const struct {
        const char* what;
        uint32_t topologyId;
        bool repeatQueued;
    } cases[] = {
        {"a status naming the topology held", 0, false},
        {"a status naming a topology that could not be read", 9, true},
        {"the topology held again", 0, false},
    };
    CCmdExecuter& executer = *busy->getCmdExecuter();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        connection.status.getBridgeStatus().setTopologyId(c.topologyId);
        executer.onServerEvent(IServerSlotOwner::EV_BRIDGE_STATUS, "");
        ASSERT_TRUE(servedOnNextPass(*busy, "the status"));
        // The pass is over once the tree is free; the next waits for the clock.
        service->lock();
        service->unlock();
        executer.onServerEvent(IServerSlotOwner::EV_BRIDGE_STATUS, "");
        int32_t type = -1;
        EXPECT_EQ(executer.peekEvent(type, nullptr), c.repeatQueued);
    }

    // A change after the repeats reaches the bridge on the next pass.
    connection.status.getBridgeStatus().setPropertyFlag(0, true);
    executer.onServerEvent(IServerSlotOwner::EV_BRIDGE_STATUS, "");
    ASSERT_TRUE(servedOnNextPass(*busy, "the changed status"));
    service->lock();
    service->unlock();
    bool lineBad = false;
    EXPECT_TRUE(service->getProperty(makePA(busyAddress, CUCBridgeP21::I_BRIDGE_STATUS_1), lineBad));
    EXPECT_TRUE(lineBad);
}

TEST_F(NetworkServiceWork, WorkNotedWhileOfflineWaitsForTheConnectAndASoloReachesEveryBridge)
{
    service->goOffline();
    const int looks = busy->looks;
    busy->getCmdExecuter()->issuerWork().note();
    // The pass finds the bridge offline and leaves its step alone.
    const int services = busy->services;
    ASSERT_TRUE(eventually([&] {
        service.clock.advance(CNetwork::SERVICE_PERIOD_MS);
        return busy->looks > looks;
    }, kServiceBound));
    EXPECT_EQ(busy->services, services);

    ASSERT_TRUE(service->goOnline());
    EXPECT_TRUE(servedOnNextPass(*busy, "the work of a bridge connected again"));

    // A solo anywhere is mirrored into every bridge's subnet control.
    const int idleServices = idle->services;
    EXPECT_TRUE(service->setProperty(makePA(PA_ROOT, I_SOLO_ACTIVE), true));
    EXPECT_TRUE(servedOnNextPass(*busy, "the solo mirror"));
    EXPECT_TRUE(eventually([&] { return idle->services > idleServices; }, kServiceBound));
}

TEST_F(NetworkServiceWork, ShutdownReturnsWhileTheLoopSleepsWithoutWork)
{
    auto stopped = std::async(std::launch::async, [&] { service->shutdown(); });
    EXPECT_EQ(stopped.wait_for(kServiceBound), std::future_status::ready);
}

TEST(NetworkServiceLocks, MeterRefreshGivesUpAtOnceWhileTheNetLockIsHeld)
{
    CNetworkTestService service;
    IMeterDataService::CSetHandle handle;
    service->createMeterSet(handle, CSTLVector<tagPROP_ADDR_BF>(), CSTLVector<tagPROP_ADDR_BF>());
    EXPECT_TRUE(service->refreshMeterSet(handle.setNumber));

    std::promise<void> held;
    std::promise<void> release;
    std::thread holder([&] {
        service->lockNet();
        held.set_value();
        release.get_future().wait();
        service->unlockNet();
    });
    held.get_future().wait();
    auto refreshed = std::async(std::launch::async, [&] { return service->refreshMeterSet(handle.setNumber); });
    ASSERT_EQ(refreshed.wait_for(kServiceBound), std::future_status::ready);
    EXPECT_FALSE(refreshed.get());
    release.set_value();
    holder.join();
    EXPECT_TRUE(service->refreshMeterSet(handle.setNumber));

    service->clearMeterSets();
    EXPECT_FALSE(service->refreshMeterSet(handle.setNumber));
}

TEST(NetworkServiceMeterSets, ReplacingAndEditingAddressesReachTheSet)
{
    CNetworkTestService service;
    const tagPROP_ADDR_BF a(0x04020400u), b(0x04020800u), c(0x04040400u);
    const auto list = [](std::initializer_list<tagPROP_ADDR_BF> addresses) {
        CSTLVector<tagPROP_ADDR_BF> out;
        for (const tagPROP_ADDR_BF& address : addresses)
            out.push_back(address);
        return out;
    };
    const auto listed = [](const IMeterDataService::CSetHandle& set) {
        std::vector<uint32_t> out;
        for (const IMeterDataService::CMDValue* value : *set.values)
            out.push_back(value->address.raw);
        return out;
    };
    IMeterDataService::CSetHandle handle;
    service->createMeterSet(handle, list({a, b}), CSTLVector<tagPROP_ADDR_BF>());
    ASSERT_TRUE(service->replaceMeterSetAddresses(handle, list({c, b})));
    EXPECT_EQ(listed(handle), (std::vector<uint32_t>{c.raw, b.raw}));
    ASSERT_TRUE(service->editMeterSetAddresses(handle, list({a, b})));
    EXPECT_EQ(listed(handle), (std::vector<uint32_t>{b.raw, a.raw}));

    service->clearMeterSets();
    EXPECT_FALSE(service->replaceMeterSetAddresses(handle, list({a})));
    EXPECT_FALSE(service->editMeterSetAddresses(handle, list({a})));
}

TEST(NetworkServiceOnline, BridgesFollowTheOnlineStateAndNewConfigWaitsForOffline)
{
    CNetworkTestService service;
    CCountingBridge::install(*service);
    const tagPROP_ADDR_BF first = service.addBridge(1);
    const tagPROP_ADDR_BF second = service.addBridge(2);
    tagPROP_ADDR_BF group;
    tagPROP_ADDR_BF pwrGroup;
    ASSERT_TRUE(service->addGroup("Front", group));
    ASSERT_TRUE(service->addPwrGroup("Rack", pwrGroup));

    ASSERT_TRUE(service->goOnline());
    EXPECT_TRUE(service->isOnline());
    EXPECT_TRUE(countingBridge(*service, first).connected);
    EXPECT_TRUE(countingBridge(*service, second).connected);

    EXPECT_FALSE(service->newConfig());
    for (const tagPROP_ADDR_BF& node : {first, second, group, pwrGroup})
        EXPECT_TRUE(service->isAddrValid(node)) << std::hex << node.raw;

    service->goOffline();
    EXPECT_FALSE(service->isOnline());
    EXPECT_FALSE(countingBridge(*service, first).connected);
    EXPECT_TRUE(service->newConfig());
    CSTLVector<tagPROP_ADDR_BF> list;
    service->getBridges(list, PA_ROOT);
    EXPECT_EQ(list.size(), 0);
    service->getGroups(list);
    EXPECT_EQ(list.size(), 0);
    service->getPwrGroups(list);
    EXPECT_EQ(list.size(), 0);
}

struct SRecordingListener : IUcaChangeNotify {
    void onPropertyChanged(const tagPROP_ADDR_BF& address, uint32_t) override { changed.push_back(address); }
    void onNodeAdded(const tagPROP_ADDR_BF& address) override { added.push_back(address); }
    void onNodeRemoved(const tagPROP_ADDR_BF& address) override { removed.push_back(address); }
    std::vector<tagPROP_ADDR_BF> changed;
    std::vector<tagPROP_ADDR_BF> added;
    std::vector<tagPROP_ADDR_BF> removed;
};

TEST(NetworkServiceSubscription, ListenersHearChangesUnderTheirFilterUntilUnsubscribed)
{
    CNetworkTestService service;
    const tagPROP_ADDR_BF watched = service.addBridge(1);
    const tagPROP_ADDR_BF other = service.addBridge(2);
    const tagPROP_ADDR_BF otherDevice = service.addDevice(other);

    SRecordingListener bridgeListener;
    SRecordingListener everything;
    ASSERT_TRUE(service->subscribe(&bridgeListener, watched));
    ASSERT_TRUE(service->subscribe(&everything, PA_ROOT));

    const tagPROP_ADDR_BF device = service.addDevice(watched);
    service.setLabel(device, "Left");
    service.setLabel(otherDevice, "Right");
    ASSERT_TRUE(service->removeDevice(otherDevice));

    EXPECT_NE(std::find(bridgeListener.added.begin(), bridgeListener.added.end(), device), bridgeListener.added.end());
    EXPECT_NE(std::find(bridgeListener.changed.begin(), bridgeListener.changed.end(), makePA(device, I_CANVAS_LABEL)),
              bridgeListener.changed.end());
    for (const tagPROP_ADDR_BF& heard : bridgeListener.changed)
        EXPECT_EQ(heard.bridge(), watched.bridge()) << std::hex << heard.raw;
    EXPECT_TRUE(bridgeListener.removed.empty());
    EXPECT_NE(std::find(everything.changed.begin(), everything.changed.end(), makePA(otherDevice, I_CANVAS_LABEL)),
              everything.changed.end());
    EXPECT_NE(std::find(everything.removed.begin(), everything.removed.end(), otherDevice), everything.removed.end());

    EXPECT_TRUE(service->unsubscribeAll(&bridgeListener));
    EXPECT_FALSE(service->unsubscribeAll(&bridgeListener));
    const std::size_t heard = bridgeListener.changed.size();
    service.setLabel(device, "Left again");
    EXPECT_EQ(bridgeListener.changed.size(), heard);
    EXPECT_TRUE(service->unsubscribeAll(&everything));
}

} // namespace
