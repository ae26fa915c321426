// One poll cycle of the largest configuration (63 bridges of 60 eight-channel amplifiers,
// 30,240 channels) delivered to a main view: every bridge puts a fast meter and an indicator
// record into its meter-data supplier (as its connection would, without sockets; a stand-in
// decoder writes the channels' words), the real poll engine's thread refreshes the set of every
// channel and hands it to the view, then the user-interface thread takes what the view posted
// and paints. Every channel carries a non-zero indicator word; the meters move every cycle, the
// indicator words either stay (steady) or change every cycle (changing).
//
// The configuration's channel groups (the All group and one per subnet) are the set's groups,
// summarised by the groups themselves, for the views that read the summaries.
//
// Views (first argument): 0 the device list, 1 the power view (power groups above the device
// list), 2 the channel list, 3 the group overview (group strips above rows of channel strips of
// the All group). Figures in CPU time of each thread at 25 cycles a second: poll_core_pct (the
// poll thread: refresh and the view's subscribers), ui_core_pct (posted messages and paints),
// core_pct their sum; the baseline is one core, the target for the whole process under 10%.
// ui_allocs_per_cycle: the user-interface thread's allocations per cycle (malloc and operator
// new), less those of a turn of the event loop with nothing to deliver or paint
// (ui_allocs_idle_turn, the benchmark's own loop and timer).
#include "benchmarks/ui/views/support/LargestShow.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <vector>

#include <QCoreApplication>
#include <QEventLoop>
#include <QInputDevice>
#include <QTimer>
#include <QWidget>

#include "VorUzu/ChannelStatusWords.h"
#include "VorUzu/model/IMeterDataConcentrator.h"
#include "VorUzu/model/Root.h"
#include "benchmarks/document/support/PollFeed.h"
#include "tests/ui/support/BuildFolders.h"
#include "tests/ui/support/allocations/ThreadAllocations.h"
#include "document/AppState.h"
#include "ui/platform/MessageQueue.h"
#include "ui/toolkit/CBitmapPool.h"
#include "ui/views/CAmpChView.h"
#include "ui/views/CAmpGroupView.h"
#include "ui/views/CChannelListView.h"
#include "ui/views/CDeviceListView.h"
#include "ui/views/CGroupView.h"
#include "ui/views/CPowerView.h"
#include "ui/views/CPwrGrpListView.h"

namespace {

using namespace viewbench;
using benchsupport::threadSeconds;

constexpr uint32_t CHANNELS = 8;
constexpr double CYCLES_PER_SECOND = 25.0;

// Every channel's indicator word non-zero (powered, and a byte of its device's record); the
// meter word a level from the fast record, which differs every cycle, without fault or warning.
template <bool changing>
struct DecodeWords {
    void operator()(CMDProcSet::CMDCluster& cluster) const
    {
        const std::span<CMDProcSet::CMDCluster::CEntry> entries = cluster.getEntries();
        const uint8_t* fast = cluster.getFastMeterRecord();
        const uint8_t* indicator = cluster.getIndicatorRecord();
        for (size_t c = 0; c < entries.size(); ++c) {
            if (cluster.isNewFast())
                entries[c].fastMeterWord = uint32_t(fast[4 + c % 3] % 32) << CChannelIndicatorWord::LEVEL_SHIFT;
            if (cluster.isNewIndicator())
                entries[c].indicatorWord =
                    CChannelStatusWord::POWERED | indicator[5 + c % 2] | (changing ? indicator[4] : 0u);
        }
    }
};

// The view under test and the subscribers it hands the poll engine.
struct ShownView {
    std::unique_ptr<QWidget> widget;
    std::vector<IPollSubscriber*> subscribers;
};

ShownView showView(int kind, CTarnixDoc& doc, QWidget& host)
{
    ShownView shown;
    switch (kind) {
    case 0: {
        auto view = std::make_unique<CDeviceListView>(&doc, &host);
        view->onInitialUpdate();
        shown.subscribers = {view.get()};
        shown.widget = std::move(view);
        break;
    }
    case 1: {
        auto view = std::make_unique<CPowerView>(&doc, &host);
        view->onInitialUpdate();
        shown.subscribers = {view->groupList(), view->deviceList()};
        shown.widget = std::move(view);
        break;
    }
    case 2: {
        auto view = std::make_unique<CChannelListView>(&doc, &host);
        view->onInitialUpdate();
        shown.subscribers = {view.get()};
        shown.widget = std::move(view);
        break;
    }
    default: {
        auto view = std::make_unique<ui::CGroupView>(&doc, &host);
        view->onInitialUpdate();
        shown.subscribers = {view->getGroupPane()};
        for (ui::CAmpChView* pane : view->getChannelPanes())
            shown.subscribers.push_back(pane);
        shown.widget = std::move(view);
        break;
    }
    }
    shown.widget->resize(host.size());
    shown.widget->show();
    return shown;
}

// The user-interface thread's share of a cycle: the posted messages, then the paints. The
// platform delivers a window's update request on a timer of its own: a short turn of the event
// loop lets it come (the thread's CPU time does not count the wait).
double uiTurn()
{
    const double start = threadSeconds();
    ui::MessageQueue::instance().deliver();
    QEventLoop loop;
    QTimer::singleShot(10, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return threadSeconds() - start;
}

template <bool changing>
void PollCycle(benchmark::State& state)
{
    using Bridge = pollfeed::FedBridge<DecodeWords<changing>>;
    offscreenApplication();
    ui::getBitmapPool()->setSkinsFolder(uitest::kSkinsFolder);
    require(ui::getBitmapPool()->loadSkin("LightBlue"));
    LargestShow show("volmara-bench-pollcycle");
    CTarnixDoc& doc = show.doc();

    // The set's addresses must be the configuration's own.
    CSTLVector<tagPROP_ADDR_BF> bridgesOfShow;
    doc.getFacade().getBridges(bridgesOfShow, PA_ROOT);
    require(bridgesOfShow.size() == static_cast<int32_t>(BRIDGES));
    for (int32_t b = 0; b < bridgesOfShow.size(); ++b) {
        CSTLVector<tagPROP_ADDR_BF> devices;
        doc.getFacade().getDevices(devices, bridgesOfShow[b]);
        require(bridgesOfShow[b] == makeBridgeAddr(static_cast<uint32_t>(b + 1)) && devices.size() == DEVICES &&
                devices[DEVICES - 1] == withDevice(bridgesOfShow[b], DEVICES));
    }

    CMeterDataService service;
    std::vector<std::unique_ptr<Bridge>> bridges;
    for (uint32_t b = 1; b <= BRIDGES; ++b) {
        bridges.push_back(std::make_unique<Bridge>(b, DEVICES, CHANNELS));
        require(bridges.back()->mds.connectService(&service));
    }
    pollfeed::FedNetwork network(service, BRIDGES, DEVICES, CHANNELS);
    CSTLVector<tagPROP_ADDR_BF> groups;
    doc.getFacade().getGroups(groups);
    require(groups.size() == static_cast<int32_t>(BRIDGES) + 1);
    auto* showNetwork = dynamic_cast<CNetwork*>(&doc.getFacade().network().services());
    require(showNetwork != nullptr);
    for (int32_t g = 0; g < groups.size(); ++g) {
        auto* group = dynamic_cast<IMeterDataConcentrator*>(showNetwork->getRootNode()->findNode(groups[g]));
        require(group != nullptr && service.addSource(group, groups[g]));
    }
    network.setGroups(groups);
    CAppState online;
    online.setMode(CAppState::CMode(CAppState::CMode::ONLINE));
    pollfeed::CyclePause pause;
    CPollEngine engine(network, platform::currentClock(), &pause);
    engine.attach(online);

    auto host = std::make_unique<QWidget>();
    host->resize(1280, 900);
    host->show();
    ShownView shown = showView(static_cast<int>(state.range(0)), doc, *host);
    for (IPollSubscriber* subscriber : shown.subscribers)
        require(engine.subscribe(subscriber));
    // A view may finish what its switch left for later in the following turns (the group
    // overview's strips): that is the switch's cost, not the cycles'.
    do
        uiTurn();
    while (ui::MessageQueue::instance().pending() > 0);

    uint32_t cycle = 0;
    for (auto& bridge : bridges)
        bridge->send(cycle);
    require(engine.start());
    pause.awaitCycles(1);
    // Warm-up: the set's records, the suppliers' layouts and the views' first paints.
    for (int i = 0; i < 8; ++i) {
        ++cycle;
        for (auto& bridge : bridges)
            bridge->send(cycle);
        pause.runCycle();
        uiTurn();
    }

    long idleTurn = uitest::threadAllocations();
    uiTurn();
    idleTurn = uitest::threadAllocations() - idleTurn;

    double pollSeconds = 0;
    double uiSeconds = 0;
    long uiAllocations = 0;
    for (auto _ : state) {
        ++cycle;
        for (auto& bridge : bridges)
            bridge->send(cycle);
        const double polled = pause.runCycle();
        const long allocationsBefore = uitest::threadAllocations();
        const double painted = uiTurn();
        uiAllocations += uitest::threadAllocations() - allocationsBefore;
        pollSeconds += polled;
        uiSeconds += painted;
        state.SetIterationTime(polled + painted);
    }
    engine.stop();
    for (IPollSubscriber* subscriber : shown.subscribers)
        engine.unsubscribe(subscriber);

    // The event loop registered the platform's input devices in a list that goes before the
    // application made once for the run; the application would delete them after it at exit.
    // The windows go first: closing them may register a device again.
    shown.widget.reset();
    host.reset();
    for (const QInputDevice* device : QInputDevice::devices())
        delete device;

    const double perCycle = CYCLES_PER_SECOND * 100.0 / double(state.iterations());
    state.counters["poll_core_pct"] = pollSeconds * perCycle;
    state.counters["ui_core_pct"] = uiSeconds * perCycle;
    state.counters["core_pct"] = (pollSeconds + uiSeconds) * perCycle;
    state.counters["ui_allocs_per_cycle"] = double(uiAllocations) / double(state.iterations()) - double(idleTurn);
    state.counters["ui_allocs_idle_turn"] = double(idleTurn);
}

} // namespace

BENCHMARK_TEMPLATE(PollCycle, false)->Name("PollCycle/steady")->DenseRange(0, 3)->UseManualTime()
    ->Iterations(100)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(PollCycle, true)->Name("PollCycle/changing")->DenseRange(0, 3)->UseManualTime()
    ->Iterations(100)->Unit(benchmark::kMicrosecond);
