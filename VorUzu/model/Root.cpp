/*
 * Holds the tree of nodes in a map keyed by packed address and tells subscribed listeners when a
 * node is added, changed or removed. Registration stores the node with its parent, lets it set
 * itself up and then announces it; removal announces first and unhooks afterwards. Reads and
 * writes by address find the node and pass the property index on to it. Events go through
 * dispatch, whose listeners may themselves change the tree or the subscriptions. Unsubscribing
 * therefore leaves gaps, which are closed only while no dispatch is running.
 */
#include "VorUzu/model/Root.h"

#include <algorithm>

#include "VorUzu/model/IBridge.h"
#include "VorUzu/model/IChannel.h"
#include "VorUzu/model/OutputGroup.h"
#include "VorUzu/model/PwrGroup.h"
#include "VorUzu/model/SubSysServices.h"

namespace {

// Set by the constructor, so the root built last is the one getRoot returns. It is null before the
// first root and after that last one is destroyed.
CRoot* g_pRoot = nullptr;

// Numbers are searched from 1 up to these limits, because a number of 0 would give back the base
// address itself.
constexpr uint32_t LAST_BRIDGE = 63;
constexpr uint32_t LAST_DEVICE = 511;
// Group number 127 is never handed out.
constexpr uint32_t LAST_GROUP = 126;
// Cuts a channel's own number to the range 0 to 127, so 130 is registered as 2.
constexpr uint32_t CHANNEL_NUMBER_MASK = 0x7F;
// Subnets that device labels can letter ("@", "A" to "ZZ").
constexpr int LAST_SUBNET = NUM_LETTER_NAMES;

// Channel and group numbers as the address can hold them; lists look at all of them.
constexpr uint32_t LAST_CHANNEL_FIELD = 127;

// With the address also given as its own bridge, the bridge part agrees by itself and only the
// level is tested.
bool isDeviceAddr(tagPROP_ADDR_BF a) { return isDeviceOfBridge(a, a); }

} // namespace

IRoot* getRoot()
{
    return g_pRoot;
}

// The properties get this root as their owner. g_pRoot is set before registerNode, so code that
// runs during registration can already reach the root. The root takes the same path as other
// nodes, which is also how onRegistered gets to add its properties.
CRoot::CRoot()
    : m_soloActive(I_SOLO_ACTIVE, false, false, this),
      m_soloChanged(I_SOLO_CHANGED, false, true, this),
      m_cfgChanged(I_CFG_CHANGED, false, false, this)
{
    g_pRoot = this;
    registerNode(PA_ROOT, this, nullptr);
}

// The nodes go while g_pRoot still points here, so their removal code can reach the root.
// removeNode refuses the root itself, so its map entry is erased directly and no removal event is
// sent for it.
CRoot::~CRoot()
{
    removeAllNodes();
    if (g_pRoot == this)
        g_pRoot = nullptr;
    m_nodes.erase(PA_ROOT);
    m_addr = PA_NONE;
}

// ---- the root's own properties ----

bool CRoot::setSoloActive(bool active)
{
    // Read before the write, which would hide the old state. I_SOLO_CHANGED then fires for off to
    // on, on to on and on to off; writing off while solo is already off stays silent.
    const bool wasActive = m_soloActive.getValue();
    const bool written = CUcaContainer::setProperty(I_SOLO_ACTIVE, active);
    if (written && (active || wasActive))
        m_soloChanged.setValue(true, true);
    return written;
}

// The solo state has no bytes or string form, so those writes are refused here, and other indices
// go to the container.
bool CRoot::setProperty(int index, const CPropertyBytes& value)
{
    return index != I_SOLO_ACTIVE && CUcaContainer::setProperty(index, value);
}

bool CRoot::setProperty(int index, const IString& value)
{
    return index != I_SOLO_ACTIVE && CUcaContainer::setProperty(index, value);
}

// A float above 0 means on: 0.5 turns solo on, while 0, negative values and NaN turn it off.
bool CRoot::setProperty(int index, const float& value)
{
    return index == I_SOLO_ACTIVE ? setSoloActive(value > 0.0f) : CUcaContainer::setProperty(index, value);
}

// An int counts as on unless it is 0, so -1 turns solo on.
bool CRoot::setProperty(int index, const int& value)
{
    return index == I_SOLO_ACTIVE ? setSoloActive(value != 0) : CUcaContainer::setProperty(index, value);
}

bool CRoot::setProperty(int index, const bool& value)
{
    return index == I_SOLO_ACTIVE ? setSoloActive(value) : CUcaContainer::setProperty(index, value);
}

void CRoot::notifyChange(const tagPROP_ADDR_BF& address)
{
    dispatchChange(address, 0);
}

void CRoot::propertyChanged(int index)
{
    // While a hold is open, any number of configuration changes shrinks to one flag, which the
    // last releaseCfgChanged turns into an event. Other properties are reported at once.
    if (index == I_CFG_CHANGED && m_nCfgChangedHolds > 0) {
        m_bCfgChangedOwed = true;
        return;
    }
    notifyChange(makePA(PA_ROOT, index));
}

void CRoot::holdCfgChanged()
{
    ++m_nCfgChangedHolds;
}

void CRoot::releaseCfgChanged()
{
    // A release without a hold is ignored, so the count never drops below zero. With two nested
    // holds and three changes, the first release only counts down to 1 and the second sends a
    // single event.
    if (m_nCfgChangedHolds == 0 || --m_nCfgChangedHolds > 0 || !m_bCfgChangedOwed)
        return;
    // Cleared before the event goes out: a listener may open a hold and owe a new change, which
    // clearing afterwards would lose.
    m_bCfgChangedOwed = false;
    propertyChanged(I_CFG_CHANGED);
}

void CRoot::onRegistered(const tagPROP_ADDR_BF&)
{
    addProperty(&m_soloActive);
    addProperty(&m_soloChanged);
    addProperty(&m_cfgChanged);
}

// Makes deleteNode refuse the root, which it would otherwise find in the map and delete.
bool CRoot::removeFromTree()
{
    return false;
}

IUcaContainer* CRoot::getParent()
{
    return nullptr;
}

// The root can itself act as a listener: what it hears is passed on to its own subscribers with
// reserved kept, where notifyChange sends 0.
void CRoot::onPropertyChanged(const tagPROP_ADDR_BF& address, uint32_t reserved)
{
    dispatchChange(address, reserved);
}

void CRoot::onNodeAdded(const tagPROP_ADDR_BF& address)
{
    dispatchNodeAdded(address);
}

void CRoot::onNodeRemoved(const tagPROP_ADDR_BF& address)
{
    dispatchNodeRemoved(address);
}

void CRoot::load(INode&) {}
void CRoot::save(INode&) {}

// ---- registration ----

bool CRoot::isRegistered(const CUcaContainer* node) const
{
    if (!node || node->m_addr == PA_NONE)
        return false;
    // The entry must point to this very node. An address alone would not do, since a node of
    // another root can carry the same one.
    const CAddressMap::SEntry* entry = m_nodes.find(node->m_addr);
    return entry && entry->node == node;
}

bool CRoot::registerNode(const tagPROP_ADDR_BF& address, CUcaContainer* node, CUcaContainer* parent)
{
    // Only an unregistered node and an address without a property index are accepted. The map slot
    // is claimed next, so an address in use fails before the node is touched.
    if (!node || node->m_addr != PA_NONE || address.propIndex() != 0)
        return false;
    if (!m_nodes.insert(address, {node, parent}))
        return false;
    countNode(address, 1);
    // Set before the hook, because the hook may register children, and isRegistered accepts a
    // parent only when both its map entry and its address are in place. Listeners hear of the node
    // last, once its hook has run.
    node->m_addr = address;
    node->onRegistered(address);
    // A node adds its properties as it registers, one at a time; the room the table grew
    // beyond them would be kept for the life of each of the tree's tens of thousands of nodes.
    node->m_properties.shrink_to_fit();
    dispatchNodeAdded(address);
    return true;
}

// Bridges, groups and the root are not counted. A change of -1 becomes the largest unsigned value,
// and the wrapping addition then takes one away: 5 turns into 4.
void CRoot::countNode(tagPROP_ADDR_BF address, int change)
{
    if (isDeviceAddr(address))
        m_nDevices += static_cast<uint32_t>(change);
    else if (isChannelOfDevice(address, address))
        m_nChannels += static_cast<uint32_t>(change);
}

bool CRoot::registerFirstFree(CUcaContainer* node, tagPROP_ADDR_BF base, uint32_t shift,
                              uint32_t last, CUcaContainer* parent)
{
    // Checked here as well, so that a node registerNode would refuse does not use up the wanted
    // address.
    if (!node || node->m_addr != PA_NONE)
        return false;
    if (m_wanted != PA_NONE) {
        // XOR takes the base's bits off the wanted address and the shift leaves the number. Under
        // bridge 2, a wish for device 5 of bridge 2 yields 5 and rebuilds to the same address; a
        // wish for a device of bridge 3 leaves stray bits and fails the range or the comparison. A
        // wish that does not fit, or is already taken, stays for a later call.
        const uint32_t wanted = (m_wanted.raw ^ base.raw) >> shift;
        const tagPROP_ADDR_BF address(base.raw | (wanted << shift));
        if (wanted >= 1 && wanted <= last && address == m_wanted && !m_nodes.find(address)) {
            // Used up before the node's hook runs, so that nodes registered from inside it are not
            // offered the same address.
            m_wanted = PA_NONE;
            return registerNode(address, node, parent);
        }
    }
    // The lowest free number wins: with 1, 2 and 4 in use the node gets 3, and the number of a
    // removed node is given out again.
    for (uint32_t number = 1; number <= last; ++number) {
        const tagPROP_ADDR_BF address(base.raw | (number << shift));
        if (!m_nodes.find(address))
            return registerNode(address, node, parent);
    }
    return false;
}

bool CRoot::registerBridge(CUcaContainer* bridge)
{
    return registerFirstFree(bridge, PA_ROOT, tagPROP_ADDR_BF::BRIDGE_SHIFT, LAST_BRIDGE, this);
}

bool CRoot::registerDevice(CUcaContainer* bridge, CUcaContainer* device)
{
    // The bridge must be in this root's map, not merely carry a bridge address, since the device's
    // entry keeps it as the parent.
    if (!isRegistered(bridge) || !isBridgeAddr(bridge->m_addr))
        return false;
    return registerFirstFree(device, bridge->m_addr, tagPROP_ADDR_BF::DEVICE_SHIFT, LAST_DEVICE,
                             bridge);
}

bool CRoot::registerChannel(CUcaContainer* device, IChannel* channel)
{
    if (!channel || !isRegistered(device) || !isDeviceAddr(device->m_addr))
        return false;
    // A channel brings its own number instead of getting a free one, so a second channel with the
    // same number on one device is refused by registerNode.
    const uint32_t number = static_cast<uint32_t>(channel->getChannelNumber()) & CHANNEL_NUMBER_MASK;
    return registerNode(withChannel(device->m_addr, number), channel, device);
}

bool CRoot::registerGroupOfKind(CUcaContainer* group, uint32_t kind)
{
    // Groups hang under the root with their kind in the device field and their number in the
    // channel field, so output group 3 and power group 3 differ in the kind alone.
    return registerFirstFree(group, withDevice(PA_ROOT, kind), tagPROP_ADDR_BF::CHANNEL_SHIFT,
                             LAST_GROUP, this);
}

bool CRoot::registerGroup(CUcaContainer* group)
{
    return registerGroupOfKind(group, GROUP_KIND_OUTPUT);
}

bool CRoot::registerPwrGroup(CUcaContainer* group)
{
    return registerGroupOfKind(group, GROUP_KIND_POWER);
}

bool CRoot::createGroup(std::unique_ptr<CUcaContainer> group, uint32_t kind, tagPROP_ADDR_BF& address)
{
    // On failure the unique_ptr destroys the group and address is left unwritten.
    if (!registerGroupOfKind(group.get(), kind))
        return false;
    // A registered group belongs to the tree and is freed by deleteNode, so the unique_ptr has to
    // let go of it.
    address = group.release()->getNodeAddr();
    return true;
}

bool CRoot::createOutputGroup(tagPROP_ADDR_BF& address)
{
    return createGroup(std::make_unique<COutputGroup>(), GROUP_KIND_OUTPUT, address);
}

bool CRoot::createPwrGroup(tagPROP_ADDR_BF& address)
{
    return createGroup(std::make_unique<CPwrGroup>(), GROUP_KIND_POWER, address);
}

bool CRoot::addBridge(tagPROP_ADDR_BF& address, int type, int subnet)
{
    if (subnet < 0 || subnet > LAST_SUBNET)
        return false;
    // A subnet can have one bridge, so a bridge already on it makes the call fail before the
    // factory is asked. A node that is not an IBridge is passed over.
    for (const tagPROP_ADDR_BF& existing : listBridges()) {
        if (auto* other = dynamic_cast<IBridge*>(findNode(existing))) {
            CCfgBridgeInfo info;
            other->getCfgBridgeInfo(info);
            if (info.m_nSubnet == subnet)
                return false;
        }
    }
    IBridgeFactory* factory = getBridgeFactory();
    IBridge* bridge = factory ? factory->createBridge(type, subnet) : nullptr;
    if (!bridge)
        return false;
    // Until it is registered the bridge belongs to this method, so when no number is free it must
    // be deleted here. Afterwards the tree holds it.
    if (!registerBridge(bridge)) {
        delete bridge;
        return false;
    }
    address = bridge->getNodeAddr();
    return true;
}

// ---- removal ----

bool CRoot::removeNode(const tagPROP_ADDR_BF& address)
{
    // The property index is dropped, so a property's address removes its whole node.
    const tagPROP_ADDR_BF nodeAddr = address.nodeAddr();
    const CAddressMap::SEntry* entry = m_nodes.find(nodeAddr);
    if (!entry || entry->node == this)
        return false;
    // A listener or the node's own hook may ask for the same removal while it is running. The
    // inner call is turned away, as it would otherwise announce and unhook the node twice.
    if (std::find(m_removing.begin(), m_removing.end(), nodeAddr) != m_removing.end())
        return false;
    // Copied out because the calls below may add or remove nodes, which can move or free the
    // entry.
    CUcaContainer* node = entry->node;

    // Its channels, devices or members leaving groups are one change of the configuration.
    const CCfgChangedHold oneChange(this);
    m_removing.push_back(nodeAddr);
    // Removals nest, for instance when a bridge's hook removes its devices. The inner removal
    // shows its own address and then puts the outer one back.
    const tagPROP_ADDR_BF outer = m_beingRemoved;
    m_beingRemoved = nodeAddr;
    // Listeners and the hook run while the node is still in the map, so they can look it up, and
    // children removed by the hook still have a registered parent.
    dispatchNodeRemoved(nodeAddr);
    node->onUnregistering(nodeAddr);
    m_nodes.erase(nodeAddr);
    countNode(nodeAddr, -1);
    // The node now counts as unregistered but stays allocated; deleting it is left to deleteNode.
    // The hold ends on return, so an owed configuration event goes out after the node has left the
    // map.
    node->m_addr = PA_NONE;
    m_beingRemoved = outer;
    m_removing.pop_back();
    return true;
}

bool CRoot::deleteNode(const tagPROP_ADDR_BF& address)
{
    IUcaContainer* node = findNode(address);
    // The node takes itself out of the tree first, and if it declines it is not deleted.
    if (!node || !node->removeFromTree())
        return false;
    delete node;
    return true;
}

bool CRoot::deletePwrGroup(const tagPROP_ADDR_BF& address)
{
    return isPwrGroupAddr(address.nodeAddr()) && deleteNode(address);
}

bool CRoot::deleteNodes(const std::vector<tagPROP_ADDR_BF>& addresses)
{
    bool all = true;
    // The deletion stands to the left of &&, so one failure lowers the result without keeping the
    // remaining addresses from being tried.
    for (const tagPROP_ADDR_BF& address : addresses)
        all = deleteNode(address) && all;
    return all;
}

bool CRoot::removeAllNodes()
{
    const CCfgChangedHold oneChange(this);
    // Each list is taken before deleting: deletion changes the map being listed.
    bool all = deleteNodes(listGroups(GROUP_KIND_OUTPUT));
    all = deleteNodes(listGroups(GROUP_KIND_POWER)) && all;
    // Bridges go last, when the groups that could have their devices or channels as members have
    // already been dealt with.
    all = deleteNodes(listBridges()) && all;
    return all;
}

// ---- lookups and lists ----

IUcaContainer* CRoot::findNode(const tagPROP_ADDR_BF& address)
{
    // A property's address finds the node it belongs to, because nodeAddr drops the index.
    const CAddressMap::SEntry* entry = m_nodes.find(address.nodeAddr());
    return entry ? entry->node : nullptr;
}

IUcaContainer* CRoot::getParent(const tagPROP_ADDR_BF& address)
{
    const CAddressMap::SEntry* entry = m_nodes.find(address.nodeAddr());
    return entry ? entry->parent : nullptr;
}

bool CRoot::isAddrValid(const tagPROP_ADDR_BF& address)
{
    if (address == PA_ROOT)
        return true;
    IUcaContainer* node = findNode(address);
    if (!node)
        return false;
    // Index 0 names the node itself; any other index is valid only if the node knows it.
    return address.propIndex() == 0 || node->isAddrValid(address.propIndex());
}

bool CRoot::isBeingRemoved(const tagPROP_ADDR_BF& address)
{
    // Names the innermost removal only: while a bridge's hook removes a device, the device answers
    // true and the bridge answers false until the device is done.
    return isAddrValid(address) && address.nodeAddr() == m_beingRemoved;
}

// Tries each number in turn, so the result is in ascending order whatever the order of
// registration. isKind is needed because position alone does not tell the kind: groups use the
// channel field under the root just as channels do under a device.
template <typename KindTest>
std::vector<tagPROP_ADDR_BF> CRoot::listKind(tagPROP_ADDR_BF base, uint32_t shift, uint32_t last,
                                             KindTest isKind) const
{
    std::vector<tagPROP_ADDR_BF> found;
    for (uint32_t number = 1; number <= last; ++number) {
        const tagPROP_ADDR_BF address(base.raw | (number << shift));
        if (m_nodes.find(address) && isKind(address))
            found.push_back(address);
    }
    return found;
}

std::vector<tagPROP_ADDR_BF> CRoot::listBridges() const
{
    return listKind(PA_ROOT, tagPROP_ADDR_BF::BRIDGE_SHIFT, LAST_BRIDGE, isBridgeAddr);
}

std::vector<tagPROP_ADDR_BF> CRoot::listGroups(uint32_t kind) const
{
    return listKind(withDevice(PA_ROOT, kind), tagPROP_ADDR_BF::CHANNEL_SHIFT, LAST_CHANNEL_FIELD,
                    [kind](tagPROP_ADDR_BF a) { return isGroupOfKind(a, kind); });
}

bool CRoot::toList(IVector<tagPROP_ADDR_BF>& list, const std::vector<tagPROP_ADDR_BF>& found)
{
    // Earlier contents of the caller's list are dropped, and finding nothing still counts as
    // success.
    list.resize(0);
    for (const tagPROP_ADDR_BF& address : found)
        list.push_back(address);
    return true;
}

bool CRoot::getGroups(IVector<tagPROP_ADDR_BF>& list)
{
    return toList(list, listGroups(GROUP_KIND_OUTPUT));
}

bool CRoot::getPwrGroups(IVector<tagPROP_ADDR_BF>& list)
{
    return toList(list, listGroups(GROUP_KIND_POWER));
}

bool CRoot::getBridges(IVector<tagPROP_ADDR_BF>& list, const tagPROP_ADDR_BF&)
{
    return toList(list, listBridges());
}

bool CRoot::getDevices(IVector<tagPROP_ADDR_BF>& list, const tagPROP_ADDR_BF& bridge)
{
    return toList(list, listKind(makeBridgeAddr(bridge.bridge()), tagPROP_ADDR_BF::DEVICE_SHIFT, LAST_DEVICE,
                                 [bridge](tagPROP_ADDR_BF a) { return isDeviceOfBridge(a, bridge); }));
}

bool CRoot::getChannels(IVector<tagPROP_ADDR_BF>& list, const tagPROP_ADDR_BF& device)
{
    return toList(list, listKind(withDevice(device, device.device()), tagPROP_ADDR_BF::CHANNEL_SHIFT,
                                 LAST_CHANNEL_FIELD,
                                 [device](tagPROP_ADDR_BF a) { return isChannelOfDevice(a, device); }));
}

void CRoot::getDeviceNodes(std::vector<IDevice*>& devices, const tagPROP_ADDR_BF& bridge) const
{
    devices.clear();
    const tagPROP_ADDR_BF base = makeBridgeAddr(bridge.bridge());
    // An address without a bridge gives an empty list.
    if (!isBridgeAddr(base))
        return;
    for (uint32_t number = 1; number <= LAST_DEVICE; ++number) {
        const CAddressMap::SEntry* entry = m_nodes.find(withDevice(base, number));
        // Nodes that are not devices are skipped. The pointers are borrowed from the tree and hold
        // only until their nodes are deleted.
        if (IDevice* device = entry ? entry->node->asDevice() : nullptr)
            devices.push_back(device);
    }
}

// ---- the address map ----

const CRoot::CAddressMap::SEntry* CRoot::CAddressMap::find(tagPROP_ADDR_BF address) const
{
    // The map has three levels: bridge, device, channel. A missing branch, a channel beyond the
    // slots grown so far and a slot with a null node all mean that nothing is registered. The
    // returned pointer holds only until the next insert or erase, which can move or free the
    // slots.
    const SDevices* devices = m_bridges[address.bridge()].get();
    if (!devices)
        return nullptr;
    const SChannels* channels = devices->slots[address.device()].get();
    if (!channels)
        return nullptr;
    if (address.channel() >= channels->slots.size())
        return nullptr;
    const SEntry& entry = channels->slots[address.channel()];
    return entry.node ? &entry : nullptr;
}

bool CRoot::CAddressMap::insert(tagPROP_ADDR_BF address, const SEntry& entry)
{
    // Missing branches are created on the way down. A taken slot implies that its branch was there
    // already, so a refused insert leaves the map unchanged and no empty branch behind.
    std::unique_ptr<SDevices>& devices = m_bridges[address.bridge()];
    if (!devices)
        devices = std::make_unique<SDevices>();
    std::unique_ptr<SChannels>& channels = devices->slots[address.device()];
    if (!channels) {
        channels = std::make_unique<SChannels>();
        ++devices->used;
    }
    // Slots grow only as far as the highest channel used: a device with one slot that gets channel
    // 5 grows to six.
    if (address.channel() >= channels->slots.size())
        channels->slots.resize(address.channel() + 1);
    SEntry& slot = channels->slots[address.channel()];
    if (slot.node)
        return false;
    slot = entry;
    ++channels->used;
    return true;
}

void CRoot::CAddressMap::erase(tagPROP_ADDR_BF address)
{
    std::unique_ptr<SDevices>& devices = m_bridges[address.bridge()];
    if (!devices)
        return;
    std::unique_ptr<SChannels>& channels = devices->slots[address.device()];
    if (!channels || address.channel() >= channels->slots.size()
        || !channels->slots[address.channel()].node)
        return;
    channels->slots[address.channel()] = SEntry();
    // The used counts let a branch be freed with its last node: when a device's slots are all
    // empty they go, and when that was the bridge's last used device, the bridge's branch goes
    // too.
    if (--channels->used == 0) {
        channels.reset();
        if (--devices->used == 0)
            devices.reset();
    }
}

// ---- typed access by address ----

template <typename T>
bool CRoot::setByAddr(const tagPROP_ADDR_BF& address, const T& value)
{
    // An unknown node gives false, as does a node that refuses the index or the value type; the
    // caller cannot tell these apart.
    IUcaContainer* node = findNode(address);
    return node && node->setProperty(address.propIndex(), value);
}

template <typename T>
bool CRoot::getByAddr(const tagPROP_ADDR_BF& address, T& value)
{
    IUcaContainer* node = findNode(address);
    return node && node->getProperty(address.propIndex(), value);
}

bool CRoot::setPropertyByAddr(const tagPROP_ADDR_BF& a, const CPropertyBytes& v) { return setByAddr(a, v); }
bool CRoot::setPropertyByAddr(const tagPROP_ADDR_BF& a, const IString& v) { return setByAddr(a, v); }
bool CRoot::setPropertyByAddr(const tagPROP_ADDR_BF& a, const float& v) { return setByAddr(a, v); }
bool CRoot::setPropertyByAddr(const tagPROP_ADDR_BF& a, const int& v) { return setByAddr(a, v); }
bool CRoot::setPropertyByAddr(const tagPROP_ADDR_BF& a, const bool& v) { return setByAddr(a, v); }
bool CRoot::getPropertyByAddr(const tagPROP_ADDR_BF& a, CPropertyBytes& v) { return getByAddr(a, v); }
bool CRoot::getPropertyByAddr(const tagPROP_ADDR_BF& a, IString& v) { return getByAddr(a, v); }
bool CRoot::getPropertyByAddr(const tagPROP_ADDR_BF& a, float& v) { return getByAddr(a, v); }
bool CRoot::getPropertyByAddr(const tagPROP_ADDR_BF& a, int& v) { return getByAddr(a, v); }
bool CRoot::getPropertyByAddr(const tagPROP_ADDR_BF& a, bool& v) { return getByAddr(a, v); }

// ---- subscription and dispatch ----

bool CRoot::filterMatches(tagPROP_ADDR_BF filter, tagPROP_ADDR_BF address)
{
    const uint32_t f = filter.raw;
    // The root filter hears everything, whatever the bridge, so it must be tested before the
    // bridge field is compared.
    if (f == PA_ROOT.raw)
        return true;
    // The bridge field must always be equal; every other field only where the filter has one.
    uint32_t compared = tagPROP_ADDR_BF::BRIDGE_MASK;
    for (uint32_t field : {tagPROP_ADDR_BF::DEVICE_MASK, tagPROP_ADDR_BF::CHANNEL_MASK,
                           tagPROP_ADDR_BF::INDEX_MASK}) {
        if (f & field)
            compared |= field;
    }
    // XOR leaves the bits that differ, and only the compared fields count. A filter with bridge 2
    // and index 7 but no device matches property 7 of any device on bridge 2, and nothing on
    // bridge 3.
    return ((f ^ address.raw) & compared) == 0;
}

// ---- notification entries ----

bool CRoot::CNotificationEntry::CSlotList::contains(uint32_t slot) const
{
    // A slot list keeps its smallest slot in m_first and the others sorted in m_rest, so a list of
    // one needs no allocation. An empty list has NONE in m_first, and the other methods keep this
    // order.
    return m_first == slot || std::binary_search(m_rest.begin(), m_rest.end(), slot);
}

uint32_t CRoot::CNotificationEntry::CSlotList::firstFrom(uint32_t from, size_t& hint) const
{
    if (m_first >= from)
        return m_first;
    const size_t size = m_rest.size();
    // Tells whether position i is the first in m_rest at or after from. With m_first 2 and m_rest
    // 5, 9, asking from 3 gives 5 at position 0, from 6 gives 9 at position 1, and from 10 gives
    // position 2, the end, hence NONE.
    const auto isFirstFrom = [&](size_t i) { return (i == size || m_rest[i] >= from) && (i == 0 || m_rest[i - 1] < from); };
    // A walk usually moves by one position, so the hint and its successor are tried before a
    // binary search. The hint can lie beyond the end when a listener's call has shortened the
    // list.
    if (hint > size || !isFirstFrom(hint)) {
        if (hint < size && isFirstFrom(hint + 1))
            ++hint;
        else
            hint = static_cast<size_t>(std::lower_bound(m_rest.begin(), m_rest.end(), from) - m_rest.begin());
    }
    return hint == size ? NONE : m_rest[hint];
}

void CRoot::CNotificationEntry::CSlotList::insert(uint32_t slot)
{
    if (m_first == NONE) {
        m_first = slot;
        return;
    }
    // Swapping keeps the smallest slot in front: adding 2 to 4, 7 puts 2 in m_first and sends 4
    // into m_rest. Duplicates are not checked here; the caller asks contains first.
    if (slot < m_first)
        std::swap(slot, m_first);
    m_rest.insert(std::lower_bound(m_rest.begin(), m_rest.end(), slot), slot);
}

void CRoot::CNotificationEntry::CSlotList::erase(uint32_t slot)
{
    if (m_first == slot) {
        // The next smallest slot moves up. m_first is therefore NONE only when the whole list is
        // empty.
        m_first = m_rest.empty() ? NONE : m_rest.front();
        if (!m_rest.empty())
            m_rest.erase(m_rest.begin());
        return;
    }
    const auto at = std::lower_bound(m_rest.begin(), m_rest.end(), slot);
    if (at != m_rest.end() && *at == slot)
        m_rest.erase(at);
}

void CRoot::CNotificationEntry::CSlotList::renumber(const std::vector<uint32_t>& newSlot)
{
    std::vector<uint32_t> slots;
    slots.reserve(m_rest.size() + 1);
    // newSlot gives the new number for each old slot, or NONE for one that is dropped. Numbers
    // rise with the old slots, so the result is still sorted: with the table 0, NONE, 1 the list
    // 0, 1, 2 becomes 0, 1.
    if (m_first != NONE && newSlot[m_first] != NONE)
        slots.push_back(newSlot[m_first]);
    for (const uint32_t slot : m_rest) {
        if (newSlot[slot] != NONE)
            slots.push_back(newSlot[slot]);
    }
    m_first = slots.empty() ? NONE : slots.front();
    m_rest.assign(slots.begin() + (slots.empty() ? 0 : 1), slots.end());
}

template <typename Keep>
void CRoot::CNotificationEntry::CSlotList::keepOnly(Keep keep)
{
    // m_rest is filtered before m_first is judged, so a slot that moves up to the front is already
    // known to be kept.
    m_rest.erase(std::remove_if(m_rest.begin(), m_rest.end(), [&keep](uint32_t slot) { return !keep(slot); }),
                 m_rest.end());
    if (m_first != NONE && !keep(m_first)) {
        m_first = m_rest.empty() ? NONE : m_rest.front();
        if (!m_rest.empty())
            m_rest.erase(m_rest.begin());
    }
}

void CRoot::CNotificationEntry::add(IUcaChangeNotify* listener, tagPROP_ADDR_BF interest)
{
    // The slot of a new listener is the end of m_listeners, which makes slot order the order of
    // subscription. A listener already present keeps its slot; one that was removed and comes back
    // gets a new slot at the end.
    const auto [place, placed] = m_places.try_emplace(listener, static_cast<uint32_t>(m_listeners.size()));
    if (placed)
        m_listeners.push_back(listener);
    if (interest != PA_NONE) {
        auto [list, made] = m_slotsByInterest.tryEmplace(interest.raw);
        if (made) {
            // A new list may move the others, so the count tells a running callListeners that its
            // list pointers are out of date.
            ++m_nSlotListsMade;
            noteShape(interest.raw);
        }
        // Subscribing twice with the same interest changes nothing, so the listener is still
        // called once.
        if (!list->contains(place->second))
            list->insert(place->second);
    }
    noteHearing();
}

// Sets the flag that lets callListeners walk m_listeners directly instead of the slot lists. It
// has to be worked out again whenever a list or the number of slots changes; remove changes
// neither, since it only puts null in a slot.
void CRoot::CNotificationEntry::noteHearing()
{
    // The filter's own list holds every slot (those left null among them) when no other list is
    // there: a listener subscribed without an interest would have none.
    const CSlotList* own = m_slotsByInterest.size() == 1 ? m_slotsByInterest.find(m_filter.raw) : nullptr;
    m_bHearsAsTheFilter = own && own->size() == m_listeners.size();
}

bool CRoot::CNotificationEntry::remove(IUcaChangeNotify* listener)
{
    const auto place = m_places.find(listener);
    if (place == m_places.end())
        return false;
    // The slot is nulled rather than erased, so other slots keep their numbers and a running
    // dispatch its place. The slot lists still name it until squeeze or dropNullSlots clears them.
    m_listeners[place->second] = nullptr;
    m_places.erase(place);
    return true;
}

bool CRoot::CNotificationEntry::removeInterest(IUcaChangeNotify* listener, tagPROP_ADDR_BF interest,
                                               bool dispatching)
{
    const auto place = m_places.find(listener);
    CSlotList* list = m_slotsByInterest.find(interest.raw);
    if (place == m_places.end() || !list || !list->contains(place->second))
        return false;
    // The listener keeps its slot in the entry even when this was its last interest; it then hears
    // nothing until an interest is added.
    list->erase(place->second);
    // During a dispatch the empty list stays, because callListeners may hold a pointer to it and
    // this path does not raise m_nSlotListsMade.
    if (list->empty() && !dispatching)
        m_slotsByInterest.erase(interest.raw);
    noteHearing();
    return true;
}

void CRoot::CNotificationEntry::squeeze()
{
    const size_t nulls = m_listeners.size() - m_places.size();
    // Renumbering waits until at least half the slots are null, so its cost is spread over that
    // many removals: of 10 slots, 4 nulls are left alone and 5 are squeezed out.
    if (nulls == 0 || nulls * 2 < m_listeners.size())
        return;
    std::vector<uint32_t> newSlot(m_listeners.size(), CSlotList::NONE);
    uint32_t kept = 0;
    for (uint32_t slot = 0; slot < m_listeners.size(); ++slot) {
        if (!m_listeners[slot])
            continue;
        // Live listeners move down in place and in order; kept never passes slot, so nothing
        // unread is overwritten. A, null, C, null becomes A, C with the table 0, NONE, 1, NONE.
        newSlot[slot] = kept;
        m_places[m_listeners[slot]] = kept;
        m_listeners[kept++] = m_listeners[slot];
    }
    m_listeners.resize(kept);
    m_slotsByInterest.keepOnly([&newSlot](uint32_t, CSlotList& list) {
        list.renumber(newSlot);
        return !list.empty();
    });
    // The shapes start again from the interests left.
    ++m_nSlotListsMade;
    m_shapes = 0;
    m_indices = 0;
    m_slotsByInterest.forEach([this](uint32_t interest, const CSlotList&) { noteShape(interest); });
    noteHearing();
}

// Cleans one interest's list without moving any listener. The list may then be shorter than
// m_listeners, in which case noteHearing clears its flag and later dispatches walk the list, no
// longer meeting the nulls.
void CRoot::CNotificationEntry::dropNullSlots(uint32_t interest)
{
    CSlotList* list = m_slotsByInterest.find(interest);
    if (!list)
        return;
    list->keepOnly([this](uint32_t slot) { return m_listeners[slot] != nullptr; });
    if (list->empty())
        m_slotsByInterest.erase(interest);
    ++m_nSlotListsMade;
    noteHearing();
}

const CRoot::CNotificationEntry::CSlotList* CRoot::CNotificationEntry::slotsOf(uint32_t interest) const
{
    return m_slotsByInterest.find(interest);
}

// ---- subscription ----

CRoot::CNotificationEntry* CRoot::entryOf(tagPROP_ADDR_BF filter)
{
    // The pointer is good only until m_entries grows or is compacted.
    const uint32_t* position = entryPositionOf(filter.raw);
    return position ? &m_entries[*position] : nullptr;
}

bool CRoot::subscribe(IUcaChangeNotify* listener, const tagPROP_ADDR_BF& filter)
{
    // With the filter as its own interest, the listener hears all that the filter matches.
    return subscribe(listener, filter, filter);
}

bool CRoot::subscribe(IUcaChangeNotify* listener, const tagPROP_ADDR_BF& filter,
                      const tagPROP_ADDR_BF& interest)
{
    // The address that names no node is no filter (the index of entries cannot hold it).
    if (!listener || filter == PA_NONE)
        return false;
    // The filter decides which entry, and so which place in the calling order, the listener gets;
    // the interest decides which addresses it is called for. An interest of PA_NONE gives it a
    // place without calls.
    CNotificationEntry* entry = entryOf(filter);
    if (!entry) {
        *m_entryAt.tryEmplace(filter.raw).first = static_cast<uint32_t>(m_entries.size());
        entry = &m_entries.emplace_back(filter);
        ++m_nEntriesOfShape[CNotificationEntry::shapeOf(filter.raw)];
        m_entryIndices |= CNotificationEntry::indexBitOf(filter.raw);
    }
    entry->add(listener, interest);
    // Filters are noted per listener so that unsubscribeAll need not search all entries. The root
    // filter is left out because unsubscribeAll tries it anyway.
    if (filter != PA_ROOT) {
        std::vector<uint32_t>& filters = m_otherFilters[listener];
        if (std::find(filters.begin(), filters.end(), filter.raw) == filters.end())
            filters.push_back(filter.raw);
    }
    return true;
}

void CRoot::forgetFilter(IUcaChangeNotify* listener, tagPROP_ADDR_BF filter)
{
    const auto others = m_otherFilters.find(listener);
    if (filter == PA_ROOT || others == m_otherFilters.end())
        return;
    std::vector<uint32_t>& filters = others->second;
    filters.erase(std::remove(filters.begin(), filters.end(), filter.raw), filters.end());
    if (filters.empty())
        m_otherFilters.erase(others);
}

void CRoot::listenerRemoved(uint32_t position)
{
    // Positions stay valid until compactEntries has worked through them, since nothing else moves
    // entries.
    m_touched.push_back(position);
}

bool CRoot::unsubscribe(IUcaChangeNotify* listener, const tagPROP_ADDR_BF& filter)
{
    const uint32_t* found = entryPositionOf(filter.raw);
    if (!found)
        return false;
    const uint32_t position = *found;
    // The listener loses its slot and with it all its interests under this filter. The result only
    // says that the filter had an entry, not that the listener was in it.
    if (m_entries[position].remove(listener)) {
        listenerRemoved(position);
        forgetFilter(listener, filter);
    }
    compactEntries();
    return true;
}

bool CRoot::unsubscribe(IUcaChangeNotify* listener, const tagPROP_ADDR_BF& filter,
                        const tagPROP_ADDR_BF& interest)
{
    CNotificationEntry* entry = entryOf(filter);
    // Passing the dispatch state lets the entry keep an emptied list that a running walk may still
    // use.
    return entry && entry->removeInterest(listener, interest, m_nDispatching > 0);
}

bool CRoot::unsubscribeAll(IUcaChangeNotify* listener)
{
    bool found = false;
    const auto removeFrom = [&](uint32_t filter) {
        const uint32_t* at = entryPositionOf(filter);
        if (at && m_entries[*at].remove(listener)) {
            listenerRemoved(*at);
            found = true;
        }
    };
    removeFrom(PA_ROOT.raw);
    if (const auto others = m_otherFilters.find(listener); others != m_otherFilters.end()) {
        // The record is taken out before its filters are worked through, so forgetFilter is not
        // needed for each of them.
        const std::vector<uint32_t> filters = std::move(others->second);
        m_otherFilters.erase(others);
        for (const uint32_t filter : filters)
            removeFrom(filter);
    }
    compactEntries();
    return found;
}

void CRoot::compactEntries()
{
    // Running dispatches hold entry positions, slot numbers and list pointers, so nothing may move
    // until the outermost one ends. The touched positions wait in m_touched.
    if (m_nDispatching > 0)
        return;
    for (const uint32_t position : m_touched) {
        CNotificationEntry& entry = m_entries[position];
        const uint32_t* live = entryPositionOf(entry.m_filter.raw);
        // One position can be noted several times. After the first visit retires the entry, the
        // index no longer leads to it, and without this test it would be counted dead twice.
        if (!live || *live != position)
            continue;  // compacted away already
        if (entry.liveCount() == 0) {
            m_entryAt.erase(entry.m_filter.raw);
            --m_nEntriesOfShape[CNotificationEntry::shapeOf(entry.m_filter.raw)];
            // Frees the lists but keeps the filter, by which the loop below looks up the index and
            // finds that this position is dead.
            entry = CNotificationEntry(entry.m_filter);
            ++m_nDeadEntries;
        } else {
            entry.squeeze();
        }
    }
    m_touched.clear();
    // The entries compacted away leave the vector once they are half of it, so that positions
    // move (and the index is rebuilt) only after as many removals as there are entries left.
    if (m_nDeadEntries == 0 || m_nDeadEntries * 2 < m_entries.size())
        return;
    uint32_t kept = 0;
    // Collected anew from the live entries, because a bit shared by several filters cannot be
    // cleared when just one of them goes. With 6 entries this pass runs at 3 dead ones, not at 2.
    m_entryIndices = 0;
    for (uint32_t position = 0; position < m_entries.size(); ++position) {
        uint32_t* live = entryPositionOf(m_entries[position].m_filter.raw);
        if (!live || *live != position)
            continue;
        m_entryIndices |= CNotificationEntry::indexBitOf(m_entries[position].m_filter.raw);
        // Live entries move down without changing their order, which is the order of dispatch. One
        // already in place is not moved onto itself.
        if (kept != position)
            m_entries[kept] = std::move(m_entries[position]);
        *live = kept++;
    }
    m_entries.erase(m_entries.begin() + kept, m_entries.end());
    m_nDeadEntries = 0;
}

void CRoot::dispatchChange(const tagPROP_ADDR_BF& address, uint32_t reserved)
{
    dispatch(E_CHANGED, address, reserved);
}

void CRoot::dispatchNodeAdded(const tagPROP_ADDR_BF& address)
{
    dispatch(E_ADDED, address, 0);
}

void CRoot::dispatchNodeRemoved(const tagPROP_ADDR_BF& address)
{
    dispatch(E_REMOVED, address, 0);
}

size_t CRoot::filtersHearing(tagPROP_ADDR_BF address, SFilters& filters)
{
    constexpr uint32_t fields[3] = {tagPROP_ADDR_BF::DEVICE_MASK, tagPROP_ADDR_BF::CHANNEL_MASK,
                                    tagPROP_ADDR_BF::INDEX_MASK};
    size_t count = 0;
    filters[count++] = PA_ROOT.raw;
    // Builds the very filters that filterMatches would accept: the root, and the bridge field with
    // each choice of the other three fields, at most 9 in all. Bits 0, 1 and 2 of kept stand for
    // device, channel and index; kept = 5 keeps the device and the index.
    for (uint32_t kept = 0; kept < 8; ++kept) {
        uint32_t filter = address.raw & tagPROP_ADDR_BF::BRIDGE_MASK;
        for (uint32_t f = 0; f < 3; ++f) {
            if (kept & (1u << f))
                filter |= address.raw & fields[f];
        }
        // A field that is zero in the address makes choices coincide. For property 7 of device 5
        // on bridge 2, with no channel, four of the eight remain, plus the root. Repeats would
        // make callEveryListener visit an entry twice.
        if (std::find(filters.begin(), filters.begin() + count, filter) == filters.begin() + count)
            filters[count++] = filter;
    }
    return count;
}

void CRoot::callListeners(size_t e, EEvent event, tagPROP_ADDR_BF address, uint32_t reserved,
                          const SFilters& filters, size_t nFilters)
{
    // The slot lists of the interests that hear the address, looked up again whenever a
    // listener's call moved the entries or made new lists.
    struct SCursor {
        const CNotificationEntry::CSlotList* list;
        // Lets firstFrom go on from where the last search in this list ended.
        size_t hint;
        uint32_t interest;
    };
    std::array<SCursor, 9> lists;
    size_t nLists = 0;
    // The lists are fetched again when the entry has a new address, as after m_entries grew, or
    // when its count of lists made has changed.
    const CNotificationEntry* listsOf = nullptr;
    uint32_t listsMade = 0;
    // Slot by slot in ascending order, re-reading the lists after every call: listeners may
    // subscribe (appending slots) or unsubscribe (leaving null slots) while the dispatch runs.
    size_t nCalled = 0;
    size_t nNull = 0;
    bool walkedAsTheFilter = false;
    for (uint32_t next = 0;;) {
        // Taken by position in every round, because a listener that subscribes can make m_entries
        // reallocate and leave an older reference dangling.
        CNotificationEntry& entry = m_entries[e];
        uint32_t slot = CNotificationEntry::CSlotList::NONE;
        // Every slot hears the filter here, so the slots are simply counted through. A listener's
        // call can switch the entry between this way and the lists; next has the same meaning in
        // both, so the walk goes on without a repeat.
        if (entry.hearsAsTheFilter()) {
            walkedAsTheFilter = true;
            if (next < entry.m_listeners.size())
                slot = next;
        } else if (&entry != listsOf || entry.slotListsMade() != listsMade) {
            nLists = 0;
            for (size_t f = 0; f < nFilters; ++f) {
                if (!entry.mayHave(filters[f]))
                    continue;
                if (const CNotificationEntry::CSlotList* list = entry.slotsOf(filters[f]))
                    lists[nLists++] = {list, 0, filters[f]};
            }
            listsOf = &entry;
            listsMade = entry.slotListsMade();
        }
        if (!entry.hearsAsTheFilter()) {
            // Merges the sorted lists by taking the smallest slot not yet passed. With 0, 2, 5 in
            // one list and 2, 3 in another, the calls go to 0, 2, 3, 5, so a listener with two
            // matching interests is called once.
            for (size_t l = 0; l < nLists; ++l)
                slot = std::min(slot, lists[l].list->firstFrom(next, lists[l].hint));
        }
        if (slot == CNotificationEntry::CSlotList::NONE)
            break;
        next = slot + 1;
        IUcaChangeNotify* listener = entry.m_listeners[slot];
        if (!listener) {
            ++nNull;
            continue;
        }
        ++nCalled;
        switch (event) {
        case E_CHANGED:
            listener->onPropertyChanged(address, reserved);
            break;
        case E_ADDED:
            listener->onNodeAdded(address);
            break;
        case E_REMOVED:
            listener->onNodeRemoved(address);
            break;
        }
    }
    // Clearing the lists costs about what walking them did, and only after they had more null
    // slots than listeners to call, so in all it costs no more than the calls.
    if (nNull > nCalled) {
        const uint32_t filter = m_entries[e].m_filter.raw;
        // Only noted now, since an outer dispatch may be walking the same list; tidyAfterDispatch
        // does the clearing. Comparing with the last note is enough to hold back immediate
        // repeats, and clearing a list twice does no harm.
        const auto noteSparse = [this, filter](uint32_t interest) {
            if (m_sparse.empty() || m_sparse.back().filter != filter || m_sparse.back().interest != interest)
                m_sparse.push_back({filter, interest});
        };
        if (walkedAsTheFilter)
            noteSparse(filter);
        for (size_t l = 0; l < nLists; ++l)
            noteSparse(lists[l].interest);
    }
}

void CRoot::dispatch(EEvent event, const tagPROP_ADDR_BF& changed, uint32_t reserved)
{
    // A copy: the caller's address may live in a node that a listener removes.
    const tagPROP_ADDR_BF address = changed;
    {
        // The destructor lowers the count even if a listener throws; otherwise compaction would
        // stay blocked for good.
        struct SDispatching {
            int& count;
            explicit SDispatching(int& c) : count(c) { ++count; }
            ~SDispatching() { --count; }
        } dispatching(m_nDispatching);
        callEveryListener(event, address, reserved);
    }
    // A listener's call can start another dispatch, so only the outermost one tidies up.
    if (m_nDispatching == 0)
        tidyAfterDispatch();
}

void CRoot::tidyAfterDispatch()
{
    for (const SSparseList& sparse : m_sparse) {
        // Lists are looked up again by filter and interest, as the notes hold no pointers that
        // listeners' calls could have made stale.
        if (CNotificationEntry* entry = entryOf(tagPROP_ADDR_BF(sparse.filter)))
            entry->dropNullSlots(sparse.interest);
    }
    m_sparse.clear();
    compactEntries();
}

void CRoot::callEveryListener(EEvent event, tagPROP_ADDR_BF address, uint32_t reserved)
{
    // The entries in order of subscription, as if every entry were tested: first those that
    // hear the address now (looked up by the filters that can hear it), then those that
    // listeners subscribe while the dispatch runs (appended; positions do not move while a
    // dispatch runs).
    SFilters filters;
    const size_t nFilters = filtersHearing(address, filters);
    std::array<uint32_t, 9> positions;
    size_t nPositions = 0;
    for (size_t f = 0; f < nFilters; ++f) {
        // Two cheap tests spare most lookups: no entry has this combination of fields, or none has
        // this index bit. They can only rule a filter out; entryPositionOf decides. Index 0 has no
        // bit and skips the second test.
        const uint64_t index = CNotificationEntry::indexBitOf(filters[f]);
        if (m_nEntriesOfShape[CNotificationEntry::shapeOf(filters[f])] == 0 ||
            (index != 0 && (m_entryIndices & index) == 0))
            continue;
        if (const uint32_t* found = entryPositionOf(filters[f]))
            positions[nPositions++] = *found;
    }
    // The filters were looked up by their fields, not by age. If the root's entry is at position 4
    // and the device's at 1, sorting puts the device's first, as it was subscribed earlier.
    std::sort(positions.begin(), positions.begin() + nPositions);
    // Taken before the first call, so it divides the entries looked up above from those that
    // listeners append.
    const size_t existing = m_entries.size();
    for (size_t i = 0; i < nPositions; ++i)
        callListeners(positions[i], event, address, reserved, filters, nFilters);
    // The size is read again in each round, so entries added by listeners called in this loop get
    // their turn too. They were not looked up, hence the direct filter test.
    for (size_t e = existing; e < m_entries.size(); ++e) {
        if (filterMatches(m_entries[e].m_filter, address))
            callListeners(e, event, address, reserved, filters, nFilters);
    }
}
