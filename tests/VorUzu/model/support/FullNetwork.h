#pragma once
// The largest network the program addresses, built from the model's own node classes (bridges,
// devices with their channels, output and power groups), so that benchmarks measure the real
// subscriptions and the real configuration content: 63 bridges of 60 amplifiers of 8 channels
// (30,240 channels), and with groups the All group of every channel, the system power group of
// every amplifier, and per bridge one output group of its channels and one power group of its
// amplifiers.
#include <memory>

#include "VorUzu/model/DeviceFactory.h"
#include "VorUzu/model/IGroup.h"
#include "VorUzu/model/Root.h"
#include "VorUzu/model/UCBridgeP21.h"
#include "tests/VorUzu/model/support/AmpTestDevice.h"
#include "tests/VorUzu/model/support/InstalledServices.h"

namespace modeltest {

// A service whose factory makes the model's bridge and a concrete model device.
class CModelNodeServices : public CInstalledServices {
public:
    CModelNodeServices()
    {
        m_factory.setBridgeCreator([](const CBridgeTypeInfo& type, int subnet, CEthServer*) -> IBridge* {
            return new CUCBridgeP21(type, subnet);
        });
        for (int nodeClass = 0; nodeClass < CDeviceFactory::E_NODE_CLASSES; ++nodeClass) {
            m_factory.setDeviceCreator(static_cast<CDeviceFactory::ENodeClass>(nodeClass),
                                       [](const CDeviceTypeInfo& type, int number) -> IDevice* {
                                           return new nodetest::CAmpTestDevice(type, number);
                                       });
        }
    }
};

inline constexpr int FULL_BRIDGES = 63;
inline constexpr int FULL_DEVICES = 60;
inline constexpr int FULL_CHANNELS = FULL_BRIDGES * FULL_DEVICES * 8;

// Fills the empty tree of the root; false when a node was refused.
inline bool buildFullNetwork(CRoot& root, bool withGroups)
{
    tagPROP_ADDR_BF all = PA_NONE;
    tagPROP_ADDR_BF system = PA_NONE;
    if (withGroups && !(root.createOutputGroup(all) && root.createPwrGroup(system)))
        return false;
    const auto group = [&root](tagPROP_ADDR_BF address) { return dynamic_cast<IGroup*>(root.findNode(address)); };
    for (int subnet = 1; subnet <= FULL_BRIDGES; ++subnet) {
        tagPROP_ADDR_BF bridge = PA_NONE;
        if (!root.addBridge(bridge, DEVICE_TYPE_NS::E_P21_RBX24E, subnet))
            return false;
        tagPROP_ADDR_BF subnetGroup = PA_NONE;
        tagPROP_ADDR_BF subnetPower = PA_NONE;
        if (withGroups && !(root.createOutputGroup(subnetGroup) && root.createPwrGroup(subnetPower)))
            return false;
        auto* node = dynamic_cast<IBridge*>(root.findNode(bridge));
        for (int d = 0; d < FULL_DEVICES; ++d) {
            tagPROP_ADDR_BF device = PA_NONE;
            if (!node->addDevice(device, DEVICE_TYPE_NS::E_P34_M30_8))
                return false;
            if (!withGroups)
                continue;
            group(system)->addMember(device);
            group(subnetPower)->addMember(device);
            CSTLVector<tagPROP_ADDR_BF> channels;
            root.getChannels(channels, device);
            for (const tagPROP_ADDR_BF& channel : channels) {
                group(all)->addMember(channel);
                group(subnetGroup)->addMember(channel);
            }
        }
    }
    return true;
}

} // namespace modeltest
