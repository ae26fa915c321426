#pragma once
// The node of one amplifier device.
//
// The operations after the container's have refusing bodies (nothing copied, false): nodes that
// only stand in for a device in the tree need not carry a device's information. Every real
// device implements them all (CUCDevice).
#include <cstdint>

#include "VorUzu/model/CfgDevInfo.h"
#include "VorUzu/model/INodePersistence.h"
#include "VorUzu/model/UcaContainer.h"
#include "core/IVector.h"

class IChannel;

class IDevice : public CUcaContainer, public INodePersistence {
public:
    IDevice* asDevice() final { return this; }
    // A copy of the whole configured record.
    virtual void getDevInfo(CCfgDevInfo&) {}
    // The device's position on its subnet (1 = first); nothing is notified.
    virtual void setDeviceNumber(int32_t) {}
    // The same position, read without copying the whole record.
    virtual int32_t getSubnetPosition() { return 0; }
    virtual unsigned getChannelCount() { return 0; }
    // The channels in channel order (element i is channel i + 1).
    virtual bool getChannels(IVector<IChannel*>&) { return false; }
    // The channels' addresses in channel order; false while the device is outside the tree.
    virtual bool getChannelAddresses(IVector<tagPROP_ADDR_BF>&) { return false; }
    // Brings the amplifier and the configuration into agreement (download true: configuration
    // to amplifier); the second flag selects the state the device reports afterwards.
    virtual bool synchronize(bool, bool) { return false; }
    // Asks the processor for the device's own memory ahead of its use: a walk over thousands of
    // devices (saving the network) then fetches the next one while it works on this one.
    virtual void prefetch() const {}
};
