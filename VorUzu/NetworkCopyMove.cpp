// Copying and moving a device's configuration to another place: in place of a device, before a
// device, or appended to a bridge. The new device is created fresh and loads the source's
// stored configuration.
//
// Nothing is lost on failure: everything that can be checked is checked before any device is
// removed, and each device that is removed on the way is kept as a stored copy (with its group
// memberships) and put back at its place when a later step fails.
#include "VorUzu/Network.h"

#include <algorithm>
#include <map>

#include "VorUzu/NetworkLocks.h"
#include "VorUzu/NodeSnapshot.h"
#include "VorUzu/model/IBridge.h"
#include "VorUzu/model/IDevice.h"
#include "VorUzu/model/OutputGroup.h"
#include "VorUzu/model/PwrGroup.h"
#include "VorUzu/model/Root.h"
#include "core/STLVector.h"

// Named rather than anonymous: CNetwork::CCopyMove, a class with linkage, holds one.
namespace copymove {

// What sets the six operations apart.
struct SCopyMoveKind {
    bool targetIsDevice;   // else the target is a bridge and the new device is appended
    bool checkCapacity;    // the bridge must not be full
    bool removeSource;     // a move
    bool replaceTarget;    // the target device is removed
};

} // namespace copymove

namespace {

using copymove::SCopyMoveKind;

constexpr SCopyMoveKind REPLACE_BY_COPY{true, false, false, true};
constexpr SCopyMoveKind INSERT_COPY{true, true, false, false};
constexpr SCopyMoveKind ADD_COPY{false, true, false, false};
constexpr SCopyMoveKind REPLACE_BY_MOVE{true, false, true, true};
constexpr SCopyMoveKind INSERT_MOVE{true, true, true, false};
constexpr SCopyMoveKind ADD_MOVE{false, true, true, false};

} // namespace

class CNetwork::CCopyMove {
public:
    CCopyMove(CNetwork& network, const copymove::SCopyMoveKind& kind) : m_network(network), m_kind(kind) {}

    bool run(PA& address, const PA& target, const PA& source);

private:
    // A device taken out of the tree on the way, kept to be put back.
    struct SRemoved {
        IBridge* bridge = nullptr;
        int type = 0;
        int position = 0;
        std::unique_ptr<CNodeSnapshot> stored;
        // Output groups with the channel numbers of the device that were members.
        std::map<COutputGroup*, std::vector<int>> channelGroups;
        std::vector<CPwrGroup*> pwrGroups;
    };

    bool remove(const PA& device);
    void restoreAll();
    void restore(SRemoved& removed);
    // Creates a device of the type on the bridge from the stored configuration, at the position
    // (0: appended). Null when the bridge refuses; a device whose load throws is removed again.
    IDevice* create(IBridge& bridge, int type, CNodeSnapshot& stored, int position, PA& address);
    void recordMemberships(const PA& device, SRemoved& removed);

    CNetwork& m_network;
    const copymove::SCopyMoveKind& m_kind;
    std::vector<SRemoved> m_removed;
};

bool CNetwork::CCopyMove::run(PA& address, const PA& target, const PA& source)
{
    CRoot* root = m_network.m_pRoot.get();
    if (!root)
        return false;
    IBridge* bridge = m_kind.targetIsDevice ? m_network.findParentBridge(target) : m_network.findBridge(target);
    IDevice* sourceDevice = m_network.findDevice(source);
    IBridge* sourceBridge = m_network.findParentBridge(source);
    if (!bridge || !sourceDevice || !sourceBridge)
        return false;
    if (m_kind.targetIsDevice && target.nodeAddr() == source.nodeAddr())
        return false;

    int targetPosition = 0;
    if (m_kind.targetIsDevice) {
        CCfgDevInfo info;
        m_network.findDevice(target)->getDevInfo(info);
        targetPosition = info.m_nDeviceNumber;
    }
    if (m_kind.checkCapacity && bridge->isFull())
        return false;

    CCfgDevInfo sourceInfo;
    sourceDevice->getDevInfo(sourceInfo);
    if (!bridgeTakesType(*bridge, sourceInfo.m_devType))
        return false;

    CNodeSnapshot stored;
    sourceDevice->save(stored);

    // A moved source that stood before the target on the same bridge leaves a gap that moves
    // the target's place down by one.
    int position = targetPosition;
    if (m_kind.removeSource && sourceBridge == bridge && sourceInfo.m_nDeviceNumber < targetPosition)
        --position;

    try {
        if (m_kind.removeSource && !remove(source)) {
            restoreAll();
            return false;
        }
        if (m_kind.replaceTarget && !remove(target)) {
            restoreAll();
            return false;
        }
        PA created;
        IDevice* device = create(*bridge, sourceInfo.m_devType, stored, m_kind.targetIsDevice ? position : 0, created);
        if (!device) {
            restoreAll();
            return false;
        }
        if (!m_kind.removeSource)
            resetIdentity(*device);
        address = created;
        return true;
    } catch (...) {
        restoreAll();
        throw;
    }
}

void CNetwork::CCopyMove::recordMemberships(const PA& device, SRemoved& removed)
{
    CRoot& root = *m_network.m_pRoot;
    CSTLVector<tagPROP_ADDR_BF> groups;
    root.getGroups(groups);
    for (int32_t g = 0; g < groups.size(); ++g) {
        auto* group = dynamic_cast<COutputGroup*>(root.findNode(groups[g]));
        if (!group)
            continue;
        CSTLVector<tagPROP_ADDR_BF> members;
        group->getMembers(members);
        for (int32_t m = 0; m < members.size(); ++m) {
            if (isChannelOfDevice(members[m], device))
                removed.channelGroups[group].push_back(static_cast<int>(members[m].channel()));
        }
    }
    CSTLVector<tagPROP_ADDR_BF> pwrGroups;
    root.getPwrGroups(pwrGroups);
    for (int32_t g = 0; g < pwrGroups.size(); ++g) {
        auto* group = dynamic_cast<CPwrGroup*>(root.findNode(pwrGroups[g]));
        if (!group)
            continue;
        CSTLVector<tagPROP_ADDR_BF> members;
        group->getMembers(members);
        for (int32_t m = 0; m < members.size(); ++m) {
            if (members[m] == device.nodeAddr())
                removed.pwrGroups.push_back(group);
        }
    }
}

bool CNetwork::CCopyMove::remove(const PA& device)
{
    IDevice* node = m_network.findDevice(device);
    IBridge* bridge = m_network.findParentBridge(device);
    if (!node || !bridge)
        return false;
    SRemoved removed;
    removed.bridge = bridge;
    CCfgDevInfo info;
    node->getDevInfo(info);
    removed.type = info.m_devType;
    removed.position = info.m_nDeviceNumber;
    removed.stored = std::make_unique<CNodeSnapshot>();
    node->save(*removed.stored);
    recordMemberships(device.nodeAddr(), removed);
    if (!bridge->removeDevice(device.nodeAddr()))
        return false;
    m_removed.push_back(std::move(removed));
    return true;
}

IDevice* CNetwork::CCopyMove::create(IBridge& bridge, int type, CNodeSnapshot& stored, int position, PA& address)
{
    if (!bridge.addDevice(address, type))
        return nullptr;
    IDevice* device = m_network.findDevice(address);
    bool placed = device != nullptr;
    try {
        if (placed)
            device->load(stored);
    } catch (...) {
        bridge.removeDevice(address);
        throw;
    }
    if (placed && position > 0)
        placed = bridge.moveDevice(address, position);
    if (!placed) {
        bridge.removeDevice(address);
        return nullptr;
    }
    return device;
}

void CNetwork::CCopyMove::restoreAll()
{
    // In reverse order of removal, so each device finds its neighbours as they were when it
    // left.
    for (auto removed = m_removed.rbegin(); removed != m_removed.rend(); ++removed)
        restore(*removed);
    m_removed.clear();
}

void CNetwork::CCopyMove::restore(SRemoved& removed)
{
    PA address;
    IDevice* device = nullptr;
    try {
        device = create(*removed.bridge, removed.type, *removed.stored, removed.position, address);
    } catch (...) {
        // The device loaded from its own stored configuration a moment ago; a failure now
        // leaves it out, as the failed operation would have.
        return;
    }
    if (!device)
        return;
    CSTLVector<tagPROP_ADDR_BF> channelAddresses;
    device->getChannelAddresses(channelAddresses);
    for (auto& [group, numbers] : removed.channelGroups) {
        for (int number : numbers) {
            if (number >= 1 && number <= channelAddresses.size())
                group->addMember(channelAddresses[number - 1]);
        }
    }
    for (CPwrGroup* group : removed.pwrGroups)
        group->addMember(address);
}

bool CNetwork::replaceDeviceByCopy(PA& address, const PA& target, const PA& source)
{
    CAllLock all(*this);
    return !isBridgeBusy(target) && !isBridgeBusy(source) && CCopyMove(*this, REPLACE_BY_COPY).run(address, target, source);
}

bool CNetwork::insertDeviceCopy(PA& address, const PA& target, const PA& source)
{
    CAllLock all(*this);
    return !isBridgeBusy(target) && !isBridgeBusy(source) && CCopyMove(*this, INSERT_COPY).run(address, target, source);
}

bool CNetwork::addDeviceCopy(PA& address, const PA& target, const PA& source)
{
    CAllLock all(*this);
    return !isBridgeBusy(target) && !isBridgeBusy(source) && CCopyMove(*this, ADD_COPY).run(address, target, source);
}

bool CNetwork::replaceDeviceByMove(PA& address, const PA& target, const PA& source)
{
    CAllLock all(*this);
    return !isBridgeBusy(target) && !isBridgeBusy(source) && CCopyMove(*this, REPLACE_BY_MOVE).run(address, target, source);
}

bool CNetwork::insertDeviceMove(PA& address, const PA& target, const PA& source)
{
    CAllLock all(*this);
    return !isBridgeBusy(target) && !isBridgeBusy(source) && CCopyMove(*this, INSERT_MOVE).run(address, target, source);
}

bool CNetwork::addDeviceMove(PA& address, const PA& target, const PA& source)
{
    CAllLock all(*this);
    return !isBridgeBusy(target) && !isBridgeBusy(source) && CCopyMove(*this, ADD_MOVE).run(address, target, source);
}
