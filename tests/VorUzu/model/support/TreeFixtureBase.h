#pragma once
// The part every tree fixture of the network model's tests shares: a network service that owns
// the root, helpers that build bridges and devices in it and find them again as the node classes
// the service creates, and property reads and writes by node address. A helper that cannot do
// what it is asked reports it to the running test.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VorUzu/model/DeviceType.h"
#include "VorUzu/model/IBridge.h"
#include "VorUzu/model/IDevice.h"
#include "VorUzu/model/Root.h"
#include "core/STLString.h"
#include "core/STLVector.h"

namespace modeltest {

// Amplifier types by channel count, and the bridge type.
inline constexpr int TYPE_2CH = DEVICE_TYPE_NS::E_P38_VT_8500;
inline constexpr int TYPE_4CH = DEVICE_TYPE_NS::E_P1_M70_4;
inline constexpr int TYPE_8CH = DEVICE_TYPE_NS::E_P34_M30_8;
inline constexpr int TYPE_BRIDGE = DEVICE_TYPE_NS::E_P21_RBX24E;

// An address spelt out by its raw bits.
inline constexpr tagPROP_ADDR_BF A(uint32_t raw) { return tagPROP_ADDR_BF(raw); }

// Services: the network service, installed while it lives, with root(); Bridge and Device: the
// node classes its factory creates.
template <class Services, class Bridge, class Device>
class TreeFixtureBase : public testing::Test {
protected:
    tagPROP_ADDR_BF addBridge(int subnet)
    {
        tagPROP_ADDR_BF address = PA_NONE;
        EXPECT_TRUE(root.addBridge(address, TYPE_BRIDGE, subnet)) << "subnet " << subnet;
        return address;
    }
    Bridge& bridgeAt(tagPROP_ADDR_BF address)
    {
        auto* bridge = dynamic_cast<Bridge*>(root.findNode(address));
        EXPECT_NE(bridge, nullptr) << std::hex << address.raw;
        return *bridge;
    }
    tagPROP_ADDR_BF addDevice(tagPROP_ADDR_BF bridge, int type)
    {
        tagPROP_ADDR_BF address = PA_NONE;
        EXPECT_TRUE(bridgeAt(bridge).addDevice(address, type)) << "type " << type;
        return address;
    }
    Device& deviceAt(tagPROP_ADDR_BF address)
    {
        auto* device = dynamic_cast<Device*>(root.findNode(address));
        EXPECT_NE(device, nullptr) << std::hex << address.raw;
        return *device;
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

    bool boolAt(tagPROP_ADDR_BF node, int index) { return valueAt<bool>(node, index); }
    int intAt(tagPROP_ADDR_BF node, int index) { return valueAt<int>(node, index); }
    std::string textAt(tagPROP_ADDR_BF node, int index) { return valueAt<CSTLString>(node, index).c_str(); }
    // False where the tree refuses the value; some tests want that.
    bool set(tagPROP_ADDR_BF node, int index, bool value) { return root.setPropertyByAddr(makePA(node, index), value); }
    bool setText(tagPROP_ADDR_BF node, int index, const char* text)
    {
        return root.setPropertyByAddr(makePA(node, index), static_cast<const IString&>(CSTLString(text)));
    }

    Services services;
    CRoot& root = services.root();

private:
    template <class Value>
    Value valueAt(tagPROP_ADDR_BF node, int index)
    {
        Value value{};
        EXPECT_TRUE(root.getPropertyByAddr(makePA(node, index), value)) << std::hex << node.raw << " " << index;
        return value;
    }
};

} // namespace modeltest
