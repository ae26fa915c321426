#pragma once
// The configured bridge as its node keeps it. Connecting it to a bridge found on the network
// copies the found bridge's identity, address, texts and subnet into it.
#include <cstdint>

#include "VorUzu/model/BridgeTypeInfo.h"
#include "VorUzu/model/UniqueID.h"

class CCfgBridgeInfo : public CBridgeTypeInfo {
public:
    CUniqueID m_uniqueID;
    CSTLString m_strIPAddress;     // dotted "%d.%d.%d.%d"
    int32_t m_nSubnet = 0;         // unique among the bridges
    CSTLString m_strExtra;         // a further text the physical bridge reports
    CSTLString m_strSerialNo;      // "%08d"
};
