#pragma once
// The driver node of a platform P1 amplifier (type codes 1 to 5, four channels A to D).
#include "VorUzu/AmpStatusLayout.h"
#include "VorUzu/DevicePlatform.h"
#include "VorUzu/IDeviceP1UI.h"

struct SPlatformP1 {
    using Switches = CDIPSwitchesP1;
    using Match = CDIPSwitchMatchP1;
    using UI = IDeviceP1UI;
    static constexpr const CDeviceCommon::SPlatform& PARAMETERS = CDeviceCommon::PLATFORM_P1;
    static const SAmpStatusLayout& layout() { return SAmpStatusLayout::FOUR_CHANNEL; }
    // Switches read from the amplifier are taken into the configuration as they are: the set
    // has no lowest VPL code.
    static void adoptPhysical(Switches&) {}
    static constexpr bool PHYSICAL_FIRST = true;
    static constexpr const char* SOURCE_FILE = "VorUzu\\DeviceP1";
};

extern template class CDevicePlatform<SPlatformP1>;

class CDeviceP1 : public CDevicePlatform<SPlatformP1> {
public:
    // type: the model's type record (its channel count); deviceNumber: the position on the subnet.
    CDeviceP1(const CDeviceTypeInfo& type, int deviceNumber) : CDevicePlatform(type, deviceNumber) {}
};
