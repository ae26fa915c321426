#pragma once
// The settings sheet and the add-device dialog as the main frame's commands run them.
#include "VorUzu/model/PropAddr.h"

class QWidget;

// The settings sheet.
void runSettingsSheet(QWidget* parent);
// The add-device dialog; true and the address of what was added when something was.
bool runAddDeviceDialog(tagPROP_ADDR_BF& added, QWidget* parent);
