#pragma once
// The driver node of a platform P34 amplifier (type codes 7 and 9 to 11, four or eight channels A to H).
#include "VorUzu/AmpStatusLayout.h"
#include "VorUzu/DevicePlatform.h"
#include "VorUzu/IDeviceP34UI.h"

struct SPlatformP34 {
    using Switches = CDIPSwitchesP34;
    using Match = CDIPSwitchMatchP34;
    using UI = IDeviceP34UI;
    static constexpr const CDeviceCommon::SPlatform& PARAMETERS = CDeviceCommon::PLATFORM_P34;
    static const SAmpStatusLayout& layout() { return SAmpStatusLayout::EIGHT_CHANNEL; }
    // Switches read from the amplifier are taken into the configuration as they are.
    static void adoptPhysical(Switches&) {}
    static constexpr bool PHYSICAL_FIRST = false;
    static constexpr const char* SOURCE_FILE = "VorUzu\\DeviceP34";
};

extern template class CDevicePlatform<SPlatformP34>;

class CDeviceP34 : public CDevicePlatform<SPlatformP34> {
public:
    // type: the model's type record (its channel count); deviceNumber: the position on the subnet.
    CDeviceP34(const CDeviceTypeInfo& type, int deviceNumber) : CDevicePlatform(type, deviceNumber) {}
};
