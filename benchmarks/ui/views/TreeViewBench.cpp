// The configuration tree of the largest network (63 bridges of 60 amplifiers of 8 channels,
// with the All group, the system power group and a group and power group per bridge, as the
// facade keeps them) filled from the document, against opening that configuration from its
// file. Figures of one run: fill_ms (the tree's model and control built from the facade),
// load_ms (the document opens the file: read, verify, rebuild the network), x_load, their
// ratio (target at most 1: filling the tree costs no more than the load), and items, the
// tree's items. The file is opened into an empty document each round. Offscreen Qt.
#include "benchmarks/ui/views/support/LargestShow.h"

#include <benchmark/benchmark.h>

#include <memory>

#include <QWidget>

#include "ui/views/CTreeView.h"

namespace {

using namespace viewbench;

size_t countNodes(const CObjectTree& node)
{
    size_t count = 1;
    for (const auto& child : node.m_children)
        count += countNodes(*child);
    return count;
}

void BM_TreeFillAgainstLoad(benchmark::State& state)
{
    offscreenApplication();
    LargestShow show("volmara-bench-tree");
    QWidget host;
    host.resize(300, 800);
    double fill = 0;
    double load = 0;
    size_t nodes = 0;
    for (auto _ : state) {
        // The file is opened into an empty document, as after the start-up choice.
        require(show.doc().OnNewDocument());
        auto start = Clock::now();
        require(show.doc().OnOpenDocument(show.path().string()));
        load = millisecondsSince(start);

        start = Clock::now();
        auto view = std::make_unique<CTreeView>(&show.doc(), &host);
        view->onInitialUpdate();
        fill = millisecondsSince(start);
        nodes = countNodes(view->objectTree());
        state.SetIterationTime((fill + load) / 1000.0);
    }
    state.counters["fill_ms"] = fill;
    state.counters["load_ms"] = load;
    state.counters["x_load"] = fill / load;
    state.counters["items"] = static_cast<double>(nodes);
}

} // namespace

BENCHMARK(BM_TreeFillAgainstLoad)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
