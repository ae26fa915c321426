// Filling the device list with the largest configuration (63 bridges of 60 eight-channel
// amplifiers, 3,780 rows), against opening that configuration from its file. Each round opens
// the saved file into the document (the container reads and verifies it, the network service
// builds the tree, the facade takes its groups back), then rebuilds the list: every device's row
// from the facade, the power-group memberships, the sort, the item count, and one paint of the
// rows in sight. Counter "x_open": the fill's median over the open's median (target at most 1).
#include "benchmarks/ui/views/support/LargestShow.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include <QWidget>

#include "tests/ui/support/BuildFolders.h"
#include "ui/platform/MessageQueue.h"
#include "ui/toolkit/CBitmapPool.h"
#include "ui/views/CDeviceListView.h"

namespace {

using namespace viewbench;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void DeviceList(benchmark::State& state)
{
    offscreenApplication();
    ui::getBitmapPool()->setSkinsFolder(uitest::kSkinsFolder);
    require(ui::getBitmapPool()->loadSkin("LightBlue"));
    LargestShow show("volmara-bench-devicelist");
    CTarnixDoc& doc = show.doc();

    QWidget host;
    host.resize(1000, 700);
    CDeviceListView view(&doc, &host);
    view.resize(host.size());
    host.show();
    view.onInitialUpdate();

    std::vector<double> open, fill;
    for (auto _ : state) {
        auto start = Clock::now();
        require(doc.OnOpenDocument(show.path().string()));
        open.push_back(millisecondsSince(start));

        start = Clock::now();
        ui::sendMessage(view.handle(), ui::WM_APP_LIST_UPDATE, 0, 0);
        view.list().viewport()->repaint();
        fill.push_back(millisecondsSince(start));
        require(view.list().getItemCount() == BRIDGES * DEVICES);
        state.SetIterationTime((open.back() + fill.back()) / 1000.0);
        ui::MessageQueue::instance().deliver();
    }
    state.counters["rows"] = view.list().getItemCount();
    state.counters["ms_open"] = median(open);
    state.counters["ms_fill"] = median(fill);
    state.counters["x_open"] = median(fill) / median(open);
    view.destroyWindow();
}

} // namespace

BENCHMARK(DeviceList)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);
