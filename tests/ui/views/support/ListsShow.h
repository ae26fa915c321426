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
#include "tests/ui/support/ScriptedUiServices.h"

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
class FrameShell : public doctest::ScriptedShell {
public:
    void broadcastViewChange(IView* sender, int kind, const tagPROP_ADDR_BF& address) override;
};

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

} // namespace liststest
