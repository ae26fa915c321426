#pragma once
// A bridge found by discovery, as the user's bridge search lists it.
#include <cstdint>

#include "VorUzu/model/UniqueID.h"
#include "core/STLString.h"

class CPhysBridgeInfo {
public:
    CPhysBridgeInfo() = default;
    virtual ~CPhysBridgeInfo() = default;
    CPhysBridgeInfo(const CPhysBridgeInfo&) = default;
    CPhysBridgeInfo& operator=(const CPhysBridgeInfo&) = default;

    CUniqueID m_uniqueID;
    CSTLString m_strIPAddress;     // dotted "%d.%d.%d.%d"
    int32_t m_nSubnet = 0;         // as the bridge reports it
    bool m_bSupported = false;     // the factory supports the bridge's model identity
    CSTLString m_strManufacturer;
    CSTLString m_strModel;
    CSTLString m_strExtra;
    CSTLString m_strSerialNo;      // "%08d"
    uint32_t m_nDeviceCount = 0;   // devices the bridge reports on its subnet
    bool m_bVersionCompatible = false;  // the program supports the bridge's firmware version
    CSTLString m_strVersion;       // the bridge's firmware version text
    bool m_bVersionMark = false;   // the bridge marks its firmware (a test build)
    bool m_bProtected = false;     // the bridge offers secure connections; m_strExtra is the protection text
    // The other addresses that answered the same search with this bridge's identity, dotted and
    // separated by ", "; empty when the bridge answered alone. Anyone on the network can repeat an
    // identity, so going online tries these when m_strIPAddress does not accept.
    CSTLString m_strOtherAddresses;
    // How many addresses answered with the identity, m_strIPAddress included: more than it and
    // m_strOtherAddresses name when a flood claimed it; at least that many when
    // m_bMoreAddresses.
    uint32_t m_nAddressCount = 1;
    bool m_bMoreAddresses = false;
};
