/*
 * Passes each call of the session interface straight on to a CNetwork and keeps no state but the
 * reference, so every result is the network's own.
 */
#pragma once
// The document layer's session on the network service CNetwork (the process-wide one unless
// another is given).
#include "VorUzu/Network.h"
#include "document/INetworkSession.h"

class CNetworkSession : public INetworkSession {
public:
    explicit CNetworkSession(CNetwork& network = *CNetwork::getInstance()) : m_network(network) {}

    // The network is itself the service object, so callers work on the same instance as the
    // session.
    ISubSysServices& services() override { return m_network; }
    bool subscribe(IUcaChangeNotify* listener, const tagPROP_ADDR_BF& filter) override
    {
        return m_network.subscribe(listener, filter);
    }
    bool unsubscribeAll(IUcaChangeNotify* listener) override { return m_network.unsubscribeAll(listener); }
    bool isOnline() override { return m_network.isOnline(); }
    bool goOnline() override { return m_network.goOnline(); }
    void goOffline() override { m_network.goOffline(); }
    bool newConfig() override { return m_network.newConfig(); }

private:
    // Not owned: the network has to outlive the session.
    CNetwork& m_network;
};
