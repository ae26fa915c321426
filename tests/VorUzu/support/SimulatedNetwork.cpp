/*
 * Runs a network service against a bridge simulator process, reporting through the test
 * framework's own assertions. start() brings up the simulator and then the service;
 * bringDefaultAmpsOnline() continues from there by configuring a bridge, connecting it, binding
 * each amplifier by serial number and waiting for all of them. Afterwards a test can read the same
 * facts from both sides, through properties of the service and through the simulator's answers.
 * The helpers share sim, net and devices, so start() has to succeed before the others are used.
 */
#include "tests/VorUzu/support/SimulatedNetwork.h"

#include "VorUzu/model/PropAddr.h"
#include "VorUzu/model/DeviceType.h"
#include "core/STLString.h"
#include "tests/VorUzu/comm/support/Loopback.h"
#include "tests/bridgesim/harness/DefaultAmps.h"
#include "tests/bridgesim/harness/StateField.h"
#include "tests/bridgesim/harness/BridgePortsBusy.h"
#include "tests/bridgesim/harness/PortFree.h"
#include "tests/VorUzu/support/SimulatorState.h"
#include "tests/core/support/Eventually.h"

#include <cstdlib>

namespace nettest {

namespace {

constexpr uint16_t kProgramPort = 65102;
constexpr uint16_t kBridgePort = 65103;
constexpr uint32_t kProgramIp = 0x7F000001;  // 127.0.0.1
// The same address that kBridgeIp holds as text; findBridge() compares against the text, so the
// two have to change together.
constexpr uint32_t kFirstBridgeIp = 0x7F000002;

} // namespace

// Each port is tried on the loopback address of the side that uses it, before the simulator or the
// service is started.
void SimulatedNetwork::SetUp()
{
    // Another simulator or program holding the ports (possible only on the host's loopback).
    if (!bridgesim::udpPortFree(kProgramIp, kProgramPort) || !bridgesim::udpPortFree(kFirstBridgeIp, kBridgePort))
        VOLMARA_BRIDGE_PORTS_BUSY("the protocol's ports on the loopback are in use by another process");
}

void SimulatedNetwork::TearDown()
{
    // net is null when the test ended before start() made the service. The simulator is not
    // touched here, so it still answers while the service shuts down.
    if (net)
        net->shutdown();
    net.reset();
}

void SimulatedNetwork::start(std::vector<std::string> simulatorOptions)
{
    sim = std::make_unique<bridgesim::SimulatorProcess>(std::move(simulatorOptions));
    // A failed assertion returns from this function only and leaves net unset, so a caller that
    // goes on to use net has to check for the fatal failure itself.
    ASSERT_TRUE(sim->start()) << sim->error();
    net = std::make_unique<CNetwork>(transport_test::loopbackOnly());
    net->init();
}

void SimulatedNetwork::command(const std::string& line)
{
    const std::string answer = sim->command(line);
    // Searching backwards from position 0 makes this a prefix test: "OK 3" gives 0 and passes,
    // while an answer with "OK" further on gives npos and fails.
    ASSERT_EQ(answer.rfind("OK", 0), 0u) << line << ": " << answer;
}

int SimulatedNetwork::simulatorCount(const std::string& name)
{
    const std::string stats = sim->command("stats");
    const size_t at = stats.find("\"" + name + "\": ");
    // The 4 covers the two quotes, the colon and the space around the name. For a five-letter name
    // the number starts 9 characters after the match, and atoi stops at the first character that
    // is not a digit.
    return at == std::string::npos ? 0 : std::atoi(stats.c_str() + at + name.size() + 4);
}

long SimulatedNetwork::ampField(uint32_t serial, const std::string& field)
{
    // The amplifier's own part is cut out first, so a field of the same name in another amplifier
    // cannot be read by mistake.
    return bridgesim::stateField(amplifierState(sim->command("state"), serial), field);
}

long SimulatedNetwork::subnetControlField(const std::string& field)
{
    return bridgesim::stateField(subnetControlState(sim->command("state")), field);
}

CPhysBridgeInfo SimulatedNetwork::findBridge()
{
    std::vector<CPhysBridgeInfo> found;
    EXPECT_TRUE(net->findBridges(found));
    // The search may return several bridges, and only the one at the expected address is wanted.
    for (const CPhysBridgeInfo& bridge : found)
        if (std::string(bridge.m_strIPAddress.c_str()) == kBridgeIp)
            return bridge;
    ADD_FAILURE() << "no bridge answered from " << kBridgeIp;
    return CPhysBridgeInfo();
}

PA SimulatedNetwork::addBridge(const std::vector<int>& deviceTypes)
{
    PA bridge = PA_NONE;
    EXPECT_TRUE(net->addBridge(bridge, DEVICE_TYPE_NS::E_P21_RBX24E, 1));
    for (int type : deviceTypes) {
        PA device = PA_NONE;
        EXPECT_TRUE(net->addDevice(device, type, bridge)) << "type " << type;
        // Pushed even after a refusal, so devices[i] keeps matching deviceTypes[i]. A second call
        // appends to the list rather than starting it afresh.
        devices.push_back(device);
    }
    return bridge;
}

int SimulatedNetwork::connect(const PA& bridge, const std::string& password)
{
    EXPECT_TRUE(net->goOnline());
    // The result code is returned unchecked, which lets a test expect a refusal, for instance of a
    // wrong password.
    return net->connectBridge(bridge, findBridge(), CSTLString(password.c_str()));
}

void SimulatedNetwork::bringDefaultAmpsOnline(std::vector<std::string> simulatorOptions)
{
    // Without this wrapper a failed start() would be followed by calls through a null net.
    ASSERT_NO_FATAL_FAILURE(start(std::move(simulatorOptions)));
    std::vector<int> types;
    for (const bridgesim::SimAmp& amp : bridgesim::kDefaultAmps)
        types.push_back(amp.type);
    bridge = addBridge(types);
    ASSERT_EQ(connect(bridge), CNetwork::RC_CONNECTED);
    for (size_t i = 0; i < std::size(bridgesim::kDefaultAmps); ++i) {
        const uint32_t serial = bridgesim::kDefaultAmps[i].serial;
        // The types were collected from kDefaultAmps in order, so the same index names the
        // configured device and its serial number.
        ASSERT_TRUE(bindBySerial(devices[i], bridge, serial)) << serial;
    }
    ASSERT_TRUE(waitFor([&] { return allDevicesIn(2); })) << "every amplifier online";
}

bool SimulatedNetwork::allDevicesIn(int state)
{
    // An empty list counts as true, so the answer means something only once devices have been
    // added.
    for (const PA& device : devices)
        if (intAt(device, I_CONN_STATE) != state)
            return false;
    return true;
}

bool SimulatedNetwork::bindBySerial(const PA& device, const PA& bridge, uint32_t serial)
{
    std::vector<CPhysDevInfo> found;
    if (!net->getPhysDevices(found, bridge))
        return false;
    CSTLString text;
    // Serial numbers are compared as text padded to eight digits: 1234 is looked up as "00001234".
    text.format("%08d", static_cast<int>(serial));
    for (const CPhysDevInfo& physical : found)
        if (physical.m_strSerialNo.isEqual(text))
            return net->associateDevice(device, physical.m_uniqueID);
    return false;
}

int SimulatedNetwork::intAt(const PA& node, int index)
{
    int value = -1;
    EXPECT_TRUE(net->getProperty(makePA(node, index), value)) << "property " << index;
    return value;
}

bool SimulatedNetwork::boolAt(const PA& node, int index)
{
    bool value = false;
    EXPECT_TRUE(net->getProperty(makePA(node, index), value)) << "property " << index;
    return value;
}

void SimulatedNetwork::setAt(const PA& node, int index, bool value)
{
    EXPECT_TRUE(net->setProperty(makePA(node, index), value)) << "property " << index;
}

bool SimulatedNetwork::waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    return testsupport::eventually(condition, limit, std::chrono::milliseconds(20));
}

} // namespace nettest
