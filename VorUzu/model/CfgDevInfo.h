#pragma once
// The configured device as its node keeps it.
#include <cstdint>

#include "VorUzu/model/DeviceTypeInfo.h"
#include "VorUzu/model/UniqueID.h"

class CCfgDevInfo : public CDeviceTypeInfo {
public:
    CUniqueID m_uniqueID;          // the bound physical device; empty when none is bound
    int32_t m_nDeviceNumber = 0;   // position within the subnet from 1, not the address
    CSTLString m_strVersion;       // "%d.%d" of the bound device
    CSTLString m_strExtra;
    CSTLString m_strName;          // the device's label
    CSTLString m_strSerialNo;      // "%08d" of the bound device
    int32_t m_nExtra = 0;          // the device's property 21
};
