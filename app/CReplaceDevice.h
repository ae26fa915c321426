#pragma once
// "Replace With New Device": puts a new device of the chosen type in the place of a configured
// device; closes after one attempt. The subnet keeps its device count, so there is no room test.
#include "app/CAddDeviceBase.h"

class CReplaceDevice : public CAddDeviceBase {
public:
    using CAddDeviceBase::CAddDeviceBase;

    // Refuses at once (false, no dialog) unless the target is a device address.
    bool replaceDevice(tagPROP_ADDR_BF& added, const tagPROP_ADDR_BF& target);

protected:
    bool onInitDialog() override;
    void initSubnetMode() override;
    void selectSubnetWithRoom() override;
    void showPosition() override;
    void checkRoom() override {}
    void doAdd() override;

    tagPROP_ADDR_BF m_target;
};
