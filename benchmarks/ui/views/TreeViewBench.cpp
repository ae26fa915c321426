// The configuration tree of the largest network (63 bridges of 60 amplifiers of 8 channels,
// with the All group, the system power group and a group and power group per bridge, as the
// facade keeps them), offscreen Qt.
//
// Filled from the document, against opening that configuration from its file. Figures of one
// run: fill_ms (the tree's model and control built from the facade, only the root open),
// load_ms (the document opens the file: read, verify, rebuild the network), x_load, their ratio
// (target at most 1: filling the tree costs no more than the load), nodes, the nodes of the
// tree's model, items, the control's items, and heap_mb, the memory the tree view holds once
// filled (the heap it takes for the control and its items, and the blocks mapped for its model). The file is opened into an empty document each round.
//
// Rebuilt keeping its state after a change of the configuration (a device renamed), against
// filling it: every folder, group, subnet and device open (the most state a rebuild carries
// over), a channel of the last bridge current and the tree scrolled. Figures: rebuild_ms,
// fill_ms (the tree made and every branch opened) and x_fill, their ratio (the state costs no
// more than the tree itself: target at most 2), and unchanged_ms, a rebuild after the last with
// nothing changed.
//
// Taking up the broadcast after a synchronisation batch, with the tree as a user keeps it (the
// folders and one subnet open, a device of it current): batch_ms, the batch changed nothing the
// tree shows; relabel_ms, it renamed a device of every bridge (what a batch bringing the
// amplifiers' own names does). The tree must show the new names afterwards.
//
// Opening the file with that tree shown, as File > Open does after a new document: the document
// reads the file (load_ms) and the tree takes up the new configuration (tree_ms: the broadcast
// that follows the open and whatever the load's change notifications queued for it). x_load is
// their ratio (target at most 0.5: with the tree shown an open costs at most 1.5 times the
// load).
#include "benchmarks/ui/views/support/LargestShow.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QScrollBar>
#include <QTreeWidgetItem>
#include <QTreeWidgetItemIterator>
#include <QWidget>

#include "ui/views/CTreeCtrlEx.h"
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

size_t countItems(QTreeWidget& tree)
{
    size_t count = 0;
    for (QTreeWidgetItemIterator it(&tree); *it != nullptr; ++it)
        ++count;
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
    double heap = 0;
    size_t nodes = 0;
    size_t items = 0;
    for (auto _ : state) {
        // The file is opened into an empty document, as after the start-up choice.
        require(show.doc().OnNewDocument());
        auto start = Clock::now();
        require(show.doc().OnOpenDocument(show.path().string()));
        load = millisecondsSince(start);

        const size_t heapBefore = heapInUse();
        start = Clock::now();
        auto view = std::make_unique<CTreeView>(&show.doc(), &host);
        view->onInitialUpdate();
        fill = millisecondsSince(start);
        heap = static_cast<double>(heapInUse() - heapBefore + view->objectTree().storeBytes()) / 1e6;
        nodes = countNodes(view->objectTree());
        items = countItems(view->treeCtrl());
        state.SetIterationTime((fill + load) / 1000.0);
    }
    state.counters["fill_ms"] = fill;
    state.counters["load_ms"] = load;
    state.counters["x_load"] = fill / load;
    state.counters["nodes"] = static_cast<double>(nodes);
    state.counters["items"] = static_cast<double>(items);
    state.counters["heap_mb"] = heap;
}

// The show opened into the document, and a tree view over it filled in a shown window.
struct OpenedShow {
    explicit OpenedShow(const char* folder) : show(folder)
    {
        host.resize(300, 800);
        host.show();
        require(show.doc().OnNewDocument());
        require(show.doc().OnOpenDocument(show.path().string()));
    }
    CTreeView& fillTree()
    {
        view = std::make_unique<CTreeView>(&show.doc(), &host);
        view->onInitialUpdate();
        view->resize(host.size());
        return *view;
    }

    LargestShow show;
    QWidget host;
    std::unique_ptr<CTreeView> view;
};

void BM_TreeRebuildKeepingState(benchmark::State& state)
{
    offscreenApplication();
    OpenedShow opened("volmara-bench-tree-rebuild");

    // The tree filled with every branch open: a branch's items are made when it opens.
    auto start = Clock::now();
    CTreeView& view = opened.fillTree();
    CTreeCtrlEx& tree = view.treeCtrl();
    tree.expandAll();
    const double fill = millisecondsSince(start);
    QTreeWidgetItem* network = tree.topLevelItem(0)->child(2);
    QTreeWidgetItem* lastDevice = network->child(network->childCount() - 1)->child(DEVICES - 1);
    tree.setCurrentItem(lastDevice->child(3));
    tree.scrollToItem(lastDevice->child(3));
    const int scrolled = tree.verticalScrollBar()->value();

    // A device renamed before each round: the rebuild has a change to take up.
    const tagPROP_ADDR_BF renamed = CTreeCtrlEx::nodeOf(lastDevice)->m_address;
    int round = 0;
    double rebuild = 0;
    for (auto _ : state) {
        const CSTLString name(("Round " + std::to_string(++round)).c_str());
        require(opened.show.doc().getFacade().setProperty(makePA(renamed, I_CANVAS_LABEL), name));
        start = Clock::now();
        view.onViewChange(nullptr, IView::E_CONFIG_CHANGED, PA_ROOT);
        rebuild = millisecondsSince(start);
        state.SetIterationTime(rebuild / 1000.0);
    }
    // And once more with nothing changed, as after a synchronisation that brought nothing new.
    start = Clock::now();
    view.onViewChange(nullptr, IView::E_CONFIG_CHANGED, PA_ROOT);
    const double unchanged = millisecondsSince(start);
    // A rebuild that lost the state would be cheap: the figure counts only when it kept it.
    const CObjectTree* current = CTreeCtrlEx::nodeOf(tree.currentItem());
    require(current != nullptr && current->m_nKind == CObjectTree::E_CHANNEL);
    require(tree.verticalScrollBar()->value() == scrolled);
    state.counters["rebuild_ms"] = rebuild;
    state.counters["fill_ms"] = fill;
    state.counters["x_fill"] = rebuild / fill;
    state.counters["unchanged_ms"] = unchanged;
}

void BM_TreeAfterSynchronisation(benchmark::State& state)
{
    offscreenApplication();
    OpenedShow opened("volmara-bench-tree-sync");
    CTreeView& view = opened.fillTree();
    CTreeCtrlEx& tree = view.treeCtrl();
    QTreeWidgetItem* root = tree.topLevelItem(0);
    for (int folder = 0; folder < root->childCount(); ++folder)
        root->child(folder)->setExpanded(true);
    QTreeWidgetItem* subnet = root->child(2)->child(0);
    subnet->setExpanded(true);
    tree.setCurrentItem(subnet->child(0));

    CVorUzuFacade& facade = opened.show.doc().getFacade();
    std::vector<tagPROP_ADDR_BF> renamed;
    for (int bridge = 0; bridge < root->child(2)->childCount(); ++bridge) {
        const CObjectTree& node = *CTreeCtrlEx::nodeOf(root->child(2)->child(bridge));
        renamed.push_back(node.m_children[DEVICES / 2]->m_address);
    }
    int round = 0;
    double batch = 0;
    double relabel = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        view.onViewChange(nullptr, IView::E_CONFIG_CHANGED, PA_ROOT);
        batch = millisecondsSince(start);
        const std::string name = "Amp " + std::to_string(++round);
        for (const tagPROP_ADDR_BF& device : renamed)
            require(facade.setProperty(makePA(device, I_CANVAS_LABEL), CSTLString(name.c_str())));
        start = Clock::now();
        view.onViewChange(nullptr, IView::E_CONFIG_CHANGED, PA_ROOT);
        relabel = millisecondsSince(start);
        state.SetIterationTime((batch + relabel) / 1000.0);
        // Whichever way the tree took the change up, the shown device has its new name.
        const CObjectTree* shown = CTreeCtrlEx::nodeOf(tree.topLevelItem(0)->child(2)->child(0))->m_children[DEVICES / 2];
        require(shown->m_pItem != nullptr && shown->m_pItem->text(0).toStdString() == name);
    }
    state.counters["batch_ms"] = batch;
    state.counters["relabel_ms"] = relabel;
}

void BM_TreeAfterOpen(benchmark::State& state)
{
    offscreenApplication();
    OpenedShow opened("volmara-bench-tree-open");
    LargestShow& show = opened.show;
    CTreeView& view = opened.fillTree();
    view.treeCtrl().expandAll();

    double load = 0;
    double tree = 0;
    const auto takeUp = [&view] {
        view.onViewChange(nullptr, IView::E_CONFIG_CHANGED, PA_ROOT);
        for (int round = 0; round < 4; ++round)
            QCoreApplication::sendPostedEvents();
    };
    for (auto _ : state) {
        // From an empty document, as after the start-up choice: the tree has all to build.
        require(show.doc().OnNewDocument());
        takeUp();
        auto start = Clock::now();
        require(show.doc().OnOpenDocument(show.path().string()));
        load = millisecondsSince(start);
        start = Clock::now();
        takeUp();
        tree = millisecondsSince(start);
        state.SetIterationTime((load + tree) / 1000.0);
    }
    state.counters["load_ms"] = load;
    state.counters["tree_ms"] = tree;
    state.counters["x_load"] = tree / load;
}

} // namespace

BENCHMARK(BM_TreeFillAgainstLoad)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeRebuildKeepingState)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeAfterSynchronisation)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeAfterOpen)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
