// Switching to each main view over the largest configuration (63 bridges of 60 eight-channel
// amplifiers, 30,240 channels), offline: the view made and given its initial update as the frame
// does it, shown and painted once (shown_ms); then the turns of the event loop in which it
// finishes what it left for later (longest_turn_ms, and filled_ms from the start until nothing
// is left), and the view ended again (ended_ms). The target is no stall of the user-interface
// thread over 100 ms: the iteration's time is the longest of shown, a later turn and ending.
// Views (the argument): 0 the device list, 1 the power view, 2 the channel list, 3 the group
// overview. Online the views read the same network through its locks, which the service
// threads hold at times: this benchmark shows what a switch computes, not what it waits for.
#include "benchmarks/ui/views/support/LargestShow.h"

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

namespace {

using namespace viewbench;

std::unique_ptr<QWidget> makeView(int kind, CTarnixDoc& doc, QWidget& host)
{
    switch (kind) {
    case 0: {
        auto view = std::make_unique<CDeviceListView>(&doc, &host);
        view->onInitialUpdate();
        return view;
    }
    case 1: {
        auto view = std::make_unique<CPowerView>(&doc, &host);
        view->onInitialUpdate();
        return view;
    }
    case 2: {
        auto view = std::make_unique<CChannelListView>(&doc, &host);
        view->onInitialUpdate();
        return view;
    }
    default: {
        auto view = std::make_unique<ui::CGroupView>(&doc, &host);
        view->onInitialUpdate();
        return view;
    }
    }
}

void ViewSwitch(benchmark::State& state)
{
    offscreenApplication();
    ui::getBitmapPool()->setSkinsFolder(uitest::kSkinsFolder);
    require(ui::getBitmapPool()->loadSkin("LightBlue"));
    LargestShow show("volmara-bench-viewswitch");
    auto host = std::make_unique<QWidget>();
    host->resize(1280, 900);
    host->show();
    QApplication::processEvents();

    double shownMs = 0;
    double longestTurnMs = 0;
    double filledMs = 0;
    double endedMs = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        std::unique_ptr<QWidget> view = makeView(static_cast<int>(state.range(0)), show.doc(), *host);
        view->resize(host->size());
        view->show();
        view->repaint();
        const double shown = millisecondsSince(start);
        double longestTurn = 0;
        while (ui::MessageQueue::instance().pending() > 0) {
            const Clock::time_point turn = Clock::now();
            ui::MessageQueue::instance().deliver();
            QApplication::processEvents();
            longestTurn = std::max(longestTurn, millisecondsSince(turn));
        }
        const double filled = millisecondsSince(start);
        const Clock::time_point ending = Clock::now();
        view->close();
        view.reset();
        QApplication::processEvents();
        const double ended = millisecondsSince(ending);
        shownMs += shown;
        longestTurnMs = std::max(longestTurnMs, longestTurn);
        filledMs += filled;
        endedMs += ended;
        state.SetIterationTime(std::max({shown, longestTurn, ended}) / 1000.0);
    }
    host.reset();
    for (const QInputDevice* device : QInputDevice::devices())
        delete device;
    const auto rounds = static_cast<double>(state.iterations());
    state.counters["shown_ms"] = shownMs / rounds;
    state.counters["longest_turn_ms"] = longestTurnMs;
    state.counters["filled_ms"] = filledMs / rounds;
    state.counters["ended_ms"] = endedMs / rounds;
}

} // namespace

BENCHMARK(ViewSwitch)->DenseRange(0, 3)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
