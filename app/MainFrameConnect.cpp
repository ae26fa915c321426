// Going online with a configuration: every configured bridge is connected to the bridge of its
// identity or subnet found on the network (the user picks one for those without), and the
// devices found behind each connected bridge are paired with the configured ones.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <utility>

#include "app/CLogWindow.h"
#include "app/CMainFrame.h"
#include "app/DialogTexts.h"
#include "app/BlockingCall.h"
#include "app/CConnectBridgeDlg.h"
#include "app/CMessageDlg.h"
#include "app/WaitCursor.h"
#include "VorUzu/model/CfgBridgeInfo.h"
#include "VorUzu/model/CfgDevInfo.h"
#include "VorUzu/model/PhysDevInfo.h"
#include "core/STLVector.h"
#include "res/Strings.h"
#include "ui/platform/CVLMXUIToolbox.h"
#include "ui/platform/UiServices.h"

namespace {

constexpr int kBridgeConnectedState = 18;

} // namespace

void CMainFrame::dropLaterDuplicates(std::vector<CPhysBridgeInfo>& found, std::size_t connected)
{
    // Bridges on the same subnet cannot be told apart without an identity: the later ones are
    // dropped, and the user hears once which one was taken.
    const CPhysBridgeInfo taken = found[connected];
    bool warned = false;
    for (std::size_t i = found.size(); i-- > connected + 1;) {
        if (found[i].m_nSubnet != taken.m_nSubnet) continue;
        found.erase(found.begin() + static_cast<std::ptrdiff_t>(i));
        warned = true;
    }
    if (!warned) return;
    const std::string subnet = formatString("%d", taken.m_nSubnet);
    const std::string text =
        formatString(res::stringOf<res::IDS_DUPLICATE_SUBNET_ON_NETWORK>().data(), subnet.c_str()) +
        formatString(res::stringOf<res::IDS_CONNECTED_BRIDGE_IP_ADDRESS>().data(), taken.m_strIPAddress.c_str());
    m_shell.messageBox(text, ui::MB_ICONEXCLAMATION);
}

void CMainFrame::logSharedIdentity(const CPhysBridgeInfo& found)
{
    // Anyone on the network can repeat a bridge's identity: the operator learns that it was
    // claimed from more than one address, whichever of them accepted the connection, and how
    // many claimed it when the search named only a few.
    const std::size_t named = 2 + static_cast<std::size_t>(std::count(found.m_strOtherAddresses.c_str(),
                                                                       found.m_strOtherAddresses.c_str() +
                                                                           found.m_strOtherAddresses.size(),
                                                                       ','));
    std::string line;
    if (found.m_nAddressCount > named || found.m_bMoreAddresses) {
        const std::string count =
            found.m_bMoreAddresses
                ? formatString(res::stringOf<res::IDS_AT_LEAST_COUNT>().data(), found.m_nAddressCount)
                : formatString("%u", found.m_nAddressCount);
        line = formatString(res::stringOf<res::IDS_BRIDGE_IDENTITY_FROM_MANY_ADDRESSES>().data(), found.m_nSubnet,
                            found.m_strSerialNo.c_str(), count.c_str(), found.m_strIPAddress.c_str(),
                            found.m_strOtherAddresses.c_str());
    } else {
        line = formatString(res::stringOf<res::IDS_BRIDGE_IDENTITY_FROM_SEVERAL_ADDRESSES>().data(), found.m_nSubnet,
                            found.m_strSerialNo.c_str(), found.m_strIPAddress.c_str(),
                            found.m_strOtherAddresses.c_str());
    }
    m_logWindow->addLine(line);
    m_logWindow->show();
}

bool CMainFrame::configurationHasBridge()
{
    CSTLVector<PA> bridges;
    return m_document.getFacade().getBridges(bridges, PA_ROOT) && bridges.size() > 0;
}

bool CMainFrame::connectConfiguredBridges()
{
    CVorUzuFacade& facade = m_document.getFacade();
    std::vector<PA> configured;
    std::vector<CPhysBridgeInfo> found;
    int connected = 0;
    {
        // The network calls run off the user-interface thread, which goes on painting the
        // wait window meanwhile.
        CWaitCursor wait;
        CMessageDlg waitWindow(this);
        CSTLVector<PA> bridges;
        if (facade.getBridges(bridges, PA_ROOT))
            for (int32_t i = 0; i < bridges.size(); ++i) configured.push_back(bridges[i]);
        callOffUiThread(this, &waitWindow, res::loadString(res::IDS_QUERYING_AVAILABLE_SUBNETS_PLEASE),
                        [&] { return facade.findBridges(found); });
        const std::string connecting = res::loadString(res::IDS_CONNECTING_PLEASE_WAIT);
        const CSTLString password = m_document.getConnectionPassword();
        CSTLString errors;

        // Automatic pass: the found bridge of the same identity and subnet, or, for a configured
        // bridge without identity, the first of the same subnet. A configured bridge that was
        // tried leaves the list; one without a candidate stays for the manual pass.
        for (auto bridge = configured.begin(); bridge != configured.end();) {
            CCfgBridgeInfo info;
            if (!facade.getBridgeInfo(info, *bridge)) {
                ++bridge;
                continue;
            }
            std::size_t candidate = found.size();
            for (std::size_t i = 0; i < found.size(); ++i) {
                if (!found[i].m_bSupported) continue;  // a bridge the program cannot drive is never tried
                const bool identityMatches = info.m_uniqueID.isEmpty() || found[i].m_uniqueID == info.m_uniqueID;
                if (identityMatches && found[i].m_nSubnet == info.m_nSubnet) {
                    candidate = i;
                    break;
                }
            }
            if (candidate == found.size()) {
                ++bridge;
                continue;
            }
            const CPhysBridgeInfo tried = found[candidate];
            if (!tried.m_strOtherAddresses.empty()) logSharedIdentity(tried);
            const PA configuredBridge = *bridge;
            const int result = callOffUiThread(this, &waitWindow, connecting,
                                               [&] { return facade.connectBridge(configuredBridge, tried, password); });
            if (result == kBridgeConnectedState) {
                ++connected;
                associateDevices(*bridge);
                if (info.m_uniqueID.isEmpty()) dropLaterDuplicates(found, candidate);
            } else {
                CVLMXUIToolbox::formatConnectError(errors, static_cast<unsigned>(info.m_nSubnet),
                                                       tried.m_strIPAddress.c_str(), result);
            }
            bridge = configured.erase(bridge);
        }
        waitWindow.showNow(false);
        if (!errors.empty()) m_shell.messageBox(errors.c_str(), ui::MB_ICONEXCLAMATION);
    }

    // Manual pass: the user picks the bridge of every configured one still unconnected.
    for (const PA& bridge : configured) {
        CCfgBridgeInfo info;
        if (!facade.getBridgeInfo(info, bridge)) continue;
        CConnectBridgeDlg dialog(&m_document, this);
        if (dialog.connectBridge(bridge, static_cast<uint32_t>(info.m_nSubnet)) == ui::IDOK) {
            ++connected;
            CWaitCursor wait;
            associateDevices(bridge);
        }
    }
    return connected > 0;
}

void CMainFrame::associateDevices(const PA& bridge)
{
    CVorUzuFacade& facade = m_document.getFacade();
    std::vector<CPhysDevInfo> found;
    if (!facade.getPhysDevices(found, bridge)) return;
    CSTLVector<PA> devices;
    facade.getDevices(devices, bridge);
    std::vector<std::pair<PA, CCfgDevInfo>> configured;
    for (int32_t i = 0; i < devices.size(); ++i) {
        CCfgDevInfo info;
        facade.getDevInfo(info, devices[i]);
        configured.emplace_back(devices[i], info);
    }

    bool anySerial = false;
    for (const auto& [address, info] : configured) anySerial = anySerial || !info.m_strSerialNo.empty();
    // Each pass of pairing is one call to the network: it waits for the tree once, binding
    // refuses what cannot be bound, and the configuration's change is announced once.
    std::vector<std::pair<PA, CUniqueID>> pairs;
    std::vector<bool> bound;
    if (!anySerial) {
        // A configuration made offline: devices are paired by their number on the subnet.
        for (const auto& [address, info] : configured)
            for (const CPhysDevInfo& physical : found)
                if (physical.m_nDeviceNumber == info.m_nDeviceNumber) pairs.emplace_back(address, physical.m_uniqueID);
        facade.associateDevices(pairs, bound);
        return;
    }

    // Candidates by identity (a later duplicate takes the place), without those already bound.
    std::map<CUniqueID, CPhysDevInfo> candidates;
    for (const CPhysDevInfo& physical : found) candidates[physical.m_uniqueID] = physical;
    for (const auto& [address, info] : configured) candidates.erase(info.m_uniqueID);

    // First by serial number, then the devices without one by their number.
    for (const auto& [identity, physical] : candidates) {
        const long serial = std::strtol(physical.m_strSerialNo.c_str(), nullptr, 10);
        for (const auto& [address, info] : configured)
            if (!info.m_strSerialNo.empty() && std::strtol(info.m_strSerialNo.c_str(), nullptr, 10) == serial)
                pairs.emplace_back(address, identity);
    }
    facade.associateDevices(pairs, bound);
    if (static_cast<std::size_t>(std::count(bound.begin(), bound.end(), true)) == configured.size()) return;
    pairs.clear();
    for (const auto& [identity, physical] : candidates)
        for (const auto& [address, info] : configured)
            if (info.m_strSerialNo.empty() && info.m_nDeviceNumber == physical.m_nDeviceNumber)
                pairs.emplace_back(address, identity);
    if (!pairs.empty()) facade.associateDevices(pairs, bound);
}
