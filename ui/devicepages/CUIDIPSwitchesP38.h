#pragma once
// The DIP-switch page of amplifiers of platform P38 (device type codes 12-18): a layout for two
// and one for four channels; a device of three channels shows the three-channel background only.
#include "ui/devicepages/CUIDIPSwitchPage.h"

class CUIDIPSwitchesP38 : public CUIDIPSwitchPage {
protected:
    bool attach(IDeviceUI& device, int channels, Platform& platform) override;
};
