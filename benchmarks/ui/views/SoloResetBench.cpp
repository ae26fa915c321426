// The reset of every solo that going online starts with, over the largest configuration (63
// bridges of 60 eight-channel amplifiers, 30,240 channels, all of them in the All group), through
// the document's facade with the model's listeners alive (the model's own nodes, the document and
// the views). Before each reset, untimed, either nothing is soloed or the All group is: its end
// changes each channel's group solo and total solo, the most a reset can announce. It runs on the
// user-interface thread as the F8 press does, and the target is no stall of it over 100 ms: the
// iteration's time is the reset itself (cpu_ms its CPU); the turns of the event loop that handle
// what the listeners posted follow (longest_turn_ms), not timed.
// First argument, the view, each next to the configuration tree as in the main window: 0 the
// device list, 1 the power view, 2 the channel list, 3 the group overview. Second: 0 nothing
// soloed, 1 the All group soloed.
#include "benchmarks/ui/views/support/LargestShow.h"
#include "benchmarks/core/support/CpuTime.h"
#include "core/STLVector.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

#include <QApplication>
#include <QInputDevice>
#include <QWidget>

#include "tests/ui/support/BuildFolders.h"
#include "ui/platform/MessageQueue.h"
#include "ui/toolkit/CBitmapPool.h"
#include "ui/views/CChannelListView.h"
#include "ui/views/CDeviceListView.h"
#include "ui/views/CGroupView.h"
#include "ui/views/CPowerView.h"
#include "ui/views/CTreeView.h"

namespace {

using namespace viewbench;

template <typename View>
std::unique_ptr<QWidget> shown(CTarnixDoc& doc, QWidget& host)
{
    auto view = std::make_unique<View>(&doc, &host);
    view->onInitialUpdate();
    view->resize(host.size());
    view->show();
    return view;
}

std::unique_ptr<QWidget> mainView(int kind, CTarnixDoc& doc, QWidget& host)
{
    switch (kind) {
    case 0: return shown<CDeviceListView>(doc, host);
    case 1: return shown<CPowerView>(doc, host);
    case 2: return shown<CChannelListView>(doc, host);
    default: return shown<ui::CGroupView>(doc, host);
    }
}

// Runs the event loop until nothing is left for it; the longest turn in ms.
double settle()
{
    double longest = 0;
    do {
        const Clock::time_point turn = Clock::now();
        ui::MessageQueue::instance().deliver();
        QApplication::processEvents();
        longest = std::max(longest, millisecondsSince(turn));
    } while (ui::MessageQueue::instance().pending() > 0);
    return longest;
}

void SoloReset(benchmark::State& state)
{
    offscreenApplication();
    ui::getBitmapPool()->setSkinsFolder(uitest::kSkinsFolder);
    require(ui::getBitmapPool()->loadSkin("LightBlue"));
    LargestShow show("volmara-bench-soloreset");
    auto host = std::make_unique<QWidget>();
    host->resize(1280, 900);
    host->show();
    std::unique_ptr<QWidget> tree = shown<CTreeView>(show.doc(), *host);
    std::unique_ptr<QWidget> view = mainView(static_cast<int>(state.range(0)), show.doc(), *host);
    settle();

    double cpuSeconds = 0;
    double longestTurnMs = 0;
    tagPROP_ADDR_BF allGroup = PA_ROOT;
    CSTLVector<tagPROP_ADDR_BF> groups;
    show.doc().getFacade().getGroups(groups);
    for (int32_t i = 0; i < groups.size(); ++i) {
        if (show.doc().getFacade().isAllGroup(groups[i]))
            allGroup = groups[i];
    }
    require(allGroup != PA_ROOT);
    const bool soloAll = state.range(1) != 0;

    for (auto _ : state) {
        if (soloAll) {
            state.PauseTiming();
            require(show.doc().getFacade().setProperty(makePA(allGroup, I_SOLO_GRP_IND), 1));
            settle();
            state.ResumeTiming();
        }
        const Clock::time_point start = Clock::now();
        const double cpuStart = benchsupport::threadSeconds();
        show.doc().getFacade().resetSolos();
        cpuSeconds += benchsupport::threadSeconds() - cpuStart;
        state.SetIterationTime(millisecondsSince(start) / 1000.0);
        longestTurnMs = std::max(longestTurnMs, settle());
    }
    view.reset();
    tree.reset();
    host.reset();
    for (const QInputDevice* device : QInputDevice::devices())
        delete device;
    state.counters["cpu_ms"] = cpuSeconds * 1000.0 / static_cast<double>(state.iterations());
    state.counters["longest_turn_ms"] = longestTurnMs;
}

} // namespace

BENCHMARK(SoloReset)->ArgsProduct({{0, 1, 2, 3}, {0, 1}})->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
