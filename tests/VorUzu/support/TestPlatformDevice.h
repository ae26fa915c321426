#pragma once
// An amplifier platform for the device base's tests: the switch bridging it reports is set by
// the test, it records the switch bytes it is given and the records it is asked to decode, and
// its bridge is a sender and a session collector that the test supplies.
//
// DeviceFixture puts these devices into a small tree (every device type creates one, with the
// P34 parameter block for P34 types and the P1 block otherwise) and makes identities of
// physical amplifiers known to the service's identity factory.
#include "VorUzu/DeviceCommon.h"
#include "tests/VorUzu/comm/support/CmdTestTree.h"

#include <functional>
#include <string>
#include <vector>

namespace devtest {

class CTestPlatformDevice : public CDeviceCommon {
public:
    struct STakenSwitches {
        std::vector<unsigned char> bytes;
        bool intoConfiguration;
    };

    CTestPlatformDevice(const SPlatform& platform, const CGenDevTypeInfo& type, int number);

    void takeSwitchBytes(const CSTLVector<unsigned char>& bytes, bool intoConfiguration) override;
    bool isPhysicallyBridged(int channel) override { return pairFlag(physicalPairs, channel); }
    bool isConfiguredBridged(int channel) override { return pairFlag(configuredPairs, channel); }
    void decodeChannelStatus(CMDProcSet::CMDCluster&) override { decoded.push_back('C'); }
    void decodeDeviceStatus(CMDProcSet::CMDCluster&) override { decoded.push_back('D'); }

    ISendSync* getBridgeSender() override { return sender; }
    bool collectBridgeSession() override { return collect ? collect() : false; }

    using CDeviceCommon::channelFlags;
    using CDeviceCommon::generator;
    using CDeviceCommon::m_bSwitchBitSeen;
    using CDeviceCommon::m_bSwitchReadDue;
    using CDeviceCommon::mute;
    using CDeviceCommon::power;
    using CDeviceCommon::solo;
    using CDeviceCommon::switchReader;
    int state() const { return m_nLastConnState; }

    // Bridged pairs by their first channel's index (pair of channels 1-2 at 0, 3-4 at 1, ...).
    std::vector<bool> configuredPairs = std::vector<bool>(4, false);
    std::vector<bool> physicalPairs = std::vector<bool>(4, false);
    std::vector<STakenSwitches> taken;
    std::string decoded;  // 'C' channel part, 'D' device part, in call order
    ISendSync* sender = nullptr;
    std::function<bool()> collect;

private:
    static bool pairFlag(const std::vector<bool>& pairs, int channel);
};

class DeviceFixture : public cmdtest::TreeFixture {
protected:
    DeviceFixture();

    CTestPlatformDevice& testDevice(tagPROP_ADDR_BF address)
    {
        return dynamic_cast<CTestPlatformDevice&>(deviceAt(address));
    }
    // The identity of a physical amplifier of that type and serial number, known to the
    // service's identity factory.
    CUniqueID identity(int type, uint32_t serial);
    // Adds a device and binds it to a new identity with that serial; online when asked.
    tagPROP_ADDR_BF addBoundDevice(tagPROP_ADDR_BF bridge, int type, uint32_t serial, bool online);

    // When not 0, devices created from now on get this many channels whatever their type says
    // (no model has an odd count).
    int channelsOverride = 0;
};

} // namespace devtest
