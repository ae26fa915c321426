// The configuration file of the largest network: 63 bridges of 60 amplifiers of 8 channels, the
// All group and the system power group, an output and a power group per bridge, built through
// the network service, whose content goes through the node interface as the program saves and
// opens files. Figures, each a ratio in the same run:
//   Save      the service writes the tree into the container (saveConfiguration) and the
//             container writes the file (saveFile)
//   Load      the container reads and verifies the file (loadFile)
//   Content   the service rebuilds the tree from the loaded container (loadConfiguration into a
//             cleared service), once: node creation, reported for information
// against pugixml's own parse and serialise of the same file (counter "x_pugixml": save plus
// load over parse plus serialise, medians of the rounds of one run, target within 2x;
// "x_target" divides by the target).
//
// The file goes to a memory-backed folder (/dev/shm where there is one), so that the ratio
// measures the program's work: the atomic write still syncs the file and its folder, which
// there costs next to nothing. What the disk adds is timed apart:
//   Write     the atomic write of the same bytes into the real temporary folder (temporary file,
//             fsync of it and of its folder, rename): what durability adds to Save on a disk,
//             whatever builds the text. Not part of the ratio.
//   Save walk the part of Save until the container has the text (saveConfiguration), before
//             the file is written
//   Model     the service's walk through the tree alone, into a node that keeps nothing: what
//             Save costs before the container does anything
#include <benchmark/benchmark.h>

#include <pugixml.hpp>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "VorUzu/Network.h"
#include "core/STLString.h"
#include "document/XMLDocument.h"
#include "platform/Clock.h"
#include "platform/FileIO.h"
#include "tests/VorUzu/comm/support/Loopback.h"
#include "tests/VorUzu/support/LargestNetwork.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned FILE_VERSION = 5;
constexpr double TARGET_RATIO = 2.0;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void require(bool ok)
{
    if (!ok)
        std::abort();
}

// The network service with the largest tree, on the loopback only and a clock of its own.
class CFullService {
public:
    CFullService() : m_network(transport_test::loopbackOnly(), m_clock)
    {
        m_network.init();
        require(nettest::buildLargestNetwork(m_network));
    }
    ~CFullService()
    {
        m_network.goOffline();
        m_network.shutdown();
    }
    CFullService(const CFullService&) = delete;
    CFullService& operator=(const CFullService&) = delete;

    CNetwork& network() { return m_network; }

private:
    platform::TestClock m_clock;
    CNetwork m_network;
};

// Where the benchmark's file goes: a memory-backed folder when the machine has one.
std::filesystem::path memoryBackedFolder()
{
    std::error_code error;
    const std::filesystem::path shm = "/dev/shm";
    if (std::filesystem::is_directory(shm, error) && access(shm.c_str(), W_OK) == 0)
        return shm;
    return std::filesystem::temp_directory_path();
}

std::string readBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

struct SStringWriter : pugi::xml_writer {
    std::string text;
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A node that keeps nothing, so that the walk of the service through its tree is timed alone.
class CDiscardingNode : public INode {
public:
    INode* addNode(const CSTLString&) override { return this; }
    INode* findNode(const CSTLString&) override { return nullptr; }
    void getNodes(const CSTLString&, std::vector<INode*>& nodes) override { nodes.clear(); }
    unsigned getVersion() override { return FILE_VERSION; }
    bool getBool(const CSTLString&, bool& value, bool defaultValue) override
    {
        value = defaultValue;
        return false;
    }
    bool getString(const CSTLString&, CSTLString& value, const CSTLString& defaultValue) override
    {
        value = defaultValue;
        return false;
    }
    bool getUInt32(const CSTLString&, uint32_t& value, uint32_t defaultValue) override
    {
        value = defaultValue;
        return false;
    }
    void setBool(const CSTLString&, bool) override {}
    void setText(const CSTLString&, const char*) override {}
    void setString(const CSTLString&, const CSTLString&) override {}
    void setUInt32(const CSTLString&, uint32_t) override {}
    void setNumberedUInt32s(const CSTLString&, std::span<const uint32_t>) override {}
};

// The times of one round, in seconds.
struct SRound {
    double save = 0, saveWalk = 0, load = 0, model = 0, write = 0, parse = 0, serialise = 0;
};

SRound round(CNetwork& network, const std::filesystem::path& path, const std::filesystem::path& diskPath,
             size_t& bytes)
{
    SRound times;
    auto start = Clock::now();
    {
        CDiscardingNode discarding;
        network.saveConfiguration(discarding);
    }
    times.model = secondsSince(start);

    start = Clock::now();
    {
        CXMLDocument document(FILE_VERSION);
        network.saveConfiguration(document);
        times.saveWalk = secondsSince(start);
        require(document.saveFile(path));
    }
    times.save = secondsSince(start);

    CXMLDocument opened(FILE_VERSION);
    start = Clock::now();
    require(opened.loadFile(path) == CXMLDocument::LOAD_VERIFIED);
    times.load = secondsSince(start);

    // pugixml's own work on the same bytes: parse them from memory, write them to memory.
    const std::string text = readBytes(path);
    bytes = text.size();
    pugi::xml_document doc;
    start = Clock::now();
    require(doc.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_comments));
    times.parse = secondsSince(start);
    SStringWriter writer;
    writer.text.reserve(text.size());
    start = Clock::now();
    doc.save(writer, "", pugi::format_raw | pugi::format_no_declaration);
    times.serialise = secondsSince(start);
    benchmark::DoNotOptimize(writer.text.data());

    start = Clock::now();
    require(platform::writeFileAtomically(diskPath, text).ok);
    times.write = secondsSince(start);
    return times;
}

void ConfigFile(benchmark::State& state)
{
    // Blocks of megabytes (DOMs, texts) come from the heap rather than from fresh mappings, and
    // the heap is not given back between rounds: otherwise whether a round pays the page faults
    // of a new mapping depends on the allocator's adaptive threshold, that is on which blocks
    // the previous round happened to free, and pugixml's baseline varied tenfold with it.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
    CFullService service;
    const std::filesystem::path path = memoryBackedFolder() / "volmara-bench-config.cfa";
    const std::filesystem::path diskPath = std::filesystem::temp_directory_path() / "volmara-bench-config.cfa";
    size_t bytes = 0;
    // The first round faults the heap's pages in; the figures are those of a warm process.
    round(service.network(), path, diskPath, bytes);
    std::vector<double> save, saveWalk, load, model, write, parse, serialise;
    for (auto _ : state) {
        const SRound times = round(service.network(), path, diskPath, bytes);
        save.push_back(times.save);
        saveWalk.push_back(times.saveWalk);
        load.push_back(times.load);
        model.push_back(times.model);
        write.push_back(times.write);
        parse.push_back(times.parse);
        serialise.push_back(times.serialise);
        state.SetIterationTime(times.save + times.load);
    }

    // Once: the service rebuilds the tree from the file's content.
    CXMLDocument opened(FILE_VERSION);
    require(opened.loadFile(path) == CXMLDocument::LOAD_VERIFIED);
    require(service.network().newConfig());
    const auto start = Clock::now();
    CNetwork::AddressMap translated;
    service.network().loadConfiguration(opened, translated);
    const double content = secondsSince(start);
    std::filesystem::remove(path);
    std::filesystem::remove(diskPath);

    const double ours = median(save) + median(load);
    const double pugixml = median(parse) + median(serialise);
    state.counters["MB_file"] = double(bytes) / 1e6;
    state.counters["ms_save"] = median(save) * 1e3;
    state.counters["ms_save_walk"] = median(saveWalk) * 1e3;
    state.counters["ms_load"] = median(load) * 1e3;
    state.counters["ms_model"] = median(model) * 1e3;
    state.counters["ms_write"] = median(write) * 1e3;
    state.counters["ms_content"] = content * 1e3;
    state.counters["ms_pugi_parse"] = median(parse) * 1e3;
    state.counters["ms_pugi_serialise"] = median(serialise) * 1e3;
    state.counters["x_save_serialise"] = median(save) / median(serialise);
    state.counters["x_load_parse"] = median(load) / median(parse);
    state.counters["x_pugixml"] = ours / pugixml;
    state.counters["x_target"] = ours / pugixml / TARGET_RATIO;
    state.counters["x_pugixml_with_disk_write"] = (ours + median(write)) / pugixml;
}
BENCHMARK(ConfigFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

} // namespace
