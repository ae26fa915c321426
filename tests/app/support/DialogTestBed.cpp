#include "tests/app/support/DialogTestBed.h"

#include <QDialog>

#include "VorUzu/model/BridgeTypeInfo.h"
#include "VorUzu/model/CfgBridgeInfo.h"
#include "core/STLVector.h"
#include <QTest>

#include "app/CBridgeSelectionDlg.h"
#include "tests/ui/support/ScriptedUiServices.h"
#include "ui/toolkit/CCustomListCtrl.h"

namespace apptest {

namespace {
constexpr int kConnected = 18;
constexpr int kPasswordSet = 1;

int resultFor(const std::map<int, int>& results, int subnet, int otherwise)
{
    const auto found = results.find(subnet);
    return found != results.end() ? found->second : otherwise;
}
} // namespace

CPhysBridgeInfo ScriptedBridges::found(int subnet, const std::string& ip, bool compatible)
{
    CPhysBridgeInfo bridge;
    bridge.m_nSubnet = subnet;
    bridge.m_strIPAddress = ip.c_str();
    bridge.m_bVersionCompatible = compatible;
    bridge.m_bSupported = true;
    bridge.m_strVersion = "1.02";
    bridge.m_nDeviceCount = 2;
    bridge.m_strSerialNo.format("%08d", 500000 + subnet);
    bridge.m_uniqueID = CUniqueID(static_cast<uint32_t>(1000 + subnet));
    return bridge;
}

bool ScriptedBridges::findBridges(std::vector<CPhysBridgeInfo>& bridges)
{
    if (!searchSucceeds)
        return false;
    bridges = bridgesOnNetwork;
    return true;
}

int ScriptedBridges::connectBridge(const PA& bridge, const CPhysBridgeInfo& found, const CSTLString& password)
{
    connects.push_back({bridge.raw, found.m_nSubnet, password.c_str(), ""});
    const int result = resultFor(connectResults, found.m_nSubnet, kConnected);
    if (result == kConnected) {
        std::lock_guard lock(m_lock);
        m_connected[bridge.nodeAddr().raw] = found;
    }
    return result;
}

bool ScriptedBridges::getBridgeInfo(CCfgBridgeInfo& info, const PA& bridge)
{
    if (!TreeNetwork::getBridgeInfo(info, bridge))
        return false;
    std::lock_guard lock(m_lock);
    if (const auto connected = m_connected.find(bridge.nodeAddr().raw); connected != m_connected.end()) {
        info.m_strSerialNo = connected->second.m_strSerialNo;
        info.m_strIPAddress = connected->second.m_strIPAddress;
        info.m_uniqueID = connected->second.m_uniqueID;
    }
    return true;
}

int ScriptedBridges::uploadBridgeConfig(PA& address, const CPhysBridgeInfo& found, const CSTLString& password)
{
    configUploads.push_back({0, found.m_nSubnet, password.c_str(), ""});
    const int result = resultFor(uploadResults, found.m_nSubnet, kConnected);
    if (result == kConnected)
        ScriptedBridges::addBridge(address, BRIDGE_TYPE, found.m_nSubnet);
    return result;
}

int ScriptedBridges::setPhysBridgePassword(const CPhysBridgeInfo& found, const CSTLString& current,
                                           const CSTLString& newPassword)
{
    passwordChanges.push_back({0, found.m_nSubnet, newPassword.c_str(), current.c_str()});
    return resultFor(passwordResults, found.m_nSubnet, kPasswordSet);
}

bool ScriptedBridges::getProperty(const PA& address, int& value)
{
    if (address.propIndex() == I_CONN_STATE) {
        const auto state = connectionStates.find(address.nodeAddr().raw);
        if (state != connectionStates.end()) {
            value = state->second;
            return true;
        }
    }
    return TreeNetwork::getProperty(address, value);
}

bool ScriptedBridges::uploadNode(const PA& address, bool) { return synchronise(address, 0); }

bool ScriptedBridges::downloadNode(const PA& address, bool) { return synchronise(address, 1); }

bool ScriptedBridges::synchronise(const PA& address, int direction)
{
    if (beforeSync)
        beforeSync(address);
    syncs.emplace_back(address.raw, direction);
    const auto result = syncResults.find(address.raw);
    return result == syncResults.end() || result->second;
}

bool ScriptedBridges::addBridge(PA& address, const int& type, int subnet)
{
    CSTLVector<PA> bridges;
    getBridges(bridges, PA_ROOT);
    for (int32_t i = 0; i < bridges.size(); ++i) {
        CCfgBridgeInfo info;
        if (TreeNetwork::getBridgeInfo(info, bridges[i]) && info.m_nSubnet == subnet)
            return false;
    }
    return TreeNetwork::addBridge(address, type, subnet);
}

bool ScriptedBridges::getBridgeTypes(std::vector<CGenDevTypeInfo>& types)
{
    CGenDevTypeInfo bridge;
    bridge.m_devType = BRIDGE_TYPE;
    bridge.m_strModel = "RBX-24E";
    types = {bridge};
    return true;
}

bool ScriptedBridges::getDevTypes(std::vector<CGenDevTypeInfo>& types)
{
    CGenDevTypeInfo amp;
    amp.m_devType = AMP_TYPE;
    amp.m_strModel = "P34 8-channel";
    CGenDevTypeInfo other = amp;
    other.m_devType = OTHER_AMP_TYPE;
    other.m_strModel = "P34 other";
    types = {amp, other};
    return true;
}

bool ScriptedBridges::getBridgeTypeInfo(CBridgeTypeInfo& info, const int& type)
{
    if (type != BRIDGE_TYPE)
        return false;
    info.m_devType = BRIDGE_TYPE;
    info.m_nDeviceLimit = deviceLimit;
    return true;
}

bool ScriptedBridges::getParent(PA& parent, const PA& address)
{
    parent = PA(address.raw & PA::BRIDGE_MASK);
    return address.bridge() != 0;
}

bool ScriptedBridges::changeDevices(const char* kind, uint32_t typeOrSource, PA& address, int type, const PA& target)
{
    deviceChanges.push_back({kind, typeOrSource, target.raw});
    return deviceChangesSucceed && addDevice(address, type, PA(target.raw & PA::BRIDGE_MASK));
}

bool ScriptedBridges::insertDevice(PA& address, const int& type, const PA& device)
{
    return changeDevices("insert", static_cast<uint32_t>(type), address, type, device);
}

bool ScriptedBridges::replaceDevice(PA& address, const int& type, const PA& device)
{
    return changeDevices("replace", static_cast<uint32_t>(type), address, type, device);
}

bool ScriptedBridges::addDeviceCopy(PA& address, const PA& bridge, const PA& source)
{
    return changeDevices("copy", source.raw, address, AMP_TYPE, bridge);
}

DialogTest::DialogTest() { doc.setShell(&shell); }

DialogTest::~DialogTest() { doc.setShell(nullptr); }

tagPROP_ADDR_BF DialogTest::addBridge(int subnet)
{
    tagPROP_ADDR_BF bridge;
    EXPECT_TRUE(doc.getFacade().addBridge(bridge, doctest::TreeNetwork::BRIDGE_TYPE, subnet));
    return bridge;
}

void scriptBridgeDialog(uitest::ScriptedUiServices& ui, std::function<void(QDialog&)> steps)
{
    ui.modalRuns.push_back([&ui, steps = std::move(steps)](QDialog& dialog) {
        const std::size_t messagesBefore = ui.messageBoxes.size();
        dialog.setResult(-1);
        dialog.show();
        auto* bridges = dynamic_cast<CBridgeSelectionDlg*>(&dialog);
        // The query is done once the list is filled or a message was shown, with the buttons
        // enabled again.
        waitFor([&] {
            return dialog.isEnabled() && (bridges == nullptr || bridges->bridgeList()->getItemCount() > 0 ||
                                          ui.messageBoxes.size() > messagesBefore);
        });
        steps(dialog);
        const int result = dialog.result();
        dialog.hide();
        return result;
    });
}

std::vector<std::string> DialogTest::messageTexts() const
{
    std::vector<std::string> texts;
    for (const auto& call : ui.messageBoxes)
        texts.push_back(call.text);
    return texts;
}

bool waitFor(const std::function<bool()>& condition, int limitMs)
{
    return QTest::qWaitFor(condition, limitMs);
}

} // namespace apptest
