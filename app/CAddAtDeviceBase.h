#pragma once
// The base of the dialogs that put one new device at the place of a configured device (insert,
// replace): they run for that target device only, keep to its subnet and close after one
// attempt, so the subnet choice is locked and the position shown is the target's number.
#include <string_view>

#include "app/CAddDeviceBase.h"

class CAddAtDeviceBase : public CAddDeviceBase {
protected:
    // The title and the action button's caption tell which of the dialogs it is.
    CAddAtDeviceBase(CTarnixDoc* document, QWidget* parent, std::string_view title, std::string_view action);

    // Refuses at once (false, no dialog) unless the target is a device address; otherwise runs
    // the dialog for it and gives the device the attempt added.
    bool runFor(tagPROP_ADDR_BF& added, const tagPROP_ADDR_BF& target);

    bool onInitDialog() override;
    void initSubnetMode() override;
    void selectSubnetWithRoom() override;
    // The target's device number: the position the new device takes.
    void showTargetNumber();

    tagPROP_ADDR_BF m_target;

private:
    std::string_view m_title;
    std::string_view m_action;
};
