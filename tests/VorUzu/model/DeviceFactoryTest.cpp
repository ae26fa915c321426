/*
 * Checks how device type numbers are resolved to records, model identities and node objects. The
 * fixture's services supply a factory whose device creators build test nodes, and these report the
 * node class and channel count they were made with. Lookups fill an object passed in by the
 * caller, so the tests often preload it with other values to see that a failed lookup overwrites
 * them too. Mapping a model or an old number back to a type is static and needs no factory object.
 * The last test builds a factory without creators and plugs in throwing ones to separate running
 * out of memory from other failures.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "VorUzu/model/DeviceFactory.h"
#include "tests/VorUzu/model/support/TestServices.h"

namespace {

using modeltest::CTestDevice;

class DeviceFactoryTest : public testing::Test {
protected:
    // services must be declared before factory, since the reference binds to its member and
    // members are initialised in declaration order.
    modeltest::CTestServices services;
    CDeviceFactory& factory = services.m_factory;
};

TEST_F(DeviceFactoryTest, TypeListsInTheirOrder)
{
    // The list starts with three entries and is reused between calls, so each call has to replace
    // the contents, not append. The bridge type passed in makes no difference to the result: 6, 0
    // and 99 give the same sixteen types, without 6 and 8.
    std::vector<CGenDevTypeInfo> types(3);
    for (int bridgeType : {6, 0, 99}) {
        factory.getDeviceTypes(types, bridgeType);
        std::vector<int> codes;
        for (const CGenDevTypeInfo& t : types)
            codes.push_back(t.m_devType);
        EXPECT_EQ(codes, std::vector<int>({1, 2, 3, 4, 5, 7, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}));
    }
    factory.getBridgeTypes(types);
    ASSERT_EQ(types.size(), 1u);
    EXPECT_EQ(types[0].m_devType, 6);
    EXPECT_TRUE(types[0].m_strModel.isEqual("RBX-24E"));
    EXPECT_TRUE(types[0].m_strManufacturer.isEqual("Harvik AB"));
}

TEST_F(DeviceFactoryTest, TypeRecords)
{
    struct Case {
        int type;
        bool found;
        const char* model;
        int channels;
    };
    const Case cases[] = {
        {1, true, "M90:4", 4},   {7, true, "M30:8V", 8},  {9, true, "M14:8V", 8},
        {11, true, "M7:4V", 4},  {12, true, "VT9500", 2}, {14, true, "VT7000Q", 4},
        {18, true, "VT2500", 2}, {0, false, "Unknown", 0}, {8, false, "Unknown", 0},
        {6, false, "Unknown", 0},  // the bridge is no device type
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        CDeviceTypeInfo info;
        // Preset to -1, so that the 0 expected for an unknown type must have been written by the
        // lookup.
        info.m_nChannels = -1;
        EXPECT_EQ(factory.getDeviceTypeInfo(info, c.type), c.found);
        EXPECT_EQ(info.m_devType, c.found ? c.type : 0);
        EXPECT_TRUE(info.m_strModel.isEqual(c.model));
        EXPECT_TRUE(info.m_strManufacturer.isEqual(c.found ? "Harvik AB" : "Unknown"));
        EXPECT_EQ(info.m_nChannels, c.channels);
    }
    CBridgeTypeInfo bridge;
    EXPECT_TRUE(factory.getBridgeTypeInfo(bridge, 6));
    EXPECT_EQ(bridge.m_nDeviceLimit, 60u);
    // Type 1 is a device, not a bridge. The object still holds the bridge's record from the call
    // above, so this also shows that a failed lookup clears the old limit of 60.
    EXPECT_FALSE(factory.getBridgeTypeInfo(bridge, 1));
    EXPECT_EQ(bridge.m_devType, 0);
    EXPECT_EQ(bridge.m_nDeviceLimit, 0u);
    EXPECT_TRUE(bridge.m_strModel.isEqual("Unknown"));

    CGenDevTypeInfo any;
    // This lookup finds type 6, which getDeviceTypeInfo refuses above.
    EXPECT_TRUE(factory.getTypeInfo(any, 6));
    EXPECT_TRUE(any.m_strModel.isEqual("RBX-24E"));
    EXPECT_FALSE(factory.getTypeInfo(any, 8));
    EXPECT_EQ(any.m_devType, 0);
}

TEST_F(DeviceFactoryTest, ModelIdentities)
{
    struct Case {
        int type;
        tagDEV_MODEL_ID model;
    };
    const Case cases[] = {
        {6, {3, 1, 5, 0}},  {1, {1, 6, 0, 4}}, {17, {5, 6, 0, 2}},
        {15, {5, 4, 0, 1}}, {0, {0, 0, 0, 0}}, {8, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // The nines make sure that the zeros for types 0 and 8 are written by getModelId and not
        // left over.
        tagDEV_MODEL_ID model{9, 9, 9, 9};
        factory.getModelId(model, c.type);
        EXPECT_EQ(model.platformId, c.model.platformId) << c.type;
        EXPECT_EQ(model.modelNumber, c.model.modelNumber) << c.type;
        EXPECT_EQ(model.thirdValue, c.model.thirdValue) << c.type;
        EXPECT_EQ(model.variant, c.model.variant) << c.type;
    }

    struct Support {
        tagDEV_MODEL_ID model;
        bool supported;
    };
    const Support support[] = {
        {{3, 1, 5, 7}, true},   // the bridge, whatever its variant
        {{3, 1, 0, 0}, false},  // the bridge's tag has third value 5
        {{5, 6, 0, 0}, true},   // the variant is not compared
        {{4, 1, 0, 0}, false},  // M26:8V has a table row but no type
        {{1, 201, 0, 0}, false},
    };
    for (const Support& s : support)
        EXPECT_EQ(factory.isSupported(s.model), s.supported) << s.model.platformId << "/" << s.model.modelNumber;
}

TEST_F(DeviceFactoryTest, TypeFromModelAndFromOldTypeNumbers)
{
    struct Case {
        tagDEV_MODEL_ID model;
        int type;
    };
    // Only platform and model number decide here: {1, 6, 3, 3} gives type 1 although that type's
    // own identity is {1, 6, 0, 4}. For the same reason {3, 1, 0, 0} gives the bridge, while
    // isSupported turns that identity down for its third value.
    const Case cases[] = {
        {{1, 6, 3, 3}, 1},   {{1, 1, 0, 4}, 2}, {{4, 5, 1, 1}, 7},  {{3, 1, 0, 0}, 6},
        {{5, 5, 0, 0}, 18},  {{5, 7, 0, 0}, 12}, {{1, 201, 0, 0}, 0}, {{1, 5, 0, 0}, 0},
        {{4, 1, 0, 0}, 0},   {{9, 9, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        int type = -1;
        CDeviceFactory::devTypeFromModel(type, c.model);
        EXPECT_EQ(type, c.type) << c.model.platformId << "/" << c.model.modelNumber;
    }
    struct Legacy {
        unsigned number;
        int type;
    };
    // Old numbers 1 to 5 map to the type one higher, so 5 becomes the bridge type 6. 0 and the
    // numbers from 6 up tried here give 0, the largest 32-bit value among them.
    const Legacy legacy[] = {{0, 0}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 0}, {0xFFFFFFFF, 0}};
    for (const Legacy& l : legacy)
        EXPECT_EQ(CDeviceFactory::devTypeFromLegacyCode(l.number), l.type) << l.number;
}

// The node class follows from a type that a record has; anything else is an unknown device.
TEST_F(DeviceFactoryTest, CreatesTheNodeClassOfTheType)
{
    struct Case {
        int type;
        CDeviceFactory::ENodeClass nodeClass;
        int channels;
    };
    const Case cases[] = {
        {3, CDeviceFactory::E_NODE_P1, 4},       {7, CDeviceFactory::E_NODE_P34, 8},
        {10, CDeviceFactory::E_NODE_P34, 4},     {14, CDeviceFactory::E_NODE_P38, 4},
        {8, CDeviceFactory::E_NODE_UNKNOWN, 0},  {6, CDeviceFactory::E_NODE_UNKNOWN, 0},
        {0, CDeviceFactory::E_NODE_UNKNOWN, 0},  {-3, CDeviceFactory::E_NODE_UNKNOWN, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The factory returns a plain pointer that the caller owns; the unique_ptr frees the node
        // even when an assertion leaves the test early.
        std::unique_ptr<IDevice> device(factory.createDevice(c.type, 5));
        auto* test = dynamic_cast<CTestDevice*>(device.get());
        ASSERT_NE(test, nullptr);
        EXPECT_EQ(test->nodeClass(), c.nodeClass);
        EXPECT_EQ(test->channelCount(), static_cast<size_t>(c.channels));
        const CCfgDevInfo info = test->info().getDevInfo();
        // An unknown device does not keep the type it was asked for, -3 or 6 for example, but
        // reports 0. Its device number is kept.
        EXPECT_EQ(info.m_devType, c.nodeClass == CDeviceFactory::E_NODE_UNKNOWN ? 0 : c.type);
        EXPECT_EQ(info.m_nDeviceNumber, 5);
    }
    std::unique_ptr<IBridge> bridge(factory.createBridge(6, 4));
    ASSERT_NE(bridge, nullptr);
    CCfgBridgeInfo info;
    bridge->getCfgBridgeInfo(info);
    EXPECT_EQ(info.m_nSubnet, 4);
    EXPECT_EQ(info.m_nDeviceLimit, 60u);
    // Unlike createDevice, which makes an unknown node for a type it has no record of,
    // createBridge gives null for anything here that is not a bridge.
    for (int type : {0, 1, 7, 8})
        EXPECT_EQ(factory.createBridge(type, 4), nullptr) << type;
}

// Out of memory is a null node; any other failure of a constructor passes on.
TEST_F(DeviceFactoryTest, CreationFailures)
{
    CDeviceFactory bare(nullptr, nullptr);
    EXPECT_EQ(bare.createDevice(3, 1), nullptr);  // no node class plugged in
    EXPECT_EQ(bare.createBridge(6, 1), nullptr);

    // Type 3 belongs to the P1 node class, so this creator is the one that the next call reaches.
    // The return type is spelled out because a body that only throws would be deduced as void.
    bare.setDeviceCreator(CDeviceFactory::E_NODE_P1, [](const CDeviceTypeInfo&, int) -> IDevice* {
        throw std::bad_alloc();
    });
    EXPECT_EQ(bare.createDevice(3, 1), nullptr);
    // Setting a creator again for the same class replaces the earlier one, so the call below meets
    // the runtime_error and no longer the bad_alloc.
    bare.setDeviceCreator(CDeviceFactory::E_NODE_P1, [](const CDeviceTypeInfo&, int) -> IDevice* {
        throw std::runtime_error("constructor failed");
    });
    EXPECT_THROW(bare.createDevice(3, 1), std::runtime_error);
}

} // namespace
