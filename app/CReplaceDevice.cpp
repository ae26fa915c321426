/*
 * Swaps a configured device for a new one of the selected type, through a dialog that makes a
 * single attempt.
 */
#include "app/CReplaceDevice.h"

#include "document/TarnixDoc.h"
#include "res/ResourceIds.h"
#include "res/Strings.h"
#include "ui/platform/MessageQueue.h"

CReplaceDevice::CReplaceDevice(CTarnixDoc* document, QWidget* parent)
    : CAddAtDeviceBase(document, parent, res::stringOf<res::IDS_REPLACE_NEW_DEVICE>(),
                       res::stringOf<res::IDS_REPLACE>())
{
}

bool CReplaceDevice::replaceDevice(tagPROP_ADDR_BF& added, const tagPROP_ADDR_BF& target)
{
    return runFor(added, target);
}

void CReplaceDevice::doAdd()
{
    tagPROP_ADDR_BF added;
    m_success = access().replaceDevice(added, selectedTypeCode(), m_target);
    if (m_success) {
        m_addedDevice = added;
        m_target = added;
    }
    // Posted on failure too, so the dialog closes either way; being queued, it is handled after
    // doAdd returns.
    ui::postMessage(handle(), ui::WM_COMMAND, ui::IDOK);
}
