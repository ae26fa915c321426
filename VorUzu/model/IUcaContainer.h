#pragma once
// A node of the network tree: a container of properties under one node address, which also
// listens to the tree. Changes of its properties travel up through its parents to the root.
#include "VorUzu/model/IProperty.h"
#include "VorUzu/model/IUcaChangeNotify.h"
#include "VorUzu/model/PropAddr.h"

class IDevice;
class IPropertyBlock;

class IUcaContainer : public IProperty, public IUcaChangeNotify {
public:
    // Passes a changed full address towards the root.
    virtual void notifyChange(const tagPROP_ADDR_BF& address) = 0;
    // A property of this node changed.
    virtual void propertyChanged(int index) = 0;
    // Called by the root right after the node got its address: the node enters its properties,
    // registers its children and subscribes.
    virtual void onRegistered(const tagPROP_ADDR_BF& address) = 0;
    // Called by the root while the node is being removed, before it leaves the maps.
    virtual void onUnregistering(const tagPROP_ADDR_BF& address) = 0;
    virtual bool removeFromTree() = 0;
    virtual IUcaContainer* getParent() = 0;
    // Whether the node has a property of that index (0, the node itself, is none).
    virtual bool isAddrValid(int index) = 0;
    virtual bool addProperty(IProperty* property) = 0;
    virtual bool addPropertyBlock(IPropertyBlock* block) = 0;
    // The node as a device, or null: what a cast across the device's several bases gives, for
    // a look-up that saving a full network makes once per device.
    virtual IDevice* asDevice() { return nullptr; }
};
