#pragma once
// The facade's face for channel groups. The All group (every channel) and one subnet group per
// bridge are kept by the facade itself: they cannot be removed and their members cannot be
// changed from outside.
#include "VorUzu/model/PropAddr.h"
#include "core/IVector.h"

class CSTLString;

class IGroupAccess {
public:
    using PA = tagPROP_ADDR_BF;

    virtual ~IGroupAccess() = default;

    virtual bool getGroups(IVector<PA>& list) = 0;
    virtual bool addGroup(const CSTLString& label, PA& address) = 0;
    virtual bool removeGroup(const PA& group) = 0;
    virtual bool setGroupMember(const PA& group, const PA& channel, bool member) = 0;
    virtual bool getGroupMembers(IVector<PA>& list, const PA& group) = 0;
    virtual bool isAllGroup(const PA& address) = 0;
    virtual bool isSubnetGroup(const PA& address) = 0;
    // The bridge whose subnet group it is, with the given property index; PA_NONE and false
    // when it is none.
    virtual bool getSubnetGroupBridge(PA& bridge, const PA& group) = 0;
    // The bridge's subnet group with the given property index; PA_NONE and false when none.
    virtual bool getSubnetGroup(PA& group, const PA& bridge) = 0;
};
