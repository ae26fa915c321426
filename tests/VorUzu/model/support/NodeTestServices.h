#pragma once
// A network service for tests of the device, channel and bridge nodes: a device factory whose
// creators build model bridges and test devices, and the one root.
#include <memory>

#include "VorUzu/model/Root.h"
#include "tests/VorUzu/model/support/InstalledServices.h"

namespace nodetest {

class CNodeTestServices : public modeltest::CInstalledServices {
public:
    CNodeTestServices();
    ~CNodeTestServices() override;

    CRoot& root() { return *m_pRoot; }
    CDeviceFactory& factory() { return m_factory; }

    // Refuses every device creation while set, as a factory out of memory would.
    void refuseDevices(bool refuse) { m_bRefuseDevices = refuse; }

private:
    std::unique_ptr<CRoot> m_pRoot;
    bool m_bRefuseDevices = false;
};

} // namespace nodetest
