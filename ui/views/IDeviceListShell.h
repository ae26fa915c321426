#pragma once
// What the device list asks of the application shell: the dialogs that add, insert, replace
// and paste new devices, and whether a window of the main frame stands over the list's
// selection. The main frame installs its implementation; without one the dialog commands end
// without a change.
#include "VorUzu/model/PropAddr.h"

class CTarnixDoc;

class IDeviceListShell {
public:
    virtual ~IDeviceListShell() = default;
    // Each dialog runs modally and answers true when it changed the configuration; device
    // then holds the address of the new or changed device.
    virtual bool runAddDevice(CTarnixDoc& document, tagPROP_ADDR_BF& device) = 0;
    virtual bool runInsertDevice(CTarnixDoc& document, const tagPROP_ADDR_BF& position, tagPROP_ADDR_BF& device) = 0;
    virtual bool runReplaceDevice(CTarnixDoc& document, const tagPROP_ADDR_BF& target, tagPROP_ADDR_BF& device) = 0;
    virtual bool runPasteDevice(CTarnixDoc& document, const tagPROP_ADDR_BF& source, const tagPROP_ADDR_BF& bridge,
                                bool cut, tagPROP_ADDR_BF& device) = 0;
    // True while the frame shows a window that takes the selection over (the list then
    // deselects its rows instead of following the document's selection).
    virtual bool isSelectionWindowShown() = 0;
};

// The shell in use, or null. Set once by the main frame on the user-interface thread.
IDeviceListShell* deviceListShell();
void setDeviceListShell(IDeviceListShell* shell);
