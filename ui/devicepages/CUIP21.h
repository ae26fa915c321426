#pragma once
// "RBX-24E Info": the configured bridge beside the connected bridge (name, subnet, DHCP, IP
// address, model, serial number, software version, number of devices, and for the connected
// bridge whether the connection is secured). The physical column shows "N/A" unless the
// bridge is connected. Refilled when the bridge's online state or its name changes.
#include "ui/devicepages/CInfoPage.h"

class CUIP21 : public CInfoPage {
public:
    // Text rows by item id; each row's skin face is its id + 4001.
    enum : int {
        kConfName = 2,
        kConfSubnet,
        kConfDHCP,
        kConfIPAddr,
        kConfModel,
        kConfSerial,
        kConfSoftware,
        kConfDevices,
        kPhysSubnet,
        kPhysDHCP,
        kPhysIPAddr,
        kPhysModel,
        kPhysSerial,
        kPhysSoftware,
        kPhysDevices,
        kPhysSecure,
    };

    void refill() override;

protected:
    bool onInitDialog() override;
    bool needsRefill(const tagPROP_ADDR_BF& address) override;
};
