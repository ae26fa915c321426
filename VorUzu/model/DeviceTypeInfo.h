#pragma once
#include <cstdint>

#include "VorUzu/model/GenDevTypeInfo.h"

// An amplifier type: its number of output channels (0 for the unknown device).
class CDeviceTypeInfo : public CGenDevTypeInfo {
public:
    int32_t m_nChannels = 0;
};
