#pragma once
// How bridge nodes create device nodes and learn the device types.
#include <vector>

#include "VorUzu/model/DeviceTypeInfo.h"

class IDevice;

class IDeviceFactory {
public:
    virtual ~IDeviceFactory() = default;
    // Empties the list, then one record per device type; every bridge type supports every
    // device type, so the bridge type is not consulted.
    virtual void getDeviceTypes(std::vector<CGenDevTypeInfo>& types, const int& bridgeType) = 0;
    // A new device node of that type with that device number, owned by the caller. A code that
    // no device type has gives an unknown device; null only when memory runs out.
    virtual IDevice* createDevice(const int& type, int deviceNumber) = 0;
    // False, with type 0, the unknown texts and 0 channels, when no device type has the code.
    virtual bool getDeviceTypeInfo(CDeviceTypeInfo& info, const int& type) = 0;
};
