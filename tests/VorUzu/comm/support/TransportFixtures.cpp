/*
 * Installs the fixture as the current service and restores its predecessor on destruction.
 */
#include "TransportFixtures.h"

#include "VorUzu/model/SubSysServices.h"

namespace transport_test {

TestServices::TestServices() : m_pPrevious(setSubSysServices(this))
{
}

TestServices::~TestServices()
{
    setSubSysServices(m_pPrevious);
}

} // namespace transport_test
