// Going offline, the meter strips show every device offline at once, and so do strips made only
// afterwards: no channel's OK LED, its warning LED lit, no fault or clip; a subnet group's
// warning lit and no fault. Offline nothing polls, so nothing repaints an LED once the time it is
// held lit after a switch-off has passed: what the next paint shows is what stays on the screen.
// Time stands still, the LEDs' hold with it. Back online, the warning goes with the absence it
// told.
#include "tests/ui/views/support/MeterFixtures.h"

#include <functional>

#include "VorUzu/ChannelStatusWords.h"
#include "document/IView.h"
#include "platform/Clock.h"
#include "ui/toolkit/CChIndicatorBlock.h"
#include "ui/toolkit/CGroupIndicatorBlock.h"
#include "ui/toolkit/CLedIndicatorBlock.h"
#include "ui/views/CAmpChView.h"
#include "ui/views/CAmpGroupView.h"
#include "ui/views/CGroupView.h"

namespace metertest {
namespace {

using ui::CChIndicatorBlock;
using ui::CGroupIndicatorBlock;
using I = CChannelIndicatorWord;

class OfflineStripsTest : public MeterTree {
protected:
    void SetUp() override
    {
        MeterTree::SetUp();
        user = userGroup("Front fill", {channel(amps[0], 1), channel(amps[1], 2)});
        setConnections(2);
        setOnline(true);
    }

    // As the frame goes offline: the bridges let go of their devices, the mode changes and the
    // views are told.
    void goOffline()
    {
        setConnections(1);
        setOnline(false);
        broadcastViewChange(nullptr, IView::E_STATE_CHANGED, PA_ROOT);
        pump();
    }

    // A poll cycle of the last one online: every channel healthy at a level, but one in fault
    // and full scale; every group with a fault and a warning among its members.
    void pollOnline(const std::vector<ui::CAmpChView*>& channelPanes, ui::CAmpGroupView* groupPane)
    {
        // A record points into itself: the list never moves them.
        std::vector<ChannelRecord> records;
        records.reserve(amps.size() * 8);
        for (const PA& amp : amps)
            for (int n = 1; n <= 8; ++n)
                records.emplace_back(channel(amp, n), records.empty() ? indicatorWord(31, I::FAULT) : indicatorWord(12));
        std::vector<IMeterDataService::CMDValue*> values;
        for (ChannelRecord& record : records)
            values.push_back(&record.value);
        std::vector<IMeterDataService::CMDSummary> summaries;
        CSTLVector<PA> groups;
        doc.getFacade().getGroups(groups);
        for (int32_t g = 0; g < groups.size(); ++g)
            summaries.push_back(groupSummary(groups[g], 1, 1, 0, 0, 31));
        std::vector<IMeterDataService::CMDSummary*> summaryList;
        for (IMeterDataService::CMDSummary& summary : summaries)
            summaryList.push_back(&summary);
        IMeterDataService::CSetHandle set{0, &values, &summaryList};
        for (ui::CAmpChView* pane : channelPanes) {
            pane->onPollData(&set);
            pane->onPollCycle();
        }
        if (groupPane) {
            groupPane->onPollData(&set);
            groupPane->onPollCycle();
        }
        pump();
    }

    // Whether the next paint shows the strip's LED lit.
    static bool shownLit(const ui::CIndicatorBlock& strip, int led)
    {
        return static_cast<const ui::CLedIndicatorBlock*>(strip.getItem(led))->showsLit();
    }
    // Every channel strip of the pane shows its amplifier offline; the count of strips seen.
    static size_t expectChannelsOffline(ui::CAmpChView& pane)
    {
        const auto guard = pane.lock();
        for (const auto& [address, block] : pane.blocks()) {
            SCOPED_TRACE(testing::Message() << "channel " << std::hex << address.raw);
            EXPECT_FALSE(shownLit(*block, CChIndicatorBlock::ID_OK));
            EXPECT_TRUE(shownLit(*block, CChIndicatorBlock::ID_WARNING));
            EXPECT_FALSE(shownLit(*block, CChIndicatorBlock::ID_FAULT));
            EXPECT_FALSE(shownLit(*block, CChIndicatorBlock::ID_CLIP));
        }
        return pane.blocks().size();
    }
    // No group strip shows a fault or a clip; the subnet group's shows its bridge offline.
    void expectGroupsOffline(ui::CAmpGroupView& pane)
    {
        const auto guard = pane.lock();
        ASSERT_NE(pane.findStrip(subnetGroup(bridge)), nullptr);
        for (const auto& [address, block] : pane.blocks()) {
            SCOPED_TRACE(testing::Message() << "group " << std::hex << address.raw);
            EXPECT_FALSE(shownLit(*block, CGroupIndicatorBlock::ID_FAULT));
            EXPECT_FALSE(shownLit(*block, CGroupIndicatorBlock::ID_CLIP));
            if (address == subnetGroup(bridge)) {
                EXPECT_TRUE(shownLit(*block, CGroupIndicatorBlock::ID_WARNING));
            }
        }
    }

    platform::TestClock clock{5000};
    platform::ScopedClock clockInUse{clock};
    PA user;
};

TEST_F(OfflineStripsTest, TheChannelMeterViewShowsEveryAmplifierOffline)
{
    const auto showPane = [this] {
        auto pane = std::make_unique<ui::CAmpChView>(&doc);
        pane->resize(900, 400);
        pane->show();
        pane->onInitialUpdate();
        EXPECT_TRUE(pane->selectGroup(allGroup()));
        pump();
        return pane;
    };
    std::unique_ptr<ui::CAmpChView> before = showPane();
    pollOnline({before.get()}, nullptr);
    {
        const auto guard = before->lock();
        ASSERT_TRUE(shownLit(*before->findStrip(channel(amps[0], 2)), CChIndicatorBlock::ID_OK)) << "online, healthy";
    }

    goOffline();
    {
        SCOPED_TRACE("the view shown while going offline");
        EXPECT_EQ(expectChannelsOffline(*before), 16u);
    }
    std::unique_ptr<ui::CAmpChView> after = showPane();
    {
        SCOPED_TRACE("a view shown offline");
        EXPECT_EQ(expectChannelsOffline(*after), 16u);
    }

    // Online again, before the amplifiers' first data: the warning was their absence.
    setConnections(2);
    setOnline(true);
    broadcastViewChange(nullptr, IView::E_STATE_CHANGED, PA_ROOT);
    pump();
    for (ui::CAmpChView* pane : {before.get(), after.get()}) {
        const auto guard = pane->lock();
        for (const auto& [address, block] : pane->blocks()) {
            SCOPED_TRACE(testing::Message() << "online again, channel " << std::hex << address.raw);
            EXPECT_FALSE(shownLit(*block, CChIndicatorBlock::ID_WARNING));
            EXPECT_FALSE(shownLit(*block, CChIndicatorBlock::ID_OK));
        }
    }
    before->destroyWindow();
    after->destroyWindow();
}

TEST_F(OfflineStripsTest, TheGroupOverviewShowsEveryAmplifierAndTheSubnetOffline)
{
    const auto showOverview = [this] {
        auto overview = std::make_unique<ui::CGroupView>(&doc);
        overview->resize(1280, 900);
        overview->show();
        overview->onInitialUpdate();
        overview->selectGroup(allGroup());
        pump();
        EXPECT_FALSE(overview->getChannelPanes().empty());
        return overview;
    };
    const auto expectOffline = [this](ui::CGroupView& overview) {
        expectGroupsOffline(*overview.getGroupPane());
        size_t strips = 0;
        for (ui::CAmpChView* pane : overview.getChannelPanes())
            strips += expectChannelsOffline(*pane);
        EXPECT_EQ(strips, 16u);
    };
    std::unique_ptr<ui::CGroupView> before = showOverview();
    pollOnline(before->getChannelPanes(), before->getGroupPane());
    {
        const auto guard = before->getGroupPane()->lock();
        ASSERT_TRUE(shownLit(*before->getGroupPane()->findStrip(user), CGroupIndicatorBlock::ID_FAULT)) << "online";
    }

    goOffline();
    {
        SCOPED_TRACE("the overview shown while going offline");
        expectOffline(*before);
    }
    std::unique_ptr<ui::CGroupView> after = showOverview();
    {
        SCOPED_TRACE("an overview shown offline");
        expectOffline(*after);
    }
    before->destroyWindow();
    after->destroyWindow();
}

} // namespace
} // namespace metertest
