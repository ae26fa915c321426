#pragma once
// "Replace With New Device": puts a new device of the chosen type in the place of a configured
// device; closes after one attempt. The subnet keeps its device count, so there is no room test.
#include "app/CAddAtDeviceBase.h"

class CReplaceDevice : public CAddAtDeviceBase {
public:
    CReplaceDevice(CTarnixDoc* document, QWidget* parent);

    // Refuses at once (false, no dialog) unless the target is a device address.
    bool replaceDevice(tagPROP_ADDR_BF& added, const tagPROP_ADDR_BF& target);

protected:
    void showPosition() override { showTargetNumber(); }
    void checkRoom() override {}
    void doAdd() override;
};
