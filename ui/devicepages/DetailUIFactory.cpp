// The detail UIs the device view hosts.
#include "ui/devicepages/CDevP21UI.h"
#include "ui/devicepages/CDevUI.h"
#include "ui/views/IDevUI.h"

IDevUI* createDetailUI(bool bridge)
{
    if (bridge)
        return new CDevP21UI;
    return new CDevUI;
}
