/*
 * Translates between a type code and the platform id and model number kept in a configuration
 * node, with the device factory doing the mapping both ways.
 */
#include "VorUzu/model/ConfiguredType.h"

#include "VorUzu/model/INode.h"
#include "VorUzu/model/SubSysServices.h"

void saveConfiguredType(INode& node, int type, const CSTLString& plfKey, const CSTLString& mdlKey)
{
    tagDEV_MODEL_ID model;
    // Without services or a factory nothing fails; the identity is written as it was constructed.
    if (ISubSysServices* services = getSubSysServices()) {
        if (CDeviceFactory* factory = services->getDeviceFactory())
            factory->getModelId(model, type);
    }
    node.setUInt32(plfKey, static_cast<uint32_t>(model.platformId));
    node.setUInt32(mdlKey, static_cast<uint32_t>(model.modelNumber));
}

int loadConfiguredType(INode& node, const CSTLString& plfKey, const CSTLString& mdlKey,
                       const CSTLString& legacyKey)
{
    uint32_t platform = 0;
    // The platform key alone decides which format is read: once it is found, the legacy key is
    // ignored, even if the model number is missing and counts as 0.
    if (!node.getUInt32(plfKey, platform, 0)) {
        uint32_t legacy = 0;
        node.getUInt32(legacyKey, legacy, 0);
        return CDeviceFactory::devTypeFromLegacyCode(legacy);
    }
    uint32_t model = 0;
    node.getUInt32(mdlKey, model, 0);
    int type = 0;
    CDeviceFactory::devTypeFromModel(
        type, tagDEV_MODEL_ID{static_cast<int32_t>(platform), static_cast<int32_t>(model), 0, 0});
    return type;
}
