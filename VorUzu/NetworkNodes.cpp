// The network service's operations on the configuration tree: listing, information and types,
// adding and removing nodes, properties by address, tree queries, enclosing nodes, groups and
// power groups.
#include "VorUzu/Network.h"

#include <algorithm>

#include "VorUzu/NetworkLocks.h"
#include "VorUzu/model/DeviceFactory.h"
#include "VorUzu/model/IBridge.h"
#include "VorUzu/model/IDevice.h"
#include "VorUzu/model/IProperty.h"
#include "VorUzu/model/OutputGroup.h"
#include "VorUzu/model/PwrGroup.h"
#include "VorUzu/model/Root.h"

namespace {

// The address shapes that the enclosing-node search looks for.
bool isBridgeShape(const tagPROP_ADDR_BF& a)
{
    return isBridgeAddr(a);
}

// Both arguments are the same address, so the comparison with a bridge can't fail on a mismatch
// and what is left is whether the address has a device's shape. isChannelShape uses the same means
// one level down.
bool isDeviceShape(const tagPROP_ADDR_BF& a)
{
    return isDeviceOfBridge(a, a);
}

bool isChannelShape(const tagPROP_ADDR_BF& a)
{
    return isChannelOfDevice(a, a);
}

} // namespace

// Takes no lock itself: the callers hold the tree lock or all locks. Null stands alike for no
// tree, no node at the address and a node that is no bridge, so callers need a single test.
IBridge* CNetwork::findBridge(const PA& address)
{
    return m_pRoot ? dynamic_cast<IBridge*>(m_pRoot->findNode(address)) : nullptr;
}

IDevice* CNetwork::findDevice(const PA& address)
{
    IUcaContainer* node = m_pRoot ? m_pRoot->findNode(address) : nullptr;
    return node ? node->asDevice() : nullptr;
}

// The address must lead to a device first; otherwise the parent of some other kind of node could
// be taken for a device's bridge. A parent that is no bridge gives null too.
IBridge* CNetwork::findParentBridge(const PA& device)
{
    if (!m_pRoot || !findDevice(device))
        return nullptr;
    return dynamic_cast<IBridge*>(m_pRoot->getParent(device));
}

// Asks the bridge itself, since the types it takes are its own. The copy and move operations call
// this before they remove anything, so an unfit type costs no device.
bool CNetwork::bridgeTakesType(IBridge& bridge, int type)
{
    std::vector<CGenDevTypeInfo> supported;
    bridge.getSupportedDeviceTypes(supported);
    return std::any_of(supported.begin(), supported.end(),
                       [type](const CGenDevTypeInfo& candidate) { return candidate.m_devType == type; });
}

// The cast decides the kind: a valid address whose node is not of the requested group class gives
// null, just as an unknown address does.
template <typename Group>
Group* CNetwork::findGroup(const PA& address)
{
    return m_pRoot ? dynamic_cast<Group*>(m_pRoot->findNode(address)) : nullptr;
}
// Other files of the service use both kinds; where every use here is inlined, nothing would
// otherwise be left for them to link to.
template COutputGroup* CNetwork::findGroup<COutputGroup>(const PA& address);
template CPwrGroup* CNetwork::findGroup<CPwrGroup>(const PA& address);

// ---- Listing, information and types ----------------------------------------------------------

bool CNetwork::getBridges(AddressList& list, const PA& root)
{
    CTreeLock tree(*this);
    return m_pRoot && m_pRoot->getBridges(list, root);
}

bool CNetwork::getDevices(AddressList& list, const PA& bridge)
{
    CTreeLock tree(*this);
    // findBridge gives null when there is no tree, so m_pRoot can be used after it without a test
    // of its own. getChannels leans on findDevice in the same way.
    return findBridge(bridge) && m_pRoot->getDevices(list, bridge);
}

bool CNetwork::getChannels(AddressList& list, const PA& device)
{
    CTreeLock tree(*this);
    return findDevice(device) && m_pRoot->getChannels(list, device);
}

bool CNetwork::getDevTypeInfo(CDeviceTypeInfo& info, const int& type)
{
    // Type information comes from the factory and not from the tree, so it can be had while no
    // configuration is loaded.
    CTreeLock tree(*this);
    return m_pDeviceFactory && m_pDeviceFactory->getDeviceTypeInfo(info, type);
}

bool CNetwork::getDevInfo(CCfgDevInfo& info, const PA& device)
{
    CTreeLock tree(*this);
    IDevice* node = findDevice(device);
    if (!node)
        return false;
    node->getDevInfo(info);
    return true;
}

bool CNetwork::getBridgeTypeInfo(CBridgeTypeInfo& info, const int& type)
{
    CTreeLock tree(*this);
    return m_pDeviceFactory && m_pDeviceFactory->getBridgeTypeInfo(info, type);
}

bool CNetwork::getBridgeInfo(CCfgBridgeInfo& info, const PA& bridge)
{
    CTreeLock tree(*this);
    IBridge* node = findBridge(bridge);
    if (!node)
        return false;
    node->getCfgBridgeInfo(info);
    return true;
}

bool CNetwork::getBridgeTypes(std::vector<CGenDevTypeInfo>& types)
{
    CTreeLock tree(*this);
    if (!m_pDeviceFactory)
        return false;
    m_pDeviceFactory->getBridgeTypes(types);
    return true;
}

bool CNetwork::getDevTypes(std::vector<CGenDevTypeInfo>& types)
{
    CTreeLock tree(*this);
    if (!m_pDeviceFactory)
        return false;
    // No bridge is given here, so the list is asked for with one fixed type, the one
    // uploadBridgeConfig starts from. Whether a particular bridge takes a device is answered by
    // bridgeTakesType.
    m_pDeviceFactory->getDeviceTypes(types, DEVICE_TYPE_NS::E_P21_RBX24E);
    return true;
}

// ---- Adding and removing nodes -----------------------------------------------------------------

bool CNetwork::addBridge(PA& address, const int& type, int subnet)
{
    // Adding and removing nodes takes all the locks, while reading the tree and setting a property
    // take the tree lock alone.
    CAllLock all(*this);
    return m_pRoot && m_pRoot->addBridge(address, type, subnet);
}

bool CNetwork::addDevice(PA& address, const int& type, const PA& bridge)
{
    CAllLock all(*this);
    IBridge* node = findBridge(bridge);
    return node && node->addDevice(address, type);
}

bool CNetwork::insertDevice(PA& address, const int& type, const PA& device)
{
    CAllLock all(*this);
    IBridge* bridge = findParentBridge(device);
    // The order of the tests matters: the bridge must exist before it is called, and it must not
    // be busy, because another thread may be using its nodes without the locks. nodeAddr reduces
    // the given address to the node's own part.
    return bridge && !isBridgeBusy(device) && bridge->insertDevice(address, type, device.nodeAddr());
}

bool CNetwork::replaceDevice(PA& address, const int& type, const PA& device)
{
    CAllLock all(*this);
    IBridge* bridge = findParentBridge(device);
    return bridge && !isBridgeBusy(device) && bridge->replaceDevice(address, type, device.nodeAddr());
}

bool CNetwork::removeBridge(const PA& address)
{
    CAllLock all(*this);
    // Only the root's own children go this way: a device or channel deleted here would leave
    // its bridge's numbering with a gap (devices go through removeDevice).
    if (!m_pRoot || address == PA_ROOT || m_pRoot->getParent(address) != m_pRoot.get())
        return false;
    // An attach, a meter-data request or a synchronisation of one of its devices uses the
    // bridge's nodes without the locks until it ends.
    if (isBridgeBusy(address))
        return false;
    // Reached by a direct child of the root that no running operation uses. removeGroup comes
    // through here as well.
    return m_pRoot->deleteNode(address);
}

bool CNetwork::removeDevice(const PA& device)
{
    CAllLock all(*this);
    IBridge* bridge = findParentBridge(device);
    return bridge && !isBridgeBusy(device) && bridge->removeDevice(device.nodeAddr());
}

// ---- Enclosing nodes ---------------------------------------------------------------------------

bool CNetwork::getEnclosing(PA& found, const PA& given, PA start, bool (*hasShape)(const PA&))
{
    CTreeLock tree(*this);
    if (!m_pRoot)
        return false;
    // The climb begins at start and not at given, because getContChannel passes the two
    // differently. For getContDevice with a channel's address, the channel lacks the device shape,
    // its parent's address has it, and the loop ends there. With a device's own address the loop
    // ends at once, and the comparison with given below refuses it.
    PA current = start;
    while (!hasShape(current)) {
        // The root is the top of the climb: arriving here means that no node on the way had the
        // shape. The test also ends the loop, which has no other bound than the tree's depth and a
        // missing parent.
        if (current == PA_ROOT)
            return false;
        auto* parent = dynamic_cast<CUcaContainer*>(m_pRoot->getParent(current));
        if (!parent)
            return false;
        current = parent->getNodeAddr();
    }
    // The given address itself is no enclosing node; a channel's property address has its
    // channel as one.
    if (current == given || !m_pRoot->isAddrValid(current))
        return false;
    // Written on success alone, so a caller's variable keeps its value when the answer is false.
    found = current;
    return true;
}

bool CNetwork::getContBridge(PA& found, const PA& address)
{
    return getEnclosing(found, address, address, &isBridgeShape);
}

bool CNetwork::getContDevice(PA& found, const PA& address)
{
    return getEnclosing(found, address, address, &isDeviceShape);
}

bool CNetwork::getContChannel(PA& found, const PA& address)
{
    // The search starts from the node part of the address. For a property of a channel that is the
    // channel itself, which differs from the given address and is found; for the plain channel
    // address both are equal and the answer is false.
    return getEnclosing(found, address, address.nodeAddr(), &isChannelShape);
}

// ---- Properties by address ---------------------------------------------------------------------

template <typename T>
bool CNetwork::setPropertyLocked(const PA& address, const T& value)
{
    // Setting a value leaves the tree's structure as it is, so the tree lock is enough. The lock
    // and the test for a tree stand here once for all the setProperty overloads.
    CTreeLock tree(*this);
    return m_pRoot && m_pRoot->setPropertyByAddr(address, value);
}

template <typename T>
bool CNetwork::getPropertyLocked(const PA& address, T& value)
{
    CTreeLock tree(*this);
    return m_pRoot && m_pRoot->getPropertyByAddr(address, value);
}

// The overloads pass their value on with its type unchanged, and that type selects the matching
// setPropertyByAddr. A new value type needs an overload here and one in the root.
bool CNetwork::setProperty(const PA& address, const CPropertyBytes& value) { return setPropertyLocked(address, value); }
bool CNetwork::setProperty(const PA& address, const IString& value) { return setPropertyLocked(address, value); }
bool CNetwork::setProperty(const PA& address, const float& value) { return setPropertyLocked(address, value); }
bool CNetwork::setProperty(const PA& address, const int& value) { return setPropertyLocked(address, value); }
bool CNetwork::setProperty(const PA& address, const bool& value) { return setPropertyLocked(address, value); }
bool CNetwork::getProperty(const PA& address, CPropertyBytes& value) { return getPropertyLocked(address, value); }
bool CNetwork::getProperty(const PA& address, IString& value) { return getPropertyLocked(address, value); }
bool CNetwork::getProperty(const PA& address, float& value) { return getPropertyLocked(address, value); }
bool CNetwork::getProperty(const PA& address, int& value) { return getPropertyLocked(address, value); }
bool CNetwork::getProperty(const PA& address, bool& value) { return getPropertyLocked(address, value); }

// ---- Tree queries ------------------------------------------------------------------------------

bool CNetwork::getParent(PA& parent, const PA& address)
{
    CTreeLock tree(*this);
    // The address is read through CUcaContainer, hence the cast. Without a tree, or where the
    // parent is no such container, the answer is false and parent stays unwritten.
    auto* node = m_pRoot ? dynamic_cast<CUcaContainer*>(m_pRoot->getParent(address)) : nullptr;
    if (!node)
        return false;
    parent = node->getNodeAddr();
    return true;
}

bool CNetwork::isAddrValid(const PA& address)
{
    CTreeLock tree(*this);
    return m_pRoot && m_pRoot->isAddrValid(address);
}

bool CNetwork::isBeingRemoved(const PA& address)
{
    CTreeLock tree(*this);
    return m_pRoot && m_pRoot->isBeingRemoved(address);
}

// ---- Groups and power groups -------------------------------------------------------------------

bool CNetwork::getGroups(AddressList& list)
{
    CTreeLock tree(*this);
    return m_pRoot && m_pRoot->getGroups(list);
}

bool CNetwork::addGroup(const CSTLString& name, PA& address)
{
    CAllLock all(*this);
    if (!m_pRoot || !m_pRoot->createOutputGroup(address))
        return false;
    // The label can be set only after the creation, which supplies the address it is built from.
    // The result tells whether the group was created; the outcome of the naming is not part of it.
    // The cast selects the text overload.
    m_pRoot->setPropertyByAddr(makePA(address, I_CANVAS_LABEL), static_cast<const IString&>(name));
    return true;
}

bool CNetwork::removeGroup(const PA& address)
{
    // A group that is a direct child of the root passes the same parent test as a bridge. No
    // bridge encloses it, so findEnclosingBridge gives null, which is in none of the lists, and
    // the busy test lets it through.
    return removeBridge(address);
}

bool CNetwork::setGroupMember(const PA& group, const PA& channel, bool add)
{
    CAllLock all(*this);
    COutputGroup* node = findGroup<COutputGroup>(group);
    if (!node)
        return false;
    // One entry point serves both directions. The members of an output group are channels, those
    // of a power group are devices.
    return add ? node->addMember(channel) : node->removeMember(channel);
}

bool CNetwork::getGroupMembers(AddressList& list, const PA& group)
{
    CTreeLock tree(*this);
    COutputGroup* node = findGroup<COutputGroup>(group);
    if (!node)
        return false;
    // An existing group without members still answers true; false means that there is no such
    // output group.
    node->getMembers(list);
    return true;
}

bool CNetwork::getPwrGroups(AddressList& list)
{
    CTreeLock tree(*this);
    return m_pRoot && m_pRoot->getPwrGroups(list);
}

bool CNetwork::addPwrGroup(const CSTLString& name, PA& address)
{
    CAllLock all(*this);
    if (!m_pRoot || !m_pRoot->createPwrGroup(address))
        return false;
    m_pRoot->setPropertyByAddr(makePA(address, I_CANVAS_LABEL), static_cast<const IString&>(name));
    return true;
}

bool CNetwork::removePwrGroup(const PA& address)
{
    CAllLock all(*this);
    // Power groups have their own deletion in the root and don't go through removeBridge as output
    // groups do.
    return m_pRoot && m_pRoot->deletePwrGroup(address);
}

bool CNetwork::addPwrGroupMember(const PA& group, const PA& device)
{
    CAllLock all(*this);
    CPwrGroup* node = findGroup<CPwrGroup>(group);
    // A false answer covers both a missing power group and a member that the group did not accept.
    return node && node->addMember(device);
}

bool CNetwork::removePwrGroupMember(const PA& group, const PA& device)
{
    CAllLock all(*this);
    CPwrGroup* node = findGroup<CPwrGroup>(group);
    return node && node->removeMember(device);
}

bool CNetwork::getPwrGroupMembers(AddressList& list, const PA& group)
{
    CTreeLock tree(*this);
    CPwrGroup* node = findGroup<CPwrGroup>(group);
    if (!node)
        return false;
    node->getMembers(list);
    return true;
}
