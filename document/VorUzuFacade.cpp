/*
 * Passes the user interface's reads and writes on to the network service and keeps a record of the
 * groups it manages itself. Model changes come back through the subscription: an added bridge
 * creates groups and records them, added devices and channels join them, and a removed bridge
 * takes its groups away. Property, label and group calls consult that record first, to redirect or
 * refuse some of them, and then go to the service. The record is shared between threads under one
 * lock, so code copies or reads it, lets the lock go and only then calls the network.
 */
#include "document/VorUzuFacade.h"

#include <vector>

#include "VorUzu/model/CfgBridgeInfo.h"
#include "VorUzu/model/CfgDevInfo.h"
#include "VorUzu/model/INode.h"
#include "VorUzu/model/PhysDevInfo.h"
#include "core/Exception.h"
#include "core/KeyStrings.h"
#include "core/STLString.h"
#include "core/STLVector.h"
#include "core/Trace.h"
#include "document/AppShell.h"
#include "document/INetworkSession.h"

namespace {

using PA = tagPROP_ADDR_BF;

// The facade's element of the configuration file.
const char* const KEY_FACADE = "VorUzuFacade";
// These strings are the attribute names in saved files. saveGroups writes them and
// takeGroupsFromFile looks them up, so changing one means that values in existing files are no
// longer found.
const char* const KEY_ALL_GROUP = "allGrpAddr";
const char* const KEY_SUBNET_GROUP = "subnetGroup";
const char* const KEY_N_GROUPS = "nGroups";
const char* const KEY_SYSTEM_PWR_GROUP = "systemPwrGrpAddr";
const char* const KEY_SUBNET_PWR_GROUP = "subnetPwrGroup";
const char* const KEY_N_PWR_GROUPS = "nPwrGroups";

// Files before this version have no power groups.
constexpr unsigned FIRST_VERSION_WITH_PWR_GROUPS = 5;
// The label of the All group and of the system power group.
const char* const SYSTEM_LABEL = "System";

// Property indices the facade handles itself.
constexpr int I_ONLINE_STATE = 9;
constexpr int I_PHYS_BRIDGED = 26;
// The online state of a device or bridge that is bound and waits for synchronisation.
constexpr int ONLINE_STATE_BOUND = 2;
// Sent with the synchronisation direction: a request from the facade.
constexpr unsigned SYNC_REQUEST_FLAG = 0x10000;

// The mask test demands that nothing outside the bridge bits is set, so the address of a bridge's
// property does not pass. Callers that may hold a property address strip it with nodeAddr() first.
bool isBridgeShape(const PA& a)
{
    return a.bridge() != 0 && (a.raw & ~PA::BRIDGE_MASK) == 0;
}
bool isDeviceShape(const PA& a)
{
    return a.bridge() != 0 && a.device() != 0 && a.channel() == 0 && a.propIndex() == 0;
}
bool isChannelShape(const PA& a)
{
    return a.bridge() != 0 && a.device() != 0 && a.channel() != 0 && a.propIndex() == 0;
}
// Groups sit under bridge 0, with the device field telling the kind. The bridge, device and
// channel shapes above all need a non-zero bridge, so a group can never be taken for one of them.
bool isOutputGroupNode(const PA& a)
{
    return a.bridge() == 0 && a.device() == GROUP_KIND_OUTPUT && a.channel() != 0;
}
bool isPwrGroupNode(const PA& a)
{
    return a.bridge() == 0 && a.device() == GROUP_KIND_POWER && a.channel() != 0;
}

// The line comes from the caller, so the exception points at the check that failed and not at this
// helper. Being noreturn, it lets callers use an iterator or a value straight after the check.
[[noreturn]] void throwDamagedElement(int line)
{
    throw HARVEX::CUnexpectedException("Unexpected exception:", KEY_FACADE, line, __TIMESTAMP__);
}

// Builds the numbered keys of the facade's element: "subnetGroup" with index 0 gives
// "subnetGroup0", with index 1 "subnetGroup1".
CSTLString indexedKey(const char* key, int index)
{
    CSTLString name;
    name.format("%s%d", key, index);
    return name;
}

// Stored address -> address of the node loaded now, for one kind of group.
using AddressMap = std::map<uint32_t, PA>;

// The groups of the kind as the file stores them ("propAddr" of each element, in document
// order), paired with the groups the network created from them. Loading into an empty tree
// creates each group at the lowest free number, so the i-th element became the i-th group.
AddressMap mapStoredGroups(INode& container, const CSTLString& element, const CSTLString& key,
                           const CSTLVector<PA>& loaded)
{
    // Needed because group numbers close up on loading. If the file holds groups stored at numbers
    // 1, 3 and 4, the network creates them as 1, 2 and 3, and the map reads 1 to 1, 3 to 2, 4 to
    // 3. Without it a stored 3 would name the wrong group.
    AddressMap map;
    INode* root = container.findNode(KEY_ELEM_ROOT);
    // With no root element the map stays empty, and translate then throws for any stored address
    // other than 0.
    if (root == nullptr) return map;
    std::vector<INode*> stored;
    root->getNodes(element, stored);
    // The pairing goes purely by position, so a different number of elements and groups would
    // shift every later entry. Loading stops here instead.
    if (static_cast<int32_t>(stored.size()) != loaded.size()) throwDamagedElement(__LINE__);
    for (size_t i = 0; i < stored.size(); ++i) {
        uint32_t address = 0;
        stored[i]->getUInt32(key, address, 0);
        map[address] = loaded[static_cast<int32_t>(i)];
    }
    return map;
}

// A stored group address translated to the group loaded now; a stored 0 means "none" and
// stays 0. An address that names no group of the kind makes the file damaged.
PA translate(const AddressMap& map, uint32_t stored, int line)
{
    if (stored == 0) return PA_ROOT;
    const auto found = map.find(stored);
    // A lookup with operator[] would insert an empty address and hide the damage; find keeps the
    // map unchanged and lets the load fail.
    if (found == map.end()) throwDamagedElement(line);
    return found->second;
}

// Listens to the network again when loading ends, whichever way.
class CResubscribe {
public:
    CResubscribe(INetworkSession& network, IUcaChangeNotify* listener) : m_network(network), m_listener(listener) {}
    ~CResubscribe() { m_network.subscribe(m_listener, PA_ROOT); }
    // A copy would subscribe the listener a second time when it is destroyed, so copying is ruled
    // out.
    CResubscribe(const CResubscribe&) = delete;
    CResubscribe& operator=(const CResubscribe&) = delete;

private:
    INetworkSession& m_network;
    IUcaChangeNotify* m_listener;
};

} // namespace

// Callbacks can arrive from here on, before setOwner has been called; onPropertyChanged therefore
// checks for a null owner.
CVorUzuFacade::CVorUzuFacade(INetworkSession& network) : m_network(network)
{
    m_network.subscribe(this, PA_ROOT);
}

CVorUzuFacade::~CVorUzuFacade()
{
    // A destructor is noexcept by default, so an exception that escaped from here would end the
    // program.
    try {
        m_network.unsubscribeAll(this);
    } catch (...) {
        // Leaving anyway; the network may already be shutting down.
    }
}

ISubSysServices& CVorUzuFacade::net()
{
    return m_network.services();
}

// The copy is consistent in itself but may be out of date as soon as the lock is released. Callers
// take one copy and work through it, and do not call this again halfway.
CVorUzuFacade::SAutoGroups CVorUzuFacade::snapshot()
{
    std::lock_guard<std::mutex> guard(m_groupsLock);
    return m_groups;
}

bool CVorUzuFacade::newConfig()
{
    // Tested before the record is cleared, so a refused call leaves the automatic groups as they
    // were.
    if (m_network.isOnline()) return false;
    {
        // The inner block releases the lock before the network is emptied, because removals
        // announced from there reach onBridgeRemoved, which takes the same lock. With the record
        // already empty, such a callback finds no entry and removes no group.
        std::lock_guard<std::mutex> guard(m_groupsLock);
        m_groups = SAutoGroups{};
    }
    return m_network.newConfig();
}

bool CVorUzuFacade::goOnline()
{
    IOwner* owner = m_pOwner.load();
    // Direction 0 takes the settings from the network, and only then are the solos ended first.
    // Without an owner the direction is unknown and going online proceeds without this step.
    if (owner != nullptr && owner->getSyncDirection() == 0)
        resetSolos();
    return m_network.goOnline();
}

void CVorUzuFacade::resetSolos()
{
    // The root's solo-active value is on while anything is soloed; switching it off fires the
    // solo-changed trigger on which every soloed channel and group gives its solo up. Only the
    // soloed ones and their members change, so with nothing soloed nothing is announced: a
    // change of every channel of a full network would hold the user interface for tens of
    // thousands of announcements as going online starts.
    if (readGroups([](const SAutoGroups& groups) { return groups.allGroup; }) == PA_ROOT) return;
    // The value is read before it is written, so that switching off happens only when something is
    // soloed; a failed read counts as nothing soloed.
    bool active = false;
    if (getProperty(makePA(PA_ROOT, I_SOLO_ACTIVE), active) && active)
        setProperty(makePA(PA_ROOT, I_SOLO_ACTIVE), false);
}

// ---- IDeviceAccess: forwarded ----------------------------------------------------------------

bool CVorUzuFacade::getBridges(AddressList& list, const PA& node) { return net().getBridges(list, node); }
bool CVorUzuFacade::getDevices(AddressList& list, const PA& bridge) { return net().getDevices(list, bridge); }
bool CVorUzuFacade::getChannels(AddressList& list, const PA& device) { return net().getChannels(list, device); }
bool CVorUzuFacade::getDevTypeInfo(CDeviceTypeInfo& info, const int& type) { return net().getDevTypeInfo(info, type); }
bool CVorUzuFacade::getDevInfo(CCfgDevInfo& info, const PA& device) { return net().getDevInfo(info, device); }
bool CVorUzuFacade::getBridgeTypeInfo(CBridgeTypeInfo& info, const int& type)
{
    return net().getBridgeTypeInfo(info, type);
}
bool CVorUzuFacade::getBridgeInfo(CCfgBridgeInfo& info, const PA& bridge) { return net().getBridgeInfo(info, bridge); }
bool CVorUzuFacade::getBridgeTypes(std::vector<CGenDevTypeInfo>& types) { return net().getBridgeTypes(types); }
// Every bridge type holds every device type: the network service lists them all.
bool CVorUzuFacade::getDevTypes(std::vector<CGenDevTypeInfo>& types, int /*bridgeType*/) { return net().getDevTypes(types); }
bool CVorUzuFacade::addBridge(PA& address, const int& type, int subnet) { return net().addBridge(address, type, subnet); }
bool CVorUzuFacade::addDevice(PA& address, const int& type, const PA& bridge)
{
    return net().addDevice(address, type, bridge);
}
bool CVorUzuFacade::insertDevice(PA& address, const int& type, const PA& position)
{
    return net().insertDevice(address, type, position);
}
bool CVorUzuFacade::replaceDevice(PA& address, const int& type, const PA& target)
{
    return net().replaceDevice(address, type, target);
}
bool CVorUzuFacade::removeBridge(const PA& bridge) { return net().removeBridge(bridge); }
bool CVorUzuFacade::removeDevice(const PA& device) { return net().removeDevice(device); }
bool CVorUzuFacade::getContBridge(PA& bridge, const PA& address) { return net().getContBridge(bridge, address); }
bool CVorUzuFacade::getContDevice(PA& device, const PA& address) { return net().getContDevice(device, address); }
bool CVorUzuFacade::getContChannel(PA& channel, const PA& address) { return net().getContChannel(channel, address); }
bool CVorUzuFacade::getParent(PA& parent, const PA& address) { return net().getParent(parent, address); }
// Only the unique ID of the found device is handed on; the other fields of the argument play no
// part in the result.
int CVorUzuFacade::addPhysDevice(PA& address, const PA& bridge, const CPhysDevInfo& physical)
{
    return net().addPhysDevice(address, bridge, physical.m_uniqueID);
}
bool CVorUzuFacade::replaceDeviceByCopy(PA& address, const PA& target, const PA& source)
{
    return net().replaceDeviceByCopy(address, target, source);
}
bool CVorUzuFacade::insertDeviceCopy(PA& address, const PA& target, const PA& source)
{
    return net().insertDeviceCopy(address, target, source);
}
bool CVorUzuFacade::addDeviceCopy(PA& address, const PA& target, const PA& source)
{
    return net().addDeviceCopy(address, target, source);
}
bool CVorUzuFacade::replaceDeviceByMove(PA& address, const PA& target, const PA& source)
{
    return net().replaceDeviceByMove(address, target, source);
}
bool CVorUzuFacade::insertDeviceMove(PA& address, const PA& target, const PA& source)
{
    return net().insertDeviceMove(address, target, source);
}
bool CVorUzuFacade::addDeviceMove(PA& address, const PA& target, const PA& source)
{
    return net().addDeviceMove(address, target, source);
}
bool CVorUzuFacade::getBridgeUID(CUniqueID& identity, const PA& bridge) { return net().getBridgeUID(identity, bridge); }
bool CVorUzuFacade::associateDevice(const PA& device, const CUniqueID& physical)
{
    return net().associateDevice(device, physical);
}
void CVorUzuFacade::associateDevices(const std::vector<std::pair<PA, CUniqueID>>& pairs, std::vector<bool>& bound)
{
    net().associateDevices(pairs, bound);
}
int CVorUzuFacade::connectBridge(const PA& bridge, const CPhysBridgeInfo& found, const CSTLString& password)
{
    return net().connectBridge(bridge, found, password);
}
bool CVorUzuFacade::canBindPhysDevice(const PA& device, const CUniqueID& physical)
{
    return net().canBindPhysDevice(device, physical);
}
bool CVorUzuFacade::disconnectDevice(const PA& device) { return net().disconnectDevice(device); }

// For a bridge that has a subnet group, the group's solo is switched off before the upload starts.
// Device and channel addresses fail the shape test and go straight to the upload. The result comes
// from the upload alone, whatever became of the solo.
bool CVorUzuFacade::uploadNode(const PA& address, bool flag)
{
    PA subnetGroup;
    // The shape is tested on the node address, so a property index in the argument does not
    // matter. Index 0 is passed to the lookup because it copies the index of its argument into the
    // group address it returns.
    if (isBridgeShape(address.nodeAddr()) && getSubnetGroup(subnetGroup, makePA(address, 0))) {
        bool soloed = false;
        if (getProperty(makePA(subnetGroup, I_SOLO_GRP_IND), soloed) && soloed)
            setProperty(makePA(subnetGroup, I_SOLO_GRP_IND), 0);
    }
    return net().uploadNode(address, flag);
}

bool CVorUzuFacade::downloadNode(const PA& address, bool flag) { return net().downloadNode(address, flag); }
// Goes on under another name: the bridge enters the model through uploadBridgeConfig, whose result
// code is returned unchanged.
int CVorUzuFacade::addPhysBridge(PA& address, const CPhysBridgeInfo& found, const CSTLString& password)
{
    return net().uploadBridgeConfig(address, found, password);
}
bool CVorUzuFacade::findBridges(std::vector<CPhysBridgeInfo>& bridges) { return net().findBridges(bridges); }
uint32_t CVorUzuFacade::getRefusedBridgeAnswers() { return net().getRefusedBridgeAnswers(); }
bool CVorUzuFacade::getPhysDevices(std::vector<CPhysDevInfo>& devices, const PA& bridge)
{
    return net().getPhysDevices(devices, bridge);
}

// Goes from the configured device to the physical one by its unique ID. An empty ID means that no
// physical device is bound, so the answer is false, as it is when the containing bridge cannot be
// found.
bool CVorUzuFacade::getPhysDevInfo(CPhysDevInfo& info, const PA& device)
{
    CCfgDevInfo configured;
    PA bridge;
    if (!net().getDevInfo(configured, device) || configured.m_uniqueID.isEmpty()) return false;
    if (!net().getContBridge(bridge, device)) return false;
    return net().getPhysDevInfo(info, configured.m_uniqueID, bridge);
}

IDeviceUI* CVorUzuFacade::getDeviceUI(const PA& address) { return net().getDeviceUI(address); }
int CVorUzuFacade::setPhysBridgePassword(const CPhysBridgeInfo& found, const CSTLString& current,
                                         const CSTLString& newPassword)
{
    return net().setPhysBridgePassword(found, current, newPassword);
}

// ---- Configuration file ------------------------------------------------------------------------

void CVorUzuFacade::saveFacadeState(INode& node)
{
    saveGroups(node);
    net().saveConfiguration(node);
}

void CVorUzuFacade::saveFacadeStateCopy(INode& node)
{
    saveGroups(node);
    net().saveConfigurationCopy(node);
}

// Writes two numbered lists, each followed by its count: with two bridges, subnetGroup0,
// subnetGroup1 and nGroups = 2. Bridge addresses are not written. On loading, the i-th entry goes
// to the i-th bridge that getBridges lists, so position is the only link between the two.
void CVorUzuFacade::saveGroups(INode& node)
{
    // One copy serves the whole element, so the counts and entries agree even if a bridge is added
    // on another thread meanwhile.
    const SAutoGroups groups = snapshot();
    INode* facade = node.addNode(KEY_FACADE);
    facade->setUInt32(KEY_ALL_GROUP, groups.allGroup.raw);
    int count = 0;
    for (const auto& entry : groups.subnetGroups)
        facade->setUInt32(indexedKey(KEY_SUBNET_GROUP, count++), entry.second.raw);
    facade->setUInt32(KEY_N_GROUPS, static_cast<uint32_t>(count));
    facade->setUInt32(KEY_SYSTEM_PWR_GROUP, groups.systemPwrGroup.raw);
    count = 0;
    for (const auto& entry : groups.subnetPwrGroups)
        facade->setUInt32(indexedKey(KEY_SUBNET_PWR_GROUP, count++), entry.second.raw);
    facade->setUInt32(KEY_N_PWR_GROUPS, static_cast<uint32_t>(count));
}

void CVorUzuFacade::loadFacadeState(INode& node)
{
    loadState(node, &ISubSysServices::loadConfiguration);
}

void CVorUzuFacade::restoreFacadeStateCopy(INode& node)
{
    loadState(node, &ISubSysServices::restoreConfigurationCopy);
}

// Shared by loading and restoring, which differ only in the network step passed in. The content
// must come first, since takeGroupsFromFile matches the file against the groups and bridges that
// step created.
void CVorUzuFacade::loadState(INode& node, void (ISubSysServices::*loadContent)(INode&))
{
    // While listening, onNodeAdded would answer each loaded bridge by creating new automatic
    // groups beside those the file brings back. The facade stays deaf until resubscribe goes out
    // of scope, after the last step below or when one of them throws.
    m_network.unsubscribeAll(this);
    CResubscribe resubscribe(m_network, this);
    (net().*loadContent)(node);
    takeGroupsFromFile(node);
    // Has to follow takeGroupsFromFile, which replaces the whole record and would wipe out power
    // groups entered before it.
    if (node.getVersion() < FIRST_VERSION_WITH_PWR_GROUPS) createPowerGroupsOfOldFile();
}

// Everything is collected in a local record and put in place at the very end, so a damaged element
// that throws on the way leaves the previous record untouched.
void CVorUzuFacade::takeGroupsFromFile(INode& node)
{
    INode* facade = node.findNode(KEY_FACADE);
    if (facade == nullptr) throwDamagedElement(__LINE__);

    CSTLVector<PA> loadedGroups;
    CSTLVector<PA> loadedPwrGroups;
    CSTLVector<PA> bridges;
    net().getGroups(loadedGroups);
    net().getPwrGroups(loadedPwrGroups);
    net().getBridges(bridges, PA_ROOT);
    const AddressMap groupMap = mapStoredGroups(node, KEY_ELEM_GROUP, KEY_GRP_PROP_ADDR, loadedGroups);
    const AddressMap pwrGroupMap = mapStoredGroups(node, KEY_ELEM_PWR_GROUP, KEY_PWR_GRP_PROP_ADDR, loadedPwrGroups);

    SAutoGroups groups;
    uint32_t stored = 0;
    facade->getUInt32(KEY_ALL_GROUP, stored, 0);
    groups.allGroup = translate(groupMap, stored, __LINE__);
    uint32_t count = 0;
    facade->getUInt32(KEY_N_GROUPS, count, 0);
    // Bounded by both numbers: a count of 3 with 2 bridges loaded reads two entries, and a count
    // of 1 with 2 bridges leaves the second bridge without an entry.
    for (int32_t i = 0; i < bridges.size() && static_cast<uint32_t>(i) < count; ++i) {
        facade->getUInt32(indexedKey(KEY_SUBNET_GROUP, i), stored, 0);
        groups.subnetGroups[bridges[i]] = translate(groupMap, stored, __LINE__);
    }
    // For older files the power group fields of the new record stay at their initial state;
    // loadState has them filled in afterwards.
    if (node.getVersion() >= FIRST_VERSION_WITH_PWR_GROUPS) {
        facade->getUInt32(KEY_SYSTEM_PWR_GROUP, stored, 0);
        groups.systemPwrGroup = translate(pwrGroupMap, stored, __LINE__);
        facade->getUInt32(KEY_N_PWR_GROUPS, count, 0);
        for (int32_t i = 0; i < bridges.size() && static_cast<uint32_t>(i) < count; ++i) {
            facade->getUInt32(indexedKey(KEY_SUBNET_PWR_GROUP, i), stored, 0);
            groups.subnetPwrGroups[bridges[i]] = translate(pwrGroupMap, stored, __LINE__);
        }
    }
    std::lock_guard<std::mutex> guard(m_groupsLock);
    m_groups = groups;
}

// Does by hand what onBridgeAdded and onNodeAdded do for a live model, because the facade is not
// listening during a load. Two bridges with three devices each give three power groups: the system
// group with six members and one group of three for each bridge.
void CVorUzuFacade::createPowerGroupsOfOldFile()
{
    PA system;
    if (!net().addPwrGroup(SYSTEM_LABEL, system)) throwDamagedElement(__LINE__);
    std::map<PA, PA> subnetPwrGroups;
    CSTLVector<PA> bridges;
    CSTLVector<PA> devices;
    net().getBridges(bridges, PA_ROOT);
    for (int32_t b = 0; b < bridges.size(); ++b) {
        CSTLString label;
        // The new group takes over the bridge's label, so the two start out alike, as setLabel
        // later keeps them.
        net().getProperty(makePA(bridges[b], I_CANVAS_LABEL), static_cast<IString&>(label));
        PA subnet;
        if (!net().addPwrGroup(label, subnet)) throwDamagedElement(__LINE__);
        subnetPwrGroups[bridges[b]] = subnet;
        net().getDevices(devices, bridges[b]);
        for (int32_t d = 0; d < devices.size(); ++d) {
            net().addPwrGroupMember(subnet, devices[d]);
            net().addPwrGroupMember(system, devices[d]);
        }
    }
    // The lock is taken only now that all network calls are done, and both fields change together
    // for any reader.
    std::lock_guard<std::mutex> guard(m_groupsLock);
    m_groups.systemPwrGroup = system;
    m_groups.subnetPwrGroups = subnetPwrGroups;
}

// ---- IPropertyAccess -----------------------------------------------------------------------------

bool CVorUzuFacade::setProperty(const PA& address, const CPropertyBytes& value) { return net().setProperty(address, value); }
// The value's type decides the route: text goes through setLabel, int and bool through setFlag and
// getFlag, which redirect the group mute. Bytes and floats go to the service without a detour.
bool CVorUzuFacade::setProperty(const PA& address, const CSTLString& value) { return setLabel(address, value); }
bool CVorUzuFacade::setProperty(const PA& address, const float& value) { return net().setProperty(address, value); }
bool CVorUzuFacade::setProperty(const PA& address, const int& value) { return setFlag(address, value); }
bool CVorUzuFacade::setProperty(const PA& address, const bool& value) { return setFlag(address, value); }
bool CVorUzuFacade::getProperty(const PA& address, CPropertyBytes& value) { return net().getProperty(address, value); }
bool CVorUzuFacade::getProperty(const PA& address, CSTLString& value)
{
    return net().getProperty(address, static_cast<IString&>(value));
}
bool CVorUzuFacade::getProperty(const PA& address, float& value) { return net().getProperty(address, value); }
bool CVorUzuFacade::getProperty(const PA& address, int& value) { return getFlag(address, value); }
bool CVorUzuFacade::getProperty(const PA& address, bool& value) { return getFlag(address, value); }
bool CVorUzuFacade::isAddrValid(const PA& address) { return net().isAddrValid(address); }
bool CVorUzuFacade::isBeingRemoved(const PA& address) { return net().isBeingRemoved(address); }

// Writing mute to a subnet group sets the mute of its bridge, and writing it to the All group sets
// the mute-all value of every bridge that has a subnet group. Other groups and properties go to
// the service as they are.
template <typename T>
bool CVorUzuFacade::setFlag(const PA& address, const T& value)
{
    const int index = address.propIndex();
    // Only writing is turned away; getFlag passes a read of this property on.
    if (index == I_PHYS_BRIDGED) return false;
    if (index == I_MUTE_GRP_IND) {
        const SAutoGroups groups = snapshot();
        PA bridge;
        if (lookUpByGroup(groups.subnetGroups, bridge, address))
            return net().setProperty(makePA(bridge, I_SUBNET_MUTE_IND), value);
        if (groups.allGroup != PA_ROOT && address.nodeAddr() == groups.allGroup) {
            // The call stands to the left of "&& all" so that it runs for every bridge. The other
            // way round, the first failure would skip the remaining bridges and leave them in the
            // old state.
            bool all = true;
            for (const auto& entry : groups.subnetGroups)
                all = net().setProperty(makePA(entry.first, I_SUBNET_MUTE_ALL), value) && all;
            return all;
        }
    }
    return net().setProperty(address, value);
}

// The reading side of setFlag, with the same mapping. The All group counts as muted only if every
// bridge does: with two bridges, one muted and one not, the value is 0.
template <typename T>
bool CVorUzuFacade::getFlag(const PA& address, T& value)
{
    if (address.propIndex() == I_MUTE_GRP_IND) {
        const SAutoGroups groups = snapshot();
        PA bridge;
        if (lookUpByGroup(groups.subnetGroups, bridge, address))
            return net().getProperty(makePA(bridge, I_SUBNET_MUTE_IND), value);
        if (groups.allGroup != PA_ROOT && address.nodeAddr() == groups.allGroup) {
            // Starts as false when there are no subnet groups, since the loop would otherwise
            // leave an All group without bridges reported as muted.
            bool allMuted = !groups.subnetGroups.empty();
            for (const auto& entry : groups.subnetGroups) {
                T muted{};
                // A failed read counts as not muted. It does not make the call fail: the All group
                // gives an answer and true in any case.
                allMuted = net().getProperty(makePA(entry.first, I_SUBNET_MUTE_ALL), muted) && muted && allMuted;
            }
            value = allMuted ? T(1) : T(0);
            return true;
        }
    }
    return net().getProperty(address, value);
}

// Renaming any one of a bridge, its subnet group and its subnet power group first finds the bridge
// and then writes all three. Renaming a group the user made, a device or a channel changes that
// node alone. The All group and the system power group refuse a new label.
bool CVorUzuFacade::setLabel(const PA& address, const CSTLString& label)
{
    const IString& text = label;
    if (address.propIndex() != I_CANVAS_LABEL) return net().setProperty(address, text);
    const PA node = address.nodeAddr();
    const SAutoGroups groups = snapshot();
    // The tests against PA_ROOT matter while no such group exists: the recorded address is then
    // the root's own, and the root's label would be refused by mistake.
    if ((groups.allGroup != PA_ROOT && node == groups.allGroup) ||
        (groups.systemPwrGroup != PA_ROOT && node == groups.systemPwrGroup))
        return false;

    // The bridge whose label, subnet group and subnet power group go together, if any.
    PA bridge = PA_NONE;
    if (isBridgeShape(node))
        bridge = node;
    else if (isOutputGroupNode(node))
        lookUpByGroup(groups.subnetGroups, bridge, node);
    else if (isPwrGroupNode(node))
        lookUpByGroup(groups.subnetPwrGroups, bridge, node);
    // Both lookups set the bridge to PA_NONE on a miss, so this one test covers ordinary groups as
    // well as nodes of any other shape.
    if (bridge == PA_NONE) return net().setProperty(address, text);

    bool all = net().setProperty(makePA(bridge, I_CANVAS_LABEL), text);
    PA group;
    if (lookUpByBridge(groups.subnetGroups, group, bridge))
        all = net().setProperty(makePA(group, I_CANVAS_LABEL), text) && all;
    if (lookUpByBridge(groups.subnetPwrGroups, group, bridge))
        all = net().setProperty(makePA(group, I_CANVAS_LABEL), text) && all;
    return all;
}

// ---- IGroupAccess and IPwrGroupAccess ---------------------------------------------------------------

bool CVorUzuFacade::lookUpByBridge(const std::map<PA, PA>& map, PA& group, const PA& bridge)
{
    // The search uses the node address, and the property index is put back on the result: a bridge
    // address with index 29 yields the group's address with index 29.
    const auto found = map.find(bridge.nodeAddr());
    if (found == map.end()) {
        group = PA_NONE;
        return false;
    }
    group = makePA(found->second, bridge.propIndex());
    return true;
}

// The maps are keyed by bridge, so finding the bridge of a group means walking through the
// entries. On a miss the output is PA_NONE, which setLabel relies on.
bool CVorUzuFacade::lookUpByGroup(const std::map<PA, PA>& map, PA& bridge, const PA& group)
{
    for (const auto& entry : map) {
        if (entry.second == group.nodeAddr()) {
            bridge = makePA(entry.first, group.propIndex());
            return true;
        }
    }
    bridge = PA_NONE;
    return false;
}

bool CVorUzuFacade::isIn(const std::map<PA, PA>& map, const PA& group)
{
    PA bridge;
    return lookUpByGroup(map, bridge, group);
}

// The two queries take the lock one after the other, never nested; the mutex is not recursive.
bool CVorUzuFacade::isProtectedGroup(const PA& group)
{
    return isAllGroup(group) || isSubnetGroup(group);
}

bool CVorUzuFacade::isProtectedPwrGroup(const PA& group)
{
    return isSystemPwrGroup(group) || isSubnetPwrGroup(group);
}

bool CVorUzuFacade::getGroups(IVector<PA>& list) { return net().getGroups(list); }
bool CVorUzuFacade::addGroup(const CSTLString& label, PA& address) { return net().addGroup(label, address); }
// The protection holds only for callers of the facade. Its own upkeep calls net() directly, which
// is how the callbacks below can fill, empty and remove the automatic groups.
bool CVorUzuFacade::removeGroup(const PA& group) { return !isProtectedGroup(group) && net().removeGroup(group); }
bool CVorUzuFacade::setGroupMember(const PA& group, const PA& channel, bool member)
{
    return !isProtectedGroup(group) && net().setGroupMember(group, channel, member);
}
bool CVorUzuFacade::getGroupMembers(IVector<PA>& list, const PA& group) { return net().getGroupMembers(list, group); }
bool CVorUzuFacade::isAllGroup(const PA& address)
{
    const PA all = readGroups([](const SAutoGroups& groups) { return groups.allGroup; });
    // Without the first test, the root address would pass for the All group whenever none exists,
    // since both are then 0. The same guard stands in isSystemPwrGroup.
    return all != PA_ROOT && address.nodeAddr() == all;
}
bool CVorUzuFacade::isSubnetGroup(const PA& address)
{
    return readGroups([&](const SAutoGroups& groups) { return isIn(groups.subnetGroups, address); });
}
bool CVorUzuFacade::getSubnetGroupBridge(PA& bridge, const PA& group)
{
    // The lambda fills the caller's output while the lock is held. That is allowed because the
    // lookup touches nothing but the map and never enters the network.
    return readGroups([&](const SAutoGroups& groups) { return lookUpByGroup(groups.subnetGroups, bridge, group); });
}
bool CVorUzuFacade::getSubnetGroup(PA& group, const PA& bridge)
{
    return readGroups([&](const SAutoGroups& groups) { return lookUpByBridge(groups.subnetGroups, group, bridge); });
}

bool CVorUzuFacade::getPwrGroups(IVector<PA>& list) { return net().getPwrGroups(list); }
bool CVorUzuFacade::addPwrGroup(const CSTLString& label, PA& address) { return net().addPwrGroup(label, address); }
bool CVorUzuFacade::removePwrGroup(const PA& group)
{
    return !isProtectedPwrGroup(group) && net().removePwrGroup(group);
}
bool CVorUzuFacade::addPwrGroupMember(const PA& group, const PA& device)
{
    return !isProtectedPwrGroup(group) && net().addPwrGroupMember(group, device);
}
bool CVorUzuFacade::removePwrGroupMember(const PA& group, const PA& device)
{
    return !isProtectedPwrGroup(group) && net().removePwrGroupMember(group, device);
}
bool CVorUzuFacade::getPwrGroupMembers(IVector<PA>& list, const PA& group)
{
    return net().getPwrGroupMembers(list, group);
}
bool CVorUzuFacade::getSystemPwrGroup(PA& group)
{
    group = readGroups([](const SAutoGroups& groups) { return groups.systemPwrGroup; });
    return group != PA_ROOT;
}
bool CVorUzuFacade::isSystemPwrGroup(const PA& address)
{
    const PA system = readGroups([](const SAutoGroups& groups) { return groups.systemPwrGroup; });
    return system != PA_ROOT && address.nodeAddr() == system;
}
bool CVorUzuFacade::isSubnetPwrGroup(const PA& address)
{
    return readGroups([&](const SAutoGroups& groups) { return isIn(groups.subnetPwrGroups, address); });
}
bool CVorUzuFacade::getSubnetPwrGroupBridge(PA& bridge, const PA& group)
{
    return readGroups([&](const SAutoGroups& groups) { return lookUpByGroup(groups.subnetPwrGroups, bridge, group); });
}
bool CVorUzuFacade::getSubnetPwrGroup(PA& group, const PA& bridge)
{
    return readGroups([&](const SAutoGroups& groups) { return lookUpByBridge(groups.subnetPwrGroups, group, bridge); });
}

// ---- Reactions to model changes ----------------------------------------------------------------------

void CVorUzuFacade::onPropertyChanged(const PA& address, uint32_t)
{
    const int index = address.propIndex();
    if (index == I_ONLINE_STATE) {
        IOwner* owner = m_pOwner.load();
        // An online state that changes while the document is offline asks for no synchronisation,
        // so the callback ends before the property is even read.
        if (owner == nullptr || !owner->isDocumentOnline()) return;
        IAppShell* shell = owner->getShell();
        if (shell == nullptr) return;
        int state = 0;
        if (getProperty(address, state) && state == ONLINE_STATE_BOUND) {
            // The mask keeps the direction in the low 16 bits, clear of the request flag:
            // direction 1 is posted as 0x10001, direction 0 as 0x10000.
            const unsigned direction = static_cast<unsigned>(owner->getSyncDirection()) & 0xFFFFu;
            shell->postSyncRequest(direction | SYNC_REQUEST_FLAG, address);
        }
    } else if (index == I_BRIDGE) {
        onBridgedChanged(address);
    }
}

// Channels pair up as odd and next even, such as 3 and 4. Bridging acts on the even channel's
// notification and takes 4 out of every group; releasing acts on the odd one's and brings 4 back
// wherever 3 is a member. Calls go to net() because the automatic groups refuse membership changes
// through the facade.
void CVorUzuFacade::onBridgedChanged(const PA& address)
{
    bool bridged = false;
    if (!net().getProperty(address, bridged)) return;
    const uint32_t channel = address.channel();
    const PA node = address.nodeAddr();
    CSTLVector<PA> groups;
    CSTLVector<PA> members;
    net().getGroups(groups);
    if (bridged) {
        // The second channel of a pair follows the first: it leaves every group, the automatic
        // ones included.
        if (channel % 2 == 1) return;
        for (int32_t g = 0; g < groups.size(); ++g) net().setGroupMember(groups[g], node, false);
        return;
    }
    if (channel % 2 == 0) return;
    // Released: the partner joins every group that holds either channel of the pair.
    const PA partner = withChannel(node, channel + 1);
    for (int32_t g = 0; g < groups.size(); ++g) {
        net().getGroupMembers(members, groups[g]);
        for (int32_t m = 0; m < members.size(); ++m) {
            if (members[m] == node) {
                net().setGroupMember(groups[g], partner, true);
                // One of the two found is enough: the other has just been added, and a further
                // match in this group would only repeat the call.
                break;
            }
            if (members[m] == partner) {
                net().setGroupMember(groups[g], node, true);
                break;
            }
        }
    }
}

// A new bridge gets its groups; a new device joins its bridge's power group and the system power
// group; a new channel joins its bridge's subnet group and the All group. The bridge has to be
// announced before its devices and channels, as a lookup without an entry simply skips that
// membership. Group nodes match no shape, so creating a group here does not set off another round.
void CVorUzuFacade::onNodeAdded(const PA& address)
{
    if (isBridgeShape(address)) {
        onBridgeAdded(address);
        return;
    }
    const SAutoGroups groups = snapshot();
    PA bridge;
    if (isDeviceShape(address) && net().getContBridge(bridge, address)) {
        PA subnet;
        if (lookUpByBridge(groups.subnetPwrGroups, subnet, bridge)) net().addPwrGroupMember(subnet, address);
        if (groups.systemPwrGroup != PA_ROOT) net().addPwrGroupMember(groups.systemPwrGroup, address);
    } else if (isChannelShape(address) && net().getContBridge(bridge, address)) {
        PA subnet;
        if (lookUpByBridge(groups.subnetGroups, subnet, bridge)) net().setGroupMember(subnet, address, true);
        if (groups.allGroup != PA_ROOT) net().setGroupMember(groups.allGroup, address, true);
    }
}

// The addGroup and addPwrGroup calls run without the lock, because the network may announce the
// new node at once and onNodeAdded takes the lock itself. Each result is then entered under a
// short lock of its own.
void CVorUzuFacade::onBridgeAdded(const PA& bridge)
{
    // A group is recorded only when it was created: with every group number taken, the bridge
    // goes without it and the operations on it refuse cleanly.
    PA created;
    if (readGroups([](const SAutoGroups& groups) { return groups.allGroup; }) == PA_ROOT) {
        if (net().addGroup(SYSTEM_LABEL, created)) {
            std::lock_guard<std::mutex> guard(m_groupsLock);
            m_groups.allGroup = created;
        } else {
            trace("facade: no All group could be created");
        }
    }
    if (readGroups([](const SAutoGroups& groups) { return groups.systemPwrGroup; }) == PA_ROOT) {
        if (net().addPwrGroup(SYSTEM_LABEL, created)) {
            std::lock_guard<std::mutex> guard(m_groupsLock);
            m_groups.systemPwrGroup = created;
        } else {
            trace("facade: no system power group could be created");
        }
    }
    CSTLString label;
    net().getProperty(makePA(bridge, I_CANVAS_LABEL), static_cast<IString&>(label));
    // A bridge that brings a label keeps it; one without gets its subnet number, such as "Subnet
    // 3". This comes before the groups are created because they take the same text. At this point
    // setLabel finds no groups for the bridge and writes only the bridge's own label.
    if (label.empty()) {
        CCfgBridgeInfo info;
        net().getBridgeInfo(info, bridge);
        label.format("Subnet %d", info.m_nSubnet);
        setLabel(makePA(bridge, I_CANVAS_LABEL), label);
    }
    if (net().addGroup(label, created)) {
        std::lock_guard<std::mutex> guard(m_groupsLock);
        m_groups.subnetGroups[bridge] = created;
    } else {
        trace("facade: no subnet group could be created");
    }
    if (net().addPwrGroup(label, created)) {
        std::lock_guard<std::mutex> guard(m_groupsLock);
        m_groups.subnetPwrGroups[bridge] = created;
    } else {
        trace("facade: no subnet power group could be created");
    }
}

void CVorUzuFacade::onNodeRemoved(const PA& address)
{
    // Devices and channels have no entry in the record, so their removal leaves nothing to tidy up
    // here.
    if (isBridgeShape(address)) onBridgeRemoved(address);
}

// Works in two steps: the entries are taken out under the lock, then the groups are removed from
// the network with the lock released. Callbacks fired by the removal can therefore take the lock,
// and they no longer see the groups that are going.
void CVorUzuFacade::onBridgeRemoved(const PA& bridge)
{
    std::vector<PA> groupsToRemove;
    std::vector<PA> pwrGroupsToRemove;
    {
        std::lock_guard<std::mutex> guard(m_groupsLock);
        const auto group = m_groups.subnetGroups.find(bridge);
        if (group != m_groups.subnetGroups.end()) {
            groupsToRemove.push_back(group->second);
            m_groups.subnetGroups.erase(group);
            // The shared group goes with the last subnet group. With two bridges, removing the
            // first takes away one channel group, removing the second takes two. Resetting the
            // address to PA_ROOT makes onBridgeAdded create a new All group for the next bridge.
            if (m_groups.subnetGroups.empty() && m_groups.allGroup != PA_ROOT) {
                groupsToRemove.push_back(m_groups.allGroup);
                m_groups.allGroup = PA_ROOT;
            }
        }
        const auto pwrGroup = m_groups.subnetPwrGroups.find(bridge);
        if (pwrGroup != m_groups.subnetPwrGroups.end()) {
            pwrGroupsToRemove.push_back(pwrGroup->second);
            m_groups.subnetPwrGroups.erase(pwrGroup);
            if (m_groups.subnetPwrGroups.empty() && m_groups.systemPwrGroup != PA_ROOT) {
                pwrGroupsToRemove.push_back(m_groups.systemPwrGroup);
                m_groups.systemPwrGroup = PA_ROOT;
            }
        }
    }
    for (const PA& group : groupsToRemove) net().removeGroup(group);
    for (const PA& group : pwrGroupsToRemove) net().removePwrGroup(group);
}
