#pragma once
// The amplifiers the bridge simulator puts behind each bridge unless told otherwise, in topology
// order, as the tests configure them. The serials are those behind the first bridge. Also the
// bridges' own serial numbers unless told otherwise.
#include <cstdint>

#include "VorUzu/model/DeviceType.h"

namespace bridgesim {

struct SimAmp {
    uint32_t serial;
    int type;
    uint32_t channels;
};

constexpr SimAmp kDefaultAmps[] = {
    {1001, DEVICE_TYPE_NS::E_P1_M70_4, 4},
    {1002, DEVICE_TYPE_NS::E_P1_M70_4, 4},
    {1003, DEVICE_TYPE_NS::E_P38_VT_7000_Q, 4},
    {1004, DEVICE_TYPE_NS::E_P34_M30_8, 8},
};

// The serial number of the first bridge (--bridge-serial-base); each further bridge, in address
// order, has the next one. The bridges' names (--name) and subnets do not change them.
constexpr uint32_t kFirstBridgeSerial = 500001;

} // namespace bridgesim
