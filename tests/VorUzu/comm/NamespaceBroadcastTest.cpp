// The discovery broadcast to 255.255.255.255, unmodified, on a real broadcast-capable link. It
// runs only inside a private network namespace that the test makes itself (user and network
// namespaces, `unshare -rn`), never on the machine's own interfaces: the test runs itself again
// inside the namespace, where a veth pair joins the program's adapter (192.0.2.1) to the
// simulated bridge (192.0.2.2), addresses of the documentation range that exist only there.
#include "VorUzu/comm/EthServer.h"
#include "VorUzu/comm/EthServerNode.h"
#include "VorUzu/model/BridgeInfo.h"
#include "platform/LocalAdapters.h"
#include "tests/bridgesim/harness/SimulatorProcess.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr const char* kInnerVariable = "VOLMARA_NETNS_INNER";
constexpr uint32_t kProgramAddress = 0xC0000201;  // 192.0.2.1
constexpr uint32_t kBridgeAddress = 0xC0000202;   // 192.0.2.2

std::string selfPath()
{
    std::array<char, 4096> path{};
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
    return length > 0 ? std::string(path.data(), static_cast<size_t>(length)) : std::string();
}

// Runs a shell command; its output and exit code.
int run(const std::string& command, std::string& output)
{
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return -1;
    std::array<char, 512> chunk{};
    while (fgets(chunk.data(), static_cast<int>(chunk.size()), pipe))
        output += chunk.data();
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Packets the interface has sent, from the namespace's own /proc/net/dev (sysfs still shows
// the machine's interfaces).
uint64_t transmitted(const std::string& interface)
{
    FILE* file = std::fopen("/proc/net/dev", "r");
    if (!file)
        return 0;
    std::array<char, 512> line{};
    uint64_t packets = 0;
    while (std::fgets(line.data(), static_cast<int>(line.size()), file)) {
        std::string text(line.data());
        const size_t colon = text.find(':');
        if (colon == std::string::npos || text.substr(0, colon).find(interface) == std::string::npos)
            continue;
        // Receive: bytes, packets, errs, drop, fifo, frame, compressed, multicast; then transmit.
        unsigned long long fields[10] = {};
        if (std::sscanf(text.c_str() + colon + 1, "%llu %llu %llu %llu %llu %llu %llu %llu %llu %llu", &fields[0],
                        &fields[1], &fields[2], &fields[3], &fields[4], &fields[5], &fields[6], &fields[7],
                        &fields[8], &fields[9]) == 10)
            packets = fields[9];
    }
    std::fclose(file);
    return packets;
}

// Inside the namespace: the link, the simulated bridge on its far end, and the discovery.
void discoverAcrossTheLink()
{
    std::string output;
    ASSERT_EQ(run("ip link set lo up && ip link add vprog type veth peer name vsim && "
                  "ip addr add 192.0.2.1/24 dev vprog && ip addr add 192.0.2.2/24 dev vsim && "
                  "ip link set vprog up && ip link set vsim up",
                  output),
              0)
        << output;

    // The slot of the adapter 192.0.2.1 in the system's own adapter list: a slot that is not a
    // Local Host slot, so its query goes to 255.255.255.255.
    const auto adapters = platform::SystemLocalAdapters().list();
    size_t slot = adapters.size();
    for (size_t i = 0; i < adapters.size(); ++i)
        if (adapters[i].ip == kProgramAddress)
            slot = i;
    ASSERT_LT(slot, 4u) << "adapter 192.0.2.1 not among the first four";

    bridgesim::SimulatorProcess sim({"--ip", "192.0.2.2", "--allow-non-loopback", "--discovery", "255.255.255.255"});
    ASSERT_TRUE(sim.start()) << sim.error();

    CEthServer::CEthSettings settings;
    settings.slots[0] = {false, false};
    settings.slots[slot] = {true, false};
    CEthServer server(settings);
    const auto open = server.getAdapters();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].adapterIp, kProgramAddress);
    EXPECT_EQ(open[0].broadcastIp, 0xFFFFFFFFu);

    CEthServerNode node(nullptr, &server);
    std::vector<CBridgeInfo> found;
    const uint64_t before = transmitted("vprog");
    ASSERT_TRUE(node.queryForBridges(found));
    // The queries left through the program's adapter, onto the link.
    EXPECT_GE(transmitted("vprog") - before, 2u);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].m_ipAddress, kBridgeAddress);
    EXPECT_EQ(found[0].m_identity, 500001u);
}

TEST(NamespaceBroadcastTest, TheUnmodifiedBroadcastFindsABridgeAcrossAVethLink)
{
    if (std::getenv(kInnerVariable)) {
        discoverAcrossTheLink();
        return;
    }
    std::string probe;
    if (run("unshare -rn ip link add vprobe type veth peer name vprobe2", probe) != 0)
        GTEST_SKIP() << "private user and network namespaces with veth links are not allowed here: " << probe;
    std::string output;
    const int status = run(std::string(kInnerVariable) + "=1 unshare -rn " + selfPath() +
                               " --gtest_filter=NamespaceBroadcastTest.* --gtest_brief=1",
                           output);
    EXPECT_EQ(status, 0) << output;
}

} // namespace
