/*
 * Accepts any P38 device; the background is set in every case, for the page to use when
 * dipLayoutP38 returns null.
 */
#include "ui/devicepages/CUIDIPSwitchesP38.h"

#include "VorUzu/IDeviceP38UI.h"

bool CUIDIPSwitchesP38::attach(IDeviceUI& device, int channels, Platform& platform)
{
    auto* p38 = dynamic_cast<IDeviceP38UI*>(&device);
    if (p38 == nullptr)
        return false;
    platform.access = ui::makeDipSwitchAccess(*p38);
    platform.layout = ui::dipLayoutP38(channels);
    platform.background = ui::kP38ThreeChannelBackground;
    return true;
}
