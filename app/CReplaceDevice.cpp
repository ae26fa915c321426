#include "app/CReplaceDevice.h"

#include "VorUzu/model/CfgDevInfo.h"
#include "app/ResourceText.h"
#include "document/TarnixDoc.h"
#include "res/ResourceIds.h"
#include "res/Strings.h"
#include "ui/platform/MessageQueue.h"

bool CReplaceDevice::replaceDevice(tagPROP_ADDR_BF& added, const tagPROP_ADDR_BF& target)
{
    if (!isDeviceAddress(target))
        return false;
    m_target = target;
    doModal();
    added = m_addedDevice;
    return m_success;
}

bool CReplaceDevice::onInitDialog()
{
    CAddDeviceBase::onInitDialog();
    setWindowTitle(QString::fromStdString(std::string(res::stringOf<res::IDS_REPLACE_NEW_DEVICE>())));
    controls().setItemText(res::IDC_ADD, QString::fromStdString(std::string(res::stringOf<res::IDS_REPLACE>())));
    return true;
}

void CReplaceDevice::initSubnetMode()
{
    controls().enableItem(res::IDC_NEW_SUBNET, false);
    m_subnetMode = MODE_EXISTING;
}

void CReplaceDevice::selectSubnetWithRoom() { selectTargetSubnet(m_target); }

void CReplaceDevice::showPosition()
{
    CCfgDevInfo info;
    access().getDevInfo(info, m_target);
    showPositionText(formatResourceText("%d", info.m_nDeviceNumber));
}

void CReplaceDevice::doAdd()
{
    tagPROP_ADDR_BF added;
    m_success = access().replaceDevice(added, selectedTypeCode(), m_target);
    if (m_success) {
        m_addedDevice = added;
        m_target = added;
    }
    ui::postMessage(handle(), ui::WM_COMMAND, ui::IDOK);
}
