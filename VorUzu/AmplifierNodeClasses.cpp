/*
 * Registers one creator per platform type code with the device factory, all made from a single
 * template, so the entries differ only in the class they construct.
 */
#include "VorUzu/AmplifierNodeClasses.h"

#include "VorUzu/DeviceP1.h"
#include "VorUzu/DeviceP34.h"
#include "VorUzu/DeviceP38.h"
#include "VorUzu/model/DeviceFactory.h"

namespace {

template <class TDevice>
CDeviceFactory::DeviceCreator creatorOf()
{
    // Captures nothing, as TDevice alone picks the class; the node comes from new and is not kept
    // here, so deleting it falls to the receiver.
    return [](const CDeviceTypeInfo& type, int deviceNumber) -> IDevice* { return new TDevice(type, deviceNumber); };
}

} // namespace

void installAmplifierNodeClasses(CDeviceFactory& factory)
{
    factory.setDeviceCreator(CDeviceFactory::E_NODE_P1, creatorOf<CDeviceP1>());
    factory.setDeviceCreator(CDeviceFactory::E_NODE_P34, creatorOf<CDeviceP34>());
    factory.setDeviceCreator(CDeviceFactory::E_NODE_P38, creatorOf<CDeviceP38>());
}
