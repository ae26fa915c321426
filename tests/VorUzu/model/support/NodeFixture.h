#pragma once
// A tree of real bridge nodes and test devices for the tests of the device, channel and bridge
// nodes, with a recorder that hears every change from the start (it is the first listener, so
// it hears a change before the nodes that react to it).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VorUzu/model/DeviceType.h"
#include "VorUzu/model/IChannel.h"
#include "VorUzu/model/UCBridgeP21.h"
#include "core/STLVector.h"
#include "tests/VorUzu/model/support/AmpTestDevice.h"
#include "tests/VorUzu/model/support/NodeTestServices.h"
#include "tests/VorUzu/model/support/Recorder.h"

namespace nodetest {

using modeltest::added;
using modeltest::changed;
using modeltest::Events;
using modeltest::removed;

// Amplifier types by channel count.
inline constexpr int TYPE_2CH = DEVICE_TYPE_NS::E_P38_VT_8500;
inline constexpr int TYPE_4CH = DEVICE_TYPE_NS::E_P1_M70_4;
inline constexpr int TYPE_8CH = DEVICE_TYPE_NS::E_P34_M30_8;
inline constexpr int TYPE_BRIDGE = DEVICE_TYPE_NS::E_P21_RBX24E;

class NodeFixture : public testing::Test {
protected:
    NodeFixture() { root.subscribe(&recorder, PA_ROOT); }
    ~NodeFixture() override { root.unsubscribeAll(&recorder); }

    tagPROP_ADDR_BF addBridge(int subnet)
    {
        tagPROP_ADDR_BF address = PA_NONE;
        EXPECT_TRUE(root.addBridge(address, TYPE_BRIDGE, subnet)) << "subnet " << subnet;
        return address;
    }
    CUCBridgeP21& bridgeAt(tagPROP_ADDR_BF address)
    {
        auto* bridge = dynamic_cast<CUCBridgeP21*>(root.findNode(address));
        EXPECT_NE(bridge, nullptr);
        return *bridge;
    }
    tagPROP_ADDR_BF addDevice(tagPROP_ADDR_BF bridge, int type)
    {
        tagPROP_ADDR_BF address = PA_NONE;
        EXPECT_TRUE(bridgeAt(bridge).addDevice(address, type));
        return address;
    }
    // n devices of the type; their addresses in creation order.
    std::vector<tagPROP_ADDR_BF> addDevices(tagPROP_ADDR_BF bridge, int n, int type = TYPE_2CH)
    {
        std::vector<tagPROP_ADDR_BF> addresses;
        for (int i = 0; i < n; ++i)
            addresses.push_back(addDevice(bridge, type));
        return addresses;
    }
    CAmpTestDevice& deviceAt(tagPROP_ADDR_BF address)
    {
        auto* device = dynamic_cast<CAmpTestDevice*>(root.findNode(address));
        EXPECT_NE(device, nullptr);
        return *device;
    }
    int numberOf(tagPROP_ADDR_BF device)
    {
        CCfgDevInfo info;
        deviceAt(device).getDevInfo(info);
        return info.m_nDeviceNumber;
    }
    // The numbers of the given devices, in the given order.
    std::vector<int> numbersOf(const std::vector<tagPROP_ADDR_BF>& devices)
    {
        std::vector<int> numbers;
        for (tagPROP_ADDR_BF device : devices)
            numbers.push_back(numberOf(device));
        return numbers;
    }
    std::vector<tagPROP_ADDR_BF> devicesOf(tagPROP_ADDR_BF bridge)
    {
        CSTLVector<tagPROP_ADDR_BF> list;
        root.getDevices(list, bridge);
        return {list.data(), list.data() + list.size()};
    }
    std::vector<tagPROP_ADDR_BF> channelsOf(tagPROP_ADDR_BF device)
    {
        CSTLVector<tagPROP_ADDR_BF> list;
        root.getChannels(list, device);
        return {list.data(), list.data() + list.size()};
    }
    static tagPROP_ADDR_BF channel(tagPROP_ADDR_BF device, uint32_t number) { return withChannel(device, number); }

    bool boolAt(tagPROP_ADDR_BF node, int index)
    {
        bool value = false;
        EXPECT_TRUE(root.getPropertyByAddr(makePA(node, index), value)) << std::hex << node.raw << " " << index;
        return value;
    }
    int intAt(tagPROP_ADDR_BF node, int index)
    {
        int value = 0;
        EXPECT_TRUE(root.getPropertyByAddr(makePA(node, index), value)) << std::hex << node.raw << " " << index;
        return value;
    }
    std::string textAt(tagPROP_ADDR_BF node, int index)
    {
        CSTLString value;
        EXPECT_TRUE(root.getPropertyByAddr(makePA(node, index), value)) << std::hex << node.raw << " " << index;
        return value.c_str();
    }
    bool set(tagPROP_ADDR_BF node, int index, bool value) { return root.setPropertyByAddr(makePA(node, index), value); }
    bool setText(tagPROP_ADDR_BF node, int index, const char* text)
    {
        return root.setPropertyByAddr(makePA(node, index), static_cast<const IString&>(CSTLString(text)));
    }

    CNodeTestServices services;
    CRoot& root = services.root();
    modeltest::CRecorder recorder;
};

} // namespace nodetest
