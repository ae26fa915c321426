#pragma once
// A configuration for the list views' tests: the real facade and document over the document
// layer's test network, extended by what the lists read of the physical network (found
// devices, connection states, binding) and a record of the device copy and move operations.
// Message boxes and menus are scripted; settings go to a folder of the test's own.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// The model's headers come before Qt's: Qt's keyword macros would otherwise rename members of
// the model ("slots"). Test files include this header before any of Qt's.
#include "tests/document/support/TreeNetwork.h"

#include <gtest/gtest.h>

#include <QWidget>

#include "document/TarnixDoc.h"
#include "tests/document/support/ScriptedShell.h"
#include "tests/platform/support/TempFolder.h"
#include "tests/ui/support/FrameShell.h"
#include "tests/ui/support/ScriptedUiServices.h"
#include "VorUzu/model/DeviceType.h"
#include "core/STLString.h"
#include "document/IView.h"
#include "tests/ui/support/RecordingWnd.h"

namespace liststest {

using PA = tagPROP_ADDR_BF;

class ListsNetwork : public doctest::TreeNetwork {
public:
    struct Call {
        std::string operation;
        uint32_t target;
        uint32_t source;
        bool operator==(const Call&) const = default;
    };

    using TreeNetwork::getProperty;
    bool getProperty(const PA& address, int& value) override;
    bool getPhysDevices(std::vector<CPhysDevInfo>& devices, const PA& bridge) override;
    bool canBindPhysDevice(const PA& device, const CUniqueID& identity) override;
    bool associateDevice(const PA& device, const CUniqueID& identity) override;
    int addPhysDevice(PA& address, const PA& bridge, const CUniqueID& identity) override;
    bool disconnectDevice(const PA& device) override;
    bool replaceDeviceByCopy(PA& address, const PA& target, const PA& source) override;
    bool replaceDeviceByMove(PA& address, const PA& target, const PA& source) override;
    bool insertDeviceCopy(PA& address, const PA& target, const PA& source) override;
    bool insertDeviceMove(PA& address, const PA& target, const PA& source) override;

    // Connection state (property 9) by device address; 0 when not given.
    std::map<uint32_t, int> connectionState;
    // Devices found on each bridge (by bridge address).
    std::map<uint32_t, std::vector<CPhysDevInfo>> found;
    std::set<uint32_t> bindRefused;
    bool copiesSucceed = true;
    int addPhysResult = 1;
    std::vector<Call> calls;

private:
    bool record(const char* operation, PA& address, const PA& target, const PA& source);
};

// Passes the document's view broadcasts on to the registered views, as the main frame does.
using FrameShell = uitest::FrameShell<doctest::ScriptedShell>;

class ListsShow : public ::testing::Test {
public:
    ListsShow();
    ~ListsShow() override;

    // A bridge of the subnet with devices of the given names (8-channel amplifiers).
    PA addBridge(int subnet, const std::vector<std::string>& devices);
    PA deviceNamed(const std::string& name);
    std::string label(const PA& node) { return network.label(node); }
    // A physical device found on the bridge (not bound to anything).
    CPhysDevInfo findDevice(const PA& bridge, uint32_t identity, int number, const char* serial, const char* model);
    // Makes the configured device bound to the physical one and online.
    void bind(const PA& device, const CPhysDevInfo& physical);
    bool goOnline();
    // The texts of the message boxes shown, in order.
    std::vector<std::string> messages() const;

    test_support::TempFolder settingsFolder;
    test_support::ScopedEnv settingsHome{"XDG_CONFIG_HOME", settingsFolder.path().c_str()};
    ListsNetwork network;
    FrameShell shell;
    CTarnixDoc doc{network};
    uitest::ScriptedUiServices ui;
    std::unique_ptr<ui::ScopedUiServices> scopedUi;
    QWidget host;
    std::map<std::string, PA> devices;
};

inline bool ListsNetwork::getProperty(const PA& address, int& value)
{
    if (address.propIndex() == I_CONN_STATE && isAddrValid(address.nodeAddr())) {
        const auto state = connectionState.find(address.nodeAddr().raw);
        if (state != connectionState.end()) {
            value = state->second;
            return true;
        }
    }
    return TreeNetwork::getProperty(address, value);
}

inline bool ListsNetwork::getPhysDevices(std::vector<CPhysDevInfo>& devices, const PA& bridge)
{
    const auto onBridge = found.find(bridge.raw);
    devices = onBridge != found.end() ? onBridge->second : std::vector<CPhysDevInfo>{};
    return onBridge != found.end();
}

inline bool ListsNetwork::canBindPhysDevice(const PA& device, const CUniqueID&) { return bindRefused.count(device.raw) == 0; }

inline bool ListsNetwork::associateDevice(const PA& device, const CUniqueID& identity)
{
    calls.push_back({"associate", device.raw, identity.getValue()});
    for (const auto& [bridge, list] : found)
        for (const CPhysDevInfo& info : list)
            if (info.m_uniqueID == identity) {
                physical[device.raw] = info;
                connectionState[device.raw] = 2;
                return true;
            }
    return false;
}

inline int ListsNetwork::addPhysDevice(PA& address, const PA& bridge, const CUniqueID& identity)
{
    calls.push_back({"addPhys", bridge.raw, identity.getValue()});
    if (addPhysResult == 1 || addPhysResult == 2) {
        if (!addDevice(address, AMP_TYPE, bridge))
            return 0;
    }
    return addPhysResult;
}

inline bool ListsNetwork::disconnectDevice(const PA& device)
{
    calls.push_back({"disconnect", device.raw, 0});
    return copiesSucceed;
}

inline bool ListsNetwork::record(const char* operation, PA& address, const PA& target, const PA& source)
{
    calls.push_back({operation, target.raw, source.raw});
    address = target;
    return copiesSucceed;
}

inline bool ListsNetwork::replaceDeviceByCopy(PA& address, const PA& target, const PA& source)
{
    return record("replaceCopy", address, target, source);
}
inline bool ListsNetwork::replaceDeviceByMove(PA& address, const PA& target, const PA& source)
{
    return record("replaceMove", address, target, source);
}
inline bool ListsNetwork::insertDeviceCopy(PA& address, const PA& target, const PA& source)
{
    return record("insertCopy", address, target, source);
}
inline bool ListsNetwork::insertDeviceMove(PA& address, const PA& target, const PA& source)
{
    return record("insertMove", address, target, source);
}

inline ListsShow::ListsShow() : scopedUi(std::make_unique<ui::ScopedUiServices>(ui))
{
    doc.setShell(&shell);
    host.resize(900, 500);
}

inline ListsShow::~ListsShow() { uitest::pumpPosted(); }

inline PA ListsShow::addBridge(int subnet, const std::vector<std::string>& names)
{
    CVorUzuFacade& facade = doc.getFacade();
    PA bridge;
    EXPECT_TRUE(facade.addBridge(bridge, ListsNetwork::BRIDGE_TYPE, subnet));
    for (const std::string& name : names) {
        PA device;
        EXPECT_TRUE(facade.addDevice(device, ListsNetwork::AMP_TYPE, bridge));
        EXPECT_TRUE(facade.setProperty(makePA(device, I_CANVAS_LABEL), CSTLString(name.c_str())));
        devices[name] = device;
    }
    return bridge;
}

inline PA ListsShow::deviceNamed(const std::string& name)
{
    const auto found = devices.find(name);
    return found != devices.end() ? found->second : PA_NONE;
}

inline CPhysDevInfo ListsShow::findDevice(const PA& bridge, uint32_t identity, int number, const char* serial,
                                   const char* model)
{
    CPhysDevInfo info;
    info.m_uniqueID = CUniqueID(identity);
    info.m_nDeviceNumber = number;
    info.m_strSerialNo = serial;
    info.m_strModel = model;
    info.m_nBridgeAddr = static_cast<int32_t>(bridge.raw);
    network.found[bridge.raw].push_back(info);
    return info;
}

inline void ListsShow::bind(const PA& device, const CPhysDevInfo& physical)
{
    network.physical[device.raw] = physical;
    network.connectionState[device.raw] = 2;
}

inline bool ListsShow::goOnline() { return doc.changeMode(CAppState::CMode(CAppState::CMode::ONLINE), false); }

inline std::vector<std::string> ListsShow::messages() const
{
    std::vector<std::string> texts;
    for (const auto& box : ui.messageBoxes)
        texts.push_back(box.text);
    return texts;
}

} // namespace liststest
