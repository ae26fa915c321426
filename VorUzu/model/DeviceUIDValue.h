#pragma once
// A device's identity record together with the type code that its model identity maps to.
#include <cstdint>

#include "VorUzu/model/DeviceInfoF4.h"

class CDeviceUIDValue : public CDeviceInfoF4 {
public:
    CDeviceUIDValue() = default;
    CDeviceUIDValue(const CDeviceUIDValue&) = default;
    CDeviceUIDValue& operator=(const CDeviceUIDValue&) = default;
    // Takes the record's bytes and the type code of the model identity they report.
    CDeviceUIDValue& operator=(const CDeviceInfoF4& record);

    int32_t getDevType() const { return m_devType; }

private:
    int32_t m_devType = 0;
};
