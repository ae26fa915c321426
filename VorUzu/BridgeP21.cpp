#include "VorUzu/BridgeP21.h"

#include "VorUzu/DeviceIdleWait.h"
#include "VorUzu/ServiceLock.h"
#include "VorUzu/comm/BridgeStatusMsg.h"
#include "VorUzu/comm/MsgIssuerVec.h"
#include "VorUzu/comm/ReqMeterDataMsg.h"
#include "VorUzu/comm/SocketBase.h"
#include "VorUzu/model/DeviceFactory.h"
#include "VorUzu/model/IDevice.h"
#include "VorUzu/model/IRoot.h"
#include "VorUzu/model/PropAddr.h"
#include "VorUzu/model/SubSysServices.h"
#include "VorUzu/model/UniqueIDFactory.h"

namespace {

// Connection states of property 9.
constexpr int32_t STATE_UNATTACHED = 0;
constexpr int32_t STATE_OFFLINE = 1;
constexpr int32_t STATE_CONNECTED = ICmdGenModule::STATE_ONLINE;

// Topology sides as the entries' state flags count them.
constexpr int32_t SIDE_OUT = 0;
constexpr int32_t SIDE_IN = 1;

constexpr uint32_t HIGHEST_ACTION_CODE = 4;

// The network service's three locks, and its tree lock around the pages' reads.
using CAllLocked = CServiceAllLocks;
using CTreeLocked = CServiceTreeLock;

int reportedAction(uint32_t code)
{
    return code >= 1 && code <= HIGHEST_ACTION_CODE ? static_cast<int>(code) : 0;
}

} // namespace

// ---- the GPI states

int32_t CBridgeP21::CGPIStateContainer::getState(int input)
{
    if (input < 0 || input >= INPUT_COUNT)
        return 0;
    std::lock_guard<CGenericMutex> lock(m_lock);
    return m_states[input];
}

void CBridgeP21::CGPIStateContainer::setState(int input, int32_t value)
{
    if (input < 0 || input >= INPUT_COUNT)
        return;
    std::lock_guard<CGenericMutex> lock(m_lock);
    m_states[input] = value;
}

// ---- construction

CBridgeP21::CBridgeP21(const CBridgeTypeInfo& type, int subnet, CEthServer* server)
    : CBridgeP21(type, subnet, std::make_unique<CCmdExecuter>(server))
{
}

CBridgeP21::CBridgeP21(const CBridgeTypeInfo& type, int subnet, std::unique_ptr<CCmdExecuter> executer)
    : CUCBridgeP21(type, subnet),
      m_mds(&m_hub),
      m_pExecuter(std::move(executer)),
      m_topology(*this, [this](const CTopologyData& topology) {
          m_hub.setTopology(topology);
          // A status naming the topology read before this one must be applied again.
          m_pExecuter->forgetAppliedStatus();
      }),
      m_ctrl(*this)
{
    m_hub.setIssuerWork(&m_pExecuter->issuerWork());
    m_generator.addModule(m_topology);
    m_generator.addModule(m_ctrl);
    connState().setValue(STATE_OFFLINE, false);
}

CBridgeP21::~CBridgeP21()
{
    if (m_pExecuter->isConnected())
        m_pExecuter->disconnect();
}

void CBridgeP21::registerWith(CDeviceFactory& factory)
{
    factory.setBridgeCreator([](const CBridgeTypeInfo& type, int subnet, CEthServer* server) -> IBridge* {
        return new CBridgeP21(type, subnet, server);
    });
}

// ---- the tree

void CBridgeP21::onRegistered(const tagPROP_ADDR_BF& address)
{
    CUCBridgeP21::onRegistered(address);
    m_hub.subscribe(getRoot(), address);
    ISubSysServices* services = getSubSysServices();
    m_mds.connectService(services ? services->getMeterDataService() : nullptr);
}

void CBridgeP21::onUnregistering(const tagPROP_ADDR_BF& address)
{
    m_mds.disconnectService();
    disconnect();
    CUCBridgeP21::onUnregistering(address);
    m_hub.unsubscribe();
}

void CBridgeP21::propertyChanged(int index)
{
    // The subnet control prepares its update from these on the next step.
    if (index == I_SOLO_ACTIVE || index == I_SUBNET_MUTE_IND || index == I_SUBNET_MUTE_ALL)
        m_pExecuter->serviceWork().note();
    // Going offline forgets the topology; any state change may follow a new connection.
    if (index == I_CONN_STATE)
        m_pExecuter->forgetAppliedStatus();
    if (index == I_CONN_STATE && connState().getValue() <= STATE_OFFLINE) {
        // The devices follow the bridge offline: the hub binds them again from the topology,
        // which a lost or ended connection has emptied.
        m_generator.reset();
        CAllLocked locked;
        m_hub.setTopology(m_topology.getTopologyData());
    }
    CUCBridgeP21::propertyChanged(index);
}

void CBridgeP21::setConnState(int32_t state)
{
    connState().setValue(state, true);
}

// ---- connection

bool CBridgeP21::isConnected()
{
    return m_bConnected;
}

bool CBridgeP21::connect()
{
    if (!m_bConnected && getNodeAddr() != PA_NONE) {
        m_bConnected = true;
        // The service drops the work noted for a bridge it finds unconnected; what waited
        // meanwhile is looked at again from here on.
        m_pExecuter->serviceWork().note();
    }
    return m_bConnected;
}

bool CBridgeP21::disconnect()
{
    if (!m_bConnected || getNodeAddr() == PA_NONE)
        return false;
    CAllLocked locked;
    m_bConnected = false;
    setConnState(STATE_OFFLINE);
    m_mds.reset();
    // Told ahead, the bridge may have closed the connection already; the second notice goes
    // all the same.
    if (m_pExecuter->isConnected() || m_bDisconnectAnnounced)
        m_pExecuter->disconnect();
    m_bDisconnectAnnounced = false;
    return true;
}

void CBridgeP21::announceDisconnect()
{
    // Only where disconnect goes on to end the connection.
    if (m_bConnected && getNodeAddr() != PA_NONE && m_pExecuter->isConnected()) {
        m_pExecuter->announceDisconnect();
        m_bDisconnectAnnounced = true;
    }
}

int CBridgeP21::attachPhysBridge(const CPhysBridgeInfo& bridge, const CSTLString& password)
{
    if (bridge.m_uniqueID.isEmpty())
        return ATTACH_NO_IDENTITY;
    CBridgeUIDValue identity;
    {
        CAllLocked locked;
        ISubSysServices* services = getSubSysServices();
        CUniqueIDFactory* identities = services ? services->getUniqueIDFactory() : nullptr;
        if (!identities || !identities->findBridgeInfo(identity, bridge.m_uniqueID))
            return ATTACH_FAILED;
        if (!m_bConnected)
            return ATTACH_NOT_CONNECTED;
        if (m_pExecuter->isConnected()) {
            m_pExecuter->disconnect();
            setConnState(STATE_UNATTACHED);
        }
    }

    // The round trips run without the service's locks, so the other threads read and service
    // the rest of the tree meanwhile; this bridge keeps showing what it showed before until
    // everything has been read. The settings are read into copies, which the pages may not see
    // half-written.
    const int result = m_pExecuter->connectBridge(identity.m_info, password);
    if (result != ATTACH_OK)
        return result;
    CBridgeCfgMsg cfg;
    CBridgeNetCfgMsg netCfg;
    const bool read = m_topology.fetch(*m_pExecuter) && m_pExecuter->sendSync(cfg) && m_pExecuter->sendSync(netCfg);
    const int published = publishAttach(bridge, identity, read, cfg, netCfg);
    if (published != ATTACH_OK)
        return published;
    // Meter data is asked for once the topology it is decoded with has been published.
    if (m_nMeterDataMode != 0)
        setMeterDataMode(m_nMeterDataMode);
    return ATTACH_OK;
}

int CBridgeP21::publishAttach(const CPhysBridgeInfo& bridge, const CBridgeUIDValue& identity, bool read,
                               const CBridgeCfgMsg& cfg, const CBridgeNetCfgMsg& netCfg)
{
    CAllLocked locked;
    if (!m_bConnected) {
        // Taken offline meanwhile: the connection made after that goes again.
        m_pExecuter->disconnect();
        return ATTACH_NOT_CONNECTED;
    }
    if (!read) {
        m_pExecuter->disconnect();
        setConnState(STATE_OFFLINE);
        return ATTACH_UNREADABLE;
    }
    setConnState(STATE_CONNECTED);
    // Property 15 counts the topology reads of this connection.
    setProperty(I_BRIDGE_COUNTER, 0);
    m_topology.take(ICmdGenModule::STATE_ONLINE_SYNC);
    m_cfg = cfg;
    m_netCfg = netCfg;

    CCfgBridgeInfo configured = infoBlock().getInfo();
    int physicalType = 0;
    const tagDEV_MODEL_ID model{identity.m_model[0], identity.m_model[1], identity.m_model[2], identity.m_model[3]};
    CDeviceFactory::devTypeFromModel(physicalType, model);
    if (configured.m_strSerialNo.compare(bridge.m_strSerialNo) != 0 || configured.m_devType != physicalType) {
        if (IRoot* root = getRoot())
            root->setProperty(I_CFG_CHANGED, true);
    }
    // The subnet stays the configured one: it names this bridge among the configured bridges.
    configured.m_uniqueID = bridge.m_uniqueID;
    // The address that accepted: another address may have answered the search first with the
    // bridge's identity.
    configured.m_strIPAddress = CSTLString(CSocketBase::IpToString(m_pExecuter->getBridgeIp()).c_str());
    configured.m_strVersion = bridge.m_strVersion;
    configured.m_strSerialNo = bridge.m_strSerialNo;
    infoBlock().setInfo(configured);
    return ATTACH_OK;
}

bool CBridgeP21::readTopology()
{
    return m_topology.execute(*m_pExecuter, ICmdGenModule::DIRECTION_UPLOAD, ICmdGenModule::STATE_ONLINE_SYNC);
}

// ---- the service steps

void CBridgeP21::service()
{
    processExecuterEvent();
    issueCommands();
}

void CBridgeP21::processExecuterEvent()
{
    int32_t type = -1;
    CBridgeStatusMsg message;
    if (!m_pExecuter->popEvent(type, &message))
        return;
    switch (type) {
    case CCmdExecuter::EVENT_CONNECTED:
        // The event is queued while attaching and may be taken only after a synchronisation
        // has already raised the state: it must not report a synchronised bridge as merely
        // connected.
        if (connState().getValue() < STATE_CONNECTED)
            setConnState(STATE_CONNECTED);
        m_pExecuter->issuerWork().note();
        break;
    case CCmdExecuter::EVENT_DISCONNECTED:
        if (m_pExecuter->isAsyncSessionDone())
            m_pExecuter->collectAsyncSession();
        setConnState(STATE_OFFLINE);
        break;
    case CCmdExecuter::EVENT_THREAD_FAILED:
        setConnState(STATE_OFFLINE);
        break;
    case CCmdExecuter::EVENT_BRIDGE_STATUS: {
        const CBridgeStatus& status = message.getBridgeStatus();
        if (status.getTopologyId() != m_topology.getValueA()) {
            CAllLocked locked;
            readTopology();
        }
        setProperty(I_BRIDGE_STATUS_1, status.getPropertyFlag(0));
        setProperty(I_BRIDGE_STATUS_2, status.getPropertyFlag(1));
        setProperty(I_BRIDGE_STATUS_3, status.getPropertyFlag(2));
        for (int input = 0; input < CGPIStateContainer::INPUT_COUNT; ++input)
            m_gpiStates.setState(input, status.getGpiState(input));
        // A topology that could not be read is asked for again with the next status.
        if (status.getTopologyId() == m_topology.getValueA())
            m_pExecuter->noteStatusApplied(status);
        break;
    }
    default:
        break;
    }
}

void CBridgeP21::issueCommands()
{
    if (m_pExecuter->isAsyncSessionDone())
        m_pExecuter->collectAsyncSession();
    if (!m_pExecuter->isConnected() || m_pExecuter->hasCurrentSession())
        return;
    // The devices are asked only when something may have given one of them a message; one
    // still waiting after this pass's session is asked again on the next.
    CIssuerWork& work = m_pExecuter->issuerWork();
    uint32_t devices = 0;
    if (work.take()) {
        m_hub.getMsgIssuers(m_issuers);
        devices = m_issuers.getOldestOrderNumber();
        if (devices != 0)
            work.note();
    }
    const uint32_t own = m_generator.hasMessage();
    if (devices != 0 && (own == 0 || devices < own))
        m_pExecuter->startIssuerSession(m_issuers);
    else if (own != 0)
        m_pExecuter->startGeneratorSession(m_generator);
}

void CBridgeP21::process()
{
    m_mds.takeFrom(*m_pExecuter);
}

bool CBridgeP21::hasPendingWork()
{
    return m_pExecuter->hasMeterData();
}

// ---- physical devices and binding

void CBridgeP21::describeEntry(const CTopologyData& topology, int32_t i, CPhysDevInfo& device)
{
    device = CPhysDevInfo();
    CDeviceTypeInfo type;
    if (IDeviceFactory* factory = getDeviceFactory())
        factory->getDeviceTypeInfo(type, topology.getDeviceTypeCode(i));
    device.m_strManufacturer = type.m_strManufacturer;
    device.m_strModel = type.m_strModel;
    device.m_nChannels = static_cast<uint32_t>(type.m_nChannels);
    device.m_uniqueID = topology.getDeviceUID(i);
    device.m_nDeviceNumber = topology.getRecordByte4(i);
    topology.getVersionText(i, device.m_strVersion);
    topology.getSerialText(i, device.m_strSerialNo);
    device.m_nBridgeAddr = static_cast<int32_t>(getNodeAddr().raw);
}

bool CBridgeP21::getPhysDevices(std::vector<CPhysDevInfo>& devices)
{
    devices.clear();
    if (!m_bConnected || !m_pExecuter->isConnected())
        return false;
    const CTopologyData topology = m_topology.getTopologyData();
    for (int32_t i = 0; i < topology.getCount(); ++i) {
        // A position without a device (or with an identity that failed its check) is no device.
        if (topology.isEmptyEntry(i) || topology.getDeviceUID(i).isEmpty())
            continue;
        devices.emplace_back();
        describeEntry(topology, i, devices.back());
    }
    return true;
}

bool CBridgeP21::getPhysDevInfo(CPhysDevInfo& device, const CUniqueID& identity)
{
    if (!m_bConnected || !m_pExecuter->isConnected() || identity.isEmpty())
        return false;
    const CTopologyData topology = m_topology.getTopologyData();
    for (int32_t i = 0; i < topology.getCount(); ++i)
        if (!topology.isEmptyEntry(i) && topology.getDeviceUID(i) == identity) {
            describeEntry(topology, i, device);
            return true;
        }
    return false;
}

bool CBridgeP21::bindDevice(const tagPROP_ADDR_BF& address, const CUniqueID& identity)
{
    return m_hub.bindDevice(address, identity);
}

bool CBridgeP21::canBindDevice(const tagPROP_ADDR_BF& address, const CUniqueID& identity)
{
    IRoot* root = getRoot();
    auto* device = root ? dynamic_cast<IDevice*>(root->findNode(address)) : nullptr;
    if (!device || device->getParent() != this)
        return false;
    auto* bindable = dynamic_cast<CBindingHub::IBind*>(device);
    return bindable && bindable->acceptsIdentity(identity);
}

bool CBridgeP21::unbindDevice(const tagPROP_ADDR_BF& address)
{
    return m_hub.unbindDevice(address);
}

bool CBridgeP21::getDeviceBinding(const tagPROP_ADDR_BF& address, CUniqueID& identity)
{
    return m_hub.getBoundUID(identity, address);
}

bool CBridgeP21::populateFromTopology()
{
    if (!m_bConnected)
        return false;
    removeAllDevices();
    const CTopologyData topology = m_topology.getTopologyData();
    bool all = true;
    for (int32_t i = 0; i < topology.getCount(); ++i) {
        if (topology.isEmptyEntry(i) || topology.getDeviceUID(i).isEmpty())
            continue;
        tagPROP_ADDR_BF device = PA_NONE;
        if (!addDevice(device, topology.getDeviceTypeCode(i)) || !bindDevice(device, topology.getDeviceUID(i)))
            all = false;
    }
    return all;
}

bool CBridgeP21::synchronize(bool download, bool flag)
{
    if (!m_bConnected || !m_pExecuter->isConnected())
        return false;
    // The subnet control's asynchronous update may be in flight in the message the download
    // reuses.
    if (!waitUntilModulesIdle({&m_generator, &m_topology, &m_ctrl}, [this] { return m_pExecuter->collectAsyncSession(); }))
        return false;
    const int32_t mode = flag ? ICmdGenModule::STATE_ONLINE_SYNC : ICmdGenModule::STATE_ONLINE;
    const int32_t direction = download ? ICmdGenModule::DIRECTION_DOWNLOAD : ICmdGenModule::DIRECTION_UPLOAD;
    if (m_generator.execute(*m_pExecuter, direction, mode)) {
        setConnState(mode);
        return true;
    }
    if (m_pExecuter->isConnected())
        setConnState(STATE_CONNECTED);
    return false;
}

// ---- meter data

bool CBridgeP21::setMeterDataMode(int mode)
{
    {
        CTreeLocked locked;
        m_nMeterDataMode = mode;
        if (!m_bConnected || !m_pExecuter->isConnected())
            return true;
    }
    // The round trip runs without the tree lock, as an attach's do: the executer keeps its
    // sessions in order by itself, and a disconnect meanwhile fails the request.
    CReqMeterDataMsg request;
    request.setMode(mode);
    return m_pExecuter->sendSync(request);
}

bool CBridgeP21::getMeterDataMode(int& mode)
{
    mode = m_nMeterDataMode;
    return true;
}

// ---- the pages' reads

void CBridgeP21::getDevOnOutCount(int& count)
{
    CTreeLocked locked;
    count = m_topology.countByState(SIDE_OUT);
}

void CBridgeP21::getDevOnInCount(int& count)
{
    CTreeLocked locked;
    count = m_topology.countByState(SIDE_IN);
}

void CBridgeP21::getVerifyClosedLoop(bool& verify)
{
    CTreeLocked locked;
    verify = m_cfg.getBridgeCfg().isVerifyClosedLoop();
}

void CBridgeP21::getGPIState(int input, int32_t activeState, bool& level, int& action1, int& action2)
{
    CTreeLocked locked;
    level = m_gpiStates.getState(input) == activeState;
    action1 = reportedAction(m_cfg.getBridgeCfg().getGpiAction(input, 0));
    action2 = reportedAction(m_cfg.getBridgeCfg().getGpiAction(input, 1));
}

// Input 1 is high at state 1; inputs 2 and 3 are open at state 0.
void CBridgeP21::getGPI1State(bool& level, int& action1, int& action2)
{
    getGPIState(0, 1, level, action1, action2);
}

void CBridgeP21::getGPI2State(bool& level, int& action1, int& action2)
{
    getGPIState(1, 0, level, action1, action2);
}

void CBridgeP21::getGPI3State(bool& level, int& action1, int& action2)
{
    getGPIState(2, 0, level, action1, action2);
}

void CBridgeP21::isDHCPEnabled(bool& enabled)
{
    CTreeLocked locked;
    enabled = m_netCfg.getBridgeNetCfg().isDhcp();
}

void CBridgeP21::isSecureConnection(bool& secure)
{
    CTreeLocked locked;
    secure = m_netCfg.getBridgeNetCfg().isSecureConnection();
}
