#pragma once
// The configured bridge as its node keeps it. Connecting it to a bridge found on the network
// copies the found bridge's identity, address, software version and serial number into it.
#include <cstdint>

#include "VorUzu/model/BridgeTypeInfo.h"
#include "VorUzu/model/UniqueID.h"

class CCfgBridgeInfo : public CBridgeTypeInfo {
public:
    CUniqueID m_uniqueID;
    CSTLString m_strIPAddress;     // dotted "%d.%d.%d.%d"
    int32_t m_nSubnet = 0;         // unique among the bridges
    CSTLString m_strVersion;       // the software version the connected bridge reports; not stored
    CSTLString m_strSerialNo;      // "%08d"
};
