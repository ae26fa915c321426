/*
 * Builds each dialog on the document of the main frame it is opened over and runs it.
 */
#include "app/FlowDialogs.h"

#include "app/CAddDevice.h"
#include "app/CMainFrame.h"
#include "app/CSettings.h"
#include "app/CSettingsPasswords.h"

namespace {
CTarnixDoc* documentOf(QWidget* parent)
{
    auto* frame = dynamic_cast<CMainFrame*>(parent);
    // A parent that is null or no CMainFrame gives the dialogs a null document.
    return frame ? frame->getTarnixDoc() : nullptr;
}
} // namespace

void runSettingsSheet(QWidget* parent)
{
    CSettingsPasswords passwords;
    CSettings(documentOf(parent), passwords, parent).doModal();
}

bool runAddDeviceDialog(tagPROP_ADDR_BF& added, QWidget* parent)
{
    CAddDevice dialog(documentOf(parent), parent);
    return dialog.addDevice(added);
}
