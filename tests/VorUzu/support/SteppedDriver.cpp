/*
 * Runs bridges and amplifiers on the calling thread, with step() doing one round of work each time
 * the test calls it. The constructor points the device factory at this object's server and at test
 * amplifiers, so nodes added afterwards are of the kinds that the accessors cast to. A test adds a
 * bridge and amplifiers, attaches the bridge to one that answered the search, binds devices by
 * serial number and then keeps stepping. The destructor removes the nodes before the members they
 * use go away.
 */
#include "tests/VorUzu/support/SteppedDriver.h"

#include "VorUzu/comm/EthServerNode.h"
#include "VorUzu/comm/SocketBase.h"
#include "VorUzu/model/BridgeInfo.h"
#include "VorUzu/model/DeviceType.h"
#include "VorUzu/model/PhysBridgeInfo.h"
#include "VorUzu/model/UniqueIDFactory.h"
#include "core/STLString.h"
#include "tests/VorUzu/comm/support/Loopback.h"
#include "tests/platform/support/Failures.h"

namespace e2etest {

CSteppedDriver::CSteppedDriver() : m_server(transport_test::loopbackOnly())
{
    CDeviceFactory& factory = *m_services.getDeviceFactory();
    // The creator captures this and passes m_server, ignoring the server it is offered. It may
    // therefore be called only while this object lives at the same address.
    factory.setBridgeCreator([this](const CBridgeTypeInfo& type, int subnet, CEthServer*) -> IBridge* {
        return new CBridgeP21(type, subnet, &m_server);
    });
    // amp() casts to CTestAmp, so it works only for types belonging to these three node classes;
    // for another class the reference cast throws std::bad_cast.
    for (auto nodeClass : {CDeviceFactory::E_NODE_P1, CDeviceFactory::E_NODE_P34, CDeviceFactory::E_NODE_P38})
        factory.setDeviceCreator(nodeClass, [](const CDeviceTypeInfo& type, int number) -> IDevice* {
            return new CTestAmp(type, number);
        });
}

CSteppedDriver::~CSteppedDriver()
{
    // The bridges disconnect and leave the meter-data service while the server, the ticker and
    // the service still exist.
    root().removeAllNodes();
}

bool CSteppedDriver::isListening()
{
    // With the server limited to the loopback, exactly one adapter is expected.
    return m_server.getAdapters().size() == 1;
}

CBridgeP21& CSteppedDriver::addBridge(int subnet)
{
    tagPROP_ADDR_BF address = PA_NONE;
    SUPPORT_EXPECT(root().addBridge(address, DEVICE_TYPE_NS::E_P21_RBX24E, subnet));
    return dynamic_cast<CBridgeP21&>(*root().findNode(address));
}

tagPROP_ADDR_BF CSteppedDriver::addAmp(CBridgeP21& bridge, int type)
{
    tagPROP_ADDR_BF address = PA_NONE;
    SUPPORT_EXPECT(bridge.addDevice(address, type)) << "type " << type;
    return address;
}

CTestAmp& CSteppedDriver::amp(tagPROP_ADDR_BF device)
{
    return dynamic_cast<CTestAmp&>(*root().findNode(device));
}

int CSteppedDriver::state(CBridgeP21& bridge)
{
    int state = -1;
    SUPPORT_EXPECT(root().getPropertyByAddr(makePA(bridge.getNodeAddr(), I_CONN_STATE), state));
    return state;
}

int CSteppedDriver::attach(CBridgeP21& bridge, uint32_t ip, const std::string& password)
{
    CEthServerNode query(nullptr, &m_server);
    std::vector<CBridgeInfo> found;
    SUPPORT_EXPECT(query.queryForBridges(found));
    for (const CBridgeInfo& info : found) {
        if (info.m_ipAddress != ip)
            continue;
        // As the service's bridge search hands it out: an identity the factory knows.
        CPhysBridgeInfo physical;
        physical.m_uniqueID = m_services.getUniqueIDFactory()->getBridgeUID(CBridgeUIDValue(info));
        physical.m_strIPAddress = CSTLString(CSocketBase::IpToString(info.m_ipAddress).c_str());
        physical.m_strVersion = info.m_version;
        // The bridge node is connected first and only then attached to the physical bridge; the
        // attach result goes back unchecked, so a test can expect a refusal.
        SUPPORT_EXPECT(bridge.connect());
        return bridge.attachPhysBridge(physical, CSTLString(password.c_str()));
    }
    SUPPORT_FAIL() << "no bridge answered from " << std::hex << ip;
    return CCmdExecuter::CONNECT_RESULT_NO_ANSWER;
}

bool CSteppedDriver::bindBySerial(CBridgeP21& bridge, tagPROP_ADDR_BF device, uint32_t serial)
{
    const CTopologyData topology = bridge.getTopologyData();
    for (int32_t i = 0; i < topology.getCount(); ++i) {
        CDeviceUIDValue identity;
        const CUniqueID uid = topology.getDeviceUID(i);
        // The topology holds opaque identifiers, so each is resolved through the factory before
        // its serial number can be compared. One the factory does not know is passed over.
        if (m_services.getUniqueIDFactory()->findDeviceUIDValue(identity, uid) && identity.getSerialNumber() == serial)
            return bridge.bindDevice(device, uid);
    }
    return false;
}

std::vector<IBridge*> CSteppedDriver::connectedBridges()
{
    // Gathered afresh for every step, so bridges added, removed or disconnected since the last one
    // are accounted for.
    std::vector<IBridge*> bridges;
    CSTLVector<tagPROP_ADDR_BF> addresses;
    root().getBridges(addresses, PA_ROOT);
    for (const tagPROP_ADDR_BF& address : addresses) {
        auto* bridge = dynamic_cast<IBridge*>(root().findNode(address));
        if (bridge && bridge->isConnected())
            bridges.push_back(bridge);
    }
    return bridges;
}

bool CSteppedDriver::step()
{
    const auto now = std::chrono::steady_clock::now();
    // service() runs at least 100 ms apart, while process() runs on every step. With steps at 0,
    // 40, 80 and 120 ms after a first service at 0, the next service comes at 120; missed periods
    // are not made up. The clock is read once, so all bridges in a step share the decision.
    const bool periodic = now - m_lastService >= std::chrono::milliseconds(100);
    if (periodic)
        m_lastService = now;
    bool pending = false;
    for (IBridge* bridge : connectedBridges()) {
        if (periodic)
            bridge->service();
        bridge->process();
        // hasPendingWork() stands on the left so that it is still called for each bridge after an
        // earlier one reported work; the other way round, the short circuit would skip it.
        pending = bridge->hasPendingWork() || pending;
    }
    return pending;
}

} // namespace e2etest
