/*
 * Runs a modal dialog that copies a device into a subnet. pasteDevice keeps the request in
 * members, the selection overrides read them to preset the lists, and doAdd reports back through
 * m_addedDevice and m_success.
 */
#include "app/CPasteDevice.h"

#include <QComboBox>

#include "VorUzu/model/BridgeTypeInfo.h"
#include "VorUzu/model/CfgBridgeInfo.h"
#include "VorUzu/model/CfgDevInfo.h"
#include "document/TarnixDoc.h"
#include "res/ResourceIds.h"
#include "res/Strings.h"

namespace {
bool isBridgeAddress(const tagPROP_ADDR_BF& address)
{
    return address.bridge() != 0 && (address.raw & ~tagPROP_ADDR_BF::BRIDGE_MASK) == 0;
}
} // namespace

bool CPasteDevice::pasteDevice(tagPROP_ADDR_BF& added, const tagPROP_ADDR_BF& source, const tagPROP_ADDR_BF& target,
                               bool cut)
{
    if (!isDeviceAddress(source))
        return false;
    m_source = source;
    m_target = target;
    m_cut = cut;
    doModal();
    added = m_addedDevice;
    // Removal waits until the dialog has closed, because doAdd copies from m_source each time it
    // runs.
    if (m_cut && m_success && document())
        access().removeDevice(m_source);
    return m_success;
}

bool CPasteDevice::onInitDialog()
{
    CAddDeviceBase::onInitDialog();
    setCaptions(res::stringOf<res::IDS_PASTE_DEVICE_SUBNET>(), res::stringOf<res::IDS_PASTE>());
    return true;
}

void CPasteDevice::selectType()
{
    CCfgDevInfo info;
    if (access().getDevInfo(info, m_source)) {
        for (std::size_t i = 0; i < m_types.size(); ++i) {
            if (m_types[i].m_devType == info.m_devType) {
                // The item data holds the index into m_types, so the row is looked up rather than
                // assumed equal to i.
                typeList()->setCurrentIndex(typeList()->findData(static_cast<int>(i)));
                break;
            }
        }
    }
    typeList()->setEnabled(false);
}

void CPasteDevice::selectSubnetWithRoom()
{
    if (m_subnetMode == MODE_NEW) {
        if (subnetList()->count() > 0)
            subnetList()->setCurrentIndex(0);
        return;
    }
    CCfgBridgeInfo info;
    CBridgeTypeInfo type;
    // The target wins only while its count is below the type's limit: with a limit of 10, 9
    // devices still qualify, but 10 leave the choice to the base class.
    if (isBridgeAddress(m_target) && access().getBridgeInfo(info, m_target) &&
        access().getBridgeTypeInfo(type, info.m_devType) && deviceCount(m_target) < static_cast<int>(type.m_nDeviceLimit)) {
        selectSubnetNumber(info.m_nSubnet);
        return;
    }
    CAddDeviceBase::selectSubnetWithRoom();
}

void CPasteDevice::doAdd()
{
    tagPROP_ADDR_BF bridge;
    if (!prepareTargetSubnet(bridge)) {
        m_success = false;
        return;
    }
    m_success = access().addDeviceCopy(m_addedDevice, bridge, m_source);
    showPosition();
    checkRoom();
}
