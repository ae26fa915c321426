#pragma once
// A listener of the network tree. The root calls it for every change whose address matches the
// filter it subscribed with. Calls come synchronously on the writing thread, inside the
// network service's lock: listeners that own windows hand the address on to their own thread.
#include <cstdint>

#include "VorUzu/model/PropAddr.h"

class IUcaChangeNotify {
public:
    virtual ~IUcaChangeNotify() = default;
    // The property at that full address (node plus index) changed; the tree passes 0 as reserved.
    virtual void onPropertyChanged(const tagPROP_ADDR_BF& address, uint32_t reserved) = 0;
    // A node entered the tree at that node address.
    virtual void onNodeAdded(const tagPROP_ADDR_BF& address) = 0;
    // The node at that address is leaving the tree; it is still reachable during the call.
    virtual void onNodeRemoved(const tagPROP_ADDR_BF& address) = 0;
};
