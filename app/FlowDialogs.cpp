#include "app/FlowDialogs.h"

void runSettingsSheet(QWidget*) {}

bool runAddDeviceDialog(tagPROP_ADDR_BF&, QWidget*)
{
    return false;
}
