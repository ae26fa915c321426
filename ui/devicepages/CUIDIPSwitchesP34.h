#pragma once
// The DIP-switch page of amplifiers of platform P34 (device type codes 7, 9, 10 and 11): a layout
// for four and one for eight channels; a device of any other channel count gets no page.
#include "ui/devicepages/CUIDIPSwitchPage.h"

class CUIDIPSwitchesP34 : public CUIDIPSwitchPage {
protected:
    bool attach(IDeviceUI& device, int channels, Platform& platform) override;
};
