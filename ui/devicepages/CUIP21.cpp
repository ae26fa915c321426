/*
 * Fills a two-column table about one bridge, configured values on one side and the connected
 * bridge on the other. refill gathers everything from the facade first and then writes the rows in
 * one pass; onInitDialog calls it once after creating them, and needsRefill picks the property
 * changes that call for it again. The connection state decides whether the second column shows
 * values or the not-available text.
 */
#include "ui/devicepages/CUIP21.h"

#include <string>
#include <vector>

#include "VorUzu/IBridgeP21UI.h"
#include "VorUzu/model/CfgBridgeInfo.h"
#include "VorUzu/model/PhysDevInfo.h"
#include "document/TarnixDoc.h"
#include "res/Strings.h"

namespace {

constexpr int kP21Background = 4000;
constexpr int kP21Back = 4001, kP21BackPressed = 4002;
// Row 2 (kConfName) gets face 4003 and row 17 (kPhysSecure) face 4018.
constexpr int kRowFaceOffset = 4001;

// Online states 0 and 1 mean the bridge is not connected.
bool isConnected(int state) { return state != 0 && state != 1; }

} // namespace

bool CUIP21::onInitDialog()
{
    CDialog::onInitDialog();
    setBackground(kP21Background);
    addButton(kBackItem, kP21Back, kP21BackPressed, -1, -1, false);
    for (int row = kConfName; row <= kPhysSecure; ++row)
        addTextItem(row, row + kRowFaceOffset, "");
    // Runs while m_bInitialised is still false, so this first fill writes the rows without calling
    // update.
    refill();
    sizeToBlock();
    m_bInitialised = true;
    return true;
}

void CUIP21::refill()
{
    CTarnixDoc* doc = document();
    if (!doc)
        return;
    const std::string notAvailable = res::loadString(res::IDS_NOT_AVAILABLE);
    CVorUzuFacade& facade = doc->getFacade();
    CCfgBridgeInfo info;
    facade.getBridgeInfo(info, m_addr);
    // Zero counts as not connected, so a state that was not written leaves the second column at
    // the not-available text.
    int state = 0;
    facade.getProperty(makePA(m_addr, I_CONN_STATE), state);
    const bool connected = isConnected(state);
    CSTLVector<tagPROP_ADDR_BF> devices;
    facade.getDevices(devices, m_addr);
    std::vector<CPhysDevInfo> physical;
    facade.getPhysDevices(physical, m_addr);
    CSTLString label;
    facade.getProperty(makePA(m_addr, I_CANVAS_LABEL), label);
    bool dhcp = false;
    bool secure = false;
    // With no device interface, or one of another type, both flags stay false.
    if (auto* bridge = dynamic_cast<IBridgeP21UI*>(facade.getDeviceUI(m_addr))) {
        bridge->isDHCPEnabled(dhcp);
        bridge->isSecureConnection(secure);
    }
    const std::string dhcpText = res::loadString(dhcp ? res::IDS_YES : res::IDS_NO);
    const auto whenConnected = [&](const std::string& text) { return connected ? text : notAvailable; };

    setItemText(kConfName, label.c_str());
    setItemText(kConfSubnet, std::to_string(info.m_nSubnet));
    setItemText(kConfDHCP, dhcpText);
    setItemText(kConfIPAddr, info.m_strIPAddress.c_str());
    setItemText(kConfModel, info.m_strModel.c_str());
    setItemText(kConfSerial, info.m_strSerialNo.c_str());
    setItemText(kConfSoftware, info.m_strVersion.c_str());
    setItemText(kConfDevices, std::to_string(devices.size()));
    setItemText(kPhysSubnet, whenConnected(std::to_string(info.m_nSubnet)));
    setItemText(kPhysDHCP, whenConnected(dhcpText));
    setItemText(kPhysIPAddr, whenConnected(info.m_strIPAddress.c_str()));
    setItemText(kPhysModel, whenConnected(info.m_strModel.c_str()));
    setItemText(kPhysSerial, whenConnected(info.m_strSerialNo.c_str()));
    setItemText(kPhysSoftware, whenConnected(info.m_strVersion.c_str()));
    // Counts the devices in the physical list, while kConfDevices counts the configured ones, so
    // the two numbers can differ.
    setItemText(kPhysDevices, whenConnected(std::to_string(physical.size())));
    setItemText(kPhysSecure, whenConnected(res::loadString(secure ? res::IDS_ENABLED : res::IDS_DISABLED)));
    if (m_bInitialised)
        update();
}

bool CUIP21::needsRefill(const tagPROP_ADDR_BF& address)
{
    return address.propIndex() == I_CONN_STATE || address == makePA(m_addr, I_CANVAS_LABEL);
}
