#pragma once
// One bridge as its answer to a discovery query describes it. The fields are filled in this
// order from the answer; their meaning is the one bridges and the program agree on. The search
// adds the other addresses that answered with the same identity.
#include <cstdint>
#include <vector>

#include "core/STLString.h"

class CBridgeInfo {
public:
    CBridgeInfo() = default;
    virtual ~CBridgeInfo() = default;
    CBridgeInfo(const CBridgeInfo&) = default;
    CBridgeInfo& operator=(const CBridgeInfo&) = default;

    // The bridge's model identity: platform id, model number, third value, variant.
    uint16_t m_model[4] = {0, 0, 0, 0};
    uint32_t m_ipAddress = 0;
    uint32_t m_adapterId = 0;         // the local adapter that received the answer
    uint32_t m_identity = 0;          // serial number; distinguishes one bridge from another
    uint32_t m_subnet = 0;
    bool m_bVersionCompatible = false;
    uint32_t m_deviceCount = 0;
    CSTLString m_version;
    bool m_bVersionMark = false;
    CSTLString m_name;                // also the protection text
    bool m_bProtected = false;        // the bridge offers secure connections
    // Further addresses that claimed the identity in the same search, after m_ipAddress: a
    // connection that m_ipAddress does not accept tries them in this order.
    std::vector<uint32_t> m_otherAddresses;
};
