#include "tests/VorUzu/model/support/NodeTestServices.h"

#include "VorUzu/model/UCBridgeP21.h"
#include "tests/VorUzu/model/support/AmpTestDevice.h"

namespace nodetest {

CNodeTestServices::CNodeTestServices()
{
    m_factory.setBridgeCreator([](const CBridgeTypeInfo& type, int subnet, CEthServer*) -> IBridge* {
        return new CUCBridgeP21(type, subnet);
    });
    const auto createDevice = [this](const CDeviceTypeInfo& type, int number) -> IDevice* {
        return m_bRefuseDevices ? nullptr : new CAmpTestDevice(type, number);
    };
    for (int nodeClass = 0; nodeClass < CDeviceFactory::E_NODE_CLASSES; ++nodeClass)
        m_factory.setDeviceCreator(static_cast<CDeviceFactory::ENodeClass>(nodeClass), createDevice);
    m_pRoot = std::make_unique<CRoot>();
}

// The tree goes first: removing its nodes still reaches the factory and the installed service.
CNodeTestServices::~CNodeTestServices() = default;

} // namespace nodetest
