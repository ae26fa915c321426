// The frame's main view: there from the start on every way the program starts, and after any
// switch between two views online, the new view's subscribers are polled.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "app/CStartup.h"
#include "document/IPollSubscriber.h"
#include "document/PollEngine.h"
#include "res/ResourceIds.h"
#include "tests/app/support/AppFixture.h"
#include "ui/platform/CView.h"
#include "ui/platform/MessageQueue.h"
#include "ui/platform/Profile.h"
#include "ui/views/CDeviceListView.h"

using namespace apptest;
using CMode = CAppState::CMode;
using CAppView = CAppState::CAppView;

namespace {

class MainViewsTest : public FrameFixture {
public:
    // The ways the program starts.
    void startWithFile() { startUp(true); }
    void startWithEmptyChoice()
    {
        answerDialog<CStartup>(CStartup::CREATE_EMPTY);
        startUp(false);
    }
    void startWithSavedChoice()
    {
        const std::string path = savedConfiguration();
        answerDialog<CStartup>(CStartup::OPEN);
        ui.fileAnswers.push_back(path);
        startUp(false);
    }
    void startLockedOnline()
    {
        const std::string path = savedConfiguration();
        network.bridgesOnNetwork = {ScriptedNetwork::found(1, "127.0.0.2")};
        ui::Profile::writeInt("View Mode", "Cfg Locked", 1);
        ui::Profile::writeString("View Mode", "Last Used File", path);
        ui::Profile::writeInt("View Mode", "Online", 1);
        startUp(false);
    }

protected:
    bool deviceListShown() { return dynamic_cast<CDeviceListView*>(frame->currentView()) != nullptr; }
    CPollEngine& engine() { return static_cast<CPollEngine&>(document->getPollEngine()); }
    // The view's own subscriber and those of the windows inside it (meter panes, detail pages).
    std::vector<IPollSubscriber*> subscribersOf(ui::CView& view)
    {
        std::vector<IPollSubscriber*> found;
        if (auto* own = dynamic_cast<IPollSubscriber*>(&view)) found.push_back(own);
        for (QObject* child : view.findChildren<QObject*>())
            if (auto* subscriber = dynamic_cast<IPollSubscriber*>(child)) found.push_back(subscriber);
        return found;
    }
    // Online with a bridge of one amplifier on each subnet from 1; the first bridge's first
    // channel, which the details show (the power groups select a group of their own).
    PA goOnline(int bridges)
    {
        startUp(true);
        document->setConfirmSyncDirection(false);
        for (int subnet = 1; subnet <= bridges; ++subnet) {
            addBridge(subnet);
            network.bridgesOnNetwork.push_back(ScriptedNetwork::found(subnet, "127.0.0." + std::to_string(subnet + 1)));
        }
        EXPECT_TRUE(document->changeMode(CMode(CMode::ONLINE), true));
        CSTLVector<PA> bridgeList;
        CSTLVector<PA> devices;
        CSTLVector<PA> channels;
        EXPECT_TRUE(document->getFacade().getBridges(bridgeList, PA_ROOT));
        EXPECT_EQ(bridgeList.size(), bridges);
        if (bridgeList.size() == 0 || !document->getFacade().getDevices(devices, bridgeList[0]) || devices.size() == 0 ||
            !document->getFacade().getChannels(channels, devices[0]) || channels.size() == 0)
            return PA_NONE;
        return channels[0];
    }
    void showView(int view, const PA& selection)
    {
        document->setSelection(selection, true);
        ASSERT_TRUE(document->changeView(CAppView(view), true));
        processEvents();
    }
};

TEST_F(MainViewsTest, TheDeviceListIsThereBeforeTheWindowIsFirstShown)
{
    EXPECT_TRUE(deviceListShown());
    EXPECT_TRUE(frame->router().query(res::ID_EDIT_ADD_DEVICE).isEnabled()) << "the view takes Add device";
}

// The synchronisation worker's batch holds polling still on its own thread and starts nothing
// as it ends: the frame starts polling again once it hears that the batch is done, on its own
// thread, where no view is then between stopping polling and subscribing.
TEST_F(MainViewsTest, AfterASynchronisationBatchTheFrameStartsPollingAgain)
{
    const PA channel = goOnline(1);
    ASSERT_NE(channel, PA_NONE);
    showView(CAppView::GROUP_OVERVIEW, channel);
    ASSERT_TRUE(engine().isRunning());

    std::thread([this] {
        document->setSynchronising(true);
        document->setSynchronising(false);
    }).join();
    EXPECT_FALSE(engine().isRunning()) << "started by the end of the batch, away from the frame";

    ui::postMessage(frame->handle(), ui::WM_USER_SYNC_DONE, 1, 0);
    processEvents();
    processEvents();
    EXPECT_TRUE(engine().isRunning());
    ui::CView* view = frame->currentView();
    ASSERT_NE(view, nullptr);
    for (IPollSubscriber* subscriber : subscribersOf(*view))
        EXPECT_TRUE(engine().isSubscribed(subscriber)) << "the views the batch rebuilt are polled";
}

struct Start {
    const char* name;
    void (MainViewsTest::*run)();
};

class MainViewsStartTest : public MainViewsTest, public ::testing::WithParamInterface<Start> {};

TEST_P(MainViewsStartTest, TheDeviceListIsTheViewAfterTheStart)
{
    (this->*GetParam().run)();
    processEvents();
    EXPECT_TRUE(ui.modalRuns.empty()) << "a scripted dialog was not run";
    EXPECT_TRUE(deviceListShown());
    if (!document->isConfigurationLocked()) {
        EXPECT_TRUE(frame->router().query(res::ID_EDIT_ADD_DEVICE).isEnabled()) << "the view takes Add device";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryStart, MainViewsStartTest,
                         ::testing::Values(Start{"FileOnTheCommandLine", &MainViewsTest::startWithFile},
                                           Start{"ChoiceOfAnEmptyConfiguration", &MainViewsTest::startWithEmptyChoice},
                                           Start{"ChoiceOfASavedConfiguration", &MainViewsTest::startWithSavedChoice},
                                           Start{"LockedRestartGoingOnline", &MainViewsTest::startLockedOnline}),
                         [](const ::testing::TestParamInfo<Start>& info) { return std::string(info.param.name); });

// Main views by number: 0 channel list, 1 device list, 2 group overview, 3 power groups, 4 details.
constexpr int kViews = 5;
constexpr const char* kViewNames[kViews] = {"ChannelList", "DeviceList", "GroupOverview", "PowerGroups", "Details"};

class MainViewsSwitchTest : public MainViewsTest, public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(MainViewsSwitchTest, TheNewViewIsPolledAfterASwitchOnline)
{
    const auto [from, to] = GetParam();
    const PA channel = goOnline(1);
    ASSERT_NE(channel, PA_NONE);
    for (const int view : {from, to}) showView(view, channel);

    ui::CView* view = frame->currentView();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(engine().isRunning());
    const std::vector<IPollSubscriber*> subscribers = subscribersOf(*view);
    // The details of the test network's amplifiers have no page that polls; the lists and the
    // group overview always have a subscriber.
    if (to != CAppView::DEVICE_DETAILS) {
        EXPECT_FALSE(subscribers.empty()) << "a view that polls nothing";
    }
    for (IPollSubscriber* subscriber : subscribers)
        EXPECT_TRUE(engine().isSubscribed(subscriber));
}

TEST_P(MainViewsSwitchTest, ASwitchOnlineAsksEachBridgeForItsMeterDataOnce)
{
    // The new view finishes what it posted (its rows, the power view's group) before polling
    // starts: started earlier, polling would be stopped and started again for each of them,
    // each start asking every bridge again and each stop waiting for a bridge's answer.
    const auto [from, to] = GetParam();
    const PA channel = goOnline(2);
    ASSERT_NE(channel, PA_NONE);
    showView(from, channel);
    engine().stop();
    network.forgetMeterModeRequests();

    showView(to, channel);
    processEvents();
    ASSERT_TRUE(engine().isRunning());
    EXPECT_TRUE(network.waitForMeterModeRequests(2));
    processEvents();
    engine().stop();
    std::vector<uint32_t> asked = network.meterModeRequests();
    std::sort(asked.begin(), asked.end());
    CSTLVector<PA> bridges;
    ASSERT_TRUE(document->getFacade().getBridges(bridges, PA_ROOT));
    std::vector<uint32_t> expected;
    for (const PA& bridge : bridges) expected.push_back(bridge.raw);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(asked, expected);
}

std::vector<std::pair<int, int>> everyOrderedPair()
{
    std::vector<std::pair<int, int>> pairs;
    for (int from = 0; from < kViews; ++from)
        for (int to = 0; to < kViews; ++to)
            if (from != to) pairs.emplace_back(from, to);
    return pairs;
}

INSTANTIATE_TEST_SUITE_P(EveryPair, MainViewsSwitchTest, ::testing::ValuesIn(everyOrderedPair()),
                         [](const ::testing::TestParamInfo<std::pair<int, int>>& info) {
                             return std::string(kViewNames[info.param.first]) + "Then" +
                                    kViewNames[info.param.second];
                         });

} // namespace
