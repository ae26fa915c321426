// Filling the device list with the largest configuration (63 bridges of 60 eight-channel
// amplifiers, 3,780 rows), against opening that configuration from its file. Each round opens
// the saved file into the document (the container reads and verifies it, the network service
// builds the tree, the facade takes its groups back), then rebuilds the list: every device's row
// from the facade, the power-group memberships, the sort, the item count, and one paint of the
// rows in sight. Counter "x_open": the fill's median over the open's median (target at most 1).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "VorUzu/Network.h"
#include "VorUzu/model/DeviceType.h"
#include "document/NetworkSession.h"
#include "document/TarnixDoc.h"

namespace {
// The network service stays offline; its Ethernet slot would be the loopback's only. (Before
// Qt's headers, whose keyword macros would rename the slot list.)
CEthServer::CEthSettings loopbackOnly()
{
    CEthServer::CEthSettings settings;
    settings.slots[0] = {true, true};
    return settings;
}
} // namespace

#include <QApplication>

#include "ui/platform/MessageQueue.h"
#include "ui/toolkit/CBitmapPool.h"
#include "ui/views/CDeviceListView.h"

namespace {

using Clock = std::chrono::steady_clock;
using PA = tagPROP_ADDR_BF;

constexpr int BRIDGES = 63;
constexpr int DEVICES = 60;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void require(bool ok)
{
    if (!ok)
        std::abort();
}

QApplication& application()
{
    static int argc = 1;
    static char name[] = "bench_DeviceList";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("FONTCONFIG_FILE", VOLMARA_UI_FONTCONFIG);
    static QApplication app(argc, argv);
    return app;
}

void DeviceList(benchmark::State& state)
{
    application();
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "volmara-bench-devicelist";
    std::filesystem::create_directories(folder);
    // The view keeps its settings: in a folder of the benchmark's own.
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    ui::getBitmapPool()->setSkinsFolder(VOLMARA_SKINS_DIR);
    require(ui::getBitmapPool()->loadSkin("LightBlue"));

    CNetwork network(loopbackOnly());
    network.init();
    {
        CNetworkSession session(network);
        CTarnixDoc doc(session);
        CVorUzuFacade& facade = doc.getFacade();
        for (int subnet = 1; subnet <= BRIDGES; ++subnet) {
            PA bridge;
            require(facade.addBridge(bridge, DEVICE_TYPE_NS::E_P21_RBX24E, subnet));
            for (int d = 0; d < DEVICES; ++d) {
                PA device;
                require(facade.addDevice(device, DEVICE_TYPE_NS::E_P34_M30_8, bridge));
            }
        }
        const std::string path = (folder / "largest.cfa").string();
        require(doc.OnSaveDocument(path));

        QWidget host;
        host.resize(1000, 700);
        CDeviceListView view(&doc, &host);
        view.resize(host.size());
        host.show();
        view.onInitialUpdate();

        std::vector<double> open, fill;
        for (auto _ : state) {
            auto start = Clock::now();
            require(doc.OnOpenDocument(path));
            open.push_back(secondsSince(start));

            start = Clock::now();
            ui::sendMessage(view.handle(), ui::WM_APP_LIST_UPDATE, 0, 0);
            view.list().viewport()->repaint();
            fill.push_back(secondsSince(start));
            require(view.list().getItemCount() == BRIDGES * DEVICES);
            state.SetIterationTime(open.back() + fill.back());
            ui::MessageQueue::instance().deliver();
        }
        state.counters["rows"] = view.list().getItemCount();
        state.counters["ms_open"] = median(open) * 1e3;
        state.counters["ms_fill"] = median(fill) * 1e3;
        state.counters["x_open"] = median(fill) / median(open);
        view.destroyWindow();
    }
    network.goOffline();
    network.shutdown();
    std::filesystem::remove_all(folder);
}

} // namespace

BENCHMARK(DeviceList)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);
