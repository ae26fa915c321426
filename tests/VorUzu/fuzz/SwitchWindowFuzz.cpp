// Arbitrary answers to the read of an amplifier's DIP-switch window, taken as the physical
// switches of each platform and of each of its models: decoding never reads past the bytes,
// the switches adopted into the configuration match the physical ones except where the model
// forbids a setting, and a set read from an amplifier survives the configuration file (saved
// and loaded back equal), whatever codes it holds.
//
// Only an answer of the platform's switch byte count reaches the decoder (the physical switch
// controller refuses every other count); the window read sees every answer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "VorUzu/DeviceCommon.h"
#include "VorUzu/DeviceP1.h"
#include "VorUzu/DeviceP34.h"
#include "VorUzu/DeviceP38.h"
#include "VorUzu/DIPSwitchControllerPlatform.h"
#include "VorUzu/comm/MemoryRead.h"
#include "document/XMLDocument.h"
#include "platform/XmlDom.h"
#include "tests/VorUzu/fuzz/FuzzInput.h"
#include "tests/VorUzu/fuzz/MemoryReplySender.h"

namespace {

constexpr uint8_t SWITCH_MEMORY_TYPE = 3;

struct SModel {
    unsigned channels;
    int type;
};

// The set decoded from the bytes: adopted as the configuration, compared, saved and loaded.
template <class TPlatform>
void takeSwitches(const CSHIP::CBytes& bytes, const SModel& model)
{
    using Switches = typename TPlatform::Switches;
    if (static_cast<std::size_t>(bytes.size()) != DIPSwitchPlatform<Switches>::SWITCH_BYTES)
        return;
    Switches physical(model.channels, model.type);
    physical.decodeSwitchBytes(bytes.data());
    for (unsigned channel = 0; channel <= model.channels + 1; ++channel)
        physical.getBridged(channel);

    Switches adopted = physical;
    TPlatform::adoptPhysical(adopted);
    typename TPlatform::Match match(model.channels);
    match.compare(adopted, physical);
    // Adopting changes nothing but settings the model does not allow.
    if (adopted == physical && (match.hasAnyMajorDifference() || match.hasAnyMinorDifference()))
        std::abort();

    static constexpr std::string_view ELEMENT = "<dips/>";
    platform::XmlDocument dom;
    if (!dom.parse(std::as_bytes(std::span(ELEMENT))))
        std::abort();
    CXMLDocument container(5);
    INode* node = container.wrapNode(dom.documentElement());
    physical.save(*node);
    Switches loaded(model.channels, model.type);
    loaded.load(*node);
    if (!(loaded == physical))
        std::abort();
}

template <class TPlatform>
void readWindow(fuzzdrv::CMemoryReplySender& bridge, std::initializer_list<SModel> models)
{
    const uint32_t deviceNumber = 1;
    const CDeviceCommon::SPlatform& parameters = TPlatform::PARAMETERS;
    CMemoryRead window(nullptr, deviceNumber, SWITCH_MEMORY_TYPE, parameters.switchAddress, parameters.switchBytes,
                       false);
    CSHIP::CBytes bytes;
    if (!window.readSync(bridge, bytes))
        return;
    for (const SModel& model : models)
        takeSwitches<TPlatform>(bytes, model);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    fuzzdrv::CInput input(data, size);
    fuzzdrv::CMemoryReplySender bridge(input);
    while (!input.empty()) {
        switch (input.byte() % 3) {
        case 0:
            readWindow<SPlatformP1>(bridge, {{4, 1}, {4, 2}, {4, 5}});
            break;
        case 1:
            readWindow<SPlatformP38>(bridge, {{2, 12}, {4, 14}, {4, 15}, {4, 17}, {2, 18}});
            break;
        default:
            readWindow<SPlatformP34>(bridge, {{4, 7}, {8, 9}, {8, 10}, {4, 11}});
            break;
        }
    }
    return 0;
}
