// The soak run: the network service against eight simulated bridges with four amplifiers each,
// full meter data from every bridge and a steady stream of mute commands, for a given time. Once
// a second it writes the process's resident memory and CPU share to a CSV file; at the end it
// prints the memory slope after the warm-up and, when given a bound, fails on resident-memory
// growth beyond it.
//
//   volmara_soak --seconds N --csv FILE [--warmup S] [--max-growth-kb K]
#include "VorUzu/Network.h"
#include "VorUzu/model/DeviceType.h"
#include "VorUzu/model/PhysBridgeInfo.h"
#include "VorUzu/model/PhysDevInfo.h"
#include "VorUzu/model/PropAddr.h"
#include "core/STLString.h"
#include "tests/bridgesim/harness/DefaultAmps.h"
#include "tests/bridgesim/harness/SimulatorProcess.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

using PA = tagPROP_ADDR_BF;
using Clock = std::chrono::steady_clock;

// Both the simulator's command line and the configuration built in bringOnline use this count, so
// the two sides agree on bridges 0 to 7.
constexpr int kBridges = 8;
// Amplifier i of bridge k is expected to have the serial number kFirstSerial + 4 * k + i, which
// gives 1001 to 1032 for the whole run.
constexpr uint32_t kFirstSerial = 1001;
constexpr int kMeterRate = 50;  // meter pairs per second from every bridge
// Slept after every command, so at most 20 commands go out per second. It also sets how late a
// sample can be, since the clock is looked at once per command.
constexpr auto kCommandPeriod = std::chrono::milliseconds(50);

// The simulator's default amplifiers of each bridge.
using bridgesim::SimAmp;
// The index sums 4 * k + i and d % 4 below rely on this table having four entries; with another
// count they would pick the wrong amplifier.
constexpr auto& kAmps = bridgesim::kDefaultAmps;

struct SOptions {
    int seconds = 60;
    int warmup = 10;
    std::string csv = "soak.csv";
    // Any negative value switches the bound off, while 0 allows no growth at all.
    long maxGrowthKb = -1;  // no bound
};

bool parse(int argc, char** argv, SOptions& options)
{
    // Arguments are read as pairs of key and value. The loop never looks at a last key without a
    // value; the odd argc asked for at the end rejects it. For example, "--seconds 60 --csv a.csv"
    // makes argc 5.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const char* value = argv[i + 1];
        if (key == "--seconds")
            options.seconds = std::atoi(value);
        else if (key == "--warmup")
            options.warmup = std::atoi(value);
        else if (key == "--csv")
            options.csv = value;
        else if (key == "--max-growth-kb")
            options.maxGrowthKb = std::atol(value);
        else
            return false;
    }
    // The run must outlast the warm-up, or no samples would be left to judge. A --seconds value
    // that is not a number becomes 0 through atoi and is refused here too.
    return argc % 2 == 1 && options.seconds > options.warmup && options.warmup >= 0;
}

long residentKb()
{
    std::ifstream statm("/proc/self/statm");
    // The second field of statm is the resident size in pages; with pages of 4096 bytes each
    // counts as 4 KB. If the file cannot be read the result is 0.
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

double cpuSeconds()
{
    rusage usage{};
    // User and system time of all threads of this process together; child processes are not part
    // of RUSAGE_SELF.
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// seconds counts from the start of the load and commands is a running total, whereas cpuPercent
// covers only the time since the sample before. It is a share of one core, so several busy threads
// can take it above 100.
struct SSample {
    double seconds;
    long rssKb;
    double cpuPercent;
    long commands;
};

// The sum of one counter over every bridge of the simulator's statistics.
long simulatorTotal(const std::string& stats, const std::string& name)
{
    // The quotes keep a name from matching inside a longer one. The colon and the single blank
    // must be spelled as the simulator writes them, or the total is 0.
    const std::string key = "\"" + name + "\": ";
    long total = 0;
    for (size_t at = stats.find(key); at != std::string::npos; at = stats.find(key, at + 1))
        total += std::atol(stats.c_str() + at + key.size());
    return total;
}

// Least-squares slope of the resident memory over the samples, in KB per minute.
double slopeKbPerMinute(const std::vector<SSample>& samples)
{
    // Two samples, 1000 KB at 0 s and 1060 KB at 60 s, give sx 60, sy 2060, sxx 3600 and sxy
    // 63600. Then d is 3600, the numerator is 3600 too, and the slope of 1 KB per second becomes
    // 60 KB per minute.
    const double n = static_cast<double>(samples.size());
    if (n < 2)
        return 0;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const SSample& s : samples) {
        sx += s.seconds;
        sy += static_cast<double>(s.rssKb);
        sxx += s.seconds * s.seconds;
        sxy += s.seconds * static_cast<double>(s.rssKb);
    }
    const double d = n * sxx - sx * sx;
    // d is 0 when all samples have the same time, where no slope exists.
    return d == 0 ? 0 : 60.0 * (n * sxy - sx * sy) / d;
}

bool failed(const char* what, const std::string& where)
{
    // The result is always false, so that a step can report and give up in one return statement.
    std::fprintf(stderr, "soak: %s (%s)\n", what, where.c_str());
    return false;
}

// Builds the configuration of the eight bridges, connects them and binds every amplifier.
bool bringOnline(CNetwork& net, std::vector<PA>& bridges, std::vector<PA>& devices)
{
    // The configuration first: bridge k with subnet k + 1 and the four amplifiers.
    for (int k = 0; k < kBridges; ++k) {
        PA bridge = PA_NONE;
        if (!net.addBridge(bridge, DEVICE_TYPE_NS::E_P21_RBX24E, k + 1))
            return failed("bridge not added", std::to_string(k + 1));
        bridges.push_back(bridge);
        for (const SimAmp& amp : kAmps) {
            PA device = PA_NONE;
            if (!net.addDevice(device, amp.type, bridge))
                return failed("amplifier not added", std::to_string(k + 1));
            // Appended bridge by bridge, which puts amplifier i of bridge k at devices[4 * k + i].
            // The binding below and the command loop in main both count on this order.
            devices.push_back(device);
        }
    }
    if (!net.goOnline())
        return failed("not online", "service");
    std::vector<CPhysBridgeInfo> found;
    // Up to three searches, each starting from an empty list, so a bridge found twice is not
    // counted twice.
    for (int attempt = 0; attempt < 3 && found.size() < kBridges; ++attempt) {
        found.clear();
        net.findBridges(found);
    }
    if (found.size() != kBridges)
        return failed("bridges missing from the search", std::to_string(found.size()) + " found");
    for (const CPhysBridgeInfo& physical : found) {
        // Bridge k of the simulator sits on 127.0.0.(k+2).
        const std::string ip = physical.m_strIPAddress.c_str();
        const int k = std::atoi(ip.substr(ip.rfind('.') + 1).c_str()) - 2;
        if (k < 0 || k >= kBridges)
            return failed("unexpected bridge", ip);
        const PA bridge = bridges[static_cast<size_t>(k)];
        const int connected = net.connectBridge(bridge, physical, CSTLString(""));
        if (connected != CNetwork::RC_CONNECTED)
            return failed("not connected", ip + ", result " + std::to_string(connected));
        std::vector<CPhysDevInfo> amps;
        if (!net.getPhysDevices(amps, bridge))
            return failed("no amplifiers found", ip);
        for (size_t i = 0; i < std::size(kAmps); ++i) {
            CSTLString serial;
            // Eight digits with leading zeros: amplifier 2 of bridge 3 is 1001 + 12 + 2, written
            // "00001015".
            serial.format("%08d", static_cast<int>(kFirstSerial + 4 * k + i));
            bool bound = false;
            for (const CPhysDevInfo& physicalAmp : amps)
                if (physicalAmp.m_strSerialNo.isEqual(serial))
                    bound = net.associateDevice(devices[4 * static_cast<size_t>(k) + i], physicalAmp.m_uniqueID);
            // Still false when no amplifier found has this serial number, and also when the
            // association itself was refused.
            if (!bound)
                return failed("amplifier not bound", serial.c_str());
        }
        net.setMeterDataMode(bridge, kMeterRate);
    }
    // Online and in step with the configuration, so that mutes go out at once.
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    // The deadline is shared by all amplifiers, not granted to each. Once it has passed, the next
    // one is no longer asked, keeps state 0 and ends the set-up.
    for (const PA& device : devices) {
        int state = 0;
        while (Clock::now() < deadline && (!net.getProperty(makePA(device, I_CONN_STATE), state) || state < 2))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // The download is tried only when the state has reached 2, and the message tells which of
        // the two steps failed.
        if (state < 2 || !net.downloadNode(device, false))
            return failed(state < 2 ? "amplifier not online" : "download failed", "bridge " + std::to_string(device.bridge()) + " device " + std::to_string(device.device()));
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    SOptions options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: volmara_soak --seconds N --csv FILE [--warmup S] [--max-growth-kb K]\n");
        // Exit code 2 means that the run could not be set up or measured, 1 that it ran and
        // failed, 0 that it passed.
        return 2;
    }
    // Declared before net, so it is destroyed after it and can still be asked for its statistics
    // once the service is shut down.
    bridgesim::SimulatorProcess sim({"--bridges", std::to_string(kBridges), "--rate", std::to_string(kMeterRate),
                                     "--answer-every-query"});
    if (!sim.start()) {
        std::fprintf(stderr, "soak: simulator: %s\n", sim.error().c_str());
        return 2;
    }
    CEthServer::CEthSettings loopback;
    loopback.slots[0] = {true, true};
    CNetwork net(loopback);
    net.init();
    std::vector<PA> bridges, devices;
    if (!bringOnline(net, bridges, devices)) {
        std::fprintf(stderr, "soak: the bridges did not come online\n");
        net.shutdown();
        return 2;
    }

    std::ofstream csv(options.csv);
    csv << "seconds,rss_kb,cpu_percent,commands\n";
    std::vector<SSample> samples;
    const auto start = Clock::now();
    auto nextSample = start + std::chrono::seconds(1);
    double lastCpu = cpuSeconds();
    auto lastSampleAt = start;
    long commands = 0;
    size_t turn = 0;
    // Bit c - 1 holds the mute state last sent for channel c of that amplifier.
    std::vector<uint32_t> masks(devices.size(), 0);
    while (Clock::now() - start < std::chrono::seconds(options.seconds)) {
        // One mute change on the next amplifier in turn: a channel flips.
        const size_t d = turn % devices.size();
        // Each round gives every amplifier one command, and the next round moves on to the next
        // channel. With 32 amplifiers, turn 33 is amplifier 1 in round 1, hence channel 2 if it
        // has more than one.
        const uint32_t channel = 1 + static_cast<uint32_t>((turn / devices.size()) % kAmps[d % 4].channels);
        // Flipping the bit first makes each command differ from the last one sent to that channel,
        // starting with mute on.
        masks[d] ^= 1u << (channel - 1);
        net.setProperty(makePA(withChannel(devices[d], channel), I_MUTE_IND), ((masks[d] >> (channel - 1)) & 1u) != 0);
        ++commands;
        ++turn;
        std::this_thread::sleep_for(kCommandPeriod);

        const auto now = Clock::now();
        if (now >= nextSample) {
            const double cpu = cpuSeconds();
            // The time that really passed, as a sample comes up to one command late: 0.06 s of CPU
            // over 1.2 s is 5 %.
            const double wall = std::chrono::duration<double>(now - lastSampleAt).count();
            const SSample sample{std::chrono::duration<double>(now - start).count(), residentKb(),
                                 100.0 * (cpu - lastCpu) / wall, commands};
            csv << sample.seconds << ',' << sample.rssKb << ',' << sample.cpuPercent << ',' << sample.commands << '\n';
            // Flushed for each sample, so the file is complete up to the last second if the run is
            // cut short.
            csv.flush();
            samples.push_back(sample);
            lastCpu = cpu;
            lastSampleAt = now;
            // Counted on from the planned time and not from now, so small delays do not add up.
            nextSample += std::chrono::seconds(1);
        }
    }
    // Connected to the end: a bridge that dropped out would have stopped loading the program.
    int lost = 0;
    // Must come before the shutdown, which ends the connections being counted.
    for (const PA& bridge : bridges) {
        int state = 0;
        if (!net.getProperty(makePA(bridge, I_CONN_STATE), state) || state != 2)
            ++lost;
    }
    net.shutdown();
    const std::string stats = sim.command("stats");
    const long carried = simulatorTotal(stats, "request_2");
    const long meterPairs = simulatorTotal(stats, "meter_pairs");

    std::vector<SSample> steady;
    double cpuSum = 0;
    for (const SSample& s : samples)
        if (s.seconds >= options.warmup) {
            // Memory taken while the program settles in would otherwise count as growth.
            steady.push_back(s);
            cpuSum += s.cpuPercent;
        }
    // Growth and slope need two samples, and the mean CPU share below divides by their number.
    if (steady.size() < 2) {
        std::fprintf(stderr, "soak: too few samples after the warm-up\n");
        return 2;
    }
    // Last sample minus first, so a peak in between does not show. The bound applies to this
    // figure; the slope is only printed.
    const long growth = steady.back().rssKb - steady.front().rssKb;
    const double slope = slopeKbPerMinute(steady);
    std::printf("soak: %d s, %ld commands, resident %ld KB after warm-up, %ld KB at the end, growth %ld KB, "
                "slope %.1f KB/min, CPU %.1f %% of one core, %ld command messages and %ld meter pairs from the bridges, "
                "%d bridges lost\n",
                options.seconds, commands, steady.front().rssKb, steady.back().rssKb, growth, slope,
                cpuSum / static_cast<double>(steady.size()), carried, meterPairs, lost);
    // Without a single command message at the bridges the load never existed, and steady memory
    // would prove nothing.
    if (lost > 0 || carried == 0)
        return 1;
    if (options.maxGrowthKb >= 0 && growth > options.maxGrowthKb) {
        std::fprintf(stderr, "soak: resident memory grew %ld KB, beyond the bound of %ld KB\n", growth,
                     options.maxGrowthKb);
        return 1;
    }
    return 0;
}
