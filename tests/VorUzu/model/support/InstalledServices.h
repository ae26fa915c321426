#pragma once
// The part every network service of the model's tests and benchmarks shares: the unique-identity
// factory and the device factory, installed as the service of the process for the object's
// lifetime. The locks do nothing: the tests run on one thread. No ticker and no meter data
// service: groups register no source. Subclasses plug their node classes into the factory.
#include "VorUzu/model/DeviceFactory.h"
#include "VorUzu/model/ISubSysServices.h"
#include "tests/VorUzu/model/support/IdleServices.h"
#include "VorUzu/model/SubSysServices.h"
#include "VorUzu/model/UniqueIDFactory.h"

namespace modeltest {

class CInstalledServices : public nettest::CIdleServices {
public:
    CInstalledServices() : m_factory(nullptr, &m_uids), m_pPrevious(setSubSysServices(this)) {}
    ~CInstalledServices() override { setSubSysServices(m_pPrevious); }
    CInstalledServices(const CInstalledServices&) = delete;
    CInstalledServices& operator=(const CInstalledServices&) = delete;

    CDeviceFactory* getDeviceFactory() override { return &m_factory; }
    CUniqueIDFactory* getUniqueIDFactory() override { return &m_uids; }

    CUniqueIDFactory m_uids;
    CDeviceFactory m_factory;

private:
    ISubSysServices* m_pPrevious;
};

} // namespace modeltest
