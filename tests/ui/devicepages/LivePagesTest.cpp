// The pages against the bridge simulator: a channel page follows what happens on its
// amplifier, the information page shows a device the network does not have, the bridge's
// information page shows what the connected bridge reports, and the bridge control page
// switches the subnet's power on the simulated amplifiers.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "VorUzu/model/DeviceType.h"
#include "tests/ui/devicepages/support/DetailPagesShow.h"
#include "ui/devicepages/CDevP21UI.h"
#include "ui/devicepages/CUIChannel.h"
#include "ui/devicepages/CUIMatchDevice.h"
#include "ui/devicepages/CUIP21.h"
#include "ui/devicepages/CUIP21Ctrl.h"
#include "ui/toolkit/CVUIndicatorItem.h"

namespace detailtest {
namespace {

// The simulated show is started for each case, but going online is left to the case, so that it
// can still change the configuration first. Polling is also started by the cases that need it.
class LivePages : public DetailPagesShow {
protected:
    void setUpPages() override
    {
        startShow({});
    }
    // The item is used without a null check, so the id must exist on the page given.
    bool isOn(const CDetailPage& page, int itemId) const { return page.getBlock()->getItem(itemId)->isOn(); }
};

// Goes both ways: changes made at the simulated amplifier must reach the page, and clicks on the
// page must reach the amplifier. Each step waits for its effect before the next one, because both
// directions take time.
TEST_F(LivePages, AChannelPageFollowsItsAmplifier)
{
    bringOnline();
    const PA device = bridges[0].devices[0];
    // Devices and serials run in parallel: the same index gives the address in the document and
    // the serial number by which the simulator knows the same amplifier.
    const int serial = bridges[0].serials[0];
    // A channel shows its temperature only while its amplifier is on.
    ASSERT_TRUE(setPower(device, true));
    // A successful setPower does not yet mean that the amplifier has switched, so the simulator's
    // own state is awaited.
    ASSERT_TRUE(waitFor([&] { return amplifier(serial).powered == 1; }));
    ASSERT_TRUE(view->setSelection(channel(device, 1)));
    startPolling();
    auto* page = this->page<CUIChannel>(2);
    ASSERT_NE(page, nullptr);
    auto* temperature = page->itemAs<ui::CVUIndicatorItem>(CUIChannel::kTemperature);

    // The default sensors read 38 per cent; a hotter sensor byte shows within a refresh or two.
    EXPECT_TRUE(showsWithin([&] { return temperature->getLevel() == 38.0f; })) << temperature->getLevel();
    // With 150 as the first of the four sensor values, the page of channel 1 must go from 38 to
    // 72. Both are whole numbers that a float holds exactly, so comparing with == works.
    command("amp " + std::to_string(serial) + " temp 150,90,90,90");
    EXPECT_TRUE(showsWithin([&] { return temperature->getLevel() == 72.0f; })) << temperature->getLevel();

    command("amp " + std::to_string(serial) + " fault dc=1");
    // Lamp and text are tested in one condition, so both must hold at the same moment.
    EXPECT_TRUE(showsWithin([&] {
        return isOn(*page, CUIChannel::kFaultLed) && textOf(*page, CUIChannel::kFirstFaultLine) == "DC Fault";
    }));
    command("amp " + std::to_string(serial) + " clear");
    EXPECT_TRUE(showsWithin([&] { return !isOn(*page, CUIChannel::kFaultLed); }));

    // Muted from the page: the amplifier takes it; unmuted again the same way.
    click(*page, CUIChannel::kMute);
    EXPECT_TRUE(waitFor([&] { return amplifier(serial).mute == 1; })) << amplifier(serial).mute;
    // The same button toggles, so this second click must come after the amplifier has taken the
    // first.
    click(*page, CUIChannel::kMute);
    EXPECT_TRUE(waitFor([&] { return amplifier(serial).mute == 0; }));
    // Muted by another view through the model: the page's button follows.
    ASSERT_TRUE(setMute(device, 1, true));
    EXPECT_TRUE(showsWithin([&] { return isOn(*page, CUIChannel::kMute); }));
    EXPECT_TRUE(waitFor([&] { return amplifier(serial).mute == 1; }));
}

// The extra device is configured before going online and has no counterpart among the simulated
// amplifiers. One device that is present is looked at first, which shows that the physical rows do
// get filled in this show.
TEST_F(LivePages, TheInformationPageShowsADeviceTheNetworkDoesNotHave)
{
    PA missing;
    ASSERT_TRUE(facade().addDevice(missing, DEVICE_TYPE_NS::E_P1_M70_4, bridges[0].node));
    bringOnline();
    ASSERT_TRUE(view->setSelection(bridges[0].devices[1]));
    tabs()->setCurSel(0);
    auto* bound = page<CUIMatchDevice>(0);
    ASSERT_NE(bound, nullptr);
    EXPECT_TRUE(showsWithin([&] { return textOf(*bound, CUIMatchDevice::kPhysSerial) == "00001002"; }))
        << textOf(*bound, CUIMatchDevice::kPhysSerial);
    // Read only after the serial number has arrived, when the physical column is filled. Before
    // that the two models could differ merely because no answer had come.
    EXPECT_EQ(textOf(*bound, CUIMatchDevice::kPhysModel), textOf(*bound, CUIMatchDevice::kConfModel));

    // The window is destroyed before the view is replaced, in the same order as in TearDown. The
    // page pointer taken above belongs to the old view and must not be used from here on.
    view->destroyWindow();
    view = std::make_unique<CDeviceView>(doc.get());
    ASSERT_TRUE(view->setSelection(missing));
    tabs()->setCurSel(0);
    auto* unbound = page<CUIMatchDevice>(0);
    ASSERT_NE(unbound, nullptr);
    // Four amplifiers were there already, so the added one has number 5.
    expectNoPhysicalDevice(*unbound, missing, "5");
}

TEST_F(LivePages, TheBridgeInformationPageShowsTheConnectedBridgeInBothColumns)
{
    bringOnline();
    ASSERT_TRUE(view->setSelection(bridges[0].node));
    tabs()->setCurSel(CDevP21UI::kInfoTab);
    auto* info = page<CUIP21>(CDevP21UI::kInfoTab);
    // The firmware text serves as the sign that the bridge's report has reached the page. The rows
    // below are then compared without further waiting.
    ASSERT_NE(info, nullptr);
    // The simulator reports firmware "1.02" by default.
    EXPECT_TRUE(showsWithin([&] { return textOf(*info, CUIP21::kPhysSoftware) == "1.02"; }))
        << textOf(*info, CUIP21::kPhysSoftware);
    // Each pair is compared with its opposite column and not with fixed texts, so the table holds
    // for whatever the show configures. The software row ties both columns to the "1.02" awaited
    // above.
    const std::pair<int, int> sameOnBothSides[] = {
        {CUIP21::kConfSubnet, CUIP21::kPhysSubnet},     {CUIP21::kConfIPAddr, CUIP21::kPhysIPAddr},
        {CUIP21::kConfModel, CUIP21::kPhysModel},       {CUIP21::kConfSerial, CUIP21::kPhysSerial},
        {CUIP21::kConfSoftware, CUIP21::kPhysSoftware}, {CUIP21::kConfDevices, CUIP21::kPhysDevices},
    };
    for (const auto& [configured, physical] : sameOnBothSides)
        EXPECT_EQ(textOf(*info, configured), textOf(*info, physical)) << "rows " << configured << " and " << physical;
}

TEST_F(LivePages, TheBridgeControlPageSwitchesTheSubnetPower)
{
    bringOnline();
    // All amplifiers are switched off first, because with only some of them on the page would show
    // "Mixed" instead of "Off".
    for (const PA& device : bridges[0].devices)
        ASSERT_TRUE(setPower(device, false));
    // Waiting for each amplifier also makes sure that a later powered state of 1 comes from the
    // page's button.
    for (const int serial : bridges[0].serials)
        ASSERT_TRUE(waitFor([&] { return amplifier(serial).powered == 0; })) << serial;

    ASSERT_TRUE(view->setSelection(bridges[0].node));
    tabs()->setCurSel(CDevP21UI::kControlTab);
    startPolling();
    auto* control = page<CUIP21Ctrl>(CDevP21UI::kControlTab);
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(showsWithin([&] { return textOf(*control, CUIP21Ctrl::kSubnetPower) == "Off"; }))
        << textOf(*control, CUIP21Ctrl::kSubnetPower);
    EXPECT_EQ(textOf(*control, CUIP21Ctrl::kPhysicalDevices), "4");
    EXPECT_EQ(textOf(*control, CUIP21Ctrl::kLineCommunication), "OK");

    // One click has to reach the whole subnet, so each amplifier is checked in the simulator as
    // well as the page's summary.
    click(*control, CUIP21Ctrl::kPowerOn);
    for (const int serial : bridges[0].serials)
        EXPECT_TRUE(waitFor([&] { return amplifier(serial).powered == 1; })) << serial;
    EXPECT_TRUE(showsWithin([&] { return textOf(*control, CUIP21Ctrl::kSubnetPower) == "On"; }))
        << textOf(*control, CUIP21Ctrl::kSubnetPower);
    EXPECT_TRUE(showsWithin([&] {
        return control->getBlock()->getItem(CUIP21Ctrl::kPowerOn)->getCurrentFace() == 4027;
    })) << "the power-on button stays lit";

    // The row read "OK" earlier in this case, so "Bad" can only appear if the page follows the
    // changed flag.
    command("flag line 1");
    command("status");
    EXPECT_TRUE(showsWithin([&] { return textOf(*control, CUIP21Ctrl::kLineCommunication) == "Bad"; }))
        << textOf(*control, CUIP21Ctrl::kLineCommunication);
}

} // namespace
} // namespace detailtest
