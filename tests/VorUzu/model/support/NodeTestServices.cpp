#include "tests/VorUzu/model/support/NodeTestServices.h"

#include "VorUzu/model/SubSysServices.h"
#include "VorUzu/model/UCBridgeP21.h"
#include "tests/VorUzu/model/support/AmpTestDevice.h"

namespace nodetest {

CNodeTestServices::CNodeTestServices()
    : m_pPrevious(setSubSysServices(this)),
      m_pFactory(std::make_unique<CDeviceFactory>(nullptr, &m_uidFactory))
{
    m_pFactory->setBridgeCreator([](const CBridgeTypeInfo& type, int subnet, CEthServer*) -> IBridge* {
        return new CUCBridgeP21(type, subnet);
    });
    const auto createDevice = [this](const CDeviceTypeInfo& type, int number) -> IDevice* {
        return m_bRefuseDevices ? nullptr : new CAmpTestDevice(type, number);
    };
    for (int nodeClass = 0; nodeClass < CDeviceFactory::E_NODE_CLASSES; ++nodeClass)
        m_pFactory->setDeviceCreator(static_cast<CDeviceFactory::ENodeClass>(nodeClass), createDevice);
    m_pRoot = std::make_unique<CRoot>();
}

CNodeTestServices::~CNodeTestServices()
{
    // The tree goes first: removing its nodes still reaches the factory and the root.
    m_pRoot.reset();
    m_pFactory.reset();
    setSubSysServices(m_pPrevious);
}

} // namespace nodetest
