#pragma once
// Hands out the process-long numbers of physical devices and bridges: the first time an identity
// is seen it gets the next number, later reports of the same identity get the same number back.
// Devices are known by serial number, bridges by identity key; both share one counter, so a
// device and a bridge never share a number. Entries are never removed.
// No lock of its own: every caller reaches it under the network service's tree lock.
#include <cstdint>
#include <map>

#include "VorUzu/model/BridgeUIDValue.h"
#include "VorUzu/model/DeviceUIDValue.h"
#include "VorUzu/model/UniqueID.h"

class CUniqueIDFactory {
public:
    CUniqueIDFactory() = default;
    virtual ~CUniqueIDFactory() = default;
    CUniqueIDFactory(const CUniqueIDFactory&) = delete;
    CUniqueIDFactory& operator=(const CUniqueIDFactory&) = delete;

    // The number of the device with that serial number; the reverse lookup afterwards returns
    // this latest report. A record that fails its check is no identity: the empty identity.
    CUniqueID getDeviceUID(const CDeviceUIDValue& identity);
    bool findDeviceUIDValue(CDeviceUIDValue& identity, const CUniqueID& id) const;

    CUniqueID getBridgeUID(const CBridgeUIDValue& identity);
    bool findBridgeInfo(CBridgeUIDValue& identity, const CUniqueID& id) const;

private:
    CUniqueID nextID();

    std::map<uint32_t, CUniqueID> m_deviceIDs;       // by serial number
    std::map<CUniqueID, CDeviceUIDValue> m_devices;  // by number, the latest report
    std::map<uint32_t, CUniqueID> m_bridgeIDs;       // by identity key
    std::map<CUniqueID, CBridgeUIDValue> m_bridges;  // by number, the latest report
    uint32_t m_nLastID = 0;
};
