/*
 * Accepts a P34 device only if its channel count has a layout; otherwise it returns false and
 * leaves platform untouched.
 */
#include "ui/devicepages/CUIDIPSwitchesP34.h"

#include "VorUzu/IDeviceP34UI.h"

bool CUIDIPSwitchesP34::attach(IDeviceUI& device, int channels, Platform& platform)
{
    auto* p34 = dynamic_cast<IDeviceP34UI*>(&device);
    if (p34 == nullptr || ui::dipLayoutP34(channels) == nullptr)
        return false;
    platform.access = ui::makeDipSwitchAccess(*p34);
    platform.layout = ui::dipLayoutP34(channels);
    return true;
}
