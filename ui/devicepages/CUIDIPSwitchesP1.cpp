/*
 * Accepts only a device with the P1 interface and pairs its switch access with the one P1 layout.
 */
#include "ui/devicepages/CUIDIPSwitchesP1.h"

#include "VorUzu/IDeviceP1UI.h"

bool CUIDIPSwitchesP1::attach(IDeviceUI& device, int /*channels*/, Platform& platform)
{
    auto* p1 = dynamic_cast<IDeviceP1UI*>(&device);
    if (p1 == nullptr)
        return false;
    platform.access = ui::makeDipSwitchAccess(*p1);
    platform.layout = &ui::dipLayoutP1();
    return true;
}
