#include "VorUzu/DeviceCommon.h"

#include <algorithm>

#include "VorUzu/DeviceIdleWait.h"
#include "VorUzu/ReplyWaitSender.h"
#include "VorUzu/ServiceLock.h"
#include "VorUzu/model/SubSysServices.h"
#include "VorUzu/comm/CmdExecuter.h"
#include "VorUzu/model/IBridge.h"
#include "VorUzu/model/DeviceUIDValue.h"
#include "VorUzu/model/IChannel.h"
#include "VorUzu/model/IRoot.h"
#include "VorUzu/model/PropAddr.h"
#include "VorUzu/model/UniqueIDFactory.h"
#include "core/Prefetch.h"

namespace {

// The memory space of the DIP-switch window.
constexpr uint8_t kSwitchMemoryType = 3;

// Bits 31-17 (bridge and device) and bits 31-26 (bridge) of an address.
constexpr uint32_t kDeviceBits = tagPROP_ADDR_BF::BRIDGE_MASK | tagPROP_ADDR_BF::DEVICE_MASK;
constexpr uint32_t kSubnetBits = tagPROP_ADDR_BF::BRIDGE_MASK;

bool findIdentity(const CUniqueID& identity, CDeviceUIDValue& value)
{
    ISubSysServices* services = getSubSysServices();
    CUniqueIDFactory* factory = services ? services->getUniqueIDFactory() : nullptr;
    return factory && factory->findDeviceUIDValue(value, identity);
}

bool readBool(IUcaContainer* node, int index)
{
    bool value = false;
    return node && node->getProperty(index, value) && value;
}

} // namespace

CDeviceCommon::CDeviceCommon(const SPlatform& platform, const CGenDevTypeInfo& type, int deviceNumber)
    : CUCDevice(type, deviceNumber),
      m_temperature(m_nDeviceNumber, getChannelCount(), platform.channelsPerSensor, platform.temperatureAddress,
                    platform.temperatureBytes, platform.calibrationAddress, platform.calibrationBytes,
                    platform.temperatureValidityMs),
      m_switchReader(this, m_nDeviceNumber, kSwitchMemoryType, platform.switchAddress, platform.switchBytes, false,
                     SWITCH_READ_TAG),
      m_power(*this, m_nDeviceNumber),
      m_mute(*this, platform.dialect, static_cast<int32_t>(getChannelCount()), m_nDeviceNumber,
             platform.muteAddress, platform.muteBytes),
      m_solo(*this, platform.dialect, static_cast<int32_t>(getChannelCount()), m_nDeviceNumber)
{
    m_pGenerator = std::make_unique<CCmdGenerator>();
    m_pGenerator->addModule(m_power);
    m_pGenerator->addModule(m_mute);
    m_pGenerator->addModule(m_solo);
    m_pGenerator->addModule(m_switchReader);
    m_pGenerator->addModule(m_temperature.calibrationReader());
    m_pGenerator->addModule(m_temperature.temperatureReader());
    CDeviceCommon::resetHistories();
}

CDeviceCommon::~CDeviceCommon()
{
    // The generator refers to the modules; it goes first.
    m_pGenerator.reset();
}

// ---- binding

bool CDeviceCommon::bind(const CUniqueID& identity)
{
    if (!acceptsIdentity(identity) || isBound())
        return false;
    CDeviceUIDValue value;
    if (findIdentity(identity, value)) {
        CSTLString serial;
        serial.format("%08d", static_cast<int>(value.getSerialNumber()));
        IRoot* root = getRoot();
        if (root && serial.compare(getCfgInfoBlock().getDevInfo().m_strSerialNo) != 0)
            root->setProperty(I_CFG_CHANGED, true);
    }
    getCfgInfoBlock().setIdentity(identity);
    setOnline(false);
    return true;
}

void CDeviceCommon::unbind()
{
    getCfgInfoBlock().setIdentity(CUniqueID());
    m_nBindState = BIND_NONE;
    m_pIssuerWork.store(nullptr, std::memory_order_release);
    resetHistories();
    setConnState(0);
}

void CDeviceCommon::setOnline(bool online)
{
    if (!isBound())
        return;
    if (!online) {
        m_nBindState = BIND_OFFLINE;
        m_pIssuerWork.store(nullptr, std::memory_order_release);
        resetHistories();
        setConnState(1);
        return;
    }
    CDeviceUIDValue value;
    m_nDeviceNumber = findIdentity(getCfgInfoBlock().getDevInfo().m_uniqueID, value) ? value.getSerialNumber() : 0;
    m_nBindState = BIND_ONLINE;
    CCmdExecuter* executer = bridgeExecuter();
    m_pIssuerWork.store(executer ? &executer->issuerWork() : nullptr, std::memory_order_release);
    setConnState(2);
}

bool CDeviceCommon::clearIdentity()
{
    if (isBound())
        return false;
    getCfgInfoBlock().setIdentity(CUniqueID());
    return true;
}

bool CDeviceCommon::acceptsIdentity(const CUniqueID& identity)
{
    CDeviceUIDValue value;
    return !identity.isEmpty() && findIdentity(identity, value) &&
           value.getDevType() == getCfgInfoBlock().getDevInfo().m_devType;
}

bool CDeviceCommon::isOnline()
{
    const int state = connState().getValue();
    return state >= 2 && state <= 4;
}

bool CDeviceCommon::isBound()
{
    return !getCfgInfoBlock().getDevInfo().m_uniqueID.isEmpty();
}

void CDeviceCommon::setConnState(int32_t state)
{
    connState().setValue(state, true);
}

// ---- message issuing

uint32_t CDeviceCommon::hasMessage()
{
    return m_pGenerator->hasMessage();
}

IComMsg* CDeviceCommon::peekMessage()
{
    return m_pGenerator->peekMessage();
}

IComMsg* CDeviceCommon::takeMessage()
{
    return m_pGenerator->takeMessage();
}

bool CDeviceCommon::handleReply(bool failed)
{
    return m_pGenerator->handleReply(failed);
}

// ---- live data

void CDeviceCommon::onStatusData(CMDProcSet::CMDCluster& cluster, CBindingHub::SStatusState& state)
{
    decodeNew(*this, cluster, state);
}

std::atomic<uint64_t>& CDeviceCommon::switchChanges()
{
    // Alone in its cache line: the processing thread reads it with every record.
    struct alignas(CACHE_LINE_BYTES) SCount {
        std::atomic<uint64_t> value{1};
    };
    static SCount count;
    return count.value;
}

void CDeviceCommon::raiseSwitchChanges()
{
    switchChanges().fetch_add(1, std::memory_order_release);
}

void CDeviceCommon::resetHistories()
{
    m_nDeviceNumber = 0;
    m_bSwitchBitSeen = false;
    raiseSwitchChanges();
}

void CDeviceCommon::onMemoryRead(int32_t tag, bool failed)
{
    if (tag != SWITCH_READ_TAG)
        return;
    CSHIP::CBytes bytes;
    // Without switch data the read is asked for again while the amplifier still reports its
    // bit, and switches still to be taken into the configuration wait for that read.
    if (failed || !m_switchReader.getReadData(bytes) || bytes.size() == 0 || !takeSwitchBytes(bytes, m_bTakeSwitches)) {
        m_bSwitchReadDue = m_bSwitchBitSeen.load();
        raiseSwitchChanges();
        return;
    }
    m_bTakeSwitches = false;
    m_bSwitchReadDue = false;
    raiseSwitchChanges();
}

// ---- synchronisation

bool CDeviceCommon::synchronize(bool download, bool flag)
{
    if (m_nDeviceNumber == 0)
        return false;
    ISendSync* sender = getBridgeSender();
    if (!sender || !waitUntilIdle())
        return false;
    if (!download)
        m_bTakeSwitches = true;
    const int32_t mode = flag ? ICmdGenModule::STATE_ONLINE_SYNC : ICmdGenModule::STATE_ONLINE;
    const int32_t direction = download ? ICmdGenModule::DIRECTION_DOWNLOAD : ICmdGenModule::DIRECTION_UPLOAD;
    m_bSynchronising = true;
    CReplyWaitSender replyWait(*sender);
    const bool done = m_pGenerator->execute(replyWait, direction, mode);
    m_bSynchronising = false;
    // Modules that the synchronisation brought online prepare what the tree asks for.
    noteIssuerWork();
    if (done) {
        setConnState(mode);
        return true;
    }
    if (isOnline())
        askForSynchronisation();
    return false;
}

void CDeviceCommon::askForSynchronisation()
{
    // A failed synchronisation leaves the failing modules idle: they send nothing until the next
    // synchronisation succeeds. The online state 2 is what asks the user for it, but a device that
    // was at 2 already (a retry that failed again) would not change and so not ask: every later
    // command would be held without a word while the device shows online. The state is announced
    // again even when its value stays.
    if (connState().getValue() == ICmdGenModule::STATE_ONLINE)
        propertyChanged(I_CONN_STATE);
    else
        setConnState(ICmdGenModule::STATE_ONLINE);
}

bool CDeviceCommon::isHeld(ICmdGenModule& module)
{
    // An upload writes what it reads into the model before its module is online again: that is
    // no command.
    return !m_bSynchronising && m_nDeviceNumber != 0 && isOnline() && !ICmdGenModule::isOnlineState(module.getState());
}

bool CDeviceCommon::waitUntilIdle()
{
    return waitUntilModulesIdle({m_pGenerator.get(), &m_power, &m_mute, &m_solo, &m_switchReader,
                                 &m_temperature.calibrationReader(), &m_temperature.temperatureReader()},
                                [this] { return collectBridgeSession(); });
}

CCmdExecuter* CDeviceCommon::bridgeExecuter()
{
    auto* bridge = dynamic_cast<IBridge*>(getParent());
    return bridge ? bridge->getCmdExecuter() : nullptr;
}

void CDeviceCommon::noteIssuerWork()
{
    if (CIssuerWork* work = m_pIssuerWork.load(std::memory_order_acquire))
        work->note();
}

ISendSync* CDeviceCommon::getBridgeSender()
{
    return bridgeExecuter();
}

bool CDeviceCommon::collectBridgeSession()
{
    CCmdExecuter* executer = bridgeExecuter();
    return executer && executer->collectAsyncSession();
}

// ---- change handling

void CDeviceCommon::onPropertyChanged(const tagPROP_ADDR_BF& address, uint32_t reserved)
{
    const tagPROP_ADDR_BF own = getNodeAddr();
    if (own != PA_NONE) {
        const bool sameDevice = (address.raw & kDeviceBits) == (own.raw & kDeviceBits);
        const bool sameSubnet = (address.raw & kSubnetBits) == (own.raw & kSubnetBits);
        const int channel = static_cast<int>(address.channel());
        switch (address.propIndex()) {
        case I_MUTE_IND:
            if (sameDevice && channel != 0)
                mirrorMute(channel);
            break;
        case I_CONN_STATE:
            if (sameDevice && channel == 0 && connState().getValue() <= 1)
                m_pGenerator->reset();
            break;
        // A command given while its module waits for a synchronisation goes out only with that
        // synchronisation: the user is asked for it again, so that the command is either carried
        // out by the download or visibly not, never silently held.
        case I_MUTE_IND_TOT:
            if (sameDevice && channel != 0 && isHeld(m_mute))
                askForSynchronisation();
            break;
        case I_SOLO_TOT:
            if (sameDevice && channel != 0 && isHeld(m_solo))
                askForSynchronisation();
            break;
        case I_DESIRED_PWR_ON:
            if (sameDevice && channel == 0 && isHeld(m_power))
                askForSynchronisation();
            break;
        case I_SUBNET_MUTE_IND:
        case I_SUBNET_MUTE_ALL:
            if (sameSubnet && address.device() == 0)
                followSubnetMute();
            break;
        case I_BRIDGE:
        case I_BRIDGE_PHYS:
            if (sameDevice && channel != 0)
                takeBridging(channel, address.propIndex());
            break;
        default:
            break;
        }
    }
    CUCDevice::onPropertyChanged(address, reserved);
}

IChannel* CDeviceCommon::channelAt(int n)
{
    CSTLVector<IChannel*> channels;
    if (n < 1 || !getChannels(channels) || n > channels.size())
        return nullptr;
    return channels[n - 1];
}

void CDeviceCommon::mirrorMute(int channel)
{
    // The second channel of a pair that the amplifier does not bridge itself follows the first.
    if (m_bMirroring || channel % 2 == 0 || !isConfiguredBridged(channel) || isPhysicallyBridged(channel))
        return;
    IChannel* first = channelAt(channel);
    IChannel* second = channelAt(channel + 1);
    bool muted = false;
    if (!first || !second || !first->getProperty(I_MUTE_IND, muted))
        return;
    m_bMirroring = true;
    second->setProperty(I_MUTE_IND, muted);
    m_bMirroring = false;
}

void CDeviceCommon::takeBridging(int channel, int index)
{
    if (channel % 2 != 0)
        return;
    IChannel* second = channelAt(channel);
    IChannel* first = channelAt(channel - 1);
    bool muted = false;
    if (!second || !first || !readBool(second, index) || !first->getProperty(I_MUTE_IND, muted))
        return;
    second->setProperty(I_SOLO_IND, false);
    second->setProperty(I_MUTE_IND, muted);
}

void CDeviceCommon::followSubnetMute()
{
    // Once the subnet is no longer muted, the confirmed solo states are forgotten, so that the
    // solo frame goes out again for every soloed channel.
    IUcaContainer* bridge = getParent();
    if (!readBool(bridge, I_SUBNET_MUTE_IND) && !readBool(bridge, I_SUBNET_MUTE_ALL))
        m_solo.clearActual();
}

// ---- temperatures

bool CDeviceCommon::getChannelTemperature(unsigned& value, int channel)
{
    CServiceTreeLock lock;
    value = 0;
    if (channel < 1)
        return false;
    bool ok = m_temperature.getTemperature(value, static_cast<unsigned>(channel));
    // A bridged pair shares one output: it is as hot as its hotter half.
    if (readBool(channelAt(channel), I_BRIDGE_PHYS)) {
        const int partner = channel % 2 != 0 ? channel + 1 : channel - 1;
        unsigned partnerValue = 0;
        ok = m_temperature.getTemperature(partnerValue, static_cast<unsigned>(partner)) && ok;
        value = std::max(value, partnerValue);
    }
    if (!ok)
        value = 0;
    return ok;
}

bool CDeviceCommon::readTemperatures()
{
    // Only asked for: the user interface calls this on its own thread every two seconds, and a
    // wait for the bridge there (under the tree lock, too) would freeze the window for as long as
    // a slow or silent bridge takes to answer or time out.
    CServiceTreeLock lock;
    // A synchronisation waiting for a reply runs the same reader; it reads afterwards anyway.
    if (m_bSynchronising)
        return false;
    const bool requested = m_temperature.requestRead();
    noteIssuerWork();
    return requested;
}
