// File > Open of the largest configuration (63 bridges of 60 eight-channel amplifiers) over a
// document that holds it already and whose views had a channel strip for every channel (30,240,
// as the All group's meter view shows them), against opening the same file into an empty
// document, as at start-up, in one run. The strips are made as the meter view makes them
// (hearing the network, without their pictures). Arg "strips": 0 none; 1 made and gone before
// the open (the view was shown, then another); 2 alive through the open (the view is shown; the
// document's rebuild notice replaces them after it). Counters: ms_open, ms_startup (the open
// into an empty document, one before each round's open), x_startup their ratio (target within
// 1.5x), ms_ui the part of the open under test that stays on the user-interface thread (the
// shell runs the document's long work on a thread of its own, as the program's does; the views'
// rebuilds after the open are not in it).
#include "benchmarks/ui/views/support/LargestShow.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "ui/toolkit/CChIndicatorBlock.h"

namespace {

using namespace viewbench;

constexpr double TARGET_RATIO = 1.5;

// The program's shell runs the long work on a thread while the user interface goes on; this
// one waits for it the same way and keeps the time the work took.
class WorkerShell : public doctest::ScriptedShell {
public:
    void runLongWork(const std::function<void()>& work) override
    {
        const auto start = Clock::now();
        std::thread worker(work);
        worker.join();
        workMilliseconds += millisecondsSince(start);
    }
    double workMilliseconds = 0;
};

double openMilliseconds(LargestShow& show)
{
    const auto start = Clock::now();
    require(show.doc().OnOpenDocument(show.path().string()));
    return millisecondsSince(start);
}

using Strips = std::vector<std::unique_ptr<ui::CChIndicatorBlock>>;

Strips stripsOfEveryChannel(CTarnixDoc& doc)
{
    CVorUzuFacade& facade = doc.getFacade();
    Strips strips;
    strips.reserve(size_t(BRIDGES) * DEVICES * 8);
    for (uint32_t bridge = 1; bridge <= BRIDGES; ++bridge) {
        for (uint32_t device = 1; device <= DEVICES; ++device) {
            for (uint32_t channel = 1; channel <= 8; ++channel) {
                const tagPROP_ADDR_BF address = withChannel(withDevice(makeBridgeAddr(bridge), device), channel);
                strips.push_back(std::make_unique<ui::CChIndicatorBlock>(address, facade, facade.network()));
            }
        }
    }
    return strips;
}

void Open(benchmark::State& state)
{
    offscreenApplication();
    LargestShow show("volmara-bench-open");
    WorkerShell shell;
    show.doc().setShell(&shell);
    const long strips = state.range(0);
    // The first open faults the heap's pages in; the figures are those of a warm heap.
    require(show.doc().OnNewDocument());
    openMilliseconds(show);
    // Each round pairs a start-up open with the open under test, so that both see the same
    // period of a shared machine.
    double startup = 0;
    double total = 0;
    double onUiThread = 0;
    for (auto _ : state) {
        require(show.doc().OnNewDocument());
        startup += openMilliseconds(show);
        Strips shown = strips != 0 ? stripsOfEveryChannel(show.doc()) : Strips{};
        if (strips == 1)
            shown.clear();
        shell.workMilliseconds = 0;
        const double ms = openMilliseconds(show);
        onUiThread += ms - shell.workMilliseconds;
        shown.clear();
        state.SetIterationTime(ms / 1e3);
        total += ms;
    }
    const double n = double(state.iterations());
    state.counters["ms_open"] = total / n;
    state.counters["ms_startup"] = startup / n;
    state.counters["ms_ui"] = onUiThread / n;
    state.counters["x_startup"] = total / startup;
    state.counters["x_target"] = total / startup / TARGET_RATIO;
}
BENCHMARK(Open)->Arg(0)->Arg(1)->Arg(2)->ArgName("strips")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
