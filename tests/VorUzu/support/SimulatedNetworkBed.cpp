/*
 * Operates a network service against the simulator that the base class owns, reporting through the
 * SUPPORT_ macros so that it needs no particular test framework here. The usual path is start(),
 * addBridge(), connect() and bindBySerial(), which bringDefaultAmpsOnline() runs in that order
 * before polling the connection states. net doubles as the sign of success: it stays null when the
 * simulator did not start. The property helpers and the search all go through net and therefore
 * need a completed start().
 */
#include "tests/VorUzu/support/SimulatedNetworkBed.h"

#include "VorUzu/model/PropAddr.h"
#include "VorUzu/model/DeviceType.h"
#include "core/STLString.h"
#include "tests/VorUzu/comm/support/Loopback.h"
#include "tests/bridgesim/harness/DefaultAmps.h"
#include "tests/bridgesim/harness/PortFree.h"
#include "tests/core/support/Eventually.h"
#include "tests/platform/support/Failures.h"

namespace nettest {

namespace {

constexpr uint16_t kProgramPort = 65102;
constexpr uint16_t kBridgePort = 65103;
constexpr uint32_t kProgramIp = 0x7F000001;  // 127.0.0.1
constexpr uint32_t kFirstBridgeIp = 0x7F000002;

} // namespace

bool SimulatedNetworkBed::portsBusy()
{
    // The second port is probed only when the first is free, since one busy port already settles
    // the answer.
    return !bridgesim::udpPortFree(kProgramIp, kProgramPort) || !bridgesim::udpPortFree(kFirstBridgeIp, kBridgePort);
}

void SimulatedNetworkBed::shutDown()
{
    // Calling this without a service, or a second time, does nothing, because the reset below
    // leaves net null.
    if (net)
        net->shutdown();
    net.reset();
}

void SimulatedNetworkBed::start(std::vector<std::string> simulatorOptions)
{
    // startSimulator() has already reported the failure, so returning quietly avoids a second
    // report.
    if (!startSimulator(std::move(simulatorOptions)))
        return;
    net = std::make_unique<CNetwork>(transport_test::loopbackOnly());
    net->init();
}

CPhysBridgeInfo SimulatedNetworkBed::findBridge()
{
    std::vector<CPhysBridgeInfo> found;
    SUPPORT_EXPECT(net->findBridges(found));
    for (const CPhysBridgeInfo& bridge : found)
        if (std::string(bridge.m_strIPAddress.c_str()) == kBridgeIp)
            return bridge;
    SUPPORT_FAIL() << "no bridge answered from " << kBridgeIp;
    // An empty description lets the caller finish after the reported failure.
    return CPhysBridgeInfo();
}

PA SimulatedNetworkBed::addBridge(const std::vector<int>& deviceTypes)
{
    PA bridge = PA_NONE;
    SUPPORT_EXPECT(net->addBridge(bridge, DEVICE_TYPE_NS::E_P21_RBX24E, 1));
    for (int type : deviceTypes) {
        PA device = PA_NONE;
        SUPPORT_EXPECT(net->addDevice(device, type, bridge)) << "type " << type;
        // One entry per requested type, refused or not, keeps the indices in step with
        // deviceTypes, on which the binding by index relies.
        devices.push_back(device);
    }
    return bridge;
}

int SimulatedNetworkBed::connect(const PA& bridge, const std::string& password)
{
    // The service goes online before findBridge() runs, as the search is evaluated only for the
    // call below.
    SUPPORT_EXPECT(net->goOnline());
    return net->connectBridge(bridge, findBridge(), CSTLString(password.c_str()));
}

void SimulatedNetworkBed::bringDefaultAmpsOnline(std::vector<std::string> simulatorOptions)
{
    start(std::move(simulatorOptions));
    if (!net)
        return;  // the simulator did not start, which start() reported
    std::vector<int> types;
    for (const bridgesim::SimAmp& amp : bridgesim::kDefaultAmps)
        types.push_back(amp.type);
    bridge = addBridge(types);
    // Kept in a variable so that the failure message can show the actual code.
    const int connected = connect(bridge);
    SUPPORT_ASSERT(connected == CNetwork::RC_CONNECTED) << "connect result " << connected;
    for (size_t i = 0; i < std::size(bridgesim::kDefaultAmps); ++i) {
        const uint32_t serial = bridgesim::kDefaultAmps[i].serial;
        // devices[i] was created from kDefaultAmps[i], provided that devices was empty before
        // addBridge().
        SUPPORT_ASSERT(bindBySerial(devices[i], bridge, serial)) << serial;
    }
    // Binding only says whether the association was accepted, so the state is polled until every
    // device reports 2, the value treated as online here.
    SUPPORT_ASSERT(waitFor([&] { return allDevicesIn(2); })) << "every amplifier online";
}

bool SimulatedNetworkBed::allDevicesIn(int state)
{
    for (const PA& device : devices)
        if (intAt(device, I_CONN_STATE) != state)
            return false;
    return true;
}

bool SimulatedNetworkBed::bindBySerial(const PA& device, const PA& bridge, uint32_t serial)
{
    std::vector<CPhysDevInfo> found;
    if (!net->getPhysDevices(found, bridge))
        return false;
    CSTLString text;
    // Padding to eight digits makes the text comparable with m_strSerialNo: 567 becomes
    // "00000567". A serial that no physical device carries ends in false.
    text.format("%08d", static_cast<int>(serial));
    for (const CPhysDevInfo& physical : found)
        if (physical.m_strSerialNo.isEqual(text))
            return net->associateDevice(device, physical.m_uniqueID);
    return false;
}

int SimulatedNetworkBed::intAt(const PA& node, int index)
{
    int value = -1;
    // The type of the local variable selects the getProperty overload, so it has to match the
    // property's type.
    SUPPORT_EXPECT(net->getProperty(makePA(node, index), value)) << "property " << index;
    return value;
}

bool SimulatedNetworkBed::boolAt(const PA& node, int index)
{
    bool value = false;
    SUPPORT_EXPECT(net->getProperty(makePA(node, index), value)) << "property " << index;
    return value;
}

void SimulatedNetworkBed::setAt(const PA& node, int index, bool value)
{
    SUPPORT_EXPECT(net->setProperty(makePA(node, index), value)) << "property " << index;
}

bool SimulatedNetworkBed::waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    return testsupport::eventually(condition, limit, std::chrono::milliseconds(20));
}

} // namespace nettest
