#pragma once
// A device found on a subnet, as the bridge driver reports it from the bridge's topology.
#include <cstdint>

#include "VorUzu/model/UniqueID.h"
#include "core/STLString.h"

class CPhysDevInfo {
public:
    CPhysDevInfo() = default;
    virtual ~CPhysDevInfo() = default;
    CPhysDevInfo(const CPhysDevInfo&) = default;
    CPhysDevInfo& operator=(const CPhysDevInfo&) = default;

    bool m_bMalfunction = false;
    CUniqueID m_uniqueID;
    int32_t m_nDeviceNumber = 0;   // the device's number on the subnet
    CSTLString m_strManufacturer;  // from the factory's type record of the device's type
    CSTLString m_strModel;
    CSTLString m_strVersion;
    CSTLString m_strSerialNo;
    uint32_t m_nChannels = 0;      // of the device's type
    int32_t m_nBridgeAddr = 0;
};
