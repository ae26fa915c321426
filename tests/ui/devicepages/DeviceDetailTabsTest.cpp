// The device's tab control: one tab per channel or bridged pair after the two device tabs,
// the tab of a selected channel, the document's selection following the tab, the channel tabs
// rebuilt when the bridging changes; and the bridge's two tabs.
#include <gtest/gtest.h>

#include <algorithm>
#include <QAbstractButton>
#include <string>
#include <vector>

#include "VorUzu/IDeviceP1UI.h"
#include "VorUzu/model/CfgDevInfo.h"
#include "tests/ui/devicepages/support/DetailPagesShow.h"
#include "ui/devicepages/CDevP21UI.h"
#include "ui/devicepages/CDevUI.h"
#include "ui/devicepages/CUIChannel.h"
#include "ui/devicepages/CUIMatchDevice.h"

namespace detailtest {
namespace {

// Fixture for a show that is configured but never started, so no case here depends on a simulated
// bridge answering. The view has no selection yet when a case begins, and each case makes its own
// first one.
class DeviceDetailTabs : public DetailPagesShow {
protected:
    void setUpPages() override
    {
        configureOffline();
        device = bridges[0].devices[0];  // a four-channel P1 amplifier
    }
    // Reads the strip from left to right, so comparing the result with a list checks the number
    // and order of the tabs as well as their texts.
    std::vector<std::string> captions() const
    {
        std::vector<std::string> result;
        for (int tab = 0; tab < tabs()->getItemCount(); ++tab)
            result.push_back(tabs()->getItemText(tab));
        return result;
    }
    // Reads the whole switch set, changes the bridging alone and writes the set back, so the other
    // switches keep their values. The posted events are not pumped here: a caller that already
    // shows the device must wait for its tabs to change.
    void bridgeChannelsAB(bool bridged)
    {
        auto* switches = dynamic_cast<IDeviceP1UI*>(facade().getDeviceUI(device));
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_NE(switches, nullptr);
        CDIPSwitchesP1 set = switches->getConfiguredDIPSwitches();
        set.setBridged(bridged, 1);
        switches->setConfiguredDIPSwitches(set);
    }

    PA device;
};

// Two device tabs come first, so on an unbridged amplifier channel n has tab n + 1, and four
// channels give tabs 2 to 5.
TEST_F(DeviceDetailTabs, FourChannelsGiveSixTabsAndTheDeviceOpensOnItsSwitches)
{
    ASSERT_TRUE(view->setSelection(device));
    ASSERT_NE(dynamic_cast<CDevUI*>(view->getDetailUI()), nullptr);
    EXPECT_EQ(captions(),
              (std::vector<std::string>{"Device Info", "DIP Switches", "Ch. A", "Ch. B", "Ch. C", "Ch. D"}));
    EXPECT_EQ(tabs()->getSelectedItem(), 1);
    EXPECT_EQ(doc->getSelection(), device) << "the device tabs select the device";
    EXPECT_NE(page<CUIMatchDevice>(0), nullptr);
    // Channels count from 1: tab 2 must hold channel 1 and tab 5 channel 4.
    for (int tab = 2; tab < 6; ++tab)
        EXPECT_EQ(tabs()->getPageAddr(tab), channel(device, tab - 1));
    CCfgDevInfo info;
    facade().getDevInfo(info, device);
    EXPECT_EQ(view->getModelText(), info.m_strModel.c_str());
    EXPECT_EQ(view->getDeviceNameText(), info.m_strName.c_str());
    const auto* shown = dynamic_cast<QWidget*>(tabs()->getPage(1));
    EXPECT_EQ(tabs()->height(), shown->height() + CDetailTabCtrl::kStripHeight)
        << "the tab control takes the size of the page shown";
    // Item 5 is the last tab, so its right edge plus 4 is the least width the strip needs. A
    // narrower page leaves that width in force.
    EXPECT_EQ(tabs()->width(), std::max(shown->width(), tabs()->getItemRect(5).right + 4))
        << "and is never narrower than its tabs";
    // These are lower bounds only, since another page may be larger than the channel page. The
    // strip adds to the height but not to the width.
    int width = 0, height = 0;
    view->getDetailUI()->getPageSize(width, height);
    const auto* channelPage = dynamic_cast<QWidget*>(tabs()->getPage(2));
    EXPECT_GE(width, channelPage->width()) << "the largest page";
    EXPECT_GE(height, channelPage->height() + CDetailTabCtrl::kStripHeight);
}

TEST_F(DeviceDetailTabs, ABridgedPairSharesOneTabThatBothItsChannelsSelect)
{
    // Bridged before the device is first selected, so the tabs are built for the pair from the
    // start and nothing has to be waited for.
    bridgeChannelsAB(true);
    ASSERT_TRUE(view->setSelection(channel(device, 2)));
    EXPECT_EQ(captions(), (std::vector<std::string>{"Device Info", "DIP Switches", "Ch. A+B", "Ch. C", "Ch. D"}));
    EXPECT_EQ(tabs()->getSelectedItem(), 2);
    EXPECT_EQ(doc->getSelection(), channel(device, 1)) << "the pair is shown under its first channel";
    // The pair takes one tab for two channels, so channels 3 and 4 sit on the tabs of their own
    // number instead of one further. Channel 0 stands for the device and leads to the switches. It
    // comes last, when tab 4 is selected, so the tab really has to move back to 1.
    const struct {
        int channel;
        int tab;
    } cases[] = {{1, 2}, {2, 2}, {3, 3}, {4, 4}, {0, 1}};
    for (const auto& c : cases) {
        view->getDetailUI()->selectChannel(c.channel);
        EXPECT_EQ(tabs()->getSelectedItem(), c.tab) << "channel " << c.channel;
    }
}

TEST_F(DeviceDetailTabs, ALaterSelectionOfTheSameDeviceOnlySwitchesTheTab)
{
    ASSERT_TRUE(view->setSelection(channel(device, 1)));
    // Both pointers are kept from before the second selection. Equal addresses afterwards show
    // that the detail UI and the channel page were reused.
    IDevUI* shown = view->getDetailUI();
    CUIChannel* first = page<CUIChannel>(2);
    ASSERT_TRUE(view->setSelection(channel(device, 3)));
    EXPECT_EQ(view->getDetailUI(), shown);
    EXPECT_EQ(page<CUIChannel>(2), first) << "no page was made again";
    EXPECT_EQ(tabs()->getSelectedItem(), 4);
    EXPECT_EQ(doc->getSelection(), channel(device, 3));
}

// Pages are kept only within one device. Another amplifier needs tabs for its own channels, and a
// bridge needs a different kind of detail UI.
TEST_F(DeviceDetailTabs, AnotherDeviceOrTheBridgeGetsItsOwnPages)
{
    ASSERT_TRUE(view->setSelection(channel(device, 2)));
    const PA eightChannels = bridges[0].devices[3];
    ASSERT_TRUE(view->setSelection(channel(eightChannels, 5)));
    ASSERT_NE(dynamic_cast<CDevUI*>(view->getDetailUI()), nullptr);
    EXPECT_EQ(tabs()->getPageAddr(0), eightChannels);
    // Two device tabs and eight channel tabs make ten, and channel 5 is on tab 5 + 1 = 6.
    EXPECT_EQ(tabs()->getItemCount(), 10);
    EXPECT_EQ(tabs()->getSelectedItem(), 6);
    CCfgDevInfo info;
    facade().getDevInfo(info, eightChannels);
    EXPECT_EQ(view->getDeviceNameText(), info.m_strName.c_str());
    ASSERT_TRUE(view->setSelection(bridges[0].node));
    EXPECT_NE(dynamic_cast<CDevP21UI*>(view->getDetailUI()), nullptr);
}

// Channel 4 starts on tab 5, an index that is gone once the pair leaves five tabs, 0 to 4. The
// selection therefore cannot simply keep its index through the rebuild.
TEST_F(DeviceDetailTabs, BridgingChangedWhileAChannelIsShownRebuildsTheChannelTabs)
{
    ASSERT_TRUE(view->setSelection(channel(device, 4)));
    ASSERT_EQ(tabs()->getSelectedItem(), 5);
    bridgeChannelsAB(true);
    // The rebuild follows the change of switches with a delay, so the count is awaited before
    // captions and selection are read.
    ASSERT_TRUE(showsWithin([&] { return tabs()->getItemCount() == 5; }));
    EXPECT_EQ(captions(), (std::vector<std::string>{"Device Info", "DIP Switches", "Ch. A+B", "Ch. C", "Ch. D"}));
    EXPECT_EQ(tabs()->getSelectedItem(), 1) << "the selection moves to the switches";
    EXPECT_EQ(doc->getSelection(), device);
    bridgeChannelsAB(false);
    ASSERT_TRUE(showsWithin([&] { return tabs()->getItemCount() == 6; }));
}

// Three addresses without a detail page: the root, a label below a device, and a device number
// that was not configured. The selection is refused and there is no detail UI, so tabs() would
// give null here.
TEST_F(DeviceDetailTabs, NodesWithoutDetailsShowNothing)
{
    for (const PA& address : {PA_ROOT, makePA(device, I_CANVAS_LABEL), withDevice(bridges[0].node, 77)}) {
        EXPECT_FALSE(view->setSelection(address)) << std::hex << address.raw;
        EXPECT_EQ(view->getDetailUI(), nullptr);
    }
}

TEST_F(DeviceDetailTabs, TheBridgeOpensOnItsInformationAndAgainOnItsControl)
{
    ASSERT_TRUE(view->setSelection(bridges[0].node));
    ASSERT_NE(dynamic_cast<CDevP21UI*>(view->getDetailUI()), nullptr);
    EXPECT_EQ(captions(), (std::vector<std::string>{"RBX-24E Info", "RBX-24E Control"}));
    EXPECT_EQ(tabs()->getSelectedItem(), CDevP21UI::kInfoTab);
    // Moves the document's selection to a known value other than the bridge. The last check can
    // then tell that opening the bridge's tabs did not write to it.
    doc->setSelection(PA_ROOT, false);
    ASSERT_TRUE(view->setSelection(bridges[0].node));
    EXPECT_EQ(tabs()->getSelectedItem(), CDevP21UI::kControlTab);
    EXPECT_EQ(doc->getSelection(), PA_ROOT) << "the bridge's tabs leave the selection alone";
}

TEST_F(DeviceDetailTabs, BackOnAPageAndTheViewsButtonReturnToTheViewShownBefore)
{
    // Two changes of view make the given view the one shown just before the details, which is
    // where Back must lead. The ASSERTs inside end only the lambda.
    const auto showDetailsFrom = [&](int before) {
        ASSERT_TRUE(doc->changeView(CAppState::CAppView(before), false));
        ASSERT_TRUE(doc->changeView(CAppState::CAppView(CAppState::CAppView::DEVICE_DETAILS), false));
    };
    ASSERT_TRUE(view->setSelection(device));
    showDetailsFrom(CAppState::CAppView::CHANNEL_LIST);
    // The device opens on its switches, so the information page has to be brought to the front
    // before its Back item can be clicked.
    tabs()->setCurSel(0);
    click(*page<CUIMatchDevice>(0), CDetailPage::kBackItem);
    EXPECT_EQ(doc->getAppView().getValue(), CAppState::CAppView::CHANNEL_LIST);

    // A different starting view from the one above, so a return to the earlier one would not pass.
    showDetailsFrom(CAppState::CAppView::GROUP_OVERVIEW);
    view->onInitialUpdate();
    auto* button = view->findChild<QAbstractButton*>();
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    EXPECT_EQ(doc->getAppView().getValue(), CAppState::CAppView::GROUP_OVERVIEW);
}

} // namespace
} // namespace detailtest
