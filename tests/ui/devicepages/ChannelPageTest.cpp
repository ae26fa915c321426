// The channel page: what a poll entry shows (meter, clip, LEDs, the fault and warning lists,
// temperature, power), and the mute and solo buttons against the model and the locks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/ui/devicepages/support/DetailPagesShow.h"
#include "ui/devicepages/CUIChannel.h"
#include "ui/toolkit/CButtonIndicatorBlock.h"
#include "ui/toolkit/CVUIndicatorItem.h"

namespace detailtest {
namespace {

using Entry = CUIChannel::SPollEntry;

// Opens the page of channel 1 on the first device. The display tests hand entries straight to
// applyPollEntry, while the button and name tests go through the model.
class ChannelPage : public DetailPagesShow {
protected:
    void setUpPages() override
    {
        configureOffline();
        device = bridges[0].devices[0];
        ASSERT_TRUE(view->setSelection(channel(device, 1)));
        // The qualified name is needed because the member called page hides the inherited template
        // function of the same name.
        page = DetailPagesShow::page<CUIChannel>(2);
        ASSERT_NE(page, nullptr);
    }
    // Gathers the texts of one list from its first line on and drops the empty ones, so a short
    // list compares as a short vector. An empty line between two texts would go unnoticed.
    std::vector<std::string> lines(int first) const
    {
        std::vector<std::string> result;
        for (int line = first; line < first + CUIChannel::kListLines; ++line)
            if (!textOf(*page, line).empty())
                result.push_back(textOf(*page, line));
        return result;
    }
    bool isOn(int itemId) const { return page->getBlock()->getItem(itemId)->isOn(); }
    // Fixes the second and third flags at false and true for the tests that look at the status.
    // The clip test builds its entry itself with those two the other way round.
    static Entry status(uint32_t meter, uint32_t status, bool online = true)
    {
        return {online, false, true, meter, status};
    }

    PA device;
    CUIChannel* page = nullptr;
};

TEST_F(ChannelPage, ListsTheFirstFourFaultsInTheirOrder)
{
    // Six status bits are set but the list has room for four texts. Bit 0x8, which gives "Power
    // Fault" when it is alone below, gets no line here because earlier faults have taken them all.
    page->applyPollEntry(status(0x1, 0x400 | 0x1 | 0x2 | 0x4 | 0x8 | 0x10));
    EXPECT_EQ(lines(CUIChannel::kFirstFaultLine),
              (std::vector<std::string>{"DIP Switch Fault", "VHF Fault", "DC Fault", "Temperature Fault"}));
    EXPECT_TRUE(isOn(CUIChannel::kFaultLed));
    EXPECT_FALSE(page->getBlock()->getItem(CUIChannel::kFaultFrame)->isHidden()) << "the fault list is open";
    EXPECT_TRUE(page->getBlock()->getItem(CUIChannel::kWarningFrame)->isHidden()) << "no warning";

    // The meter word is now 0 while the status still holds a fault. The text comes from the status
    // word, but the LED and the frame go by the meter word, so the list has a line while its frame
    // is hidden.
    page->applyPollEntry(status(0x0, 0x8));
    EXPECT_EQ(lines(CUIChannel::kFirstFaultLine), (std::vector<std::string>{"Power Fault"}))
        << "the lines are written anew";
    EXPECT_FALSE(isOn(CUIChannel::kFaultLed)) << "the LED follows the meter word's fault bits";
    EXPECT_TRUE(page->getBlock()->getItem(CUIChannel::kFaultFrame)->isHidden());
}

TEST_F(ChannelPage, ListsTheWarningsWithOfflineFirst)
{
    // "Offline" comes from the entry's online flag and not from a status bit, and it stands ahead
    // of the others. The temperature warning is a number from bit 7 up: 1 << 7 lists "Temperature
    // Warning" and 2 << 7 lists "2:nd Temp Warning".
    const struct {
        Entry entry;
        std::vector<std::string> expected;
    } cases[] = {
        {status(0x2, 0x0, false), {"Offline"}},
        {status(0x2 | 0x10, 0x800 | 0x20, false), {"Offline", "DIP Switch Warning", "Current Peak Limiter", "Power Warning"}},
        {status(0x8, 0x40 | (1 << 7) | 0x200), {"Power Average Limiter", "Temperature Warning", "High Z Warning"}},
        {status(0x8, (2 << 7) | 0x1000), {"2:nd Temp Warning", "Not Verified Warning"}},
    };
    // The cases run on one page without a reset between them, so each entry also has to clear what
    // the one before it wrote, such as "Offline" before the third case.
    for (const auto& c : cases) {
        page->applyPollEntry(c.entry);
        EXPECT_EQ(lines(CUIChannel::kFirstWarningLine), c.expected);
        EXPECT_TRUE(isOn(CUIChannel::kWarningLed));
    }
}

TEST_F(ChannelPage, LightsTheClipOnlyAtTheTopLevel)
{
    auto* meter = page->itemAs<ui::CVUIndicatorItem>(CUIChannel::kLevel);
    const struct {
        uint32_t level;
        bool clip;
    } cases[] = {{31, true}, {30, false}, {0, false}};
    for (const auto& c : cases) {
        // The reset keeps a case from starting at the level of the one before it, such as 31 ahead
        // of 30.
        meter->reset();
        // The level sits from bit 5 up in the meter word: 31 becomes 0x3E0 and lights the clip, 30
        // becomes 0x3C0 and does not. Level 0 is shown as 1, the meter's floor.
        page->applyPollEntry({true, true, false, c.level << 5, 0});
        EXPECT_EQ(isOn(CUIChannel::kClip), c.clip) << "level " << c.level;
        EXPECT_EQ(meter->getLevel(), static_cast<float>(std::max(c.level, 1u))) << "never below the floor, 1";
    }
}

// With the power bit 0x2000 set and no temperature in the entry, the bar must still stand at 2 or
// more. Without that bit it drops to exactly 0.
TEST_F(ChannelPage, ShowsAtLeastTwoDegreesWhilePoweredAndNoneOtherwise)
{
    auto* temperature = page->itemAs<ui::CVUIndicatorItem>(CUIChannel::kTemperature);
    page->applyPollEntry(status(0, 0x2000));
    EXPECT_GE(temperature->getLevel(), 2.0f);
    page->applyPollEntry(status(0, 0));
    EXPECT_EQ(temperature->getLevel(), 0.0f);
}

TEST_F(ChannelPage, MuteAndSoloClicksSwitchTheChannelUnlessOperationsAreLocked)
{
    // The first element spells out std::pair so that the list's type can be deduced from it; the
    // second can then be written as bare braces. Each button is clicked twice, which brings the
    // channel back to 0 for the locked part below.
    for (const auto& [item, index] : {std::pair{CUIChannel::kMute, I_MUTE_IND}, {CUIChannel::kSolo, I_SOLO_IND}}) {
        click(*page, item);
        EXPECT_EQ(intAt(channel(device, 1), index), 1) << "item " << item;
        EXPECT_TRUE(isOn(item));
        click(*page, item);
        EXPECT_EQ(intAt(channel(device, 1), index), 0);
    }
    ASSERT_TRUE(doc->lockOperations(false));
    // Both values are 0 at this point, so a click that got past the lock would read as 1.
    for (const auto& [item, index] : {std::pair{CUIChannel::kMute, I_MUTE_IND}, {CUIChannel::kSolo, I_SOLO_IND}}) {
        click(*page, item);
        EXPECT_EQ(intAt(channel(device, 1), index), 0) << "locked: item " << item;
        EXPECT_FALSE(isOn(item)) << "the button shows the channel's state again";
    }
}

TEST_F(ChannelPage, FollowsAMuteMadeElsewhere)
{
    ASSERT_TRUE(facade().setProperty(makePA(channel(device, 1), I_MUTE_IND), 1));
    // The first wait has to end before the value is set back. Otherwise the two changes could pass
    // without the button ever having shown the mute.
    ASSERT_TRUE(showsWithin([&] { return isOn(CUIChannel::kMute); }));
    ASSERT_TRUE(facade().setProperty(makePA(channel(device, 1), I_MUTE_IND), 0));
    ASSERT_TRUE(showsWithin([&] { return !isOn(CUIChannel::kMute); }));
}

TEST_F(ChannelPage, ShowsTheConfiguredNamesAndFollowsARename)
{
    CSTLString label;
    // The expected name is read from the model, so the test holds whatever name the set-up gave
    // the device.
    facade().getProperty(makePA(device, I_CANVAS_LABEL), label);
    EXPECT_EQ(textOf(*page, CUIChannel::kDeviceName), label.c_str());
    ASSERT_TRUE(facade().setProperty(makePA(device, I_CANVAS_LABEL), CSTLString("Stage left")));
    ASSERT_TRUE(showsWithin([&] { return textOf(*page, CUIChannel::kDeviceName) == "Stage left"; }));
}

} // namespace
} // namespace detailtest
