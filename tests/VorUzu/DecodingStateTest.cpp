// An amplifier's decoding state as the binding hub keeps it: the device lends it each time it is
// laid out, with its histories (status, flags, the last decoding) reset and its short-circuit
// samples kept, and takes back what the hub kept when it leaves. What the decoders take from the
// device besides the state, the switch-read flags, moves the shared count of switch changes when
// it is written off the processing thread, or an equal record would repeat a stale decoding.
#include "VorUzu/ChannelStatusWords.h"
#include "VorUzu/DeviceCommon.h"
#include "tests/VorUzu/support/AmpRecords.h"
#include "tests/VorUzu/support/NetworkTestService.h"

#include <gtest/gtest.h>

namespace {

using Ind = CChannelIndicatorWord;
using St = CChannelStatusWord;
using amptest::D0_OK;
using amptest::D1_OK;
using amptest::D2_ON;

constexpr int kP1M90 = DEVICE_TYPE_NS::E_P1_M90_4;  // four channels, short circuits from samples
constexpr unsigned kP1M90Channels = 4;
constexpr uint8_t D2_SHORT_CIRCUIT_ENABLE = 0x20;

// The decoding through the device's own entry, as the hub calls it.
class DecodingState : public ::testing::Test {
protected:
    DecodingState()
    {
        const tagPROP_ADDR_BF address = service.addDevice(service.addBridge(1), kP1M90);
        device = dynamic_cast<CDeviceCommon*>(service->getDeviceUI(address));
    }

    void decode(const amptest::Bytes* fast, const amptest::Bytes* indicator)
    {
        if (fast && indicator)
            amp.setBoth(*fast, *indicator);
        else if (fast)
            amp.setFast(*fast);
        else
            amp.setIndicator(*indicator);
        ASSERT_NE(state.decode, nullptr);
        state.decode(amp.cluster(), state);
    }

    nettest::CNetworkTestService service;
    CDeviceCommon* device = nullptr;
    amptest::CAmpCluster amp{kP1M90Channels};
    CBindingHub::SStatusState state;
};

TEST_F(DecodingState, LentAgainWithItsHistoriesResetAndItsSamplesKept)
{
    ASSERT_NE(device, nullptr);
    // Channel A limited at level 1, a short-circuit sample with every record; a DC fault on A.
    const amptest::Bytes low = amptest::fastRecord({{false, 1}, {true, 9}, {true, 9}, {true, 9}});
    const amptest::Bytes faulty = amptest::indicatorRecord(0x0E, D1_OK, D2_ON | D2_SHORT_CIRCUIT_ENABLE);
    const amptest::Bytes healthy = amptest::indicatorRecord(D0_OK, D1_OK, D2_ON | D2_SHORT_CIRCUIT_ENABLE);

    device->lendStatusState(state);
    decode(nullptr, &faulty);
    for (int i = 0; i < 7; ++i)
        decode(&low, nullptr);
    EXPECT_NE(amp.indicatorWord(1) & Ind::FAULT, 0u) << "the fault the device part left";
    decode(nullptr, &healthy);
    EXPECT_EQ(amp.statusWord(1) & St::SHORT_CIRCUIT, 0u) << "seven samples";
    decode(nullptr, &faulty);
    device->returnStatusState(state);

    CBindingHub::SStatusState lent;
    device->lendStatusState(lent);
    state = lent;
    decode(&low, nullptr);
    EXPECT_EQ(amp.indicatorWord(1) & Ind::FAULT, 0u) << "the flags of the last decoding are gone";
    EXPECT_EQ(amp.indicatorWord(1) & Ind::LIMITER, Ind::LIMITER);
    decode(nullptr, &healthy);
    EXPECT_NE(amp.statusWord(1) & St::SHORT_CIRCUIT, 0u) << "the eighth sample, after seven kept";
}

TEST_F(DecodingState, SwitchFlagsWrittenOffTheProcessingThreadMoveTheCount)
{
    ASSERT_NE(device, nullptr);
    struct Case {
        const char* what;
        void (*write)(CDeviceCommon&);
    };
    const Case cases[] = {
        {"a failed switch read", [](CDeviceCommon& d) { d.onMemoryRead(CDeviceCommon::SWITCH_READ_TAG, true); }},
        {"a switch read without data", [](CDeviceCommon& d) { d.onMemoryRead(CDeviceCommon::SWITCH_READ_TAG, false); }},
        {"losing the binding", [](CDeviceCommon& d) { d.unbind(); }},
    };
    for (const Case& c : cases) {
        const uint64_t before = CDeviceCommon::switchChanges().load();
        c.write(*device);
        EXPECT_NE(CDeviceCommon::switchChanges().load(), before) << c.what;
    }
}

} // namespace
