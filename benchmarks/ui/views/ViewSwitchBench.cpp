// Switching to each main view over the largest configuration (63 bridges of 60 eight-channel
// amplifiers, 30,240 channels), offline: the view made and given its initial update as the frame
// does it, shown and painted once (shown_ms), and the view ended again (ended_ms). The target is
// no stall of the user-interface thread over 100 ms, so shown_ms + ended_ms is held against
// 100 ms. Views (the argument): 0 the device list, 1 the power view, 2 the channel list, 3 the
// group overview. Online the views read the same network through its locks, which the service
// threads hold at times: this benchmark shows what a switch computes, not what it waits for.
#include "benchmarks/ui/views/support/LargestShow.h"

#include <benchmark/benchmark.h>

#include <memory>

#include <QApplication>
#include <QInputDevice>
#include <QWidget>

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
    ui::getBitmapPool()->setSkinsFolder(VOLMARA_SKINS_DIR);
    require(ui::getBitmapPool()->loadSkin("LightBlue"));
    LargestShow show("volmara-bench-viewswitch");
    auto host = std::make_unique<QWidget>();
    host->resize(1280, 900);
    host->show();
    QApplication::processEvents();

    double shownMs = 0;
    double endedMs = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        std::unique_ptr<QWidget> view = makeView(static_cast<int>(state.range(0)), show.doc(), *host);
        view->resize(host->size());
        view->show();
        view->repaint();
        QApplication::processEvents();
        const double shown = millisecondsSince(start);
        const Clock::time_point ending = Clock::now();
        view->close();
        view.reset();
        QApplication::processEvents();
        const double ended = millisecondsSince(ending);
        shownMs += shown;
        endedMs += ended;
        state.SetIterationTime((shown + ended) / 1000.0);
    }
    host.reset();
    for (const QInputDevice* device : QInputDevice::devices())
        delete device;
    const auto rounds = static_cast<double>(state.iterations());
    state.counters["shown_ms"] = shownMs / rounds;
    state.counters["ended_ms"] = endedMs / rounds;
}

} // namespace

BENCHMARK(ViewSwitch)->DenseRange(0, 3)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
