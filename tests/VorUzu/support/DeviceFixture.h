#pragma once
// Puts the device base's test platforms (TestPlatformDevice.h) into a small tree and makes
// identities of physical amplifiers known to the service's identity factory.
#include "tests/VorUzu/comm/support/CmdTestTree.h"
#include "tests/VorUzu/support/TestPlatformDevice.h"

#include "VorUzu/model/UniqueIDFactory.h"

#include <gtest/gtest.h>

namespace devtest {

class DeviceFixture : public cmdtest::TreeFixture {
protected:
    DeviceFixture() { installTestPlatformDevices(*services.getDeviceFactory(), channelsOverride); }

    CTestPlatformDevice& testDevice(tagPROP_ADDR_BF address)
    {
        return dynamic_cast<CTestPlatformDevice&>(deviceAt(address));
    }
    // The identity of a physical amplifier of that type and serial number, known to the
    // service's identity factory.
    CUniqueID identity(int type, uint32_t serial)
    {
        return platformIdentity(*services.getUniqueIDFactory(), type, serial);
    }
    // Adds a device and binds it to a new identity with that serial; online when asked.
    tagPROP_ADDR_BF addBoundDevice(tagPROP_ADDR_BF bridge, int type, uint32_t serial, bool online)
    {
        const tagPROP_ADDR_BF address = addDevice(bridge, type);
        CTestPlatformDevice& device = testDevice(address);
        EXPECT_TRUE(device.bind(identity(type, serial)));
        if (online)
            device.setOnline(true);
        return address;
    }

    // When not 0, devices created from now on get this many channels whatever their type says
    // (no model has an odd count).
    int channelsOverride = 0;
};

} // namespace devtest
