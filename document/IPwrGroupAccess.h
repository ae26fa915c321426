#pragma once
// The facade's face for power groups. The system power group (every device) and one subnet
// power group per bridge are kept by the facade itself: they cannot be removed and their
// members cannot be changed from outside.
#include "VorUzu/model/PropAddr.h"
#include "core/IVector.h"

class CSTLString;

class IPwrGroupAccess {
public:
    using PA = tagPROP_ADDR_BF;

    virtual ~IPwrGroupAccess() = default;

    virtual bool getPwrGroups(IVector<PA>& list) = 0;
    virtual bool addPwrGroup(const CSTLString& label, PA& address) = 0;
    virtual bool removePwrGroup(const PA& group) = 0;
    virtual bool addPwrGroupMember(const PA& group, const PA& device) = 0;
    virtual bool removePwrGroupMember(const PA& group, const PA& device) = 0;
    virtual bool getPwrGroupMembers(IVector<PA>& list, const PA& group) = 0;
    // The system power group's address; false while there is none.
    virtual bool getSystemPwrGroup(PA& group) = 0;
    virtual bool isSystemPwrGroup(const PA& address) = 0;
    virtual bool isSubnetPwrGroup(const PA& address) = 0;
    virtual bool getSubnetPwrGroupBridge(PA& bridge, const PA& group) = 0;
    virtual bool getSubnetPwrGroup(PA& group, const PA& bridge) = 0;
};
