/*
 * Puts test-controlled amplifier devices into a device factory and builds physical identities to
 * match. The installed creators choose the P34 or P1 parameter block by type, and the devices log
 * what they are handed and answer from values that the test sets. An identity is made by filling a
 * raw record, adding its checksum, parsing it back and asking the identity factory for its ID.
 */
#include "tests/VorUzu/support/TestPlatformDevice.h"

#include "VorUzu/model/DeviceInfoF4.h"
#include "VorUzu/model/DeviceUIDValue.h"
#include "VorUzu/model/UniqueIDFactory.h"
#include "tests/VorUzu/model/support/IdentityRecord.h"
#include "tests/platform/support/Failures.h"

namespace devtest {

namespace {

bool isP34(int type)
{
    return type == DEVICE_TYPE_NS::E_P34_M30_8 || type == DEVICE_TYPE_NS::E_P34_M14_8 ||
           type == DEVICE_TYPE_NS::E_P34_M14_4 || type == DEVICE_TYPE_NS::E_P34_M7_4;
}

// (platform id, model number) that the identity record reports for the type.
struct SModel {
    int type;
    uint16_t platform;
    uint16_t model;
};
// A type needs a row here before platformIdentity can be used for it; isP34 knows more types than
// this table lists.
constexpr SModel kModels[] = {
    {DEVICE_TYPE_NS::E_P1_M70_4, 1, 1},
    {DEVICE_TYPE_NS::E_P1_M50_4, 1, 2},
    {DEVICE_TYPE_NS::E_P34_M30_8, 4, 5},
    {DEVICE_TYPE_NS::E_P34_M14_4, 4, 3},
    {DEVICE_TYPE_NS::E_P38_VT_8500, 5, 1},
    {DEVICE_TYPE_NS::E_P38_VT_7000_Q, 5, 3},
};

} // namespace

CTestPlatformDevice::CTestPlatformDevice(const SPlatform& platform, const CGenDevTypeInfo& type, int number)
    : CDeviceCommon(platform, type, number)
{
}

bool CTestPlatformDevice::takeSwitchBytes(const CSTLVector<unsigned char>& bytes, bool intoConfiguration)
{
    // Recorded before the answer, so the test also sees the reads that the device refuses.
    taken.push_back({std::vector<unsigned char>(bytes.begin(), bytes.end()), intoConfiguration});
    return acceptSwitches;
}

bool CTestPlatformDevice::pairFlag(const std::vector<bool>& pairs, int channel)
{
    // Channels 3 and 4 both give index 1. Channel 0 would also give index 0, because the division
    // rounds towards zero, hence the separate lower bound. Channels past the last pair count as
    // not bridged.
    const auto pair = static_cast<size_t>((channel - 1) / 2);
    return channel >= 1 && pair < pairs.size() && pairs[pair];
}

void installTestPlatformDevices(CDeviceFactory& factory, const int& channelsOverride)
{
    for (int nodeClass = 0; nodeClass < CDeviceFactory::E_NODE_CLASSES; ++nodeClass)
        factory.setDeviceCreator(
            static_cast<CDeviceFactory::ENodeClass>(nodeClass), [&channelsOverride](const CDeviceTypeInfo& type, int number) -> IDevice* {
                CDeviceTypeInfo made = type;
                if (channelsOverride != 0)
                    made.m_nChannels = channelsOverride;
                return new CTestPlatformDevice(isP34(type.m_devType) ? CDeviceCommon::PLATFORM_P34
                                                                     : CDeviceCommon::PLATFORM_P1,
                                               made, number);
            });
}

CUniqueID platformIdentity(CUniqueIDFactory& identities, int type, uint32_t serial)
{
    // A type without a row keeps platform 0 and model 0, which the type check below is there to
    // report.
    SModel named{type, 0, 0};
    for (const SModel& model : kModels)
        if (model.type == type)
            named = model;
    uint8_t bytes[CDeviceInfoF4::RECORD_LENGTH] = {};
    modeltest::writeIdentity(bytes, serial, named.platform, named.model);
    // The checksum goes in last, after the fields it is computed from.
    bytes[14] = CDeviceInfoF4::computeChecksum(bytes);
    CDeviceInfoF4 record;
    SUPPORT_EXPECT(record.setRaw(bytes, sizeof bytes));
    CDeviceUIDValue value;
    value = record;
    SUPPORT_EXPECT(value.getDevType() == type) << "the test's model table lacks the type " << type;
    return identities.getDeviceUID(value);
}

} // namespace devtest
