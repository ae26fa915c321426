#pragma once
// A network service for tests of the document layer over a real configuration tree (model
// bridges, test amplifiers with channels, output and power groups), with the tree operations
// as the network service performs them, and a record of the online requests.
//
// Its configuration content covers what the facade's element relies on: bridges by subnet,
// and groups and power groups with the addresses stored for them ("propAddr"), loaded back in
// file order.
//
// Its tree lock is real, as the network service's is: the user interface reads the tree under it
// while a file is loaded away from its thread.
#include <functional>
#include <map>

#include "VorUzu/model/CfgDevInfo.h"
#include "VorUzu/model/PhysDevInfo.h"

#include "core/GenericMutex.h"
#include "document/INetworkSession.h"
#include "tests/VorUzu/model/support/NodeTestServices.h"

namespace doctest {

class TreeNetwork : public nodetest::CNodeTestServices, public INetworkSession {
public:
    // The bridge's type and an 8-channel P34 amplifier's.
    static constexpr int BRIDGE_TYPE = 6;
    static constexpr int AMP_TYPE = 7;

    // Model bridges whose connection state the test can set, as the driver would.
    TreeNetwork();
    // Writes the connection state of a bridge or an amplifier (property 9, read-only in the
    // tree).
    void setConnectionState(const PA& node, int state);

    // ---- INetworkSession
    ISubSysServices& services() override { return *this; }
    bool subscribe(IUcaChangeNotify* listener, const tagPROP_ADDR_BF& filter) override;
    bool unsubscribeAll(IUcaChangeNotify* listener) override;
    bool isOnline() override { return online; }
    bool goOnline() override;
    void goOffline() override;
    bool newConfig() override;

    // ---- The tree lock; the loads and the clearing hold it whole, as the service does.
    void lock() override { m_treeLock.lock(); }
    void unlock() override { m_treeLock.unlock(); }
    void lockAll() override { m_treeLock.lock(); }
    void unlockAll() override { m_treeLock.unlock(); }

    bool online = false;
    bool goOnlineSucceeds = true;
    int goOnlineCalls = 0;
    int goOfflineCalls = 0;
    std::vector<uint32_t> uploads;

    // Physical devices the configured devices are bound to, by configured device address, and
    // changes of the configured records the model's test devices cannot make themselves.
    std::map<uint32_t, CPhysDevInfo> physical;
    std::map<uint32_t, std::function<void(CCfgDevInfo&)>> editDevInfo;
    bool getPhysDevInfo(CPhysDevInfo& info, const CUniqueID& identity, const PA& bridge) override;

    // ---- Configuration content
    // Runs before each content load (a test may throw from it).
    std::function<void()> beforeLoad;
    void loadConfiguration(INode& container) override;
    void saveConfiguration(INode& container) override;

    // ---- Tree operations
    bool getBridges(AddressList& list, const PA& root) override;
    bool getDevices(AddressList& list, const PA& bridge) override;
    bool getChannels(AddressList& list, const PA& device) override;
    bool getDevInfo(CCfgDevInfo& info, const PA& device) override;
    bool getBridgeInfo(CCfgBridgeInfo& info, const PA& bridge) override;
    bool addBridge(PA& address, const int& type, int subnet) override;
    bool addDevice(PA& address, const int& type, const PA& bridge) override;
    bool removeBridge(const PA& address) override;
    bool removeDevice(const PA& device) override;
    bool getContBridge(PA& found, const PA& address) override;
    bool uploadNode(const PA& address, bool flag) override;
    bool setProperty(const PA& address, const CPropertyBytes& value) override;
    bool setProperty(const PA& address, const IString& value) override;
    bool setProperty(const PA& address, const float& value) override;
    bool setProperty(const PA& address, const int& value) override;
    bool setProperty(const PA& address, const bool& value) override;
    bool getProperty(const PA& address, CPropertyBytes& value) override;
    bool getProperty(const PA& address, IString& value) override;
    bool getProperty(const PA& address, float& value) override;
    bool getProperty(const PA& address, int& value) override;
    bool getProperty(const PA& address, bool& value) override;
    bool isAddrValid(const PA& address) override;
    bool getGroups(AddressList& list) override;
    bool addGroup(const CSTLString& name, PA& address) override;
    bool removeGroup(const PA& address) override;
    bool setGroupMember(const PA& group, const PA& channel, bool add) override;
    bool getGroupMembers(AddressList& list, const PA& group) override;
    bool getPwrGroups(AddressList& list) override;
    bool addPwrGroup(const CSTLString& name, PA& address) override;
    bool removePwrGroup(const PA& address) override;
    bool addPwrGroupMember(const PA& group, const PA& device) override;
    bool removePwrGroupMember(const PA& group, const PA& device) override;
    bool getPwrGroupMembers(AddressList& list, const PA& group) override;

    // A label read as text ("" when missing).
    std::string label(const PA& node);
    // Members of a group or power group as raw addresses.
    std::vector<uint32_t> members(const PA& group, bool power = false);

private:
    CGenericMutex m_treeLock;
};

} // namespace doctest
