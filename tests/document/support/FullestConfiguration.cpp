/*
 * Builds the configuration in one pass through the facade: all groups and power groups first, then
 * each bridge with its devices, and every new device joins its groups before the next is added.
 * The group addresses are read once, ahead of the bridges, and reused for every device.
 */
#include "tests/document/support/FullestConfiguration.h"

#include "VorUzu/model/DeviceType.h"
#include "core/STLString.h"
#include "core/STLVector.h"
#include "tests/VorUzu/support/LargestNetwork.h"

namespace doctest {

bool buildFullestConfiguration(CVorUzuFacade& facade)
{
    using PA = tagPROP_ADDR_BF;
    // Added until the model refuses one: every group number it hands out is taken.
    for (PA added; facade.addGroup(CSTLString("Zone"), added);) {
    }
    for (PA added; facade.addPwrGroup(CSTLString("Rack"), added);) {
    }
    CSTLVector<PA> groups, pwrGroups, channels;
    if (!facade.getGroups(groups) || !facade.getPwrGroups(pwrGroups))
        return false;
    // Subnets count from 1 and the last one is included, so the final bridge gets LARGEST_BRIDGES
    // itself as its subnet number.
    for (int subnet = 1; subnet <= nettest::LARGEST_BRIDGES; ++subnet) {
        PA bridge;
        if (!facade.addBridge(bridge, DEVICE_TYPE_NS::E_P21_RBX24E, subnet))
            return false;
        for (int d = 0; d < nettest::LARGEST_DEVICES_PER_BRIDGE; ++d) {
            PA device;
            if (!facade.addDevice(device, DEVICE_TYPE_NS::E_P34_M30_8, bridge) || !facade.getChannels(channels, device))
                return false;
            for (int32_t g = 0; g < pwrGroups.size(); ++g) {
                if (!facade.addPwrGroupMember(pwrGroups[g], device))
                    return false;
            }
            // Power groups take the device as a whole, output groups take it channel by channel.
            for (int32_t c = 0; c < channels.size(); ++c) {
                for (int32_t g = 0; g < groups.size(); ++g) {
                    if (!facade.setGroupMember(groups[g], channels[c], true))
                        return false;
                }
            }
        }
    }
    return true;
}

} // namespace doctest
