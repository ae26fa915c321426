#pragma once
// The facade's face for devices and bridges: lists, information, types, adding and removing
// nodes, copies and moves, the physical network and the detail pages' device interface. Each
// operation forwards to the network service's operation of the same name unless its comment
// says more; addresses are tagPROP_ADDR_BF, lists are filled by the callee.
#include <utility>
#include <vector>

#include "VorUzu/model/PropAddr.h"
#include "VorUzu/model/UniqueID.h"
#include "core/IVector.h"

class CBridgeTypeInfo;
class CCfgBridgeInfo;
class CCfgDevInfo;
class CDeviceTypeInfo;
class CGenDevTypeInfo;
class CPhysBridgeInfo;
class CPhysDevInfo;
class CSTLString;
class IDeviceUI;
class INode;

class IDeviceAccess {
public:
    using PA = tagPROP_ADDR_BF;
    using AddressList = IVector<tagPROP_ADDR_BF>;

    virtual ~IDeviceAccess() = default;

    // All bridges under the node (the root for all).
    virtual bool getBridges(AddressList& list, const PA& node) = 0;
    virtual bool getDevices(AddressList& list, const PA& bridge) = 0;
    virtual bool getChannels(AddressList& list, const PA& device) = 0;
    virtual bool getDevTypeInfo(CDeviceTypeInfo& info, const int& type) = 0;
    virtual bool getDevInfo(CCfgDevInfo& info, const PA& device) = 0;
    virtual bool getBridgeTypeInfo(CBridgeTypeInfo& info, const int& type) = 0;
    virtual bool getBridgeInfo(CCfgBridgeInfo& info, const PA& bridge) = 0;
    virtual bool getBridgeTypes(std::vector<CGenDevTypeInfo>& types) = 0;
    // The device types that a bridge of that type can hold, in the factory's order.
    virtual bool getDevTypes(std::vector<CGenDevTypeInfo>& types, int bridgeType) = 0;
    virtual bool addBridge(PA& address, const int& type, int subnet) = 0;
    virtual bool addDevice(PA& address, const int& type, const PA& bridge) = 0;
    virtual bool insertDevice(PA& address, const int& type, const PA& position) = 0;
    virtual bool replaceDevice(PA& address, const int& type, const PA& target) = 0;
    virtual bool removeBridge(const PA& bridge) = 0;
    virtual bool removeDevice(const PA& device) = 0;
    virtual bool getContBridge(PA& bridge, const PA& address) = 0;
    virtual bool getContDevice(PA& device, const PA& address) = 0;
    virtual bool getContChannel(PA& channel, const PA& address) = 0;
    virtual bool getParent(PA& parent, const PA& address) = 0;
    // Creates a configured device for the physical one at its place on the bridge; the
    // network service's result code (CNetwork::PHYS_...).
    virtual int addPhysDevice(PA& address, const PA& bridge, const CPhysDevInfo& physical) = 0;
    // (new device, target, source device): the target is a device for replace and insert, a
    // bridge for add.
    virtual bool replaceDeviceByCopy(PA& address, const PA& target, const PA& source) = 0;
    virtual bool insertDeviceCopy(PA& address, const PA& target, const PA& source) = 0;
    virtual bool addDeviceCopy(PA& address, const PA& target, const PA& source) = 0;
    virtual bool replaceDeviceByMove(PA& address, const PA& target, const PA& source) = 0;
    virtual bool insertDeviceMove(PA& address, const PA& target, const PA& source) = 0;
    virtual bool addDeviceMove(PA& address, const PA& target, const PA& source) = 0;
    virtual bool getBridgeUID(CUniqueID& identity, const PA& bridge) = 0;
    virtual bool associateDevice(const PA& device, const CUniqueID& physical) = 0;
    // Binds the pairs in their order as one operation (the network is asked once, and the
    // configuration's change is announced once); bound[i] tells whether pair i was bound.
    virtual void associateDevices(const std::vector<std::pair<PA, CUniqueID>>& pairs, std::vector<bool>& bound) = 0;
    // The network service's result code (CNetwork::RC_CONNECTED when connected).
    virtual int connectBridge(const PA& bridge, const CPhysBridgeInfo& found, const CSTLString& password) = 0;
    virtual bool canBindPhysDevice(const PA& device, const CUniqueID& physical) = 0;
    virtual bool disconnectDevice(const PA& device) = 0;
    // A bridge whose subnet group is soloed has that solo cleared first.
    virtual bool uploadNode(const PA& address, bool flag) = 0;
    virtual bool downloadNode(const PA& address, bool flag) = 0;
    // Takes a bridge found on the network into the configuration (the service's
    // uploadBridgeConfig); its result code.
    virtual int addPhysBridge(PA& address, const CPhysBridgeInfo& found, const CSTLString& password) = 0;
    virtual bool findBridges(std::vector<CPhysBridgeInfo>& bridges) = 0;
    // Answers that the latest search refused because it had found as many bridges as the
    // network can hold; more than 0 means that its list was cut.
    virtual uint32_t getRefusedBridgeAnswers() = 0;
    virtual bool getPhysDevices(std::vector<CPhysDevInfo>& devices, const PA& bridge) = 0;
    // The physical record of the device the configured device is bound to; false when unbound.
    virtual bool getPhysDevInfo(CPhysDevInfo& info, const PA& device) = 0;
    virtual IDeviceUI* getDeviceUI(const PA& address) = 0;
    virtual int setPhysBridgePassword(const CPhysBridgeInfo& found, const CSTLString& current,
                                      const CSTLString& newPassword) = 0;
    // The facade's own element of the configuration file, followed by the network's content.
    virtual void loadFacadeState(INode& node) = 0;
    virtual void saveFacadeState(INode& node) = 0;
};
