#pragma once
// The node of one subnet and the bridge that serves it.
//
// Every operation has a refusing body (false, nothing copied, no executer): nodes that only stand
// in for a bridge in the tree need not manage devices or talk to a bridge. The model's bridge
// (CUCBridgeP21) implements the device operations; the driver's bridge class the connection,
// service, binding and synchronisation operations.
#include <vector>

#include "VorUzu/model/CfgBridgeInfo.h"
#include "VorUzu/model/INodePersistence.h"
#include "VorUzu/model/PhysBridgeInfo.h"
#include "VorUzu/model/PhysDevInfo.h"
#include "VorUzu/model/UcaContainer.h"
#include "VorUzu/model/UniqueID.h"
#include "core/STLString.h"

// The communication layer's per-bridge engine; the model only passes it through.
class CCmdExecuter;

class IBridge : public CUcaContainer, public INodePersistence {
public:
    // Result codes of attachPhysBridge beyond the executer's own connect results.
    enum : int {
        ATTACH_FAILED = 5,              // failure, or the bridge identity is unknown
        ATTACH_NO_IDENTITY = 12,        // the physical record holds no identity
        ATTACH_UNREADABLE = 13,         // connected, but topology or settings could not be read
        ATTACH_NOT_CONNECTED = 16,      // connect was not called first
        ATTACH_OK = 18,
    };

    // The bridge node is connected (going online): the service threads serve it.
    virtual bool isConnected() { return false; }
    // Marks the node connected; true when it is connected afterwards (an unregistered node is not).
    virtual bool connect() { return false; }
    virtual bool disconnect() { return false; }
    // The periodic step of the service's bridge thread (every 100 ms).
    virtual void service() {}
    // The step of the service's processing thread: hands on queued meter data.
    virtual void process() {}
    // Meter data waits for process.
    virtual bool hasPendingWork() { return false; }
    // A copy of the whole configured record.
    virtual void getCfgBridgeInfo(CCfgBridgeInfo& info) = 0;
    // The devices the bridge's topology lists; false while not connected.
    virtual bool getPhysDevices(std::vector<CPhysDevInfo>&) { return false; }
    // The listed device of the identity; false when none.
    virtual bool getPhysDevInfo(CPhysDevInfo&, const CUniqueID&) { return false; }
    // The device types the bridge's subnet can hold.
    virtual bool getSupportedDeviceTypes(std::vector<CGenDevTypeInfo>&) { return false; }
    // Connects this configured bridge to the physical bridge of the record with the password;
    // ATTACH_OK or a failure code (the codes above or the executer's connect results). It takes
    // the service's locks itself, only to read what it needs and to publish the result: a caller
    // that holds none lets the other threads go on through the round trips.
    virtual int attachPhysBridge(const CPhysBridgeInfo&, const CSTLString&) { return ATTACH_FAILED; }
    // Binds the configured device at the address to a physical identity.
    virtual bool bindDevice(const tagPROP_ADDR_BF&, const CUniqueID&) { return false; }
    // The address names a device of this bridge that accepts the identity.
    virtual bool canBindDevice(const tagPROP_ADDR_BF&, const CUniqueID&) { return false; }
    virtual bool unbindDevice(const tagPROP_ADDR_BF&) { return false; }
    // Replaces the configured devices by those of the bridge's topology, each bound to its
    // identity; true when every listed device was created and bound.
    virtual bool populateFromTopology() { return false; }
    // The identity bound to the device at the address; false when none.
    virtual bool getDeviceBinding(const tagPROP_ADDR_BF&, CUniqueID&) { return false; }
    // Brings configuration and bridge into agreement (download true: configuration to bridge);
    // the flag selects the state reported afterwards (3 set, 2 clear).
    virtual bool synchronize(bool, bool) { return false; }
    // Appends a device of the type; address receives its node address.
    virtual bool addDevice(tagPROP_ADDR_BF&, const int&) { return false; }
    // A device of the type before the device at the position address.
    virtual bool insertDevice(tagPROP_ADDR_BF&, const int&, const tagPROP_ADDR_BF&) { return false; }
    // A device of the type in place of the device at the old address.
    virtual bool replaceDevice(tagPROP_ADDR_BF&, const int&, const tagPROP_ADDR_BF&) { return false; }
    // Gives the device another number on the subnet.
    virtual bool moveDevice(const tagPROP_ADDR_BF&, int) { return false; }
    virtual bool removeDevice(const tagPROP_ADDR_BF&) { return false; }
    virtual bool removeAllDevices() { return false; }
    // The subnet holds its device limit.
    virtual bool isFull() { return true; }
    // Going offline: a connected bridge is told ahead that its disconnect follows, so the
    // notices' gap passes once for all bridges disconnected together. The disconnect must follow.
    virtual void announceDisconnect() {}
    // Stores the meter-data mode and, while connected, tells the bridge; false when that fails.
    // The telling's round trip runs without the tree lock: the caller keeps the node meanwhile.
    virtual bool setMeterDataMode(int) { return false; }
    virtual bool getMeterDataMode(int&) { return false; }
    // The one connection to the bridge; null for nodes without one.
    virtual CCmdExecuter* getCmdExecuter() { return nullptr; }
};
