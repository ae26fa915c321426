// Clicks on the detail tabs while the document's selection travels as in the program: each tab
// shown announces its address to every view, and the device view passes the selection back to
// the tab control. Whatever tab was shown before, the tab clicked stays selected, its page alone
// is shown, and the tab control and the view's placeholder take that page's whole size, its Back
// item within; the same after a selection made in another view. A four-channel P1 amplifier with
// channels A and B bridged, a two-channel and a four-channel P38.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "VorUzu/IDeviceP1UI.h"
#include "tests/ui/devicepages/support/DetailPagesShow.h"
#include "tests/ui/support/FrameShell.h"
#include "ui/devicepages/CDevUI.h"

namespace detailtest {
namespace {

class DetailTabClicks : public DetailPagesShow {
public:
    // The amplifiers, by member so that a table of cases can name them.
    PA p1;
    PA p38TwoChannels;
    PA p38FourChannels;

protected:
    void setUpPages() override
    {
        configureOffline();
        p1 = bridges[0].devices[0];
        p38FourChannels = bridges[0].devices[2];
        ASSERT_TRUE(facade().addDevice(p38TwoChannels, DEVICE_TYPE_NS::E_P38_VT_9500, bridges[0].node));
        bridgeChannelsAB();
        doc->setShell(&frame);
    }

    void bridgeChannelsAB()
    {
        auto* switches = dynamic_cast<IDeviceP1UI*>(facade().getDeviceUI(p1));
        ASSERT_NE(switches, nullptr);
        CDIPSwitchesP1 set = switches->getConfiguredDIPSwitches();
        set.setBridged(true, 1);
        switches->setConfiguredDIPSwitches(set);
        uitest::pumpPosted();
    }

    // A click of the mouse in the middle of the tab on the strip.
    void clickTab(int tab)
    {
        const QPoint centre = tabs()->getItemRect(tab).toQRect().center();
        QTest::mouseClick(tabs(), Qt::LeftButton, {}, centre);
    }

    // The tab is selected, its page alone shown and wholly in sight, and the document selects
    // what the page shows (or, after a selection that left the tab as it was, that selection).
    void expectShownWhole(int tab) { expectShownWhole(tab, tabs()->getPageAddr(tab)); }
    void expectShownWhole(int tab, const PA& selection)
    {
        CDetailTabCtrl* control = tabs();
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->getSelectedItem(), tab) << "the strip";
        EXPECT_EQ(control->getCurPage(), tab) << "the page windows";
        for (int other = 0; other < control->getPageCount(); ++other)
            EXPECT_EQ(dynamic_cast<QWidget*>(control->getPage(other))->isVisibleTo(control), other == tab)
                << "page " << other << " (" << control->getItemText(other) << ")";
        auto* page = dynamic_cast<CDetailPage*>(control->getPage(tab));
        ASSERT_NE(page, nullptr);
        const int stripWidth = control->getItemRect(control->getItemCount() - 1).right + 4;
        const auto sizeOf = [](const QWidget& widget) { return std::pair(widget.width(), widget.height()); };
        const std::pair pageSize(std::max(page->width(), stripWidth), page->height() + CDetailTabCtrl::kStripHeight);
        EXPECT_EQ(sizeOf(*control), pageSize) << "the tab control takes the page's size";
        EXPECT_EQ(sizeOf(*view->getPlaceholder()), sizeOf(*control)) << "and so does the view's placeholder";
        EXPECT_TRUE(control->rect().contains(page->geometry())) << "the page is not cut off";
        const ui::CIndicatorItem* back = page->getBlock()->getItem(CDetailPage::kBackItem);
        ASSERT_NE(back, nullptr);
        const QRect backRect = back->getRect().toQRect().translated(page->getBlock()->getOrigin() + page->pos());
        EXPECT_TRUE(control->rect().contains(backRect)) << "its Back item is within";
        EXPECT_EQ(doc->getSelection(), selection) << "the other views follow the tab";
    }

    uitest::FrameShell<Shell> frame;
};

// The tabs of each kind that a device has: the two device tabs, a channel of its own and, where
// there is one, a bridged pair.
struct DeviceCase {
    const char* name;
    tagPROP_ADDR_BF DetailTabClicks::*device;
    std::vector<std::string> captions;
    std::vector<int> kinds;
};

const DeviceCase kDevices[] = {
    {"P1, A and B bridged", &DetailTabClicks::p1,
     {"Device Info", "DIP Switches", "Ch. A+B", "Ch. C", "Ch. D"}, {0, 1, 2, 3}},
    {"two-channel P38", &DetailTabClicks::p38TwoChannels,
     {"Device Info", "DIP Switches", "Ch. A", "Ch. B"}, {0, 1, 2, 3}},
    {"four-channel P38", &DetailTabClicks::p38FourChannels,
     {"Device Info", "DIP Switches", "Ch. A", "Ch. B", "Ch. C", "Ch. D"}, {0, 1, 2, 5}},
};

TEST_F(DetailTabClicks, TheTabClickedAfterAnyOtherStaysAndShowsItsPageWhole)
{
    for (const DeviceCase& device : kDevices) {
        SCOPED_TRACE(device.name);
        ASSERT_TRUE(view->setSelection(this->*device.device));
        ASSERT_NE(tabs(), nullptr);
        std::vector<std::string> captions;
        for (int tab = 0; tab < tabs()->getItemCount(); ++tab)
            captions.push_back(tabs()->getItemText(tab));
        ASSERT_EQ(captions, device.captions);
        for (int from : device.kinds)
            for (int to : device.kinds) {
                if (from == to)
                    continue;
                SCOPED_TRACE(captions[from] + " then " + captions[to]);
                clickTab(from);
                expectShownWhole(from);
                clickTab(to);
                expectShownWhole(to);
            }
    }
}

TEST_F(DetailTabClicks, ASelectionMadeInAnotherViewShowsItsTabWhole)
{
    ASSERT_TRUE(view->setSelection(p1));
    constexpr int kDeviceInfo = 0, kSwitches = 1, kPairAB = 2, kChannelC = 3;
    const struct {
        const char* what;
        PA selection;
        int tab;  // shown after the selection
    } selections[] = {
        {"the device", p1, kSwitches},
        {"channel A", channel(p1, 1), kPairAB},
        {"channel B", channel(p1, 2), kPairAB},
        {"channel C", channel(p1, 3), kChannelC},
    };
    for (int start : {kDeviceInfo, kSwitches, kPairAB, kChannelC})
        for (const auto& made : selections) {
            SCOPED_TRACE(tabs()->getItemText(start) + " shown, then " + made.what + " selected elsewhere");
            clickTab(start);
            // The click announced the tab's page: selecting that again changes nothing (the
            // device selected while "Device Info" is shown leaves it shown).
            const bool stays = made.selection == tabs()->getPageAddr(start);
            const int tab = stays ? start : made.tab;
            doc->setSelection(made.selection, true);
            // A tab that changed announces its page; one that stayed announces nothing.
            expectShownWhole(tab, tab == start ? made.selection : tabs()->getPageAddr(tab));
        }
}

} // namespace
} // namespace detailtest
