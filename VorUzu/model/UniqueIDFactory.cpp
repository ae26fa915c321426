#include "VorUzu/model/UniqueIDFactory.h"

CUniqueID CUniqueIDFactory::nextID()
{
    return CUniqueID(++m_nLastID);
}

CUniqueID CUniqueIDFactory::getDeviceUID(const CDeviceUIDValue& identity)
{
    // A record whose checksum fails would collapse every such device into one serial number.
    if (!identity.isValid())
        return CUniqueID();
    auto [it, added] = m_deviceIDs.try_emplace(identity.getSerialNumber());
    if (added)
        it->second = nextID();
    m_devices[it->second] = identity;
    return it->second;
}

bool CUniqueIDFactory::findDeviceUIDValue(CDeviceUIDValue& identity, const CUniqueID& id) const
{
    const auto it = m_devices.find(id);
    if (it == m_devices.end())
        return false;
    identity = it->second;
    return true;
}

CUniqueID CUniqueIDFactory::getBridgeUID(const CBridgeUIDValue& identity)
{
    auto [it, added] = m_bridgeIDs.try_emplace(identity.m_key);
    if (added) {
        it->second = nextID();
        m_bridges[it->second] = identity;
    } else {
        // The key and the model values stay those first seen; the answer itself is refreshed.
        m_bridges[it->second].m_info = identity.m_info;
    }
    return it->second;
}

bool CUniqueIDFactory::findBridgeInfo(CBridgeUIDValue& identity, const CUniqueID& id) const
{
    const auto it = m_bridges.find(id);
    if (it == m_bridges.end())
        return false;
    identity = it->second;
    return true;
}
