// The switch comparison an amplifier's status decoding uses: the decoder asks for it with every
// record, and the amplifier keeps it until one of its two switch sets changes. Whatever changes a
// set (a read from the amplifier, a new configured set, a channel's bridged flag ticked), the
// next record must show the differences and bridged pairs that a comparison made afresh gives.
#include "VorUzu/ChannelStatusWords.h"
#include "VorUzu/DeviceCommon.h"
#include "VorUzu/IDeviceP34UI.h"
#include "VorUzu/model/PropAddr.h"
#include "tests/VorUzu/support/AmpRecords.h"
#include "tests/VorUzu/support/NetworkTestService.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using Ind = CChannelIndicatorWord;
using Status = CChannelStatusWord;

constexpr int kP34M30 = DEVICE_TYPE_NS::E_P34_M30_8;  // eight channels
constexpr unsigned kP34M30Channels = 8;
constexpr uint8_t kPowered = 0x40;  // D2: powered, limiters on, switches unchanged
// Channel A and B levels that differ, so that B showing A's level tells a bridged pair.
constexpr uint32_t kLevelA = 20;
constexpr uint32_t kLevelB = 25;

CSTLVector<unsigned char> switchBytes(std::vector<unsigned char> bytes)
{
    CSTLVector<unsigned char> result;
    for (unsigned char b : bytes)
        result.push_back(b);
    return result;
}

class AmpSwitchComparison : public ::testing::Test {
protected:
    AmpSwitchComparison()
    {
        device = service.addDevice(service.addBridge(1), kP34M30);
        ui = dynamic_cast<IDeviceP34UI*>(service->getDeviceUI(device));
        common = dynamic_cast<CDeviceCommon*>(ui);
        if (common)
            common->lendStatusState(state);
    }

    // One record pair through the amplifier's decoding.
    void decode()
    {
        std::vector<amptest::SLevel> levels(kP34M30Channels, amptest::SLevel{true, 30});
        levels[0].level = kLevelA;
        levels[1].level = kLevelB;
        amp.setBoth(amptest::fastRecord({levels[0], levels[1], levels[2], levels[3], levels[4], levels[5], levels[6],
                                         levels[7]}),
                    amptest::indicatorRecord(0, 0, kPowered));
        common->onStatusData(amp.cluster(), state);
    }

    void changeConfigured(const std::function<void(CDIPSwitchesP34&)>& change)
    {
        CDIPSwitchesP34 configured = ui->getConfiguredDIPSwitches();
        change(configured);
        ui->setConfiguredDIPSwitches(configured);
    }

    nettest::CNetworkTestService service;
    tagPROP_ADDR_BF device = PA_NONE;
    IDeviceP34UI* ui = nullptr;
    CDeviceCommon* common = nullptr;
    CBindingHub::SStatusState state;  // the decoding state, kept here as a binding hub keeps it
    amptest::CAmpCluster amp{kP34M30Channels};
};

TEST_F(AmpSwitchComparison, EveryRecordShowsTheComparisonOfTheCurrentSets)
{
    ASSERT_NE(common, nullptr);
    struct Step {
        const char* name;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"switches read and taken into the configuration",
         [&] { ASSERT_TRUE(common->takeSwitchBytes(switchBytes({0x01, 0x23, 0x45, 0x67, 0x00, 0x00}), true)); }},
        {"configured gain of E to H raised",
         [&] { changeConfigured([](CDIPSwitchesP34& s) { s.setDIPGain((s.getDIPGain(5) + 1) % 4, 5); }); }},
        {"configured VPL of B changed",
         [&] { changeConfigured([](CDIPSwitchesP34& s) { s.setDIPVPL((s.getDIPVPL(2) + 1) % 4, 2); }); }},
        {"channel C's configured bridge ticked",
         [&] { ASSERT_TRUE(service->setProperty(makePA(service.channel(device, 3), I_BRIDGE), true)); }},
        {"a new read that bridges A and B",
         [&] { ASSERT_TRUE(common->takeSwitchBytes(switchBytes({0x01, 0x23, 0x45, 0x67, 0x01, 0x00}), false)); }},
        {"configured mode and filter of G changed",
         [&] {
             changeConfigured([](CDIPSwitchesP34& s) {
                 s.setMode(!s.getMode(7), 7);
                 s.setHPFilterMode(!s.getHPFilterMode(7), 7);
             });
         }},
        {"the same read again", [&] {
             ASSERT_TRUE(common->takeSwitchBytes(switchBytes({0x01, 0x23, 0x45, 0x67, 0x01, 0x00}), false));
         }},
        {"a read that unbridges A and B and changes the GPI mode",
         [&] { ASSERT_TRUE(common->takeSwitchBytes(switchBytes({0x01, 0x23, 0x45, 0x67, 0x40, 0x00}), false)); }},
        {"configuration set to the switches read", [&] { ui->setConfiguredDIPSwitches(ui->getPhysicalDIPSwitches()); }},
    };
    decode();  // the comparison of the sets as they start
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        decode();
        const CDIPSwitchMatchP34 fresh = ui->getDIPSwitchMatch();
        const CDIPSwitchesP34 physical = ui->getPhysicalDIPSwitches();
        for (unsigned n = 1; n <= kP34M30Channels; ++n) {
            const uint32_t status = amp.statusWord(n);
            EXPECT_EQ((status & Status::DIP_FAULT) != 0, fresh.hasMajorDifference(n)) << "channel " << n;
            EXPECT_EQ((status & Status::DIP_WARNING) != 0, fresh.hasMinorDifference(n)) << "channel " << n;
        }
        EXPECT_EQ(Ind::level(amp.indicatorWord(2)), physical.getBridged(1) ? kLevelA : kLevelB)
            << "B shows A's level only while the pair is bridged in the switches read";
    }
}

} // namespace
