#pragma once
// The DIP-switch page of amplifiers of platform P1 (device type codes 1-5): four channels, one layout.
#include "ui/devicepages/CUIDIPSwitchPage.h"

class CUIDIPSwitchesP1 : public CUIDIPSwitchPage {
protected:
    bool attach(IDeviceUI& device, int channels, Platform& platform) override;
};
