#include "VorUzu/model/Root.h"

#include <algorithm>

#include "VorUzu/SubSysServices.h"
#include "VorUzu/model/IBridge.h"
#include "VorUzu/model/IChannel.h"
#include "VorUzu/model/OutputGroup.h"
#include "VorUzu/model/PwrGroup.h"

namespace {

CRoot* g_pRoot = nullptr;

constexpr uint32_t LAST_BRIDGE = 63;
constexpr uint32_t LAST_DEVICE = 511;
// Group number 127 is never handed out.
constexpr uint32_t LAST_GROUP = 126;
constexpr uint32_t CHANNEL_NUMBER_MASK = 0x7F;
// Subnets that device labels can letter ("@", "A" to "ZZ").
constexpr int LAST_SUBNET = NUM_LETTER_NAMES;

// Channel and group numbers as the address can hold them; lists look at all of them.
constexpr uint32_t LAST_CHANNEL_FIELD = 127;

bool isDeviceAddr(tagPROP_ADDR_BF a) { return isDeviceOfBridge(a, a); }

} // namespace

IRoot* getRoot()
{
    return g_pRoot;
}

CRoot::CRoot()
    : m_soloActive(I_SOLO_ACTIVE, false, false, this),
      m_soloChanged(I_SOLO_CHANGED, false, true, this),
      m_cfgChanged(I_CFG_CHANGED, false, false, this)
{
    g_pRoot = this;
    registerNode(PA_ROOT, this, nullptr);
}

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
    const bool wasActive = m_soloActive.getValue();
    const bool written = CUcaContainer::setProperty(I_SOLO_ACTIVE, active);
    if (written && (active || wasActive))
        m_soloChanged.setValue(true, true);
    return written;
}

bool CRoot::setProperty(int index, const CPropertyBytes& value)
{
    return index != I_SOLO_ACTIVE && CUcaContainer::setProperty(index, value);
}

bool CRoot::setProperty(int index, const IString& value)
{
    return index != I_SOLO_ACTIVE && CUcaContainer::setProperty(index, value);
}

bool CRoot::setProperty(int index, const float& value)
{
    return index == I_SOLO_ACTIVE ? setSoloActive(value > 0.0f) : CUcaContainer::setProperty(index, value);
}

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
    notifyChange(makePA(PA_ROOT, index));
}

void CRoot::onRegistered(const tagPROP_ADDR_BF&)
{
    addProperty(&m_soloActive);
    addProperty(&m_soloChanged);
    addProperty(&m_cfgChanged);
}

bool CRoot::removeFromTree()
{
    return false;
}

IUcaContainer* CRoot::getParent()
{
    return nullptr;
}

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
    const CAddressMap::SEntry* entry = m_nodes.find(node->m_addr);
    return entry && entry->node == node;
}

bool CRoot::registerNode(const tagPROP_ADDR_BF& address, CUcaContainer* node, CUcaContainer* parent)
{
    if (!node || node->m_addr != PA_NONE || address.propIndex() != 0)
        return false;
    if (!m_nodes.insert(address, {node, parent}))
        return false;
    node->m_addr = address;
    node->onRegistered(address);
    dispatchNodeAdded(address);
    return true;
}

bool CRoot::registerFirstFree(CUcaContainer* node, tagPROP_ADDR_BF base, uint32_t shift,
                              uint32_t last, CUcaContainer* parent)
{
    if (!node || node->m_addr != PA_NONE)
        return false;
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
    if (!isRegistered(bridge) || !isBridgeAddr(bridge->m_addr))
        return false;
    return registerFirstFree(device, bridge->m_addr, tagPROP_ADDR_BF::DEVICE_SHIFT, LAST_DEVICE,
                             bridge);
}

bool CRoot::registerChannel(CUcaContainer* device, IChannel* channel)
{
    if (!channel || !isRegistered(device) || !isDeviceAddr(device->m_addr))
        return false;
    const uint32_t number = static_cast<uint32_t>(channel->getChannelNumber()) & CHANNEL_NUMBER_MASK;
    return registerNode(withChannel(device->m_addr, number), channel, device);
}

bool CRoot::registerGroupOfKind(CUcaContainer* group, uint32_t kind)
{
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
    if (!registerGroupOfKind(group.get(), kind))
        return false;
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
    const tagPROP_ADDR_BF nodeAddr = address.nodeAddr();
    const CAddressMap::SEntry* entry = m_nodes.find(nodeAddr);
    if (!entry || entry->node == this)
        return false;
    if (std::find(m_removing.begin(), m_removing.end(), nodeAddr) != m_removing.end())
        return false;
    CUcaContainer* node = entry->node;

    m_removing.push_back(nodeAddr);
    const tagPROP_ADDR_BF outer = m_beingRemoved;
    m_beingRemoved = nodeAddr;
    dispatchNodeRemoved(nodeAddr);
    node->onUnregistering(nodeAddr);
    m_nodes.erase(nodeAddr);
    node->m_addr = PA_NONE;
    m_beingRemoved = outer;
    m_removing.pop_back();
    return true;
}

bool CRoot::deleteNode(const tagPROP_ADDR_BF& address)
{
    IUcaContainer* node = findNode(address);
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
    for (const tagPROP_ADDR_BF& address : addresses)
        all = deleteNode(address) && all;
    return all;
}

bool CRoot::removeAllNodes()
{
    // Each list is taken before deleting: deletion changes the map being listed.
    bool all = deleteNodes(listGroups(GROUP_KIND_OUTPUT));
    all = deleteNodes(listGroups(GROUP_KIND_POWER)) && all;
    all = deleteNodes(listBridges()) && all;
    return all;
}

// ---- lookups and lists ----

IUcaContainer* CRoot::findNode(const tagPROP_ADDR_BF& address)
{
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
    return address.propIndex() == 0 || node->isAddrValid(address.propIndex());
}

bool CRoot::isBeingRemoved(const tagPROP_ADDR_BF& address)
{
    return isAddrValid(address) && address.nodeAddr() == m_beingRemoved;
}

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

// ---- the address map ----

const CRoot::CAddressMap::SEntry* CRoot::CAddressMap::find(tagPROP_ADDR_BF address) const
{
    const SDevices* devices = m_bridges[address.bridge()].get();
    if (!devices)
        return nullptr;
    const SChannels* channels = devices->slots[address.device()].get();
    if (!channels)
        return nullptr;
    const SEntry& entry = channels->slots[address.channel()];
    return entry.node ? &entry : nullptr;
}

bool CRoot::CAddressMap::insert(tagPROP_ADDR_BF address, const SEntry& entry)
{
    std::unique_ptr<SDevices>& devices = m_bridges[address.bridge()];
    if (!devices)
        devices = std::make_unique<SDevices>();
    std::unique_ptr<SChannels>& channels = devices->slots[address.device()];
    if (!channels) {
        channels = std::make_unique<SChannels>();
        ++devices->used;
    }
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
    if (!channels || !channels->slots[address.channel()].node)
        return;
    channels->slots[address.channel()] = SEntry();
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
    if (f == PA_ROOT.raw)
        return true;
    // The bridge field must always be equal; every other field only where the filter has one.
    uint32_t compared = tagPROP_ADDR_BF::BRIDGE_MASK;
    for (uint32_t field : {tagPROP_ADDR_BF::DEVICE_MASK, tagPROP_ADDR_BF::CHANNEL_MASK,
                           tagPROP_ADDR_BF::INDEX_MASK}) {
        if (f & field)
            compared |= field;
    }
    return ((f ^ address.raw) & compared) == 0;
}

bool CRoot::subscribe(IUcaChangeNotify* listener, const tagPROP_ADDR_BF& filter)
{
    if (!listener)
        return false;
    auto entry = std::find_if(m_entries.begin(), m_entries.end(),
                              [&](const CNotificationEntry& e) { return e.m_filter == filter; });
    if (entry == m_entries.end()) {
        m_entries.emplace_back(filter);
        entry = m_entries.end() - 1;
    }
    if (entry->m_slots.try_emplace(listener, static_cast<uint32_t>(entry->m_listeners.size())).second)
        entry->m_listeners.push_back(listener);
    return true;
}

bool CRoot::unsubscribe(IUcaChangeNotify* listener, const tagPROP_ADDR_BF& filter)
{
    const auto entry = std::find_if(m_entries.begin(), m_entries.end(),
                                    [&](const CNotificationEntry& e) { return e.m_filter == filter; });
    if (entry == m_entries.end())
        return false;
    if (const auto slot = entry->m_slots.find(listener); slot != entry->m_slots.end()) {
        entry->m_listeners[slot->second] = nullptr;
        entry->m_slots.erase(slot);
    }
    compactEntries();
    return true;
}

bool CRoot::unsubscribeAll(IUcaChangeNotify* listener)
{
    bool found = false;
    for (CNotificationEntry& entry : m_entries) {
        if (const auto slot = entry.m_slots.find(listener); slot != entry.m_slots.end()) {
            entry.m_listeners[slot->second] = nullptr;
            entry.m_slots.erase(slot);
            found = true;
        }
    }
    compactEntries();
    return found;
}

void CRoot::compactEntries()
{
    if (m_nDispatching > 0)
        return;
    std::erase_if(m_entries, [](const CNotificationEntry& e) { return e.m_slots.empty(); });
    for (CNotificationEntry& entry : m_entries) {
        // Null slots are squeezed out once they are half of the list, so that a long list
        // emptied one listener at a time costs linear time in all.
        const size_t nulls = entry.m_listeners.size() - entry.m_slots.size();
        if (nulls == 0 || nulls * 2 < entry.m_listeners.size())
            continue;
        std::erase(entry.m_listeners, nullptr);
        for (uint32_t i = 0; i < entry.m_listeners.size(); ++i)
            entry.m_slots[entry.m_listeners[i]] = i;
    }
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

void CRoot::dispatch(EEvent event, const tagPROP_ADDR_BF& changed, uint32_t reserved)
{
    // A copy: the caller's address may live in a node that a listener removes.
    const tagPROP_ADDR_BF address = changed;
    struct SDispatching {
        int& count;
        explicit SDispatching(int& c) : count(c) { ++count; }
        ~SDispatching() { --count; }
    } dispatching(m_nDispatching);

    // By index, re-reading the sizes after every call: listeners may subscribe (appending
    // entries and slots) or unsubscribe (leaving null slots) while the dispatch runs.
    for (size_t e = 0; e < m_entries.size(); ++e) {
        if (!filterMatches(m_entries[e].m_filter, address))
            continue;
        for (size_t l = 0; l < m_entries[e].m_listeners.size(); ++l) {
            IUcaChangeNotify* listener = m_entries[e].m_listeners[l];
            if (!listener)
                continue;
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
    }
}
