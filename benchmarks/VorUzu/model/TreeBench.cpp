// The network tree at its largest: 63 bridges, each with its limit of 60 devices of 8
// channels (30,240 channels). Figures, each also as a ratio to its target (counter "x_target",
// below 1 is within it):
//   Memory       whole tree of stand-in nodes in MB (target 100 MB), and bytes per channel
//   Lookup       ns per node lookup by address, every node in address and in random order
//                (target 100 ns)
//   Dispatch     ns per property change dispatched among 1,000 subscribers with filters of
//                every kind (target 1 us)
//   Build        the tree of the model's own nodes with groups (the All group, the system
//                power group, an output and a power group per bridge), every node listening as
//                it does in the program, against the same tree built by a root that takes no
//                subscription, in one run (counter "x_silent", target within 2x)
//   Change       ns per change of one channel property in the full tree of the model's own
//                nodes (target 1 us), without groups (one listener hears it: its device) and
//                with them (its device, the All group and its bridge's group hear it)
//   ChangeAfterViews the same change with groups after 30,000 listeners of the whole tree (the
//                strips of a large meter view) subscribed and unsubscribed one by one, against
//                the change in a tree that never had them, in one run (counter "x_never", the
//                cost of what they left behind; target 1 us per change)
//   RemoveMembers a bridge deleted from the full tree with groups (480 channels leave the All
//                group and the bridge's group, 60 amplifiers the two power groups) and the whole
//                configuration deleted: ms, and the configuration-changed events a listener of
//                it hears per operation
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "VorUzu/model/Root.h"
#include "tests/VorUzu/model/support/FullNetwork.h"
#include "tests/VorUzu/model/support/TestServices.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int BRIDGES = 63;
constexpr int DEVICES = 60;
constexpr int CHANNELS = BRIDGES * DEVICES * 8;
constexpr int SUBSCRIBERS = 1000;
constexpr double TARGET_MB = 100.0;
constexpr double TARGET_LOOKUP_NS = 100.0;
constexpr double TARGET_CHANGE_NS = 1000.0;
constexpr double TARGET_BUILD_RATIO = 2.0;

size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The service, the root and the largest tree it can hold.
struct SFullTree {
    SFullTree()
    {
        for (int subnet = 1; subnet <= BRIDGES; ++subnet) {
            tagPROP_ADDR_BF bridge = PA_NONE;
            root.addBridge(bridge, DEVICE_TYPE_NS::E_P21_RBX24E, subnet);
            auto* node = dynamic_cast<modeltest::CTestBridge*>(root.findNode(bridge));
            for (int d = 0; d < DEVICES; ++d) {
                tagPROP_ADDR_BF device = PA_NONE;
                node->addDevice(device, DEVICE_TYPE_NS::E_P34_M30_8);
            }
        }
    }
    std::vector<tagPROP_ADDR_BF> nodes()
    {
        std::vector<tagPROP_ADDR_BF> all{PA_ROOT};
        CSTLVector<tagPROP_ADDR_BF> bridges, devices, channels;
        root.getBridges(bridges, PA_ROOT);
        for (const tagPROP_ADDR_BF& b : bridges) {
            all.push_back(b);
            root.getDevices(devices, b);
            for (const tagPROP_ADDR_BF& d : devices) {
                all.push_back(d);
                root.getChannels(channels, d);
                all.insert(all.end(), channels.begin(), channels.end());
            }
        }
        return all;
    }

    modeltest::CTestServices services;
    CRoot root;
};

void Memory(benchmark::State& state)
{
    double bytes = 0;
    for (auto _ : state) {
        const size_t before = heapInUse();
        auto tree = std::make_unique<SFullTree>();
        bytes = double(heapInUse() - before);
        benchmark::DoNotOptimize(tree.get());
    }
    state.counters["MB_tree"] = bytes / 1e6;
    state.counters["bytes_per_channel"] = bytes / CHANNELS;
    state.counters["x_target"] = bytes / 1e6 / TARGET_MB;
}
BENCHMARK(Memory)->Unit(benchmark::kMillisecond)->Iterations(3);

void Lookup(benchmark::State& state)
{
    SFullTree tree;
    std::vector<tagPROP_ADDR_BF> addresses = tree.nodes();
    if (state.range(0) != 0)
        std::shuffle(addresses.begin(), addresses.end(), std::mt19937(7));
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (const tagPROP_ADDR_BF& address : addresses)
            benchmark::DoNotOptimize(tree.root.findNode(address));
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
    }
    const double ns = total / double(state.iterations()) / double(addresses.size()) * 1e9;
    state.counters["lookups"] = double(addresses.size());
    state.counters["ns_per_lookup"] = ns;
    state.counters["x_target"] = ns / TARGET_LOOKUP_NS;
}
BENCHMARK(Lookup)->Arg(0)->Arg(1)->ArgName("random")->UseManualTime()->Unit(benchmark::kMillisecond);

class CCounter : public IUcaChangeNotify {
public:
    void onPropertyChanged(const tagPROP_ADDR_BF&, uint32_t) override { ++m_nCalls; }
    void onNodeAdded(const tagPROP_ADDR_BF&) override {}
    void onNodeRemoved(const tagPROP_ADDR_BF&) override {}
    long m_nCalls = 0;
};

// Filters of every kind spread over the network: bridges, devices, channels, single
// properties, groups, and the whole tree.
tagPROP_ADDR_BF filterOf(int i)
{
    const auto bridge = makeBridgeAddr(uint32_t(i % BRIDGES + 1));
    const auto device = withDevice(bridge, uint32_t(i % DEVICES + 1));
    const auto channel = withChannel(device, uint32_t(i % 8 + 1));
    switch (i % 6) {
    case 0: return bridge;
    case 1: return device;
    case 2: return channel;
    case 3: return makePA(channel, I_MUTE_IND);
    case 4: return makeGroupAddr(GROUP_KIND_OUTPUT, uint32_t(i % 126 + 1));
    default: return i % 60 == 5 ? PA_ROOT : makePA(device, I_DESIRED_PWR_ON);
    }
}

void Dispatch(benchmark::State& state)
{
    modeltest::CTestServices services;
    CRoot root;
    std::vector<CCounter> subscribers(SUBSCRIBERS);
    for (int i = 0; i < SUBSCRIBERS; ++i)
        root.subscribe(&subscribers[size_t(i)], filterOf(i));
    const tagPROP_ADDR_BF changed = makePA(withChannel(withDevice(makeBridgeAddr(1), 1), 1), I_MUTE_IND);
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        root.dispatchChange(changed, 0);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
    }
    long heard = 0;
    for (const CCounter& c : subscribers)
        heard += c.m_nCalls;
    const double ns = total / double(state.iterations()) * 1e9;
    state.counters["heard_per_change"] = double(heard) / double(state.iterations());
    state.counters["ns_per_change"] = ns;
    state.counters["x_target"] = ns / TARGET_CHANGE_NS;
    for (CCounter& c : subscribers)
        root.unsubscribeAll(&c);
}
BENCHMARK(Dispatch)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A root that takes no subscription: the tree built without listeners.
class CSilentRoot : public CRoot {
public:
    bool subscribe(IUcaChangeNotify*, const tagPROP_ADDR_BF&) override { return true; }
    bool subscribe(IUcaChangeNotify*, const tagPROP_ADDR_BF&, const tagPROP_ADDR_BF&) override { return true; }
};

// Seconds to build the full tree with groups in the root; the tree is taken down untimed.
template <typename TRoot>
double buildSeconds()
{
    modeltest::CModelNodeServices services;
    TRoot root;
    const auto start = Clock::now();
    const bool built = modeltest::buildFullNetwork(root, true);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!built)
        std::abort();
    return seconds;
}

void Build(benchmark::State& state)
{
    // The first trees fault the heap's pages in; the figures are those of a warm heap.
    buildSeconds<CRoot>();
    buildSeconds<CSilentRoot>();
    double listening = 0;
    double silent = 0;
    for (auto _ : state) {
        const double withListeners = buildSeconds<CRoot>();
        const double without = buildSeconds<CSilentRoot>();
        state.SetIterationTime(withListeners);
        listening += withListeners;
        silent += without;
    }
    const double n = double(state.iterations());
    state.counters["ms_listening"] = listening / n * 1e3;
    state.counters["ms_silent"] = silent / n * 1e3;
    state.counters["x_silent"] = listening / silent;
    state.counters["x_target"] = listening / silent / TARGET_BUILD_RATIO;
}
BENCHMARK(Build)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Changes of one channel property, timed by changeSeconds: channel 5 of device 30 of bridge 32,
// in the middle of every table; each write changes the value, so each is one change dispatched.
constexpr int CHANGES = 1000;

double changeSeconds(CRoot& root)
{
    const tagPROP_ADDR_BF bridged = makePA(withChannel(withDevice(makeBridgeAddr(32), 30), 5), I_BRIDGE);
    bool on = false;
    const auto start = Clock::now();
    for (int i = 0; i < CHANGES; ++i) {
        on = !on;
        benchmark::DoNotOptimize(root.setPropertyByAddr(bridged, on));
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void Change(benchmark::State& state)
{
    modeltest::CModelNodeServices services;
    CRoot root;
    if (!modeltest::buildFullNetwork(root, state.range(0) != 0))
        std::abort();
    double total = 0;
    for (auto _ : state) {
        const double seconds = changeSeconds(root);
        state.SetIterationTime(seconds);
        total += seconds;
    }
    const double ns = total / double(state.iterations()) / CHANGES * 1e9;
    state.counters["ns_per_change"] = ns;
    state.counters["x_target"] = ns / TARGET_CHANGE_NS;
}
BENCHMARK(Change)->Arg(0)->Arg(1)->ArgName("groups")->UseManualTime()->Unit(benchmark::kMicrosecond);

void ChangeAfterViews(benchmark::State& state)
{
    constexpr int VIEW_LISTENERS = 30000;
    // One root at a time: the tree that never had them first.
    double never = 0;
    {
        modeltest::CModelNodeServices services;
        CRoot root;
        if (!modeltest::buildFullNetwork(root, true))
            std::abort();
        for (int i = 0; i < 10; ++i)
            never += changeSeconds(root) / 10;
    }
    modeltest::CModelNodeServices services;
    CRoot root;
    if (!modeltest::buildFullNetwork(root, true))
        std::abort();
    std::vector<CCounter> strips(VIEW_LISTENERS);
    for (CCounter& strip : strips)
        root.subscribe(&strip, PA_ROOT);
    for (CCounter& strip : strips)
        root.unsubscribeAll(&strip);
    double after = 0;
    for (auto _ : state) {
        const double seconds = changeSeconds(root);
        state.SetIterationTime(seconds);
        after += seconds;
    }
    const double ns = after / double(state.iterations()) / CHANGES * 1e9;
    state.counters["ns_per_change"] = ns;
    state.counters["ns_never_subscribed"] = never / CHANGES * 1e9;
    state.counters["x_never"] = ns / (never / CHANGES * 1e9);
    state.counters["x_target"] = ns / TARGET_CHANGE_NS;
}
BENCHMARK(ChangeAfterViews)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Counts the configuration-changed events.
class CCfgChangedCounter : public CCounter {
public:
    explicit CCfgChangedCounter(CRoot& root) : m_root(root) { m_root.subscribe(this, makePA(PA_ROOT, I_CFG_CHANGED)); }
    ~CCfgChangedCounter() override { m_root.unsubscribeAll(this); }
    CCfgChangedCounter(const CCfgChangedCounter&) = delete;
    CCfgChangedCounter& operator=(const CCfgChangedCounter&) = delete;

private:
    CRoot& m_root;
};

// Arg 0: one bridge deleted; 1: every node deleted (the configuration replaced).
void RemoveMembers(benchmark::State& state)
{
    const bool everything = state.range(0) != 0;
    double total = 0;
    long events = 0;
    for (auto _ : state) {
        modeltest::CModelNodeServices services;
        CRoot root;
        if (!modeltest::buildFullNetwork(root, true))
            std::abort();
        CCfgChangedCounter cfgChanged(root);
        const auto start = Clock::now();
        const bool removed = everything ? root.removeAllNodes() : root.deleteNode(makeBridgeAddr(32));
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (!removed)
            std::abort();
        state.SetIterationTime(seconds);
        total += seconds;
        events += cfgChanged.m_nCalls;
    }
    const double n = double(state.iterations());
    state.counters["ms_per_removal"] = total / n * 1e3;
    state.counters["cfg_changed_per_removal"] = double(events) / n;
}
BENCHMARK(RemoveMembers)->Arg(0)->Arg(1)->ArgName("all")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
