#pragma once
// "Paste Device To Subnet": appends copies of a copied or cut device to a subnet; stays open,
// each press adding one more copy. A cut device is removed only after a successful paste.
#include "app/CAddDeviceBase.h"

class CPasteDevice : public CAddDeviceBase {
public:
    using CAddDeviceBase::CAddDeviceBase;

    // Refuses at once (false, no dialog) unless the source is a device address. The target
    // names the subnet to preselect when it is a bridge address.
    bool pasteDevice(tagPROP_ADDR_BF& added, const tagPROP_ADDR_BF& source, const tagPROP_ADDR_BF& target, bool cut);

protected:
    bool onInitDialog() override;
    void selectType() override;
    void selectSubnetWithRoom() override;
    void doAdd() override;

    tagPROP_ADDR_BF m_source;
    tagPROP_ADDR_BF m_target;
    bool m_cut = false;
};
