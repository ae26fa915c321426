#pragma once
// What the dialogs' tests stand on: a document over a configuration tree whose bridge search,
// connects, uploads and password changes answer as the test scripts them, a scripted
// application shell, and scripted message boxes and modal runs.
//
// A modal run is scripted as a function that gets the dialog: it shows it (which starts the
// bridge query), waits for the list, clicks, and returns when the dialog has ended.
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VorUzu/model/PhysBridgeInfo.h"
#include "document/TarnixDoc.h"
#include "tests/document/support/ScriptedShell.h"
#include "tests/document/support/TreeNetwork.h"
#include "tests/ui/support/ScriptedUiServices.h"

class QDialog;
class QWidget;

namespace apptest {

// Scripts the next modal run of the services: shows the dialog (which starts the bridge
// query), waits until the first query is done (the list filled, or a message shown), runs
// the steps, and answers the dialog's result once they have run (-1 while it is still
// open; the steps run synchronously, blocking calls included).
void scriptBridgeDialog(uitest::ScriptedUiServices& ui, std::function<void(QDialog&)> steps);
bool waitFor(const std::function<bool()>& condition, int limitMs = 5000);

// A configuration tree with a scripted physical network: the bridges a search finds, and the
// result of each connect, upload and password change by subnet number (connected, or password
// set, unless the test says otherwise). Every call is recorded; the calls come from the
// dialogs' worker threads, the records are read once the dialog is done.
class ScriptedBridges : public doctest::TreeNetwork {
public:
    struct Call {
        uint32_t bridge;  // the configured bridge's address (connect) or 0
        int subnet;
        std::string password;
        std::string oldPassword;  // password changes only
    };

    // A compatible found bridge with a serial number made from the subnet number.
    static CPhysBridgeInfo found(int subnet, const std::string& ip, bool compatible = true);

    std::vector<CPhysBridgeInfo> bridgesOnNetwork;
    bool searchSucceeds = true;
    std::map<int, int> connectResults;   // subnet -> result code; absent: connected (18)
    std::map<int, int> uploadResults;    // subnet -> result code; absent: connected (18)
    std::map<int, int> passwordResults;  // subnet -> result code; absent: set (1)

    std::vector<Call> connects;
    std::vector<Call> configUploads;
    std::vector<Call> passwordChanges;

    // Synchronisation: connection states of any node (absent: the tree's), each node's sync
    // result (absent: done), a hook the synchronising thread runs before each, and the record of
    // (node, direction) in the order they ran.
    std::map<uint32_t, int> connectionStates;
    std::map<uint32_t, bool> syncResults;
    std::function<void(const PA&)> beforeSync;
    std::vector<std::pair<uint32_t, int>> syncs;

    // Device types: one bridge type holding at most deviceLimit devices, and two amplifier
    // types. Insert, replace and copy are recorded (kind, type or source, target) and add a
    // device of the type to the target's subnet, or fail when the test says so.
    static constexpr int OTHER_AMP_TYPE = 8;
    uint32_t deviceLimit = 4;
    bool deviceChangesSucceed = true;
    struct DeviceChange {
        std::string kind;
        uint32_t typeOrSource;
        uint32_t target;
    };
    std::vector<DeviceChange> deviceChanges;

private:
    bool synchronise(const PA& address, int direction);
    bool changeDevices(const char* kind, uint32_t typeOrSource, PA& address, int type, const PA& target);

    std::mutex m_lock;
    std::map<uint32_t, CPhysBridgeInfo> m_connected;  // configured bridge -> found bridge

    bool findBridges(std::vector<CPhysBridgeInfo>& bridges) override;
    // A connected bridge takes the found bridge's serial number, address and identity.
    int connectBridge(const PA& bridge, const CPhysBridgeInfo& found, const CSTLString& password) override;
    bool getBridgeInfo(CCfgBridgeInfo& info, const PA& bridge) override;
    // A connected upload adds the subnet to the configuration, as the network service does.
    int uploadBridgeConfig(PA& address, const CPhysBridgeInfo& found, const CSTLString& password) override;
    int setPhysBridgePassword(const CPhysBridgeInfo& found, const CSTLString& current,
                              const CSTLString& newPassword) override;
    bool getProperty(const PA& address, int& value) override;
    // A subnet number that a bridge has already is refused, as the network service does.
    bool addBridge(PA& address, const int& type, int subnet) override;
    bool getBridgeTypes(std::vector<CGenDevTypeInfo>& types) override;
    bool getDevTypes(std::vector<CGenDevTypeInfo>& types) override;
    bool getBridgeTypeInfo(CBridgeTypeInfo& info, const int& type) override;
    bool getParent(PA& parent, const PA& address) override;
    bool insertDevice(PA& address, const int& type, const PA& device) override;
    bool replaceDevice(PA& address, const int& type, const PA& device) override;
    bool addDeviceCopy(PA& address, const PA& bridge, const PA& source) override;
    bool uploadNode(const PA& address, bool flag) override;
    bool downloadNode(const PA& address, bool flag) override;
};

class DialogTest : public ::testing::Test {
protected:
    DialogTest();
    ~DialogTest() override;

    // Adds a configured bridge of the subnet number.
    tagPROP_ADDR_BF addBridge(int subnet);

    // scriptBridgeDialog with this test's services.
    void scriptBridgeDialog(std::function<void(QDialog&)> steps) { apptest::scriptBridgeDialog(ui, std::move(steps)); }
    // The texts of the message boxes shown so far.
    std::vector<std::string> messageTexts() const;

    ScriptedBridges network;
    doctest::ScriptedShell shell;
    CTarnixDoc doc{network};
    uitest::ScriptedUiServices ui;

private:
    ui::ScopedUiServices m_scope{ui};
};

} // namespace apptest
