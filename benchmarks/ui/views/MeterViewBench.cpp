// A channel meter view of 512 strips (two bridges of 32 eight-channel amplifiers, the All group)
// with every meter moving: each frame the poll data gives every channel a new level (the poll
// thread's work), the clock moves on 40 ms, and the pane paints (meters falling by the time
// between paints) into an image, on Qt's offscreen platform.
//
// Two areas: the whole surface of the 512 strips, and a window of 1920 pixels (the strips a
// wide screen shows, the other meters moving unseen). Figures, in CPU time of the thread:
// poll_us (the poll data of every strip) and paint_us per frame; core_pct, the share of one core
// of both at 25 frames a second (target under 20 %); and x_copy, the paint's time over copying
// the same pixels from a prepared image (copy_us; target within 3x).
#include "VorUzu/model/IMeterDataService.h"
#include "document/TarnixDoc.h"
#include "tests/document/support/TreeNetwork.h"
#include "benchmarks/core/support/CpuTime.h"
#include "benchmarks/ui/views/support/LargestShow.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <vector>

#include <QApplication>
#include <QImage>

#include "core/STLVector.h"
#include "platform/Clock.h"
#include "tests/ui/support/BuildFolders.h"
#include "ui/platform/Dc.h"
#include "ui/toolkit/CBitmapPool.h"
#include "ui/views/CAmpChView.h"

namespace {

constexpr int BRIDGES = 2;
constexpr int AMPS_PER_BRIDGE = 32;
constexpr int CHANNELS = 8;
constexpr double FRAMES_PER_SECOND = 25.0;
constexpr uint32_t FRAME_MS = 40;
constexpr double TARGET_PCT = 20.0;
constexpr int SCREEN_WIDTH = 1920;

using benchsupport::threadSeconds;

// The document, its view of the All group and the poll records of every channel.
class Scene {
public:
    Scene() : clockInUse(clock)
    {
        viewbench::offscreenApplication();
        ui::getBitmapPool()->setSkinsFolder(uitest::kSkinsFolder);
        loaded = ui::getBitmapPool()->loadSkin("LightBlue");
        CVorUzuFacade& facade = doc.getFacade();
        for (int b = 1; b <= BRIDGES; ++b) {
            tagPROP_ADDR_BF bridge;
            facade.addBridge(bridge, doctest::TreeNetwork::BRIDGE_TYPE, b);
            for (int d = 0; d < AMPS_PER_BRIDGE; ++d) {
                tagPROP_ADDR_BF device;
                facade.addDevice(device, doctest::TreeNetwork::AMP_TYPE, bridge);
                for (int c = 1; c <= CHANNELS; ++c)
                    addresses.push_back(withChannel(device, static_cast<uint32_t>(c)));
            }
        }
        view = std::make_unique<ui::CAmpChView>(&doc);
        view->resize(SCREEN_WIDTH, 400);
        view->onInitialUpdate();
        CSTLVector<tagPROP_ADDR_BF> groups;
        facade.getGroups(groups);
        for (int32_t i = 0; i < groups.size(); ++i)
            if (facade.isAllGroup(groups[i]))
                view->selectGroup(groups[i]);
        records.resize(addresses.size());
        for (size_t n = 0; n < addresses.size(); ++n) {
            records[n].address = addresses[n];
            records[n].present = true;
            records[n].fastChanged = &changed;
            records[n].indicatorChanged = &changed;
            values.push_back(&records[n]);
        }
        set = {0, &values, &summaries};
    }
    ~Scene() { view->destroyWindow(); }

    size_t strips()
    {
        const auto guard = view->lock();
        return view->blocks().size();
    }
    // One poll cycle: every channel a level of its own that moves from frame to frame.
    void poll(int frame)
    {
        for (size_t n = 0; n < records.size(); ++n) {
            const uint32_t level = static_cast<uint32_t>((n * 7 + static_cast<size_t>(frame) * 3) % 32);
            records[n].fastMeterWord = level << 5;
        }
        view->onPollData(&set);
    }
    void paint(QImage& target, const ui::Rect& area)
    {
        clock.advance(FRAME_MS);
        ui::Dc dc(&target);
        view->paint(dc, area, -area.left, -area.top);
    }

    platform::TestClock clock{1000};
    platform::ScopedClock clockInUse;
    doctest::TreeNetwork network;
    CTarnixDoc doc{network};
    bool loaded = false;
    std::vector<tagPROP_ADDR_BF> addresses;
    std::unique_ptr<ui::CAmpChView> view;
    uint32_t changed = 1;
    std::vector<IMeterDataService::CMDValue> records;
    std::vector<IMeterDataService::CMDValue*> values;
    std::vector<IMeterDataService::CMDSummary*> summaries;
    IMeterDataService::CSetHandle set;
};

Scene& scene()
{
    static Scene instance;
    return instance;
}

// range(0): 0 the whole surface, 1 a screen-wide window.
void BM_MeterViewFrame(benchmark::State& state)
{
    Scene& s = scene();
    if (!s.loaded || s.strips() != BRIDGES * AMPS_PER_BRIDGE * CHANNELS) {
        state.SkipWithError("the skin or the strips are missing");
        return;
    }
    const int height = s.view->totalSize().height();
    const int width = state.range(0) == 0 ? s.view->totalSize().width() : SCREEN_WIDTH;
    const ui::Rect area{0, 0, width, height};
    QImage target(width, height, QImage::Format_RGB32);

    // The baseline: the same pixels copied from a prepared image.
    s.paint(target, area);
    const QImage prepared = target.copy();
    constexpr int COPIES = 20;
    const double copyStart = threadSeconds();
    for (int n = 0; n < COPIES; ++n) {
        ui::Dc dc(&target);
        dc.bitBlt(0, 0, width, height, prepared, 0, 0);
    }
    const double copySeconds = (threadSeconds() - copyStart) / COPIES;

    int frame = 0;
    double pollCpu = 0;
    double paintCpu = 0;
    for (auto _ : state) {
        const double start = threadSeconds();
        s.poll(frame++);
        const double polled = threadSeconds();
        s.paint(target, area);
        paintCpu += threadSeconds() - polled;
        pollCpu += polled - start;
        benchmark::DoNotOptimize(target.constBits());
    }
    const double iterations = double(state.iterations());
    const double perPaint = paintCpu / iterations;
    const double perFrame = (pollCpu + paintCpu) / iterations;
    state.counters["strips"] = double(s.strips());
    state.counters["pixels"] = double(width) * height;
    state.counters["poll_us"] = pollCpu / iterations * 1e6;
    state.counters["paint_us"] = perPaint * 1e6;
    state.counters["core_pct"] = perFrame * FRAMES_PER_SECOND * 100.0;
    state.counters["x_target"] = perFrame * FRAMES_PER_SECOND * 100.0 / TARGET_PCT;
    state.counters["copy_us"] = copySeconds * 1e6;
    state.counters["x_copy"] = perPaint / copySeconds;
}
BENCHMARK(BM_MeterViewFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
