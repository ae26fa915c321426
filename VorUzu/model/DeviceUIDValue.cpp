/*
 * Copies the record's bytes first, because the getters then read them from this object to find the
 * type code.
 */
#include "VorUzu/model/DeviceUIDValue.h"

#include "VorUzu/model/DeviceFactory.h"

CDeviceUIDValue& CDeviceUIDValue::operator=(const CDeviceInfoF4& record)
{
    CDeviceInfoF4::operator=(record);
    const tagDEV_MODEL_ID model{getPlatformId(), getModelNumber(), getModelSubField(), getVariant()};
    int type = 0;
    CDeviceFactory::devTypeFromModel(type, model);
    m_devType = type;
    return *this;
}
