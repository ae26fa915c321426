// The configuration tree of the largest network (63 bridges of 60 amplifiers of 8 channels,
// with the All group, the system power group and a group and power group per bridge, as the
// facade keeps them) filled from the document, against opening that configuration from its
// file. Figures of one run: fill_ms (the tree's model and control built from the facade),
// load_ms (the document opens the file: read, verify, rebuild the network), x_load, their
// ratio (target at most 1: filling the tree costs no more than the load), and items, the
// tree's items. The file is opened into an empty document each round. Offscreen Qt.
#include "document/NetworkSession.h"
#include "document/TarnixDoc.h"
#include "tests/document/support/ScriptedShell.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include <QApplication>
#include <QWidget>

#include "VorUzu/model/DeviceType.h"
#include "core/STLVector.h"
#include "platform/Clock.h"
#include "ui/views/CTreeView.h"

namespace {

using Clock = std::chrono::steady_clock;
using PA = tagPROP_ADDR_BF;

constexpr int BRIDGES = 63;
constexpr int DEVICES = 60;

void require(bool ok)
{
    if (!ok)
        std::abort();
}

size_t countNodes(const CObjectTree& node)
{
    size_t count = 1;
    for (const auto& child : node.m_children)
        count += countNodes(*child);
    return count;
}

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

QApplication& application()
{
    static int argc = 1;
    static char name[] = "bench_TreeView";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("FONTCONFIG_FILE", VOLMARA_UI_FONTCONFIG);
    static QApplication app(argc, argv);
    return app;
}

CEthServer::CEthSettings loopbackOnly()
{
    CEthServer::CEthSettings settings;
    settings.slots[0] = {true, true};
    return settings;
}

// A network service of its own, ready before the document's facade subscribes to it.
class CInitialisedNetwork {
public:
    explicit CInitialisedNetwork(platform::IClock& clock) : m_network(loopbackOnly(), clock) { m_network.init(); }
    ~CInitialisedNetwork()
    {
        m_network.goOffline();
        m_network.shutdown();
    }
    CInitialisedNetwork(const CInitialisedNetwork&) = delete;
    CInitialisedNetwork& operator=(const CInitialisedNetwork&) = delete;
    CNetwork& network() { return m_network; }

private:
    CNetwork m_network;
};

// The document over that service, holding the largest configuration, saved once to a file.
class CLargestShow {
public:
    CLargestShow() : m_network(m_clock), m_session(m_network.network()), m_doc(m_session, m_clock)
    {
        m_doc.setShell(&m_shell);
        CVorUzuFacade& facade = m_doc.getFacade();
        for (int subnet = 1; subnet <= BRIDGES; ++subnet) {
            PA bridge;
            require(facade.addBridge(bridge, DEVICE_TYPE_NS::E_P21_RBX24E, subnet));
            for (int d = 0; d < DEVICES; ++d) {
                PA device;
                require(facade.addDevice(device, DEVICE_TYPE_NS::E_P34_M30_8, bridge));
            }
        }
        m_path = std::filesystem::temp_directory_path() / "volmara-bench-tree.cfa";
        require(m_doc.OnSaveDocument(m_path.string()));
    }
    ~CLargestShow() { std::filesystem::remove(m_path); }
    CLargestShow(const CLargestShow&) = delete;
    CLargestShow& operator=(const CLargestShow&) = delete;

    CTarnixDoc& doc() { return m_doc; }
    const std::filesystem::path& path() const { return m_path; }

private:
    platform::TestClock m_clock;
    CInitialisedNetwork m_network;
    CNetworkSession m_session;
    doctest::ScriptedShell m_shell;
    CTarnixDoc m_doc;
    std::filesystem::path m_path;
};

void BM_TreeFillAgainstLoad(benchmark::State& state)
{
    application();
    CLargestShow show;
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
