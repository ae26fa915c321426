// The network service's calls into one bridge node: its periodic service step, its processing
// step, and connecting and disconnecting it when the network goes on- and offline.
#include "VorUzu/Network.h"

#include "VorUzu/model/IBridge.h"

void CNetwork::serviceBridge(IBridge&)
{
}

bool CNetwork::processBridge(IBridge&)
{
    return false;
}

void CNetwork::connectBridgeNode(IBridge&)
{
}

void CNetwork::disconnectBridgeNode(IBridge&)
{
}
