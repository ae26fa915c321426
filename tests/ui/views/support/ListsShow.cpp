/*
 * Plays the physical network from maps a test fills, and builds the configuration the lists show.
 * findDevice() puts devices on a bridge, where getPhysDevices() and associateDevice() look them
 * up; a successful association leaves the same entries as bind(). Binding, adding, disconnecting
 * and copying are logged in calls before their outcome is decided, so refused operations appear
 * there too.
 */
#include "tests/ui/views/support/ListsShow.h"

#include "VorUzu/model/DeviceType.h"
#include "core/STLString.h"
#include "document/IView.h"
#include "tests/ui/support/RecordingWnd.h"

namespace liststest {

bool ListsNetwork::getProperty(const PA& address, int& value)
{
    // A state set by the test overrides the base network's answer; without one the request falls
    // through to the base.
    if (address.propIndex() == I_CONN_STATE && isAddrValid(address.nodeAddr())) {
        const auto state = connectionState.find(address.nodeAddr().raw);
        if (state != connectionState.end()) {
            value = state->second;
            return true;
        }
    }
    return TreeNetwork::getProperty(address, value);
}

bool ListsNetwork::getPhysDevices(std::vector<CPhysDevInfo>& devices, const PA& bridge)
{
    const auto onBridge = found.find(bridge.raw);
    // The caller's old list is always replaced, with an empty one when the bridge has no entry.
    devices = onBridge != found.end() ? onBridge->second : std::vector<CPhysDevInfo>{};
    return onBridge != found.end();
}

bool ListsNetwork::canBindPhysDevice(const PA& device, const CUniqueID&) { return bindRefused.count(device.raw) == 0; }

bool ListsNetwork::associateDevice(const PA& device, const CUniqueID& identity)
{
    calls.push_back({"associate", device.raw, identity.getValue()});
    // Searches the bridges in address order and takes the first device with this identity,
    // whichever bridge it is on.
    for (const auto& [bridge, list] : found)
        for (const CPhysDevInfo& info : list)
            if (info.m_uniqueID == identity) {
                physical[device.raw] = info;
                connectionState[device.raw] = 2;
                return true;
            }
    return false;
}

int ListsNetwork::addPhysDevice(PA& address, const PA& bridge, const CUniqueID& identity)
{
    calls.push_back({"addPhys", bridge.raw, identity.getValue()});
    // Only results 1 and 2 create a device; any other is returned with the address untouched, and
    // a failed creation gives 0.
    if (addPhysResult == 1 || addPhysResult == 2) {
        if (!addDevice(address, AMP_TYPE, bridge))
            return 0;
    }
    return addPhysResult;
}

bool ListsNetwork::disconnectDevice(const PA& device)
{
    calls.push_back({"disconnect", device.raw, 0});
    // Shares its outcome switch with the copy operations and leaves the connection state as it
    // was.
    return copiesSucceed;
}

bool ListsNetwork::record(const char* operation, PA& address, const PA& target, const PA& source)
{
    calls.push_back({operation, target.raw, source.raw});
    // The address is set even when failure is reported; no device is really copied or moved.
    address = target;
    return copiesSucceed;
}

bool ListsNetwork::replaceDeviceByCopy(PA& address, const PA& target, const PA& source)
{
    return record("replaceCopy", address, target, source);
}
bool ListsNetwork::replaceDeviceByMove(PA& address, const PA& target, const PA& source)
{
    return record("replaceMove", address, target, source);
}
bool ListsNetwork::insertDeviceCopy(PA& address, const PA& target, const PA& source)
{
    return record("insertCopy", address, target, source);
}
bool ListsNetwork::insertDeviceMove(PA& address, const PA& target, const PA& source)
{
    return record("insertMove", address, target, source);
}

void FrameShell::broadcastViewChange(IView* sender, int kind, const tagPROP_ADDR_BF& address)
{
    // The scripted shell gets the broadcast first. The global qualifier on the next call is
    // needed, since the plain name would call this method again.
    ScriptedShell::broadcastViewChange(sender, kind, address);
    ::broadcastViewChange(sender, kind, address);
}

ListsShow::ListsShow() : scopedUi(std::make_unique<ui::ScopedUiServices>(ui))
{
    doc.setShell(&shell);
    host.resize(900, 500);
}

// Runs posted work while the document, host and scripted services still exist, as members are
// destroyed after this body.
ListsShow::~ListsShow() { uitest::pumpPosted(); }

PA ListsShow::addBridge(int subnet, const std::vector<std::string>& names)
{
    CVorUzuFacade& facade = doc.getFacade();
    PA bridge;
    EXPECT_TRUE(facade.addBridge(bridge, ListsNetwork::BRIDGE_TYPE, subnet));
    for (const std::string& name : names) {
        PA device;
        EXPECT_TRUE(facade.addDevice(device, ListsNetwork::AMP_TYPE, bridge));
        EXPECT_TRUE(facade.setProperty(makePA(device, I_CANVAS_LABEL), CSTLString(name.c_str())));
        // Names are shared by all bridges: a repeated name makes deviceNamed() return the latest
        // device.
        devices[name] = device;
    }
    return bridge;
}

PA ListsShow::deviceNamed(const std::string& name)
{
    const auto found = devices.find(name);
    return found != devices.end() ? found->second : PA_NONE;
}

CPhysDevInfo ListsShow::findDevice(const PA& bridge, uint32_t identity, int number, const char* serial,
                                   const char* model)
{
    CPhysDevInfo info;
    info.m_uniqueID = CUniqueID(identity);
    info.m_nDeviceNumber = number;
    info.m_strSerialNo = serial;
    info.m_strModel = model;
    info.m_nBridgeAddr = static_cast<int32_t>(bridge.raw);
    // The network keeps its own copy, so changing the returned one does not alter what the lists
    // find.
    network.found[bridge.raw].push_back(info);
    return info;
}

void ListsShow::bind(const PA& device, const CPhysDevInfo& physical)
{
    network.physical[device.raw] = physical;
    // Both entries are written directly, so no call is logged and bindRefused is not consulted.
    network.connectionState[device.raw] = 2;
}

bool ListsShow::goOnline() { return doc.changeMode(CAppState::CMode(CAppState::CMode::ONLINE), false); }

std::vector<std::string> ListsShow::messages() const
{
    std::vector<std::string> texts;
    for (const auto& box : ui.messageBoxes)
        texts.push_back(box.text);
    return texts;
}

} // namespace liststest
