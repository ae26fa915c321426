/*
 * Shows a device's configured data beside what getPhysDevInfo reports for it. onInitDialog creates
 * the rows empty and refill writes them, at the start and again for the changes that needsRefill
 * picks out. Each refill reads afresh from the document's facade, so the page keeps no copy of the
 * data.
 */
#include "ui/devicepages/CUIMatchDevice.h"

#include <string>

#include "VorUzu/model/CfgBridgeInfo.h"
#include "VorUzu/model/CfgDevInfo.h"
#include "VorUzu/model/PhysDevInfo.h"
#include "document/TarnixDoc.h"
#include "res/Strings.h"

namespace {

// Skin elements: the page's background and Back button, then the faces of the text rows
// 2-7 and 8-13.
constexpr int kMatchBackground = 2000;
constexpr int kMatchBack = 2004, kMatchBackPressed = 2005;
constexpr int kFirstUpperRowFace = 2042;
// Row 2 takes face 2042 and row 7 face 2047; row 8 starts again at 2058 and row 13 ends at 2063.
constexpr int kFirstLowerRowFace = 2058;

std::string unsignedText(long long value) { return std::to_string(static_cast<unsigned>(value)); }

} // namespace

bool CUIMatchDevice::onInitDialog()
{
    CDialog::onInitDialog();
    setBackground(kMatchBackground);
    addButton(kBackItem, kMatchBack, kMatchBackPressed, -1, -1, false);
    for (int row = kConfName; row <= kPhysSoftwareVer; ++row)
        addTextItem(row, kFirstUpperRowFace + row - kConfName, "");
    for (int row = kConfSerial; row <= kPhysDevice; ++row)
        addTextItem(row, kFirstLowerRowFace + row - kConfSerial, "");
    // Must be set before refill, which returns at once while it is false.
    m_bInitialised = true;
    sizeToBlock();
    refill();
    return true;
}

void CUIMatchDevice::refill()
{
    CTarnixDoc* doc = document();
    if (!m_bInitialised || !doc)
        return;
    const std::string notAvailable = res::loadString(res::IDS_NOT_AVAILABLE);
    CVorUzuFacade& facade = doc->getFacade();
    CCfgDevInfo configured;
    facade.getDevInfo(configured, m_addr);
    tagPROP_ADDR_BF bridge;
    CCfgBridgeInfo bridgeInfo;
    // A device without a containing bridge leaves bridgeInfo as constructed.
    if (facade.getContBridge(bridge, m_addr))
        facade.getBridgeInfo(bridgeInfo, bridge);
    CPhysDevInfo physical;
    const bool bound = facade.getPhysDevInfo(physical, m_addr);
    // Replaces a physical value by the not-available text unless getPhysDevInfo succeeded.
    const auto physicalText = [&](const std::string& text) { return bound ? text : notAvailable; };

    setItemText(kConfName, configured.m_strName.c_str());
    setItemText(kConfModel, configured.m_strModel.c_str());
    setItemText(kPhysModel, physicalText(physical.m_strModel.c_str()));
    setItemText(kPhysSoftwareVer, physicalText(physical.m_strVersion.c_str()));
    setItemText(kConfSerial, configured.m_strSerialNo.c_str());
    setItemText(kPhysSerial, physicalText(physical.m_strSerialNo.c_str()));
    setItemText(kConfSubnet, unsignedText(bridgeInfo.m_nSubnet));
    setItemText(kPhysSubnet, unsignedText(bridgeInfo.m_nSubnet));
    setItemText(kConfDevice, unsignedText(configured.m_nDeviceNumber));
    setItemText(kPhysDevice, physicalText(unsignedText(physical.m_nDeviceNumber)));
    update();
}

bool CUIMatchDevice::needsRefill(const tagPROP_ADDR_BF& address)
{
    // A connection change calls for a refill only when the state reads as 1 or 2; with any other
    // value, or when the read fails, the answer is no.
    if (address.propIndex() == I_CONN_STATE) {
        CTarnixDoc* doc = document();
        int state = 0;
        return doc && doc->getFacade().getProperty(address, state) && (state == 1 || state == 2);
    }
    return address == makePA(m_addr, I_CANVAS_LABEL);
}
