// The memory the network service keeps for the largest network: 63 bridges of 60 eight-channel
// amplifiers (30,240 channels) with the All group, the system power group and an output and a
// power group per bridge, opened from its configuration file into the real service (every
// bridge and device node with its drivers: command modules, executers, connections), offline.
// Figures:
//   MB_tree            the heap the service holds for the opened network beyond the empty
//                      service (target 100 MB; "x_target" divides by it)
//   bytes_per_channel  the same per channel
//   MB_resident        the benchmark process's resident memory with the network open, the
//                      file's text and document already freed (the program's whole-process
//                      target is 150 MB, of which this is the service's share and the
//                      libraries; "x_resident_target" divides by the 150 MB)
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "VorUzu/Network.h"
#include "document/XMLDocument.h"
#include "platform/Clock.h"
#include "tests/VorUzu/comm/support/Loopback.h"
#include "tests/VorUzu/support/LargestNetwork.h"

namespace {

constexpr unsigned FILE_VERSION = 5;
constexpr double TARGET_TREE_MB = 100.0;
constexpr double TARGET_RESIDENT_MB = 150.0;
constexpr int CHANNELS = nettest::LARGEST_BRIDGES * nettest::LARGEST_DEVICES_PER_BRIDGE * 8;

void require(bool ok)
{
    if (!ok)
        std::abort();
}

size_t heapInUse()
{
    malloc_trim(0);
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

double residentMB()
{
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    char line[256];
    long kb = 0;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1)
            break;
    std::fclose(status);
    return double(kb) / 1024.0;
}

// The network service on the loopback only, with a clock of its own.
class CService {
public:
    CService() : m_network(transport_test::loopbackOnly(), m_clock) { m_network.init(); }
    ~CService()
    {
        m_network.goOffline();
        m_network.shutdown();
    }
    CService(const CService&) = delete;
    CService& operator=(const CService&) = delete;

    CNetwork& network() { return m_network; }

private:
    platform::TestClock m_clock;
    CNetwork m_network;
};

// The configuration file of the largest network, as the program saves it.
std::filesystem::path writeLargestFile()
{
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "volmara-bench-memory.cfa";
    CService builder;
    require(nettest::buildLargestNetwork(builder.network()));
    CXMLDocument document(FILE_VERSION);
    builder.network().saveConfiguration(document);
    require(document.saveFile(path));
    return path;
}

void NetworkMemory(benchmark::State& state)
{
    const std::filesystem::path path = writeLargestFile();
    double treeMB = 0;
    double resident = 0;
    for (auto _ : state) {
        auto service = std::make_unique<CService>();
        const size_t before = heapInUse();
        {
            CXMLDocument opened(FILE_VERSION);
            require(opened.loadFile(path) == CXMLDocument::LOAD_VERIFIED);
            require(service->network().newConfig());
            CNetwork::AddressMap translated;
            service->network().loadConfiguration(opened, translated);
        }
        treeMB = double(heapInUse() - before) / 1e6;
        resident = residentMB();
        service.reset();
    }
    std::filesystem::remove(path);
    state.counters["MB_tree"] = treeMB;
    state.counters["bytes_per_channel"] = treeMB * 1e6 / CHANNELS;
    state.counters["x_target"] = treeMB / TARGET_TREE_MB;
    state.counters["MB_resident"] = resident;
    state.counters["x_resident_target"] = resident / TARGET_RESIDENT_MB;
}
BENCHMARK(NetworkMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
