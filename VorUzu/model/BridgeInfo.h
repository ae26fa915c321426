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
    // Further addresses that claimed the identity in the same search, after m_ipAddress.
    std::vector<uint32_t> m_otherAddresses;
    // An address where this bridge accepted a connection before, which answered the search:
    // m_ipAddress or one of m_otherAddresses; 0 when none did. A connection tries it first, and
    // when it answers, accepting or refusing, no other address; otherwise m_ipAddress, then the
    // other addresses in turn.
    uint32_t m_provenAddress = 0;
    // How many addresses answered with the identity, m_ipAddress included: may be more than
    // those named; at least that many when m_bMoreAddresses (counting stopped at a bound).
    uint32_t m_addressCount = 1;
    bool m_bMoreAddresses = false;
};
