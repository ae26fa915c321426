#pragma once
// The network service: the one object through which the program reaches the amplifier network.
// It owns every part of the driver (ticker, Ethernet server, meter-data service, unique-identity
// factory, device factory, root of the configuration tree), guards them with three re-entrant
// locks taken in one fixed order (tree, net, processing; released in reverse), and runs two
// service threads: the bridge service loop (under the tree lock, a pass at most every 100 ms
// while any bridge's service work is noted, asleep while none is) and the event-driven
// processing loop (under the processing lock, asleep on the wake event
// while no bridge has pending work; a pass visits the bridges whose executers listed themselves
// as ready and those left with pending work, or every bridge after a wake that named none).
//
// Reads and property access take the tree lock; everything that changes the tree or talks to a
// bridge takes all three, except attaching a bridge (connectBridge), whose round trips run
// without them while the service loop passes that bridge by. Operations on an address whose node is missing or of the wrong kind
// refuse (false or their code) and change nothing.
//
// The program uses the one process-wide instance (getInstance; shut down by a process-exit
// handler); tests create and shut down services of their own.
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "VorUzu/comm/BridgeRefusals.h"
#include "VorUzu/comm/EthServer.h"
#include "VorUzu/comm/IServerSlotOwner.h"
#include "VorUzu/comm/ServiceWork.h"
#include "VorUzu/model/ISubSysServices.h"
#include "core/GenericEvent.h"
#include "core/GenericMutex.h"
#include "core/Threads.h"
#include "platform/Clock.h"

class CCmdExecuter;
class CMeterDataService;
class CRoot;
class CTicker;
class CUnknownDeviceReader;
class IBridge;
class IDevice;
class IUcaChangeNotify;
class IUcaContainer;

class CNetwork : public ISubSysServices, private CServiceWork::IWaker {
public:
    // The owner of the temporary server node of a bridge search; the search needs no events.
    class CSSODummy : public IServerSlotOwner {
    public:
        void onServerEvent(int, const char*) override {}
    };

    // Result codes of the bridge operations, shared with the bridge node.
    enum : int {
        RC_BRIDGE_NOT_ADDED = 11,
        RC_CONFIG_NOT_READ = 14,
        RC_BUSY_ONLINE = 17,
        RC_CONNECTED = 18,
    };
    // Results of addPhysDevice.
    enum : int {
        PHYS_REFUSED = 0,         // offline, wrong address shape, or no such physical device
        PHYS_TYPED = 1,           // created with the matching type
        PHYS_UNKNOWN = 2,         // created as an unknown device
        PHYS_NOT_CREATED = 3,     // the bridge refused the device
        PHYS_NOT_BOUND = 4,       // binding failed; the device was removed again
    };

    // The shortest time from the start of one pass of the bridge service loop to the next.
    static constexpr uint32_t SERVICE_PERIOD_MS = 100;

    // The one service of the process, created and initialised by the first call. The first call
    // comes from the user-interface thread before any other thread of the driver exists. The
    // instance is shut down and deleted at process exit.
    static CNetwork* getInstance();

    // A service of its own: the Ethernet server opens the slots of the settings; every interval
    // of the loops is read from the clock. Parts are created by init, not here.
    explicit CNetwork(const CEthServer::CEthSettings& ethSettings = CEthServer::CEthSettings(),
                      platform::IClock& clock = platform::currentClock());
    ~CNetwork() override;
    CNetwork(const CNetwork&) = delete;
    CNetwork& operator=(const CNetwork&) = delete;

    // Creates the parts (ticker, Ethernet server, meter-data service, unique-identity factory,
    // device factory, root) and starts the two service threads. Once.
    void init();
    // Stops both threads (every wait inside them ends on the stop request), joins them, then
    // deletes the parts in the reverse order of their creation. Safe to call twice.
    void shutdown();

    // ---- ISubSysServices: parts and locks ------------------------------------------------------
    ITicker* getTicker() override;
    IMeterDataService* getMeterDataService() override;
    CDeviceFactory* getDeviceFactory() override;
    CUniqueIDFactory* getUniqueIDFactory() override;
    void lock() override;
    void unlock() override;
    void lockAll() override;
    void unlockAll() override;
    bool tryLockNet() override;
    void lockNet() override;
    void unlockNet() override;
    void wakeServiceThread() override;
    // Only on the thread of a device synchronisation that synchronizeNode runs.
    bool leaveTreeForReply() override;
    void reenterTreeAfterReply() override;

    // ---- Configuration file content ----------------------------------------------------------------
    // The codes (the exception's line) of a configuration that cannot be loaded; the source
    // is LOAD_FAILURE_SOURCE. Failures of the nodes' own loading (malformed values, a missing
    // "dips") pass on as they are thrown.
    enum ELoadFailure : int {
        LOAD_NO_ROOT = 2082,
        LOAD_BRIDGE_NOT_ADDED = 2110,       // unknown bridge type, or its subnet is taken
        LOAD_SUBNET_OUT_OF_RANGE = 2111,    // "subnetID" outside 0 to 702
        LOAD_DEVICE_NOT_ADDED = 2150,       // a type the bridge does not take, or a full bridge
        LOAD_GROUP_NOT_ADDED = 2190,        // no free group address left
        LOAD_NO_MEMBER_CHANNELS = 2196,
        LOAD_NO_MEMBER_DEVICES = 2240,
    };
    static constexpr const char* LOAD_FAILURE_SOURCE = "VorUzu\\Network";

    // From the address a node had when a configuration was saved to the address it has now.
    using AddressMap = std::map<uint32_t, tagPROP_ADDR_BF>;
    // A file's nodes take new addresses (the first free ones) when loaded; a copy of the tree
    // keeps every node's address, the bridges' included.
    enum EAddresses { ADDRESSES_NEW, ADDRESSES_KEPT };
    // Adds the file's bridges, devices, channels, groups and power groups to the tree, all or
    // nothing: on failure every node it added is removed again before the exception passes on.
    void loadConfiguration(INode& container) override;
    // The same, and the map receives the new address of every device, channel, group and power
    // group of the file (left as it was on failure).
    void loadConfiguration(INode& container, AddressMap& translated, EAddresses addresses = ADDRESSES_NEW);
    // Writes the tree under the container: "root", its bridges with their devices in the order
    // of their positions, then the groups, then the power groups.
    void saveConfiguration(INode& container) override;
    void saveConfiguration(INode& container, EAddresses addresses);
    void saveConfigurationCopy(INode& container) override;
    void restoreConfigurationCopy(INode& container) override;

    // ---- Meter-data sets ------------------------------------------------------------------------
    void clearMeterSets() override;
    void createMeterSet(IMeterDataService::CSetHandle& handle, const CSTLVector<PA>& addresses,
                        const CSTLVector<PA>& groupAddresses) override;
    bool refreshMeterSet(uint32_t setNumber) override;
    bool deleteMeterSet(uint32_t setNumber) override;
    bool appendMeterSetGroups(IMeterDataService::CSetHandle& handle, const CSTLVector<PA>& groups) override;
    bool appendMeterSetAddresses(IMeterDataService::CSetHandle& handle, const CSTLVector<PA>& addresses) override;
    bool removeMeterSetGroups(IMeterDataService::CSetHandle& handle, const CSTLVector<PA>& groups) override;
    bool removeMeterSetAddresses(IMeterDataService::CSetHandle& handle, const CSTLVector<PA>& addresses) override;
    bool replaceMeterSetAddresses(IMeterDataService::CSetHandle& handle, const CSTLVector<PA>& addresses) override;
    bool editMeterSetAddresses(IMeterDataService::CSetHandle& handle, const CSTLVector<PA>& addresses) override;
    bool setMeterSetWordsRead(uint32_t setNumber, uint32_t words) override;
    bool resetMeterSet(uint32_t setNumber) override;

    // ---- Listing, information and types -------------------------------------------------------
    bool getBridges(AddressList& list, const PA& root) override;
    bool getDevices(AddressList& list, const PA& bridge) override;
    bool getChannels(AddressList& list, const PA& device) override;
    bool getDevTypeInfo(CDeviceTypeInfo& info, const int& type) override;
    bool getDevInfo(CCfgDevInfo& info, const PA& device) override;
    bool getBridgeTypeInfo(CBridgeTypeInfo& info, const int& type) override;
    bool getBridgeInfo(CCfgBridgeInfo& info, const PA& bridge) override;
    bool getBridgeTypes(std::vector<CGenDevTypeInfo>& types) override;
    bool getDevTypes(std::vector<CGenDevTypeInfo>& types) override;

    // ---- Adding and removing nodes ----------------------------------------------------------------
    bool addBridge(PA& address, const int& type, int subnet) override;
    bool addDevice(PA& address, const int& type, const PA& bridge) override;
    bool insertDevice(PA& address, const int& type, const PA& device) override;
    bool replaceDevice(PA& address, const int& type, const PA& device) override;
    bool replaceDeviceByCopy(PA& address, const PA& target, const PA& source) override;
    bool insertDeviceCopy(PA& address, const PA& target, const PA& source) override;
    bool addDeviceCopy(PA& address, const PA& target, const PA& source) override;
    bool replaceDeviceByMove(PA& address, const PA& target, const PA& source) override;
    bool insertDeviceMove(PA& address, const PA& target, const PA& source) override;
    bool addDeviceMove(PA& address, const PA& target, const PA& source) override;
    bool removeBridge(const PA& address) override;
    bool removeDevice(const PA& device) override;

    bool setMeterDataMode(const PA& bridge, int mode) override;
    bool getMeterDataMode(int& mode, const PA& bridge) override;
    // What the bridge's connection refused or threw away since it was made; false when the
    // address names no bridge with a connection.
    bool getBridgeRefusals(CBridgeRefusals& refusals, const PA& bridge);

    bool getContBridge(PA& found, const PA& address) override;
    bool getContDevice(PA& found, const PA& address) override;
    bool getContChannel(PA& found, const PA& address) override;

    // ---- Physical devices and bridges ---------------------------------------------------------
    int addPhysDevice(PA& address, const PA& position, const CUniqueID& identity) override;
    int uploadBridgeConfig(PA& address, const CPhysBridgeInfo& bridge, const CSTLString& password) override;
    bool getBridgeUID(CUniqueID& identity, const PA& bridge) override;
    bool associateDevice(const PA& device, const CUniqueID& identity) override;
    void associateDevices(const std::vector<std::pair<PA, CUniqueID>>& pairs, std::vector<bool>& bound) override;
    bool canBindPhysDevice(const PA& device, const CUniqueID& identity) override;
    // The round trips of the attach run without the service's locks: meanwhile the bridge keeps
    // its state from before (or shows it is connecting), the service loop leaves it alone, and
    // removing or synchronising it is refused. A second connect of the same bridge meanwhile
    // fails (IBridge::ATTACH_FAILED).
    int connectBridge(const PA& bridge, const CPhysBridgeInfo& physical, const CSTLString& password) override;
    bool disconnectDevice(const PA& device) override;
    bool uploadNode(const PA& address, bool flag) override;
    bool downloadNode(const PA& address, bool flag) override;
    bool findBridges(std::vector<CPhysBridgeInfo>& bridges) override;
    uint32_t getRefusedBridgeAnswers() override { return m_nRefusedBridgeAnswers.load(std::memory_order_acquire); }
    bool getPhysDevices(std::vector<CPhysDevInfo>& devices, const PA& bridge) override;
    bool getPhysDevInfo(CPhysDevInfo& info, const CUniqueID& identity, const PA& bridge) override;
    IDeviceUI* getDeviceUI(const PA& address) override;
    int setPhysBridgePassword(const CPhysBridgeInfo& bridge, const CSTLString& current,
                              const CSTLString& newPassword) override;

    // ---- Properties by address ------------------------------------------------------------------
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

    bool getParent(PA& parent, const PA& address) override;
    bool isAddrValid(const PA& address) override;
    bool isBeingRemoved(const PA& address) override;

    // ---- Groups and power groups ----------------------------------------------------------------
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

    // ---- Direct operations ---------------------------------------------------------------------
    // The listener hears every change under the filter (the root address: every change).
    bool subscribe(IUcaChangeNotify* listener, const tagPROP_ADDR_BF& filter);
    // True when the listener was registered under any filter.
    bool unsubscribeAll(IUcaChangeNotify* listener);
    bool isOnline();
    // Sets the online flag and asks every bridge of the tree to connect. True when the flag is
    // set (the service is running).
    bool goOnline();
    void goOffline();
    // Removes every group, power group and bridge; refused (false) while online or while a
    // bridge attaches.
    bool newConfig();

    // The root of the tree; null before init and after shutdown. Callers hold the tree lock.
    CRoot* getRootNode() { return m_pRoot.get(); }

private:
    // Lock holders for the two lock levels, released on every path.
    class CTreeLock;
    class CAllLock;
    class CCopyMove;
    class CConfigurationLoad;
    // Lists a bridge whose node is used without the tree lock for as long as it lives.
    class CListedWhileUnlocked;

    static unsigned processingThreadMain(void* self);
    static unsigned serviceThreadMain(void* self);
    void runProcessingLoop();
    void runServiceLoop();
    // Runs the bridge's service step when work was noted for it; true when the bridge is left
    // with work that a later pass must look at. Under the tree lock.
    bool serviceBridge(IBridge& bridge);
    // Asks the service loop for a pass (after the period since the last one).
    void askServicePass();
    void onServiceWorkNoted() override;
    // Waits until a pass is asked for and the period since the last pass's start has passed
    // on the service's clock, or until stop is requested. False when stop was requested.
    bool waitForNextPass(uint32_t passStart);

    // The bridges of the tree, each found and viewed as a bridge; addresses whose node is no
    // bridge are left out. Caller holds a lock that keeps the tree still.
    std::vector<IBridge*> listBridgeNodes();
    // The identities (as a bridge's answer carries them) of the configured bridges that have a
    // serial number: a bridge search keeps their answers under a flood of others. Caller holds a
    // lock that keeps the tree still.
    std::vector<uint32_t> configuredBridgeIdentities();
    IBridge* findBridge(const PA& address);
    IDevice* findDevice(const PA& address);
    // The bridge that holds the device at the address; null when the address names no device.
    IBridge* findParentBridge(const PA& device);
    template <typename Group>
    Group* findGroup(const PA& address);
    template <typename T>
    bool setPropertyLocked(const PA& address, const T& value);
    template <typename T>
    bool getPropertyLocked(const PA& address, T& value);
    // The bridge that holds the node of the address (itself for a bridge), or null.
    IBridge* findEnclosingBridge(const PA& address);
    // Walks up from start (the given address or its node) until it has the wanted shape; the
    // given address itself does not count.
    bool getEnclosing(PA& found, const PA& given, PA start, bool (*hasShape)(const PA&));
    // Every other configured device without identity that still shows the serial number gets
    // its identity (serial and version texts) cleared.
    void releaseSerialNumber(const PA& keep, const CSTLString& serial);
    // The configured devices without identity by the serial number they show, collected in one
    // pass over the devices, so that an operation binding many devices releases each serial
    // without walking the network again.
    using SerialHolders = std::unordered_map<std::string, std::vector<IDevice*>>;
    void collectSerialHolders(SerialHolders& holders);
    // The same release among the holders collected before; each is checked again, as binding
    // and releasing since the collection may have given it an identity or taken its serial.
    static void releaseSerialNumber(SerialHolders& holders, const PA& keep, const CSTLString& serial);
    // Whether connectBridge is attaching the bridge now; under the tree lock.
    bool isAttaching(const IBridge* bridge) const;
    // The node is used without the tree lock (an attach or a meter-data request runs): it may
    // not be removed meanwhile. Caller holds the tree lock.
    bool isInUseUnlocked(const IBridge* bridge) const;
    // Whether a device of the bridge synchronises through synchronizeNode now; under the tree
    // lock. Its node and the bridge's devices are neither removed nor replaced meanwhile, and
    // the service loop leaves the bridge alone.
    bool isSynchronising(const IBridge* bridge) const;
    // Whether the bridge holding the node at the address is in use without the tree lock or
    // synchronising.
    bool isBridgeBusy(const PA& address);
    // Clears a device's stored identity with its serial and version texts (refused while bound).
    static void resetIdentity(IDevice& device);
    // True when the bridge lists the device type among the types it takes.
    static bool bridgeTakesType(IBridge& bridge, int type);
    // Synchronises one device or bridge in the direction. A device's synchronisation leaves the
    // tree lock while it waits for each reply, so that readers are not held up by the bridge's
    // answers.
    bool synchronizeNode(const PA& address, bool download, bool flag);

    // Parts, in the order of their creation (ticker first) are destroyed in reverse.
    std::unique_ptr<CTicker> m_pTicker;
    std::unique_ptr<CEthServer> m_pEthServer;
    std::unique_ptr<CMeterDataService> m_pMeterDataService;
    std::unique_ptr<CUniqueIDFactory> m_pUIDFactory;
    // How unknown devices read their memory; the device factory's creator hands it to them.
    std::unique_ptr<CUnknownDeviceReader> m_pUnknownDeviceReader;
    std::unique_ptr<CDeviceFactory> m_pDeviceFactory;
    std::unique_ptr<CRoot> m_pRoot;

    CGenericMutex m_treeLock;
    CGenericMutex m_processingLock;
    CGenericMutex m_netLock;

    // The processing loop's wake-up: reset before each pass, so a wake during the pass is
    // kept for the wait after it.
    CGenericEvent m_wakeEvent;
    // The processing loop's own list of the bridges with their executers, under the processing
    // lock. Every change of the tree takes all locks, so lockAll marks the list stale and the
    // next pass lists the bridges again; in between a pass looks nothing up in the tree.
    struct CProcessedBridge {
        IBridge* bridge;
        CCmdExecuter* executer;
    };
    std::vector<CProcessedBridge> m_processedBridges;
    bool m_bProcessedBridgesStale = true;
    // The bridges whose attach is running its round trips, under the tree lock.
    std::vector<IBridge*> m_attachingBridges;
    // The devices synchronising through synchronizeNode, with their bridge and the thread that
    // runs each; under the tree lock.
    struct CSynchronising {
        const IDevice* device;
        const IBridge* bridge;
        std::thread::id thread;
    };
    std::vector<CSynchronising> m_synchronising;
    // The bridges being told their meter-data mode, once per request in flight (several threads
    // may ask at once), under the tree lock. The request's round trip runs without the lock.
    std::vector<IBridge*> m_requestingBridges;
    // The service loop's own list of the bridges, under the tree lock, marked stale by lockAll
    // like the processing loop's: a pass over an unchanged tree lists and allocates nothing.
    std::vector<IBridge*> m_servicedBridges;
    bool m_bServicedBridgesStale = true;
    // The service loop's pause, cut short by a stop request, and ended by a pass asked for
    // once the period has passed; a request wakes the thread only once it sleeps past the
    // period (both flags under the mutex).
    std::mutex m_pauseMutex;
    std::condition_variable m_pauseChanged;
    bool m_bServicePassAsked = true;
    bool m_bServiceAsleep = false;

    std::atomic<bool> m_bStopProcessing{false};
    // Of the latest bridge search.
    std::atomic<uint32_t> m_nRefusedBridgeAnswers{0};
    std::atomic<bool> m_bStopService{false};
    ThreadHandle m_hProcessingThread = INVALID_THREAD_HANDLE;
    ThreadHandle m_hServiceThread = INVALID_THREAD_HANDLE;

    ISubSysServices* m_pPreviousServices = nullptr;
    bool m_bOnline = false;
    bool m_bRunning = false;

    // The meter-data sets made through the service, so that clearMeterSets can delete them.
    std::vector<uint32_t> m_meterSets;

    CEthServer::CEthSettings m_ethSettings;
    platform::IClock& m_clock;
};
