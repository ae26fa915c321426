/*
 * Adds one device per press of the action button, creating the subnet first when a new one is
 * chosen.
 */
#include "app/CAddDevice.h"

#include "document/TarnixDoc.h"

bool CAddDevice::addDevice(tagPROP_ADDR_BF& added)
{
    doModal();
    added = m_addedDevice;
    return m_success;
}

void CAddDevice::doAdd()
{
    tagPROP_ADDR_BF bridge;
    if (!prepareTargetSubnet(bridge)) {
        m_success = false;
        return;
    }
    m_success = access().addDevice(m_addedDevice, selectedTypeCode(), bridge);
    // The added device has moved the next free position, so number and room are worked out again.
    showPosition();
    checkRoom();
}
