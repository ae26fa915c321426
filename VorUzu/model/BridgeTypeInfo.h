#pragma once
#include <cstdint>

#include "VorUzu/model/GenDevTypeInfo.h"

// A bridge type: the most devices one subnet of it may hold.
class CBridgeTypeInfo : public CGenDevTypeInfo {
public:
    uint32_t m_nDeviceLimit = 0;
};
