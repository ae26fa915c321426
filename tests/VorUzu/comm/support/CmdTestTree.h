#pragma once
// A small network tree for the command module tests: a network service with the unique-identity
// factory, a device factory that creates the model's bridge node and plain amplifier nodes, and
// the one root, installed as the process's service while the fixture lives. The locks do
// nothing: the tests drive the modules on one thread.
#include "VorUzu/model/DeviceFactory.h"
#include "VorUzu/model/DeviceType.h"
#include "VorUzu/model/ISubSysServices.h"
#include "VorUzu/model/Root.h"
#include "VorUzu/model/SubSysServices.h"
#include "VorUzu/model/UCBridgeP21.h"
#include "VorUzu/model/UCDevice.h"
#include "VorUzu/model/UniqueIDFactory.h"
#include "tests/VorUzu/support/IdleServices.h"

#include <gtest/gtest.h>

#include <memory>

namespace cmdtest {

// An amplifier node as the model builds it, without a driver behind it.
class CAmpNode : public CUCDevice {
public:
    using CUCDevice::CUCDevice;
    bool synchronize(bool, bool) override { return false; }
};

class CTreeServices : public nettest::CIdleServices {
public:
    CTreeServices()
        : m_pPrevious(setSubSysServices(this)),
          m_pFactory(std::make_unique<CDeviceFactory>(nullptr, &m_uids))
    {
        m_pFactory->setBridgeCreator([](const CBridgeTypeInfo& type, int subnet, CEthServer*) -> IBridge* {
            return new CUCBridgeP21(type, subnet);
        });
        for (int nodeClass = 0; nodeClass < CDeviceFactory::E_NODE_CLASSES; ++nodeClass)
            m_pFactory->setDeviceCreator(static_cast<CDeviceFactory::ENodeClass>(nodeClass),
                                         [](const CDeviceTypeInfo& type, int number) -> IDevice* {
                                             return new CAmpNode(type, number);
                                         });
        m_pRoot = std::make_unique<CRoot>();
    }
    ~CTreeServices() override
    {
        m_pRoot.reset();
        m_pFactory.reset();
        setSubSysServices(m_pPrevious);
    }
    CTreeServices(const CTreeServices&) = delete;
    CTreeServices& operator=(const CTreeServices&) = delete;

    CRoot& root() { return *m_pRoot; }

    CDeviceFactory* getDeviceFactory() override { return m_pFactory.get(); }
    CUniqueIDFactory* getUniqueIDFactory() override { return &m_uids; }

private:
    ISubSysServices* m_pPrevious;
    CUniqueIDFactory m_uids;
    std::unique_ptr<CDeviceFactory> m_pFactory;
    std::unique_ptr<CRoot> m_pRoot;
};

// Amplifier types by channel count.
inline constexpr int TYPE_2CH = DEVICE_TYPE_NS::E_P38_VT_8500;
inline constexpr int TYPE_4CH = DEVICE_TYPE_NS::E_P1_M70_4;
inline constexpr int TYPE_8CH = DEVICE_TYPE_NS::E_P34_M30_8;

class TreeFixture : public testing::Test {
protected:
    tagPROP_ADDR_BF addBridge(int subnet)
    {
        tagPROP_ADDR_BF address = PA_NONE;
        EXPECT_TRUE(root.addBridge(address, DEVICE_TYPE_NS::E_P21_RBX24E, subnet));
        return address;
    }
    IBridge& bridgeAt(tagPROP_ADDR_BF address) { return *dynamic_cast<IBridge*>(root.findNode(address)); }
    tagPROP_ADDR_BF addDevice(tagPROP_ADDR_BF bridge, int type)
    {
        tagPROP_ADDR_BF address = PA_NONE;
        EXPECT_TRUE(bridgeAt(bridge).addDevice(address, type));
        return address;
    }
    IDevice& deviceAt(tagPROP_ADDR_BF address) { return *dynamic_cast<IDevice*>(root.findNode(address)); }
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
    void set(tagPROP_ADDR_BF node, int index, bool value)
    {
        EXPECT_TRUE(root.setPropertyByAddr(makePA(node, index), value)) << std::hex << node.raw << " " << index;
    }

    CTreeServices services;
    CRoot& root = services.root();
};

} // namespace cmdtest
