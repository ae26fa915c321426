// Mute and solo end to end: the network service on the loopback against the bridge simulator.
// Whatever order the synchronisations and the live changes come in, the amplifiers end in the
// state that the model shows.
#include "VorUzu/model/DeviceType.h"
#include "VorUzu/model/PropAddr.h"

#include "support/SimulatedNetwork.h"

#include <gtest/gtest.h>

#include <mutex>

#include <string>

namespace {

using nettest::PA;

// A four-channel P1 amplifier and an eight-channel P34 one, configured in that order.
constexpr uint32_t kP1Serial = 1001, kP34Serial = 1002;
constexpr size_t kP1Position = 0, kP34Position = 1;

class MuteSoloEndToEnd : public nettest::SimulatedNetwork {
protected:
    // Both amplifiers bound, online, and their modules synchronised once by a download of the
    // unchanged configuration (no mute, no solo).
    void bringOnline()
    {
        ASSERT_NO_FATAL_FAILURE(start({"--rate", "0", "--amps", "1.1,4.5"}));
        bridge = addBridge({DEVICE_TYPE_NS::E_P1_M70_4, DEVICE_TYPE_NS::E_P34_M30_8});
        ASSERT_EQ(connect(bridge), CNetwork::RC_CONNECTED);
        ASSERT_TRUE(bindBySerial(devices[kP1Position], bridge, kP1Serial));
        ASSERT_TRUE(bindBySerial(devices[kP34Position], bridge, kP34Serial));
        ASSERT_TRUE(waitFor([&] { return intAt(devices[kP1Position], I_CONN_STATE) == 2 && intAt(devices[kP34Position], I_CONN_STATE) == 2; }));
        ASSERT_TRUE(net->downloadNode(devices[kP1Position], false));
        ASSERT_TRUE(net->downloadNode(devices[kP34Position], false));
    }
    PA channel(size_t amp, uint32_t n) const { return withChannel(devices[amp], n); }

    PA bridge = PA_NONE;
};

TEST_F(MuteSoloEndToEnd, AChangeBackAfterADownloadReachesTheAmplifier)
{
    ASSERT_NO_FATAL_FAILURE(bringOnline());
    const struct
    {
        const char* name;
        size_t amp;
        uint32_t serial;
        int index;
        uint32_t channel;
        const char* field;
        long downloaded;
        long changedBack;
    } cases[] = {
        {"solo channel 8 of the P34 (1 = not soloed)", kP34Position, kP34Serial, I_SOLO_IND, 8, "solo", 0x7F, 0xFF},
        {"mute channel 2 of the P1", kP1Position, kP1Serial, I_MUTE_IND, 2, "mute", 0x2, 0x0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The service's tree lock keeps the next asynchronous turn out until the model has
            // changed back.
            std::lock_guard<CNetwork> held(*net);
            setAt(channel(c.amp, c.channel), c.index, true);
            ASSERT_TRUE(net->downloadNode(devices[c.amp], false));
            EXPECT_EQ(ampField(c.serial, c.field), c.downloaded);
            setAt(channel(c.amp, c.channel), c.index, false);
        }
        EXPECT_TRUE(waitFor([&] { return ampField(c.serial, c.field) == c.changedBack; }))
            << "the amplifier still holds " << ampField(c.serial, c.field);
    }
}

TEST_F(MuteSoloEndToEnd, AnUploadTakesAHeldSoloOffTheAmplifier)
{
    ASSERT_NO_FATAL_FAILURE(bringOnline());
    setAt(channel(kP34Position, 7), I_SOLO_IND, true);
    ASSERT_TRUE(waitFor([&] { return ampField(kP34Serial, "solo") == 0xBF; })) << "the live change went out";

    // The amplifier's solo cannot be read: the model shows none, and so must the amplifier.
    ASSERT_TRUE(net->uploadNode(devices[kP34Position], false));
    EXPECT_FALSE(boolAt(channel(kP34Position, 7), I_SOLO_IND));
    EXPECT_TRUE(waitFor([&] { return ampField(kP34Serial, "solo") == 0xFF; }))
        << "the amplifier still holds " << ampField(kP34Serial, "solo");

    // From there on the module is in step again: a new solo goes out as usual.
    setAt(channel(kP34Position, 2), I_SOLO_IND, true);
    EXPECT_TRUE(waitFor([&] { return ampField(kP34Serial, "solo") == 0xFD; }));
}

TEST_F(MuteSoloEndToEnd, AChangeBackAfterAMuteUploadReachesTheAmplifier)
{
    ASSERT_NO_FATAL_FAILURE(bringOnline());
    command("amp " + std::to_string(kP1Serial) + " mute 0x5");
    ASSERT_TRUE(net->uploadNode(devices[kP1Position], false));
    ASSERT_TRUE(boolAt(channel(kP1Position, 1), I_MUTE_IND));
    ASSERT_TRUE(boolAt(channel(kP1Position, 3), I_MUTE_IND));

    setAt(channel(kP1Position, 1), I_MUTE_IND, false);
    EXPECT_TRUE(waitFor([&] { return ampField(kP1Serial, "mute") == 0x4; }));
}

} // namespace
