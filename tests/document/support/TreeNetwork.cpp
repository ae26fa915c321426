/*
 * Stands in for the network service over an in-memory configuration tree, so document tests need
 * no driver. Calls take addresses, which are passed to root() directly or resolved by find to a
 * node of the needed type; an address that does not resolve is answered with false. Being online
 * is just a flag with call counters, and uploads are only recorded. Configuration content travels
 * through a container of keyed elements, written by saveConfiguration and rebuilt by
 * loadConfiguration through the same add operations a test calls. newConfig and loadConfiguration
 * hold m_treeLock for their tree work; the other functions here do not take it themselves.
 */
#include "tests/document/support/TreeNetwork.h"

#include "VorUzu/model/CfgBridgeInfo.h"
#include "VorUzu/model/CfgDevInfo.h"
#include "VorUzu/model/IBridge.h"
#include "VorUzu/model/IDevice.h"
#include "VorUzu/model/INode.h"
#include "VorUzu/model/OutputGroup.h"
#include "VorUzu/model/PwrGroup.h"
#include "VorUzu/model/UCBridgeP21.h"
#include "core/KeyStrings.h"
#include "tests/VorUzu/model/support/AmpTestDevice.h"

#include <mutex>
#include "core/STLString.h"
#include "core/STLVector.h"

namespace doctest {

namespace {

// A model bridge that lets the test write what the driver writes.
class CStateBridge : public CUCBridgeP21 {
public:
    using CUCBridgeP21::CUCBridgeP21;
    using CUCBridgeP21::connState;
};

// Drops the property part of the address before the lookup, so a property address finds its node.
// A missing node and a node of another type both give null, so callers need one check for both.
template <typename Node>
Node* find(CRoot& root, const tagPROP_ADDR_BF& address)
{
    return dynamic_cast<Node*>(root.findNode(address.nodeAddr()));
}

} // namespace

// The creator must be in place before the first addBridge: setConnectionState finds a bridge by
// casting to CStateBridge, and a bridge of another class would fail that cast and keep its state.
TreeNetwork::TreeNetwork()
{
    factory().setBridgeCreator([](const CBridgeTypeInfo& type, int subnet, CEthServer*) -> IBridge* {
        return new CStateBridge(type, subnet);
    });
}

// Tries the address as a bridge first, then as a test amplifier. An address that is neither
// changes nothing and reports nothing.
void TreeNetwork::setConnectionState(const PA& node, int state)
{
    if (auto* bridge = find<CStateBridge>(root(), node))
        bridge->connState().setValue(state, true);
    else if (auto* device = find<nodetest::CAmpTestDevice>(root(), node))
        device->setConnState(state);
}

bool TreeNetwork::subscribe(IUcaChangeNotify* listener, const tagPROP_ADDR_BF& filter)
{
    return root().subscribe(listener, filter);
}

bool TreeNetwork::unsubscribeAll(IUcaChangeNotify* listener)
{
    return root().unsubscribeAll(listener);
}

// Failed attempts are counted too. With goOnlineSucceeds false the call also clears an online flag
// that was true before.
bool TreeNetwork::goOnline()
{
    ++goOnlineCalls;
    online = goOnlineSucceeds;
    return goOnlineSucceeds;
}

void TreeNetwork::goOffline()
{
    ++goOfflineCalls;
    online = false;
}

// While online the right-hand side is not evaluated, so the tree stays untouched and the answer is
// false.
bool TreeNetwork::newConfig()
{
    const std::lock_guard all(m_treeLock);
    return !online && root().removeAllNodes();
}

// Adds to whatever the tree already holds; clearing it is newConfig's job. If beforeLoad throws,
// the lock has not been taken and no node has been added.
void TreeNetwork::loadConfiguration(INode& container)
{
    // Outside the lock: a test may hold the load here while the user interface goes on.
    if (beforeLoad) beforeLoad();
    const std::lock_guard all(m_treeLock);
    INode* rootNode = container.findNode(KEY_ELEM_ROOT);
    // Content without the root element loads as nothing, without an error.
    if (rootNode == nullptr) return;
    std::vector<INode*> nodes;
    rootNode->getNodes(KEY_ELEM_BRIDGE, nodes);
    for (INode* bridge : nodes) {
        uint32_t subnet = 0;
        bridge->getUInt32(KEY_CFG_BRIDGE_SUBNET_ID, subnet, 99);
        PA address;
        // The type is not part of the saved content, so each loaded bridge becomes a BRIDGE_TYPE
        // one.
        addBridge(address, BRIDGE_TYPE, static_cast<int>(subnet));
        CSTLString name;
        bridge->getString(KEY_BRIDGE_NAME, name, "");
        // The cast picks the text overload among the five setProperty overloads.
        setProperty(makePA(address, I_CANVAS_LABEL), static_cast<const IString&>(name));
    }
    rootNode->getNodes(KEY_ELEM_GROUP, nodes);
    for (INode* group : nodes) {
        CSTLString name;
        group->getString(KEY_GRP_NAME, name, "");
        PA address;
        // The address stored with the group is not read. The tree hands out a new one on creation,
        // so the order of the elements decides which group gets which address; power groups below
        // work the same way.
        addGroup(name, address);
    }
    rootNode->getNodes(KEY_ELEM_PWR_GROUP, nodes);
    for (INode* group : nodes) {
        CSTLString name;
        group->getString(KEY_PWR_GRP_NAME, name, "");
        PA address;
        addPwrGroup(name, address);
    }
}

// Writes bridges, groups and power groups, but no amplifiers and no group members. A save followed
// by newConfig and a load therefore brings back named bridges without devices and groups without
// members.
void TreeNetwork::saveConfiguration(INode& container)
{
    INode* rootNode = container.addNode(KEY_ELEM_ROOT);
    CSTLVector<PA> list;
    getBridges(list, PA_ROOT);
    for (int32_t i = 0; i < list.size(); ++i) {
        INode* bridge = rootNode->addNode(KEY_ELEM_BRIDGE);
        CCfgBridgeInfo info;
        getBridgeInfo(info, list[i]);
        bridge->setUInt32(KEY_CFG_BRIDGE_SUBNET_ID, static_cast<uint32_t>(info.m_nSubnet));
        // The string returned by label is a temporary that lives until the end of this statement,
        // long enough for CSTLString to be built from its characters.
        bridge->setString(KEY_BRIDGE_NAME, CSTLString(label(list[i]).c_str()));
    }
    getGroups(list);
    for (int32_t i = 0; i < list.size(); ++i) {
        INode* group = rootNode->addNode(KEY_ELEM_GROUP);
        group->setString(KEY_GRP_NAME, CSTLString(label(list[i]).c_str()));
        group->setUInt32(KEY_GRP_PROP_ADDR, list[i].raw);
    }
    getPwrGroups(list);
    for (int32_t i = 0; i < list.size(); ++i) {
        INode* group = rootNode->addNode(KEY_ELEM_PWR_GROUP);
        group->setString(KEY_PWR_GRP_NAME, CSTLString(label(list[i]).c_str()));
        group->setUInt32(KEY_PWR_GRP_PROP_ADDR, list[i].raw);
    }
}

bool TreeNetwork::getBridges(AddressList& list, const PA& rootAddress)
{
    return root().getBridges(list, rootAddress);
}
bool TreeNetwork::getDevices(AddressList& list, const PA& bridge) { return root().getDevices(list, bridge); }
bool TreeNetwork::getChannels(AddressList& list, const PA& device) { return root().getChannels(list, device); }

// Three layers in a fixed order: the model's record, then the identity of the bound physical
// device, then the test's own edit. The edit runs last, so it sees the bound identity and can
// replace it. Both maps are keyed by the raw node address without a property; an entry stored
// under a property address would not be found.
bool TreeNetwork::getDevInfo(CCfgDevInfo& info, const PA& device)
{
    IDevice* node = find<IDevice>(root(), device);
    if (node == nullptr) return false;
    node->getDevInfo(info);
    const auto bound = physical.find(device.nodeAddr().raw);
    if (bound != physical.end()) info.m_uniqueID = bound->second.m_uniqueID;
    const auto edit = editDevInfo.find(device.nodeAddr().raw);
    if (edit != editDevInfo.end()) edit->second(info);
    return true;
}

// Searches by identity on all bridges, since the bridge argument is ignored. If two configured
// devices are bound to the same identity, the one with the lowest raw address wins, as the map is
// ordered by key. On false, info is unchanged.
bool TreeNetwork::getPhysDevInfo(CPhysDevInfo& info, const CUniqueID& identity, const PA&)
{
    for (const auto& entry : physical) {
        if (entry.second.m_uniqueID == identity) {
            info = entry.second;
            return true;
        }
    }
    return false;
}

bool TreeNetwork::getBridgeInfo(CCfgBridgeInfo& info, const PA& bridge)
{
    IBridge* node = find<IBridge>(root(), bridge);
    if (node == nullptr) return false;
    node->getCfgBridgeInfo(info);
    return true;
}

bool TreeNetwork::addBridge(PA& address, const int& type, int subnet) { return root().addBridge(address, type, subnet); }

bool TreeNetwork::addDevice(PA& address, const int& type, const PA& bridge)
{
    IBridge* node = find<IBridge>(root(), bridge);
    return node != nullptr && node->addDevice(address, type);
}

// The check is on position, not type: only a direct child of the root can be deleted, so a device
// address is refused. removeGroup relies on this to delete groups by the same path.
bool TreeNetwork::removeBridge(const PA& address)
{
    if (address == PA_ROOT || root().getParent(address) != &root()) return false;
    return root().deleteNode(address);
}

// The owning bridge is worked out from the bridge part of the device's address, and that bridge
// does the removal.
bool TreeNetwork::removeDevice(const PA& device)
{
    IBridge* bridge = find<IBridge>(root(), makeBridgeAddr(device.bridge()));
    return bridge != nullptr && bridge->removeDevice(device.nodeAddr());
}

// A bridge part of 0 means no bridge contains the address. The node itself must exist too;
// otherwise the answer is false and found keeps its old value.
bool TreeNetwork::getContBridge(PA& found, const PA& address)
{
    if (address.bridge() == 0 || !root().isAddrValid(address.nodeAddr())) return false;
    found = makeBridgeAddr(address.bridge());
    return true;
}

// Transfers nothing and succeeds even while offline. Addresses are kept in call order, repeats
// included, so a test can check both.
bool TreeNetwork::uploadNode(const PA& address, bool)
{
    uploads.push_back(address.raw);
    return true;
}

// The property accessors pass the address on whole, because its property part selects the value;
// find would strip it.
bool TreeNetwork::setProperty(const PA& a, const CPropertyBytes& v) { return root().setPropertyByAddr(a, v); }
bool TreeNetwork::setProperty(const PA& a, const IString& v) { return root().setPropertyByAddr(a, v); }
bool TreeNetwork::setProperty(const PA& a, const float& v) { return root().setPropertyByAddr(a, v); }
bool TreeNetwork::setProperty(const PA& a, const int& v) { return root().setPropertyByAddr(a, v); }
bool TreeNetwork::setProperty(const PA& a, const bool& v) { return root().setPropertyByAddr(a, v); }
bool TreeNetwork::getProperty(const PA& a, CPropertyBytes& v) { return root().getPropertyByAddr(a, v); }
bool TreeNetwork::getProperty(const PA& a, IString& v) { return root().getPropertyByAddr(a, v); }
bool TreeNetwork::getProperty(const PA& a, float& v) { return root().getPropertyByAddr(a, v); }
bool TreeNetwork::getProperty(const PA& a, int& v) { return root().getPropertyByAddr(a, v); }
bool TreeNetwork::getProperty(const PA& a, bool& v) { return root().getPropertyByAddr(a, v); }
bool TreeNetwork::isAddrValid(const PA& address) { return root().isAddrValid(address); }

bool TreeNetwork::getGroups(AddressList& list) { return root().getGroups(list); }

// The group has to exist before it can be named, since the label is written to the address the
// creation returns. The result of that write is not reported.
bool TreeNetwork::addGroup(const CSTLString& name, PA& address)
{
    if (!root().createOutputGroup(address)) return false;
    root().setPropertyByAddr(makePA(address, I_CANVAS_LABEL), static_cast<const IString&>(name));
    return true;
}

bool TreeNetwork::removeGroup(const PA& address) { return removeBridge(address); }

bool TreeNetwork::setGroupMember(const PA& group, const PA& channel, bool add)
{
    COutputGroup* node = find<COutputGroup>(root(), group);
    return node != nullptr && (add ? node->addMember(channel) : node->removeMember(channel));
}

// False means there is no such group; a group without members gives true.
bool TreeNetwork::getGroupMembers(AddressList& list, const PA& group)
{
    COutputGroup* node = find<COutputGroup>(root(), group);
    if (node == nullptr) return false;
    node->getMembers(list);
    return true;
}

bool TreeNetwork::getPwrGroups(AddressList& list) { return root().getPwrGroups(list); }

bool TreeNetwork::addPwrGroup(const CSTLString& name, PA& address)
{
    if (!root().createPwrGroup(address)) return false;
    root().setPropertyByAddr(makePA(address, I_CANVAS_LABEL), static_cast<const IString&>(name));
    return true;
}

bool TreeNetwork::removePwrGroup(const PA& address) { return root().deletePwrGroup(address); }

bool TreeNetwork::addPwrGroupMember(const PA& group, const PA& device)
{
    CPwrGroup* node = find<CPwrGroup>(root(), group);
    return node != nullptr && node->addMember(device);
}

bool TreeNetwork::removePwrGroupMember(const PA& group, const PA& device)
{
    CPwrGroup* node = find<CPwrGroup>(root(), group);
    return node != nullptr && node->removeMember(device);
}

bool TreeNetwork::getPwrGroupMembers(AddressList& list, const PA& group)
{
    CPwrGroup* node = find<CPwrGroup>(root(), group);
    if (node == nullptr) return false;
    node->getMembers(list);
    return true;
}

// A failed read is not reported: text then stays as constructed, and the result is an empty
// string.
std::string TreeNetwork::label(const PA& node)
{
    CSTLString text;
    getProperty(makePA(node, I_CANVAS_LABEL), static_cast<IString&>(text));
    return text.c_str();
}

// The power flag decides which node type the address is looked up as. An unknown group and an
// empty one both give an empty vector, so use getGroupMembers or getPwrGroupMembers to tell them
// apart.
std::vector<uint32_t> TreeNetwork::members(const PA& group, bool power)
{
    CSTLVector<PA> list;
    if (power)
        getPwrGroupMembers(list, group);
    else
        getGroupMembers(list, group);
    std::vector<uint32_t> raw;
    for (int32_t i = 0; i < list.size(); ++i) raw.push_back(list[i].raw);
    return raw;
}

} // namespace doctest
