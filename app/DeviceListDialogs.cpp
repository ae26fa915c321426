/*
 * Runs the device dialogs on behalf of the device list. Each run method builds its dialog as a
 * temporary with the main frame as parent, so nothing of it outlives the call, and hands back the
 * dialog's result. The caller's device is passed on by reference for the dialog to work with.
 */
#include "app/DeviceListDialogs.h"

#include "app/CAddDevice.h"
#include "app/CInsertDevice.h"
#include "app/CMainFrame.h"
#include "app/CPasteDevice.h"
#include "app/CReplaceDevice.h"

bool DeviceListDialogs::runAddDevice(CTarnixDoc& document, tagPROP_ADDR_BF& device)
{
    return CAddDevice(&document, &m_frame).addDevice(device);
}

bool DeviceListDialogs::runInsertDevice(CTarnixDoc& document, const tagPROP_ADDR_BF& position, tagPROP_ADDR_BF& device)
{
    return CInsertDevice(&document, &m_frame).insertDevice(device, position);
}

bool DeviceListDialogs::runReplaceDevice(CTarnixDoc& document, const tagPROP_ADDR_BF& target, tagPROP_ADDR_BF& device)
{
    return CReplaceDevice(&document, &m_frame).replaceDevice(device, target);
}

bool DeviceListDialogs::runPasteDevice(CTarnixDoc& document, const tagPROP_ADDR_BF& source,
                                       const tagPROP_ADDR_BF& bridge, bool cut, tagPROP_ADDR_BF& device)
{
    return CPasteDevice(&document, &m_frame).pasteDevice(device, source, bridge, cut);
}

// Answers from the document's current view; without a document it is false.
bool DeviceListDialogs::isSelectionWindowShown()
{
    // The device details take the selection over while they are shown.
    CTarnixDoc* document = m_frame.getTarnixDoc();
    return document && document->getAppView().getValue() == CAppState::CAppView::DEVICE_DETAILS;
}
