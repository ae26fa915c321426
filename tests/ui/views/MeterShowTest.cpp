// A channel strip against the bridge simulator, end to end: a mute clicked on the strip goes
// through the facade and the network service to the amplifier, and the strip shows the state
// the model holds, not merely the click. Real time with bounded waits; the simulator's ports are
// bound in a network namespace of the test's own.
// The network service's headers first: they have members named as Qt's keyword macros.
#include "tests/document/support/SimulatedShow.h"
#include "tests/ui/views/support/MeterFixtures.h"

#include "tests/ui/support/RecordingWnd.h"
#include "ui/toolkit/CChIndicatorBlock.h"
#include "ui/toolkit/CIndicatorItem.h"
#include "ui/views/CAmpChView.h"

namespace metertest {
namespace {

using ui::CChIndicatorBlock;

class MeterShow : public doctest::SimulatedShow {
protected:
    bool stripMuteLit(ui::CAmpChView& view, const PA& address)
    {
        const auto guard = view.lock();
        CChIndicatorBlock* strip = view.findStrip(address);
        return strip && strip->getItem(CChIndicatorBlock::ID_MUTE)->isOn();
    }
    int ampMute(int serial) { return amplifier(serial).mute; }
};

TEST_F(MeterShow, MuteClickedOnAStripReachesTheAmplifierAndTheStripFollowsTheModel)
{
    ASSERT_TRUE(loadLightBlue());
    ASSERT_NO_FATAL_FAILURE(startShow({"--rate", "10"}));
    ASSERT_NO_FATAL_FAILURE(bringOnline());
    const Bridge& bridge = bridges[0];
    PA subnet;
    ASSERT_TRUE(facade().getSubnetGroup(subnet, bridge.node));

    // Views subscribe to the poll engine while it stands still.
    doc->getPollEngine().stop();
    ui::CAmpChView view(doc.get());
    view.resize(1200, 400);
    view.show();
    view.onInitialUpdate();
    ASSERT_TRUE(view.selectGroup(subnet.nodeAddr()));
    doc->getPollEngine().start();

    const PA target = channel(bridge.devices[1], 2);
    const int serial = bridge.serials[1];
    const int before = ampMute(serial);
    ASSERT_GE(before, 0);
    ASSERT_EQ(before & 2, 0) << "channel 2 starts unmuted";
    QPoint mute;
    {
        const auto guard = view.lock();
        ASSERT_NE(view.findStrip(target), nullptr);
        mute = itemCentre(*view.findStrip(target), CChIndicatorBlock::ID_MUTE);
    }
    click(view, mute);
    EXPECT_TRUE(stripMuteLit(view, target)) << "the model took the mute";
    EXPECT_TRUE(uitest::pumpUntil([&] { return (ampMute(serial) & 2) != 0; }, 5000))
        << "the amplifier's channel 2 is muted";
    EXPECT_EQ(ampMute(serial) & ~2, before & ~2) << "no other channel changed";

    // Unmuted elsewhere: the strip follows, and so does the amplifier.
    ASSERT_TRUE(setMute(bridge.devices[1], 2, false));
    EXPECT_TRUE(uitest::pumpUntil([&] { return !stripMuteLit(view, target); }, 2000));
    EXPECT_TRUE(uitest::pumpUntil([&] { return (ampMute(serial) & 2) == 0; }, 5000));

    doc->getPollEngine().stop();
    view.destroyWindow();
}

} // namespace
} // namespace metertest
