/*
 * Picks the page class by range of the type code and returns a new object, which the caller must
 * delete.
 */
#include "ui/devicepages/DIPSwitchPageFactory.h"

#include "ui/devicepages/CUIDIPSwitchesP1.h"
#include "ui/devicepages/CUIDIPSwitchesP34.h"
#include "ui/devicepages/CUIDIPSwitchesP38.h"

IUITab* createDIPSwitchPage(int deviceType)
{
    if (deviceType >= 1 && deviceType <= 5)
        return new CUIDIPSwitchesP1;
    // Code 6 lies between the ranges and ends at null.
    if (deviceType >= 7 && deviceType <= 11)
        return new CUIDIPSwitchesP34;
    if (deviceType >= 12 && deviceType <= 18)
        return new CUIDIPSwitchesP38;
    return nullptr;
}
