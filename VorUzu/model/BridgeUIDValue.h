#pragma once
// A bridge's discovery answer with the key that identifies the bridge (its identity value) and
// its model identity widened to 32-bit values.
#include <cstdint>

#include "VorUzu/model/BridgeInfo.h"

class CBridgeUIDValue {
public:
    CBridgeUIDValue() = default;
    explicit CBridgeUIDValue(const CBridgeInfo& info)
        : m_info(info), m_key(info.m_identity),
          m_model{info.m_model[0], info.m_model[1], info.m_model[2], info.m_model[3]}
    {
    }
    virtual ~CBridgeUIDValue() = default;
    CBridgeUIDValue(const CBridgeUIDValue&) = default;
    CBridgeUIDValue& operator=(const CBridgeUIDValue&) = default;

    CBridgeInfo m_info;
    uint32_t m_key = 0;
    int32_t m_model[4] = {0, 0, 0, 0};
};
