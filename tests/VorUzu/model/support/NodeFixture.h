#pragma once
// A tree of real bridge nodes and test devices for the tests of the device, channel and bridge
// nodes, with a recorder that hears every change from the start (it is the first listener, so
// it hears a change before the nodes that react to it).
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "VorUzu/model/CfgBridgeInfo.h"
#include "VorUzu/model/IChannel.h"
#include "VorUzu/model/UCBridgeP21.h"
#include "tests/VorUzu/model/support/AmpTestDevice.h"
#include "tests/VorUzu/model/support/ConfigContent.h"
#include "tests/VorUzu/model/support/NodeTestServices.h"
#include "tests/VorUzu/model/support/Recorder.h"
#include "tests/VorUzu/model/support/TreeFixtureBase.h"

namespace nodetest {

using modeltest::added;
using modeltest::changed;
using modeltest::Events;
using modeltest::removed;

using modeltest::TYPE_2CH;
using modeltest::TYPE_4CH;
using modeltest::TYPE_8CH;
using modeltest::TYPE_BRIDGE;

class NodeFixture : public modeltest::TreeFixtureBase<CNodeTestServices, CUCBridgeP21, CAmpTestDevice> {
protected:
    NodeFixture() { root.subscribe(&recorder, PA_ROOT); }
    ~NodeFixture() override { root.unsubscribeAll(&recorder); }

    // n devices of the type; their addresses in creation order.
    std::vector<tagPROP_ADDR_BF> addDevices(tagPROP_ADDR_BF bridge, int n, int type = TYPE_2CH)
    {
        std::vector<tagPROP_ADDR_BF> addresses;
        for (int i = 0; i < n; ++i)
            addresses.push_back(addDevice(bridge, type));
        return addresses;
    }
    int numberOf(tagPROP_ADDR_BF device)
    {
        CCfgDevInfo info;
        deviceAt(device).getDevInfo(info);
        return info.m_nDeviceNumber;
    }
    std::vector<tagPROP_ADDR_BF> bridges() { return modeltest::bridgesOf(root); }
    // What a configuration file stores of a bridge and of a channel, as a line of text without
    // addresses (loading gives new ones).
    std::string bridgeText(tagPROP_ADDR_BF bridge)
    {
        CCfgBridgeInfo info;
        bridgeAt(bridge).getCfgBridgeInfo(info);
        std::ostringstream out;
        out << "bridge " << info.m_devType << " subnet " << info.m_nSubnet << " '" << textAt(bridge, I_CANVAS_LABEL)
            << "' mute " << boolAt(bridge, I_SUBNET_MUTE_IND) << " all " << boolAt(bridge, I_SUBNET_MUTE_ALL)
            << " solo " << boolAt(bridge, I_SOLO_ACTIVE) << " serial '" << info.m_strSerialNo.c_str() << "'\n";
        return out.str();
    }
    std::string channelText(tagPROP_ADDR_BF ch)
    {
        std::ostringstream out;
        out << "  channel '" << textAt(ch, I_CANVAS_LABEL) << "' mute " << boolAt(ch, I_MUTE_IND) << " total "
            << boolAt(ch, I_MUTE_IND_TOT) << " subnet " << intAt(ch, I_MUTE_SUBNET_SUM) << " solo "
            << boolAt(ch, I_SOLO_IND) << boolAt(ch, I_SOLO_TOT) << " bridged " << boolAt(ch, I_BRIDGE) << "\n";
        return out.str();
    }
    // A device of any class (deviceAt: of the test's own amplifier class).
    IDevice& nodeAt(tagPROP_ADDR_BF address)
    {
        auto* device = dynamic_cast<IDevice*>(root.findNode(address));
        EXPECT_NE(device, nullptr) << std::hex << address.raw;
        return *device;
    }
    // Everything a configuration file holds of the tree, in file order, without addresses
    // (loading gives new ones); deviceDetail adds a device's further lines.
    std::string configurationText(const std::function<std::string(IDevice&)>& deviceDetail = {})
    {
        std::ostringstream out;
        out << "solo " << boolAt(PA_ROOT, I_SOLO_ACTIVE) << "\n";
        for (tagPROP_ADDR_BF bridge : bridges()) {
            out << bridgeText(bridge);
            for (tagPROP_ADDR_BF address : devicesByNumber(bridge)) {
                IDevice& device = nodeAt(address);
                CCfgDevInfo dev;
                device.getDevInfo(dev);
                out << " device " << dev.m_nDeviceNumber << " type " << dev.m_devType << " "
                    << dev.m_strManufacturer.c_str() << " " << dev.m_strModel.c_str() << " '" << dev.m_strName.c_str()
                    << "' power " << boolAt(address, I_DESIRED_PWR_ON) << " serial '" << dev.m_strSerialNo.c_str()
                    << "' version '" << dev.m_strVersion.c_str() << "' channels " << device.getChannelCount() << "\n";
                if (deviceDetail)
                    out << deviceDetail(device);
                for (tagPROP_ADDR_BF ch : channelsOf(address))
                    out << channelText(ch);
            }
        }
        return out.str();
    }
    // A bridge's devices in ascending configured position.
    std::vector<tagPROP_ADDR_BF> devicesByNumber(tagPROP_ADDR_BF bridge) { return modeltest::devicesByNumber(root, bridge); }
    // The numbers of the given devices, in the given order.
    std::vector<int> numbersOf(const std::vector<tagPROP_ADDR_BF>& devices)
    {
        std::vector<int> numbers;
        for (tagPROP_ADDR_BF device : devices)
            numbers.push_back(numberOf(device));
        return numbers;
    }

    modeltest::CRecorder recorder;
};

} // namespace nodetest
