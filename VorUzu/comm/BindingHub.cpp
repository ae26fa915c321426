/*
 * Binds devices of the model tree to unique identities and works out from the bridge's topology
 * which of them are present and where their records lie in a status message. m_devices holds the
 * bindings; m_meters is derived from it and m_topology, so a change to either is followed by a
 * rebuild under m_lock. rebind then compares the old and new registers, and tell passes the
 * differences to the devices once the lock is released. process feeds incoming records to the
 * decoders in the order rebuild laid out. Devices are looked up through the root, so subscribe has
 * to come before any binding.
 */
#include "VorUzu/comm/BindingHub.h"

#include "VorUzu/comm/IMsgIssuer.h"
#include "VorUzu/comm/IssuerWork.h"
#include "VorUzu/comm/MsgIssuerVec.h"
#include "VorUzu/model/IDevice.h"
#include "VorUzu/model/IRoot.h"
#include "core/Prefetch.h"

#include <algorithm>
#include <mutex>

namespace {

// A bridge and a device number, no channel and no property index.
bool isWholeDeviceAddr(const tagPROP_ADDR_BF& a)
{
    return a.bridge() != 0 && a.device() != 0 &&
           (a.raw & (tagPROP_ADDR_BF::CHANNEL_MASK | tagPROP_ADDR_BF::INDEX_MASK)) == 0;
}

// How many devices ahead of the one decoding the processor is asked for their words.
constexpr size_t PREFETCH_DISTANCE = 2;

} // namespace

const CBindingHub::CDevBindingReg::CEntry* CBindingHub::CDevBindingReg::findByUID(const CUniqueID& identity) const
{
    // An empty identity stands for no device, so a topology place without one matches no binding.
    if (identity.isEmpty())
        return nullptr;
    const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                 [&](const CEntry& e) { return e.identity == identity; });
    return it == m_entries.end() ? nullptr : &*it;
}

const CBindingHub::CDevBindingReg::CEntry* CBindingHub::CDevBindingReg::findByDevice(const IDevice* device) const
{
    const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                 [&](const CEntry& e) { return e.device.node == device; });
    return it == m_entries.end() ? nullptr : &*it;
}

bool CBindingHub::CDevBindingReg::add(const CEntry& entry)
{
    // One device holds one identity at most; a second entry for it is refused, so a caller has to
    // remove the old one first.
    if (findByDevice(entry.device.node))
        return false;
    m_entries.push_back(entry);
    return true;
}

bool CBindingHub::CDevBindingReg::remove(const IDevice* device)
{
    const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                 [&](const CEntry& e) { return e.device.node == device; });
    if (it == m_entries.end())
        return false;
    m_entries.erase(it);
    return true;
}

bool CBindingHub::CMDSBindingReg::contains(const tagPROP_ADDR_BF& deviceAddress) const
{
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [&](const CEntry& e) { return e.address == deviceAddress; });
}

void CBindingHub::CMDSBindingReg::getAddresses(CSTLVector<tagPROP_ADDR_BF>& addresses) const
{
    addresses.resize(0);
    for (const CEntry& e : m_entries)
        for (const tagPROP_ADDR_BF& address : e.meterAddresses)
            addresses.push_back(address);
}

// Runs parallel to getAddresses: each meter address gets the topology position of its device. A
// device at position 4 with two meter addresses contributes 4, 4.
void CBindingHub::CMDSBindingReg::getClusterIndices(CSTLVector<uint32_t>& indices) const
{
    indices.resize(0);
    for (const CEntry& e : m_entries)
        for (int32_t i = 0; i < e.meterAddresses.size(); ++i)
            indices.push_back(e.position);
}

CBindingHub::IStatusDecoder* CBindingHub::CMDSBindingReg::getDecoder(size_t k) const
{
    // k counts the devices that have meter addresses, not all entries; m_order translates it into
    // an index of m_entries.
    return m_entries[m_order[k]].device.decoder;
}

void CBindingHub::CMDSBindingReg::rebuild(const CTopologyData& topology, const CDevBindingReg& devices)
{
    // The old decoders are gathered before the lists are cleared, because getDecoder reads m_order
    // and m_entries. Their index in this list is also the index of their state in leavingStates.
    std::vector<IStatusDecoder*> leaving;
    for (size_t k = 0; k < m_order.size(); ++k)
        leaving.push_back(getDecoder(k));
    const std::vector<SStatusState> leavingStates = std::move(m_states);

    m_entries.clear();
    m_order.clear();
    m_states.clear();
    // At most one state is added per topology place, so this room suffices and no state moves
    // while the list is filled and states are lent out. The max keeps a negative count from
    // becoming a huge size.
    m_states.reserve(static_cast<size_t>(std::max(topology.getCount(), 0)));
    for (int32_t i = 0; i < topology.getCount(); ++i) {
        const CDevBindingReg::CEntry* bound = devices.findByUID(topology.getDeviceUID(i));
        // A bridge that lists one identity twice still has one device: it keeps its first place.
        if (!bound || contains(bound->address))
            continue;
        // The position is the place in the topology, gaps included: with A, B and C listed and B
        // unbound, A gets 0 and C gets 2.
        CEntry entry{static_cast<uint32_t>(i), bound->address, bound->device, {}};
        // A device that yields no meter addresses still becomes an entry and so counts as present,
        // but it gets no place in m_order and no state.
        if (!bound->device.node->getChannelAddresses(entry.meterAddresses))
            entry.meterAddresses.resize(0);
        if (entry.meterAddresses.size() > 0) {
            m_order.push_back(static_cast<uint32_t>(m_entries.size()));
            // Added even for a device without a decoder, so that m_states[k] and m_order[k] keep
            // describing the same device.
            m_states.emplace_back();
            if (IStatusDecoder* decoder = entry.device.decoder) {
                // A device laid out before keeps its state; its old place is taken off the list.
                const auto kept = std::find(leaving.begin(), leaving.end(), decoder);
                if (kept != leaving.end()) {
                    m_states.back() = leavingStates[static_cast<size_t>(kept - leaving.begin())];
                    *kept = nullptr;
                } else {
                    decoder->lendStatusState(m_states.back());
                }
            }
        }
        m_entries.push_back(std::move(entry));
    }
    // What is still on the list was not laid out again and gets its state back. This calls into
    // devices that have just been unbound, so a device must stay alive until its unbind has
    // returned.
    for (size_t k = 0; k < leaving.size(); ++k)
        if (leaving[k])
            leaving[k]->returnStatusState(leavingStates[k]);
    // A new version makes process set up a message set again that was laid out for the old list.
    ++m_nVersion;
}

CBindingHub::CBindingHub() = default;

CBindingHub::~CBindingHub()
{
    unsubscribe();
}

bool CBindingHub::subscribe(IRoot* root, const tagPROP_ADDR_BF& filter)
{
    if (m_pRoot || !root || !root->subscribe(this, filter))
        return false;
    m_pRoot = root;
    // Kept because unsubscribe has to hand the root the same filter.
    m_filter = filter;
    return true;
}

bool CBindingHub::unsubscribe()
{
    if (!m_pRoot)
        return false;
    m_pRoot->unsubscribe(this, m_filter);
    m_pRoot = nullptr;
    m_filter = PA_NONE;
    return true;
}

IDevice* CBindingHub::findDevice(const tagPROP_ADDR_BF& address) const
{
    return m_pRoot ? dynamic_cast<IDevice*>(m_pRoot->findNode(address)) : nullptr;
}

void CBindingHub::setTopology(const CTopologyData& topology)
{
    CNotices notices;
    {
        std::lock_guard<CGenericMutex> guard(m_lock);
        // Copies of both registers from before the change; rebind needs them to tell what is new,
        // gone, or changed in presence.
        const CDevBindingReg oldDevices = m_devices;
        const CMDSBindingReg oldMeters = m_meters;
        m_topology = topology;
        m_meters.rebuild(m_topology, m_devices);
        notices = rebind(oldDevices, oldMeters);
    }
    noteIssuerWork();
    // Told outside the lock, so the devices' handlers do not run while the hub is locked.
    tell(notices);
}

bool CBindingHub::bindDevice(const tagPROP_ADDR_BF& address, const CUniqueID& identity)
{
    IDevice* device = findDevice(address);
    IBind* bind = dynamic_cast<IBind*>(device);
    // Checked before anything is unbound, so a refusal here leaves the existing bindings as they
    // were.
    if (!bind || identity.isEmpty() || !bind->acceptsIdentity(identity))
        return false;

    // Both sides are freed first: if device 1 holds X and device 2 holds Y, binding X to device 2
    // unbinds device 1 and then device 2. The holder is only looked up under the lock, since
    // unbind takes the lock itself.
    IDevice* holder = nullptr;
    {
        std::lock_guard<CGenericMutex> guard(m_lock);
        if (const CDevBindingReg::CEntry* entry = m_devices.findByUID(identity))
            holder = entry->device.node;
    }
    if (holder)
        unbind(holder);
    // Does nothing when the device was itself the holder or had no identity.
    unbind(device);

    // The casts are made once and kept with the binding. The issuer and decoder may be null, which
    // their users test for.
    const SDevice parts{device, bind, dynamic_cast<IMsgIssuer*>(device), dynamic_cast<IStatusDecoder*>(device)};
    CNotices notices;
    {
        std::lock_guard<CGenericMutex> guard(m_lock);
        const CDevBindingReg oldDevices = m_devices;
        const CMDSBindingReg oldMeters = m_meters;
        m_devices.add({parts, device->getNodeAddr(), identity});
        m_meters.rebuild(m_topology, m_devices);
        notices = rebind(oldDevices, oldMeters);
    }
    noteIssuerWork();
    if (tell(notices))
        return true;

    // The device did not take the identity: the hub must not count it as bound, or it would be
    // asked for commands and fed meter data as another device's stand-in.
    std::lock_guard<CGenericMutex> guard(m_lock);
    // Rebuilding without the device also returns the state lent to its decoder. No further notice
    // is due, as tell skipped those that followed the refused bind.
    m_devices.remove(device);
    m_meters.rebuild(m_topology, m_devices);
    return false;
}

bool CBindingHub::unbind(IDevice* device)
{
    CNotices notices;
    {
        std::lock_guard<CGenericMutex> guard(m_lock);
        const CDevBindingReg oldDevices = m_devices;
        const CMDSBindingReg oldMeters = m_meters;
        // A device that was not bound leaves the list version unchanged and causes no notices.
        if (!m_devices.remove(device))
            return false;
        m_meters.rebuild(m_topology, m_devices);
        notices = rebind(oldDevices, oldMeters);
    }
    noteIssuerWork();
    tell(notices);
    return true;
}

bool CBindingHub::unbindDevice(const tagPROP_ADDR_BF& address)
{
    IDevice* device = findDevice(address);
    if (!device)
        return false;
    // The result tells whether the device exists, not whether it was bound before.
    unbind(device);
    return true;
}

bool CBindingHub::isBound(const tagPROP_ADDR_BF& address)
{
    IDevice* device = findDevice(address);
    std::lock_guard<CGenericMutex> guard(m_lock);
    // Bound does not mean present: this holds for a device that the current topology does not
    // list, too.
    return device && m_devices.findByDevice(device);
}

bool CBindingHub::getBoundUID(CUniqueID& identity, const tagPROP_ADDR_BF& address)
{
    IDevice* device = isWholeDeviceAddr(address) ? findDevice(address) : nullptr;
    if (!device)
        return false;
    std::lock_guard<CGenericMutex> guard(m_lock);
    const CDevBindingReg::CEntry* entry = m_devices.findByDevice(device);
    if (!entry)
        return false;
    identity = entry->identity;
    return true;
}

void CBindingHub::getMsgIssuers(CMsgIssuerVec& issuers)
{
    issuers.resize(0);
    std::lock_guard<CGenericMutex> guard(m_lock);
    // Only devices that are both bound and listed in the topology are asked for messages.
    for (const CDevBindingReg::CEntry& entry : m_devices.getEntries())
        if (entry.device.issuer && m_meters.contains(entry.address))
            issuers.push_back(entry.device.issuer);
}

void CBindingHub::onPropertyChanged(const tagPROP_ADDR_BF&, uint32_t)
{
    // Neither the address nor the property matters here; a change is just a hint that some issuer
    // may now have something to send.
    noteIssuerWork();
}

void CBindingHub::noteIssuerWork()
{
    if (m_pIssuerWork)
        m_pIssuerWork->note();
}

void CBindingHub::onNodeRemoved(const tagPROP_ADDR_BF& address)
{
    // The removal of a channel or a single property leaves the device bound.
    if (!isWholeDeviceAddr(address))
        return;
    // The device is found through the root, so this works only while the root can still resolve
    // the address.
    if (IDevice* device = findDevice(address))
        unbind(device);
}

void CBindingHub::getAddressList(uint32_t& version, CSTLVector<tagPROP_ADDR_BF>& addresses)
{
    std::lock_guard<CGenericMutex> guard(m_lock);
    // Version and addresses are read under one lock, so a caller never pairs a version with the
    // list of another.
    version = m_meters.getVersion();
    m_meters.getAddresses(addresses);
}

uint32_t CBindingHub::getListVersion()
{
    std::lock_guard<CGenericMutex> guard(m_lock);
    return m_meters.getVersion();
}

int CBindingHub::process(CMDProcSet& set)
{
    // Held through the whole decoding, so no device can be unbound and no state moved while
    // records are being handed out.
    std::lock_guard<CGenericMutex> guard(m_lock);
    // Records are assigned by topology position, so a message built on another topology would feed
    // devices with each other's data.
    if (set.getTopologyKey() != m_topology.getValueA())
        return PROCESS_OTHER_TOPOLOGY;
    // The layout is redone only after a rebuild; as long as the versions agree the set keeps the
    // one it has.
    if (set.getVersion() != m_meters.getVersion()) {
        CSTLVector<tagPROP_ADDR_BF> addresses;
        CSTLVector<uint32_t> indices;
        m_meters.getAddresses(addresses);
        m_meters.getClusterIndices(indices);
        set.setup(m_meters.getVersion(), addresses, indices);
    }
    // The set's cluster list and the order list name the same devices position by position.
    // Devices at positions the message carried no record for were not laid out; being the last
    // in topology order, they are the tail of the order list, which has no clusters.
    const size_t count = m_meters.getOrderCount();
    for (size_t k = 0; k < count; ++k) {
        CMDProcSet::CMDCluster* cluster = set.getListedCluster(k);
        if (!cluster)
            break;
        // A later device's words come in while this one decodes; the states are adjacent,
        // which the processor follows by itself.
        if (const CMDProcSet::CMDCluster* next = set.getListedCluster(k + PREFETCH_DISTANCE))
            prefetchBytes(std::as_bytes(std::span(next->getEntries())));
        // A decode function stored in the state is called directly; otherwise the device's decoder
        // gets the record. With neither, the record is skipped.
        SStatusState& state = m_meters.getStatusState(k);
        if (state.decode)
            state.decode(*cluster, state);
        else if (IStatusDecoder* decoder = m_meters.getDecoder(k))
            decoder->onStatusData(*cluster, state);
    }
    set.commit();
    return PROCESS_OK;
}

// Changes nothing itself, only lists what the devices have to be told. The first loop covers
// devices bound before, the second those newly bound; a device whose binding and presence are
// unchanged gets no notice.
CBindingHub::CNotices CBindingHub::rebind(const CDevBindingReg& oldDevices, const CMDSBindingReg& oldMeters) const
{
    CNotices notices;
    for (const CDevBindingReg::CEntry& old : oldDevices.getEntries()) {
        const CDevBindingReg::CEntry* current = m_devices.findByDevice(old.device.node);
        // An unbound device gets this one notice only, without an OFFLINE before it even if it was
        // present.
        if (!current) {
            notices.push_back({SNotice::UNBIND, old.device.bind, {}});
            continue;
        }
        const bool wasPresent = oldMeters.contains(old.address);
        const bool isPresent = m_meters.contains(current->address);
        if (wasPresent != isPresent)
            notices.push_back({isPresent ? SNotice::ONLINE : SNotice::OFFLINE, old.device.bind, {}});
    }
    for (const CDevBindingReg::CEntry& current : m_devices.getEntries()) {
        if (oldDevices.findByDevice(current.device.node))
            continue;
        // BIND comes before ONLINE, and directly so: tell relies on this to drop the ONLINE of a
        // device that refuses its identity.
        notices.push_back({SNotice::BIND, current.device.bind, current.identity});
        if (m_meters.contains(current.address) && !oldMeters.contains(current.address))
            notices.push_back({SNotice::ONLINE, current.device.bind, {}});
    }
    return notices;
}

bool CBindingHub::tell(const CNotices& notices)
{
    // Remembering the last refusal is enough, because the notices of a newly bound device stand
    // next to each other.
    IBind* refused = nullptr;
    for (const SNotice& notice : notices) {
        if (notice.bind == refused)
            continue;
        switch (notice.kind) {
        case SNotice::UNBIND:
            notice.bind->unbind();
            break;
        case SNotice::BIND:
            if (!notice.bind->bind(notice.identity))
                refused = notice.bind;
            break;
        case SNotice::ONLINE:
        case SNotice::OFFLINE:
            notice.bind->setOnline(notice.kind == SNotice::ONLINE);
            break;
        }
    }
    // Only a refused bind counts as failure; the other notices have no result.
    return refused == nullptr;
}
