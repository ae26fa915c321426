#include "app/CInsertDevice.h"

#include "VorUzu/model/CfgDevInfo.h"
#include "app/ResourceText.h"
#include "document/TarnixDoc.h"
#include "res/ResourceIds.h"
#include "res/Strings.h"
#include "ui/platform/MessageQueue.h"

bool CInsertDevice::insertDevice(tagPROP_ADDR_BF& added, const tagPROP_ADDR_BF& target)
{
    if (!isDeviceAddress(target))
        return false;
    m_target = target;
    doModal();
    added = m_addedDevice;
    return m_success;
}

bool CInsertDevice::onInitDialog()
{
    CAddDeviceBase::onInitDialog();
    setWindowTitle(QString::fromStdString(std::string(res::stringOf<res::IDS_INSERT_NEW_DEVICE>())));
    controls().setItemText(res::IDC_ADD, QString::fromStdString(std::string(res::stringOf<res::IDS_INSERT>())));
    return true;
}

void CInsertDevice::initSubnetMode()
{
    controls().enableItem(res::IDC_NEW_SUBNET, false);
    m_subnetMode = MODE_EXISTING;
}

void CInsertDevice::selectSubnetWithRoom() { selectTargetSubnet(m_target); }

void CInsertDevice::showPosition()
{
    if (getNextPosition() > maxDevices()) {
        showPositionText("--");
        return;
    }
    CCfgDevInfo info;
    access().getDevInfo(info, m_target);
    showPositionText(formatResourceText("%d", info.m_nDeviceNumber));
    enableAction(true);
}

void CInsertDevice::doAdd()
{
    m_success = access().insertDevice(m_addedDevice, selectedTypeCode(), m_target);
    ui::postMessage(handle(), ui::WM_COMMAND, ui::IDOK);
}
