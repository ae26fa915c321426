#pragma once
// The facade through which all user-interface code reads and changes the network model. Almost
// every operation forwards one to one to the network service; the facade adds:
//   - the automatic groups: one All channel group holding every channel, one system power
//     group holding every device, and per bridge one subnet group and one subnet power group,
//     all named by the facade, created with the first bridge and removed with the last, and
//     protected from removal, membership changes and (All, system) relabelling;
//   - labels kept alike across a bridge, its subnet group and its subnet power group;
//   - group mute (property 29) of the automatic groups mapped onto their bridges;
//   - property 26 (physical bridging) refused for writing;
//   - its own element of the configuration file;
//   - two reactions to model changes: devices that became bound are handed to the
//     synchronisation dialog, and bridged channel pairs keep their group memberships alike.
//
// The change callbacks run on whichever thread changes the model, inside the network's
// dispatch; they call back into the network (which allows it) and post, never wait, towards
// the user-interface thread. The facade's own records are guarded by a lock that is never held
// across a call into the network.
#include <atomic>
#include <map>
#include <mutex>

#include "VorUzu/model/IUcaChangeNotify.h"
#include "document/IDeviceAccess.h"
#include "document/IGroupAccess.h"
#include "document/IPropertyAccess.h"
#include "document/IPwrGroupAccess.h"

class IAppShell;
class INetworkSession;
class ISubSysServices;

class CVorUzuFacade : public IDeviceAccess,
                      public IPropertyAccess,
                      public IGroupAccess,
                      public IPwrGroupAccess,
                      public IUcaChangeNotify {
public:
    using PA = tagPROP_ADDR_BF;

    // What the facade needs of its document.
    class IOwner {
    public:
        virtual ~IOwner() = default;
        // Both are asked from whichever thread changes the model.
        virtual bool isDocumentOnline() = 0;
        // 0 upload from the network, 1 download to the network.
        virtual int getSyncDirection() = 0;
        virtual IAppShell* getShell() = 0;
    };

    // Subscribes to every change of the network.
    explicit CVorUzuFacade(INetworkSession& network);
    ~CVorUzuFacade() override;
    CVorUzuFacade(const CVorUzuFacade&) = delete;
    CVorUzuFacade& operator=(const CVorUzuFacade&) = delete;

    void setOwner(IOwner* owner) { m_pOwner.store(owner); }
    INetworkSession& network() { return m_network; }

    // Forgets the automatic groups and empties the network; false (nothing forgotten) while
    // the network is online.
    bool newConfig();
    // Clears the All group's solo first when synchronising from the network, then goes online.
    bool goOnline();
    // Ends every solo (of channels and groups), so that the amplifiers are sent the cleared solo
    // once online; announces nothing when nothing is soloed. Nothing without an All group.
    void resetSolos();

    // ---- IDeviceAccess ---------------------------------------------------------------------------
    bool getBridges(AddressList& list, const PA& node) override;
    bool getDevices(AddressList& list, const PA& bridge) override;
    bool getChannels(AddressList& list, const PA& device) override;
    bool getDevTypeInfo(CDeviceTypeInfo& info, const int& type) override;
    bool getDevInfo(CCfgDevInfo& info, const PA& device) override;
    bool getBridgeTypeInfo(CBridgeTypeInfo& info, const int& type) override;
    bool getBridgeInfo(CCfgBridgeInfo& info, const PA& bridge) override;
    bool getBridgeTypes(std::vector<CGenDevTypeInfo>& types) override;
    bool getDevTypes(std::vector<CGenDevTypeInfo>& types, int bridgeType) override;
    bool addBridge(PA& address, const int& type, int subnet) override;
    bool addDevice(PA& address, const int& type, const PA& bridge) override;
    bool insertDevice(PA& address, const int& type, const PA& position) override;
    bool replaceDevice(PA& address, const int& type, const PA& target) override;
    bool removeBridge(const PA& bridge) override;
    bool removeDevice(const PA& device) override;
    bool getContBridge(PA& bridge, const PA& address) override;
    bool getContDevice(PA& device, const PA& address) override;
    bool getContChannel(PA& channel, const PA& address) override;
    bool getParent(PA& parent, const PA& address) override;
    int addPhysDevice(PA& address, const PA& bridge, const CPhysDevInfo& physical) override;
    bool replaceDeviceByCopy(PA& address, const PA& target, const PA& source) override;
    bool insertDeviceCopy(PA& address, const PA& target, const PA& source) override;
    bool addDeviceCopy(PA& address, const PA& target, const PA& source) override;
    bool replaceDeviceByMove(PA& address, const PA& target, const PA& source) override;
    bool insertDeviceMove(PA& address, const PA& target, const PA& source) override;
    bool addDeviceMove(PA& address, const PA& target, const PA& source) override;
    bool getBridgeUID(CUniqueID& identity, const PA& bridge) override;
    bool associateDevice(const PA& device, const CUniqueID& physical) override;
    void associateDevices(const std::vector<std::pair<PA, CUniqueID>>& pairs, std::vector<bool>& bound) override;
    int connectBridge(const PA& bridge, const CPhysBridgeInfo& found, const CSTLString& password) override;
    bool canBindPhysDevice(const PA& device, const CUniqueID& physical) override;
    bool disconnectDevice(const PA& device) override;
    bool uploadNode(const PA& address, bool flag) override;
    bool downloadNode(const PA& address, bool flag) override;
    int addPhysBridge(PA& address, const CPhysBridgeInfo& found, const CSTLString& password) override;
    bool findBridges(std::vector<CPhysBridgeInfo>& bridges) override;
    uint32_t getRefusedBridgeAnswers() override;
    bool getPhysDevices(std::vector<CPhysDevInfo>& devices, const PA& bridge) override;
    bool getPhysDevInfo(CPhysDevInfo& info, const PA& device) override;
    IDeviceUI* getDeviceUI(const PA& address) override;
    int setPhysBridgePassword(const CPhysBridgeInfo& found, const CSTLString& current,
                              const CSTLString& newPassword) override;
    // Rebuilds the model from the file's content and takes the automatic groups from the
    // facade's element. A damaged element throws the program's exception; the facade listens
    // to the network again on every way out.
    void loadFacadeState(INode& node) override;
    void saveFacadeState(INode& node) override;
    // The same for a copy of the configuration that is put back after a failed load: every
    // node gets back the address it had, so what the selection and the views name stays.
    void saveFacadeStateCopy(INode& node);
    void restoreFacadeStateCopy(INode& node);

    // ---- IPropertyAccess -------------------------------------------------------------------------
    bool setProperty(const PA& address, const CPropertyBytes& value) override;
    bool setProperty(const PA& address, const CSTLString& value) override;
    bool setProperty(const PA& address, const float& value) override;
    bool setProperty(const PA& address, const int& value) override;
    bool setProperty(const PA& address, const bool& value) override;
    bool getProperty(const PA& address, CPropertyBytes& value) override;
    bool getProperty(const PA& address, CSTLString& value) override;
    bool getProperty(const PA& address, float& value) override;
    bool getProperty(const PA& address, int& value) override;
    bool getProperty(const PA& address, bool& value) override;
    bool isAddrValid(const PA& address) override;
    bool isBeingRemoved(const PA& address) override;

    // ---- IGroupAccess ----------------------------------------------------------------------------
    bool getGroups(IVector<PA>& list) override;
    bool addGroup(const CSTLString& label, PA& address) override;
    bool removeGroup(const PA& group) override;
    bool setGroupMember(const PA& group, const PA& channel, bool member) override;
    bool getGroupMembers(IVector<PA>& list, const PA& group) override;
    bool isAllGroup(const PA& address) override;
    bool isSubnetGroup(const PA& address) override;
    bool getSubnetGroupBridge(PA& bridge, const PA& group) override;
    bool getSubnetGroup(PA& group, const PA& bridge) override;

    // ---- IPwrGroupAccess -------------------------------------------------------------------------
    bool getPwrGroups(IVector<PA>& list) override;
    bool addPwrGroup(const CSTLString& label, PA& address) override;
    bool removePwrGroup(const PA& group) override;
    bool addPwrGroupMember(const PA& group, const PA& device) override;
    bool removePwrGroupMember(const PA& group, const PA& device) override;
    bool getPwrGroupMembers(IVector<PA>& list, const PA& group) override;
    bool getSystemPwrGroup(PA& group) override;
    bool isSystemPwrGroup(const PA& address) override;
    bool isSubnetPwrGroup(const PA& address) override;
    bool getSubnetPwrGroupBridge(PA& bridge, const PA& group) override;
    bool getSubnetPwrGroup(PA& group, const PA& bridge) override;

    // ---- IUcaChangeNotify ------------------------------------------------------------------------
    void onPropertyChanged(const PA& address, uint32_t reserved) override;
    void onNodeAdded(const PA& address) override;
    void onNodeRemoved(const PA& address) override;

private:
    // The automatic groups: addresses 0 while there is none; bridge node address -> group.
    struct SAutoGroups {
        PA allGroup;
        PA systemPwrGroup;
        std::map<PA, PA> subnetGroups;
        std::map<PA, PA> subnetPwrGroups;
    };

    // A copy, for work that calls into the network with the groups in hand (never under their
    // lock).
    SAutoGroups snapshot();
    // The groups read in place under their lock, for the queries of one group: those run once
    // per row or per comparison of a list's sort, and a copy is every bridge's entries.
    template <typename TRead>
    auto readGroups(TRead read)
    {
        std::lock_guard<std::mutex> guard(m_groupsLock);
        return read(m_groups);
    }
    ISubSysServices& net();
    // The map's entry of the bridge with the given address's property index.
    static bool lookUpByBridge(const std::map<PA, PA>& map, PA& group, const PA& bridge);
    static bool lookUpByGroup(const std::map<PA, PA>& map, PA& bridge, const PA& group);
    static bool isIn(const std::map<PA, PA>& map, const PA& group);
    bool isProtectedGroup(const PA& group);
    bool isProtectedPwrGroup(const PA& group);

    template <typename T>
    bool setFlag(const PA& address, const T& value);
    template <typename T>
    bool getFlag(const PA& address, T& value);
    bool setLabel(const PA& address, const CSTLString& label);

    void onBridgeAdded(const PA& bridge);
    void onBridgeRemoved(const PA& bridge);
    void onBridgedChanged(const PA& address);

    // The facade's element; the tree is written after it.
    void saveGroups(INode& node);
    // Loading, in the order of its steps, the content loaded by the given step of the network.
    void loadState(INode& node, void (ISubSysServices::*loadContent)(INode&));
    void takeGroupsFromFile(INode& node);
    void createPowerGroupsOfOldFile();

    INetworkSession& m_network;
    std::atomic<IOwner*> m_pOwner{nullptr};
    std::mutex m_groupsLock;
    SAutoGroups m_groups;
};
