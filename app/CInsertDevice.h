#pragma once
// "Insert New Device": puts one new device of the chosen type at the place of a configured
// device, which moves one place on; closes after one attempt.
#include "app/CAddAtDeviceBase.h"

class CInsertDevice : public CAddAtDeviceBase {
public:
    CInsertDevice(CTarnixDoc* document, QWidget* parent);

    // Refuses at once (false, no dialog) unless the target is a device address.
    bool insertDevice(tagPROP_ADDR_BF& added, const tagPROP_ADDR_BF& target);

protected:
    void showPosition() override;
    void doAdd() override;
};
