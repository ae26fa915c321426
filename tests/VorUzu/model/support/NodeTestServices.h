#pragma once
// A network service for tests of the device, channel and bridge nodes: a device factory whose
// creators build model bridges and test devices, a unique-identity factory and the one root.
// It installs itself as the process's service while it lives. The locks are no-ops: the tests
// run on one thread.
#include <memory>

#include "VorUzu/model/DeviceFactory.h"
#include "VorUzu/model/ISubSysServices.h"
#include "VorUzu/model/Root.h"
#include "VorUzu/model/UniqueIDFactory.h"
#include "tests/VorUzu/support/IdleServices.h"

namespace nodetest {

class CNodeTestServices : public nettest::CIdleServices {
public:
    CNodeTestServices();
    ~CNodeTestServices() override;
    CNodeTestServices(const CNodeTestServices&) = delete;
    CNodeTestServices& operator=(const CNodeTestServices&) = delete;

    CRoot& root() { return *m_pRoot; }
    CDeviceFactory& factory() { return *m_pFactory; }

    // Refuses every device creation while set, as a factory out of memory would.
    void refuseDevices(bool refuse) { m_bRefuseDevices = refuse; }

    CDeviceFactory* getDeviceFactory() override { return m_pFactory.get(); }
    CUniqueIDFactory* getUniqueIDFactory() override { return &m_uidFactory; }

private:
    ISubSysServices* m_pPrevious;
    CUniqueIDFactory m_uidFactory;
    std::unique_ptr<CDeviceFactory> m_pFactory;
    std::unique_ptr<CRoot> m_pRoot;
    bool m_bRefuseDevices = false;
};

} // namespace nodetest
