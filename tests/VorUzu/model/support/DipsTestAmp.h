#pragma once
// An amplifier stand-in that owns the configured DIP-switch set of its platform and stores it
// as the drivers' amplifier classes do: on saving it adds the child element "dips" (a child that
// cannot be added is an internal error) and lets the set save into it, then runs the device's
// own save; on loading it looks the child up (a device element without one is refused), lets
// the set load from it, then runs the device's own load. So "dips" comes before the channels.
#include "VorUzu/model/DIPSwitchSet.h"
#include "VorUzu/model/DIPSwitchesP1.h"
#include "VorUzu/model/DIPSwitchesP34.h"
#include "VorUzu/model/DIPSwitchesP38.h"
#include "VorUzu/model/DeviceFactory.h"
#include "VorUzu/model/INode.h"
#include "core/Exception.h"
#include "core/KeyStrings.h"
#include "tests/VorUzu/model/support/AmpTestDevice.h"

namespace nodetest {

// The platform-independent face, for code that walks devices of every platform.
class IDipsOwner {
public:
    virtual CDIPSwitchSet& configuredDips() = 0;

protected:
    ~IDipsOwner() = default;
};

template <class TDips>
class CDipsTestAmp : public CAmpTestDevice, public IDipsOwner {
public:
    CDipsTestAmp(const CDeviceTypeInfo& type, int number)
        : CAmpTestDevice(type, number), m_dips(static_cast<unsigned>(type.m_nChannels), type.m_devType)
    {
    }

    TDips& dips() { return m_dips; }
    CDIPSwitchSet& configuredDips() override { return m_dips; }

    void save(INode& node) override
    {
        INode* child = node.addNode(KEY_DEV_DIPS);
        if (!child)
            HARVEX_THROW_UNEXPECTED();
        m_dips.save(*child);
        CUCDevice::save(node);
    }
    void load(INode& node) override
    {
        INode* child = node.findNode(KEY_DEV_DIPS);
        if (!child)
            HARVEX_THROW_UNEXPECTED();
        m_dips.load(*child);
        CUCDevice::load(node);
    }

private:
    TDips m_dips;
};

// Lets the factory create the stand-ins for the three amplifier platforms.
inline void installDipsTestAmps(CDeviceFactory& factory)
{
    factory.setDeviceCreator(CDeviceFactory::E_NODE_P1, [](const CDeviceTypeInfo& type, int number) -> IDevice* {
        return new CDipsTestAmp<CDIPSwitchesP1>(type, number);
    });
    factory.setDeviceCreator(CDeviceFactory::E_NODE_P34, [](const CDeviceTypeInfo& type, int number) -> IDevice* {
        return new CDipsTestAmp<CDIPSwitchesP34>(type, number);
    });
    factory.setDeviceCreator(CDeviceFactory::E_NODE_P38, [](const CDeviceTypeInfo& type, int number) -> IDevice* {
        return new CDipsTestAmp<CDIPSwitchesP38>(type, number);
    });
}

} // namespace nodetest
