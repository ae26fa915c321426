#pragma once
// A root with the test service installed, and helpers that build a small tree.
#include <gtest/gtest.h>

#include "VorUzu/model/Root.h"
#include "tests/VorUzu/model/support/Recorder.h"
#include "tests/VorUzu/model/support/TestServices.h"

namespace modeltest {

// Type codes used by the tree tests: a two-channel and a four-channel amplifier.
inline constexpr int TYPE_2CH = DEVICE_TYPE_NS::E_P38_VT_8500;
inline constexpr int TYPE_4CH = DEVICE_TYPE_NS::E_P1_M70_4;

class TreeFixture : public testing::Test {
protected:
    // The root's destruction is heard too; hooks of a test must not run then.
    void TearDown() override { root.unsubscribeAll(&recorder); }

    tagPROP_ADDR_BF addBridge(int subnet)
    {
        tagPROP_ADDR_BF address = PA_NONE;
        EXPECT_TRUE(root.addBridge(address, DEVICE_TYPE_NS::E_P21_RBX24E, subnet));
        return address;
    }
    CTestBridge& bridgeAt(tagPROP_ADDR_BF address)
    {
        auto* bridge = dynamic_cast<CTestBridge*>(root.findNode(address));
        EXPECT_NE(bridge, nullptr);
        return *bridge;
    }
    tagPROP_ADDR_BF addDevice(tagPROP_ADDR_BF bridge, int type)
    {
        tagPROP_ADDR_BF address = PA_NONE;
        EXPECT_TRUE(bridgeAt(bridge).addDevice(address, type));
        return address;
    }
    CTestDevice& deviceAt(tagPROP_ADDR_BF address)
    {
        auto* device = dynamic_cast<CTestDevice*>(root.findNode(address));
        EXPECT_NE(device, nullptr);
        return *device;
    }
    // A new group of the kind registered at the first free number; the root owns it then.
    tagPROP_ADDR_BF addGroup(uint32_t kind)
    {
        auto* group = new CTestGroup;
        const bool registered = kind == GROUP_KIND_OUTPUT ? root.registerGroup(group) : root.registerPwrGroup(group);
        if (!registered) {
            delete group;
            return PA_NONE;
        }
        return group->getNodeAddr();
    }
    static tagPROP_ADDR_BF channelOf(tagPROP_ADDR_BF device, uint32_t number)
    {
        return withChannel(device, number);
    }

    CTestServices services;
    CRecorder recorder;
    CRoot root;
};

} // namespace modeltest
