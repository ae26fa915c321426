// The network service's operations on the configuration tree: listing, information and types,
// adding and removing nodes, properties by address, tree queries, enclosing nodes, groups and
// power groups.
#include "VorUzu/Network.h"

#include "VorUzu/NetworkLocks.h"
#include "VorUzu/model/IBridge.h"
#include "VorUzu/model/IDevice.h"
#include "VorUzu/model/Root.h"

IBridge* CNetwork::findBridge(const PA& address)
{
    return m_pRoot ? dynamic_cast<IBridge*>(m_pRoot->findNode(address)) : nullptr;
}

IDevice* CNetwork::findDevice(const PA& address)
{
    return m_pRoot ? dynamic_cast<IDevice*>(m_pRoot->findNode(address)) : nullptr;
}
