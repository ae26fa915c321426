#pragma once
// The device list's dialogs as the main window offers them: adding, inserting, replacing and
// pasting devices, each over the main window, and whether the device details take the
// selection over.
#include "ui/views/IDeviceListShell.h"

class CMainFrame;

class DeviceListDialogs : public IDeviceListShell {
public:
    explicit DeviceListDialogs(CMainFrame& frame) : m_frame(frame) {}

    bool runAddDevice(CTarnixDoc& document, tagPROP_ADDR_BF& device) override;
    bool runInsertDevice(CTarnixDoc& document, const tagPROP_ADDR_BF& position, tagPROP_ADDR_BF& device) override;
    bool runReplaceDevice(CTarnixDoc& document, const tagPROP_ADDR_BF& target, tagPROP_ADDR_BF& device) override;
    bool runPasteDevice(CTarnixDoc& document, const tagPROP_ADDR_BF& source, const tagPROP_ADDR_BF& bridge, bool cut,
                        tagPROP_ADDR_BF& device) override;
    bool isSelectionWindowShown() override;

private:
    CMainFrame& m_frame;
};
