#pragma once
// "Insert New Device": puts one new device of the chosen type at the place of a configured
// device, which moves one place on; closes after one attempt.
#include "app/CAddDeviceBase.h"

class CInsertDevice : public CAddDeviceBase {
public:
    using CAddDeviceBase::CAddDeviceBase;

    // Refuses at once (false, no dialog) unless the target is a device address.
    bool insertDevice(tagPROP_ADDR_BF& added, const tagPROP_ADDR_BF& target);

protected:
    bool onInitDialog() override;
    void initSubnetMode() override;
    void selectSubnetWithRoom() override;
    void showPosition() override;
    void doAdd() override;

    tagPROP_ADDR_BF m_target;
};
