/*
 * Narrows the general add dialog to one target device by overriding its set-up steps: new subnets
 * are ruled out and the target's own subnet is chosen and locked.
 */
#include "app/CAddAtDeviceBase.h"

#include <QComboBox>

#include "VorUzu/model/CfgBridgeInfo.h"
#include "VorUzu/model/CfgDevInfo.h"
#include "app/ResourceText.h"
#include "document/TarnixDoc.h"
#include "res/ResourceIds.h"

// Title and action are kept as views, so the caller's text must live as long as the dialog.
CAddAtDeviceBase::CAddAtDeviceBase(CTarnixDoc* document, QWidget* parent, std::string_view title,
                                   std::string_view action)
    : CAddDeviceBase(document, parent), m_title(title), m_action(action)
{
}

bool CAddAtDeviceBase::runFor(tagPROP_ADDR_BF& added, const tagPROP_ADDR_BF& target)
{
    if (!isDeviceAddress(target))
        return false;
    // Set before doModal, because the set-up steps that run inside it read the target.
    m_target = target;
    doModal();
    added = m_addedDevice;
    return m_success;
}

bool CAddAtDeviceBase::onInitDialog()
{
    CAddDeviceBase::onInitDialog();
    setCaptions(m_title, m_action);
    return true;
}

void CAddAtDeviceBase::initSubnetMode()
{
    controls().enableItem(res::IDC_NEW_SUBNET, false);
    m_subnetMode = MODE_EXISTING;
}

void CAddAtDeviceBase::selectSubnetWithRoom()
{
    tagPROP_ADDR_BF bridge;
    CCfgBridgeInfo info;
    if (access().getParent(bridge, m_target) && access().getBridgeInfo(info, bridge))
        selectSubnetNumber(info.m_nSubnet);
    // Locked even when the target's bridge can't be read.
    subnetList()->setEnabled(false);
}

void CAddAtDeviceBase::showTargetNumber()
{
    CCfgDevInfo info;
    access().getDevInfo(info, m_target);
    showPositionText(formatResourceText("%d", info.m_nDeviceNumber));
}
