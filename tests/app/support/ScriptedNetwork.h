#pragma once
// The network service of the application's tests: a real configuration tree (doctest's tree
// network) whose physical side the test scripts. The bridges a search finds, the result of each
// connect, upload and password change by subnet number, the devices found behind each bridge
// and the synchronisation results are set by the test; every call is recorded. The calls come
// from the dialogs' worker threads; the records are read once the dialog or flow is done.
//
// A search can be held (a slow network): it then waits on its worker thread until the test
// releases it, so that a test can act while a dialog's query runs.
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "VorUzu/model/PhysBridgeInfo.h"
#include "VorUzu/model/PhysDevInfo.h"
#include "tests/document/support/TreeNetwork.h"

namespace apptest {

class ScriptedNetwork : public doctest::TreeNetwork {
public:
    struct Call {
        uint32_t bridge;  // the configured bridge's address (connect) or 0
        int subnet;
        std::string ip;
        std::string password;
        std::string oldPassword;  // password changes only
    };

    // A compatible found bridge the program can drive, with a serial number and an identity
    // made from the subnet number.
    static CPhysBridgeInfo found(int subnet, const std::string& ip, bool compatible = true);

    // ---- Bridges found on the network, and connecting them
    std::vector<CPhysBridgeInfo> bridgesOnNetwork;
    bool searchSucceeds = true;
    // Answers a search refused because its list was full.
    uint32_t refusedAnswers = 0;
    std::map<int, int> connectResults;   // subnet -> result code; absent: connected (18)
    std::map<int, int> uploadResults;    // subnet -> result code; absent: connected (18)
    std::map<int, int> passwordResults;  // subnet -> result code; absent: set (1)

    // Run on the connecting thread before each connect is answered.
    std::function<void(const PA&)> beforeConnect;

    std::vector<Call> connects;
    std::vector<Call> configUploads;
    std::vector<Call> passwordChanges;

    // Holds every search from now on until releaseSearches (a held search gives up after
    // 10 s, so a test that fails cannot hang).
    void holdSearches();
    void releaseSearches();
    // Searches running now, and the most that ever ran at the same time.
    int searchesRunning();
    int mostSearchesAtOnce();

    // ---- Devices found behind each connected bridge (by configured bridge address), and the
    // associations made with them (configured device, identity); binding is always allowed.
    std::map<uint32_t, std::vector<CPhysDevInfo>> foundDevices;
    std::vector<std::pair<uint32_t, uint32_t>> associations;

    // ---- Synchronisation: connection states of any node (absent: the tree's), a hook run on
    // the reading thread before each is read, each node's sync result (absent: done), a hook the
    // synchronising thread runs before each, and the record of (node, direction) in the order
    // they ran.
    std::map<uint32_t, int> connectionStates;
    std::function<void(const PA&)> beforeStateRead;
    std::map<uint32_t, bool> syncResults;
    std::function<void(const PA&)> beforeSync;
    std::vector<std::pair<uint32_t, int>> syncs;

    // ---- Device types: one bridge type holding at most deviceLimit devices, and two amplifier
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

    // ---- Meter-data modes asked of the bridges (on the poll thread): the bridges in order.
    std::vector<uint32_t> meterModeRequests();
    void forgetMeterModeRequests();
    // Waits until at least count requests were made; false when they were not within 10 s.
    bool waitForMeterModeRequests(std::size_t count);

private:
    bool synchronise(const PA& address, int direction);
    bool changeDevices(const char* kind, uint32_t typeOrSource, PA& address, int type, const PA& target);

    std::mutex m_lock;
    std::map<uint32_t, CPhysBridgeInfo> m_connected;  // configured bridge -> found bridge

    std::mutex m_searchLock;
    std::condition_variable m_searchReleased;
    bool m_searchesHeld = false;
    int m_searchesRunning = 0;
    int m_mostSearchesAtOnce = 0;

    std::mutex m_meterModeLock;
    std::condition_variable m_meterModeAsked;
    std::vector<uint32_t> m_meterModeRequests;

    bool findBridges(std::vector<CPhysBridgeInfo>& bridges) override;
    uint32_t getRefusedBridgeAnswers() override { return refusedAnswers; }
    // A connected bridge takes the found bridge's serial number, address and identity.
    int connectBridge(const PA& bridge, const CPhysBridgeInfo& found, const CSTLString& password) override;
    bool getBridgeInfo(CCfgBridgeInfo& info, const PA& bridge) override;
    // A connected upload adds the subnet to the configuration, as the network service does.
    int uploadBridgeConfig(PA& address, const CPhysBridgeInfo& found, const CSTLString& password) override;
    int setPhysBridgePassword(const CPhysBridgeInfo& found, const CSTLString& current,
                              const CSTLString& newPassword) override;
    bool getPhysDevices(std::vector<CPhysDevInfo>& devices, const PA& bridge) override;
    bool associateDevice(const PA& device, const CUniqueID& physical) override;
    bool canBindPhysDevice(const PA& device, const CUniqueID& physical) override;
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
    bool setMeterDataMode(const PA& bridge, int mode) override;
};

} // namespace apptest
