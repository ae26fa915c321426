/*
 * Specialises the shared add dialog for a single insertion at m_target: showPosition() offers the
 * action only while there is room, and doAdd() carries it out.
 */
#include "app/CInsertDevice.h"

#include "document/TarnixDoc.h"
#include "res/ResourceIds.h"
#include "res/Strings.h"
#include "ui/platform/MessageQueue.h"

CInsertDevice::CInsertDevice(CTarnixDoc* document, QWidget* parent)
    : CAddAtDeviceBase(document, parent, res::stringOf<res::IDS_INSERT_NEW_DEVICE>(), res::stringOf<res::IDS_INSERT>())
{
}

bool CInsertDevice::insertDevice(tagPROP_ADDR_BF& added, const tagPROP_ADDR_BF& target)
{
    return runFor(added, target);
}

void CInsertDevice::showPosition()
{
    if (getNextPosition() > maxDevices()) {
        showPositionText("--");
        return;
    }
    showTargetNumber();
    enableAction(true);
}

void CInsertDevice::doAdd()
{
    m_success = access().insertDevice(m_addedDevice, selectedTypeCode(), m_target);
    // Posted whether or not the insertion worked; m_success holds the outcome.
    ui::postMessage(handle(), ui::WM_COMMAND, ui::IDOK);
}
