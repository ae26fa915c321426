#pragma once
// A group at the top of the tree: an output group holds channels, a power group devices, from
// any bridges. The group does not own its members; a member that leaves the tree leaves the
// group with it.
//
// The order of the virtual operations is fixed: add new ones only at the end.
#include "VorUzu/model/INodePersistence.h"
#include "VorUzu/model/UcaContainer.h"
#include "core/IVector.h"

class IGroup : public CUcaContainer, public INodePersistence {
public:
    // False when the address is a member already or names no node of the group's member kind.
    virtual bool addMember(const tagPROP_ADDR_BF& address) = 0;
    // False when the address is no member.
    virtual bool removeMember(const tagPROP_ADDR_BF& address) = 0;
    // Empties the list, then appends the member addresses in ascending order.
    virtual void getMembers(IVector<tagPROP_ADDR_BF>& members) = 0;
};
