#pragma once
// The device type codes and the model identity that hardware reports about itself.
#include <cstdint>

// Type codes select the node class: 1-5 platform P1, 7-11 platform P34, 12-18 platform P38,
// 6 the bridge, anything else (8 included) the unknown device. Other parts select behaviour
// by these exact numbers, so they are not in model-number order.
namespace DEVICE_TYPE_NS {
enum EDeviceType : int32_t {
    E_UNKNOWN_DEVICE = 0,
    E_P1_M90_4 = 1,
    E_P1_M70_4 = 2,
    E_P1_M50_4 = 3,
    E_P1_M34_4 = 4,
    E_P1_M18_4 = 5,
    E_P21_RBX24E = 6,
    E_P34_M30_8 = 7,
    E_P34_M14_8 = 9,
    E_P34_M14_4 = 10,
    E_P34_M7_4 = 11,
    E_P38_VT_9500 = 12,
    E_P38_VT_8500 = 13,
    E_P38_VT_7000_Q = 14,
    E_P38_VT_6000 = 15,
    E_P38_VT_4500 = 16,
    E_P38_VT_4000_Q = 17,
    E_P38_VT_2500 = 18,
};
} // namespace DEVICE_TYPE_NS

// Platform ids of the model identity.
inline constexpr int32_t PLATFORM_P1 = 1;
inline constexpr int32_t PLATFORM_BRIDGE = 3;
inline constexpr int32_t PLATFORM_P34 = 4;
inline constexpr int32_t PLATFORM_P38 = 5;

// The model identity: what hardware reports and what configuration files store.
struct tagDEV_MODEL_ID {
    int32_t platformId = 0;
    int32_t modelNumber = 0;
    int32_t thirdValue = 0;
    int32_t variant = 0;
};
