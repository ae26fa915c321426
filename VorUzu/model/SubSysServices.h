#pragma once
// The process-wide access to the network service. The service installs itself when it is
// created (tests install a test implementation); node code, identity values and command
// modules reach its parts through these accessors.
#include "VorUzu/model/ISubSysServices.h"
#include "VorUzu/model/DeviceFactory.h"

namespace subsys_detail {
inline ISubSysServices* g_pServices = nullptr;
} // namespace subsys_detail

// Installs the service of the process (null removes it) and returns the one it replaces.
inline ISubSysServices* setSubSysServices(ISubSysServices* services)
{
    ISubSysServices* previous = subsys_detail::g_pServices;
    subsys_detail::g_pServices = services;
    return previous;
}

// The network service, or null while none is installed.
inline ISubSysServices* getSubSysServices()
{
    return subsys_detail::g_pServices;
}

// The service's device factory as the root creates bridges through it; null without one.
inline IBridgeFactory* getBridgeFactory()
{
    ISubSysServices* services = getSubSysServices();
    return services ? services->getDeviceFactory() : nullptr;
}

// The service's device factory as bridge nodes create devices through it; null without one.
inline IDeviceFactory* getDeviceFactory()
{
    ISubSysServices* services = getSubSysServices();
    return services ? services->getDeviceFactory() : nullptr;
}
