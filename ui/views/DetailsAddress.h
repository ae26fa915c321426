#pragma once
// The addresses whose details can be shown: a bridge, a device or one of its channels. Each
// shows the pages of its node, the bridge or the device.
#include "VorUzu/model/PropAddr.h"

constexpr bool isDeviceOrChannelAddr(tagPROP_ADDR_BF a)
{
    return a.bridge() != 0 && a.device() != 0 && a.propIndex() == 0;
}

constexpr bool isDetailsAddr(tagPROP_ADDR_BF a) { return isBridgeAddr(a) || isDeviceOrChannelAddr(a); }

// The bridge or device whose pages show the address; PA_NONE for any other address.
constexpr tagPROP_ADDR_BF detailsNodeOf(tagPROP_ADDR_BF a)
{
    if (isBridgeAddr(a))
        return a;
    return isDeviceOrChannelAddr(a) ? withDevice(a, a.device()) : PA_NONE;
}
