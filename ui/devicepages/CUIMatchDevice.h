#pragma once
// "Device Info": the configured device beside the physical device the network found for it
// (name, model, software version, serial number, subnet and device number), "N/A" where no
// physical device is bound. Refilled when the device comes online or is renamed.
#include "ui/devicepages/CInfoPage.h"

class CUIMatchDevice : public CInfoPage {
public:
    // Text rows by item id.
    enum : int {
        kConfName = 2,
        kConfModel,
        kPhysModel,
        kConfSoftware,
        kPhysSoftware,
        kPhysSoftwareVer,
        kConfSerial,
        kPhysSerial,
        kConfSubnet,
        kPhysSubnet,
        kConfDevice,
        kPhysDevice,
    };

    void refill() override;

protected:
    bool onInitDialog() override;
    bool needsRefill(const tagPROP_ADDR_BF& address) override;
};
