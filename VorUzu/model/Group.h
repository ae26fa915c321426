#pragma once
// What output groups and power groups share: the label, the member list with its checks, the
// departure of members that leave the tree, and the member list in the configuration file.
// The two kinds differ in the member kind and the file's names, given as a table, and in what
// a member gets when it joins or leaves (the output group's mute and solo), given by hooks.
//
// Every change comes under the network service's lock, like every change of the tree.
#include <cstdint>
#include <functional>
#include <vector>

#include "VorUzu/model/IGroup.h"
#include "VorUzu/model/MemberSet.h"
#include "VorUzu/model/UcaString.h"

class INode;

class CGroup : public IGroup {
public:
    // Gives the address that a node stored in a file has in the tree now, PA_NONE when the
    // file's node was not loaded.
    using AddressTranslator = std::function<tagPROP_ADDR_BF(tagPROP_ADDR_BF stored)>;

    enum EMemberKind { E_CHANNELS, E_DEVICES };
    // The member kind and the names of the group's element in the configuration file.
    struct SKind {
        EMemberKind members;
        const CSTLString& nameKey;     // the label
        const CSTLString& addressKey;  // the group's own address; with a position, a member's
        const CSTLString& listKey;     // the child element of the member list
        const CSTLString& countKey;    // the number of members, on that child
    };

    ~CGroup() override;

    // The node must be in the tree, of the member kind, and addressed as the node itself.
    bool addMember(const tagPROP_ADDR_BF& address) override;
    bool removeMember(const tagPROP_ADDR_BF& address) override;
    void getMembers(IVector<tagPROP_ADDR_BF>& members) override;

    // A member that leaves the tree leaves the group. The group hears each member's address
    // while it is a member.
    void onNodeRemoved(const tagPROP_ADDR_BF& address) override;

    // Reads the label.
    void load(INode& node) override;
    // Writes the label, the group's own address and the member list.
    void save(INode& node) override;

    // Adds the members that save wrote into the element, each translated to its node's
    // address now; addresses without a node of the member kind are skipped. The file's member
    // count is not trusted to drive the reading: missing entries end the list once it is longer
    // than the tree has nodes of the member kind. False when the element has no member list.
    bool loadMembers(INode& node, const AddressTranslator& translate);

protected:
    explicit CGroup(const SKind& kind);

    // The group's label enters the property table and the group takes its place among the
    // listeners. Derived groups call this from onRegistered after entering their own
    // properties.
    void enterTree();
    // Stops listening, then lets the members go one by one, so each withdraws its state.
    void leaveTree();

    // The member at the address joined, or is about to leave; its node is still in the tree.
    virtual void memberJoined(const tagPROP_ADDR_BF&, IUcaContainer&) {}
    virtual void memberLeaving(const tagPROP_ADDR_BF&, IUcaContainer&) {}

    // Writes the value to the property of every member. Members that a notification on the way
    // takes out of the group are skipped.
    template <typename T>
    void setOnMembers(int index, const T& value)
    {
        for (const tagPROP_ADDR_BF& address : memberAddresses()) {
            if (IUcaContainer* member = m_members.contains(address) ? memberNode(address) : nullptr)
                member->setProperty(index, value);
        }
    }

private:
    bool isMemberKind(const tagPROP_ADDR_BF& address, IUcaContainer& node) const;
    // How many nodes of the member kind the tree holds.
    uint32_t countNodesOfKind() const;
    std::vector<tagPROP_ADDR_BF> memberAddresses() const;
    // The node of a member; it is in the tree as long as it is a member.
    IUcaContainer* memberNode(const tagPROP_ADDR_BF& address) const;

    const SKind& m_kind;
    CUcaString m_label;
    CMemberSet m_members;
};
