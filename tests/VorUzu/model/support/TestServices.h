#pragma once
// A network service for the model's tests with the test node classes plugged into the factory.
#include "tests/VorUzu/model/support/InstalledServices.h"
#include "tests/VorUzu/model/support/TestNodes.h"

namespace modeltest {

class CTestServices : public CInstalledServices {
public:
    // Channels of created devices listen to the tree unless told otherwise (the benchmark
    // measures dispatch without them).
    explicit CTestServices(bool channelsListen = true)
    {
        m_factory.setBridgeCreator([](const CBridgeTypeInfo& type, int subnet, CEthServer*) -> IBridge* {
            return new CTestBridge(type, subnet);
        });
        for (int c = 0; c < CDeviceFactory::E_NODE_CLASSES; ++c) {
            const auto nodeClass = static_cast<CDeviceFactory::ENodeClass>(c);
            m_factory.setDeviceCreator(nodeClass, [nodeClass, channelsListen](const CDeviceTypeInfo& type, int number) -> IDevice* {
                return new CTestDevice(type, number, nodeClass, channelsListen);
            });
        }
    }
};

} // namespace modeltest
