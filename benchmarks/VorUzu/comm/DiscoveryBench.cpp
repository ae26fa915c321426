// A bridge search on a quiet network: the real Ethernet server and discovery on the Local Host
// slot, with no bridge (`bridges:0`) or one simulated bridge (`bridges:1`, the bridge simulator
// on the loopback) and nothing else sending. Each iteration is one whole search, as F8 runs it on
// one adapter: the first query goes out, the rounds run until one brings no new bridge (two
// rounds in both cases: a bridge found in the first round ends the search after the second).
// Counters: mean_ms and max_ms of a search, and found (bridges found per search; 0 or 1).
// Baseline: two query rounds of 100 ms, the least a search can take (x_two_rounds = mean / 200).
#include <benchmark/benchmark.h>

#include "VorUzu/comm/EthServer.h"
#include "VorUzu/comm/EthServerNode.h"
#include "VorUzu/model/BridgeInfo.h"
#include "platform/LocalAdapters.h"
#include "tests/VorUzu/comm/support/Loopback.h"
#include "tests/bridgesim/harness/SimulatorProcess.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kTwoRoundsMs = 2 * CEthServerNode::QUERY_INTERVAL * 10.0;

void QuietSearch(benchmark::State& state)
{
    platform::FixedLocalAdapters noAdapters;
    platform::ScopedLocalAdapters scopedAdapters{noAdapters};
    std::unique_ptr<bridgesim::SimulatorProcess> sim;
    if (state.range(0) > 0) {
        sim = std::make_unique<bridgesim::SimulatorProcess>(
            std::vector<std::string>{"--bridges", "1", "--rate", "0", "--status-period", "100000"});
        if (!sim->start()) {
            state.SkipWithError(("bridge simulator: " + sim->error()).c_str());
            return;
        }
    }
    CEthServer server(transport_test::loopbackOnly());
    if (server.getAdapters().empty()) {
        state.SkipWithError("the Local Host slot did not open (127.0.0.1:65102 in use?)");
        return;
    }
    double total = 0;
    double longest = 0;
    size_t found = 0;
    int searches = 0;
    for (auto _ : state) {
        CEthServerNode node(nullptr, &server);
        std::vector<CBridgeInfo> bridges;
        const auto start = Clock::now();
        node.queryForBridges(bridges);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        state.SetIterationTime(ms / 1000.0);
        total += ms;
        longest = std::max(longest, ms);
        found += bridges.size();
        ++searches;
    }
    if (searches == 0)
        return;
    state.counters["mean_ms"] = total / searches;
    state.counters["max_ms"] = longest;
    state.counters["found"] = static_cast<double>(found) / searches;
    state.counters["x_two_rounds"] = total / searches / kTwoRoundsMs;
}
BENCHMARK(QuietSearch)->ArgName("bridges")->Arg(0)->Arg(1)->Iterations(8)->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
