#pragma once
// The largest network the program plans for, built through the network service as a user
// would: 63 bridges of 60 eight-channel amplifiers (30,240 channels), the All group holding
// every channel and the System power group every amplifier, and per bridge an output group of
// its channels and a power group of its amplifiers. Shared by the tests and the benchmarks of
// the configuration file; free of any test framework.

#include "VorUzu/Network.h"
#include "VorUzu/model/DeviceType.h"
#include "core/STLString.h"
#include "core/STLVector.h"

namespace nettest {

inline constexpr int LARGEST_BRIDGES = 63;
inline constexpr int LARGEST_DEVICES_PER_BRIDGE = 60;

// False as soon as the service refuses a step.
inline bool buildLargestNetwork(CNetwork& network)
{
    tagPROP_ADDR_BF all, system;
    if (!network.addGroup(CSTLString("All"), all) || !network.addPwrGroup(CSTLString("System"), system))
        return false;
    for (int subnet = 1; subnet <= LARGEST_BRIDGES; ++subnet) {
        tagPROP_ADDR_BF bridge, group, power;
        if (!network.addBridge(bridge, DEVICE_TYPE_NS::E_P21_RBX24E, subnet))
            return false;
        CSTLString name;
        name.format("Subnet %d", subnet);
        if (!network.addGroup(name, group) || !network.addPwrGroup(name, power))
            return false;
        for (int d = 0; d < LARGEST_DEVICES_PER_BRIDGE; ++d) {
            tagPROP_ADDR_BF device;
            if (!network.addDevice(device, DEVICE_TYPE_NS::E_P34_M30_8, bridge) ||
                !network.addPwrGroupMember(system, device) || !network.addPwrGroupMember(power, device))
                return false;
            CSTLVector<tagPROP_ADDR_BF> channels;
            if (!network.getChannels(channels, device))
                return false;
            for (int32_t c = 0; c < channels.size(); ++c) {
                if (!network.setGroupMember(all, channels[c], true) || !network.setGroupMember(group, channels[c], true))
                    return false;
            }
        }
    }
    return true;
}

} // namespace nettest
