// A whole configuration through a real configuration file: bridges, amplifiers of the three
// platforms with their channels and configured DIP switches, and unknown devices, saved, cleared,
// loaded back and compared field by field, every switch included; a second save of the loaded
// configuration gives the same file byte for byte.
#include <filesystem>
#include <functional>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VorUzu/model/DeviceUnknown.h"
#include "core/KeyStrings.h"
#include "document/XMLDocument.h"
#include "tests/VorUzu/model/support/DipsTestAmp.h"
#include "tests/VorUzu/model/support/NodeFixture.h"
#include "tests/platform/support/TempFolder.h"

namespace nodetest {
namespace {

namespace fs = std::filesystem;

// Switch bytes that set almost every switch away from its default.
const uint8_t THREE_SWITCH_BYTES[] = {0x2E, 0xD1, 0x45};
const uint8_t SIX_SWITCH_BYTES[] = {0x2D, 0x9C, 0x8E, 0x31, 0x79, 0x06};

// Every value of a switch set, through its public face.
std::string dipsText(CDIPSwitchSet& set)
{
    std::ostringstream out;
    out << "  dips type " << set.getDevType() << " channels " << set.getChannelCount() << " fan "
        << set.getFanMasked();
    if (auto* common = dynamic_cast<CDIPSwitchSetCommonGain*>(&set))
        out << " gain " << common->getDIPGain() << " option " << common->getOptionActive();
    auto* p34 = dynamic_cast<CDIPSwitchesP34*>(&set);
    if (p34)
        out << " gpi " << p34->getGPIMode() << " communication " << p34->getCommunicationMode();
    out << "\n";
    for (unsigned channel = 1; channel <= set.getChannelCount(); ++channel) {
        out << "   " << channel << ": bridged " << set.getBridged(channel) << " vpl " << set.getDIPVPL(channel)
            << " (" << set.getVPLVoltage(channel, false) << " V) mode " << set.getMode(channel);
        if (p34)
            out << " gain " << p34->getDIPGain(channel) << " hp " << p34->getHPFilterMode(channel);
        out << "\n";
    }
    return out.str();
}

// A check that a device holds the same switch set as the given device does now.
template <class TDips>
std::function<bool(IDevice&)> sameSwitchesAs(IDevice& device)
{
    auto* amp = dynamic_cast<CDipsTestAmp<TDips>*>(&device);
    if (!amp)
        return nullptr;
    return [copy = amp->dips()](IDevice& other) {
        auto* loaded = dynamic_cast<CDipsTestAmp<TDips>*>(&other);
        return loaded && loaded->dips() == copy;
    };
}

class ConfigRoundTrip : public NodeFixture {
protected:
    ConfigRoundTrip()
    {
        installDipsTestAmps(services.factory());
        services.factory().setDeviceCreator(CDeviceFactory::E_NODE_UNKNOWN,
                                            [](const CDeviceTypeInfo& type, int number) -> IDevice* {
                                                return new CDeviceUnknown(type, number);
                                            });
    }
    template <class TDips>
    TDips& dipsOf(tagPROP_ADDR_BF address)
    {
        auto* amp = dynamic_cast<CDipsTestAmp<TDips>*>(&nodeAt(address));
        EXPECT_NE(amp, nullptr);
        return amp->dips();
    }

    void saveFile(const fs::path& path)
    {
        CXMLDocument document(5);
        modeltest::saveContent(root, document);
        ASSERT_TRUE(document.saveFile(path));
    }
    void loadFile(const fs::path& path)
    {
        CXMLDocument document(5);
        ASSERT_EQ(document.loadFile(path), CXMLDocument::LOAD_VERIFIED);
        ASSERT_TRUE(modeltest::loadContent(root, document));
    }

    // Everything the configuration holds, in file order, without addresses; every switch too.
    std::string snapshot()
    {
        return configurationText([](IDevice& device) {
            auto* owner = dynamic_cast<IDipsOwner*>(&device);
            return owner ? dipsText(owner->configuredDips()) : std::string();
        });
    }
    // One check per device in file order: its switch set (none for the unknown device).
    std::vector<std::function<bool(IDevice&)>> switchChecks()
    {
        std::vector<std::function<bool(IDevice&)>> checks;
        for (tagPROP_ADDR_BF bridge : bridges()) {
            for (tagPROP_ADDR_BF address : devicesByNumber(bridge)) {
                IDevice& device = nodeAt(address);
                std::function<bool(IDevice&)> check = sameSwitchesAs<CDIPSwitchesP1>(device);
                if (!check)
                    check = sameSwitchesAs<CDIPSwitchesP34>(device);
                if (!check)
                    check = sameSwitchesAs<CDIPSwitchesP38>(device);
                if (!check)
                    check = [](IDevice& other) { return dynamic_cast<IDipsOwner*>(&other) == nullptr; };
                checks.push_back(check);
            }
        }
        return checks;
    }

    static std::string bytesOf(const fs::path& path) { return test_support::TempFolder::read(path); }

    test_support::TempFolder m_folder;
    const fs::path m_first = m_folder.path() / "first.cfa";
    const fs::path m_second = m_folder.path() / "second.cfa";
};

TEST_F(ConfigRoundTrip, EveryPlatformWithItsSwitchesLoadsBackEqualAndSavesTheSameBytes)
{
    // Subnet A: one amplifier of each platform and an unknown device, muted as a subnet.
    const tagPROP_ADDR_BF stage = addBridge(1);
    ASSERT_TRUE(setText(stage, I_CANVAS_LABEL, "Stage <left> & \"right\""));
    ASSERT_TRUE(set(stage, I_SUBNET_MUTE_IND, true));
    const tagPROP_ADDR_BF p1 = addDevice(stage, DEVICE_TYPE_NS::E_P1_M90_4);
    const tagPROP_ADDR_BF p34 = addDevice(stage, DEVICE_TYPE_NS::E_P34_M30_8);
    const tagPROP_ADDR_BF p38 = addDevice(stage, DEVICE_TYPE_NS::E_P38_VT_4000_Q);
    const tagPROP_ADDR_BF mystery = addDevice(stage, DEVICE_TYPE_NS::E_UNKNOWN_DEVICE);
    ASSERT_TRUE(setText(p1, I_CANVAS_LABEL, "Front fill"));
    ASSERT_TRUE(set(p1, I_DESIRED_PWR_ON, true));
    ASSERT_TRUE(set(channel(p1, 2), I_MUTE_IND, true));
    ASSERT_TRUE(set(channel(p34, 7), I_BRIDGE, true));
    ASSERT_TRUE(setText(channel(p34, 8), I_CANVAS_LABEL, "Sub"));
    ASSERT_TRUE(set(channel(p38, 3), I_SOLO_IND, true));
    ASSERT_TRUE(setText(mystery, I_CANVAS_LABEL, "Rack 7"));

    CDIPSwitchesP1& p1Dips = dipsOf<CDIPSwitchesP1>(p1);
    p1Dips.decodeSwitchBytes(THREE_SWITCH_BYTES);
    p1Dips.setOptionActive(true);
    CDIPSwitchesP34& p34Dips = dipsOf<CDIPSwitchesP34>(p34);
    p34Dips.decodeSwitchBytes(SIX_SWITCH_BYTES);
    p34Dips.setDIPGain(1, 6);
    p34Dips.setHPFilterMode(true, 8);
    CDIPSwitchesP38& p38Dips = dipsOf<CDIPSwitchesP38>(p38);
    p38Dips.decodeSwitchBytes(THREE_SWITCH_BYTES);
    p38Dips.setBridged(true, 3);

    // Subnet AA, all-muted: the smaller models of each platform.
    const tagPROP_ADDR_BF hall = addBridge(27);
    ASSERT_TRUE(set(hall, I_SUBNET_MUTE_ALL, true));
    CDIPSwitchesP38& twoChannels = dipsOf<CDIPSwitchesP38>(addDevice(hall, DEVICE_TYPE_NS::E_P38_VT_8500));
    twoChannels.setDIPGain(6);
    twoChannels.setBridged(true, 1);
    twoChannels.setMode(true, 2);
    CDIPSwitchesP34& fourChannels = dipsOf<CDIPSwitchesP34>(addDevice(hall, DEVICE_TYPE_NS::E_P34_M14_4));
    fourChannels.decodeSwitchBytes(SIX_SWITCH_BYTES);
    fourChannels.setGPIMode(false);
    CDIPSwitchesP1& smallP1 = dipsOf<CDIPSwitchesP1>(addDevice(hall, DEVICE_TYPE_NS::E_P1_M18_4));
    smallP1.setDIPVPL(2, 4);
    smallP1.setFanMasked(true);

    // Subnet "@": a device with defaults only and an unknown device of a code without a model.
    const tagPROP_ADDR_BF spare = addBridge(0);
    addDevice(spare, DEVICE_TYPE_NS::E_P34_M7_4);
    addDevice(spare, 8);

    const std::string saved = snapshot();
    const auto sameSwitches = switchChecks();
    saveFile(m_first);
    const std::string firstBytes = bytesOf(m_first);
    // Every amplifier's element starts with its switches; the unknown devices have no children.
    const std::regex ampElement(R"(<device [^>]*><dips )");
    EXPECT_EQ(std::distance(std::sregex_iterator(firstBytes.begin(), firstBytes.end(), ampElement),
                            std::sregex_iterator()),
              7);
    EXPECT_NE(firstBytes.find(R"(<device PLFID="0" MDLID="0" strName="Rack 7" propAddr=")"), std::string::npos);

    ASSERT_TRUE(root.removeAllNodes());
    ASSERT_TRUE(bridges().empty());
    loadFile(m_first);

    EXPECT_EQ(snapshot(), saved);
    size_t i = 0;
    for (tagPROP_ADDR_BF bridge : bridges()) {
        for (tagPROP_ADDR_BF device : devicesByNumber(bridge)) {
            ASSERT_LT(i, sameSwitches.size());
            EXPECT_TRUE(sameSwitches[i++](nodeAt(device))) << "device " << std::hex << device.raw;
        }
    }
    EXPECT_EQ(i, sameSwitches.size());

    saveFile(m_second);
    EXPECT_EQ(bytesOf(m_second), firstBytes);
}

} // namespace
} // namespace nodetest
