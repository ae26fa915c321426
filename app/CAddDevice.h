#pragma once
// "Add Device": appends devices of the chosen type to an existing subnet, or to a new subnet
// that it creates; stays open so that several devices can be added one after the other.
#include "app/CAddDeviceBase.h"

class CAddDevice : public CAddDeviceBase {
public:
    using CAddDeviceBase::CAddDeviceBase;

    // Runs the dialog; added is the device the last action created (the root address 0 when
    // none), the result that action's success.
    bool addDevice(tagPROP_ADDR_BF& added);

protected:
    void doAdd() override;
};
