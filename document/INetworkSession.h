#pragma once
// The network service as the document layer reaches it: the tree, bridge and meter-data
// operations of ISubSysServices, and the service's own operations for change subscriptions,
// the online mode and a new configuration. The program hands in the process-wide service
// (CNetworkSession); tests hand in a service over a test tree.
#include "VorUzu/model/ISubSysServices.h"

class IUcaChangeNotify;

class INetworkSession {
public:
    virtual ~INetworkSession() = default;

    virtual ISubSysServices& services() = 0;
    // The listener hears every change under the filter (the root: every change).
    virtual bool subscribe(IUcaChangeNotify* listener, const tagPROP_ADDR_BF& filter) = 0;
    virtual bool unsubscribeAll(IUcaChangeNotify* listener) = 0;
    virtual bool isOnline() = 0;
    virtual bool goOnline() = 0;
    virtual void goOffline() = 0;
    // Removes every group, power group and bridge; refused while online.
    virtual bool newConfig() = 0;
};
