#pragma once
// The node of one subnet and the bridge that serves it.
//
// The device operations have refusing bodies (false): nodes that only stand in for a bridge in
// the tree need not manage devices. Every real bridge implements them all (CUCBridgeP21).
#include <vector>

#include "VorUzu/model/CfgBridgeInfo.h"
#include "VorUzu/model/INodePersistence.h"
#include "VorUzu/model/UcaContainer.h"

class IBridge : public CUcaContainer, public INodePersistence {
public:
    // A copy of the whole configured record.
    virtual void getCfgBridgeInfo(CCfgBridgeInfo& info) = 0;
    // The device types the bridge's subnet can hold.
    virtual bool getSupportedDeviceTypes(std::vector<CGenDevTypeInfo>&) { return false; }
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
};
