#pragma once
// The driver node of a platform P38 amplifier (type codes 12 to 18, two or four channels A to D).
#include "VorUzu/AmpStatusLayout.h"
#include "VorUzu/DevicePlatform.h"
#include "VorUzu/IDeviceP38UI.h"

struct SPlatformP38 {
    using Switches = CDIPSwitchesP38;
    using Match = CDIPSwitchMatchP38;
    using UI = IDeviceP38UI;
    static constexpr const CDeviceCommon::SPlatform& PARAMETERS = CDeviceCommon::PLATFORM_P38;
    static const SAmpStatusLayout& layout() { return SAmpStatusLayout::FOUR_CHANNEL; }
    // Switches read from the amplifier are taken into the configuration with every VPL code
    // raised to the lowest one the model allows.
    static void adoptPhysical(Switches& switches) { switches.clampDIPVPL(); }
    static constexpr bool PHYSICAL_FIRST = false;
    static constexpr const char* SOURCE_FILE = "VorUzu\\DeviceP38";
};

extern template class CDevicePlatform<SPlatformP38>;

class CDeviceP38 : public CDevicePlatform<SPlatformP38> {
public:
    // type: the model's type record (its channel count); deviceNumber: the position on the subnet.
    CDeviceP38(const CDeviceTypeInfo& type, int deviceNumber) : CDevicePlatform(type, deviceNumber) {}
};
