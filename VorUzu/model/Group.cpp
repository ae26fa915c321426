#include "VorUzu/model/Group.h"

#include <charconv>

#include "VorUzu/model/IChannel.h"
#include "VorUzu/model/IDevice.h"
#include "VorUzu/model/INode.h"
#include "VorUzu/model/IRoot.h"

namespace {

// The name of a member's entry in the member list: the address key and the position from 0.
CSTLString memberKey(const CSTLString& addressKey, uint32_t position)
{
    // Built without a format call: a member list is as long as the network has channels.
    char digits[12];
    *std::to_chars(digits, digits + sizeof digits - 1, static_cast<int>(position)).ptr = '\0';
    CSTLString key(addressKey);
    key.append(digits);
    return key;
}

} // namespace

CGroup::CGroup(const SKind& kind) : m_kind(kind), m_label(I_CANVAS_LABEL, this, "", false) {}

CGroup::~CGroup() = default;

void CGroup::enterTree()
{
    addProperty(&m_label);
    // The group's place among the listeners of the tree; it hears its members' departure, and
    // what the derived group adds, as interests there.
    if (IRoot* root = getRoot())
        root->subscribe(this, PA_ROOT, PA_NONE);
}

void CGroup::leaveTree()
{
    if (IRoot* root = getRoot())
        root->unsubscribe(this, PA_ROOT);
    while (!m_members.empty())
        removeMember(m_members.first());
}

bool CGroup::isMemberKind(const tagPROP_ADDR_BF& address, IUcaContainer& node) const
{
    // The address must name the node itself: a property address finds the same node but is no
    // member address.
    switch (m_kind.members) {
    case E_CHANNELS:
        return isChannelOfDevice(address, address) && dynamic_cast<IChannel*>(&node) != nullptr;
    case E_DEVICES:
        return isDeviceOfBridge(address, address) && dynamic_cast<IDevice*>(&node) != nullptr;
    }
    return false;
}

bool CGroup::addMember(const tagPROP_ADDR_BF& address)
{
    // A group outside the tree hears no removals, so it could keep a member that is gone.
    IRoot* root = getRoot();
    if (!root || getNodeAddr() == PA_NONE || m_members.contains(address))
        return false;
    IUcaContainer* node = root->findNode(address);
    if (!node || !isMemberKind(address, *node) || !m_members.insert(address))
        return false;
    // Hearing every change of the tree would make each change in a full network cost every
    // group a call: the group hears its members only.
    root->subscribe(this, PA_ROOT, address);
    memberJoined(address, *node);
    root->setProperty(I_CFG_CHANGED, true);
    return true;
}

bool CGroup::removeMember(const tagPROP_ADDR_BF& member)
{
    // A copy: the caller's address may live in a list that changes as the member leaves.
    const tagPROP_ADDR_BF address = member;
    if (!m_members.contains(address))
        return false;
    if (IUcaContainer* node = memberNode(address))
        memberLeaving(address, *node);
    // Listeners that hear the member's change may have changed the list meanwhile.
    m_members.erase(address);
    if (IRoot* root = getRoot()) {
        root->unsubscribe(this, PA_ROOT, address);
        root->setProperty(I_CFG_CHANGED, true);
    }
    return true;
}

void CGroup::getMembers(IVector<tagPROP_ADDR_BF>& members)
{
    members.resize(0);
    m_members.forEach([&members](tagPROP_ADDR_BF address) { members.push_back(address); });
}

std::vector<tagPROP_ADDR_BF> CGroup::memberAddresses() const
{
    std::vector<tagPROP_ADDR_BF> addresses;
    addresses.reserve(m_members.size());
    m_members.forEach([&addresses](tagPROP_ADDR_BF address) { addresses.push_back(address); });
    return addresses;
}

IUcaContainer* CGroup::memberNode(const tagPROP_ADDR_BF& address) const
{
    IRoot* root = getRoot();
    return root ? root->findNode(address) : nullptr;
}

void CGroup::onNodeRemoved(const tagPROP_ADDR_BF& address)
{
    if (m_members.contains(address))
        removeMember(address);
}

void CGroup::load(INode& node)
{
    CSTLString label;
    node.getString(m_kind.nameKey, label, CSTLString());
    setProperty(I_CANVAS_LABEL, static_cast<const IString&>(label));
}

void CGroup::save(INode& node)
{
    node.setString(m_kind.nameKey, m_label.getValue());
    node.setUInt32(m_kind.addressKey, getNodeAddr().raw);
    INode* list = node.addNode(m_kind.listKey);
    std::vector<uint32_t> members;
    members.reserve(m_members.size());
    m_members.forEach([&members](tagPROP_ADDR_BF address) { members.push_back(address.raw); });
    list->setNumberedUInt32s(m_kind.addressKey, members);
    list->setUInt32(m_kind.countKey, static_cast<uint32_t>(members.size()));
}

uint32_t CGroup::countNodesOfKind() const
{
    IRoot* root = getRoot();
    if (!root)
        return 0;
    return m_kind.members == E_DEVICES ? root->deviceCount() : root->channelCount();
}

bool CGroup::loadMembers(INode& node, const AddressTranslator& translate)
{
    INode* list = node.findNode(m_kind.listKey);
    if (!list)
        return false;
    uint32_t count = 0;
    list->getUInt32(m_kind.countKey, count, 0);
    // A damaged count (4294967295, say) must not mean billions of look-ups of entries that are
    // not there. A sound list has no more entries than the tree has nodes of the member kind;
    // past that many positions the first missing entry ends the list. Every entry that is
    // there is still read.
    const uint32_t sound = count == 0 ? 0 : countNodesOfKind();
    const CCfgChangedHold oneChange(getRoot());
    for (uint32_t position = 0; position < count; ++position) {
        uint32_t address = 0;
        if (!list->getUInt32(memberKey(m_kind.addressKey, position), address, 0)) {
            if (position >= sound)
                break;
            continue;
        }
        const tagPROP_ADDR_BF current = translate ? translate(tagPROP_ADDR_BF(address)) : PA_NONE;
        if (current != PA_NONE)
            addMember(current);
    }
    return true;
}
