/*
 * Drives one bridge connection step by step. attach connects the executer and uploads the
 * topology, whose callback passes it to the hub. From then on service takes one executer event and
 * may start one session, while process moves meter data from the executer into the buffer. The
 * connection state ties the parts together: when it changes to 1 or below, propertyChanged resets
 * the generator and hands the hub the topology again.
 */
#include "tests/VorUzu/comm/support/TestBridge.h"

#include "VorUzu/comm/BridgeStatusMsg.h"
#include "VorUzu/comm/MsgIssuerVec.h"
#include "VorUzu/model/IRoot.h"
#include "VorUzu/model/PropAddr.h"
#include "VorUzu/model/SubSysServices.h"

namespace e2etest {

namespace {

// Takes the network service's three locks for a scope.
class CAllLocked {
public:
    CAllLocked() : m_pServices(getSubSysServices()) { m_pServices->lockAll(); }
    ~CAllLocked() { m_pServices->unlockAll(); }
    CAllLocked(const CAllLocked&) = delete;
    CAllLocked& operator=(const CAllLocked&) = delete;

private:
    // Kept from the constructor so that the unlock reaches the object that was locked, even if
    // another service is installed meanwhile.
    ISubSysServices* m_pServices;
};

// attach also uses 0 while it replaces a live connection; propertyChanged treats 0 and 1 alike.
constexpr int STATE_OFFLINE = 1;
constexpr int STATE_CONNECTED = 2;

} // namespace

// The buffer and the topology callback both refer to m_hub, which the class declares first, so it
// is built before them and destroyed after them.
CTestBridge::CTestBridge(const CBridgeTypeInfo& type, int subnet, CEthServer* server)
    : CUCBridgeP21(type, subnet),
      m_mds(&m_hub),
      m_executer(server),
      m_topology(*this, [this](const CTopologyData& topology) { m_hub.setTopology(topology); }),
      m_ctrl(*this)
{
    m_generator.addModule(m_topology);
    m_generator.addModule(m_ctrl);
    connState().setValue(STATE_OFFLINE, false);
}

CTestBridge::~CTestBridge()
{
    if (m_executer.isConnected())
        m_executer.disconnect();
}

void CTestBridge::onRegistered(const tagPROP_ADDR_BF& address)
{
    CUCBridgeP21::onRegistered(address);
    m_hub.subscribe(getRoot(), address);
    m_mds.connectService(getSubSysServices()->getMeterDataService());
}

// Stops the meter data first and releases the hub last, because the state change in disconnect
// still leads to the hub through propertyChanged.
void CTestBridge::onUnregistering(const tagPROP_ADDR_BF& address)
{
    m_mds.disconnectService();
    disconnect();
    CUCBridgeP21::onUnregistering(address);
    m_hub.unsubscribe();
}

void CTestBridge::propertyChanged(int index)
{
    if (index == I_CONN_STATE && connState().getValue() <= STATE_OFFLINE) {
        // The reset comes before the topology is fetched, otherwise the hub would get the old one
        // back.
        m_generator.reset();
        CAllLocked locked;
        m_hub.setTopology(m_topology.getTopologyData());
    }
    CUCBridgeP21::propertyChanged(index);
}

int CTestBridge::state()
{
    return connState().getValue();
}

int CTestBridge::attach(const CBridgeInfo& bridge, const CSTLString& password)
{
    // Set before the connect and kept on failure, so isConnected stays true after a failed attach
    // until disconnect is called.
    m_bConnected = true;
    if (m_executer.isConnected()) {
        m_executer.disconnect();
        connState().setValue(0, true);
    }
    const int result = m_executer.connectBridge(bridge, password);
    if (result != CCmdExecuter::CONNECT_RESULT_OK)
        return result;
    connState().setValue(STATE_CONNECTED, true);
    if (!m_topology.execute(m_executer, ICmdGenModule::DIRECTION_UPLOAD, ICmdGenModule::STATE_ONLINE_SYNC)) {
        m_executer.disconnect();
        connState().setValue(STATE_OFFLINE, true);
        return ATTACH_READ_FAILED;
    }
    return result;
}

bool CTestBridge::disconnect()
{
    // Makes a repeated call harmless, such as the one from onUnregistering after an explicit
    // disconnect.
    if (!m_bConnected)
        return false;
    CAllLocked locked;
    m_bConnected = false;
    connState().setValue(STATE_OFFLINE, true);
    m_mds.reset();
    if (m_executer.isConnected())
        m_executer.disconnect();
    return true;
}

bool CTestBridge::synchronize(bool download, bool flag)
{
    // The flag alone is not enough: it outlives a failed attach or a lost connection, so the
    // executer is asked too.
    if (!m_bConnected || !m_executer.isConnected())
        return false;
    const int32_t mode = flag ? ICmdGenModule::STATE_ONLINE_SYNC : ICmdGenModule::STATE_ONLINE;
    const int32_t direction = download ? ICmdGenModule::DIRECTION_DOWNLOAD : ICmdGenModule::DIRECTION_UPLOAD;
    const bool done = m_generator.execute(m_executer, direction, mode);
    // The mode doubles as the new state: with the flag, success gives 3 and failure falls back to
    // 2.
    connState().setValue(done ? mode : STATE_CONNECTED, true);
    return done;
}

bool CTestBridge::bindDevice(const tagPROP_ADDR_BF& address, const CUniqueID& identity)
{
    return m_hub.bindDevice(address, identity);
}

bool CTestBridge::unbindDevice(const tagPROP_ADDR_BF& address)
{
    return m_hub.unbindDevice(address);
}

bool CTestBridge::getBoundUID(CUniqueID& identity, const tagPROP_ADDR_BF& address)
{
    return m_hub.getBoundUID(identity, address);
}

void CTestBridge::service()
{
    processExecuterEvent();
    issueCommands();
}

void CTestBridge::processExecuterEvent()
{
    int32_t type = -1;
    CBridgeStatusMsg status;
    if (!m_executer.popEvent(type, &status))
        return;
    switch (type) {
    case CCmdExecuter::EVENT_CONNECTED:
        connState().setValue(STATE_CONNECTED, true);
        break;
    case CCmdExecuter::EVENT_DISCONNECTED:
        if (m_executer.isAsyncSessionDone())
            m_executer.collectAsyncSession();
        connState().setValue(STATE_OFFLINE, true);
        break;
    case CCmdExecuter::EVENT_THREAD_FAILED:
        connState().setValue(STATE_OFFLINE, true);
        break;
    case CCmdExecuter::EVENT_BRIDGE_STATUS: {
        ++m_nStatuses;
        const CBridgeStatus& bridgeStatus = status.getBridgeStatus();
        if (bridgeStatus.getTopologyId() != m_topology.getValueA()) {
            // A new topology: read it, which hands it to the hub and re-binds the devices.
            CAllLocked locked;
            // Counted before the read and whatever its result, so failed reads are included.
            ++m_nRereads;
            m_topology.execute(m_executer, ICmdGenModule::DIRECTION_UPLOAD, ICmdGenModule::STATE_ONLINE_SYNC);
        }
        setProperty(I_BRIDGE_STATUS_1, bridgeStatus.getPropertyFlag(0));
        setProperty(I_BRIDGE_STATUS_2, bridgeStatus.getPropertyFlag(1));
        setProperty(I_BRIDGE_STATUS_3, bridgeStatus.getPropertyFlag(2));
        break;
    }
    default:
        break;
    }
}

void CTestBridge::issueCommands()
{
    // A finished session is collected first, so that this same call can go on to start the next
    // one.
    if (m_executer.isAsyncSessionDone())
        m_executer.collectAsyncSession();
    if (!m_executer.isConnected() || m_executer.hasCurrentSession())
        return;
    // The oldest pending command goes first, whether a device's or the bridge's own.
    CMsgIssuerVec issuers;
    m_hub.getMsgIssuers(issuers);
    const uint32_t devices = issuers.getOldestOrderNumber();
    const uint32_t own = m_generator.hasMessage();
    // An order number of 0 means nothing is pending. With devices at 5 and own at 7 the devices go
    // first; with own at 0 they go regardless, and on a tie the generator wins.
    if (devices != 0 && (own == 0 || devices < own))
        m_executer.startIssuerSession(issuers);
    else if (own != 0)
        m_executer.startGeneratorSession(m_generator);
}

void CTestBridge::process()
{
    m_mds.takeFrom(m_executer);
}

bool CTestBridge::hasPendingWork()
{
    return m_executer.hasMeterData();
}

} // namespace e2etest
