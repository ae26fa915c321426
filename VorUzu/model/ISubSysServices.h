#pragma once
// What the network model, the bridge communication, the drivers and the document layer ask of
// the network service: its parts, its locks, and the operations on the configuration tree and
// the bridges. The tree has no lock of its own; every entry into it from outside lies between
// lock and unlock.
//
// The operations after the locks have refusing bodies (false, 0, null): services that only
// stand in for the network service in tests need not offer them. The network service
// (CNetwork) implements them all.
#include <cstdint>
#include <utility>
#include <vector>

#include "VorUzu/model/IMeterDataService.h"
#include "VorUzu/model/PropAddr.h"
#include "VorUzu/model/IProperty.h"
#include "VorUzu/model/UniqueID.h"

class ITicker;
class CDeviceFactory;
class CUniqueIDFactory;
class CGenDevTypeInfo;
class CDeviceTypeInfo;
class CBridgeTypeInfo;
class CCfgDevInfo;
class CCfgBridgeInfo;
class CPhysDevInfo;
class CPhysBridgeInfo;
class CSTLString;
class IString;
class INode;
class IDeviceUI;
template <typename T>
class IVector;

class ISubSysServices {
public:
    using PA = tagPROP_ADDR_BF;
    using AddressList = IVector<tagPROP_ADDR_BF>;

    virtual ~ISubSysServices() = default;

    virtual ITicker* getTicker() = 0;
    virtual IMeterDataService* getMeterDataService() = 0;
    virtual CDeviceFactory* getDeviceFactory() = 0;
    virtual CUniqueIDFactory* getUniqueIDFactory() = 0;
    // The tree lock.
    virtual void lock() = 0;
    virtual void unlock() = 0;
    // All three locks in the service's fixed order (tree, net, processing), released in reverse.
    virtual void lockAll() = 0;
    virtual void unlockAll() = 0;
    virtual bool tryLockNet() = 0;
    virtual void lockNet() = 0;
    virtual void unlockNet() = 0;
    // Wakes the service's event-driven processing thread; never blocks.
    virtual void wakeServiceThread() = 0;
    // Around a device synchronisation's wait for a reply, on the synchronising thread, which
    // holds the tree lock: the network service lets other threads into the tree meanwhile when
    // the synchronisation was started through it (CNetwork::synchronizeNode) and takes the lock
    // back afterwards. False, with the lock kept, otherwise.
    virtual bool leaveTreeForReply() { return false; }
    virtual void reenterTreeAfterReply() {}

    // ---- The configuration file's content, below the container element ----------------------
    // Adds the element tree's content to the configuration tree (the caller cleared it first);
    // a damaged file throws and leaves the tree as it was.
    virtual void loadConfiguration(INode&) {}
    virtual void saveConfiguration(INode&) {}
    // A copy of the tree to put back after a failed load, and putting it back into the cleared
    // tree: unlike a file's, every node of the copy gets the address it had, so that what
    // names the nodes by address (the selection, the views) still names the same ones.
    virtual void saveConfigurationCopy(INode& container) { saveConfiguration(container); }
    virtual void restoreConfigurationCopy(INode& container) { loadConfiguration(container); }

    // ---- Meter-data sets (passed through to the meter-data service) --------------------------
    // Deletes every set made through the service.
    virtual void clearMeterSets() {}
    virtual void createMeterSet(IMeterDataService::CSetHandle&, const CSTLVector<PA>& /*addresses*/,
                                const CSTLVector<PA>& /*groupAddresses*/) {}
    // False at once, without waiting, while another thread holds the net lock.
    virtual bool refreshMeterSet(uint32_t /*setNumber*/) { return false; }
    virtual bool deleteMeterSet(uint32_t /*setNumber*/) { return false; }
    virtual bool appendMeterSetGroups(IMeterDataService::CSetHandle&, const CSTLVector<PA>&) { return false; }
    virtual bool appendMeterSetAddresses(IMeterDataService::CSetHandle&, const CSTLVector<PA>&) { return false; }
    virtual bool removeMeterSetGroups(IMeterDataService::CSetHandle&, const CSTLVector<PA>&) { return false; }
    virtual bool removeMeterSetAddresses(IMeterDataService::CSetHandle&, const CSTLVector<PA>&) { return false; }
    // The set's address list becomes the given one; edit keeps the positions of addresses that stay.
    virtual bool replaceMeterSetAddresses(IMeterDataService::CSetHandle&, const CSTLVector<PA>&) { return false; }
    virtual bool editMeterSetAddresses(IMeterDataService::CSetHandle&, const CSTLVector<PA>&) { return false; }
    // The words the set's readers read (IMeterDataService::setWordsRead).
    virtual bool setMeterSetWordsRead(uint32_t /*setNumber*/, uint32_t /*words*/) { return false; }
    // The set as a new one, its lists kept (IMeterDataService::resetSet).
    virtual bool resetMeterSet(uint32_t /*setNumber*/) { return false; }

    // ---- Listing, information and types --------------------------------------------------------
    virtual bool getBridges(AddressList&, const PA& /*root*/) { return false; }
    virtual bool getDevices(AddressList&, const PA& /*bridge*/) { return false; }
    virtual bool getChannels(AddressList&, const PA& /*device*/) { return false; }
    virtual bool getDevTypeInfo(CDeviceTypeInfo&, const int& /*type*/) { return false; }
    virtual bool getDevInfo(CCfgDevInfo&, const PA& /*device*/) { return false; }
    virtual bool getBridgeTypeInfo(CBridgeTypeInfo&, const int& /*type*/) { return false; }
    virtual bool getBridgeInfo(CCfgBridgeInfo&, const PA& /*bridge*/) { return false; }
    virtual bool getBridgeTypes(std::vector<CGenDevTypeInfo>&) { return false; }
    virtual bool getDevTypes(std::vector<CGenDevTypeInfo>&) { return false; }

    // ---- Adding and removing nodes ---------------------------------------------------------------
    virtual bool addBridge(PA&, const int& /*type*/, int /*subnet*/) { return false; }
    virtual bool addDevice(PA&, const int& /*type*/, const PA& /*bridge*/) { return false; }
    virtual bool insertDevice(PA&, const int& /*type*/, const PA& /*device*/) { return false; }
    virtual bool replaceDevice(PA&, const int& /*type*/, const PA& /*device*/) { return false; }
    // Copies and moves of a device's configuration: (new device, target, source device). The
    // target is a device for replace and insert, a bridge for add.
    virtual bool replaceDeviceByCopy(PA&, const PA&, const PA&) { return false; }
    virtual bool insertDeviceCopy(PA&, const PA&, const PA&) { return false; }
    virtual bool addDeviceCopy(PA&, const PA&, const PA&) { return false; }
    virtual bool replaceDeviceByMove(PA&, const PA&, const PA&) { return false; }
    virtual bool insertDeviceMove(PA&, const PA&, const PA&) { return false; }
    virtual bool addDeviceMove(PA&, const PA&, const PA&) { return false; }
    virtual bool removeBridge(const PA&) { return false; }
    virtual bool removeDevice(const PA&) { return false; }

    // ---- Meter-data mode of a bridge ---------------------------------------------------------------
    virtual bool setMeterDataMode(const PA& /*bridge*/, int /*mode*/) { return false; }
    virtual bool getMeterDataMode(int&, const PA& /*bridge*/) { return false; }

    // ---- Enclosing nodes: (out enclosing node, address) -------------------------------------
    virtual bool getContBridge(PA&, const PA&) { return false; }
    virtual bool getContDevice(PA&, const PA&) { return false; }
    virtual bool getContChannel(PA&, const PA&) { return false; }

    // ---- Physical devices and bridges --------------------------------------------------------
    virtual int addPhysDevice(PA&, const PA& /*position*/, const CUniqueID&) { return 0; }
    virtual int uploadBridgeConfig(PA&, const CPhysBridgeInfo&, const CSTLString& /*password*/) { return 0; }
    virtual bool getBridgeUID(CUniqueID&, const PA& /*bridge*/) { return false; }
    virtual bool associateDevice(const PA& /*device*/, const CUniqueID&) { return false; }
    // Binds the pairs in their order as one operation; bound[i] tells whether pair i was bound.
    // Pair by pair here, for services that bind one device at a time.
    virtual void associateDevices(const std::vector<std::pair<PA, CUniqueID>>& pairs, std::vector<bool>& bound)
    {
        bound.clear();
        for (const auto& [device, identity] : pairs)
            bound.push_back(associateDevice(device, identity));
    }
    virtual bool canBindPhysDevice(const PA& /*device*/, const CUniqueID&) { return false; }
    virtual int connectBridge(const PA& /*bridge*/, const CPhysBridgeInfo&, const CSTLString& /*password*/) { return 0; }
    virtual bool disconnectDevice(const PA& /*device*/) { return false; }
    // Synchronise one device or bridge: upload takes its state into the configuration,
    // download sends the configuration to it; the flag is passed to the node.
    virtual bool uploadNode(const PA&, bool) { return false; }
    virtual bool downloadNode(const PA&, bool) { return false; }
    virtual bool findBridges(std::vector<CPhysBridgeInfo>&) { return false; }
    // Answers that the latest search refused because it had found as many bridges as the
    // network can hold; more than 0 means that its list was cut.
    virtual uint32_t getRefusedBridgeAnswers() { return 0; }
    virtual bool getPhysDevices(std::vector<CPhysDevInfo>&, const PA& /*bridge*/) { return false; }
    virtual bool getPhysDevInfo(CPhysDevInfo&, const CUniqueID&, const PA& /*bridge*/) { return false; }
    virtual IDeviceUI* getDeviceUI(const PA&) { return nullptr; }
    virtual int setPhysBridgePassword(const CPhysBridgeInfo&, const CSTLString& /*current*/,
                                      const CSTLString& /*newPassword*/) { return 0; }

    // ---- Properties by address ---------------------------------------------------------------------
    virtual bool setProperty(const PA&, const CPropertyBytes&) { return false; }
    virtual bool setProperty(const PA&, const IString&) { return false; }
    virtual bool setProperty(const PA&, const float&) { return false; }
    virtual bool setProperty(const PA&, const int&) { return false; }
    virtual bool setProperty(const PA&, const bool&) { return false; }
    virtual bool getProperty(const PA&, CPropertyBytes&) { return false; }
    virtual bool getProperty(const PA&, IString&) { return false; }
    virtual bool getProperty(const PA&, float&) { return false; }
    virtual bool getProperty(const PA&, int&) { return false; }
    virtual bool getProperty(const PA&, bool&) { return false; }

    // ---- Tree queries ------------------------------------------------------------------------------
    virtual bool getParent(PA&, const PA&) { return false; }
    virtual bool isAddrValid(const PA&) { return false; }
    virtual bool isBeingRemoved(const PA&) { return false; }

    // ---- Groups and power groups ---------------------------------------------------------------
    virtual bool getGroups(AddressList&) { return false; }
    virtual bool addGroup(const CSTLString& /*name*/, PA&) { return false; }
    virtual bool removeGroup(const PA&) { return false; }
    virtual bool setGroupMember(const PA& /*group*/, const PA& /*channel*/, bool /*add*/) { return false; }
    virtual bool getGroupMembers(AddressList&, const PA& /*group*/) { return false; }
    virtual bool getPwrGroups(AddressList&) { return false; }
    virtual bool addPwrGroup(const CSTLString& /*name*/, PA&) { return false; }
    virtual bool removePwrGroup(const PA&) { return false; }
    virtual bool addPwrGroupMember(const PA& /*group*/, const PA& /*device*/) { return false; }
    virtual bool removePwrGroupMember(const PA& /*group*/, const PA& /*device*/) { return false; }
    virtual bool getPwrGroupMembers(AddressList&, const PA& /*group*/) { return false; }
};
