#pragma once
// An amplifier platform for the device base's tests: the switch bridging it reports is set by
// the test, it records the switch bytes it is given and the records it is asked to decode, and
// its bridge is a sender and a session collector that the test supplies.
#include "VorUzu/DeviceCommon.h"
#include "VorUzu/model/DeviceFactory.h"
#include "VorUzu/model/UniqueID.h"
#include "VorUzu/model/UniqueIDFactory.h"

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

    // Records the bytes; takes them when acceptSwitches says so.
    bool takeSwitchBytes(const CSTLVector<unsigned char>& bytes, bool intoConfiguration) override;
    bool isPhysicallyBridged(int channel) override { return pairFlag(physicalPairs, channel); }
    bool isConfiguredBridged(int channel) override { return pairFlag(configuredPairs, channel); }
    void decodeChannelStatus(CMDProcSet::CMDCluster&, CBindingHub::SStatusState&) override { decoded.push_back('C'); }
    void decodeDeviceStatus(CMDProcSet::CMDCluster&, CBindingHub::SStatusState&) override { decoded.push_back('D'); }

    ISendSync* getBridgeSender() override { return sender; }
    bool collectBridgeSession() override { return collect ? collect() : false; }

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
    std::vector<STakenSwitches> taken;  // every switch read handed to the platform
    bool acceptSwitches = true;
    std::string decoded;  // 'C' channel part, 'D' device part, in call order
    ISendSync* sender = nullptr;
    std::function<bool()> collect;

private:
    static bool pairFlag(const std::vector<bool>& pairs, int channel);
};

// Makes every device type the factory creates one of these (with the P34 parameter block for P34
// types and the P1 block otherwise); when channelsOverride is not 0 at creation, with that many
// channels whatever the type says.
void installTestPlatformDevices(CDeviceFactory& factory, const int& channelsOverride);

// The identity of a physical amplifier of that type and serial number, known to the factory.
CUniqueID platformIdentity(CUniqueIDFactory& identities, int type, uint32_t serial);

} // namespace devtest
